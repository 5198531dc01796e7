// password.h -- the word that unlocks a database with a password: given
// with --password, in LXPORT_PASSWORD, or asked for on the terminal.
#ifndef PASSWORD_H
#define PASSWORD_H

#include "cmdline.h"
#include "gdb/fatal.h"
#include "gdb/gdb.h"

// Unlocks the open database *pDb when it has a password, with the word
// the command line or the environment gives, or, in the Unix form with a
// terminal on standard input, the one typed at the prompt.  Without a
// word the run ends: in the old form without LXPORT_PASSWORD with its
// message of ever, "database is password protected".  Returns -1 when
// the run goes on, or 2 after the usage error of --password for a
// database that has none.
int UnlockDatabase(Gdb *pDb, const LxportOpts &Opts, const MsgReport *pReport);

#endif
