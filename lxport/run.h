// run.h -- lxport's run: the command line, then each step it asks for.
// The top of lxport: it uses every layer below.
#ifndef RUN_H
#define RUN_H

// Runs lxport on its arguments as main would and returns the exit
// status; a fatal error is reported on standard error.  It may run again
// in the same process: no state outlives a run.
int RunLxport(int argc, char **argv);

#endif
