#include "legacy/toolbox/intl/VIntlTableBuilder.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <cstring>

namespace oldbox {

namespace {

void TablePutWord(std::vector<uBYTE>& table, uWORD value) {
  // Byte by byte: GCC 12 at -O3 takes a two-byte range insert into a vector still empty for an
  // overflow of its storage (-Wstringop-overflow), which cannot happen.
  uBYTE bytes[2];
  std::memcpy(bytes, &value, 2);
  table.push_back(bytes[0]);
  table.push_back(bytes[1]);
}

void TableSetWord(std::vector<uBYTE>& table, size_t at, uWORD value) { std::memcpy(table.data() + at, &value, 2); }

// The unit without its accents: the first unit of its canonical decomposition, when that
// decomposition is the unit followed by marks only.
UChar32 WithoutAccents(UChar32 unit) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  UChar decomposed[8];
  int32_t length = U_SUCCESS(status) ? unorm2_getDecomposition(nfd, unit, decomposed, 8, &status) : 0;
  if (U_FAILURE(status) || length < 2 || U16_IS_SURROGATE(decomposed[0])) return unit;
  for (int32_t i = 1; i < length; ++i)
    if (u_charType(decomposed[i]) != U_NON_SPACING_MARK) return unit;
  return decomposed[0];
}

UChar32 MapForTable(uLONG type, UChar32 unit) {
  bool upper = (type >> 24) == 'u';
  bool accents = (type & 0xFF) == 'a';
  if (U16_IS_SURROGATE(unit)) return unit;
  UChar32 mapped = upper ? u_toupper(unit) : u_tolower(unit);
  if (accents && mapped != unit) mapped = WithoutAccents(mapped);
  return mapped > 0xFFFF ? unit : mapped;
}

bool InCharSet(sLONG set, UChar32 unit) {
  switch (set) {
    case 0: return u_isalpha(unit);
    case 1: return u_isdigit(unit);
    case 2: return u_isUWhiteSpace(unit);
    case 3: return u_ispunct(unit);
    default: return false;
  }
}

}  // namespace

std::vector<uBYTE> BuildCaseTable(uLONG type) {
  std::vector<uBYTE> table;
  TablePutWord(table, 0);
  uWORD ranges = 0;
  // Ranges of units that change, short runs of units that stay merged in (they map to
  // themselves) so that the walk stays short.
  for (UChar32 u = 0; u <= 0xFFFF;) {
    if (MapForTable(type, u) == u) {
      ++u;
      continue;
    }
    UChar32 first = u, last = u;
    for (UChar32 v = u + 1; v <= 0xFFFF && v <= last + 8; ++v)
      if (MapForTable(type, v) != v) last = v;
    TablePutWord(table, uWORD(first));
    TablePutWord(table, uWORD(last));
    for (UChar32 v = first; v <= last; ++v) TablePutWord(table, uWORD(MapForTable(type, v)));
    ++ranges;
    u = last + 1;
  }
  TableSetWord(table, 0, ranges);
  return table;
}

std::vector<uBYTE> BuildCharSetTable(sLONG set) {
  std::vector<uBYTE> table;
  TablePutWord(table, 0);
  uWORD pairs = 0;
  for (UChar32 u = 0; u <= 0xFFFF;) {
    if (!InCharSet(set, u)) {
      ++u;
      continue;
    }
    UChar32 first = u;
    while (u + 1 <= 0xFFFF && InCharSet(set, u + 1)) ++u;
    TablePutWord(table, uWORD(first));
    TablePutWord(table, uWORD(u));
    ++pairs;
    ++u;
  }
  TableSetWord(table, 0, pairs);
  return table;
}

}  // namespace oldbox
