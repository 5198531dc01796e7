// xlsxwrite.cpp -- a database or an appointment book as a workbook of one
// sheet, written by libxlsxwriter in its constant-memory mode: each row
// goes to the library's temporary file as soon as it is made.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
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

// The workbook while it is written.
struct SheetOut {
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
    if (Err != LXW_NO_ERROR)
        FatalAbout(AboutNone, "writing the workbook: %s", lxw_strerror(Err));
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

// The sheet's name: the file's name without its folder and extension,
// each character a sheet name cannot hold (and a byte that is not UTF-8
// or is a control code) as "_", cut to 31 characters.
static std::string GetSheetName(const char *pDbName)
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
        uint8_t Lead = static_cast<uint8_t>(Base[i]);
        size_t Len = Lead < 0x80 ? 1 : Lead >= 0xC2 && Lead < 0xE0 ? 2 : Lead >= 0xE0 && Lead < 0xF0 ? 3
                   : Lead >= 0xF0 && Lead < 0xF5 ? 4 : 0;
        bool Valid = Len > 0 && i + Len <= Base.size();
        for (size_t k = 1; Valid && k < Len; k++)
            Valid = (static_cast<uint8_t>(Base[i + k]) & 0xC0) == 0x80;
        if (!Valid || Lead < 0x20 || Lead == 0x7F || strchr(SheetNameBad, Base[i])) {
            Name.push_back('_');
            i += Valid ? Len : 1;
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
    return Name.empty() ? "Sheet1" : Name;
}

static bool IsHexDigits(const std::string &Text, size_t Off, size_t Cnt)
{
    for (size_t i = Off; i < Off + Cnt; i++)
        if (!isxdigit(static_cast<uint8_t>(Text[i])))
            return false;
    return true;
}

// A text as a string cell holds it: each line break (CR LF, or a CR or LF
// alone) one LF, and "_x" where the workbook's escape _xHHHH_ would read
// a character in its place escaped itself, as "_x005F_x".
static std::string GetCellText(const std::string &Text)
{
    std::string Cell;
    for (size_t i = 0; i < Text.size(); i++) {
        char c = Text[i];
        if (c == '\r') {
            Cell.push_back('\n');
            if (i + 1 < Text.size() && Text[i + 1] == '\n')
                i++;
        } else if (c == '_' && i + 6 < Text.size() && Text[i + 1] == 'x' && Text[i + 6] == '_'
                   && IsHexDigits(Text, i + 2, 4)) {
            Cell.append("_x005F_");
        } else {
            Cell.push_back(c);
        }
    }
    return Cell;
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

// Writes a string cell; a text with a line break wraps.
static void WriteTextCell(SheetOut *pOut, lxw_col_t Col, const std::string &Text)
{
    std::string Cell = GetCellText(Text);
    size_t CharCnt = CountChars(Cell.data(), Cell.size());
    if (CharCnt > MaxCellChars)
        Fatal("row %u, column %s: a text of %zu characters, more than a workbook cell holds "
              "(%zu)", unsigned(pOut->RowCnt + 1), pOut->Heading[Col].c_str(), CharCnt,
              MaxCellChars);
    bool Wraps = Cell.find('\n') != std::string::npos;
    CheckWrite(worksheet_write_string(pOut->pSheet, pOut->RowCnt, Col, Cell.c_str(),
                                      Wraps ? pOut->pWrapFmt : nullptr));
    pOut->Widths[Col] = std::max(pOut->Widths[Col], GetTextWidth(Cell));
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
    Opts.tmpdir = getenv("TMPDIR");
    pOut->pBook = workbook_new_opt(Path, &Opts);
    if (!pOut->pBook)
        FatalAbout(AboutNone, "Out of memory for the workbook");
    pOut->pSheet = workbook_add_worksheet(pOut->pBook, GetSheetName(pDbName).c_str());
    if (!pOut->pSheet)
        FatalAbout(AboutNone, "writing the workbook: no sheet for %s", pDbName);
    pOut->pHeadFmt = workbook_add_format(pOut->pBook);
    format_set_bold(pOut->pHeadFmt);
    pOut->pDateFmt = workbook_add_format(pOut->pBook);
    format_set_num_format(pOut->pDateFmt, "yyyy-mm-dd");
    pOut->pTimeFmt = workbook_add_format(pOut->pBook);
    format_set_num_format(pOut->pTimeFmt, "hh:mm");
    pOut->pWrapFmt = workbook_add_format(pOut->pBook);
    format_set_text_wrap(pOut->pWrapFmt);
    pOut->Heading = Heading;
    pOut->Kinds = Kinds;
    pOut->Widths.assign(Heading.size(), MinWidth);
    for (size_t c = 0; c < Heading.size(); c++) {
        std::string Cell = GetCellText(Heading[c]);
        CheckWrite(worksheet_write_string(pOut->pSheet, 0, lxw_col_t(c), Cell.c_str(),
                                          pOut->pHeadFmt));
        // The filter's button takes the room of two characters.
        pOut->Widths[c] = std::max(pOut->Widths[c], GetTextWidth(Cell) + 2);
    }
    pOut->RowCnt = 1;
    worksheet_freeze_panes(pOut->pSheet, 1, 0);
}

// A drop-down list of Values for every cell of column Col below the
// heading.  With Strict only those values are taken; otherwise the list
// is an offer, and other texts are taken too.  A list a workbook cannot
// hold (a value with a comma, or longer than 255 characters in all) is
// left out.
static void AddValueList(SheetOut *pOut, lxw_col_t Col, const std::vector<std::string> &Values,
                         bool Strict)
{
    size_t Chars = 0;
    for (const std::string &Value : Values) {
        if (Value.empty() || Value.find(',') != std::string::npos)
            return;
        Chars += CountChars(Value.data(), Value.size()) + 1;
    }
    if (Values.empty() || Chars - 1 > MaxListChars)
        return;
    std::vector<const char *> List;
    for (const std::string &Value : Values)
        List.push_back(Value.c_str());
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
    CheckWrite(workbook_close(pBook));
}

// A workbook left unfinished by a fault is freed without being written.
static void DropSheet(SheetOut *pOut)
{
    if (pOut->pBook)
        lxw_workbook_free(pOut->pBook);
    pOut->pBook = nullptr;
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

// The temporary file the library writes the workbook into, in $TMPDIR
// or /tmp: removed on every way out, by a signal too.
static void StartTempFile(NewDbFile *pTemp)
{
    const char *pDir = getenv("TMPDIR");
    CreateTempFile(pTemp, pDir && *pDir ? pDir : "/tmp");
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
    NewDbFile Temp;
    std::unique_ptr<NewDbFile, void (*)(NewDbFile *)> Pending(&Temp, DiscardNewDb);
    StartTempFile(&Temp);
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
    StartSheet(Temp.TempPath.c_str(), pDbName, Heading, Kinds, &Out);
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
    CopyToStdout(Temp.TempPath.c_str());
}

// The book's items are read one at a time, each with its note, as the
// book's CSV reads them.
void ExportAdbXlsx(Gdb *pDb, const char *pDbName, const MsgReport *pReport)
{
    CheckNotTerminal();
    NewDbFile Temp;
    std::unique_ptr<NewDbFile, void (*)(NewDbFile *)> Pending(&Temp, DiscardNewDb);
    StartTempFile(&Temp);
    SheetOut Out;
    std::unique_ptr<SheetOut, void (*)(SheetOut *)> Unfinished(&Out, DropSheet);
    StartSheet(Temp.TempPath.c_str(), pDbName,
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
        WarnUndatedExcepts(Item, pReport);
        GetAdbRow(Item, Book, &Row);
        for (size_t k = 0; k < AdbColumnCnt; k++) {
            Values[k].clear();
            AppendUtf8FromCp850(&Values[k], Row[k].data(), Row[k].size());
        }
        WriteRow(&Out, Values);
    }
    FinishSheet(&Out);
    CopyToStdout(Temp.TempPath.c_str());
}
