// fatal.cpp -- the report of a fatal error and of a warning.
#include "gdb/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/progkit.h"

// The name of the file About as the user gave it; null: none.
static const char *GetAboutName(const MsgReport &Report, int About)
{
    return About >= 0 && About < AboutNone ? Report.pNames[About] : nullptr;
}

// What the context of the comma-delimited record adds after the message.
static void PutFatalTail(const MsgReport &Report, const FatalExit &Exit)
{
    if (Exit.Tail == TailRecord)
        fprintf(stderr, " in record %zu", Report.Line);
    else if (Exit.Tail == TailLine)
        fprintf(stderr, " in line %zu", Report.Line);
}

// An error of the new file's check concerns the output, whatever file
// the check found it in.
static void ReportCheckFatal(const MsgReport &Report, const FatalExit &Exit)
{
    const char *pName = Report.pNames[AboutOutput];
    if (!Report.UnixOpt)
        fputs("Fatal error: ", stderr);
    else if (pName)
        fprintf(stderr, "lxport: %s: ", pName);
    else
        fputs("lxport: ", stderr);
    fprintf(stderr, "%s%s\n", Report.pCheckMsg, Exit.Msg.c_str());
}

void ReportFatal(const MsgReport &Report, const FatalExit &Exit)
{
    if (Report.pCheckMsg) {
        ReportCheckFatal(Report, Exit);
        return;
    }
    if (!Report.UnixOpt) {
        fputs("Fatal error: ", stderr);
        fwrite(Exit.Msg.data(), 1, Exit.Msg.size(), stderr);
        PutFatalTail(Report, Exit);
        fputs("\n", stderr);
        return;
    }
    const char *pName = GetAboutName(Report, Exit.About);
    if (pName && Exit.Line)
        fprintf(stderr, "lxport: %s:%zu: ", pName, Exit.Line);
    else if (pName)
        fprintf(stderr, "lxport: %s: ", pName);
    else if (Exit.SysErr)
        fprintf(stderr, "lxport: %s: ", Exit.Msg.c_str());
    else
        fputs("lxport: ", stderr);
    if (Exit.SysErr) {
        fprintf(stderr, "%s\n", strerror(Exit.SysErr));
    } else {
        fputs(Exit.Msg.c_str(), stderr);
        PutFatalTail(Report, Exit);
        fputs("\n", stderr);
    }
    // Further faults of the same input, which a name always goes with.
    for (const LineMsg &More : Exit.More)
        fprintf(stderr, "lxport: %s:%zu: %s\n", pName, More.Line, More.Msg.c_str());
    if (Exit.MoreCnt)
        fprintf(stderr, "lxport: %s: %zu more errors\n", pName, Exit.MoreCnt);
}

void Warn(const MsgReport *pReport, int About, const char *Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    std::string Msg = FormatText(Fmt, Args);
    va_end(Args);
    if (!pReport->UnixOpt) {
        fprintf(stderr, "Warning: %s.\n", Msg.c_str());
        return;
    }
    const char *pName = GetAboutName(*pReport, About);
    if (pName && About == AboutInput && pReport->Line)
        fprintf(stderr, "lxport: %s:%zu: warning: %s\n", pName, pReport->Line, Msg.c_str());
    else if (pName)
        fprintf(stderr, "lxport: %s: warning: %s\n", pName, Msg.c_str());
    else
        fprintf(stderr, "lxport: warning: %s\n", Msg.c_str());
}

void CheckStdout()
{
    int Err = FlushStdout();
    if (Err > 0)
        FatalSys(AboutNone, Err, "error writing standard output");
    if (Err)
        FatalAbout(AboutNone, "error writing standard output");
}

void CheckOutput(FILE *pOut)
{
    if (ferror(pOut))
        FatalSys(AboutNone, errno, "error writing standard output");
}
