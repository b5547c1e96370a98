#pragma once
// The value cell: the one representation of a language value. A type code, the holder's marker
// byte, then the payload of that type. Cells are plain data; whoever holds one releases it with
// ClearValueCell. Blocks are relocatable handles allocated through the checked operations, so
// every failure leaves its code in the last memory error.
//
// This is the 64-bit form: members that hold pointers or handles are 8 bytes wide, and so are
// the array elements that hold them (see the element widths below). Serialised forms do not
// depend on these widths.
#include <cstddef>

#include "platform/fundus/Kernel.h"
#include "runtime/DateRecord.h"
#include "runtime/LegacyHandles.h"

namespace nexa {
class VJSONObject;
class VPicture;
class VString;
}  // namespace nexa

enum ValueType : uint8_t {
  VT_STRING = 0,         // at most 255 legacy characters
  VT_REAL = 1,
  VT_TEXT = 2,           // legacy text
  VT_PICTURE_OLD = 3,    // second picture code; no payload
  VT_DATE = 4,
  VT_UNDEFINED = 5,
  VT_BOOLEAN = 6,
  VT_INTEGER = 8,
  VT_LONGINT = 9,
  VT_PICTURE = 10,
  VT_TIME = 11,
  VT_UNTYPED = 12,
  VT_ARRAY_2D = 13,
  VT_ARRAY_REAL = 14,
  VT_ARRAY_INTEGER = 15,
  VT_ARRAY_LONGINT = 16,
  VT_ARRAY_DATE = 17,
  VT_ARRAY_TEXT = 18,
  VT_ARRAY_PICTURE = 19,
  VT_ARRAY_POINTER = 20,
  VT_ARRAY_STRING = 21,
  VT_ARRAY_BOOLEAN = 22,
  VT_POINTER = 23,
  VT_FIXED_STRING = 24,  // string of declared length
  VT_LONG8 = 25,
  VT_ARRAY_LONG8 = 26,
  VT_BLOB = 30,
  VT_ARRAY_BLOB = 31,
  VT_ARRAY_TIME = 32,
  VT_UNITEXT = 33,       // Unicode text
  VT_ARRAY_UNITEXT = 34,
  VT_REAL_OTHER = 35,    // second real code; no payload
  VT_OBJECT = 38,
  VT_ARRAY_OBJECT = 39,
};

// Results of the operations on values.
enum ValueResult : nexa::sWORD {
  kValueOK = 0,
  kErrNoTarget = -1,
  kErrWrongKind = -2,
  kErrOutOfMemory = -3,
  kErrNotStored = -4,
  kErrBadCount = -5,
  kErrNotAssignable = -6,
  kErrOutOfRange = -7,
  kErrEmptyReplacement = -8,
};

// Legacy texts up to this many bytes keep their byte count in the 16-bit length; longer ones
// carry -1 and the block's size counts.
constexpr nexa::sLONG kMaxLegacyTextLength = 32000;

// Unicode text: a shared, reference-counted buffer of nexa::VString.
struct TextPayload {
  nexa::sLONG length;     // UTF-16 units
  nexa::UniChar* buffer;  // null for the empty text
  nexa::sLONG capacity;
  nexa::uLONG tag;        // new for every payload made or cleared
};

struct LegacyTextPayload {
  nexa::sWORD length;  // 0..32000, or -1: the block's size
  Handle block;        // the bytes, no terminator; null when empty
};

struct BlobPayload {
  nexa::uLONG size;
  Handle block;  // null when empty
};

struct ArrayPayload {
  nexa::sLONG count;  // highest element number; elements 0..count are in the block
  Handle block;
  nexa::sWORD selected;
};

struct FixedStringPayload {
  nexa::sWORD declaredLength;
  uint8_t string[256];  // length byte, then the bytes
};

struct ValueCell {
  uint8_t type;
  uint8_t marker;  // belongs to the holder; copies never touch it
  union {
    uint8_t string[256];
    double real;
    LegacyTextPayload text;
    DateRecord date;
    uint8_t boolean;
    nexa::sWORD integer;
    nexa::sLONG longint;
    nexa::VPicture* picture;
    nexa::sLONG time;
    ArrayPayload array;
    Handle pointer;  // block of one 42-byte variable reference
    FixedStringPayload fixedString;
    nexa::sLONG8 long8;
    BlobPayload blob;
    TextPayload unitext;
    nexa::VJSONObject* object;
  } u;
};

// A row of a two-dimensional array: the leading part of a cell holding a one-dimensional array.
struct ArrayRow {
  uint8_t type;
  uint8_t marker;
  ArrayPayload array;
};
static_assert(offsetof(ValueCell, u) == offsetof(ArrayRow, array));

// Widths of array elements in their blocks.
constexpr nexa::sLONG kRowElementWidth = sizeof(ArrayRow);
constexpr nexa::sLONG kRealElementWidth = 8;
constexpr nexa::sLONG kIntegerElementWidth = 2;
constexpr nexa::sLONG kLongElementWidth = 4;
constexpr nexa::sLONG kDateElementWidth = 6;
constexpr nexa::sLONG kLegacyTextElementWidth = sizeof(LegacyTextPayload);
constexpr nexa::sLONG kPictureElementWidth = sizeof(nexa::VPicture*);
constexpr nexa::sLONG kPointerElementWidth = 42;
constexpr nexa::sLONG kLong8ElementWidth = 8;
constexpr nexa::sLONG kBlobElementWidth = sizeof(BlobPayload);
constexpr nexa::sLONG kTimeElementWidth = 4;
constexpr nexa::sLONG kUniTextElementWidth = sizeof(TextPayload);
constexpr nexa::sLONG kObjectElementWidth = sizeof(nexa::VJSONObject*);
// The string array's block starts with its 16-bit stride.
constexpr nexa::sLONG kStringArrayHeader = 2;

// The element width of an array kind; 0 for the string and boolean arrays and other kinds.
nexa::sLONG ArrayElementWidth(uint8_t arrayType);
// Stride of a string array of that width: width + 1 rounded up to even.
nexa::sLONG StringArrayStride(nexa::sLONG width);
// Stride held by a string array's block; 0 without block.
nexa::sLONG GetStringArrayStride(const ValueCell* cell);

// The process-wide tag of inline strings: read, then incremented.
nexa::uLONG TakeTextTag();

ValueCell* InitValueCell(uint8_t type, nexa::sLONG length, ValueCell* cell);
void CopyValueCellRawLong(const ValueCell* source, ValueCell* target);
// Moves the payload as it is (no copy of what it holds); the marker is left alone. Only the
// payload's own bytes are written: a variable's record is sized by its value.
inline void CopyValueCellRaw(const ValueCell* source, ValueCell* target) {
  switch (source->type) {
    case VT_REAL:
      target->type = VT_REAL;
      target->u.real = source->u.real;
      return;
    case VT_LONGINT:
      target->type = VT_LONGINT;
      target->u.longint = source->u.longint;
      return;
    case VT_UNITEXT:
      target->type = VT_UNITEXT;
      target->u.unitext = source->u.unitext;
      return;
    case VT_BOOLEAN:
      target->type = VT_BOOLEAN;
      target->u.boolean = source->u.boolean;
      return;
    case VT_UNDEFINED:
      target->type = VT_UNDEFINED;
      return;
    default:
      CopyValueCellRawLong(source, target);
  }
}
bool CopyValueCell(const ValueCell* source, ValueCell* target);
bool CopyValueCellSameKind(const ValueCell* source, ValueCell* target);
void DisposeValueCellContent(ValueCell* cell);
// Kinds that hold nothing outside the cell.
inline bool IsPlainValueType(uint8_t type) {
  constexpr uint64_t kPlain = (uint64_t(1) << VT_REAL) | (uint64_t(1) << VT_DATE) | (uint64_t(1) << VT_UNDEFINED) |
                              (uint64_t(1) << VT_BOOLEAN) | (uint64_t(1) << VT_INTEGER) | (uint64_t(1) << VT_LONGINT) |
                              (uint64_t(1) << VT_TIME) | (uint64_t(1) << VT_LONG8) | (uint64_t(1) << VT_STRING);
  return type < 64 && ((kPlain >> type) & 1) != 0;
}
void ClearValueCellHeld(ValueCell* cell);
// Lets go of what the cell holds; the cell is left undefined.
inline void ClearValueCell(ValueCell* cell) {
  if (IsPlainValueType(cell->type)) {
    cell->type = VT_UNDEFINED;
    return;
  }
  ClearValueCellHeld(cell);
}
void ResetValueCell(ValueCell* cell);

uint8_t GetValueCellType(const ValueCell* cell, nexa::sLONG* maxLength = nullptr);
bool IsNumericValueType(uint8_t type);
bool IsRealValueType(uint8_t type);
bool IsTextValueType(uint8_t type);
inline bool IsArrayValueType(uint8_t type) {
  constexpr uint64_t kArrays =
      (((uint64_t(1) << (VT_ARRAY_BOOLEAN + 1)) - 1) & ~((uint64_t(1) << VT_ARRAY_2D) - 1)) |
      (uint64_t(1) << VT_ARRAY_LONG8) | (uint64_t(1) << VT_ARRAY_BLOB) | (uint64_t(1) << VT_ARRAY_TIME) |
      (uint64_t(1) << VT_ARRAY_UNITEXT) | (uint64_t(1) << VT_ARRAY_OBJECT);
  return type < 64 && ((kArrays >> type) & 1) != 0;
}
// Codes that carry no payload in a cell (3, 7, 12, 27-29, 35-37 and above 39).
bool IsPayloadlessValueType(uint8_t type);
bool HaveSameDeclaredKind(uint8_t type1, nexa::sLONG length1, uint8_t type2, nexa::sLONG length2);
bool CellsHaveSameDeclaredKind(const ValueCell* cell1, const ValueCell* cell2);
bool SharesValueStorage(const ValueCell* cell1, const ValueCell* cell2);
nexa::sLONG8 GetValueCellDataSize(const ValueCell* cell);

nexa::sWORD GetArraySelectedElement(const ValueCell* cell);
void SetArraySelectedElement(ValueCell* cell, nexa::sWORD n);
bool GetArrayCountAndSelected(const ValueCell* cell, nexa::sLONG* count, nexa::sWORD* selected);

// Unicode text payloads.
void InitTextPayload(TextPayload* payload, const nexa::VString& text);
void StringToTextCell(const nexa::VString& text, ValueCell* cell);
void InitEmptyTextPayload(TextPayload* payload);
void RetainTextPayload(TextPayload* target, const TextPayload* source);
void AssignTextPayload(TextPayload* target, const TextPayload* source);
void ReleaseTextPayload(TextPayload* payload);
// A new payload holding a then b, made in one allocation; false (out empty) without memory.
bool JoinTextPayloads(const TextPayload* a, const TextPayload* b, TextPayload* out);
// `other` joined to `own` where own's buffer is, before it when `otherFirst`, after it otherwise,
// when own alone holds a buffer with room for both; false, with nothing changed, when it does not.
bool JoinIntoOwnText(TextPayload* own, const TextPayload* other, bool otherFirst);
// The decimal digits of `value` (a '-' before them when negative) as a new text, after the text
// `prefix` when there is one, with room for a few more characters (JoinIntoOwnText); false, with
// nothing made, when memory runs out or the text would be too long.
bool WholeNumberTextPayload(nexa::sLONG value, TextPayload* out, const TextPayload* prefix = nullptr);
bool MakeTextPayloadPrivate(TextPayload* payload);
bool MakeTextPayloadExact(TextPayload* payload);
// A string sharing the payload's buffer.
void TextPayloadToString(const TextPayload* payload, nexa::VString& out);
nexa::sLONG GetTextPayloadRefCount(const TextPayload* payload);
