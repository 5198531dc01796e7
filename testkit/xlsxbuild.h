// xlsxbuild.h -- workbooks built part by part, as other programs write
// them, for the workbook tests and the fuzz seeds.  Built only where the
// workbook form is (LXPORT_XLSX).
#ifndef XLSXBUILD_H
#define XLSXBUILD_H

#include <cstdint>
#include <string>
#include <vector>

// One part of a zip archive; a part given with Declared says it unpacks
// to that many bytes, whatever it does.  One given with Method (a zip
// method number, not 0 or 8) or Encrypted says it is packed so, and holds
// Content as it stands.
struct ZipPart {
    std::string Name;
    std::string Content;
    uint64_t Declared = 0;
    int Method = -1;
    bool Encrypted = false;
};

// The parts of a workbook of one worksheet whose sheetData holds
// SheetData, with these shared strings (none when empty) and workbookPr.
std::vector<ZipPart> WorkbookParts(const std::string &SheetData, const std::string &Shared = "",
                                   const std::string &BookPr = "");

// The cell Ref holding Text as an inline string.
std::string InlineCell(const char *pRef, const std::string &Text);

// Writes the parts as a zip archive at Path, each deflated, or with
// Stored as it stands (so that a fuzzer's changes reach the XML).
void WriteZip(const std::string &Path, const std::vector<ZipPart> &Parts, bool Stored = false);

// The parts of the zip archive at Path, unpacked, in the archive's order;
// none when it is not one.
std::vector<ZipPart> ReadZip(const std::string &Path);

#endif
