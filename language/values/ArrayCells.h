#pragma once
// Arrays of value cells: element count, a block holding elements 0..count (element zero always
// present) and the selected element. Results: 0, -2 wrong kind, -3 out of memory, -5 bad
// count, width or position, -7 element number out of range.
#include "language/values/ValueCell.h"

// Kinds.
uint8_t ElementTypeOfArray(uint8_t arrayType);
bool IsArrayCompatibleWithType(const ValueCell* array, uint8_t type);
// Replaces a value type by the array type that holds it; false when there is none.
bool ArrayKindForType(uint8_t* type, nexa::sLONG width);
nexa::sLONG GetArrayValueCount(const ValueCell* cell);
// The highest element number the block really holds, never above the count (-1 without block).
nexa::sLONG ArrayLastStoredElement(const ValueCell* cell);

// Creation and size.
nexa::sWORD NewArrayCell(ValueCell* cell, uint8_t type, nexa::sLONG width, nexa::sLONG count);
nexa::sWORD NewRealArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewIntegerArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewLongArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewDateArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewLegacyTextArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewPictureArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewPointerArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewStringArrayCell(ValueCell* cell, nexa::sLONG width, nexa::sLONG count);
nexa::sWORD NewBooleanArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewLong8ArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewBlobArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewTimeArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewUnicodeTextArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewObjectArrayCell(ValueCell* cell, nexa::sLONG count);
nexa::sWORD NewTwoDimArrayCell(ValueCell* cell, uint8_t rowType, nexa::sLONG width);
nexa::sWORD ResizeArrayCell(ValueCell* cell, uint8_t type, nexa::sLONG width, nexa::sLONG count, bool clearAll);
nexa::sWORD InsertArrayElements(ValueCell* cell, nexa::sLONG position, nexa::sLONG count);
nexa::sWORD DeleteArrayElements(ValueCell* cell, nexa::sLONG position, nexa::sLONG count);
// Insert elements and Delete elements on an array cell: deleting none does nothing, fewer than
// none or from before element 1 is refused.
nexa::sWORD InsertOrDeleteElements(ValueCell* cell, bool insert, nexa::sLONG position, nexa::sLONG count);
void CompactArrayCell(ValueCell* cell);
// Releases what the elements own, then the block (DisposeValueCellContent of an array).
void DisposeArrayContent(ValueCell* cell);

// A zero-filled element block; a string array's (stride above 0) starts with its stride.
Handle NewArrayBlock(nexa::sLONG8 size, nexa::sLONG stride = 0);

// Raw element moves; `header` is 2 for the string array (its stride) and 0 otherwise.
nexa::sWORD InsertRawElements(nexa::sLONG width, Handle& block, nexa::sLONG* count, nexa::sLONG n,
                              nexa::sLONG position, nexa::sLONG header);
nexa::sWORD DeleteRawElements(nexa::sLONG n, nexa::sLONG position, nexa::sLONG* count, nexa::sLONG width,
                              Handle block, nexa::sLONG header);
// Grows a block to at least `size` bytes, rounding up (64 bytes below 512, 1 KB below 100 KB,
// above that a quarter more than asked in 8 KB steps); nothing when it is already large enough.
nexa::sWORD GrowBlockRounded(Handle block, nexa::sLONG8 size);

// Reading elements. A borrowed cell must not be cleared and lives until the array changes;
// `owned` tells when the caller must release the cell (pointer elements).
nexa::sWORD GetArrayElementCell(const ValueCell* array, nexa::sLONG index, nexa::sLONG second, ValueCell* out,
                                bool* owned, bool integerFlag = false);
bool GetBooleanElement(const ValueCell* array, nexa::sLONG index);
void GetDateElement(const ValueCell* array, nexa::sLONG index, DateRecord* out);
nexa::sLONG GetLongElement(const ValueCell* array, nexa::sLONG index);
double GetRealElement(const ValueCell* array, nexa::sLONG index);
nexa::sWORD GetTextElement(const ValueCell* array, nexa::sLONG index, nexa::VString& out);
nexa::sWORD GetTextElementBytes(Handle block, const ValueCell* array, nexa::sLONG index);
nexa::sWORD GetTextElementPString(const ValueCell* array, nexa::sLONG index, uint8_t* buffer, nexa::sLONG capacity);
nexa::sWORD GetStringElementPString(const ValueCell* array, nexa::sLONG index, uint8_t* buffer,
                                    nexa::sLONG capacity);

// Writing elements; flags as for assignments (2 take, 4 convert, 8 booleans and numbers).
nexa::sWORD SetArrayElementFromCell(ValueCell* array, nexa::sLONG index, nexa::sLONG second, ValueCell* value,
                                    nexa::sLONG flags);
bool SetPictureElement(ValueCell* array, nexa::sLONG index, const nexa::VPicture* picture);
bool SetTextElementFromPString(ValueCell* array, nexa::sLONG index, const uint8_t* pstring);
bool SetTextElementFromHandle(ValueCell* array, nexa::sLONG index, Handle text);
bool SetTextElementFromString(ValueCell* array, nexa::sLONG index, const nexa::VString& text);

// Appending one element after the last.
nexa::sWORD AppendRealElement(ValueCell* array, double value);
nexa::sWORD AppendLongElement(ValueCell* array, nexa::sLONG value);
nexa::sWORD AppendIntegerElement(ValueCell* array, nexa::sWORD value);
nexa::sWORD AppendLong8Element(ValueCell* array, nexa::sLONG8 value);
nexa::sWORD AppendBooleanElement(ValueCell* array, bool value);
nexa::sWORD AppendTimeElement(ValueCell* array, nexa::sLONG seconds);
nexa::sWORD AppendDateElement(ValueCell* array, const DateRecord& date);
nexa::sWORD AppendPictureElement(ValueCell* array, const nexa::VPicture* picture);
nexa::sWORD AppendBlobElement(ValueCell* array, Handle data);
nexa::sWORD AppendPointerElement(ValueCell* array, const void* reference42);
nexa::sWORD AppendObjectElement(ValueCell* array, nexa::VJSONObject* object);
nexa::sWORD AppendTextElement(ValueCell* array, const nexa::VString& text);
nexa::sWORD AppendTextPayloadElement(ValueCell* array, const TextPayload* text);
nexa::sWORD AppendTextElementPString(ValueCell* array, const uint8_t* pstring);
nexa::sWORD AppendTextElementChars(ValueCell* array, const void* bytes, nexa::sLONG count);
nexa::sWORD AppendValueCellToArray(ValueCell* array, const ValueCell* value);

// Element `index` of an array of reals or longints, which must hold it, set to a real or a
// longint as an element assignment converts one (a real into a longint is rounded).
void StoreNumberElement(ValueCell* array, nexa::sLONG index, uint8_t type, double real, nexa::sLONG longint);

// Direct element access; the index must be stored (see ArrayLastStoredElement).
inline char* ArrayElementAddress(const ValueCell* array, nexa::sLONG width, nexa::sLONG index, nexa::sLONG header = 0) {
  return *array->u.array.block + header + nexa::sLONG8(width) * index;
}
inline LegacyTextPayload& TextElement(const ValueCell* a, nexa::sLONG i) {
  return *reinterpret_cast<LegacyTextPayload*>(ArrayElementAddress(a, kLegacyTextElementWidth, i));
}
inline BlobPayload& BlobElement(const ValueCell* a, nexa::sLONG i) {
  return *reinterpret_cast<BlobPayload*>(ArrayElementAddress(a, kBlobElementWidth, i));
}
inline nexa::VPicture*& PictureElement(const ValueCell* a, nexa::sLONG i) {
  return *reinterpret_cast<nexa::VPicture**>(ArrayElementAddress(a, kPictureElementWidth, i));
}
inline TextPayload& UniTextElement(const ValueCell* a, nexa::sLONG i) {
  return *reinterpret_cast<TextPayload*>(ArrayElementAddress(a, kUniTextElementWidth, i));
}
inline nexa::VJSONObject*& ObjectElement(const ValueCell* a, nexa::sLONG i) {
  return *reinterpret_cast<nexa::VJSONObject**>(ArrayElementAddress(a, kObjectElementWidth, i));
}
inline ValueCell* RowElement(const ValueCell* a, nexa::sLONG i) {
  return reinterpret_cast<ValueCell*>(ArrayElementAddress(a, kRowElementWidth, i));
}
// The string array's element: length byte, then up to stride - 1 bytes.
inline uint8_t* StringElement(const ValueCell* a, nexa::sLONG stride, nexa::sLONG i) {
  return reinterpret_cast<uint8_t*>(ArrayElementAddress(a, stride, i, kStringArrayHeader));
}
