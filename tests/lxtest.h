// lxtest.h -- what the end-to-end tests of lxport share.
#ifndef LXTEST_H
#define LXTEST_H

#include <string>
#include <vector>

#include "gdbbuild.h"
#include "runprog.h"

// Runs lxport in Dir with the arguments after the program name.
inline RunResult RunLxportProcess(const ScratchDir &Dir, const std::vector<std::string> &Args,
                                  const std::string &OutPath = "", const std::string &InPath = "")
{
    std::vector<std::string> Argv = {LXPORT_BIN};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return RunProgram(Argv, Dir.Path, OutPath, InPath);
}

inline std::string FatalText(const std::string &Message)
{
    return "Fatal error: " + Message + "\n";
}

extern const char *const UsageText;
// What follows a usage error's line in the Unix form.
extern const char *const UnixUsageText;

// A database of one Relative string field "Name" and the given data
// records' names, with or without a lookup table.
Bytes NameDb(const std::vector<std::string> &Names, bool WithLookup = true);

// The file an import writes: Records after the header, no lookup table,
// NumRecords as given and ViewptHash 0.
Bytes NewFileOf(const std::vector<Bytes> &Records, int NumRecords);

std::vector<Bytes> Join(std::vector<Bytes> First, const std::vector<Bytes> &Then);

// Two note fields: a Relative string "Name" at 0, notes "Note" at 2 and
// "Extra" at 4; FixedSize 7.  NotedRec is a data record of them.
std::vector<Bytes> TwoNoteFields();
Bytes NotedRec(int16_t Number, const std::string &Name, uint16_t Note1, uint16_t Note2);

// Radio buttons in two columns: a group "Size", then "Small" (value 1) at
// position 2, a time "At" at 4 between it and "Large" (2) at 2, a NoData
// "Huge" (3) at 2; right after them "Yes" (1) and "No" (2) at 6.  With a
// Relative string "Name" at 0, FixedSize 9, and one record per Words
// entry: the words at 2, 4 and 6, the name "r" and its number.
Bytes RadioColumnsDb(const std::vector<std::vector<uint16_t>> &Words);

#endif
