// fuzzkit.h -- what the fuzz targets share: a scratch folder to run the
// programs in, their entry points, and the checks that turn a wrong
// outcome into a finding.
#ifndef FUZZKIT_H
#define FUZZKIT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gdbbuild.h"
#include "run.h"

// The programs' run functions: RunLxport from run.h, RunMemosplit from
// memosplit.h.

// Sends standard output, which the programs write a lot to, to /dev/null,
// and reads standard input from there: no run asks for a password on the
// terminal that fuzz/run was started from.
void MuteStdout();

// The programs read and write their files in the current folder, so each
// run takes place in a scratch folder of its own process, made under
// $TMPDIR (or /tmp) on the first call; LeaveScratchDir returns to where
// the process started, where libFuzzer keeps its files.
void EnterScratchDir();
void LeaveScratchDir();

void WriteBytes(const std::string &Name, const uint8_t *pData, size_t Size);

// Runs a program's Main as pName with Args after the name and returns its
// exit status: 255 when the run ended through Fatal.
int RunMain(int (*Main)(int, char **), const char *pName, const std::vector<std::string> &Args);

// Runs lxport on Args with standard output into a file of the current
// folder, and returns what it wrote there.
std::string RunCaptured(const std::vector<std::string> &Args, int *pStatus);

// A finding: says what went wrong on standard error and aborts, so that
// libFuzzer keeps the input.
void Require(bool Ok, const char *pWhat);

// The file Name still holds exactly Size bytes at pData.
void RequireUnchanged(const std::string &Name, const uint8_t *pData, size_t Size);

// The scratch folder holds exactly the names given: a failed import left
// no new file and no temporary one.
void RequireOnlyFiles(const std::vector<std::string> &Names);

// The database NewName that an import of SrcName wrote opens again with
// S and N, and its export ends with one line for each record the import
// added to the header's count.  With SourceFirst, the export is the
// source's lines and those alone: this holds for a source whose lookup
// table describes its records in file order, not for every damaged one.
void RequireReopens(const char *pSrcName, const char *pNewName, bool SourceFirst);

#endif
