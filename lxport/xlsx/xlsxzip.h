// xlsxzip.h -- a workbook's archive, read with minizip, and its XML parts,
// parsed with expat as they unpack: what the workbook reader builds on.
// Every bound a hostile archive could push past is kept here: the
// archive's size, its parts' names and sizes, how they are packed, how
// deep their elements nest and how much memory the XML parser takes.
#ifndef XLSXZIP_H
#define XLSXZIP_H

#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include <expat.h>
#include <unzip.h>

#include "import/import.h"

// No workbook is read that is larger than this, from a file or a pipe;
// no part of it is taken that unpacks to more.  A worksheet of the
// largest database needs a tenth of it.
const uint64_t MaxWorkbookSize = 256u << 20;

// Where each part lies in the archive, by its name with ASCII letters in
// lower case: parts are named without regard to case.
using PartPlaces = std::map<std::string, unz64_file_pos>;

// The open archive.  An input that cannot seek (a pipe) is read from an
// unnamed copy in the temporary folder, which pCopy holds.
struct WorkbookZip {
    unzFile Zip = nullptr;
    FILE *pCopy = nullptr;
    PartPlaces Places;
};

// Opens the workbook pIn: a zip archive of at most MaxWorkbookSize bytes
// whose parts have names that differ, in any case.  Anything else ends
// the run with a message about the input.
void OpenWorkbookZip(FILE *pIn, WorkbookZip *pZip);
// Closes the archive and drops the copy; runs on every way out.
void CloseWorkbookZip(WorkbookZip *pZip);

// What the handlers of every part share.  A handler may not throw
// through expat: it keeps the fault and stops the parser, and ParsePart
// throws it again.  Every element handler counts the depth first, with
// EnterElement and LeaveElement.
struct XmlState {
    XML_Parser Parser = nullptr;
    std::exception_ptr Fault;
    std::string Part;            // the part being parsed, as messages show it
    uint64_t Size = 0;           // its size unpacked, as the archive says
    int Depth = 0;
};

// Keeps the exception being handled, unless one is kept already, and
// stops the parser.
void KeepFault(XmlState *pState);
// Counts an element's start; false, with the part's fault kept, when it
// is nested deeper than a workbook's parts ever are.
bool EnterElement(XmlState *pState);
void LeaveElement(XmlState *pState);

// The local name of an element or attribute (after the namespace's '|').
const char *GetLocalName(const XML_Char *pName);
// The value of the attribute whose local name is pLocal; null if none.
const char *GetAttr(const XML_Char **ppAttrs, const char *pLocal);

using ParserHandle = std::unique_ptr<XML_ParserStruct, void (*)(XML_Parser)>;

// A parser with namespaces, for pState, whose memory is drawn from the
// bounded store of every parser.
ParserHandle NewParser(XmlState *pState);

// Parses the part Name (its case does not matter) with pState's parser,
// whose user data becomes pState, as it unpacks.  Returns false when
// there is no such part; a part that cannot be read, is damaged or is
// not well-formed XML ends the run.
bool ParsePart(WorkbookZip *pZip, const std::string &Name, XmlState *pState);

// The shortest decimal text that reads back as Number: 4711, not 4711.0,
// as a cell's number becomes a text.
std::string GetShortestText(double Number);

// The texts a sheet's rows give their fields, so far and in the row
// being read; Row starts again at 0 with each row.
struct SheetTextCount {
    size_t Total = 0;
    size_t Row = 0;
};
// Counts the Len bytes of a text for field Column on row RowNum.  A text
// the record could not hold, alone or with the row's others, is a fault
// added to *pFaults; texts past what a database holds end the run, in the
// words of pSheet ("sheet", "worksheet").  True when the text may go into
// the record.
bool CountRecordText(SheetTextCount *pCount, InputFaults *pFaults, size_t RowNum,
                     const char *pSheet, const std::string &Column, size_t Len);

#endif
