#include "language/values/ArraySearch.h"

#include <cstring>

#include "language/values/VariableReference.h"
#include "language/values/tests/CellTestSupport.h"
#include "runtime/tests/IntlTestSupport.h"

using nexa::sLONG;
using nexa::VString;

namespace {

class ArraySearch : public IntlTextTest {};

struct Found {
  sLONG index = -99;
  sLONG count = -99;
  nexa::sWORD result = -99;
};

Found Find(const ValueCell& array, ValueCell value, sLONG start = 1, bool counting = true,
           VDBLanguageContext* context = nullptr) {
  Found f;
  f.result = FindInArray(&array, &value, start, &f.index, counting ? &f.count : nullptr, context);
  ClearValueCell(&value);
  return f;
}

VariableReference NamedReference(const char* name) {
  VariableReference r;
  ClearVariableReference(&r);
  r.isVariable = 1;
  r.scope = 1;
  r.u.variable.name[0] = uint8_t(std::strlen(name));
  std::memcpy(r.u.variable.name + 1, name, std::strlen(name));
  r.u.variable.elementIndex = -1;
  return r;
}

// A pointer value holding its own copy of the reference; null for the nil pointer.
ValueCell SearchPointerCell(const VariableReference* reference) {
  ValueCell cell = UndefinedCell();
  cell.type = VT_POINTER;
  if (reference) {
    cell.u.pointer = NewHandleChecked(sizeof *reference);
    std::memcpy(*cell.u.pointer, reference, sizeof *reference);
  }
  return cell;
}

}  // namespace

TEST_F(ArraySearch, RealsMatchWithinAMillionth) {
  ValueCell reals = NumberArray(VT_ARRAY_REAL, {1.0});
  EXPECT_EQ(Find(reals, RealCell(1.0000005)).index, 1);
  EXPECT_EQ(Find(reals, RealCell(1.00001)).index, -1);
  EXPECT_EQ(Find(reals, LongCell(1)).index, 1);
  EXPECT_EQ(Find(reals, BoolCell(true)).result, -2);  // booleans are not numbers here
  ClearValueCell(&reals);
}

TEST_F(ArraySearch, StartCountAndElementZero) {
  ValueCell longs = NumberArray(VT_ARRAY_LONGINT, {5, 3, 5, 5});
  Found all = Find(longs, LongCell(5));
  EXPECT_EQ(all.result, 0);
  EXPECT_EQ(all.index, 1);
  EXPECT_EQ(all.count, 3);
  EXPECT_EQ(Find(longs, LongCell(5), 2).index, 3);
  EXPECT_EQ(Find(longs, LongCell(5), 2).count, 2);
  EXPECT_EQ(Find(longs, LongCell(5), 9).index, -1);
  EXPECT_EQ(Find(longs, LongCell(0), 0, false).index, 0);  // element zero holds 0
  EXPECT_EQ(Find(longs, LongCell(0), 1).index, -1);
  EXPECT_EQ(Find(longs, LongCell(5), -1).result, -7);
  EXPECT_EQ(Find(longs, LegacyTextCell("5")).result, -2);
  ClearValueCell(&longs);
}

TEST_F(ArraySearch, EachKindComparesInItsOwnWay) {
  ValueCell integers = NumberArray(VT_ARRAY_INTEGER, {7, 1});
  EXPECT_EQ(Find(integers, LongCell(65537)).index, 2);  // the low 16 bits
  EXPECT_EQ(Find(integers, RealCell(7.4)).index, 1);    // rounded to a longint first
  ClearValueCell(&integers);

  ValueCell times = UndefinedCell();
  NewTimeArrayCell(&times, 0);
  AppendTimeElement(&times, 30);
  AppendTimeElement(&times, 3600);
  EXPECT_EQ(Find(times, LongCell(3600)).index, 2);
  ClearValueCell(&times);

  ValueCell dates = UndefinedCell();
  NewDateArrayCell(&dates, 0);
  AppendDateElement(&dates, DateRecord{3, 5, 2010});
  AppendDateElement(&dates, DateRecord{4, 5, 2010});
  EXPECT_EQ(Find(dates, DateCell(4, 5, 2010)).index, 2);
  EXPECT_EQ(Find(dates, LongCell(4)).result, -2);
  ClearValueCell(&dates);

  ValueCell booleans = UndefinedCell();
  NewBooleanArrayCell(&booleans, 0);
  for (bool b : {false, true, true}) AppendBooleanElement(&booleans, b);
  Found trues = Find(booleans, BoolCell(true));
  EXPECT_EQ(trues.index, 2);
  EXPECT_EQ(trues.count, 2);
  EXPECT_EQ(Find(booleans, LongCell(1)).result, -2);
  ClearValueCell(&booleans);

  ValueCell pictures = UndefinedCell();
  NewPictureArrayCell(&pictures, 1);
  EXPECT_EQ(Find(pictures, LongCell(1)).result, -2);
  ClearValueCell(&pictures);
}

TEST_F(ArraySearch, TextsMatchWithTheWildcard) {
  for (uint8_t type : {uint8_t(VT_ARRAY_TEXT), uint8_t(VT_ARRAY_STRING)}) {
    ValueCell texts = TextArray(type, {"apple", "Banana", ""}, 20);
    EXPECT_EQ(Find(texts, LegacyTextCell("ban@")).index, 2) << int(type);
    EXPECT_EQ(Find(texts, StringCell("APPLE")).index, 1) << int(type);
    EXPECT_EQ(Find(texts, UniTextCell(u"banana")).index, 2) << int(type);
    EXPECT_EQ(Find(texts, LegacyTextCell("")).index, 3) << int(type);
    EXPECT_EQ(Find(texts, LegacyTextCell("@")).count, 2) << int(type);  // not the empty element
    EXPECT_EQ(Find(texts, LongCell(1)).result, -2) << int(type);
    EXPECT_EQ(FindTextInArray(&texts, VString("b@"), 1, nullptr), 2) << int(type);
    EXPECT_EQ(FindPStringInArray(&texts, reinterpret_cast<const uint8_t*>("\x05" "apple"), 2, nullptr), -1);
    EXPECT_EQ(FindPStringInArray(&texts, reinterpret_cast<const uint8_t*>("\x05" "apple"), 0, nullptr), 1);
    ClearValueCell(&texts);
  }

  ValueCell unicode = UndefinedCell();
  NewUnicodeTextArrayCell(&unicode, 0);
  for (const char* t : {"\xC3\x89t\xC3\xA9", "ete", "summer"}) AppendTextElement(&unicode, VString(t));
  Found ete = Find(unicode, UniTextCell(u"ETE"));
  EXPECT_EQ(ete.index, 1);
  EXPECT_EQ(ete.count, 2);
  EXPECT_EQ(Find(unicode, LegacyTextCell("sum@")).index, 3);
  EXPECT_EQ(FindTextInArray(&unicode, VString("@mm@"), 1, nullptr), 3);
  EXPECT_EQ(FindPStringInArray(&unicode, reinterpret_cast<const uint8_t*>("\x03" "ete"), 2, nullptr), 2);
  ClearValueCell(&unicode);

  ValueCell longs = NumberArray(VT_ARRAY_LONGINT, {1});
  EXPECT_EQ(FindTextInArray(&longs, VString("1"), 1, nullptr), -1);
  ClearValueCell(&longs);
}

TEST_F(ArraySearch, PointersNeedTheContextsComparison) {
  ValueCell pointers = UndefinedCell();
  NewPointerArrayCell(&pointers, 0);
  VariableReference a = NamedReference("vA"), b = NamedReference("vB");
  AppendPointerElement(&pointers, &a);
  AppendPointerElement(&pointers, &b);

  EXPECT_EQ(Find(pointers, SearchPointerCell(&b)).index, -1);  // no context: nothing matches

  LanguageContextServices services;
  services.equalReferences = [](VDBLanguageContext*, const void* r1, const void* r2) {
    return std::memcmp(r1, r2, sizeof(VariableReference)) == 0;
  };
  SetLanguageContextServices(services);
  auto* context = reinterpret_cast<VDBLanguageContext*>(0x10);
  EXPECT_EQ(Find(pointers, SearchPointerCell(&b), 1, true, context).index, 2);
  EXPECT_EQ(Find(pointers, SearchPointerCell(nullptr), 0, true, context).index, 0);  // element zero is nil
  ClearValueCell(&pointers);
}

TEST_F(ArraySearch, ExactSearchesOfNumbers) {
  ValueCell reals = NumberArray(VT_ARRAY_REAL, {2.5, 7});
  ValueCell longs = NumberArray(VT_ARRAY_LONGINT, {70000, 7});
  ValueCell integers = NumberArray(VT_ARRAY_INTEGER, {4464, 7});  // 70000 keeps 4464 in 16 bits
  struct Case {
    const ValueCell* array;
    const char* search;
    double value;
    sLONG start;
    sLONG index;
  } cases[] = {
      {&reals, "real", 2.5, 0, 1},       {&reals, "real", 2.5000001, 1, -1}, {&reals, "long", 7, 1, 2},
      {&reals, "integer", 7, 2, 2},      {&reals, "real", 7, 3, -1},         {&longs, "real", 2.5, 1, -1},
      {&longs, "real", 7, 1, 2},         {&longs, "long", 70000, 1, 1},      {&longs, "integer", 7, 1, 2},
      {&integers, "long", 70000, 1, -1}, {&integers, "real", 7, 1, 2},       {&integers, "integer", 4464, 1, 1},
  };
  for (const Case& c : cases) {
    sLONG index;
    if (std::string(c.search) == "real")
      index = FindRealInArray(c.array, c.value, c.start);
    else if (std::string(c.search) == "long")
      index = FindLongInArray(c.array, sLONG(c.value), c.start);
    else
      index = FindIntegerInArray(c.array, nexa::sWORD(c.value), c.start);
    EXPECT_EQ(index, c.index) << int(c.array->type) << " " << c.search << " " << c.value;
  }
  ValueCell dates = UndefinedCell();
  NewDateArrayCell(&dates, 1);
  EXPECT_EQ(FindLongInArray(&dates, 0, 1), -1);
  for (ValueCell* a : {&reals, &longs, &integers, &dates}) ClearValueCell(a);
}
