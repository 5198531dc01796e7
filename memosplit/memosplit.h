// memosplit.h -- the note splitter's run, callable more than once in one
// process (the program's main and the fuzz target call it).
#ifndef MEMOSPLIT_H
#define MEMOSPLIT_H

// Runs memosplit with the command line argv[0] to argv[argc - 1] and
// returns its exit status.  Never ends the process; a run leaves no state
// behind for the next one.
int RunMemosplit(int argc, char **argv);

#endif
