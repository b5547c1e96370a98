// The values a list's object kept per row: copies that outlive the cell stored, the record
// outside the rows in a slot of its own, state bytes, and rows never stored.
#include <gtest/gtest.h>

#include "forms/VCVCache.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VString.h"

using namespace nexa;

namespace {

std::string TextOf(const ValueCell& cell) {
  VString text;
  if (cell.type != VT_UNITEXT) return "<type " + std::to_string(cell.type) + ">";
  TextPayloadToString(&cell.u.unitext, text);
  return text.ToUTF8();
}

// Stores a text and lets the caller's cell go, as a drawn object does.
void StoreText(VCVCache& cache, sLONG row, const char* text) {
  ValueCell cell{};
  StringToTextCell(VString(text), &cell);
  cache.Store(row, &cell, nullptr);
  ClearValueCell(&cell);
}

}  // namespace

TEST(ValueCache, RowsKeepTheirOwnCopiesAndMissingRowsAreUndefined) {
  VCVCache cache;
  StoreText(cache, 0, "Ada");
  StoreText(cache, 41, "Bruno");  // past the first block of slots
  StoreText(cache, -1, "outside");
  StoreText(cache, 0, "Chloe");   // a row drawn again keeps its latest value
  ValueCell longint{};
  longint.type = VT_LONGINT;
  longint.u.longint = 36;
  cache.Store(7, &longint, nullptr);

  struct Case {
    sLONG row;
    bool found;
    std::string value;
  } cases[] = {{0, true, "Chloe"}, {41, true, "Bruno"}, {-1, true, "outside"}, {7, true, "<type 9>"},
               {3, false, "<type 5>"}, {500, false, "<type 5>"}, {-2, false, "<type 5>"}};
  for (const Case& c : cases) {
    ValueCell out{};
    EXPECT_EQ(cache.Fetch(c.row, &out, nullptr), c.found) << c.row;
    EXPECT_EQ(TextOf(out), c.value) << c.row;
    ClearValueCell(&out);
  }
  ValueCell out{};
  cache.Fetch(7, &out, nullptr);
  EXPECT_EQ(out.u.longint, 36);
  cache.Clear();
  EXPECT_FALSE(cache.Fetch(0, &out, nullptr));
}

TEST(ValueCache, StateBytesAreKeptApartFromTheCells) {
  VCVCache cache;
  const uBYTE on = 3, off = 0;
  cache.Store(2, nullptr, &on);
  cache.Store(30, nullptr, &off);  // a zero past the bytes kept adds nothing
  uBYTE state = 99;
  // Asking for the byte alone answers true: no cell was asked for.
  EXPECT_TRUE(cache.Fetch(2, nullptr, &state));
  EXPECT_EQ(state, 3);
  EXPECT_TRUE(cache.Fetch(30, nullptr, &state));
  EXPECT_EQ(state, 0);
  ValueCell out{};
  EXPECT_FALSE(cache.Fetch(2, &out, &state));  // the byte, but no value for the row
  EXPECT_EQ(state, 3);
  cache.Store(2, nullptr, &off);  // within the bytes kept, a zero is stored
  cache.Fetch(2, nullptr, &state);
  EXPECT_EQ(state, 0);
}
