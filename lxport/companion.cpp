// companion.cpp -- lxport's hand-over to lxport-forms.
#include <string>
#include <unistd.h>
#include <vector>

#include "companion.h"

// Compares the options read with the forms named by build macros, false when neither macro is
// defined, and replaces the process by a program found from the running executable's own folder.
bool IsCompanionForm(const LxportOpts &Opts)
{
    bool IsForm = false;
#ifdef LXPORT_FORMS_XLSX
    IsForm = IsForm || Opts.XlsxOpt;
#endif
#ifdef LXPORT_FORMS_ICAL
    IsForm = IsForm || (Opts.IcsOpt && Opts.ImportOpt);
#endif
    (void)Opts;
    return IsForm;
}

// The folder of the running program, from /proc/self/exe; empty when the
// link cannot be read.
static std::string GetOwnFolder()
{
    std::vector<char> Path(256);
    for (;;) {
        ssize_t Len = readlink("/proc/self/exe", Path.data(), Path.size());
        if (Len < 0)
            return std::string();
        // readlink cuts a long path silently and adds no zero, so a full buffer may hold a cut
        // path: 256 of 256 bytes means another try with 512.
        if (size_t(Len) < Path.size()) {
            std::string Exe(Path.data(), size_t(Len));
            size_t Slash = Exe.rfind('/');
            return Slash == std::string::npos ? std::string() : Exe.substr(0, Slash);
        }
        Path.resize(Path.size() * 2);
    }
}

void ExecCompanion(char **argv)
{
    std::string Folder = GetOwnFolder();
    if (Folder.empty())
        return;
    for (const char *pPlace : {"", "/" LXPORT_FORMS_DIR}) {
        std::string Companion = Folder + pPlace + "/lxport-forms";
        // execv comes back only on failure, so reaching the next turn means this place did not
        // work.
        execv(Companion.c_str(), argv);
    }
}
