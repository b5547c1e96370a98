#include "language/values/ArrayCells.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "language/values/LegacyText.h"
#include "language/values/ValueConversions.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "runtime/LegacyUtilities.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::VString;

namespace {

sLONG8 BooleanBlockSize(sLONG8 count) { return std::max<sLONG8>(4, (count + 16) / 16 * 2); }

bool InRange(const ValueCell* a, sLONG index) { return index >= 0 && index <= ArrayLastStoredElement(a); }

uint8_t* BoolByte(const ValueCell* a, sLONG i) { return reinterpret_cast<uint8_t*>(*a->u.array.block) + i / 8; }

bool GetBit(const ValueCell* a, sLONG i) { return (*BoolByte(a, i) >> (i % 8)) & 1; }

void SetBit(const ValueCell* a, sLONG i, bool on) {
  uint8_t mask = uint8_t(1u << (i % 8));
  if (on) {
    *BoolByte(a, i) |= mask;
  } else {
    *BoolByte(a, i) &= uint8_t(~mask);
  }
}

template <class T>
T& Element(const ValueCell* a, sLONG width, sLONG i) {
  return *reinterpret_cast<T*>(ArrayElementAddress(a, width, i));
}

// Stores bytes into string element i, cut to stride - 1 (whole characters when asked), the
// rest of the element zeroed so that the block's bytes stay deterministic.
void StoreStringElement(const ValueCell* a, sLONG stride, sLONG i, const void* bytes, sLONG count, bool wholeChars) {
  uint8_t temp[256];
  sLONG room = std::min<sLONG>(stride - 1, 255);
  if (count > room) {
    sLONG keep = std::min<sLONG>(count, 255);
    temp[0] = uint8_t(keep);
    std::memcpy(temp + 1, bytes, size_t(keep));
    if (wholeChars) {
      SetMacStringLength(temp, room);
    } else {
      temp[0] = uint8_t(room);
    }
    bytes = temp + 1;
    count = temp[0];
  }
  uint8_t* element = StringElement(a, stride, i);
  std::memmove(element + 1, bytes, size_t(count));
  element[0] = uint8_t(count);
  std::memset(element + 1 + count, 0, size_t(stride - 1 - count));
}

// Releases what elements [from, to] own, from the last down.
void ReleaseElements(ValueCell* a, sLONG from, sLONG to) {
  to = std::min(to, ArrayLastStoredElement(a));
  for (sLONG i = to; i >= from; --i) {
    switch (a->type) {
      case VT_ARRAY_TEXT:
        DisposeHandleChecked(TextElement(a, i).block);
        TextElement(a, i) = LegacyTextPayload{0, nullptr};
        break;
      case VT_ARRAY_PICTURE:
        delete PictureElement(a, i);
        PictureElement(a, i) = nullptr;
        break;
      case VT_ARRAY_BLOB:
        DisposeHandleChecked(BlobElement(a, i).block);
        BlobElement(a, i) = BlobPayload{0, nullptr};
        break;
      case VT_ARRAY_UNITEXT:
        ReleaseTextPayload(&UniTextElement(a, i));
        UniTextElement(a, i).buffer = nullptr;
        break;
      case VT_ARRAY_OBJECT: {
        nexa::VJSONObject* object = ObjectElement(a, i);
        ObjectElement(a, i) = nullptr;
        if (object) object->Release();
        break;
      }
      case VT_ARRAY_2D:
        DisposeValueCellContent(RowElement(a, i));
        break;
      default:
        return;
    }
  }
}

// Makes room for one more element at the end, zeroed; -3 when the block cannot grow.
sWORD GrowForAppend(ValueCell* a, sLONG width, sLONG header) {
  ArrayPayload& arr = a->u.array;
  if (a->type == VT_ARRAY_BOOLEAN) {
    sLONG8 size = BooleanBlockSize(sLONG8(arr.count) + 1);
    if (!arr.block) return kErrOutOfMemory;
    if (GrowBlockRounded(arr.block, size) != 0) return kErrOutOfMemory;
    ++arr.count;
    SetBit(a, arr.count, false);
    return 0;
  }
  sLONG8 size = sLONG8(width) * (sLONG8(arr.count) + 2) + header;
  if (size > vuzorere::kMaxHandleSize) return kErrOutOfMemory;
  if (!arr.block) {
    if (header != 0) return kErrWrongKind;
    arr.block = NewHandleFilled(size, 0);
    if (!arr.block) return kErrOutOfMemory;
  } else if (GrowBlockRounded(arr.block, size) != 0) {
    return kErrOutOfMemory;
  }
  ++arr.count;
  std::memset(ArrayElementAddress(a, width, arr.count, header), 0, size_t(width));
  return 0;
}

sWORD AppendSlot(ValueCell* a) {
  if (a->type == VT_ARRAY_STRING) {
    sLONG stride = GetStringArrayStride(a);
    return stride > 0 ? GrowForAppend(a, stride, kStringArrayHeader) : sWORD(kErrWrongKind);
  }
  return GrowForAppend(a, ArrayElementWidth(a->type), 0);
}

sWORD AppendStringBytes(ValueCell* a, const void* bytes, sLONG count) {
  sWORD err = AppendSlot(a);
  if (err == 0) StoreStringElement(a, GetStringArrayStride(a), a->u.array.count, bytes, count, true);
  return err;
}

sWORD AppendLegacyBytes(ValueCell* a, const void* bytes, sLONG count) {
  Handle block = nullptr;
  if (count > 0) {
    block = NewHandleChecked(count);
    if (!block) return kErrOutOfMemory;
    std::memcpy(*block, bytes, size_t(count));
  }
  sWORD err = AppendSlot(a);
  if (err != 0) {
    DisposeHandleChecked(block);
    return err;
  }
  MakeLegacyTextPayload(block, &TextElement(a, a->u.array.count));
  return 0;
}

sWORD AppendUniText(ValueCell* a, const VString& text) {
  sWORD err = AppendSlot(a);
  if (err == 0) InitTextPayload(&UniTextElement(a, a->u.array.count), text);
  return err;
}

// Appends a text to any of the three text array kinds.
sWORD AppendAnyText(ValueCell* a, const VString& text) {
  switch (a->type) {
    case VT_ARRAY_UNITEXT:
      return AppendUniText(a, text);
    case VT_ARRAY_STRING: {
      uint8_t p[256];
      VStringToMacString(text, p, sizeof p);
      return AppendStringBytes(a, p + 1, p[0]);
    }
    case VT_ARRAY_TEXT: {
      std::string bytes;
      if (!VStringToMacBytes(text, bytes)) return kErrOutOfMemory;
      return AppendLegacyBytes(a, bytes.data(), sLONG(bytes.size()));
    }
    default:
      return kErrWrongKind;
  }
}

sWORD AppendNumber(ValueCell* a, double real, sLONG8 whole, bool isReal) {
  switch (a->type) {
    case VT_ARRAY_REAL:
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_BOOLEAN:
    case VT_ARRAY_TIME:
    case VT_ARRAY_LONG8:
      break;
    default:
      return kErrWrongKind;
  }
  sWORD err = AppendSlot(a);
  if (err != 0) return err;
  sLONG i = a->u.array.count;
  sLONG rounded = isReal ? RoundRealToLong(real) : sLONG(whole);
  switch (a->type) {
    case VT_ARRAY_REAL:
      Element<double>(a, kRealElementWidth, i) = isReal ? real : double(whole);
      break;
    case VT_ARRAY_INTEGER:
      Element<sWORD>(a, kIntegerElementWidth, i) = sWORD(rounded);
      break;
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_TIME:
      Element<sLONG>(a, kLongElementWidth, i) = rounded;
      break;
    case VT_ARRAY_LONG8:
      Element<sLONG8>(a, kLong8ElementWidth, i) = whole;
      break;
    case VT_ARRAY_BOOLEAN:
      SetBit(a, i, isReal ? rounded != 0 : whole != 0);
      break;
  }
  return 0;
}

// Reads the legacy bytes of a text element (18, 21) or converts one (34).
sWORD TextElementBytes(const ValueCell* a, sLONG index, std::string& out) {
  out.clear();
  if (!InRange(a, index)) return IsArrayValueType(a->type) ? kErrOutOfRange : kErrWrongKind;
  switch (a->type) {
    case VT_ARRAY_TEXT: {
      const LegacyTextPayload& t = TextElement(a, index);
      if (t.block) out.assign(*t.block, size_t(LegacyTextLength(&t)));
      return 0;
    }
    case VT_ARRAY_STRING: {
      const uint8_t* e = StringElement(a, GetStringArrayStride(a), index);
      out.assign(reinterpret_cast<const char*>(e + 1), e[0]);
      return 0;
    }
    case VT_ARRAY_UNITEXT: {
      VString s;
      TextPayloadToString(&UniTextElement(a, index), s);
      return VStringToMacBytes(s, out) ? 0 : kErrOutOfMemory;
    }
    default:
      return kErrWrongKind;
  }
}

}  // namespace

// --- kinds ---------------------------------------------------------------------------------

uint8_t ElementTypeOfArray(uint8_t arrayType) {
  switch (arrayType) {
    case VT_ARRAY_REAL:
      return VT_REAL;
    case VT_ARRAY_INTEGER:
      return VT_INTEGER;
    case VT_ARRAY_LONGINT:
      return VT_LONGINT;
    case VT_ARRAY_DATE:
      return VT_DATE;
    case VT_ARRAY_TEXT:
      return VT_TEXT;
    case VT_ARRAY_PICTURE:
      return VT_PICTURE;
    case VT_ARRAY_POINTER:
      return VT_POINTER;
    case VT_ARRAY_STRING:
      return VT_FIXED_STRING;
    case VT_ARRAY_BOOLEAN:
      return VT_BOOLEAN;
    case VT_ARRAY_LONG8:
      return VT_LONG8;
    case VT_ARRAY_BLOB:
      return VT_BLOB;
    case VT_ARRAY_TIME:
      return VT_TIME;
    case VT_ARRAY_UNITEXT:
      return VT_UNITEXT;
    case VT_ARRAY_OBJECT:
      return VT_OBJECT;
    default:
      return VT_UNDEFINED;
  }
}

bool IsArrayCompatibleWithType(const ValueCell* array, uint8_t t) {
  auto numeric = [t] { return t == VT_REAL || t == VT_INTEGER || t == VT_LONGINT || t == VT_LONG8; };
  switch (array->type) {
    case VT_ARRAY_REAL:
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONG8:
      return numeric();
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_TIME:
      return numeric() || t == VT_TIME;
    case VT_ARRAY_DATE:
      return t == VT_DATE;
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT:
      return IsTextValueType(t);
    case VT_ARRAY_PICTURE:
      return t == VT_PICTURE_OLD || t == VT_PICTURE || t == VT_BLOB;
    case VT_ARRAY_POINTER:
      return t == VT_POINTER;
    case VT_ARRAY_BOOLEAN:
      return t == VT_BOOLEAN;
    case VT_ARRAY_BLOB:
      return t == VT_BLOB;
    case VT_ARRAY_OBJECT:
      return t == VT_OBJECT;
    default:
      return false;
  }
}

bool ArrayKindForType(uint8_t* type, sLONG width) {
  switch (*type) {
    case VT_REAL:
    case VT_ARRAY_REAL:
    case VT_REAL_OTHER:
      *type = VT_ARRAY_REAL;
      return true;
    case VT_INTEGER:
    case VT_ARRAY_INTEGER:
      *type = VT_ARRAY_INTEGER;
      return true;
    case VT_LONGINT:
    case VT_ARRAY_LONGINT:
      *type = VT_ARRAY_LONGINT;
      return true;
    case VT_DATE:
    case VT_ARRAY_DATE:
      *type = VT_ARRAY_DATE;
      return true;
    case VT_TEXT:
    case VT_ARRAY_TEXT:
      *type = VT_ARRAY_TEXT;
      return true;
    case VT_STRING:
    case VT_ARRAY_STRING:
    case VT_FIXED_STRING:
      *type = width > 0 ? VT_ARRAY_STRING : VT_ARRAY_TEXT;
      return true;
    case VT_PICTURE_OLD:
    case VT_PICTURE:
    case VT_ARRAY_PICTURE:
      *type = VT_ARRAY_PICTURE;
      return true;
    case VT_ARRAY_POINTER:
    case VT_POINTER:
      *type = VT_ARRAY_POINTER;
      return true;
    case VT_BOOLEAN:
    case VT_ARRAY_BOOLEAN:
      *type = VT_ARRAY_BOOLEAN;
      return true;
    case VT_LONG8:
    case VT_ARRAY_LONG8:
      *type = VT_ARRAY_LONG8;
      return true;
    case VT_BLOB:
    case VT_ARRAY_BLOB:
      *type = VT_ARRAY_BLOB;
      return true;
    case VT_TIME:
    case VT_ARRAY_TIME:
      *type = VT_ARRAY_TIME;
      return true;
    case VT_UNITEXT:
    case VT_ARRAY_UNITEXT:
      *type = VT_ARRAY_UNITEXT;
      return true;
    case VT_OBJECT:
    case VT_ARRAY_OBJECT:
      *type = VT_ARRAY_OBJECT;
      return true;
    default:
      return false;
  }
}

sLONG GetArrayValueCount(const ValueCell* cell) {
  return IsArrayValueType(cell->type) || cell->type == 29 ? cell->u.array.count : 0;
}

sLONG ArrayLastStoredElement(const ValueCell* cell) {
  if (!IsArrayValueType(cell->type) || !cell->u.array.block) return -1;
  sLONG8 size = GetHandleSizeOrZero(cell->u.array.block);
  sLONG8 stored;
  if (cell->type == VT_ARRAY_STRING) {
    sLONG stride = GetStringArrayStride(cell);
    if (stride <= 0) return -1;
    stored = (size - kStringArrayHeader) / stride;
  } else if (cell->type == VT_ARRAY_BOOLEAN) {
    stored = size * 8;
  } else {
    stored = size / ArrayElementWidth(cell->type);
  }
  return sLONG(std::min<sLONG8>(cell->u.array.count, stored - 1));
}

// --- creation and size -------------------------------------------------------------------------

sWORD NewArrayCell(ValueCell* cell, uint8_t type, sLONG width, sLONG count) {
  cell->type = VT_UNDEFINED;
  if (!IsArrayValueType(type) || type == VT_ARRAY_2D) return kErrWrongKind;
  if (count < 0) return kErrBadCount;
  sLONG8 size;
  sLONG stride = 0;
  if (type == VT_ARRAY_STRING) {
    if (width < 1 || width > 255) return kErrBadCount;
    stride = StringArrayStride(width);
    size = (sLONG8(count) + 1) * stride + kStringArrayHeader;
  } else if (type == VT_ARRAY_BOOLEAN) {
    size = BooleanBlockSize(count);
  } else {
    size = (sLONG8(count) + 1) * ArrayElementWidth(type);
  }
  if (size > vuzorere::kMaxHandleSize) {
    SetLastMemoryError(vuzorere::memFullErr);
    return kErrOutOfMemory;
  }
  Handle block = NewArrayBlock(size, stride);
  if (!block) return kErrOutOfMemory;
  cell->type = type;
  cell->u.array.count = count;
  cell->u.array.block = block;
  cell->u.array.selected = 0;
  if (type == VT_ARRAY_UNITEXT) {
    // Every payload gets its own tag, so no two elements pass for the same text.
    for (sLONG i = 0; i <= count; ++i) UniTextElement(cell, i).tag = TakeTextTag();
  }
  return 0;
}

Handle NewArrayBlock(sLONG8 size, sLONG stride) {
  Handle block = NewHandleFilled(size, 0);
  if (block && stride > 0 && size >= kStringArrayHeader) {
    sWORD s = sWORD(stride);
    std::memcpy(*block, &s, kStringArrayHeader);
  }
  return block;
}

sWORD NewRealArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_REAL, 0, n); }
sWORD NewIntegerArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_INTEGER, 0, n); }
sWORD NewLongArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_LONGINT, 0, n); }
sWORD NewDateArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_DATE, 0, n); }
sWORD NewLegacyTextArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_TEXT, 0, n); }
sWORD NewPictureArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_PICTURE, 0, n); }
sWORD NewPointerArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_POINTER, 0, n); }
sWORD NewStringArrayCell(ValueCell* c, sLONG w, sLONG n) { return NewArrayCell(c, VT_ARRAY_STRING, w, n); }
sWORD NewBooleanArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_BOOLEAN, 0, n); }
sWORD NewLong8ArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_LONG8, 0, n); }
sWORD NewBlobArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_BLOB, 0, n); }
sWORD NewTimeArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_TIME, 0, n); }
sWORD NewUnicodeTextArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_UNITEXT, 0, n); }
sWORD NewObjectArrayCell(ValueCell* c, sLONG n) { return NewArrayCell(c, VT_ARRAY_OBJECT, 0, n); }

sWORD NewTwoDimArrayCell(ValueCell* cell, uint8_t rowType, sLONG width) {
  cell->type = VT_UNDEFINED;
  Handle rows = NewHandleFilled(kRowElementWidth, 0);
  if (!rows) return kErrOutOfMemory;
  auto* row = reinterpret_cast<ValueCell*>(*rows);
  sWORD err = NewArrayCell(row, rowType, width, 0);
  if (err != 0) {
    DisposeHandleChecked(rows);
    return err;
  }
  cell->type = VT_ARRAY_2D;
  cell->u.array.count = 0;
  cell->u.array.block = rows;
  cell->u.array.selected = 0;
  return 0;
}

sWORD ResizeArrayCell(ValueCell* cell, uint8_t type, sLONG width, sLONG count, bool clearAll) {
  if (count < 0) return kErrBadCount;
  if (cell->type == VT_UNDEFINED) {
    uint8_t arrayType = type;
    if (!ArrayKindForType(&arrayType, width)) return kErrWrongKind;
    sWORD err = NewArrayCell(cell, arrayType, width, 0);
    return err != 0 ? err : InsertArrayElements(cell, 1, count);
  }
  if (!IsArrayValueType(cell->type)) return kErrWrongKind;
  if (type != VT_UNDEFINED) {
    uint8_t valueType = IsArrayValueType(type) ? ElementTypeOfArray(type) : type;
    if (!IsArrayCompatibleWithType(cell, valueType)) return kErrWrongKind;
  }
  sLONG current = cell->u.array.count;
  if (clearAll) {
    if (current > 0) {
      sWORD err = DeleteArrayElements(cell, 1, current);
      if (err != 0) return err;
    }
    return InsertArrayElements(cell, 1, count);
  }
  if (count > current) return InsertArrayElements(cell, current + 1, count - current);
  if (count < current) return DeleteArrayElements(cell, count + 1, current - count);
  return 0;
}

sWORD GrowBlockRounded(Handle block, sLONG8 size) {
  if (GetHandleSizeOrZero(block) >= size) return 0;
  sLONG8 step = size <= 511 ? 64 : size <= 102399 ? 1024 : 8192;
  // A block grown element by element takes a quarter more each time once past its first steps:
  // its copies then cost in proportion to what was added, not to its size times the number of
  // steps.
  const sLONG8 wanted = size > 4095 ? size + size / 4 : size;
  sLONG8 rounded = (wanted + step - 1) / step * step;
  if (rounded > vuzorere::kMaxHandleSize) rounded = size;
  return SetHandleSizeChecked(block, rounded);
}

sWORD InsertRawElements(sLONG width, Handle& block, sLONG* count, sLONG n, sLONG position, sLONG header) {
  sLONG8 newSize = sLONG8(width) * (sLONG8(*count) + n + 1) + header;
  if (newSize > vuzorere::kMaxHandleSize) {
    SetLastMemoryError(vuzorere::memFullErr);
    return kErrOutOfMemory;
  }
  if (!block) {
    block = NewHandleFilled(newSize, 0);
    if (!block) return kErrOutOfMemory;
    *count += n;
    return 0;
  }
  sWORD err = (*count > 0 || n == 1) ? GrowBlockRounded(block, newSize) : SetHandleSizeChecked(block, newSize);
  if (err != 0) return kErrOutOfMemory;
  char* base = *block + header;
  std::memmove(base + sLONG8(position + n) * width, base + sLONG8(position) * width,
               size_t(sLONG8(*count - position + 1) * width));
  std::memset(base + sLONG8(position) * width, 0, size_t(sLONG8(n) * width));
  *count += n;
  return 0;
}

sWORD DeleteRawElements(sLONG n, sLONG position, sLONG* count, sLONG width, Handle block, sLONG header) {
  if (position > *count || position < 1 || !block) return kErrOutOfRange;
  n = std::min(n, *count - position + 1);
  char* base = *block + header;
  if (position + n <= *count) {
    std::memmove(base + sLONG8(position) * width, base + sLONG8(position + n) * width,
                 size_t(sLONG8(*count - position - n + 1) * width));
  }
  *count -= n;
  SetHandleSizeChecked(block, sLONG8(width) * (*count + 1) + header);
  return 0;
}

sWORD InsertArrayElements(ValueCell* cell, sLONG position, sLONG n) {
  if (!IsArrayValueType(cell->type)) return kErrWrongKind;
  if (n < 0 || position < 0) return kErrBadCount;
  if (n == 0) return 0;
  ArrayPayload& arr = cell->u.array;
  // Element zero is never inserted: position 0 means before element 1.
  position = std::clamp(position, sLONG(1), arr.count + 1);
  if (sLONG8(arr.count) + n > 0x7FFFFFFE) {
    SetLastMemoryError(vuzorere::memFullErr);
    return kErrOutOfMemory;
  }
  switch (cell->type) {
    case VT_ARRAY_BOOLEAN: {
      if (!arr.block) return kErrOutOfMemory;
      if (GrowBlockRounded(arr.block, BooleanBlockSize(sLONG8(arr.count) + n)) != 0) return kErrOutOfMemory;
      for (sLONG i = arr.count; i >= position; --i) SetBit(cell, i + n, GetBit(cell, i));
      for (sLONG i = position; i < position + n; ++i) SetBit(cell, i, false);
      arr.count += n;
      return 0;
    }
    case VT_ARRAY_STRING: {
      sLONG stride = GetStringArrayStride(cell);
      if (stride <= 0) return kErrBadCount;
      return InsertRawElements(stride, arr.block, &arr.count, n, position, kStringArrayHeader);
    }
    case VT_ARRAY_2D: {
      if (!arr.block || ArrayLastStoredElement(cell) < 0) return kErrWrongKind;
      const ValueCell* row0 = RowElement(cell, 0);
      uint8_t rowType = row0->type;
      sLONG width = rowType == VT_ARRAY_STRING ? GetStringArrayStride(row0) - 1 : 0;
      sLONG elements = row0->u.array.count;
      sWORD err = InsertRawElements(kRowElementWidth, arr.block, &arr.count, n, position, 0);
      if (err != 0) return err;
      for (sLONG i = position; i < position + n; ++i) {
        ValueCell* row = RowElement(cell, i);
        err = NewArrayCell(row, rowType, width, 0);
        if (err == 0) err = InsertArrayElements(row, 1, elements);
        if (err != 0) {
          for (sLONG j = position; j <= i; ++j) ClearValueCell(RowElement(cell, j));
          DeleteRawElements(n, position, &arr.count, kRowElementWidth, arr.block, 0);
          return err;
        }
      }
      return 0;
    }
    default: {
      sWORD err = InsertRawElements(ArrayElementWidth(cell->type), arr.block, &arr.count, n, position, 0);
      if (err == 0 && cell->type == VT_ARRAY_UNITEXT) {
        for (sLONG i = position; i < position + n; ++i) UniTextElement(cell, i).tag = TakeTextTag();
      }
      return err;
    }
  }
}

sWORD InsertOrDeleteElements(ValueCell* cell, bool insert, sLONG position, sLONG count) {
  if (insert) return InsertArrayElements(cell, position, count);
  if (count == 0) return 0;
  return count < 1 ? sWORD(kErrBadCount) : position < 1 ? sWORD(kErrOutOfRange) : DeleteArrayElements(cell, position, count);
}

sWORD DeleteArrayElements(ValueCell* cell, sLONG position, sLONG n) {
  if (!IsArrayValueType(cell->type)) return kErrWrongKind;
  if (n == 0) return 0;
  if (n < 0) return kErrBadCount;
  ArrayPayload& arr = cell->u.array;
  if (position < 1 || position > arr.count || !arr.block) return kErrOutOfRange;
  n = std::min(n, arr.count - position + 1);
  ReleaseElements(cell, position, position + n - 1);
  switch (cell->type) {
    case VT_ARRAY_BOOLEAN: {
      for (sLONG i = position + n; i <= arr.count; ++i) SetBit(cell, i - n, GetBit(cell, i));
      arr.count -= n;
      SetHandleSizeChecked(arr.block, BooleanBlockSize(arr.count));
      return 0;
    }
    case VT_ARRAY_STRING:
      return DeleteRawElements(n, position, &arr.count, GetStringArrayStride(cell), arr.block, kStringArrayHeader);
    default:
      return DeleteRawElements(n, position, &arr.count, ArrayElementWidth(cell->type), arr.block, 0);
  }
}

void CompactArrayCell(ValueCell* cell) {
  if (!IsArrayValueType(cell->type) || !cell->u.array.block) return;
  sLONG8 count = cell->u.array.count;
  sLONG8 size;
  if (cell->type == VT_ARRAY_BOOLEAN) {
    size = BooleanBlockSize(count);
  } else if (cell->type == VT_ARRAY_STRING) {
    size = (count + 1) * GetStringArrayStride(cell) + kStringArrayHeader;
  } else {
    size = (count + 1) * ArrayElementWidth(cell->type);
  }
  if (GetHandleSizeOrZero(cell->u.array.block) > size) SetHandleSizeChecked(cell->u.array.block, size);
  if (cell->type == VT_ARRAY_2D) {
    sLONG last = ArrayLastStoredElement(cell);
    for (sLONG i = 0; i <= last; ++i) CompactArrayCell(RowElement(cell, i));
  }
}

void DisposeArrayContent(ValueCell* cell) {
  Handle block = cell->u.array.block;
  if (!block) return;
  if (cell->type == VT_ARRAY_2D) LockHandle(block);
  ReleaseElements(cell, 0, cell->u.array.count);
  if (cell->type == VT_ARRAY_2D) UnlockHandle(block);
  DisposeHandleChecked(block);
}

// --- reading -----------------------------------------------------------------------------------

sWORD GetArrayElementCell(const ValueCell* array, sLONG index, sLONG second, ValueCell* out, bool* owned,
                          bool integerFlag) {
  out->type = VT_UNDEFINED;
  if (owned) *owned = false;
  if (!IsArrayValueType(array->type)) return kErrWrongKind;
  if (!InRange(array, index)) return kErrOutOfRange;
  switch (array->type) {
    case VT_ARRAY_2D: {
      const ValueCell* row = RowElement(array, index);
      if (second == -1) {
        out->type = row->type;
        out->u.array = row->u.array;
        return 0;
      }
      return GetArrayElementCell(row, second, -1, out, owned, true);
    }
    case VT_ARRAY_REAL:
      out->u.real = Element<double>(array, kRealElementWidth, index);
      break;
    case VT_ARRAY_INTEGER:
      if (integerFlag) {
        out->u.integer = Element<sWORD>(array, kIntegerElementWidth, index);
        out->type = VT_INTEGER;
        return 0;
      }
      out->u.longint = Element<sWORD>(array, kIntegerElementWidth, index);
      out->type = VT_LONGINT;
      return 0;
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_TIME:
      out->u.longint = Element<sLONG>(array, kLongElementWidth, index);
      break;
    case VT_ARRAY_DATE:
      out->u.date = Element<DateRecord>(array, kDateElementWidth, index);
      break;
    case VT_ARRAY_TEXT:
      out->u.text = TextElement(array, index);
      break;
    case VT_ARRAY_PICTURE:
      out->u.picture = PictureElement(array, index);
      break;
    case VT_ARRAY_POINTER: {
      Handle block = NewHandleChecked(kPointerElementWidth);
      if (!block) return kErrOutOfMemory;
      std::memcpy(*block, ArrayElementAddress(array, kPointerElementWidth, index), kPointerElementWidth);
      out->u.pointer = block;
      if (owned) *owned = true;
      break;
    }
    case VT_ARRAY_STRING: {
      sLONG stride = GetStringArrayStride(array);
      const uint8_t* e = StringElement(array, stride, index);
      sLONG length = std::min<sLONG>({e[0], stride - 1, 255});
      out->u.fixedString.declaredLength = sWORD(stride);
      out->u.fixedString.string[0] = uint8_t(length);
      std::memcpy(out->u.fixedString.string + 1, e + 1, size_t(length));
      break;
    }
    case VT_ARRAY_BOOLEAN:
      out->u.boolean = GetBit(array, index);
      break;
    case VT_ARRAY_LONG8:
      out->u.long8 = Element<sLONG8>(array, kLong8ElementWidth, index);
      break;
    case VT_ARRAY_BLOB:
      out->u.blob = BlobElement(array, index);
      break;
    case VT_ARRAY_UNITEXT:
      out->u.unitext = UniTextElement(array, index);
      break;
    case VT_ARRAY_OBJECT:
      out->u.object = ObjectElement(array, index);
      break;
    default:
      return kErrWrongKind;
  }
  out->type = ElementTypeOfArray(array->type);
  return 0;
}

bool GetBooleanElement(const ValueCell* array, sLONG index) {
  return array->type == VT_ARRAY_BOOLEAN && InRange(array, index) && GetBit(array, index);
}

void GetDateElement(const ValueCell* array, sLONG index, DateRecord* out) {
  if (array->type == VT_ARRAY_DATE && InRange(array, index)) *out = Element<DateRecord>(array, kDateElementWidth, index);
}

sLONG GetLongElement(const ValueCell* array, sLONG index) {
  if (!InRange(array, index)) return 0;
  switch (array->type) {
    case VT_ARRAY_REAL: {
      double d = Element<double>(array, kRealElementWidth, index);
      // Truncated toward zero, kept within 32 bits.
      if (!(d > -2147483649.0)) return d != d ? 0 : INT32_MIN;
      if (!(d < 2147483648.0)) return INT32_MAX;
      return sLONG(d);
    }
    case VT_ARRAY_INTEGER:
      return Element<sWORD>(array, kIntegerElementWidth, index);
    case VT_ARRAY_LONGINT:
      return Element<sLONG>(array, kLongElementWidth, index);
    default:
      return 0;
  }
}

double GetRealElement(const ValueCell* array, sLONG index) {
  if (!InRange(array, index)) return 0.0;
  if (array->type == VT_ARRAY_REAL) return Element<double>(array, kRealElementWidth, index);
  return GetLongElement(array, index);
}

sWORD GetTextElement(const ValueCell* array, sLONG index, VString& out) {
  out.Clear();
  if (array->type == VT_ARRAY_UNITEXT) {
    if (!InRange(array, index)) return kErrOutOfRange;
    TextPayloadToString(&UniTextElement(array, index), out);
    return 0;
  }
  std::string bytes;
  sWORD err = TextElementBytes(array, index, bytes);
  if (err != 0) return err;
  if (!MacStringToVString(bytes.data(), sLONG(bytes.size()), out)) {
    out.Clear();
    return kErrOutOfMemory;
  }
  return 0;
}

sWORD GetTextElementBytes(Handle block, const ValueCell* array, sLONG index) {
  std::string bytes;
  sWORD err = TextElementBytes(array, index, bytes);
  if (err != 0) return err;
  if (SetHandleSizeChecked(block, sLONG8(bytes.size())) != 0) return kErrOutOfMemory;
  if (!bytes.empty()) std::memcpy(*block, bytes.data(), bytes.size());
  return 0;
}

sWORD GetTextElementPString(const ValueCell* array, sLONG index, uint8_t* buffer, sLONG capacity) {
  if (array->type == VT_ARRAY_STRING) return GetStringElementPString(array, index, buffer, capacity);
  if (array->type == VT_ARRAY_UNITEXT) {
    if (!InRange(array, index)) return kErrOutOfRange;
    VString s;
    TextPayloadToString(&UniTextElement(array, index), s);
    VStringToMacString(s, buffer, capacity);
    return 0;
  }
  std::string bytes;
  sWORD err = TextElementBytes(array, index, bytes);
  if (err != 0) return err;
  CopyBytesToPString(bytes.data(), sLONG(bytes.size()), buffer, capacity, true);
  return 0;
}

sWORD GetStringElementPString(const ValueCell* array, sLONG index, uint8_t* buffer, sLONG capacity) {
  if (array->type != VT_ARRAY_STRING) return kErrWrongKind;
  if (!InRange(array, index)) return kErrOutOfRange;
  const uint8_t* e = StringElement(array, GetStringArrayStride(array), index);
  CopyBytesToPString(e + 1, e[0], buffer, capacity, true);
  return 0;
}

// --- writing -----------------------------------------------------------------------------------

void StoreNumberElement(ValueCell* array, sLONG index, uint8_t type, double real, sLONG longint) {
  if (array->type == VT_ARRAY_REAL) {
    Element<double>(array, kRealElementWidth, index) = type == VT_REAL ? real : double(longint);
  } else {
    Element<sLONG>(array, kLongElementWidth, index) = type == VT_REAL ? RoundRealToLong(real) : longint;
  }
}

sWORD SetArrayElementFromCell(ValueCell* array, sLONG index, sLONG second, ValueCell* value, sLONG flags) {
  bool take = (flags & kAssignTake) != 0;
  if (!IsArrayValueType(array->type)) return kErrWrongKind;
  if (!InRange(array, index)) return kErrOutOfRange;
  if (array->type == VT_ARRAY_2D) {
    ValueCell* row = RowElement(array, index);
    if (second != -1) return SetArrayElementFromCell(row, second, -1, value, flags);
    if (CellsHaveSameDeclaredKind(row, value)) {
      if (row->u.array.block == value->u.array.block) {
        row->u.array.count = value->u.array.count;
        row->u.array.selected = value->u.array.selected;
      } else if (take) {
        DisposeValueCellContent(row);
        CopyValueCellRaw(value, row);
        value->type = VT_UNDEFINED;
      } else if (!CopyValueCell(value, row)) {
        return kErrOutOfMemory;
      }
      return 0;
    }
    if (!(flags & kAssignConvert) || !IsArrayValueType(value->type)) return kErrWrongKind;
    sWORD err = CopyArrayByElements(value, row);
    if (take) ClearValueCell(value);
    return err;
  }

  // Numbers into arrays of reals or longints, the most frequent element writes, as the
  // conversion below would make them, without its cell.
  const bool number = value->type == VT_REAL || value->type == VT_LONGINT;
  if (number && (array->type == VT_ARRAY_REAL || array->type == VT_ARRAY_LONGINT) &&
      ((flags & kAssignConvert) || value->type == ElementTypeOfArray(array->type))) {
    StoreNumberElement(array, index, value->type, value->type == VT_REAL ? value->u.real : 0,
                       value->type == VT_LONGINT ? value->u.longint : 0);
    if (take) ClearValueCell(value);
    return 0;
  }

  uint8_t elementType = ElementTypeOfArray(array->type);
  ValueCell converted;
  converted.type = VT_UNDEFINED;
  ValueCell* v = value;
  bool sameKind = value->type == elementType || (elementType == VT_PICTURE && value->type == VT_PICTURE_OLD);
  if (!sameKind) {
    if (!(flags & kAssignConvert)) return kErrWrongKind;
    sLONG width = array->type == VT_ARRAY_STRING ? GetStringArrayStride(array) - 1 : 0;
    if (!ConvertValueCellToType(value, &converted, elementType, width, flags)) return kErrWrongKind;
    v = &converted;
  }
  // From here on a taken value is consumed in every case; a conversion cell always goes.
  bool takeV = take && v == value;
  sWORD err = 0;
  switch (array->type) {
    case VT_ARRAY_REAL:
      Element<double>(array, kRealElementWidth, index) = v->u.real;
      break;
    case VT_ARRAY_INTEGER:
      Element<sWORD>(array, kIntegerElementWidth, index) = v->u.integer;
      break;
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_TIME:
      Element<sLONG>(array, kLongElementWidth, index) = v->u.longint;
      break;
    case VT_ARRAY_DATE:
      Element<DateRecord>(array, kDateElementWidth, index) = v->u.date;
      break;
    case VT_ARRAY_LONG8:
      Element<sLONG8>(array, kLong8ElementWidth, index) = v->u.long8;
      break;
    case VT_ARRAY_BOOLEAN:
      SetBit(array, index, v->u.boolean != 0);
      break;
    case VT_ARRAY_TEXT: {
      LegacyTextPayload& e = TextElement(array, index);
      if (e.block == v->u.text.block) {
        e.length = v->u.text.length;
        if (takeV) v->type = VT_UNDEFINED;  // the element already owns this block
      } else if (takeV) {
        DisposeHandleChecked(e.block);
        e = v->u.text;
        v->type = VT_UNDEFINED;
      } else if (!SetLegacyTextFrom(&e, &v->u.text)) {
        err = kErrOutOfMemory;
      }
      break;
    }
    case VT_ARRAY_BLOB: {
      BlobPayload& e = BlobElement(array, index);
      if (e.block == v->u.blob.block) {
        e.size = v->u.blob.size;
        if (takeV) v->type = VT_UNDEFINED;
      } else if (takeV) {
        DisposeHandleChecked(e.block);
        e = v->u.blob;
        v->type = VT_UNDEFINED;
      } else {
        sLONG8 size = GetHandleSizeOrZero(v->u.blob.block);
        if (size == 0) {
          DisposeHandleAndClear(e.block);
          e.size = 0;
        } else if (e.block ? ResizeHandleIfNeeded(e.block, size) == 0 : (e.block = NewHandleChecked(size)) != nullptr) {
          std::memcpy(*e.block, *v->u.blob.block, size_t(size));
          e.size = nexa::uLONG(size);
        } else {
          err = kErrOutOfMemory;
        }
      }
      break;
    }
    case VT_ARRAY_PICTURE: {
      nexa::VPicture*& e = PictureElement(array, index);
      nexa::VPicture* p = v->type == VT_PICTURE ? v->u.picture : nullptr;
      if (e && p && e->IsSamePictData(p)) {
        if (takeV && e == p) v->type = VT_UNDEFINED;
        break;
      }
      if (takeV) {
        delete e;
        e = p ? p : new nexa::VPicture;
        if (p) v->type = VT_UNDEFINED;
      } else {
        if (!e) e = new nexa::VPicture;
        if (p) {
          e->FromVPicture_Retain(*p, false, false);
        } else {
          e->Clear();
        }
      }
      break;
    }
    case VT_ARRAY_POINTER: {
      char* e = ArrayElementAddress(array, kPointerElementWidth, index);
      Handle ref = v->u.pointer;
      if (ref && GetHandleSizeOrZero(ref) >= kPointerElementWidth) {
        std::memcpy(e, *ref, kPointerElementWidth);
      } else {
        std::memset(e, 0, kPointerElementWidth);
      }
      break;
    }
    case VT_ARRAY_STRING: {
      const uint8_t* p = v->u.fixedString.string;
      StoreStringElement(array, GetStringArrayStride(array), index, p + 1, p[0], true);
      break;
    }
    case VT_ARRAY_UNITEXT: {
      TextPayload& e = UniTextElement(array, index);
      if (take && v == value && e.buffer != v->u.unitext.buffer) {
        // Handed over: the element keeps the value's reference instead of taking one of its own.
        ReleaseTextPayload(&e);
        e.buffer = v->u.unitext.buffer;
        e.length = v->u.unitext.length;
        e.capacity = v->u.unitext.capacity;
        value->type = VT_UNDEFINED;
      } else {
        AssignTextPayload(&e, &v->u.unitext);
      }
      break;
    }
    case VT_ARRAY_OBJECT: {
      nexa::VJSONObject*& e = ObjectElement(array, index);
      if (e != v->u.object) {
        if (v->u.object) v->u.object->Retain();
        nexa::VJSONObject* old = e;
        e = v->u.object;
        if (old) old->Release();
      }
      break;
    }
    default:
      err = kErrWrongKind;
  }
  if (v != value) ClearValueCell(v);
  if (take) ClearValueCell(value);
  return err;
}

bool SetPictureElement(ValueCell* array, sLONG index, const nexa::VPicture* picture) {
  if (array->type != VT_ARRAY_PICTURE || !InRange(array, index)) return false;
  nexa::VPicture*& e = PictureElement(array, index);
  if (!e) e = new nexa::VPicture;
  if (picture) {
    e->FromVPicture_Retain(*picture, false, false);
  } else {
    e->Clear();
  }
  return true;
}

namespace {

bool SetTextElementBytes(ValueCell* array, sLONG index, const void* bytes, sLONG count) {
  if (!InRange(array, index)) return false;
  switch (array->type) {
    case VT_ARRAY_TEXT: {
      Handle block = nullptr;
      if (count > 0) {
        block = NewHandleChecked(count);
        if (!block) return false;
        std::memcpy(*block, bytes, size_t(count));
      }
      LegacyTextPayload& e = TextElement(array, index);
      DisposeHandleChecked(e.block);
      MakeLegacyTextPayload(block, &e);
      return true;
    }
    case VT_ARRAY_STRING:
      StoreStringElement(array, GetStringArrayStride(array), index, bytes, count, false);
      return true;
    case VT_ARRAY_UNITEXT: {
      VString s;
      if (!MacStringToVString(bytes, count, s)) return false;
      TextPayload& e = UniTextElement(array, index);
      ReleaseTextPayload(&e);
      InitTextPayload(&e, s);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool SetTextElementFromPString(ValueCell* array, sLONG index, const uint8_t* pstring) {
  return SetTextElementBytes(array, index, pstring + 1, pstring[0]);
}

bool SetTextElementFromHandle(ValueCell* array, sLONG index, Handle text) {
  sLONG size = sLONG(GetHandleSizeOrZero(text));
  return SetTextElementBytes(array, index, size ? *text : nullptr, size);
}

bool SetTextElementFromString(ValueCell* array, sLONG index, const VString& text) {
  if (array->type == VT_ARRAY_UNITEXT) {
    if (!InRange(array, index)) return false;
    TextPayload& e = UniTextElement(array, index);
    ReleaseTextPayload(&e);
    InitTextPayload(&e, text);
    return true;
  }
  std::string bytes;
  if (array->type == VT_ARRAY_STRING) {
    uint8_t p[256];
    VStringToMacString(text, p, sizeof p);
    bytes.assign(reinterpret_cast<char*>(p + 1), p[0]);
  } else if (!VStringToMacBytes(text, bytes)) {
    return false;
  }
  return SetTextElementBytes(array, index, bytes.data(), sLONG(bytes.size()));
}

// --- appending ---------------------------------------------------------------------------------

sWORD AppendRealElement(ValueCell* a, double v) {
  if (a->type == VT_ARRAY_LONG8) return kErrWrongKind;
  return AppendNumber(a, v, 0, true);
}

sWORD AppendLongElement(ValueCell* a, sLONG v) {
  if (a->type == VT_ARRAY_LONG8) return kErrWrongKind;
  return AppendNumber(a, 0, v, false);
}

sWORD AppendIntegerElement(ValueCell* a, sWORD v) {
  if (a->type == VT_ARRAY_LONG8 || a->type == VT_ARRAY_TIME) return kErrWrongKind;
  return AppendNumber(a, 0, v, false);
}

sWORD AppendLong8Element(ValueCell* a, sLONG8 v) {
  if (a->type == VT_ARRAY_TIME) return kErrWrongKind;
  // Narrow kinds keep the low bits.
  if (a->type == VT_ARRAY_INTEGER || a->type == VT_ARRAY_LONGINT) return AppendNumber(a, 0, sLONG(uint32_t(v)), false);
  return AppendNumber(a, 0, v, false);
}

sWORD AppendBooleanElement(ValueCell* a, bool v) {
  if (a->type == VT_ARRAY_TIME || a->type == VT_ARRAY_LONG8) return kErrWrongKind;
  return AppendNumber(a, 0, v ? 1 : 0, false);
}

sWORD AppendTimeElement(ValueCell* a, sLONG seconds) {
  if (a->type != VT_ARRAY_TIME && a->type != VT_ARRAY_LONGINT) return kErrWrongKind;
  return AppendNumber(a, 0, seconds, false);
}

sWORD AppendDateElement(ValueCell* a, const DateRecord& date) {
  if (a->type != VT_ARRAY_DATE) return kErrWrongKind;
  sWORD err = AppendSlot(a);
  if (err == 0) Element<DateRecord>(a, kDateElementWidth, a->u.array.count) = date;
  return err;
}

sWORD AppendPictureElement(ValueCell* a, const nexa::VPicture* picture) {
  if (a->type != VT_ARRAY_PICTURE) return kErrWrongKind;
  sWORD err = AppendSlot(a);
  if (err == 0 && picture) {
    auto* copy = new nexa::VPicture;
    copy->FromVPicture_Retain(*picture, false, false);
    PictureElement(a, a->u.array.count) = copy;
  }
  return err;
}

sWORD AppendBlobElement(ValueCell* a, Handle data) {
  if (a->type == VT_ARRAY_PICTURE) {
    nexa::VPicture picture;
    sLONG8 size = GetHandleSizeOrZero(data);
    if (size > 0) picture.FromPtr(*data, nexa::VSize(size));
    return AppendPictureElement(a, &picture);
  }
  if (a->type != VT_ARRAY_BLOB) return kErrWrongKind;
  Handle copy = nullptr;
  if (DuplicateHandleChecked(data, copy) != 0) return kErrOutOfMemory;
  sWORD err = AppendSlot(a);
  if (err != 0) {
    DisposeHandleChecked(copy);
    return err;
  }
  BlobElement(a, a->u.array.count) = BlobPayload{nexa::uLONG(GetHandleSizeOrZero(copy)), copy};
  return 0;
}

sWORD AppendPointerElement(ValueCell* a, const void* reference42) {
  if (a->type != VT_ARRAY_POINTER) return kErrWrongKind;
  sWORD err = AppendSlot(a);
  if (err == 0 && reference42) {
    std::memcpy(ArrayElementAddress(a, kPointerElementWidth, a->u.array.count), reference42, kPointerElementWidth);
  }
  return err;
}

sWORD AppendObjectElement(ValueCell* a, nexa::VJSONObject* object) {
  if (a->type != VT_ARRAY_OBJECT) return kErrWrongKind;
  sWORD err = AppendSlot(a);
  if (err == 0) {
    if (object) object->Retain();
    ObjectElement(a, a->u.array.count) = object;
  }
  return err;
}

sWORD AppendTextElement(ValueCell* a, const VString& text) { return AppendAnyText(a, text); }

sWORD AppendTextPayloadElement(ValueCell* a, const TextPayload* text) {
  VString s;
  TextPayloadToString(text, s);
  return AppendAnyText(a, s);
}

sWORD AppendTextElementPString(ValueCell* a, const uint8_t* pstring) {
  return AppendTextElementChars(a, pstring + 1, pstring[0]);
}

sWORD AppendTextElementChars(ValueCell* a, const void* bytes, sLONG count) {
  switch (a->type) {
    case VT_ARRAY_TEXT:
      return AppendLegacyBytes(a, bytes, count);
    case VT_ARRAY_STRING:
      return AppendStringBytes(a, bytes, count);
    case VT_ARRAY_UNITEXT: {
      VString s;
      if (!MacStringToVString(bytes, count, s)) return kErrOutOfMemory;
      return AppendUniText(a, s);
    }
    default:
      return kErrWrongKind;
  }
}

sWORD AppendValueCellToArray(ValueCell* array, const ValueCell* value) {
  switch (value->type) {
    case VT_STRING:
      return AppendTextElementPString(array, value->u.string);
    case VT_FIXED_STRING:
      return AppendTextElementPString(array, value->u.fixedString.string);
    case VT_REAL:
      return AppendRealElement(array, value->u.real);
    case VT_TEXT: {
      sLONG n = LegacyTextLength(&value->u.text);
      return AppendTextElementChars(array, n ? *value->u.text.block : nullptr, n);
    }
    case VT_DATE:
      return AppendDateElement(array, value->u.date);
    case VT_BOOLEAN:
      return AppendBooleanElement(array, value->u.boolean != 0);
    case VT_INTEGER:
      return AppendIntegerElement(array, value->u.integer);
    case VT_LONGINT:
      return AppendLongElement(array, value->u.longint);
    case VT_PICTURE:
      return AppendPictureElement(array, value->u.picture);
    case VT_TIME:
      return AppendTimeElement(array, value->u.time);
    case VT_POINTER: {
      uint8_t nil[kPointerElementWidth] = {};
      Handle ref = value->u.pointer;
      bool whole = ref && GetHandleSizeOrZero(ref) >= kPointerElementWidth;
      return AppendPointerElement(array, whole ? static_cast<const void*>(*ref) : nil);
    }
    case VT_LONG8:
      return AppendLong8Element(array, value->u.long8);
    case VT_BLOB:
      return AppendBlobElement(array, value->u.blob.block);
    case VT_UNITEXT:
      return AppendTextPayloadElement(array, &value->u.unitext);
    case VT_OBJECT:
      return AppendObjectElement(array, value->u.object);
    default:
      return kErrWrongKind;
  }
}
