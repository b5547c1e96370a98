#include "CellFixtures.h"

#include <cstring>

#include "language/values/VariableReference.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

namespace {

const Bytes kPng = {0x89, 'P', 'N', 'G'};
// The picture's BLOB form: "VPic", kind 1, three zero bytes, big-endian size, data.
const Bytes kPicBlob = Cat({{'V', 'P', 'i', 'c', 1, 0, 0, 0, 0, 0, 0, 4}, kPng});

nexa::VJSONObject* NewObject() {
  auto* o = new nexa::VJSONObject;
  o->SetProperty(nexa::VString("a"), nexa::VJSONValue(sLONG(1)));
  return o;
}

nexa::VPicture* NewPicture() {
  auto* p = new nexa::VPicture;
  p->FromData(kPng.data(), kPng.size());
  return p;
}

ValueCell Scalar(uint8_t type, std::function<void(ValueCell&)> fill) {
  ValueCell c = UndefinedCell();
  InitValueCell(type, 0, &c);
  fill(c);
  return c;
}


ValueCell BuildCell(uint8_t type, std::function<void(ValueCell&)> fill) {
  ValueCell c = UndefinedCell();
  EXPECT_EQ(NewArrayCell(&c, type, type == VT_ARRAY_STRING ? 3 : 0, 0), 0);
  fill(c);
  return c;
}

}  // namespace

std::vector<CellFixture> CellFixtures() {
  return {
      {"real", [] { return RealCell(1.0); }, 0, {0x01, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"real swapped", [] { return RealCell(1.0); }, 1, {0x01, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"legacy text", [] { return LegacyTextCell("abc"); }, 0, {0x02, 0x03, 0x00, 'a', 'b', 'c'}},
      {"legacy text swapped", [] { return LegacyTextCell("abc"); }, 1, {0x02, 0x00, 0x03, 'a', 'b', 'c'}},
      {"second picture code", [] { return Scalar(VT_UNDEFINED, [](ValueCell& c) { c.type = VT_PICTURE_OLD; }); }, 0,
       {0x03, 0, 0, 0, 0}},
      {"picture", [] { return Scalar(VT_PICTURE, [](ValueCell& c) { c.u.picture = NewPicture(); }); }, 0,
       Cat({{0x0A, 0x10, 0, 0, 0}, kPicBlob})},
      {"no picture", [] { return Scalar(VT_PICTURE, [](ValueCell&) {}); }, 0, {0x0A, 0, 0, 0, 0}},
      {"date", [] { return DateCell(25, 12, 2023); }, 0, {0x04, 0x19, 0x00, 0x0C, 0x00, 0xE7, 0x07}},
      {"date swapped", [] { return DateCell(25, 12, 2023); }, 1, {0x04, 0x00, 0x19, 0x00, 0x0C, 0x07, 0xE7}},
      {"undefined", [] { return UndefinedCell(); }, 0, {0x05}},
      {"boolean", [] { return BoolCell(true); }, 0, {0x06, 0x01}},
      {"integer", [] { return Scalar(VT_INTEGER, [](ValueCell& c) { c.u.integer = -2; }); }, 1, {0x08, 0xFF, 0xFE}},
      {"longint", [] { return LongCell(0x01020304); }, 0, {0x09, 0x04, 0x03, 0x02, 0x01}},
      {"longint swapped", [] { return LongCell(0x01020304); }, 1, {0x09, 0x01, 0x02, 0x03, 0x04}},
      {"time", [] { return Scalar(VT_TIME, [](ValueCell& c) { c.u.time = 3600; }); }, 0, {0x0B, 0x10, 0x0E, 0, 0}},
      {"two-dimensional",
       [] {
         ValueCell g = UndefinedCell();
         NewTwoDimArrayCell(&g, VT_ARRAY_LONGINT, 0);
         InsertArrayElements(&g, 1, 1);
         AppendLongElement(RowElement(&g, 1), 7);
         return g;
       },
       0,
       {0x0D, 1, 0, 0, 0, 0, 0, 0, 0,                               // N = 1, selected 0
        0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                    // row 0: N = 0, element 0
        0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}},      // row 1: N = 1, 0 and 7
      {"real array", [] { return NumberArray(VT_ARRAY_REAL, {1.5}); }, 0,
       {0x0E, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
      {"integer array swapped", [] { return NumberArray(VT_ARRAY_INTEGER, {258}); }, 1,
       {0x0F, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x01, 0x02}},
      {"longint array, no selection", [] {
         ValueCell a = NumberArray(VT_ARRAY_LONGINT, {-1});
         a.u.array.selected = -1;
         return a;
       }, 0, {0x10, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"date array", [] { return BuildCell(VT_ARRAY_DATE, [](ValueCell& c) { AppendDateElement(&c, DateRecord{1, 2, 2003}); }); }, 0,
       {0x11, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0xD3, 0x07}},
      {"legacy text array", [] { return TextArray(VT_ARRAY_TEXT, {"hi"}); }, 0,
       {0x12, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 'h', 'i'}},
      {"picture array", [] {
         return BuildCell(VT_ARRAY_PICTURE, [](ValueCell& c) {
           nexa::VPicture* p = NewPicture();
           AppendPictureElement(&c, p);
           delete p;
         });
       }, 0, Cat({{0x13, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0}, kPicBlob})},
      {"string array", [] { return TextArray(VT_ARRAY_STRING, {"ab"}, 3); }, 0,
       {0x15, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 2, 'a', 'b', 0}},
      {"boolean array of 8", [] {
         return BuildCell(VT_ARRAY_BOOLEAN, [](ValueCell& c) {
           for (int i = 1; i <= 8; ++i) AppendBooleanElement(&c, i == 1 || i == 8);
         });
       }, 0, {0x16, 8, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01}},
      {"boolean array of 0", [] { return BuildCell(VT_ARRAY_BOOLEAN, [](ValueCell&) {}); }, 0,
       {0x16, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}},
      {"variable pointer", [] {
         VariableReference r;
         ClearVariableReference(&r);
         r.isVariable = 1;
         r.scope = 1;
         r.u.variable.elementIndex = -1;
         std::memcpy(r.u.variable.name, "\x02vX", 3);
         return PointerCell(&r);
       }, 0, {0x17, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 2, 'v', 'X'}},
      {"field pointer swapped", [] {
         VariableReference r;
         ClearVariableReference(&r);
         r.u.field.field = 3;
         r.u.field.table = 5;
         return PointerCell(&r);
       }, 1, {0x17, 0, 0, 3, 0, 5}},
      {"declared-length string", [] { return FixedStringCell(10, "abc"); }, 0, {0x18, 10, 0, 3, 'a', 'b', 'c'}},
      {"64-bit integer", [] { return Scalar(VT_LONG8, [](ValueCell& c) { c.u.long8 = 0x0102030405060708LL; }); }, 0,
       {0x19, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"64-bit integer swapped", [] { return Scalar(VT_LONG8, [](ValueCell& c) { c.u.long8 = 0x0102030405060708LL; }); }, 1,
       {0x19, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"BLOB", [] {
         return Scalar(VT_BLOB, [](ValueCell& c) {
           c.u.blob.block = NewHandleChecked(3);
           std::memcpy(*c.u.blob.block, "xyz", 3);
           c.u.blob.size = 3;
         });
       }, 0, {0x1E, 3, 0, 0, 0, 'x', 'y', 'z'}},
      {"empty BLOB", [] { return Scalar(VT_BLOB, [](ValueCell&) {}); }, 0, {0x1E, 0, 0, 0, 0}},
      {"BLOB array", [] {
         return BuildCell(VT_ARRAY_BLOB, [](ValueCell& c) {
           Handle h = NewHandleFilled(1, 'q');
           AppendBlobElement(&c, h);
           DisposeHandleChecked(h);
         });
       }, 0, {0x1F, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'q'}},
      {"time array", [] { return BuildCell(VT_ARRAY_TIME, [](ValueCell& c) { AppendTimeElement(&c, 60); }); }, 0,
       {0x20, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0}},
      {"Unicode text", [] { return UniTextCell(u"h\u00E9"); }, 0, {0x21, 2, 0, 0, 0, 0x68, 0, 0xE9, 0}},
      {"Unicode text swapped", [] { return UniTextCell(u"h\u00E9"); }, 1, {0x21, 0, 0, 0, 2, 0, 0x68, 0, 0xE9}},
      {"empty Unicode text", [] { return UniTextCell(u""); }, 0, {0x21, 0, 0, 0, 0}},
      {"Unicode text array", [] { return TextArray(VT_ARRAY_UNITEXT, {"a"}); }, 0,
       {0x22, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0}},
      {"no object", [] { return Scalar(VT_OBJECT, [](ValueCell&) {}); }, 0, {0x26, 0, 0, 0, 0}},
      {"object", [] { return Scalar(VT_OBJECT, [](ValueCell& c) { c.u.object = NewObject(); }); }, 0,
       {0x26, 7, 0, 0, 0, '{', '"', 'a', '"', ':', '1', '}'}},
      {"object array", [] {
         return BuildCell(VT_ARRAY_OBJECT, [](ValueCell& c) {
           nexa::VJSONObject* o = NewObject();
           AppendObjectElement(&c, o);
           o->Release();
         });
       }, 0, {0x27, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, '{', '"', 'a', '"', ':', '1', '}'}},
  };
}

ValueCell PointerCell(const VariableReference* r) {
  ValueCell c = UndefinedCell();
  c.type = VT_POINTER;
  c.u.pointer = nullptr;
  if (r) {
    c.u.pointer = NewHandleChecked(sizeof *r);
    std::memcpy(*c.u.pointer, r, sizeof *r);
  }
  return c;
}

ValueCell FieldPointerCell(nexa::sWORD table, nexa::sWORD field) {
  VariableReference r;
  ClearVariableReference(&r);
  r.u.field.field = field;
  r.u.field.table = table;
  return PointerCell(&r);
}
