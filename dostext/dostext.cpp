// dostext.cpp -- reading text files the way DOS writes them, on any host.
#include "dostext.h"

static const int CtrlZ = 0x1A;

int GetDosChar(FILE *f)
{
    int c = getc(f);
    if (c == CtrlZ) {
        // Put it back so that every later read ends here too.
        ungetc(c, f);
        return EOF;
    }
    if (c == '\r') {
        int Next = getc(f);
        if (Next == '\n')
            return '\n';
        if (Next != EOF)
            ungetc(Next, f);
    }
    return c;
}

int ReadDosLine(FILE *f, std::string *pLine)
{
    pLine->clear();
    for (;;) {
        int c = GetDosChar(f);
        if (c == EOF)
            break;
        pLine->push_back(static_cast<char>(c));
        if (c == '\n')
            return 1;
    }
    if (ferror(f))
        return -1;
    return pLine->empty() ? 0 : 1;
}
