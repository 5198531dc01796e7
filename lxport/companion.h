// companion.h -- lxport's hand-over to lxport-forms, the build of the
// same run that has the workbook form and the calendar reader.
#ifndef COMPANION_H
#define COMPANION_H

#include "cmdline.h"

// True when the command line read into Opts asks for a form that only
// lxport-forms has.
bool IsCompanionForm(const LxportOpts &Opts);

// Replaces this process by lxport-forms with the same argv, argv[0] as
// the user typed it.  It is looked for beside the running program, then
// in the libexec folder of the installation it belongs to, never on
// PATH.  Returns only when neither can be started.
void ExecCompanion(char **argv);

#endif
