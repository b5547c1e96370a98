#include "language/values/ValueCellJSON.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CellTestSupport.h"
#include "language/values/VJSONObject_pointer.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VJSONCloner.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::VJSONValue;
using nexa::VString;

namespace {

std::string Text(const VJSONValue& value) {
  VString out;
  EXPECT_EQ(value.Stringify(out), nexa::VE_OK);
  return out.ToUTF8();
}

std::string Stringified(const ValueCell& cell, nexa::sLONG options = nexa::kJSONWrite_QuoteStrings) {
  nexa::VJSONWriter writer(options);
  VString out;
  EXPECT_EQ(StringifyValueCell(writer, &cell, out), nexa::VE_OK);
  return out.ToUTF8();
}

VariableReference ProcessReference(const std::string& name, sLONG element = -1, sLONG owner = 0) {
  VariableReference reference;
  ClearVariableReference(&reference);
  reference.isVariable = 1;
  reference.scope = 1;
  reference.u.variable.name[0] = uint8_t(name.size());
  std::memcpy(reference.u.variable.name + 1, name.data(), name.size());
  reference.u.variable.elementIndex = element;
  reference.u.variable.owner = owner;
  return reference;
}

ValueCell JSONPointerCell(const VariableReference& reference) {
  ValueCell cell = UndefinedCell();
  cell.type = VT_POINTER;
  cell.u.pointer = NewHandleChecked(sizeof reference);
  std::memcpy(*cell.u.pointer, &reference, sizeof reference);
  return cell;
}

ValueCell BooleanArray(const std::vector<bool>& bits) {
  ValueCell array = UndefinedCell();
  EXPECT_EQ(NewArrayCell(&array, VT_ARRAY_BOOLEAN, 0, 0), 0);
  for (bool bit : bits) EXPECT_EQ(AppendBooleanElement(&array, bit), 0);
  return array;
}

ValueCell TimeArray(const std::vector<sLONG>& seconds) {
  ValueCell array = UndefinedCell();
  EXPECT_EQ(NewArrayCell(&array, VT_ARRAY_TIME, 0, 0), 0);
  for (sLONG s : seconds) EXPECT_EQ(AppendTimeElement(&array, s), 0);
  return array;
}

ValueCell TimeCell(sLONG seconds) {
  ValueCell cell = UndefinedCell();
  cell.type = VT_TIME;
  cell.u.time = seconds;
  return cell;
}

ValueCell Long8Cell(nexa::sLONG8 value) {
  ValueCell cell = UndefinedCell();
  cell.type = VT_LONG8;
  cell.u.long8 = value;
  return cell;
}

}  // namespace

TEST(ValueCellJSON, ValuesGoToJSONAndComeBackIntoTheirKind) {
  struct Case {
    const char* what;
    ValueCell cell;
    std::string json;  // the JSON value's text
    std::string text;  // the cell written directly, when it differs from json
  };
  std::vector<Case> cases = {
      {"longint", LongCell(-42), "-42", ""},
      {"real", RealCell(1.5), "1.5", ""},
      {"64-bit", Long8Cell(1234567890123), "1234567890123", ""},
      {"boolean", BoolCell(true), "true", ""},
      {"time", TimeCell(90), "90000", ""},
      {"date", DateCell(1, 2, 2003), "\"2003-02-01T00:00:00.000Z\"", ""},
      {"Unicode text", UniTextCell(u"h\u00e9llo \"q\""), "\"h\u00e9llo \\\"q\\\"\"", ""},
      {"string", StringCell("abc"), "\"abc\"", ""},
      {"legacy text", LegacyTextCell("line"), "\"line\"", ""},
      {"longint array", NumberArray(VT_ARRAY_LONGINT, {1, 2, 3}), "[1,2,3]", ""},
      {"real array", NumberArray(VT_ARRAY_REAL, {0.25, -1}), "[0.25,-1]", ""},
      {"empty array", NumberArray(VT_ARRAY_INTEGER, {}), "[]", ""},
      {"boolean array", BooleanArray({true, false, true}), "[true,false,true]", ""},
      {"time array", TimeArray({1, 60}), "[1000,60000]", ""},
      {"text array", TextArray(VT_ARRAY_UNITEXT, {"a", "b"}), "[\"a\",\"b\"]", ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    VJSONValue json;
    ASSERT_EQ(ValueCellToJSONValue(&c.cell, json, false), 0);
    EXPECT_EQ(Text(json), c.json);
    EXPECT_EQ(Stringified(c.cell), c.text.empty() ? c.json : c.text);

    sLONG width = 0;
    uint8_t type = GetValueCellType(&c.cell, &width);
    ValueCell back = UndefinedCell();
    InitValueCell(type, width, &back);
    ValueCell before;
    CopyValueCellRaw(&back, &before);
    bool taken = false;
    ASSERT_EQ(JSONValueToValueCell(json, &back, false, &taken), 0);
    if (taken) DisposeValueCellContent(&before);
    ExpectCellsEqual(back, c.cell);
    ClearValueCell(&back);
    ClearValueCell(&c.cell);
  }
}

TEST(ValueCellJSON, ElementZeroStaysOutOfJSON) {
  ValueCell array = NumberArray(VT_ARRAY_LONGINT, {5});
  reinterpret_cast<sLONG*>(*array.u.array.block)[0] = 99;
  VJSONValue json;
  ASSERT_EQ(ValueCellToJSONValue(&array, json, false), 0);
  EXPECT_EQ(Text(json), "[5]");
  ClearValueCell(&array);
}

TEST(ValueCellJSON, JSONIntoAnUndefinedCellTakesItsKind) {
  struct Case {
    VJSONValue json;
    sLONG result;
    uint8_t type;
  } cases[] = {
      {VJSONValue(true), 0, VT_BOOLEAN},
      {VJSONValue(nexa::Real(2.5)), 0, VT_REAL},
      {VJSONValue("s"), 0, VT_UNITEXT},
      {VJSONValue(nexa::JSON_null), 0, VT_UNITEXT},
      {VJSONValue(), 0, VT_UNITEXT},
      {VJSONValue(nexa::JSON_array), kErrWrongKind, VT_UNDEFINED},
      {VJSONValue(nexa::JSON_object), 0, VT_OBJECT},
  };
  for (Case& c : cases) {
    ValueCell cell = UndefinedCell();
    bool taken = false;
    EXPECT_EQ(JSONValueToValueCell(c.json, &cell, false, &taken), c.result);
    EXPECT_EQ(cell.type, c.type);
    ClearValueCell(&cell);
  }
}

TEST(ValueCellJSON, NumbersAreCutToTheCellsKind) {
  struct Case {
    uint8_t type;
    double number;
    nexa::sLONG8 expected;
  } cases[] = {
      {VT_TIME, 1.5e12, 0},       // milliseconds beyond 32 bits
      {VT_TIME, 90999, 90},       // truncated toward zero
      {VT_LONGINT, -7.9, -7},
      {VT_INTEGER, 70000, 4464},  // cut to 16 bits
      {VT_LONGINT, 1e300, -1},    // saturated, then cut to 32 bits
      {VT_LONG8, -2.5, -2},
  };
  for (const Case& c : cases) {
    ValueCell cell = UndefinedCell();
    InitValueCell(c.type, 0, &cell);
    bool taken = false;
    ASSERT_EQ(JSONValueToValueCell(VJSONValue(nexa::Real(c.number)), &cell, false, &taken), 0);
    nexa::sLONG8 got = c.type == VT_LONG8 ? cell.u.long8 : c.type == VT_INTEGER ? cell.u.integer : cell.u.longint;
    EXPECT_EQ(got, c.expected) << int(c.type) << " " << c.number;
  }
}

TEST(ValueCellJSON, KindsWithoutAJSONFormAreRefused) {
  ValueCell picture = UndefinedCell();
  picture.type = VT_PICTURE;
  picture.u.picture = new nexa::VPicture;
  ValueCell blob = UndefinedCell();
  blob.type = VT_BLOB;
  ValueCell twoDim = UndefinedCell();
  ASSERT_EQ(NewTwoDimArrayCell(&twoDim, VT_ARRAY_LONGINT, 0), 0);
  for (ValueCell* cell : {&picture, &blob, &twoDim}) {
    VJSONValue json(nexa::Real(7));
    EXPECT_EQ(ValueCellToJSONValue(cell, json, false), kErrWrongKind);
    EXPECT_EQ(Text(json), "7");  // untouched
    nexa::VJSONWriter writer;
    VString out;
    nexa::StErrorContextInstaller errors(false);
    EXPECT_EQ(StringifyValueCell(writer, cell, out), nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3));
    EXPECT_EQ(errors.GetLastError(), nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3));
    ClearValueCell(cell);
  }
}

TEST(ValueCellJSON, ArraysFollowTheWritersIndentation) {
  ValueCell array = NumberArray(VT_ARRAY_LONGINT, {1, 2});
  EXPECT_EQ(Stringified(array, nexa::kJSONWrite_QuoteStrings | nexa::kJSONWrite_Indent), "[\n\t1,\n\t2\n]");
  ClearValueCell(&array);
}

TEST(ValueCellJSON, PointersTravelAsPointerObjects) {
  VariableReference reference = ProcessReference("vTotal", 3, 1025);
  ValueCell pointer = JSONPointerCell(reference);
  VJSONValue json;
  ASSERT_EQ(ValueCellToJSONValue(&pointer, json, false), 0);
  VariableReference carried;
  ASSERT_TRUE(GetJSONPointerReference(json, &carried));
  EXPECT_EQ(std::memcmp(&carried, &reference, sizeof reference), 0);

  // Inside an object; a plain writer writes the pointer's text form.
  auto* object = new nexa::VJSONObject;
  object->SetProperty(VString("p"), json);
  object->SetProperty(VString("n"), VJSONValue(nexa::sLONG(1)));
  EXPECT_EQ(Text(VJSONValue(object)), "{\"p\":\"->vTotal{3}\",\"n\":1}");

  // Out of the object into an undefined cell: a pointer again.
  ValueCell back = UndefinedCell();
  bool taken = false;
  ASSERT_EQ(JSONValueToValueCell(object->GetProperty(VString("p")), &back, false, &taken), 0);
  ASSERT_EQ(back.type, VT_POINTER);
  EXPECT_EQ(std::memcmp(*back.u.pointer, &reference, sizeof reference), 0);

  // A plain deep clone keeps a pointer object with the same reference.
  nexa::VJSONCloner cloner;
  VJSONValue clone;
  ASSERT_EQ(cloner.CloneObject(object, clone), nexa::VE_OK);
  ASSERT_TRUE(GetJSONPointerReference(clone.GetObject()->GetProperty(VString("p")), &carried));
  EXPECT_NE(clone.GetObject()->GetProperty(VString("p")).GetObject(), json.GetObject());
  sLONG owner = carried.u.variable.owner;
  EXPECT_EQ(owner, 1025);

  object->Release();
  ClearValueCell(&back);
  ClearValueCell(&pointer);
}

TEST(ValueCellJSON, ObjectsAreSharedAndClonedOnRequest) {
  auto* object = new nexa::VJSONObject;
  object->SetProperty(VString("a"), VJSONValue(nexa::sLONG(1)));
  ValueCell cell = UndefinedCell();
  cell.type = VT_OBJECT;
  cell.u.object = object;
  VJSONValue json;
  ASSERT_EQ(ValueCellToJSONValue(&cell, json, false), 0);
  EXPECT_EQ(json.GetObject(), object);

  ValueCell array = UndefinedCell();
  ASSERT_EQ(NewArrayCell(&array, VT_ARRAY_OBJECT, 0, 0), 0);
  ASSERT_EQ(AppendObjectElement(&array, object), 0);
  ValueCell copy = UndefinedCell();
  ASSERT_TRUE(CopyValueCellCloningObjects(&array, &copy));
  nexa::VJSONObject* cloned = ObjectElement(&copy, 1);
  ASSERT_NE(cloned, nullptr);
  EXPECT_NE(cloned, object);
  cloned->SetProperty(VString("a"), VJSONValue(nexa::sLONG(2)));
  EXPECT_EQ(Text(object->GetProperty(VString("a"))), "1");

  ASSERT_TRUE(CloneObjectValue(&cell));
  EXPECT_NE(cell.u.object, object);
  EXPECT_EQ(Text(cell.u.object->GetProperty(VString("a"))), "1");

  ClearValueCell(&copy);
  ClearValueCell(&array);
  ClearValueCell(&cell);
}

TEST(ValueCellJSON, JSONTypesName) {
  const std::pair<nexa::sWORD, uint8_t> cases[] = {{0, 255}, {1, 6}, {2, 6}, {3, 2}, {4, 1}, {5, 38}, {6, 39}, {7, 5}};
  for (auto [kind, type] : cases) EXPECT_EQ(JSONTypeToValueType(kind), type) << kind;
}
