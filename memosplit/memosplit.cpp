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
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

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
// run, so that no later note goes missing without a word.
[[noreturn]] static void FailCreate(const std::string &Name)
{
    printf("\n\aError creating file %s!\n\n", Name.c_str());
    exit(1);
}

static FILE *CreateOrFail(const std::string &Name)
{
    FILE *f = fopen(Name.c_str(), "w");
    if (!f)
        FailCreate(Name);
    return f;
}

static void WriteOrFail(FILE *f, const std::string &Text, const std::string &Name)
{
    if (fwrite(Text.data(), 1, Text.size(), f) != Text.size())
        FailCreate(Name);
}

// Closes f; a write that failed earlier, or the last one on closing,
// counts as a failure to write the file.
static void CloseOrFail(FILE *f, const std::string &Name)
{
    bool Failed = ferror(f) != 0;
    if (fclose(f) != 0 || Failed)
        FailCreate(Name);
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
static void WriteListName(FILE *pNote, const std::string &NoteName, FILE *pList,
                          const std::string &ListName)
{
    CloseOrFail(pNote, NoteName);
    WriteOrFail(pList, NoteName + "\n", ListName);
}

// True when both names lead to one file, under any name or link.
static bool IsSameFile(const char *pName1, const char *pName2)
{
    struct stat St1, St2;
    return stat(pName1, &St1) == 0 && stat(pName2, &St2) == 0 && St1.st_dev == St2.st_dev
           && St1.st_ino == St2.st_ino;
}

// Runs the conversion; an input that cannot be opened leaves the list
// file empty and is no failure of the run.
static void SplitNotes(const char *pInName, const char *pListName)
{
    const std::string ListName = pListName;
    // Creating the list file would empty the listing before it is read.
    if (IsSameFile(pInName, pListName))
        FailCreate(ListName);
    FILE *pList = CreateOrFail(ListName);
    printf("\n\nProcessing note number:\n");
    FILE *pIn = fopen(pInName, "rb");
    if (!pIn) {
        printf("\n\aError opening input file!\n\n");
        CloseOrFail(pList, ListName);
        return;
    }
    long NoteNo = 0;
    FILE *pNote = nullptr;
    std::string NoteName;
    std::string Line;
    while (ReadDosLine(pIn, &Line) > 0) {
        std::string Rest = GetLineRest(Line);
        if (Line[0] == 'D') {
            if (pNote)
                WriteListName(pNote, NoteName, pList, ListName);
            printf("%ld ", ++NoteNo);
            NoteName = MakeNoteName(NoteNo);
            pNote = CreateOrFail(NoteName);
            // Note files are open one at a time and share one buffer, which
            // spares the stream choosing and allocating one for each file.
            static char NoteBuf[1 << 16];
            setvbuf(pNote, NoteBuf, _IOFBF, sizeof NoteBuf);
            WriteOrFail(pNote, GetFirstField(Rest) + "\n", NoteName);
        } else if (Line[0] == 'N' && pNote) {
            WriteOrFail(pNote, Rest, NoteName);
        }
    }
    fclose(pIn);
    if (pNote)
        WriteListName(pNote, NoteName, pList, ListName);
    CloseOrFail(pList, ListName);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        ShowUsage();
        return 1;
    }
    ShowBanner();
    printf("*** Input CDF file: %s\n", argv[1]);
    printf("*** Output MDF file: %s\n", argv[2]);
    fputs("*** Output of notes in NOTE[no].NTF", stdout);
    SplitNotes(argv[1], argv[2]);
    // Everything the run reports went to standard output; when that fails
    // there is only standard error left to say so.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fputs("memosplit: cannot write standard output\n", stderr);
        return 1;
    }
    return 0;
}
