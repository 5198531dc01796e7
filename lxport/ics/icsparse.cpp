// icsparse.cpp -- a calendar's text into libical's tree, one unfolded
// content line at a time: each line goes to libical's parser only once
// the memory it may take is known to be there, and a calendar is refused
// where libical would nest, allocate or search without bound.
#include <algorithm>
#include <cstring>
#include <new>
#include <strings.h>

#include "ics/icsrule.h"
#include "gdb/fatal.h"
#include "common/memreserve.h"

// How deep components may nest: a calendar holds a zone's rules or an
// item's alarms at the third level.  libical parses and frees a nesting
// by recursion.
static const size_t MaxNesting = 16;

// What libical takes for a line at most, measured on its parser: a
// property with its value, each parameter it keeps (it keeps 100), each
// value of a line it parts at commas (it keeps 500, each a copy of the
// property with its parameters), and each byte (the value copied, then
// unescaped).
static const size_t IcalMaxParams = 100;
static const size_t IcalMaxValues = 500;
static const size_t PropertyCost = 512;
static const size_t ParameterCost = 256;
static const size_t ByteCost = 4;
// The most libical may take for one calendar, whatever memory there is.
static const size_t MaxIcalMemory = size_t(2) << 30;
// Memory is made sure of in blocks of this size, not for every line,
// with room besides for what the allocator takes at a time (it maps a
// megabyte once the heap cannot grow).
static const size_t RoomBlock = size_t(16) << 20;
static const size_t AllocatorSlack = size_t(2) << 20;
// libical takes out a property it cannot read by searching its
// component's properties from the first: a line costs as many steps as
// its component holds properties already, and a calendar gets this many.
static const unsigned long long MaxSearchSteps = 100000000ULL;

// What libical is given in place of X-LIC-CLASS, a property of its own
// whose value it cannot read without a message on standard error.
static const char ClassLine[] = "X-LIC-ERROR:X-LIC-CLASS is a property of libical's own";

// The parser as the lines go in: the count of properties of each open
// component, the innermost last, and what libical may take.
struct IcsFeed {
    icalparser *pParser = nullptr;
    std::vector<size_t> PropCnts;
    size_t Room = 0;         // bytes known to be there, not yet given to libical
    size_t Spent = 0;        // what libical may have taken in all
    unsigned long long SearchSteps = 0;
};

void RequireIcalRoom(size_t Size)
{
    if (!CanHaveMemory(Size))
        throw std::bad_alloc();
}

// libical's errors are its return values and X-LIC-ERROR, never the end
// of the program.
static void KeepIcalErrorsQuiet()
{
    icalerror_set_errors_are_fatal(0);
    for (int e = ICAL_BADARG_ERROR; e < ICAL_UNKNOWN_ERROR; e++)
        icalerror_set_error_state(static_cast<icalerrorenum>(e), ICAL_ERROR_NONFATAL);
}

static bool IsWhiteByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The content line that starts at *pAt, unfolded as libical's own reader
// unfolds it: a raw line of two bytes or more that ends in LF, followed
// by one that starts with a space or a tab, goes on with that line but
// its first byte, less its LF and a CR before it.  The line's last LF
// goes, with a CR before it, then its trailing white space but its first
// byte.  *pRawCnt counts the raw lines; *pBlanks receives the blanks and
// tabs that went at the end, last first.
static void GetContentLine(const std::string &Text, size_t *pAt, std::string *pLine,
                           size_t *pRawCnt, std::string *pBlanks)
{
    pBlanks->clear();
    pLine->clear();
    size_t At = *pAt;
    for (bool First = true;; First = false) {
        const void *pLf = memchr(Text.data() + At, '\n', Text.size() - At);
        size_t End = pLf ? size_t(static_cast<const char *>(pLf) - Text.data()) + 1 : Text.size();
        size_t From = First ? At : At + 1;
        pLine->append(Text, From, End - From);
        ++*pRawCnt;
        At = End;
        if (pLine->size() < 2 || pLine->back() != '\n' || At == Text.size()
            || (Text[At] != ' ' && Text[At] != '\t'))
            break;
        pLine->pop_back();
        if (pLine->back() == '\r')
            pLine->pop_back();
    }
    *pAt = At;
    size_t Len = pLine->size();
    if (Len >= 2 && (*pLine)[Len - 1] == '\n')
        Len -= (*pLine)[Len - 2] == '\r' ? 2u : 1u;
    bool Counting = true;
    while (Len > 1 && IsWhiteByte((*pLine)[Len - 1])) {
        char c = (*pLine)[Len - 1];
        Counting = Counting && (c == ' ' || c == '\t');
        if (Counting)
            *pBlanks += c;
        Len--;
    }
    pLine->resize(Len);
}

// The line's name is pName (any case), as libical finds a name: the
// bytes before the first colon or semicolon, less the white space at
// their end.
static bool HasName(const std::string &Line, const char *pName)
{
    size_t Len = strlen(pName);
    if (strncasecmp(Line.c_str(), pName, Len) != 0)
        return false;
    size_t At = Line.find_first_not_of(" \t\v\f\r", Len);
    return At != std::string::npos && (Line[At] == ':' || Line[At] == ';');
}

// The most libical may take for Line; *pValueCnt: how many properties it
// may make of it.
static size_t GetLineCost(const std::string &Line, size_t *pValueCnt)
{
    size_t SemiCnt = 0, CommaCnt = 0;
    for (char c : Line) {
        SemiCnt += c == ';';
        CommaCnt += c == ',';
    }
    size_t ParamCnt = std::min(SemiCnt, IcalMaxParams);
    *pValueCnt = std::min(CommaCnt + 1, IcalMaxValues);
    return ByteCost * Line.size() + *pValueCnt * (PropertyCost + ParamCnt * ParameterCost);
}

// Makes sure that libical finds Cost bytes more; within a block that is
// known to be there, nothing else allocates.
static void GiveRoom(IcsFeed *pFeed, size_t Cost)
{
    if (Cost > MaxIcalMemory - pFeed->Spent)
        FatalAbout(AboutInput, "the calendar is too large for libical to read: it would take "
                               "more than %zu MB", MaxIcalMemory >> 20);
    pFeed->Spent += Cost;
    if (Cost <= pFeed->Room) {
        pFeed->Room -= Cost;
        return;
    }
    size_t Block = std::max(Cost, RoomBlock);
    RequireIcalRoom(Block + AllocatorSlack);
    pFeed->Room = Block - Cost;
}

// libical drops the blanks at either end of a value; those of a text
// that a book keeps (and of the priority's stored text) are given to it as characters of the private use
// area (TextBlank for a blank, TextTab for a tab), which the reader
// turns back.  Blanks holds those that went at the line's end, last
// first.
static size_t FindValue(const std::string &Line)
{
    bool Quoted = false;
    size_t Colon = 0;
    while (Colon < Line.size() && (Line[Colon] != ':' || Quoted)) {
        if (Line[Colon] == '"')
            Quoted = !Quoted;
        Colon++;
    }
    return Colon;
}

// libical gives CATEGORIES as one text, its names' own commas (escaped)
// and those that part them alike; the escaped ones are given to it as
// TextComma, which the reader turns back.
static void KeepCategoryCommas(std::string *pLine)
{
    size_t At = FindValue(*pLine);
    if (At == pLine->size() || pLine->find("\\,", At) == std::string::npos)
        return;
    std::string Value;
    for (At++; At < pLine->size(); At++) {
        if ((*pLine)[At] == '\\' && At + 1 < pLine->size()) {
            if ((*pLine)[At + 1] == ',')
                Value += TextComma;
            else
                Value.append(*pLine, At, 2);
            At++;
        } else {
            Value += (*pLine)[At];
        }
    }
    pLine->replace(FindValue(*pLine) + 1, std::string::npos, Value);
}

static void KeepTextBlanks(std::string *pLine, const std::string &Blanks)
{
    if (HasName(*pLine, "CATEGORIES"))
        KeepCategoryCommas(pLine);
    if (!HasName(*pLine, "SUMMARY") && !HasName(*pLine, "LOCATION")
        && !HasName(*pLine, "DESCRIPTION") && !HasName(*pLine, "X-HP100LX-PRIORITY"))
        return;
    size_t Colon = FindValue(*pLine);
    if (Colon == pLine->size())
        return;
    std::string Lead;
    size_t At = Colon + 1;
    for (; At < pLine->size() && ((*pLine)[At] == ' ' || (*pLine)[At] == '\t'); At++)
        Lead += (*pLine)[At] == ' ' ? TextBlank : TextTab;
    std::string Trail;
    for (size_t i = Blanks.size(); i-- > 0;)
        Trail += Blanks[i] == ' ' ? TextBlank : TextTab;
    if (Lead.empty() && Trail.empty())
        return;
    pLine->replace(Colon + 1, At - Colon - 1, Lead);
    *pLine += Trail;
}

// Gives libical line LineNbr; returns the component it completes at the
// outermost level, if any.
static icalcomponent *FeedLine(IcsFeed *pFeed, std::string *pLine, size_t LineNbr)
{
    bool Begins = HasName(*pLine, "BEGIN");
    bool Ends = !Begins && HasName(*pLine, "END");
    if (Begins && pFeed->PropCnts.size() == MaxNesting)
        FatalAbout(AboutInput, "not an iCalendar calendar a book can take: "
                               "components nested more than %zu deep", MaxNesting);
    if (Ends && pFeed->PropCnts.empty())
        FatalLine(LineNbr, "damaged calendar: an END outside every component");
    if (!Begins && !Ends && HasName(*pLine, "X-LIC-CLASS"))
        pLine->assign(ClassLine);
    size_t ValueCnt;
    size_t Cost = GetLineCost(*pLine, &ValueCnt);
    if (Begins) {
        pFeed->PropCnts.push_back(0);
    } else if (Ends) {
        pFeed->PropCnts.pop_back();
    } else if (!pFeed->PropCnts.empty()) {
        size_t *pCnt = &pFeed->PropCnts.back();
        pFeed->SearchSteps += static_cast<unsigned long long>(*pCnt) * ValueCnt;
        *pCnt += ValueCnt;
        if (pFeed->SearchSteps > MaxSearchSteps)
            FatalLine(LineNbr, "not an iCalendar calendar a book can take: a component of "
                               "%zu properties, more than libical reads in good time", *pCnt);
    }
    GiveRoom(pFeed, Cost);
    return icalparser_add_line(pFeed->pParser, &(*pLine)[0]);
}

// Keeps what the parser completed as the root, as libical's own reader
// does: the first alone, every one after it with it under an XROOT.
static void AddRoot(IcalHandle *pRoot, icalcomponent *pComp)
{
    if (!*pRoot) {
        pRoot->reset(pComp);
        return;
    }
    if (icalcomponent_isa(pRoot->get()) != ICAL_XROOT_COMPONENT) {
        icalcomponent *pAll = icalcomponent_new(ICAL_XROOT_COMPONENT);
        if (!pAll) {
            icalcomponent_free(pComp);
            throw std::bad_alloc();
        }
        icalcomponent_add_component(pAll, pRoot->release());
        pRoot->reset(pAll);
    }
    icalcomponent_add_component(pRoot->get(), pComp);
}

IcalHandle ParseCalendar(const std::string &Text)
{
    KeepIcalErrorsQuiet();
    RequireIcalRoom(RoomBlock);
    std::unique_ptr<icalparser, void (*)(icalparser *)> pParser(icalparser_new(), icalparser_free);
    if (!pParser)
        throw std::bad_alloc();
    IcsFeed Feed;
    Feed.pParser = pParser.get();
    AllocOrFatal("Out of memory", [&] { Feed.PropCnts.reserve(MaxNesting); });
    IcalHandle Root(nullptr, icalcomponent_free);
    std::string Line;
    // Room for the line put in place of X-LIC-CLASS, which so takes none.
    AllocOrFatal("Out of memory", [&] { Line.reserve(sizeof ClassLine + 64); });
    std::string Blanks;
    size_t At = 0, RawCnt = 0;
    while (At < Text.size()) {
        size_t LineNbr = RawCnt + 1;
        size_t Capacity = Line.capacity();
        AllocOrFatal("Out of memory", [&] {
            GetContentLine(Text, &At, &Line, &RawCnt, &Blanks);
            KeepTextBlanks(&Line, Blanks);
        });
        // The line's buffer grew into memory that was known to be there.
        if (Line.capacity() != Capacity)
            Feed.Room = 0;
        icalcomponent *pDone = FeedLine(&Feed, &Line, LineNbr);
        if (pDone)
            AddRoot(&Root, pDone);
    }
    icalerror_clear_errno();
    return Root;
}
