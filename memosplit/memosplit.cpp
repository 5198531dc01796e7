// memosplit.cpp -- splits a saved notes listing into note files and a list file.
//
//   memosplit <listing> <list file>
//
// The listing is what "lxport db/n/x" writes: a "D " line per data record,
// each followed by its note's lines as "N " lines.  Every data line starts
// a note file note<n>.ntf in the current folder, whose first line is the
// record's first field and whose other lines are the note's; the list file
// names the note files in order.  The listing is read as DOS text on every
// host; the files are written with the host's line end.
#include "memosplit.h"

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dostext.h"

static const char Version[] = "1.2";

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

// A note file or the list file that cannot be made or written ends the
// run with status 1, so that no later note goes missing without a word.
static int FailCreate(const std::string &Name)
{
    printf("\n\aError creating file %s!\n\n", Name.c_str());
    return 1;
}

static int CloseQuietly(FILE *f)
{
    return f ? fclose(f) : 0;
}

// An open file that is closed, unchecked, on every path that does not
// close it with CloseOrFail.
using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

static FilePtr CreateFile(const std::string &Name)
{
    return FilePtr(fopen(Name.c_str(), "w"), CloseQuietly);
}

static bool WriteText(FILE *f, const std::string &Text)
{
    return fwrite(Text.data(), 1, Text.size(), f) == Text.size();
}

// Closes *pFile; a write that failed earlier, or the last one on closing,
// counts as a failure to write the file.
static bool CloseOrFail(FilePtr *pFile)
{
    FILE *f = pFile->release();
    bool Failed = ferror(f) != 0;
    return fclose(f) == 0 && !Failed;
}

// A line is a kind letter, one separator and its rest, line end included.
// Each line stands on its own: one that ends right after its kind letter
// has no separator, and its line end alone is its rest.
static std::string GetLineRest(const std::string &Line)
{
    size_t Skip = Line.size() > 1 && Line[1] != '\n' ? 2 : 1;
    return Skip < Line.size() ? Line.substr(Skip) : std::string();
}

// The first field runs from the first character that is not a comma to the
// next comma or the line end.  Quotes are not interpreted: a quoted value
// keeps its quotes, and a comma between them ends the field as well.
static std::string GetFirstField(const std::string &Rest)
{
    size_t Start = Rest.find_first_not_of(',');
    if (Start == std::string::npos)
        return std::string();
    size_t End = Rest.find_first_of(",\n", Start);
    return Rest.substr(Start, End == std::string::npos ? End : End - Start);
}

static std::string MakeNoteName(long NoteNo)
{
    char Name[32];
    snprintf(Name, sizeof Name, "note%ld.ntf", NoteNo);
    return Name;
}

// The list file learns a note file's name only once that file is closed.
static int ListNote(FilePtr *pNote, const std::string &NoteName, FILE *pList,
                    const std::string &ListName)
{
    if (!CloseOrFail(pNote))
        return FailCreate(NoteName);
    if (!WriteText(pList, NoteName + "\n"))
        return FailCreate(ListName);
    return 0;
}

// True when both names lead to one file, under any name or link.
static bool IsSameFile(const char *pName1, const char *pName2)
{
    struct stat St1, St2;
    return stat(pName1, &St1) == 0 && stat(pName2, &St2) == 0 && St1.st_dev == St2.st_dev
           && St1.st_ino == St2.st_ino;
}

// Copies every note of the listing pIn into a note file of its own and
// lists it in pList; returns the run's status.
static int SplitLines(FILE *pIn, FILE *pList, const std::string &ListName)
{
    // Note files are open one at a time and share one buffer, which spares
    // the stream choosing and allocating one for each file.
    std::vector<char> NoteBuf(1 << 16);
    FilePtr pNote(nullptr, CloseQuietly);
    long NoteNo = 0;
    std::string NoteName;
    std::string Line;
    while (ReadDosLine(pIn, &Line) > 0) {
        std::string Rest = GetLineRest(Line);
        if (Line[0] == 'D') {
            if (pNote && ListNote(&pNote, NoteName, pList, ListName) != 0)
                return 1;
            printf("%ld ", ++NoteNo);
            NoteName = MakeNoteName(NoteNo);
            pNote = CreateFile(NoteName);
            if (!pNote)
                return FailCreate(NoteName);
            setvbuf(pNote.get(), NoteBuf.data(), _IOFBF, NoteBuf.size());
            if (!WriteText(pNote.get(), GetFirstField(Rest) + "\n"))
                return FailCreate(NoteName);
        } else if (Line[0] == 'N' && pNote) {
            if (!WriteText(pNote.get(), Rest))
                return FailCreate(NoteName);
        }
    }
    return pNote ? ListNote(&pNote, NoteName, pList, ListName) : 0;
}

// Runs the conversion and returns its status; an input that cannot be
// opened leaves the list file empty and is no failure of the run.
static int SplitNotes(const char *pInName, const char *pListName)
{
    const std::string ListName = pListName;
    // Creating the list file would empty the listing before it is read.
    if (IsSameFile(pInName, pListName))
        return FailCreate(ListName);
    FilePtr pList = CreateFile(ListName);
    if (!pList)
        return FailCreate(ListName);
    printf("\n\nProcessing note number:\n");
    FilePtr pIn(fopen(pInName, "rb"), CloseQuietly);
    if (!pIn) {
        printf("\n\aError opening input file!\n\n");
        return CloseOrFail(&pList) ? 0 : FailCreate(ListName);
    }
    int Status = SplitLines(pIn.get(), pList.get(), ListName);
    pIn.reset();
    if (Status == 0 && !CloseOrFail(&pList))
        return FailCreate(ListName);
    return Status;
}

int RunMemosplit(int argc, char **argv)
{
    if (argc != 3) {
        ShowUsage();
        return 1;
    }
    ShowBanner();
    printf("*** Input CDF file: %s\n", argv[1]);
    printf("*** Output MDF file: %s\n", argv[2]);
    fputs("*** Output of notes in NOTE[no].NTF", stdout);
    int Status = SplitNotes(argv[1], argv[2]);
    // Everything the run reports went to standard output; when that fails
    // there is only standard error left to say so.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fputs("memosplit: cannot write standard output\n", stderr);
        return 1;
    }
    return Status;
}
