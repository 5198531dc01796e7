// newfile.cpp -- the new database is written to a temporary file in the
// output's folder and takes the output's name only once it is complete.
// Until then a file of that name stays as it was, and a run that ends
// early, by a fatal error or by a signal, removes the temporary file.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "gdb/fatal.h"
#include "common/progkit.h"
#include "gdb/gdbout.h"

// The new file is written in blocks of this size.
static const size_t NewFileBufSize = size_t(1) << 16;

// Where OutName goes, or the end of the run with the reason it cannot be
// written there.
static void FindNewDbPlace(const char *OutName, OutputPlace *pPlace)
{
    int Err = 0;
    switch (FindOutputPlace(OutName, pPlace, &Err)) {
    case OutputOk:
        return;
    case OutputFailed:
        FatalSys(AboutOutput, Err, "Open file failed for %s", OutName);
    case OutputDanglingLink:
        FatalAbout(AboutOutput, "output file %s is a dangling symbolic link", OutName);
    case OutputSharedLink:
        FatalAbout(AboutOutput, "output file %s is a symbolic link in a shared folder", OutName);
    case OutputNotRegular:
        FatalAbout(AboutOutput, "output file %s is not a regular file", OutName);
    }
}

// Creates a temporary file in Folder ("" or ending in a slash), with the
// permission bits 0600, and removes it again when a signal ends the run.
// Returns its descriptor; Name is the file the message of a failure names.
static int MakeTempFile(NewDbFile *pNew, const std::string &Folder, const char *Name)
{
    // A name of fixed length, whatever the output's: any name the file
    // system takes can be replaced.
    int Fd = CreatePendingFile(Folder, ".lxport.", &pNew->TempPath);
    if (Fd < 0)
        FatalSys(AboutOutput, errno, "Open file failed for %s", Name);
    return Fd;
}

void CreateNewDb(NewDbFile *pNew, const char *OutName)
{
    pNew->pOutName = OutName;
    AllocOrFatal("Out of memory", [&] { pNew->Buf.resize(NewFileBufSize); });
    OutputPlace Place;
    FindNewDbPlace(OutName, &Place);
    pNew->FinalPath = Place.FinalPath;
    int Fd = MakeTempFile(pNew, FolderOf(pNew->FinalPath), OutName);
    if (fchmod(Fd, Place.Mode) != 0 || (pNew->f = fdopen(Fd, "wb")) == nullptr) {
        int Err = errno;
        close(Fd);
        FatalSys(AboutOutput, Err, "Open file failed for %s", OutName);
    }
    setvbuf(pNew->f, pNew->Buf.data(), _IOFBF, pNew->Buf.size());
}

// The file is complete, flushed and closed before it takes its name, so
// that no run, however it ends, leaves a part of it under that name.  It
// is not forced to the disk first (as cp and sed do not): against a crash
// of the machine itself the file system's own ordering applies.
void CommitNewDb(NewDbFile *pNew)
{
    FILE *f = pNew->f;
    pNew->f = nullptr;
    bool Flushed = fflush(f) == 0;
    int Err = errno;
    if (fclose(f) != 0 || !Flushed)
        FatalSys(AboutOutput, Flushed ? errno : Err, "error closing output file");
    if (CommitPendingFile(pNew->TempPath, pNew->FinalPath) != 0)
        FatalSys(AboutOutput, errno, "Rename failed for %s", pNew->pOutName);
}

void DiscardNewDb(NewDbFile *pNew)
{
    if (pNew->f) {
        fclose(pNew->f);
        pNew->f = nullptr;
    }
    DiscardPendingFile(pNew->TempPath);
}
