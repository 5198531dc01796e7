// memosplit.cpp -- splits a saved notes listing into note files and a list file.
//
//   memosplit <listing> <list file>                  the old form
//   memosplit [-C DIR] [-q] [--] INPUT LIST          the Unix form
//
// The listing is what "lxport db/n/x" writes: a "D " line per data record,
// each followed by its note's lines as "N " lines.  Every data line starts
// a note file note<n>.ntf in the current folder (or DIR), whose first line
// is the record's first field and whose other lines are the note's; the
// list file names the note files in order.  The listing is read as DOS
// text on every host, a line in pieces of bounded size, so that memory
// stays the same whatever the length of a line; the files are written
// with the host's line end.  Each file goes to a pending file beside it
// and takes its name once complete, by the output rule lxport keeps too
// (progkit), so that a run that stops, by a failure or by a signal other
// than SIGKILL, leaves every file complete or as it was.  Both forms
// write the same files; they differ in what they print and where.
#include "memosplit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cmdline.h"
#include "common/dostext.h"
#include "common/memreserve.h"
#include "common/progkit.h"

static const size_t PieceMax = 1 << 16;     // the most of a line read at once
static const size_t NoteBufSize = 1 << 16;
static const size_t InBufSize = 1 << 16;
static const size_t ListBufSize = 1 << 12;

static int CloseQuietly(FILE *f)
{
    return f ? fclose(f) : 0;
}

// An open file that is closed, unchecked, on every path that does not
// close it with CloseOut.
using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

// A file the run writes: its stream goes to a pending file beside the
// file it becomes, which takes that file's name only once complete, so
// that a run that stops leaves the file complete or as it was.
struct OutFile {
    FilePtr pFile{nullptr, CloseQuietly};
    std::string Path;           // as opened, and named in messages
    std::string FinalPath;      // its symbolic links followed
    std::string TempPath;       // pending while not empty
};

// The files of one run and how far it has got.
struct SplitRun {
    const SplitJob *pJob;
    std::vector<char> InBuf;    // a named input's buffer: the streams
    std::vector<char> ListBuf;  // close before their buffers go
    FILE *pIn;
    struct stat InSt = {};
    OutFile List;
    // What a note file may not be: the file the list file replaces, and
    // the list file's name in its folder.
    bool ListReplaces = false;
    struct stat OldListSt = {};
    struct stat ListDirSt = {};
    std::string ListBase;
    // Note files are open one at a time and share one buffer, which spares
    // the stream choosing and allocating one for each file.
    std::vector<char> NoteBuf;
    OutFile Note;
    std::string NoteName;       // as listed
    long NoteNo = 0;
    long ListedCnt = 0;         // note files complete and listed
};

// Reports a failure that ends the run and returns the run's status, 1;
// whatever was finished before stays.  The old form gives its message
// pOldMsg on standard output, with OldNamesFile followed by Name and
// "!"; the Unix form the file Name (if any) and pReason on standard
// error.  Nothing here allocates: it also reports a lack of memory.
static int Fail(const SplitJob &Job, const char *pOldMsg, const std::string &Name,
                const char *pReason, bool OldNamesFile = false)
{
    if (!Job.UnixOpt && OldNamesFile)
        printf("%s%s!\n\n", pOldMsg, Name.c_str());
    else if (!Job.UnixOpt)
        fputs(pOldMsg, stdout);
    else if (Name.empty())
        fprintf(stderr, "memosplit: %s\n", pReason);
    else
        fprintf(stderr, "memosplit: %s: %s\n", Name.c_str(), pReason);
    return 1;
}

// The memory set aside for the end of the run is given back first.
static int FailOutOfMemory(const SplitJob &Job)
{
    FreeMemoryReserve();
    return Fail(Job, "\n\aOut of memory!\n\n", "", "out of memory");
}

static int FailCreate(const SplitJob &Job, const std::string &Name, const char *pReason)
{
    return Fail(Job, "\n\aError creating file ", Name, pReason, true);
}

static int FailRead(const SplitJob &Job, int Err)
{
    return Fail(Job, "\n\aError reading input file!\n\n", Job.pInName, strerror(Err));
}

// Name as it is opened: in the folder of -C unless it is absolute.
static std::string InDir(const SplitJob &Job, const std::string &Name)
{
    if (!Job.pDir || Name[0] == '/')
        return Name;
    std::string Dir = Job.pDir;
    return Dir.empty() || Dir.back() == '/' ? Dir + Name : Dir + "/" + Name;
}

// True when Name leads to the file St describes, under any name or link.
static bool IsFile(const std::string &Name, const struct stat &St)
{
    struct stat NameSt;
    return stat(Name.c_str(), &NameSt) == 0 && IsSameFile(NameSt, St);
}

static std::string GetBaseName(const std::string &Path)
{
    return Path.substr(FolderOf(Path).size());
}

// The folder of Path as stat sees it into *pSt; false when it cannot.
static bool StatFolder(const std::string &Path, struct stat *pSt)
{
    std::string Folder = FolderOf(Path);
    return stat(Folder.empty() ? "." : Folder.c_str(), pSt) == 0;
}

// True when the note file FinalPath would take the list file's name.
static bool TakesListName(const SplitRun *pRun, const std::string &FinalPath)
{
    struct stat DirSt;
    return GetBaseName(FinalPath) == pRun->ListBase && StatFolder(FinalPath, &DirSt)
           && IsSameFile(DirSt, pRun->ListDirSt);
}

// Keeps what a note file may not be: the file that the list file
// replaces, and the list file's name in its folder.
static void KeepListPlace(SplitRun *pRun)
{
    const std::string &Path = pRun->List.FinalPath;
    pRun->ListReplaces = stat(Path.c_str(), &pRun->OldListSt) == 0;
    StatFolder(Path, &pRun->ListDirSt);
    pRun->ListBase = GetBaseName(Path);
}

// Finds where the output Name goes into *pPlace; returns null, or why it
// cannot go there, with the error number of a system call that failed in
// *pErr.
static const char *CheckOutPlace(const char *Name, OutputPlace *pPlace, int *pErr)
{
    switch (FindOutputPlace(Name, pPlace, pErr)) {
    case OutputOk:
        return nullptr;
    case OutputFailed:
        return strerror(*pErr);
    case OutputDanglingLink:
        return "dangling symbolic link";
    case OutputSharedLink:
        return "symbolic link in a shared folder";
    case OutputNotRegular:
        return "not a regular file";
    }
    return nullptr;
}

static void DiscardOut(OutFile *pOut)
{
    pOut->pFile.reset();
    DiscardPendingFile(pOut->TempPath);
    pOut->TempPath.clear();
}

static int FailCreateSys(const SplitJob &Job, const std::string &Name, int Err)
{
    return Err == ENOMEM ? FailOutOfMemory(Job) : FailCreate(Job, Name, strerror(Err));
}

// Creates the pending file of *pOut, to become the file Name; the input
// and the list file are refused, as they would be replaced, and so are a
// file that is no regular file, a dangling link and a link that the
// kernel would not follow for this user, as FindOutputPlace finds them.
// Returns 0, or 1 after a failure it has reported.
static int CreateOut(SplitRun *pRun, const std::string &Name, OutFile *pOut)
{
    const SplitJob &Job = *pRun->pJob;
    bool IsNote = pOut == &pRun->Note;
    if (IsFile(Name, pRun->InSt))
        return FailCreate(Job, Name, "would overwrite the input");
    if (IsNote && pRun->ListReplaces && IsFile(Name, pRun->OldListSt))
        return FailCreate(Job, Name, "would overwrite the list file");
    OutputPlace Place;
    int Err = 0;
    const char *pWhy = CheckOutPlace(Name.c_str(), &Place, &Err);
    if (pWhy)
        return Err == ENOMEM ? FailOutOfMemory(Job) : FailCreate(Job, Name, pWhy);
    if (IsNote && TakesListName(pRun, Place.FinalPath))
        return FailCreate(Job, Name, "would overwrite the list file");
    pOut->Path = Name;
    pOut->FinalPath = Place.FinalPath;
    int Fd = CreatePendingFile(FolderOf(Place.FinalPath), ".memosplit.", &pOut->TempPath);
    if (Fd < 0)
        return FailCreateSys(Job, Name, errno);
    if (fchmod(Fd, Place.Mode) == 0)
        pOut->pFile.reset(fdopen(Fd, "w"));
    if (!pOut->pFile) {
        Err = errno;
        close(Fd);
        DiscardOut(pOut);
        return FailCreateSys(Job, Name, Err);
    }
    return 0;
}

static int WriteOut(SplitRun *pRun, OutFile *pOut, std::string_view Text)
{
    bool Done = fwrite(Text.data(), 1, Text.size(), pOut->pFile.get()) == Text.size();
    return Done ? 0 : FailCreate(*pRun->pJob, pOut->Path, strerror(errno));
}

static int WriteNote(SplitRun *pRun, std::string_view Text)
{
    return WriteOut(pRun, &pRun->Note, Text);
}

// Closes the stream of *pOut; 0, or the error number of a write that
// failed earlier, or of the last one on closing.
static int CloseStream(OutFile *pOut)
{
    FILE *f = pOut->pFile.release();
    bool Failed = ferror(f) != 0;
    if (fclose(f) != 0)
        return errno;
    return Failed ? EIO : 0;
}

// Closes *pOut and gives it its name; a write that failed earlier, or the
// last one on closing, counts as a failure to write the file, which is
// then removed.
static int CloseOut(SplitRun *pRun, OutFile *pOut)
{
    int Err = CloseStream(pOut);
    if (Err == 0 && CommitPendingFile(pOut->TempPath, pOut->FinalPath) != 0)
        Err = errno;
    if (Err != 0) {
        DiscardOut(pOut);
        return FailCreate(*pRun->pJob, pOut->Path, strerror(Err));
    }
    pOut->TempPath.clear();
    return 0;
}

// Ends a run, on every way out: the note file under way is removed; the
// list file takes its name when the run succeeded (CloseOut did that
// already) or stopped part way after it listed a note file, and is
// removed otherwise.  A run that stops before it finishes a note file
// leaves the files as they were.
static void EndRun(SplitRun *pRun)
{
    DiscardOut(&pRun->Note);
    if (pRun->List.pFile && pRun->ListedCnt > 0 && CloseStream(&pRun->List) == 0
        && CommitPendingFile(pRun->List.TempPath, pRun->List.FinalPath) == 0)
        pRun->List.TempPath.clear();
    DiscardOut(&pRun->List);
}

// The list file learns a note file's name only once that file is closed.
static int ListNote(SplitRun *pRun)
{
    if (CloseOut(pRun, &pRun->Note) != 0)
        return 1;
    if (WriteOut(pRun, &pRun->List, pRun->NoteName) != 0 || WriteOut(pRun, &pRun->List, "\n") != 0)
        return 1;
    pRun->ListedCnt++;
    return 0;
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
    if (pRun->Note.pFile && ListNote(pRun) != 0)
        return 1;
    if (!pRun->pJob->QuietOpt)
        printf("%ld ", pRun->NoteNo + 1);
    pRun->NoteName = MakeNoteName(++pRun->NoteNo);
    if (CreateOut(pRun, InDir(*pRun->pJob, pRun->NoteName), &pRun->Note) != 0)
        return 1;
    setvbuf(pRun->Note.pFile.get(), pRun->NoteBuf.data(), _IOFBF, pRun->NoteBuf.size());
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
        else if (Kind == 'N' && pRun->Note.pFile)
            Status = WriteNote(pRun, Rest);
        if (Status != 0)
            return Status;
    }
    int Status = Got < 0 ? FailRead(*pRun->pJob, errno) : 0;
    // A data line that the input ends before its first field ended.
    if (Field != AfterField && WriteNote(pRun, "\n") != 0)
        return 1;
    if (pRun->Note.pFile && ListNote(pRun) != 0)
        return 1;
    return Status;
}

static void ShowProcessing(const SplitJob &Job)
{
    if (!Job.QuietOpt)
        printf("\n\nProcessing note number:\n");
}

// Runs the conversion and returns its status.  The input is opened first,
// so that a run that cannot read it creates no file.
static int SplitNotes(const SplitJob &Job)
{
    SplitRun Run;
    Run.pJob = &Job;
    bool FromStdin = Job.UnixOpt && strcmp(Job.pInName, "-") == 0;
    FilePtr pIn(FromStdin ? nullptr : fopen(Job.pInName, "rb"), CloseQuietly);
    int OpenErr = errno;
    Run.pIn = FromStdin ? stdin : pIn.get();
    bool IsFolder = Run.pIn && fstat(fileno(Run.pIn), &Run.InSt) == 0
                    && S_ISDIR(Run.InSt.st_mode);
    if (!Run.pIn || IsFolder) {
        ShowProcessing(Job);
        if (IsFolder)
            return FailRead(Job, EISDIR);
        if (OpenErr == ENOMEM)
            return FailOutOfMemory(Job);
        return Fail(Job, "\n\aError opening input file!\n\n", Job.pInName, strerror(OpenErr));
    }
    if (!FromStdin) {
        Run.InBuf.resize(InBufSize);
        setvbuf(Run.pIn, Run.InBuf.data(), _IOFBF, Run.InBuf.size());
    }
    struct stat DirSt;
    if (Job.pDir && stat(Job.pDir, &DirSt) != 0)
        return FailCreate(Job, Job.pDir, strerror(errno));
    if (Job.pDir && !S_ISDIR(DirSt.st_mode))
        return FailCreate(Job, Job.pDir, strerror(ENOTDIR));
    std::unique_ptr<SplitRun, void (*)(SplitRun *)> Ending(&Run, EndRun);
    if (CreateOut(&Run, InDir(Job, Job.pListName), &Run.List) != 0)
        return 1;
    KeepListPlace(&Run);
    Run.ListBuf.resize(ListBufSize);
    setvbuf(Run.List.pFile.get(), Run.ListBuf.data(), _IOFBF, Run.ListBuf.size());
    ShowProcessing(Job);
    Run.NoteBuf.resize(NoteBufSize);
    int Status = SplitPieces(&Run);
    pIn.reset();
    if (Status == 0)
        Status = CloseOut(&Run, &Run.List);
    return Status;
}

// Reads the command line into *pJob and runs what it asks for; returns
// the status.  The old form reads its arguments without allocating: its
// banner comes before anything else it may say, a lack of memory too.
static int RunCommandLine(int argc, char **argv, SplitJob *pJob)
{
    bool Reserved = HoldMemoryReserve();
    if (pJob->UnixOpt && !Reserved)
        return FailOutOfMemory(*pJob);
    int Status = pJob->UnixOpt ? ReadUnixArgs(argc, argv, pJob) : ReadOldArgs(argc, argv, pJob);
    if (Status >= 0)
        return Status;
    if (!pJob->QuietOpt) {
        ShowBanner();
        printf("*** Input CDF file: %s\n", pJob->pInName);
        printf("*** Output MDF file: %s\n", pJob->pListName);
        fputs("*** Output of notes in NOTE[no].NTF", stdout);
    }
    return Reserved ? SplitNotes(*pJob) : FailOutOfMemory(*pJob);
}

int RunMemosplit(int argc, char **argv)
{
    HoldStdDescriptors();
    SplitJob Job = {};
    Job.UnixOpt = IsMemosplitUnixForm(argc, argv);
    int Status;
    try {
        Status = RunCommandLine(argc, argv, &Job);
    } catch (const std::bad_alloc &) {
        Status = FailOutOfMemory(Job);
    }
    FreeMemoryReserve();
    // Everything the run reports went to standard output; when that fails
    // there is only standard error left to say so.
    if (FlushStdout() != 0) {
        fputs("memosplit: cannot write standard output\n", stderr);
        return 1;
    }
    return Status;
}
