// scramble.cpp -- the password of a database: its record, the check of
// the word the user gives, and the key stream that scrambles the payload
// of every record of type 2 and above.  The scheme is what the public
// readers of the format do; it is a scramble whose key the file holds,
// not encryption.
#include <algorithm>
#include <cstring>

#include "gdb/fatal.h"
#include "gdb/scramble.h"

// The three constant tables of the key stream.
static const size_t ACnt = 127;
static constexpr uint8_t A[ACnt] = {
    0xe8, 0xa3, 0xfe, 0x1b, 0x02, 0xce, 0x40, 0x35, 0xa4, 0x7b, 0xf2, 0xa1,
    0x70, 0xd5, 0x40, 0x65, 0x09, 0x42, 0x23, 0xff, 0xaa, 0xed, 0xf0, 0x2a,
    0xa2, 0xa9, 0x38, 0xd7, 0xe5, 0x95, 0xea, 0x8c, 0x46, 0xdd, 0x90, 0x94,
    0x5e, 0x6b, 0x5d, 0xa4, 0x7b, 0x8c, 0xea, 0x24, 0xa1, 0x7c, 0xaf, 0x30,
    0x62, 0x2a, 0xa5, 0x8e, 0xad, 0x67, 0xde, 0x3f, 0xb3, 0xe3, 0x53, 0xde,
    0x19, 0x42, 0xf8, 0x40, 0x96, 0xe8, 0x15, 0x75, 0x43, 0x08, 0x2f, 0xe9,
    0xb1, 0x4f, 0x1d, 0xd5, 0xa9, 0x16, 0x2c, 0xfb, 0x9f, 0x0f, 0xb2, 0xcc,
    0xe4, 0x27, 0xbc, 0x1b, 0x49, 0xa6, 0x90, 0x79, 0x03, 0x9a, 0xa6, 0x1a,
    0x70, 0x89, 0x9d, 0x35, 0x81, 0xad, 0x80, 0xb0, 0x79, 0x45, 0x21, 0x5f,
    0x94, 0x1c, 0xd1, 0x3f, 0xdf, 0xa8, 0xa3, 0x40, 0x31, 0x34, 0x66, 0x84,
    0x85, 0x28, 0xf1, 0x8d, 0x82, 0x04, 0xa4,
};
static constexpr uint8_t B[PasswordSize] = {
    0x09, 0x0b, 0x09, 0x0f, 0x09, 0x0b, 0x09, 0x77, 0x08, 0x08, 0x08, 0x08,
    0x08, 0x08, 0x08, 0x08, 0x78,
};
// What a password's characters, padded with zero bytes, are XORed with
// to give the password record.
static const uint8_t P[PasswordSize] = {
    0xe1, 0xa8, 0xf4, 0x17, 0x0b, 0xe7, 0x09, 0x75, 0xd2, 0x6b, 0x9f, 0x84,
    0x2d, 0x9a, 0x3f, 0x05, 0x71,
};

static constexpr uint8_t GetXorOfB()
{
    uint8_t x = 0;
    for (uint8_t b : B)
        x = static_cast<uint8_t>(x ^ b);
    return x;
}

// Byte j of a payload is XORed with K[j mod 17], A[j mod 127] and X[j]:
// X[j] is 0 below 127, then B[(j - 127) mod 17] ^ X[j - 127], the XOR of
// B over every j - 127n >= 0.  As j grows by 17 * 127, X[j] takes 17 more
// terms of B, at every index once (127 mod 17, 8, is prime to 17), and
// the XOR of all of B is 0: so the stream repeats every KeyStreamSize
// bytes, and one period of it is all a record needs.
static_assert(ACnt * PasswordSize == KeyStreamSize && GetXorOfB() == 0,
              "the key stream repeats every 17 * 127 bytes");

static void MakeKeyStream(const uint8_t *K, ScrambleKey *pKey)
{
    uint8_t X[ACnt] = {};
    size_t k = 0, a = 0, b = 0;
    for (size_t j = 0; j < KeyStreamSize; j++) {
        uint8_t x = 0;
        if (j >= ACnt) {
            x = static_cast<uint8_t>(X[a] ^ B[b]);
            X[a] = x;
            b = b + 1 == PasswordSize ? 0 : b + 1;
        }
        pKey->Stream[j] = static_cast<uint8_t>(K[k] ^ A[a] ^ x);
        k = k + 1 == PasswordSize ? 0 : k + 1;
        a = a + 1 == ACnt ? 0 : a + 1;
    }
    pKey->On = true;
}

// Sixteen bytes at a time, as the machine's vectors take them: an XOR
// is the same in any byte order.
typedef uint8_t ByteVector __attribute__((vector_size(16)));

void ScramblePayload(const ScrambleKey &Key, uint8_t *p, size_t Cnt)
{
    for (size_t Done = 0; Done < Cnt;) {
        size_t n = std::min(Cnt - Done, KeyStreamSize);
        uint8_t *q = p + Done;
        size_t i = 0;
        for (; n - i >= sizeof(ByteVector); i += sizeof(ByteVector)) {
            ByteVector Bytes, Stream;
            memcpy(&Bytes, q + i, sizeof Bytes);
            memcpy(&Stream, Key.Stream + i, sizeof Stream);
            Bytes ^= Stream;
            memcpy(q + i, &Bytes, sizeof Bytes);
        }
        for (; i < n; i++)
            q[i] = static_cast<uint8_t>(q[i] ^ Key.Stream[i]);
        Done += n;
    }
}

void UnscrambleRecord(const Gdb *pDb, std::vector<uint8_t> *pRec)
{
    if (pRec->size() <= RecHdrSize || !IsScrambledType((*pRec)[RecTypeOff]))
        return;
    if (pDb->Locked)
        Fatal("database is password protected");
    ScramblePayload(pDb->Key, pRec->data() + RecHdrSize, pRec->size() - RecHdrSize);
}

// The letters A to Z lowered, every other byte as it is.
static uint8_t FoldAsciiCase(uint8_t c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c - 'A' + 'a') : c;
}

// True when Word is the password that the record's payload c holds: its
// characters are P[i] ^ c[i], those that are not 0.  Nothing of the
// password outlives the call.
static bool IsPassword(const uint8_t *c, const std::string &Word)
{
    uint8_t Stored[PasswordSize];
    size_t StoredCnt = 0;
    for (size_t i = 0; i < PasswordSize; i++) {
        uint8_t Char = static_cast<uint8_t>(P[i] ^ c[i]);
        if (Char)
            Stored[StoredCnt++] = Char;
    }
    bool Same = StoredCnt == Word.size();
    for (size_t i = 0; Same && i < StoredCnt; i++)
        Same = FoldAsciiCase(Stored[i]) == FoldAsciiCase(static_cast<uint8_t>(Word[i]));
    explicit_bzero(Stored, sizeof Stored);
    return Same;
}

void UnlockGdb(Gdb *pDb, const std::string &Word)
{
    if (!pDb->Locked)
        return;
    if (pDb->PasswordCnt > 1)
        Fatal("%d password records: the file is damaged", pDb->PasswordCnt);
    std::vector<uint8_t> Rec;
    if (!GetRecord(pDb, &Rec, PasswordRec, pDb->PasswordNbr))
        Fatal("database is password protected");
    if (Rec.size() != RecHdrSize + PasswordSize)
        Fatal("password record of %u bytes, not %u: the file is damaged, or protected by "
              "a scheme that lxport does not know",
              unsigned(Rec.size() - RecHdrSize), unsigned(PasswordSize));
    const uint8_t *c = Rec.data() + RecHdrSize;
    if (!IsPassword(c, Word))
        Fatal("wrong password");
    uint8_t K[PasswordSize];
    for (size_t i = 0; i < PasswordSize; i++)
        K[i] = static_cast<uint8_t>(c[i] ^ i ^ A[i]);
    MakeKeyStream(K, &pDb->Key);
    pDb->Locked = false;
    AllocOrFatal("Out of memory", [&] { pDb->Word = Word; });
}

void UnlockGdbLike(Gdb *pNew, const Gdb *pSource)
{
    if (pNew->Locked)
        UnlockGdb(pNew, pSource->Word);
}

void ForgetWord(Gdb *pDb)
{
    if (!pDb->Word.empty())
        explicit_bzero(&pDb->Word[0], pDb->Word.size());
}
