// progkit.h -- what lxport and memosplit share as programs: which form
// their command line is of, the table their Unix form's options are read
// from, standard descriptors held at the start, the last check of
// standard output, the same-file test, the version text, and the safe
// output: where a file that a program writes goes, and the temporary file
// that takes its name once complete.
#ifndef PROGKIT_H
#define PROGKIT_H

#include <cstddef>
#include <string>
#include <sys/stat.h>

// True when an argument begins with a dash: the command line is of the
// Unix form.  A lone "-" counts only when LoneDashCounts; otherwise it is
// a name in both forms.
bool IsUnixForm(int argc, char **argv, bool LoneDashCounts);

// One option of the Unix form, a row of a program's table of them.
struct ProgOpt {
    const char *pName;      // after "--"; null: a letter alone
    char Letter;            // after "-"; 0: a long name alone
    bool TakesValue;        // long: after "=", which must be there
    int Id;                 // what the option stands for, in the program's terms
};

// The option of the OptCnt at pOpts that pArg, "--" and more, names whole:
// "--name" for one without a value, "--name=value" for one with, the
// value then at *ppValue.  Null for none: a name is never shortened.
const ProgOpt *FindLongOpt(const ProgOpt *pOpts, size_t OptCnt, const char *pArg,
                           const char **ppValue);

// The option of the OptCnt at pOpts with the letter Letter; null for none.
const ProgOpt *FindShortOpt(const ProgOpt *pOpts, size_t OptCnt, char Letter);

// Gives each standard descriptor that was closed when the program started
// to /dev/null, read-only: otherwise the next file opened would take its
// number, and messages meant for the terminal would land in it.  A write
// there still fails and is reported.  Ends the process with status 127
// when /dev/null cannot take the descriptor.
void HoldStdDescriptors();

// Flushes standard output.  Returns 0 when everything written to it has
// gone out; else the system's error number when the flush failed and the
// system gave one, or -1: an earlier write failed, or the flush without
// a reason.
int FlushStdout();

// True when A and B describe one file, under whatever names or links.
bool IsSameFile(const struct stat &A, const struct stat &B);

// The version text of --version: the program, its version, the licence.
void ShowVersion(const char *pProgram, const char *pVersion);

// Why an output cannot be written where its name leads.
enum OutputFault {
    OutputOk,
    OutputFailed,        // a system call failed, or opening would: the error number says why
    OutputDanglingLink,  // a symbolic link to nothing, which would create a file where it points
    OutputSharedLink,    // a symbolic link that the kernel would not follow for this user
    OutputNotRegular,    // a named pipe, a device or a socket
};

// Where an output goes.
struct OutputPlace {
    std::string FinalPath;  // the file its name stands for, symbolic links followed
    bool Replaces = false;  // a file is there
    mode_t Mode = 0;        // the bits its new file gets: those of the file it
                            // replaces (read, write, execute), or 0666 less the umask
};

// Finds where the output pName goes: each symbolic link is followed, a
// relative target taken from the folder of its link, so that the new file
// replaces the file the link points to and the link stays.  A link in a
// sticky folder that others may write is followed only when it belongs
// to this user or to the folder's owner, as the kernel follows one
// (fs.protected_symlinks): anyone may plant a link there.  A file that is
// there must be a regular file that this user may write; a folder is
// OutputFailed with EISDIR.  Returns OutputOk, or the fault, the error
// number of OutputFailed in *pErr.
OutputFault FindOutputPlace(const char *pName, OutputPlace *pPlace, int *pErr);

// The folder part of Path with its slash, or "" for a bare name.
std::string FolderOf(const std::string &Path);

// The temporary files of a process, each of which takes the name of an
// output once it is complete: while one is pending, a signal whose
// default action ends the process removes every pending file first, then
// ends the process as it would have.  A signal that the program ignores
// or has a handler for keeps its action.  At most PendingFileMax at once.
const int PendingFileMax = 4;

// Creates a pending file, with the permission bits 0600, in Folder ("" or
// ending in a slash) under the name pStem followed by six characters.
// Returns its descriptor, its name in *pPath; or -1 with errno set
// (EMFILE when PendingFileMax are pending already).
int CreatePendingFile(const std::string &Folder, const char *pStem, std::string *pPath);

// Renames the pending file Path to FinalPath, which it replaces.  Returns
// 0, or -1 with errno set: the file stays pending.
int CommitPendingFile(const std::string &Path, const std::string &FinalPath);

// Removes the pending file Path; nothing when it is not pending (it was
// committed, or never made).
void DiscardPendingFile(const std::string &Path);

#endif
