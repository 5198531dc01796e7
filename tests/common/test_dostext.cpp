// Unit tests of the DOS text reader: where pieces of a line end, and what
// becomes of carriage returns, Ctrl-Z and NUL bytes on the way.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/dostext.h"

namespace {

using namespace std::string_literals;
using FilePtr = std::unique_ptr<FILE, int (*)(FILE *)>;

const int CtrlZ = 0x1A;

// A temporary file holding Text, read from its start.
FilePtr OpenText(const std::string &Text)
{
    FilePtr f(tmpfile(), fclose);
    if (!f || fwrite(Text.data(), 1, Text.size(), f.get()) != Text.size())
        ADD_FAILURE() << "temporary file not written";
    else
        rewind(f.get());
    return f;
}

struct PieceCase {
    const char *pName;
    std::string Text;
    size_t MaxLen;
    std::vector<std::string> Pieces;   // every piece up to the end
    int Next;                          // what the stream holds after the end
};

void PrintTo(const PieceCase &c, std::ostream *os)
{
    *os << c.pName;
}

// Pieces of 4 meet the line's end in every way; those of 1000 are read in
// several chunks, so a carriage return, NUL or Ctrl-Z also falls on the
// border between two of them.
const std::string Long255(255, 'x');
const PieceCase PieceCases[] = {
    {"Empty", "", 4, {}, EOF},
    {"ShortLines", "ab\r\ncd\n\n", 4, {"ab\n", "cd\n", "\n"}, EOF},
    {"LastLineWithoutLf", "ab\ncd", 4, {"ab\n", "cd"}, EOF},
    {"CrKeptAtEndOfFile", "ab\ncd\r", 4, {"ab\n", "cd\r"}, EOF},
    {"LineOfMaxLenWithLf", "abcd\nef\n", 4, {"abcd", "\n", "ef\n"}, EOF},
    {"LineOfMaxLenWithoutLf", "abcd", 4, {"abcd"}, EOF},
    {"LineOfMaxLenWithCrLf", "abcd\r\n", 4, {"abcd", "\n"}, EOF},
    {"CrLfAcrossPieces", "abc\r\nde\n", 4, {"abc\n", "de\n"}, EOF},
    {"CrOfFullPieceBeforeOther", "abc\rx\n", 4, {"abc\r", "x\n"}, EOF},
    {"CrOfFullPieceBeforeCtrlZ", "abc\r\x1A\n", 4, {"abc\r"}, CtrlZ},
    {"CrInsideLine", "a\rb\r\r\n", 8, {"a\rb\r\n"}, EOF},
    {"LongLine", std::string(2500, 'y') + "\r\n", 1000,
     {std::string(1000, 'y'), std::string(1000, 'y'), std::string(500, 'y') + "\n"}, EOF},
    {"CrLfAcrossChunks", Long255 + "\r\nz\n", 1000, {Long255 + "\n", "z\n"}, EOF},
    {"CtrlZInPiece", "ab\x1A" "cd\nef\n", 8, {"ab"}, CtrlZ},
    {"CtrlZAfterCr", "ab\r\x1A\n", 8, {"ab\r"}, CtrlZ},
    {"CtrlZAtLineStart", "ab\n\x1A" "cd\n", 8, {"ab\n"}, CtrlZ},
    {"CtrlZInLaterChunk", Long255 + "\r\x1A" "q\n", 1000, {Long255 + "\r"}, CtrlZ},
    {"NulInPiece", "a\0b\nc\n"s, 8, {"a\0b\n"s, "c\n"}, EOF},
    {"NulInLastLine", "a\0b"s, 8, {"a\0b"s}, EOF},
    {"NulOnly", "\0"s, 8, {"\0"s}, EOF},
    {"NulInFullPiece", "a\0bcde\n"s, 4, {"a\0bc"s, "de\n"}, EOF},
    {"NulAtEndOfChunk", Long255 + "\0\0\n"s, 1000, {Long255 + "\0\0\n"s}, EOF},
};

class PieceTable : public testing::TestWithParam<PieceCase> {};

TEST_P(PieceTable, ReadsPiecesToTheEnd)
{
    const PieceCase &Case = GetParam();
    FilePtr f = OpenText(Case.Text);
    ASSERT_TRUE(f);
    std::vector<std::string> Pieces;
    std::string Piece = "left over";
    int Got;
    while ((Got = ReadDosPiece(f.get(), &Piece, Case.MaxLen)) == 1)
        Pieces.push_back(Piece);
    EXPECT_EQ(Got, 0);
    EXPECT_EQ(Piece, "");
    EXPECT_EQ(Pieces, Case.Pieces);
    // The end stays the end for every later read.
    EXPECT_EQ(ReadDosPiece(f.get(), &Piece, Case.MaxLen), 0);
    EXPECT_EQ(getc(f.get()), Case.Next);
}

INSTANTIATE_TEST_SUITE_P(DosText, PieceTable, testing::ValuesIn(PieceCases),
                         [](const testing::TestParamInfo<PieceCase> &Info) {
                             return std::string(Info.param.pName);
                         });

TEST(DosText, ReadErrorIsMinusOne)
{
    FilePtr f(fopen("/dev/null", "w"), fclose);
    ASSERT_TRUE(f);
    std::string Piece;
    EXPECT_EQ(ReadDosPiece(f.get(), &Piece, 4), -1);
}

// A line of MaxLen characters is whole, its CR LF counted as a line feed;
// one character more and it is longer.
TEST(DosText, LineMaxTellsLongerLines)
{
    FilePtr f = OpenText("abc\r\nabcd\r\n");
    ASSERT_TRUE(f);
    std::string Line;
    EXPECT_EQ(ReadDosLineMax(f.get(), &Line, 3), 1);
    EXPECT_EQ(Line, "abc\n");
    EXPECT_EQ(ReadDosLineMax(f.get(), &Line, 3), 2);
    EXPECT_EQ(Line, "abcd");
}

}  // namespace
