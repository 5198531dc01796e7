// export.h -- writing data records as comma-delimited lines, and the
// notes listing.
#ifndef EXPORT_H
#define EXPORT_H

#include <cstddef>
#include <cstdint>
#include <vector>

struct Gdb;
struct FieldDef;

void OutputData(Gdb *pDb);
void ShowDataFields(Gdb *pDb, const std::vector<uint8_t> &Dat);
// Writes one value; the field's bytes lie at TrueOffset of the FixedCnt
// bytes at pFixed, or, when they do not lie wholly inside, the value is
// written as empty.
void ShowOneField(const uint8_t *pFixed, size_t FixedCnt, size_t TrueOffset,
                  const FieldDef *pFld, int16_t *pNoteNum);

#endif
