// xlsxbuild.cpp -- workbooks built part by part, zipped with minizip.
#include "xlsxbuild.h"
#include "gdbbuild.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

static const char Main[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the prefix of each relationship's Type, and as the r namespace through which
// the workbook names its sheet by id.
static const char RelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
static const char PackageRels[] =
    "http://schemas.openxmlformats.org/package/2006/relationships";

static std::string Relationship(const char *pId, const char *pType, const char *pTarget)
{
    return std::string("<Relationship Id=\"") + pId + "\" Type=\"" + RelNs + "/" + pType
           + "\" Target=\"" + pTarget + "\"/>";
}

// A reader follows the parts from _rels/.rels to xl/workbook.xml, whose sheet names rId1, which
// workbook.xml.rels resolves to worksheets/sheet1.xml, relative to xl/. The three arguments are
// pasted in as XML, so the caller supplies well-formed markup.
std::vector<ZipPart> WorkbookParts(const std::string &SheetData, const std::string &Shared,
                                   const std::string &BookPr)
{
    std::string Rels = std::string("<Relationships xmlns=\"") + PackageRels + "\">"
                       + Relationship("rId1", "worksheet", "worksheets/sheet1.xml");
    // The same test guards the part itself further down; the two must agree, or the relationship
    // would point to a part that is not there.
    if (!Shared.empty())
        Rels += Relationship("rId2", "sharedStrings", "sharedStrings.xml");
    Rels += "</Relationships>";
    std::vector<ZipPart> Parts = {
        {"_rels/.rels", std::string("<Relationships xmlns=\"") + PackageRels + "\">"
                            + Relationship("rId1", "officeDocument", "xl/workbook.xml")
                            + "</Relationships>"},
        {"xl/workbook.xml", std::string("<workbook xmlns=\"") + Main + "\" xmlns:r=\"" + RelNs
                                + "\">" + BookPr
                                + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"
                                  "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", Rels},
        {"xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + Main + "\"><sheetData>"
                                         + SheetData + "</sheetData></worksheet>"},
    };
    if (!Shared.empty())
        Parts.push_back({"xl/sharedStrings.xml",
                         std::string("<sst xmlns=\"") + Main + "\">" + Shared + "</sst>"});
    return Parts;
}

// Text goes in unescaped: a caller who wants an ampersand or a less-than sign in the cell passes
// the entity.
std::string InlineCell(const char *pRef, const std::string &Text)
{
    return std::string("<c r=\"") + pRef + "\" t=\"inlineStr\"><is><t>" + Text + "</t></is></c>";
}

// Data deflated without the zlib wrapper, as a zip part holds it.
static std::string RawDeflate(const std::string &Data)
{
    z_stream s = {};
    // Negative window bits make zlib leave out its header and checksum.
    deflateInit2(&s, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case for these settings, so it has to follow deflateInit2; with
    // that much room a single deflate call with Z_FINISH completes the stream.
    std::string Out(deflateBound(&s, uLong(Data.size())), '\0');
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data.data()));
    s.avail_in = uInt(Data.size());
    s.next_out = reinterpret_cast<Bytef *>(&Out[0]);
    s.avail_out = uInt(Out.size());
    deflate(&s, Z_FINISH);
    Out.resize(s.total_out);
    deflateEnd(&s);
    return Out;
}

// Sets the method of each part given one in the archive at Path, which
// minizip wrote stored: it packs by no other method.  The method lies 10
// bytes into the part's central directory entry (which gives the offset
// of its local header, 42 bytes in) and 8 bytes into the local header.
static void SetMethods(const std::string &Path, const std::vector<ZipPart> &Parts)
{
    std::string Zip = ReadFile(Path);
    // Reads a little-endian word; the casts to uint8_t keep bytes from 0x80 up from being
    // sign-extended into the result.
    auto Word = [&](size_t At) { return size_t(uint8_t(Zip[At])) | size_t(uint8_t(Zip[At + 1])) << 8; };
    for (const ZipPart &P : Parts) {
        if (P.Method < 0)
            continue;
        for (size_t At = Zip.find("PK\1\2"); At != std::string::npos; At = Zip.find("PK\1\2", At + 1)) {
            // The name follows the 46 fixed bytes of a central entry and its length is the word at
            // 28. The comparison picks out the part's own entry, and also passes over signature
            // bytes that merely occur in packed data.
            if (Zip.compare(At + 46, Word(At + 28), P.Name) != 0 || Word(At + 28) != P.Name.size())
                continue;
            // The offset is four bytes, low word first: 0x0210 and then 0x0001 give 0x10210.
            size_t Local = Word(At + 42) | Word(At + 44) << 16;
            // Both headers state the method, so both are changed to agree.
            for (size_t Off : {At + 10, Local + 8}) {
                Zip[Off] = char(P.Method & 0xFF);
                Zip[Off + 1] = char(P.Method >> 8);
            }
        }
    }
    FILE *f = fopen(Path.c_str(), "wb");
    if (!f || fwrite(Zip.data(), 1, Zip.size(), f) != Zip.size() || fclose(f) != 0)
        throw std::runtime_error("cannot write " + Path);
}

void WriteZip(const std::string &Path, const std::vector<ZipPart> &Parts, bool Stored)
{
    zipFile z = zipOpen64(Path.c_str(), 0);
    if (!z)
        throw std::runtime_error("cannot create " + Path);
    for (const ZipPart &P : Parts) {
        zip_fileinfo Info = {};
        // Such a part's content is written without being deflated here, even where its header
        // names a packing method.
        bool AsItStands = P.Method >= 0 || P.Encrypted;
        // In raw mode minizip writes the bytes it is given and takes the size and CRC from the
        // caller, which is what lets a part declare a false size.
        bool Raw = P.Declared != 0 || AsItStands;
        // A part with its own method is opened as stored, and SetMethods puts the number in later.
        // Stored applies only to ordinary parts: one with Declared is deflated even then, since
        // its size claim is about unpacking.
        int Method = P.Method >= 0 || (Stored && !Raw) ? 0 : Z_DEFLATED;
        // The last 1 but one sets the flag bit that marks an encrypted entry; no password is
        // passed, so nothing is really encrypted.
        zipOpenNewFileInZip4_64(z, P.Name.c_str(), &Info, nullptr, 0, nullptr, 0, nullptr, Method,
                                Stored ? 0 : 9, Raw, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, 0, P.Encrypted ? 1 : 0, 1);
        std::string Data = Raw && !AsItStands ? RawDeflate(P.Content) : P.Content;
        zipWriteInFileInZip(z, Data.data(), unsigned(Data.size()));
        // The CRC is that of the real content, so with Declared only the size is untrue. Declared
        // 0 means the real size.
        if (Raw)
            zipCloseFileInZipRaw64(z, P.Declared ? P.Declared : P.Content.size(),
                                   crc32(0, reinterpret_cast<const Bytef *>(P.Content.data()),
                                         uInt(P.Content.size())));
        else
            zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    // Has to follow zipClose, which writes the central directory that SetMethods searches.
    SetMethods(Path, Parts);
}

std::vector<ZipPart> ReadZip(const std::string &Path)
{
    std::vector<ZipPart> Parts;
    unzFile z = unzOpen64(Path.c_str());
    if (!z)
        return Parts;
    for (int At = unzGoToFirstFile(z); At == UNZ_OK; At = unzGoToNextFile(z)) {
        unz_file_info64 Info;
        // The first call learns the length of the name, the second fetches it into a buffer of
        // that size. A failure in either ends the loop, and the parts read before it are still
        // returned.
        if (unzGetCurrentFileInfo64(z, &Info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // minizip ends the name with a zero only where there is room.
        std::vector<char> Name(Info.size_filename + 1);
        if (unzGetCurrentFileInfo64(z, nullptr, Name.data(), uLong(Name.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK
            || unzOpenCurrentFile(z) != UNZ_OK)
            break;
        ZipPart Part;
        Part.Name.assign(Name.data(), Info.size_filename);
        char Buf[4096];
        int Got;
        // Zero is the end of the part and a negative result an error; both end the loop, and the
        // part keeps the bytes read so far.
        while ((Got = unzReadCurrentFile(z, Buf, sizeof Buf)) > 0)
            Part.Content.append(Buf, size_t(Got));
        unzCloseCurrentFile(z);
        Parts.push_back(Part);
    }
    unzClose(z);
    return Parts;
}
