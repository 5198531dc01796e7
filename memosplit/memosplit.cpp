// memosplit.cpp -- splits a saved notes listing into note files and a list file.
//
//   memosplit <listing> <list file>
//
// The listing is what "lxport db/n/x" writes: a "D " line per data record,
// each followed by its note's lines as "N " lines.  Every data line starts
// a note file note<n>.ntf in the current folder, whose first line is the
// record's first field and whose other lines are the note's; the list file
// names the note files in order.  The listing is read as DOS text on every
// host, a line in pieces of bounded size, so that memory stays the same
// whatever the length of a line; the files are written with the host's
// line end.
#include "memosplit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dostext.h"

static const char Version[] = "1.2";
static const size_t PieceMax = 1 << 16;

// What the command line asks for.
struct SplitJob {
    const char *pInName;
    const char *pListName;
};

static int CloseQuietly(FILE *f)
{
    return f ? fclose(f) : 0;
}

// An open file that is closed, unchecked, on every path that does not
// close it with CloseOut.
using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

// The files of one run and how far it has got.
struct SplitRun {
    const SplitJob *pJob;
    FILE *pIn;
    struct stat InSt = {};
    FilePtr pList{nullptr, CloseQuietly};
    struct stat ListSt = {};
    // Note files are open one at a time and share one buffer, which spares
    // the stream choosing and allocating one for each file.
    std::vector<char> NoteBuf;
    FilePtr pNote{nullptr, CloseQuietly};
    std::string NoteName;
    long NoteNo = 0;
};

static void ShowBanner()
{
    printf("\n*** This is MEMOSPLIT, Version %s\n", Version);
}

static void ShowUsage()
{
    ShowBanner();
    fputs("\a\n\nError!\nCall of MEMOSPLIT: MEMOSPLIT <input CDF file> <output MDF file>\n\n",
          stdout);
    fputs("Are you sure you called MEMOSPLIT with a CDF file as input? MEMOSPLIT doesn't\n",
          stdout);
    fputs("work with original NDB files, you have to use LXPORT /n /x first!", stdout);
}

// Reports a failure that ends the run, with the message pFmt about the
// file Name, and returns the run's status, 1.  Whatever was finished
// before stays.
static int Fail(const SplitJob &, const char *pFmt, const std::string &Name)
{
    printf(pFmt, Name.c_str());
    return 1;
}

static int FailCreate(const SplitJob &Job, const std::string &Name)
{
    return Fail(Job, "\n\aError creating file %s!\n\n", Name);
}

static int FailRead(const SplitJob &Job)
{
    return Fail(Job, "\n\aError reading input file!\n\n", Job.pInName);
}

// True when Name leads to the file St describes, under any name or link.
static bool IsFile(const std::string &Name, const struct stat &St)
{
    struct stat NameSt;
    return stat(Name.c_str(), &NameSt) == 0 && NameSt.st_dev == St.st_dev
           && NameSt.st_ino == St.st_ino;
}

// Creates the file Name for writing into *pFile; the input and the list
// file are refused, as creating them would empty them.  Returns 0, or 1
// after a failure it has reported.
static int CreateOut(SplitRun *pRun, const std::string &Name, FilePtr *pFile)
{
    if (IsFile(Name, pRun->InSt) || (pRun->pList && IsFile(Name, pRun->ListSt)))
        return FailCreate(*pRun->pJob, Name);
    pFile->reset(fopen(Name.c_str(), "w"));
    return *pFile ? 0 : FailCreate(*pRun->pJob, Name);
}

static int WriteOut(SplitRun *pRun, FILE *f, std::string_view Text, const std::string &Name)
{
    bool Done = fwrite(Text.data(), 1, Text.size(), f) == Text.size();
    return Done ? 0 : FailCreate(*pRun->pJob, Name);
}

static int WriteNote(SplitRun *pRun, std::string_view Text)
{
    return WriteOut(pRun, pRun->pNote.get(), Text, pRun->NoteName);
}

// Closes *pFile; a write that failed earlier, or the last one on closing,
// counts as a failure to write the file.
static int CloseOut(SplitRun *pRun, FilePtr *pFile, const std::string &Name)
{
    FILE *f = pFile->release();
    bool Failed = ferror(f) != 0;
    return fclose(f) == 0 && !Failed ? 0 : FailCreate(*pRun->pJob, Name);
}

// The list file learns a note file's name only once that file is closed.
static int ListNote(SplitRun *pRun)
{
    if (CloseOut(pRun, &pRun->pNote, pRun->NoteName) != 0)
        return 1;
    return WriteOut(pRun, pRun->pList.get(), pRun->NoteName + "\n", pRun->pJob->pListName);
}

static std::string MakeNoteName(long NoteNo)
{
    char Name[32];
    snprintf(Name, sizeof Name, "note%ld.ntf", NoteNo);
    return Name;
}

// A data line closes the current note file, lists it and starts the next.
static int StartNote(SplitRun *pRun)
{
    if (pRun->pNote && ListNote(pRun) != 0)
        return 1;
    printf("%ld ", ++pRun->NoteNo);
    pRun->NoteName = MakeNoteName(pRun->NoteNo);
    if (CreateOut(pRun, pRun->NoteName, &pRun->pNote) != 0)
        return 1;
    setvbuf(pRun->pNote.get(), pRun->NoteBuf.data(), _IOFBF, pRun->NoteBuf.size());
    return 0;
}

// Where a data line stands with its first field, which runs from the first
// character of the line's rest that is not a comma to the next comma or
// the line end.
enum FieldPart { BeforeField, InField, AfterField };

// Writes what of Text, a piece of a data line's rest, belongs to its first
// field, and the line end of the note file's first line when the field
// ends in it.  Quotes are not interpreted: a quoted value keeps its
// quotes, and a comma between them ends the field as well.
static int WriteFieldPart(SplitRun *pRun, std::string_view Text, FieldPart *pField)
{
    if (*pField == BeforeField) {
        size_t Start = Text.find_first_not_of(',');
        if (Start == std::string_view::npos)
            return 0;
        Text.remove_prefix(Start);
        *pField = InField;
    }
    if (*pField == AfterField)
        return 0;
    size_t End = Text.find_first_of(",\n");
    if (End == std::string_view::npos)
        return WriteNote(pRun, Text);
    *pField = AfterField;
    if (WriteNote(pRun, Text.substr(0, End)) != 0)
        return 1;
    return WriteNote(pRun, "\n");
}

// A line is a kind letter, one separator and its rest, line end included;
// it comes in pieces, of which the first holds the kind.  Each line stands
// on its own: one that ends right after its kind letter has no separator,
// and its line end alone is its rest.  A read error ends the run, but the
// note files written so far stay, and the list file names them.
static int SplitPieces(SplitRun *pRun)
{
    std::string Piece;
    bool AtLineStart = true;
    char Kind = 0;
    FieldPart Field = AfterField;
    int Got;
    while ((Got = ReadDosPiece(pRun->pIn, &Piece, PieceMax)) > 0) {
        std::string_view Rest = Piece;
        if (AtLineStart) {
            Kind = Piece[0];
            Rest.remove_prefix(Piece.size() > 1 && Piece[1] != '\n' ? 2 : 1);
            if (Kind == 'D') {
                if (StartNote(pRun) != 0)
                    return 1;
                Field = BeforeField;
            }
        }
        AtLineStart = Piece.back() == '\n';
        int Status = 0;
        if (Kind == 'D')
            Status = WriteFieldPart(pRun, Rest, &Field);
        else if (Kind == 'N' && pRun->pNote)
            Status = WriteNote(pRun, Rest);
        if (Status != 0)
            return Status;
    }
    int Status = Got < 0 ? FailRead(*pRun->pJob) : 0;
    // A data line that the input ends before its first field ended.
    if (Field != AfterField && WriteNote(pRun, "\n") != 0)
        return 1;
    if (pRun->pNote && ListNote(pRun) != 0)
        return 1;
    return Status;
}

// Runs the conversion and returns its status.  The input is opened first,
// so that a run that cannot read it creates no file.
static int SplitNotes(const SplitJob &Job)
{
    SplitRun Run;
    Run.pJob = &Job;
    FilePtr pIn(fopen(Job.pInName, "rb"), CloseQuietly);
    Run.pIn = pIn.get();
    bool IsFolder = Run.pIn && fstat(fileno(Run.pIn), &Run.InSt) == 0
                    && S_ISDIR(Run.InSt.st_mode);
    if (!Run.pIn || IsFolder) {
        printf("\n\nProcessing note number:\n");
        return Run.pIn ? FailRead(Job) : Fail(Job, "\n\aError opening input file!\n\n", "");
    }
    if (CreateOut(&Run, Job.pListName, &Run.pList) != 0)
        return 1;
    fstat(fileno(Run.pList.get()), &Run.ListSt);
    printf("\n\nProcessing note number:\n");
    Run.NoteBuf.resize(1 << 16);
    int Status = SplitPieces(&Run);
    pIn.reset();
    if (Status == 0)
        Status = CloseOut(&Run, &Run.pList, Job.pListName);
    return Status;
}

// A standard stream that the program was started without gets /dev/null,
// so that no file the run opens takes its number and its messages.  Read
// only, so that a write there fails and is reported.  Descriptors are
// handed out lowest first, so each open takes the one just found closed.
static void FillClosedStdFds()
{
    for (int Fd = 0; Fd <= 2; Fd++)
        if (fcntl(Fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", O_RDONLY);
}

int RunMemosplit(int argc, char **argv)
{
    FillClosedStdFds();
    if (argc != 3) {
        ShowUsage();
        return 1;
    }
    SplitJob Job = {argv[1], argv[2]};
    ShowBanner();
    printf("*** Input CDF file: %s\n", Job.pInName);
    printf("*** Output MDF file: %s\n", Job.pListName);
    fputs("*** Output of notes in NOTE[no].NTF", stdout);
    int Status;
    try {
        Status = SplitNotes(Job);
    } catch (const std::bad_alloc &) {
        Status = Fail(Job, "\n\aOut of memory!\n\n", "");
    }
    // Everything the run reports went to standard output; when that fails
    // there is only standard error left to say so.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fputs("memosplit: cannot write standard output\n", stderr);
        return 1;
    }
    return Status;
}
