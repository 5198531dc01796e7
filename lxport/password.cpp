// password.cpp -- the word for a database with a password, and the
// prompt that asks for it on the terminal without showing what is typed.
// The word is the user's: lxport never shows it, nor the password.
#include "password.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "text/cp850.h"

// A typed line is read up to this many bytes; the rest of it is dropped,
// and no password is that long.
static const size_t MaxTypedWord = 256;

// The signals that end a run from the terminal while echo is off: their
// handler puts the terminal's mode back first.  What the handler reads
// is static: the mode as it was.
static const int PromptSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
static const size_t PromptSignalCnt = sizeof PromptSignals / sizeof PromptSignals[0];
static struct termios EchoMode;

static void RestoreEchoOnSignal(int Sig)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &EchoMode);
    struct sigaction Default;
    memset(&Default, 0, sizeof Default);
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    sigaction(Sig, &Default, nullptr);
    raise(Sig);
}

// Catches the prompt's signals, those the run was not started ignoring,
// and keeps their earlier actions in pOld.
static void CatchPromptSignals(struct sigaction *pOld)
{
    struct sigaction Catch;
    memset(&Catch, 0, sizeof Catch);
    Catch.sa_handler = RestoreEchoOnSignal;
    sigemptyset(&Catch.sa_mask);
    for (size_t i = 0; i < PromptSignalCnt; i++) {
        sigaction(PromptSignals[i], nullptr, &pOld[i]);
        if (pOld[i].sa_handler != SIG_IGN)
            sigaction(PromptSignals[i], &Catch, nullptr);
    }
}

static void RestoreSignals(const struct sigaction *pOld)
{
    for (size_t i = 0; i < PromptSignalCnt; i++)
        sigaction(PromptSignals[i], &pOld[i], nullptr);
}

// Writes the n bytes at p to the terminal Fd, as far as it takes them.
static void PutToTerminal(int Fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t Put = write(Fd, p, n);
        if (Put < 0 && errno == EINTR)
            continue;
        if (Put <= 0)
            return;
        p += Put;
        n -= size_t(Put);
    }
}

// Reads one line from standard input, a byte at a time so that nothing
// after it is taken from a later reader of standard input, without its
// line end.
static std::string ReadTypedLine()
{
    std::string Line;
    char c;
    for (;;) {
        ssize_t Got = read(STDIN_FILENO, &c, 1);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0 || c == '\n')
            break;
        if (Line.size() < MaxTypedWord)
            Line += c;
    }
    return Line;
}

// Asks for the password of pDbName on the terminal, standard input,
// with echo off, and returns the line typed.  The prompt goes to the
// process's terminal, or to standard error when it has none to open.
static std::string AskPassword(const char *pDbName)
{
    int Tty = open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
    int PromptFd = Tty >= 0 ? Tty : STDERR_FILENO;
    struct sigaction Old[PromptSignalCnt];
    bool EchoTurnedOff = tcgetattr(STDIN_FILENO, &EchoMode) == 0;
    if (EchoTurnedOff) {
        CatchPromptSignals(Old);
        struct termios Quiet = EchoMode;
        Quiet.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
        EchoTurnedOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &Quiet) == 0;
        if (!EchoTurnedOff)
            RestoreSignals(Old);
    }
    std::string Prompt = std::string("Password for ") + pDbName + ": ";
    PutToTerminal(PromptFd, Prompt.data(), Prompt.size());
    std::string Word = ReadTypedLine();
    if (EchoTurnedOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &EchoMode);
        RestoreSignals(Old);
    }
    // The line end typed was not shown.
    PutToTerminal(PromptFd, "\n", 1);
    if (Tty >= 0)
        close(Tty);
    return Word;
}

// The word as the password record holds it: in code page 850 when it
// is UTF-8 that code page can hold, else its bytes as they are.
static std::string GetStoredWord(const std::string &Word)
{
    std::string Cp850;
    size_t BadOff;
    uint32_t BadChar;
    if (Cp850FromUtf8(Word, &Cp850, &BadOff, &BadChar))
        return Cp850;
    return Word;
}

static void ForgetText(std::string *pText)
{
    if (!pText->empty())
        explicit_bzero(&(*pText)[0], pText->size());
}

int UnlockDatabase(Gdb *pDb, const LxportOpts &Opts, const MsgReport *pReport)
{
    bool EnvGiven = Opts.pEnvPassword && *Opts.pEnvPassword;
    if (!pDb->Locked) {
        if (Opts.pPassword)
            return FailLxportUsage("--password is for a database that has a password; this one "
                                   "has none",
                                   Opts.pDbName);
        if (EnvGiven && Opts.UnixOpt && Opts.ImportOpt)
            Warn(pReport, AboutDb, "LXPORT_PASSWORD is set, but the database has no password: "
                                   "nor has the new database");
        return -1;
    }
    std::string Word;
    if (Opts.pPassword)
        Word = Opts.pPassword;
    else if (EnvGiven)
        Word = Opts.pEnvPassword;
    else if (!Opts.UnixOpt)
        Fatal("database is password protected");
    else if (isatty(STDIN_FILENO))
        Word = AskPassword(Opts.pDbName);
    else
        Fatal("database is password protected: give its password with --password=WORD or in "
              "LXPORT_PASSWORD, or run lxport on a terminal to be asked for it");
    std::string Stored = GetStoredWord(Word);
    ForgetText(&Word);
    try {
        UnlockGdb(pDb, Stored);
    } catch (...) {
        ForgetText(&Stored);
        throw;
    }
    ForgetText(&Stored);
    return -1;
}
