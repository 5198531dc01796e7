// xlsxwrite.cpp -- a database or an appointment book as a workbook of one
// sheet, written by libxlsxwriter in its constant-memory mode: each row
// goes to the library's temporary file as soon as it is made.  Every
// text the library is given is a WorkbookText, which XML holds whatever
// the database holds; the library's own reports on stderr are silenced,
// and a fault is reported in the run's words.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <xlsxwriter.h>

#include "book/book.h"
#include "book/adbitem.h"
#include "values/cells.h"
#include "gdb/fatal.h"
#include "gdb/gdbout.h"
#include "text/cp850.h"
#include "values/sheetvalue.h"
#include "values/values.h"
#include "xlsx/xlsx.h"
#include "xlsx/xlsxdate.h"
#include "xlsx/xlsxtemp.h"

// A sheet name holds at most 31 characters, none of these.
static const size_t MaxSheetName = 31;
static const char SheetNameBad[] = "[]:*?/\\";
// A cell holds at most this many characters.
static const size_t MaxCellChars = 32767;
// Column widths, in characters: what the widest value needs, within these.
static const size_t MinWidth = 6;
static const size_t MaxWidth = 60;
// A drop-down list's values, with the commas between them, fit in this.
static const size_t MaxListChars = 255;

// A text as the workbook holds it: UTF-8 of characters that XML 1.0
// holds, each line break one LF, and the workbook's escape _xHHHH_ for
// every other character XML cannot hold (a control code) and for "_x"
// where an escape would be read (_x005F_x), so that the import reads back
// the text itself.  The library escapes only &, <, > and quotes in what
// it is given: every text it writes into the workbook is made by
// GetWorkbookText, or for the sheet's name by GetSheetName.
struct WorkbookText {
    std::string Utf8;
};

// The workbook while it is written.  The library's stderr is pQuiet,
// which drops what it writes, and the run's own is pOwnStderr.
struct SheetOut {
    FILE *pOwnStderr = nullptr;
    FILE *pQuiet = nullptr;
    lxw_workbook *pBook = nullptr;
    lxw_worksheet *pSheet = nullptr;
    lxw_format *pHeadFmt = nullptr;
    lxw_format *pDateFmt = nullptr;
    lxw_format *pTimeFmt = nullptr;
    lxw_format *pWrapFmt = nullptr;
    std::vector<std::string> Heading;  // each column's name, for messages
    std::vector<int> Kinds;          // of each column
    std::vector<size_t> Widths;      // the widest value of each column so far
    lxw_row_t RowCnt = 0;            // rows written, the heading included
};

static void CheckWrite(lxw_error Err)
{
    if (Err == LXW_ERROR_MEMORY_MALLOC_FAILED)
        FatalAbout(AboutNone, "Out of memory for the workbook");
    if (Err != LXW_NO_ERROR)
        FatalAbout(AboutNone, "writing the workbook: %s", lxw_strerror(Err));
}

// A fault of the library's files (its temporary ones, the workbook's)
// with the system's reason, SysErr, where the library kept it.
static void CheckFileWrite(lxw_error Err, int SysErr)
{
    bool IsFileFault = Err == LXW_ERROR_CREATING_XLSX_FILE || Err == LXW_ERROR_CREATING_TMPFILE
                       || Err == LXW_ERROR_READING_TMPFILE || Err == LXW_ERROR_ZIP_FILE_OPERATION
                       || Err == LXW_ERROR_ZIP_CLOSE;
    if (IsFileFault && SysErr != 0)
        FatalSys(AboutNone, SysErr, "writing the workbook into %s", GetTempFolder());
}

static ssize_t DropWrite(void *, const char *, size_t Size)
{
    return ssize_t(Size);
}

// libxlsxwriter writes its own lines ("[ERROR]...") to stderr on a fault
// and then returns it; glibc lets a program set stderr, so while the
// library runs it is a stream that drops them, and the run's messages
// go to its own again where they are made.
static void SilenceLibrary(SheetOut *pOut)
{
    cookie_io_functions_t Drop = {nullptr, DropWrite, nullptr, nullptr};
    pOut->pQuiet = fopencookie(nullptr, "w", Drop);
    if (!pOut->pQuiet)
        FatalAbout(AboutNone, "Out of memory for the workbook");
    pOut->pOwnStderr = stderr;
    stderr = pOut->pQuiet;
}

static void HearRun(SheetOut *pOut)
{
    if (pOut->pOwnStderr)
        stderr = pOut->pOwnStderr;
}

static void HearLibrary(SheetOut *pOut)
{
    if (pOut->pQuiet)
        stderr = pOut->pQuiet;
}

// The number of UTF-8 characters in [p, p + n).
static size_t CountChars(const char *p, size_t n)
{
    size_t Cnt = 0;
    for (size_t i = 0; i < n; i++)
        Cnt += (static_cast<uint8_t>(p[i]) & 0xC0) != 0x80;
    return Cnt;
}

// The widest line of Text, in characters.
static size_t GetTextWidth(const std::string &Text)
{
    size_t Widest = 0;
    for (size_t Start = 0; Start <= Text.size();) {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        Widest = std::max(Widest, CountChars(Text.data() + Start, End - Start));
        Start = End + 1;
    }
    return Widest;
}

// Whether XML 1.0 holds character c, a UTF-8 text's (no surrogate, none
// past U+10FFFF).
static bool IsXmlChar(uint32_t c)
{
    return c >= 0x20 ? c != 0xFFFE && c != 0xFFFF : c == '\t' || c == '\n' || c == '\r';
}

// The sheet's name: the file's name without its folder and extension,
// each character a sheet name cannot hold (and a byte that is not UTF-8,
// a control code or a character XML cannot hold) as "_", cut to 31
// characters.
static WorkbookText GetSheetName(const char *pDbName)
{
    std::string Base = pDbName;
    size_t Slash = Base.rfind('/');
    if (Slash != std::string::npos)
        Base.erase(0, Slash + 1);
    size_t Dot = Base.rfind('.');
    if (Dot != std::string::npos && Dot > 0)
        Base.erase(Dot);
    std::string Name;
    size_t CharCnt = 0;
    for (size_t i = 0; i < Base.size() && CharCnt < MaxSheetName; CharCnt++) {
        uint32_t c;
        size_t Len = DecodeUtf8Char(reinterpret_cast<const uint8_t *>(Base.data()) + i,
                                    Base.size() - i, &c);
        if (Len == 0 || c < 0x20 || c == 0x7F || !IsXmlChar(c)
            || (c < 0x80 && strchr(SheetNameBad, char(c)))) {
            Name.push_back('_');
            i += Len ? Len : 1;
        } else {
            Name.append(Base, i, Len);
            i += Len;
        }
    }
    // A name may not begin or end with an apostrophe.
    if (!Name.empty() && Name.front() == '\'')
        Name.front() = '_';
    if (!Name.empty() && Name.back() == '\'')
        Name.back() = '_';
    return WorkbookText{Name.empty() ? "Sheet1" : Name};
}

static bool IsHexDigits(const std::string &Text, size_t Off, size_t Cnt)
{
    for (size_t i = Off; i < Off + Cnt; i++) {
        char c = Text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

static void AppendEscape(std::string *pOut, uint32_t c)
{
    char Escape[8];
    snprintf(Escape, sizeof Escape, "_x%04X_", unsigned(c));
    pOut->append(Escape);
}

// The UTF-8 text Text as a string cell holds it (WorkbookText); a byte
// that is not UTF-8 becomes U+FFFD.
static WorkbookText GetWorkbookText(const std::string &Text)
{
    WorkbookText Out;
    std::string &Cell = Out.Utf8;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(Text.data());
    Cell.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        // Printable ASCII stands for itself, but for the underscore.
        if (p[i] >= 0x20 && p[i] < 0x7F && p[i] != '_') {
            Cell.push_back(char(p[i++]));
            continue;
        }
        uint32_t c;
        size_t Len = DecodeUtf8Char(p + i, Text.size() - i, &c);
        if (Len == 0) {
            AppendUtf8Char(&Cell, 0xFFFD);
            i++;
        } else if (c == '\r') {
            Cell.push_back('\n');
            i += i + 1 < Text.size() && Text[i + 1] == '\n' ? 2u : 1u;
        } else if (c == '_' && i + 6 < Text.size() && Text[i + 1] == 'x' && Text[i + 6] == '_'
                   && IsHexDigits(Text, i + 2, 4)) {
            Cell.append("_x005F_");
            i++;
        } else if (!IsXmlChar(c)) {
            AppendEscape(&Cell, c);
            i += Len;
        } else {
            Cell.append(Text, i, Len);
            i += Len;
        }
    }
    return Out;
}

static bool IsDigits(const std::string &Text, size_t Off, size_t Cnt)
{
    if (Off + Cnt > Text.size())
        return false;
    for (size_t i = Off; i < Off + Cnt; i++)
        if (Text[i] < '0' || Text[i] > '9')
            return false;
    return true;
}

// The serial of a YYYY-MM-DD text that names a calendar day; -1 for any
// other text.
static long GetTextSerial(const std::string &Text)
{
    if (Text.size() != 10 || !IsDigits(Text, 0, 4) || Text[4] != '-' || !IsDigits(Text, 5, 2)
        || Text[7] != '-' || !IsDigits(Text, 8, 2))
        return -1;
    int Year = atoi(Text.c_str()), Month = atoi(Text.c_str() + 5), Day = atoi(Text.c_str() + 8);
    uint8_t Date[3];
    if (!MakeSheetDate(Year, Month, Day, Date))
        return -1;
    return GetDateSerial(Year, Month, Day);
}

// Writes the string cell Text at Row and Col in format pFmt.
static void PutTextCell(SheetOut *pOut, lxw_row_t Row, lxw_col_t Col, const WorkbookText &Text,
                        lxw_format *pFmt)
{
    CheckWrite(worksheet_write_string(pOut->pSheet, Row, Col, Text.Utf8.c_str(), pFmt));
}

// Writes a string cell; a text with a line break wraps.  The cell's
// characters are counted as the workbook holds them, an escape for each
// of its own.
static void WriteTextCell(SheetOut *pOut, lxw_col_t Col, const std::string &Text)
{
    WorkbookText Cell = GetWorkbookText(Text);
    size_t CharCnt = CountChars(Cell.Utf8.data(), Cell.Utf8.size());
    if (CharCnt > MaxCellChars)
        Fatal("row %u, column %s: a text of %zu characters, more than a workbook cell holds "
              "(%zu)", unsigned(pOut->RowCnt + 1), GetShownText(pOut->Heading[Col]).c_str(),
              CharCnt, MaxCellChars);
    bool Wraps = Cell.Utf8.find('\n') != std::string::npos;
    PutTextCell(pOut, pOut->RowCnt, Col, Cell, Wraps ? pOut->pWrapFmt : nullptr);
    pOut->Widths[Col] = std::max(pOut->Widths[Col], GetTextWidth(Cell.Utf8));
}

// Writes the value Text, in the CSV form, as a cell of its column's kind.
// A text that is no value of that kind (a stored date the calendar does
// not have) is written as a string cell, as it stands.
static void WriteCell(SheetOut *pOut, lxw_col_t Col, const std::string &Text)
{
    if (Text.empty())
        return;
    int Kind = pOut->Kinds[Col];
    lxw_worksheet *pSheet = pOut->pSheet;
    lxw_row_t Row = pOut->RowCnt;
    size_t Width = Text.size();
    if (Kind == KindDate && GetTextSerial(Text) > 0) {
        CheckWrite(worksheet_write_number(pSheet, Row, Col, double(GetTextSerial(Text)),
                                          pOut->pDateFmt));
    } else if (Kind == KindTime && Text.size() == 5 && IsDigits(Text, 0, 2) && Text[2] == ':'
               && IsDigits(Text, 3, 2)) {
        int Minutes = atoi(Text.c_str()) * 60 + atoi(Text.c_str() + 3);
        CheckWrite(worksheet_write_number(pSheet, Row, Col, Minutes / double(MinutesPerDay),
                                          pOut->pTimeFmt));
    } else if (Kind == KindBool && (Text == "T" || Text == "F")) {
        CheckWrite(worksheet_write_boolean(pSheet, Row, Col, Text == "T", nullptr));
        Width = 5;
    } else if (Kind == KindNumber && Text != "-"
               && IsDigits(Text, Text[0] == '-', Text.size() - (Text[0] == '-'))) {
        CheckWrite(worksheet_write_number(pSheet, Row, Col, atof(Text.c_str()), nullptr));
    } else {
        WriteTextCell(pOut, Col, Text);
        return;
    }
    pOut->Widths[Col] = std::max(pOut->Widths[Col], Width);
}

static void WriteRow(SheetOut *pOut, const std::vector<std::string> &Values)
{
    for (size_t c = 0; c < Values.size(); c++)
        WriteCell(pOut, lxw_col_t(c), Values[c]);
    pOut->RowCnt++;
}

// Starts the workbook at Path with its sheet and the bold heading row.
static void StartSheet(const char *Path, const char *pDbName, const std::vector<std::string> &Heading,
                       const std::vector<int> &Kinds, SheetOut *pOut)
{
    lxw_workbook_options Opts = {};
    Opts.constant_memory = LXW_TRUE;
    Opts.tmpdir = const_cast<char *>(GetTempFolder());
    SilenceLibrary(pOut);
    pOut->pBook = workbook_new_opt(Path, &Opts);
    if (!pOut->pBook)
        FatalAbout(AboutNone, "Out of memory for the workbook");
    pOut->pSheet = workbook_add_worksheet(pOut->pBook, GetSheetName(pDbName).Utf8.c_str());
    if (!pOut->pSheet)
        FatalAbout(AboutNone, "writing the workbook: no sheet for %s",
                   GetShownText(pDbName).c_str());
    pOut->pHeadFmt = workbook_add_format(pOut->pBook);
    pOut->pDateFmt = workbook_add_format(pOut->pBook);
    pOut->pTimeFmt = workbook_add_format(pOut->pBook);
    pOut->pWrapFmt = workbook_add_format(pOut->pBook);
    if (!pOut->pHeadFmt || !pOut->pDateFmt || !pOut->pTimeFmt || !pOut->pWrapFmt)
        FatalAbout(AboutNone, "Out of memory for the workbook");
    format_set_bold(pOut->pHeadFmt);
    format_set_num_format(pOut->pDateFmt, "yyyy-mm-dd");
    format_set_num_format(pOut->pTimeFmt, "hh:mm");
    format_set_text_wrap(pOut->pWrapFmt);
    pOut->Heading = Heading;
    pOut->Kinds = Kinds;
    pOut->Widths.assign(Heading.size(), MinWidth);
    for (size_t c = 0; c < Heading.size(); c++) {
        WorkbookText Cell = GetWorkbookText(Heading[c]);
        PutTextCell(pOut, 0, lxw_col_t(c), Cell, pOut->pHeadFmt);
        // The filter's button takes the room of two characters.
        pOut->Widths[c] = std::max(pOut->Widths[c], GetTextWidth(Cell.Utf8) + 2);
    }
    pOut->RowCnt = 1;
    worksheet_freeze_panes(pOut->pSheet, 1, 0);
}

// A drop-down list of Values for every cell of column Col below the
// heading.  With Strict only those values are taken; otherwise the list
// is an offer, and other texts are taken too.  A list a workbook cannot
// hold (a value with a comma or a quote, which would end it, or longer
// than 255 characters in all as the workbook holds them) is left out.
static void AddValueList(SheetOut *pOut, lxw_col_t Col, const std::vector<std::string> &Values,
                         bool Strict)
{
    std::vector<WorkbookText> Texts;
    size_t Chars = 0;
    for (const std::string &Value : Values) {
        if (Value.empty() || Value.find_first_of(",\"") != std::string::npos)
            return;
        Texts.push_back(GetWorkbookText(Value));
        Chars += CountChars(Texts.back().Utf8.data(), Texts.back().Utf8.size()) + 1;
    }
    if (Values.empty() || Chars - 1 > MaxListChars)
        return;
    std::vector<const char *> List;
    for (const WorkbookText &Text : Texts)
        List.push_back(Text.Utf8.c_str());
    List.push_back(nullptr);
    lxw_data_validation Valid = {};
    Valid.validate = LXW_VALIDATION_TYPE_LIST;
    Valid.value_list = const_cast<char **>(List.data());
    Valid.ignore_blank = LXW_VALIDATION_ON;
    Valid.show_error = Strict ? LXW_VALIDATION_ON : LXW_VALIDATION_OFF;
    CheckWrite(worksheet_data_validation_range(pOut->pSheet, 1, Col, LXW_ROW_MAX - 1, Col, &Valid));
}

// Sets the widths and the filter, and writes the workbook's file.
static void FinishSheet(SheetOut *pOut)
{
    for (size_t c = 0; c < pOut->Widths.size(); c++)
        CheckWrite(worksheet_set_column(pOut->pSheet, lxw_col_t(c), lxw_col_t(c),
                                        double(std::min(pOut->Widths[c] + 1, MaxWidth)), nullptr));
    if (!pOut->Widths.empty())
        CheckWrite(worksheet_autofilter(pOut->pSheet, 0, 0, pOut->RowCnt - 1,
                                        lxw_col_t(pOut->Widths.size() - 1)));
    lxw_workbook *pBook = pOut->pBook;
    pOut->pBook = nullptr;
    errno = 0;
    lxw_error Err = workbook_close(pBook);
    CheckFileWrite(Err, errno);
    CheckWrite(Err);
}

// A workbook left unfinished by a fault is freed without being written;
// the run's stderr is its own again.
static void DropSheet(SheetOut *pOut)
{
    if (pOut->pBook)
        lxw_workbook_free(pOut->pBook);
    pOut->pBook = nullptr;
    HearRun(pOut);
    if (pOut->pQuiet)
        fclose(pOut->pQuiet);
    pOut->pQuiet = nullptr;
}

// Copies the finished workbook at Path to standard output.
static void CopyToStdout(const char *Path)
{
    std::unique_ptr<FILE, int (*)(FILE *)> In(fopen(Path, "rb"), fclose);
    if (!In)
        FatalSys(AboutNone, errno, "reading the workbook back from %s", Path);
    std::vector<char> Buf(1 << 16);
    size_t Got;
    while ((Got = fread(Buf.data(), 1, Buf.size(), In.get())) > 0)
        if (fwrite(Buf.data(), 1, Got, stdout) != Got)
            FatalSys(AboutNone, errno, "error writing standard output");
    if (ferror(In.get()))
        FatalSys(AboutNone, errno, "reading the workbook back from %s", Path);
}

// The file the library writes the workbook into, in $TMPDIR or /tmp: an
// unnamed one, which the library opens by its name under /proc/self/fd,
// so that no run leaves it behind however it ends.  Where /proc does not
// show it, a file named .lxport.XXXXXX there, removed on every way out
// but kill -9.
struct WorkbookFile {
    int Fd = -1;
    NewDbFile Named;
    std::string Path;                // the name the library opens it by
};

static void StartWorkbookFile(WorkbookFile *pFile)
{
    const char *pFolder = GetTempFolder();
    pFile->Fd = OpenUnnamedFile(pFolder);
    std::string ProcPath = "/proc/self/fd/" + std::to_string(pFile->Fd);
    struct stat Own, Shown;
    if (fstat(pFile->Fd, &Own) == 0 && stat(ProcPath.c_str(), &Shown) == 0
        && Own.st_dev == Shown.st_dev && Own.st_ino == Shown.st_ino) {
        pFile->Path = ProcPath;
        return;
    }
    close(pFile->Fd);
    pFile->Fd = -1;
    CreateTempFile(&pFile->Named, pFolder);
    pFile->Path = pFile->Named.TempPath;
}

static void DropWorkbookFile(WorkbookFile *pFile)
{
    if (pFile->Fd >= 0)
        close(pFile->Fd);
    pFile->Fd = -1;
    DiscardNewDb(&pFile->Named);
}

// The category list of a category column and the values of a radio
// column, as drop-down lists.
static void AddFieldLists(Gdb *pDb, SheetOut *pOut)
{
    std::vector<std::string> Categories;
    bool HasCategories = GetCategoryNames(pDb, &Categories);
    for (std::string &Name : Categories) {
        std::string Utf8;
        AppendUtf8FromCp850(&Utf8, Name.data(), Name.size());
        Name.swap(Utf8);
    }
    for (size_t c = 0; c < pDb->DataFlds.size(); c++) {
        const FieldDef *pFld = pDb->DataFlds[c];
        if (pFld->FieldType == FtCategory && HasCategories)
            AddValueList(pOut, lxw_col_t(c), Categories, false);
        if (pFld->FieldType != FtRadio)
            continue;
        std::vector<std::string> Values;
        for (const FieldDef &Other : pDb->Fld)
            if (IsRadioOfColumn(&Other, pFld))
                Values.push_back(std::to_string(Other.Reserved));
        AddValueList(pOut, lxw_col_t(c), Values, true);
    }
}

static void CheckNotTerminal()
{
    if (isatty(fileno(stdout)))
        FatalAbout(AboutNone, "not writing a workbook to a terminal");
}

void ExportXlsx(Gdb *pDb, const char *pDbName)
{
    CheckNotTerminal();
    WorkbookFile Temp;
    std::unique_ptr<WorkbookFile, void (*)(WorkbookFile *)> Pending(&Temp, DropWorkbookFile);
    StartWorkbookFile(&Temp);
    SheetOut Out;
    std::unique_ptr<SheetOut, void (*)(SheetOut *)> Unfinished(&Out, DropSheet);
    std::vector<std::string> Heading;
    std::vector<int> Kinds;
    for (const FieldDef *pFld : pDb->DataFlds) {
        std::string Name = GetColumnName(pDb, pFld), Utf8;
        AppendUtf8FromCp850(&Utf8, Name.data(), Name.size());
        Heading.push_back(Utf8);
        Kinds.push_back(GetValueKind(pFld->FieldType));
    }
    StartSheet(Temp.Path.c_str(), pDbName, Heading, Kinds, &Out);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    RecordCells Cells;
    std::vector<std::string> Values(pDb->DataFlds.size());
    for (int i = 0; i < RecCnt; i++) {
        if (!ReadRecordCells(pDb, static_cast<int16_t>(i), &Cells))
            continue;
        for (size_t k = 0; k < Values.size(); k++) {
            const char *p;
            size_t Cnt;
            GetCellText(pDb, k, &Cells, &p, &Cnt);
            Values[k].clear();
            AppendUtf8FromCp850(&Values[k], p, Cnt);
        }
        WriteRow(&Out, Values);
    }
    AddFieldLists(pDb, &Out);
    FinishSheet(&Out);
    HearRun(&Out);
    CopyToStdout(Temp.Path.c_str());
}

// The book's items are read one at a time, each with its note, as the
// book's CSV reads them.
void ExportAdbXlsx(Gdb *pDb, const char *pDbName, const MsgReport *pReport)
{
    CheckNotTerminal();
    WorkbookFile Temp;
    std::unique_ptr<WorkbookFile, void (*)(WorkbookFile *)> Pending(&Temp, DropWorkbookFile);
    StartWorkbookFile(&Temp);
    SheetOut Out;
    std::unique_ptr<SheetOut, void (*)(SheetOut *)> Unfinished(&Out, DropSheet);
    StartSheet(Temp.Path.c_str(), pDbName,
               std::vector<std::string>(std::begin(AdbColumns), std::end(AdbColumns)),
               std::vector<int>(std::begin(AdbColumnKinds), std::end(AdbColumnKinds)), &Out);
    AdbSettings Book = ReadAdbSettings(pDb);
    int RecCnt = TypeEntryCnt(pDb, DataRec);
    AdbItem Item;
    AdbRow Row;
    std::vector<std::string> Values(AdbColumnCnt);
    for (int n = 0; n < RecCnt; n++) {
        if (!ReadAdbItem(pDb, n, &Item))
            continue;
        HearRun(&Out);
        WarnUndatedExcepts(Item, pReport);
        HearLibrary(&Out);
        GetAdbRow(Item, Book, &Row);
        for (size_t k = 0; k < AdbColumnCnt; k++) {
            Values[k].clear();
            AppendUtf8FromCp850(&Values[k], Row[k].data(), Row[k].size());
        }
        WriteRow(&Out, Values);
    }
    FinishSheet(&Out);
    HearRun(&Out);
    CopyToStdout(Temp.Path.c_str());
}
