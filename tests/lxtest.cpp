// lxtest.cpp -- what the end-to-end tests of lxport share.
#include "lxtest.h"

// Holds the usage texts the tests expect and builds small databases in memory for them. The
// database builders put field definitions first, number data records from 0 in the order given,
// and leave it to BuildGdb to turn the list into a file image. A data image and its field
// definitions must agree: a value goes to the very offset its definition names.
const char *const UsageText =
    "Usage: LXPORT <in-GDB> [in-CDF out-GDB]\n\n"
    "Version " LXPORT_VERSION ": Imports and exports comma-delimited ASCII files to and\n"
    "from existing HP 100LX database (*.?DB) files.  If one file name is\n"
    "given then LXPORT can display its structure or export its contents. If\n"
    "three files are given then LXPORT will combine the comma-delimited\n"
    "data in the second with the GDB-formatted data in the first and\n"
    "create the third in GDB format. The new database is not valid until\n"
    "opened by the 100LX database application which rebuilds the file's\n"
    "internal index.  The import and export formats are the same allowing\n"
    "round trips. Notes can not be imported - yet. The double-quotes\n"
    "surrounding fields are optional.  Options can be added to any\n"
    "argument after a slash ('/').  Valid option letters are:\n\n"
    "       opt:           Meaning:\n"
    "       ----  ----------------------------------\n"
    "        S     show structure of database\n"
    "        N     list contents of notes (implies X)\n"
    "        X     export data records, comma delimited\n"
    "              (default when only in-GDB provided)\n\n";

const char *const UnixUsageText =
    "Usage: lxport [-s] [-x] [-n] [--] DATABASE\n"
    "       lxport [-s] [-x] [-n] [--] DATABASE INPUT OUTPUT\n"
    "       lxport --ics [--replace] [--strict] [--timezone=ZONE] [--] BOOK CALENDAR OUTPUT\n"
    "       lxport --vcf [--replace] [--strict] [--] DATABASE VCARDS OUTPUT\n"
    "Try 'lxport --help' for more information.\n";

// An empty Names gives a database with the field definition alone; equal names stay separate
// records, told apart by their numbers.
Bytes NameDb(const std::vector<std::string> &Names, bool WithLookup)
{
    std::vector<Bytes> Records = {MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"})};
    for (size_t i = 0; i < Names.size(); i++) {
        // The text's slot takes bytes 0 and 1, and the fixed part is one byte longer, hence 3.
        DataImage Data = NewData(3);
        PutText(&Data, 0, Names[i]);
        // Record numbers are 16-bit and signed, so the index fits up to 32767.
        Records.push_back(MakeDataRec(static_cast<int16_t>(i), Data));
    }
    GdbOptions Opts;
    Opts.WithLookup = WithLookup;
    return BuildGdb(Records, Opts);
}

Bytes NewFileOf(const std::vector<Bytes> &Records, int NumRecords)
{
    GdbOptions Opts;
    Opts.WithLookup = false;
    // The count comes from the caller and is not derived from Records, so the two have to be kept
    // in step by hand.
    Opts.NumRecords = NumRecords;
    Opts.ViewptHash = 0;
    return BuildGdb(Records, Opts);
}

// First is taken by value, so the caller's list stays unchanged and the same list may be passed
// twice.
std::vector<Bytes> Join(std::vector<Bytes> First, const std::vector<Bytes> &Then)
{
    First.insert(First.end(), Then.begin(), Then.end());
    return First;
}

std::vector<Bytes> TwoNoteFields()
{
    return {MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
            MakeFieldDef(1, {FtNote, 2, 0, 0, "Note"}),
            MakeFieldDef(2, {FtNote, 4, 0, 0, "Extra"})};
}

// Note1 and Note2 are numbers of note records; 0xFFFF stands for no note.
Bytes NotedRec(int16_t Number, const std::string &Name, uint16_t Note1, uint16_t Note2)
{
    DataImage Data = NewData(7);
    PutText(&Data, 0, Name);
    PutWord(&Data, 2, Note1);
    PutWord(&Data, 4, Note2);
    return MakeDataRec(Number, Data);
}

Bytes RadioColumnsDb(const std::vector<std::vector<uint16_t>> &Words)
{
    std::vector<Bytes> Records = {
        MakeFieldDef(0, {FtString, 0, FlagRelative, 0, "Name"}),
        MakeFieldDef(1, {FtGroup, 0, FlagNoData, 0, "Size"}),
        MakeFieldDef(2, {FtRadio, 2, 0, 1, "Small"}),
        MakeFieldDef(3, {FtTime, 4, 0, 0, "At"}),
        MakeFieldDef(4, {FtRadio, 2, 0, 2, "Large"}),
        MakeFieldDef(5, {FtRadio, 2, FlagNoData, 3, "Huge"}),
        MakeFieldDef(6, {FtRadio, 6, 0, 1, "Yes"}),
        MakeFieldDef(7, {FtRadio, 6, 0, 2, "No"}),
    };
    for (size_t i = 0; i < Words.size(); i++) {
        DataImage Data = NewData(9);
        PutText(&Data, 0, "r" + std::to_string(i));
        // Word k goes to offset 2 + 2 * k: {2, 600, 1} puts 2 at 2 (Large), 600 at 4 and 1 at 6
        // (Yes). A shorter entry leaves the remaining words as NewData made them; a fourth word or
        // later is ignored.
        for (size_t k = 0; k < 3 && k < Words[i].size(); k++)
            PutWord(&Data, 2 + 2 * k, Words[i][k]);
        Records.push_back(MakeDataRec(static_cast<int16_t>(i), Data));
    }
    return BuildGdb(Records);
}
