// formshandover.cpp -- the forms of forms.h in lxport, which links none of
// their libraries, so that no other run pays for loading them: a command
// line that asks for one is handed over to lxport-forms, the same run
// built with them.  It is looked for in the libexec folder of the
// installation this lxport belongs to, then beside the running program
// (as the build leaves them), never on PATH; it refuses to run for
// another version of lxport.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "forms.h"

// Below this address space the dynamic loader cannot map the libraries
// lxport-forms links (libical pulls in ICU), and would end it with a
// message of its own.
static const rlim_t FormsAddressSpace = rlim_t(64) << 20;

// The folder of the running program, from /proc/self/exe; empty when the
// link cannot be read.
static std::string GetOwnFolder()
{
    std::vector<char> Path(256);
    for (;;) {
        ssize_t Len = readlink("/proc/self/exe", Path.data(), Path.size());
        if (Len < 0)
            return std::string();
        if (size_t(Len) < Path.size()) {
            std::string Exe(Path.data(), size_t(Len));
            size_t Slash = Exe.rfind('/');
            return Slash == std::string::npos ? std::string() : Exe.substr(0, Slash);
        }
        Path.resize(Path.size() * 2);
    }
}

static bool IsHandedOver(const LxportOpts &Opts)
{
    return (Opts.FormsGiven & (1u << FormXlsx)) || (Opts.FormsGiven & (1u << FormOds))
           || ((Opts.FormsGiven & (1u << FormIcs)) && Opts.ImportOpt);
}

// Ends the run when the address space is too small for lxport-forms to
// be loaded at all.
static void CheckAddressSpace()
{
    struct rlimit Limit;
    if (getrlimit(RLIMIT_AS, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY
        || Limit.rlim_cur >= FormsAddressSpace)
        return;
    FatalAbout(AboutNone, "the workbook form and the calendar import need %u MB of address space; the limit (ulimit -v) is %u KB",
               static_cast<unsigned>(FormsAddressSpace >> 20),
               static_cast<unsigned>(Limit.rlim_cur >> 10));
}

void HandOverForms(const LxportOpts &Opts, char **argv)
{
    if (!IsHandedOver(Opts))
        return;
    CheckAddressSpace();
    std::string Folder = GetOwnFolder();
    if (Folder.empty())
        FatalAbout(AboutNone, "cannot start %s: %s", "lxport-forms", strerror(errno));
    std::string Installed = Folder + "/" LXPORT_FORMS_DIR "/lxport-forms";
    std::string Beside = Folder + "/lxport-forms";
    // The companion runs only for the lxport of its own version.
    if (setenv("LXPORT_HANDOVER", LXPORT_VERSION, 1) != 0)
        FatalAbout(AboutNone, "cannot start %s: %s", "lxport-forms", strerror(errno));
    execv(Installed.c_str(), argv);
    int InstalledErr = errno;
    execv(Beside.c_str(), argv);
    int BesideErr = errno;
    if (InstalledErr == ENOENT && BesideErr == ENOENT)
        FatalAbout(AboutNone, "lxport-forms not found beside lxport in %s or in %s",
                   Folder.c_str(), (Folder + "/" LXPORT_FORMS_DIR).c_str());
    const std::string &Tried = InstalledErr != ENOENT ? Installed : Beside;
    FatalAbout(AboutNone, "cannot start %s: %s", Tried.c_str(),
               strerror(InstalledErr != ENOENT ? InstalledErr : BesideErr));
}

// The forms themselves never run in this program: HandOverForms has
// replaced it, or ended the run.
[[noreturn]] static void RefuseForm()
{
    FatalAbout(AboutNone, "this lxport hands the workbook form and the calendar import to lxport-forms");
}

bool IsKnownZone(const char *pZone)
{
    // A zone is given only for a calendar's import, which lxport-forms
    // checks.
    return !pZone;
}

bool CanReadIcs()
{
    return false;
}

void ExportWorkbook(Gdb *, const char *, bool, LxportForm, const MsgReport *)
{
    RefuseForm();
}

void ImportWorkbook(Gdb *, FILE *, NewDbFile *, bool, MsgReport *)
{
    RefuseForm();
}

void ImportCalendar(Gdb *, const char *, FILE *, const char *, const IcsImportOpts &)
{
    RefuseForm();
}
