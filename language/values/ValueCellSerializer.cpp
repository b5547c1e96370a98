#include "language/values/ValueCellSerializer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "language/values/ArrayCells.h"
#include "language/values/ExtendedReal.h"
#include "language/values/HandleBufferIO.h"
#include "language/values/LegacyText.h"
#include "language/values/ObjectJSONText.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "runtime/LegacyUtilities.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uLONG;

namespace {

constexpr sWORD kMemFull = vuzorere::memFullErr;
// A failed write of an object that has no JSON text.
constexpr sWORD kErrObjectText = kErrNotStored;

// Fails the buffer as a read past the data would.
sWORD FailPastEnd(HandleBuffer* buffer) {
  if (!buffer->error) buffer->error = kErrReadPastEnd;
  return buffer->error;
}

sWORD FailMemory(HandleBuffer* buffer) {
  if (!buffer->error) buffer->error = GetLastMemoryError() ? GetLastMemoryError() : kMemFull;
  return buffer->error;
}

// True when `count` items of at least `minBytes` each can still be in the data.
bool CanHold(const HandleBuffer* buffer, sLONG8 count, sLONG8 minBytes) {
  return count >= 0 && count * minBytes <= HandleBufferRemaining(buffer);
}

// Reads `size` bytes into a new handle; null on error (recorded in the buffer).
Handle ReadIntoNewHandle(HandleBuffer* buffer, sLONG size) {
  if (!CanHold(buffer, size, 1)) {
    FailPastEnd(buffer);
    return nullptr;
  }
  Handle h = NewHandleChecked(size);
  if (!h) {
    FailMemory(buffer);
    return nullptr;
  }
  if (HandleBufferRead(buffer, *h, size) != 0) {
    DisposeHandleChecked(h);
    return nullptr;
  }
  return h;
}

void SwapWordsIf(bool swap, void* data, sLONG count) {
  if (!swap) return;
  auto* p = static_cast<uint8_t*>(data);
  for (sLONG i = 0; i < count; ++i) std::swap(p[2 * i], p[2 * i + 1]);
}

// --- legacy text ---

sWORD WriteLegacyText(HandleBuffer* buffer, const LegacyTextPayload* text) {
  sLONG8 length = LegacyTextLength(text);
  sLONG8 stored = GetHandleSizeOrZero(text->block);
  if (length > stored) length = stored;  // never read past the block
  if (length < 32768) {
    HandleBufferAppendWord(buffer, sWORD(length));
  } else {
    HandleBufferAppendWord(buffer, -1);
    HandleBufferAppendLong(buffer, sLONG(length));
  }
  if (length > 0) HandleBufferAppend(buffer, *text->block, sLONG(length));
  return buffer->error;
}

sWORD ReadLegacyText(HandleBuffer* buffer, LegacyTextPayload* text) {
  *text = LegacyTextPayload{0, nullptr};
  sWORD err = 0;
  sLONG length = HandleBufferReadWord(buffer, &err);
  if (err == 0 && length < 0) length = HandleBufferReadLong(buffer, &err);
  if (err != 0) return err;
  if (length < 0) return FailPastEnd(buffer);
  Handle block = nullptr;
  if (length > 0 && !(block = ReadIntoNewHandle(buffer, length))) return buffer->error;
  MakeLegacyTextPayload(block, text);
  return 0;
}

// --- pictures ---

sWORD WritePicture(HandleBuffer* buffer, const nexa::VPicture* picture) {
  if (!picture) return HandleBufferAppendLong(buffer, 0);
  std::vector<uint8_t> blob;
  if (picture->SaveToBlob(blob) != nexa::VE_OK) return FailMemory(buffer);
  HandleBufferAppendLong(buffer, sLONG(blob.size()));
  return HandleBufferAppend(buffer, blob.data(), sLONG(blob.size()));
}

// `pictWords`: how many leading 16-bit words of a Macintosh PICT to byte-reverse when swapping.
sWORD ReadPicture(HandleBuffer* buffer, nexa::VPicture** picture, sLONG pictWords) {
  *picture = nullptr;
  sWORD err = 0;
  sLONG count = HandleBufferReadLong(buffer, &err);
  if (err != 0) return err;
  if (count == 0) return 0;
  if (count < 0) return FailPastEnd(buffer);
  Handle h = ReadIntoNewHandle(buffer, count);
  if (!h) return buffer->error;
  auto* p = new nexa::VPicture;
  if (nexa::VPicture::IsVPictureData(*h, nexa::VSize(count))) {
    p->ReadFromBlob(*h, nexa::VSize(count));
  } else {
    SwapWordsIf(buffer->swap != 0, *h, std::min(pictWords, count / 2));
    p->FromPtr(*h, nexa::VSize(count));
  }
  DisposeHandleChecked(h);
  *picture = p;
  return 0;
}

// --- BLOB ---

sWORD WriteBlob(HandleBuffer* buffer, const BlobPayload* blob) {
  sLONG8 size = std::min<sLONG8>(blob->size, GetHandleSizeOrZero(blob->block));
  HandleBufferAppendLong(buffer, sLONG(size));
  if (size > 0) {
    LockHandle(blob->block);
    HandleBufferAppend(buffer, *blob->block, sLONG(size));
    UnlockHandle(blob->block);
  }
  return buffer->error;
}

sWORD ReadBlob(HandleBuffer* buffer, BlobPayload* blob) {
  *blob = BlobPayload{0, nullptr};
  sWORD err = 0;
  sLONG size = HandleBufferReadLong(buffer, &err);
  if (err != 0 || size == 0) return err;
  if (size < 0) return FailPastEnd(buffer);
  Handle h = ReadIntoNewHandle(buffer, size);
  if (!h) return buffer->error;
  *blob = BlobPayload{uLONG(size), h};
  return 0;
}

// --- pointers ---

sWORD WritePointer(HandleBuffer* buffer, Handle pointer) {
  if (IsEmptyPointerReference(pointer) || GetHandleSizeOrZero(pointer) < kPointerElementWidth) {
    HandleBufferAppendByte(buffer, 0);
    HandleBufferAppendWord(buffer, 0);
    return HandleBufferAppendWord(buffer, 0);
  }
  VariableReference r;
  std::memcpy(&r, *pointer, sizeof r);
  if (r.isVariable) {
    uint8_t name[32];
    CopyPString(r.u.variable.name, name, sizeof name);
    HandleBufferAppendByte(buffer, 1);
    HandleBufferAppendByte(buffer, r.scope);
    HandleBufferAppendLong(buffer, r.u.variable.elementIndex);
    return HandleBufferAppendPString(buffer, name);
  }
  HandleBufferAppendByte(buffer, 0);
  HandleBufferAppendWord(buffer, r.u.field.field);
  return HandleBufferAppendWord(buffer, r.u.field.table);
}

sWORD ReadPointer(HandleBuffer* buffer, Handle* pointer) {
  *pointer = nullptr;
  sWORD err = 0;
  uint8_t flag = HandleBufferReadByte(buffer, &err);
  if (err != 0) return err;
  VariableReference r;
  ClearVariableReference(&r);
  if (flag) {
    uint8_t scope = HandleBufferReadByte(buffer, &err);
    sLONG index = HandleBufferReadLong(buffer, &err);
    uint8_t name[256];
    if (err == 0) err = HandleBufferReadPString(buffer, name);
    if (err != 0) return err;
    if (name[0] < 1 || name[0] > kMaxVariableNameLength) return 0;
    r.isVariable = 1;
    r.scope = scope;
    r.u.variable.elementIndex = index;
    std::memcpy(r.u.variable.name, name, size_t(name[0]) + 1);
  } else {
    sWORD field = HandleBufferReadWord(buffer, &err);
    sWORD table = HandleBufferReadWord(buffer, &err);
    if (err != 0) return err;
    r.u.field.field = field;
    r.u.field.table = table;
  }
  Handle h = NewHandleChecked(sizeof r);
  if (h) std::memcpy(*h, &r, sizeof r);
  *pointer = h;  // without memory the pointer is merely left empty
  return 0;
}

// --- arrays ---

// The least number of bytes one element takes in the data.
sLONG MinElementBytes(uint8_t type) {
  switch (type) {
    case VT_ARRAY_2D:
      return 1;
    case VT_ARRAY_REAL:
      return kExtendedSize;
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_TEXT:
      return 2;
    case VT_ARRAY_DATE:
      return 6;
    default:
      return 4;  // 16, 32 and the 32-bit counts of 19, 31, 34, 39
  }
}

sWORD WriteArray(HandleBuffer* buffer, const ValueCell* cell, const VDBLanguageContext* context) {
  const ArrayPayload& arr = cell->u.array;
  sLONG n = arr.count;
  HandleBufferAppendLong(buffer, n);
  HandleBufferAppendLong(buffer, sLONG(arr.selected));
  bool swap = buffer->swap != 0;
  switch (cell->type) {
    case VT_ARRAY_2D:
      for (sLONG i = 0; i <= n && buffer->error == 0; ++i) {
        sWORD err = WriteValueCell(buffer, RowElement(cell, i), context);
        if (err != 0) return err;
      }
      break;
    case VT_ARRAY_REAL:
      for (sLONG i = 0; i <= n; ++i) {
        uint8_t ext[kExtendedSize];
        double d;
        std::memcpy(&d, ArrayElementAddress(cell, kRealElementWidth, i), sizeof d);
        DoubleToExtended(d, ext);
        HandleBufferAppend(buffer, ext, kExtendedSize);
      }
      break;
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_TIME: {
      // One copy of the whole block, swapped in the buffer so that the cell stays as it is.
      sLONG width = ArrayElementWidth(cell->type);
      sLONG start = buffer->length;
      if (HandleBufferAppend(buffer, *arr.block, (n + 1) * width) != 0) break;
      if (swap) {
        char* p = *buffer->handle + start;
        for (sLONG i = 0; i <= n; ++i, p += width) std::reverse(p, p + width);
      }
      break;
    }
    case VT_ARRAY_DATE:
      for (sLONG i = 0; i <= n; ++i) {
        DateRecord d;
        std::memcpy(&d, ArrayElementAddress(cell, kDateElementWidth, i), sizeof d);
        HandleBufferAppendWord(buffer, d.day);
        HandleBufferAppendWord(buffer, d.month);
        HandleBufferAppendWord(buffer, d.year);
      }
      break;
    case VT_ARRAY_TEXT:
      for (sLONG i = 0; i <= n; ++i) WriteLegacyText(buffer, &TextElement(cell, i));
      break;
    case VT_ARRAY_PICTURE:
      for (sLONG i = 0; i <= n; ++i) WritePicture(buffer, PictureElement(cell, i));
      break;
    case VT_ARRAY_STRING: {
      sLONG stride = GetStringArrayStride(cell);
      HandleBufferAppendWord(buffer, sWORD(stride));
      HandleBufferAppend(buffer, *arr.block + kStringArrayHeader, stride * (n + 1));
      break;
    }
    case VT_ARRAY_BOOLEAN:
      HandleBufferAppend(buffer, *arr.block, (n + 8) / 8);
      break;
    case VT_ARRAY_BLOB:
      for (sLONG i = 0; i <= n && buffer->error == 0; ++i) WriteBlob(buffer, &BlobElement(cell, i));
      break;
    case VT_ARRAY_UNITEXT:
      for (sLONG i = 0; i <= n; ++i) WriteUnicodeString(buffer, &UniTextElement(cell, i));
      break;
    case VT_ARRAY_OBJECT:
      for (sLONG i = 0; i <= n; ++i) {
        sWORD err = WriteObjectAsJSON(buffer, ObjectElement(cell, i), context);
        if (err != 0) return err;
      }
      break;
  }
  return buffer->error;
}

sWORD ReadArray(HandleBuffer* buffer, ValueCell* cell, uint8_t type) {
  sWORD err = 0;
  sLONG n = HandleBufferReadLong(buffer, &err);
  sLONG selected = HandleBufferReadLong(buffer, &err);
  if (err != 0) return err;
  sLONG stride = 0;
  sLONG8 size;
  if (type == VT_ARRAY_STRING) {
    stride = HandleBufferReadWord(buffer, &err);
    if (err != 0) return err;
    // Strides are even, from 2 (width 1) to 256 (width 255).
    if (stride < 2 || stride > 256 || stride % 2 != 0) return FailPastEnd(buffer);
    if (!CanHold(buffer, sLONG8(n) + 1, stride)) return FailPastEnd(buffer);
    size = (sLONG8(n) + 1) * stride + kStringArrayHeader;
  } else if (type == VT_ARRAY_BOOLEAN) {
    if (n < 0 || (sLONG8(n) + 8) / 8 > HandleBufferRemaining(buffer)) return FailPastEnd(buffer);
    size = std::max<sLONG8>((sLONG8(n) + 8) / 8, std::max<sLONG8>(4, (sLONG8(n) + 16) / 16 * 2));
  } else {
    if (!CanHold(buffer, sLONG8(n) + 1, MinElementBytes(type))) return FailPastEnd(buffer);
    size = (sLONG8(n) + 1) * ArrayElementWidth(type);
  }
  if (size > vuzorere::kMaxHandleSize) return FailPastEnd(buffer);
  Handle block = NewHandleFilled(size, 0);
  if (!block) return FailMemory(buffer);
  if (type == VT_ARRAY_STRING) {
    sWORD s = sWORD(stride);
    std::memcpy(*block, &s, 2);
  }
  cell->type = type;
  cell->u.array.count = n;
  cell->u.array.block = block;
  cell->u.array.selected = sWORD(selected);
  bool swap = buffer->swap != 0;
  switch (type) {
    case VT_ARRAY_2D:
      for (sLONG i = 0; i <= n && err == 0; ++i) {
        ValueCell row;
        err = ReadValueCell(buffer, &row);
        if (err != 0) break;
        // Rows hold one-dimensional arrays only.
        if (!IsArrayValueType(row.type) || row.type == VT_ARRAY_2D) {
          ClearValueCell(&row);
          err = FailPastEnd(buffer);
          break;
        }
        CopyValueCellRaw(&row, RowElement(cell, i));
      }
      break;
    case VT_ARRAY_REAL:
      for (sLONG i = 0; i <= n && err == 0; ++i) {
        uint8_t ext[kExtendedSize];
        err = HandleBufferRead(buffer, ext, kExtendedSize);
        double d = 0;
        ExtendedToDouble(ext, &d);
        std::memcpy(ArrayElementAddress(cell, kRealElementWidth, i), &d, sizeof d);
      }
      break;
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_TIME: {
      sLONG width = ArrayElementWidth(type);
      err = HandleBufferRead(buffer, *block, (n + 1) * width);
      if (err == 0 && swap) {
        char* p = *block;
        for (sLONG i = 0; i <= n; ++i, p += width) std::reverse(p, p + width);
      }
      break;
    }
    case VT_ARRAY_DATE:
      for (sLONG i = 0; i <= n && err == 0; ++i) {
        DateRecord d;
        d.day = HandleBufferReadWord(buffer, &err);
        d.month = HandleBufferReadWord(buffer, &err);
        d.year = HandleBufferReadWord(buffer, &err);
        std::memcpy(ArrayElementAddress(cell, kDateElementWidth, i), &d, sizeof d);
      }
      break;
    case VT_ARRAY_TEXT:
      for (sLONG i = 0; i <= n && err == 0; ++i) err = ReadLegacyText(buffer, &TextElement(cell, i));
      break;
    case VT_ARRAY_PICTURE:
      for (sLONG i = 0; i <= n && err == 0; ++i) err = ReadPicture(buffer, &PictureElement(cell, i), 1);
      break;
    case VT_ARRAY_STRING:
      err = HandleBufferRead(buffer, *block + kStringArrayHeader, stride * (n + 1));
      break;
    case VT_ARRAY_BOOLEAN:
      err = HandleBufferRead(buffer, *block, (n + 8) / 8);
      break;
    case VT_ARRAY_BLOB:
      for (sLONG i = 0; i <= n && err == 0; ++i) err = ReadBlob(buffer, &BlobElement(cell, i));
      break;
    case VT_ARRAY_UNITEXT:
      for (sLONG i = 0; i <= n && err == 0; ++i) err = ReadUnicodeString(buffer, &UniTextElement(cell, i));
      break;
    case VT_ARRAY_OBJECT:
      for (sLONG i = 0; i <= n && err == 0; ++i) err = ReadObjectFromJSON(buffer, &ObjectElement(cell, i));
      break;
  }
  return err;
}

}  // namespace

bool IsSerialisableValueType(uint8_t type) {
  switch (type) {
    case VT_REAL:
    case VT_TEXT:
    case VT_PICTURE_OLD:
    case VT_DATE:
    case VT_UNDEFINED:
    case VT_BOOLEAN:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_PICTURE:
    case VT_TIME:
    case VT_POINTER:
    case VT_FIXED_STRING:
    case VT_LONG8:
    case VT_BLOB:
    case VT_UNITEXT:
    case VT_OBJECT:
      return true;
    default:
      return IsArrayValueType(type) && type != VT_ARRAY_POINTER && type != VT_ARRAY_LONG8;
  }
}

sWORD WriteValueCell(HandleBuffer* buffer, const ValueCell* cell, const VDBLanguageContext* context) {
  uint8_t type = cell->type;
  if (IsSerialisableValueType(type) && IsArrayValueType(type) && ArrayLastStoredElement(cell) < cell->u.array.count) {
    return kErrNotSerialisable;
  }
  if (HandleBufferAppendByte(buffer, type) != 0) return buffer->error;
  if (!IsSerialisableValueType(type)) return kErrNotSerialisable;
  switch (type) {
    case VT_REAL: {
      uint8_t ext[kExtendedSize];
      DoubleToExtended(cell->u.real, ext);
      return HandleBufferAppend(buffer, ext, kExtendedSize);
    }
    case VT_TEXT:
      return WriteLegacyText(buffer, &cell->u.text);
    case VT_PICTURE_OLD:
      return HandleBufferAppendLong(buffer, 0);
    case VT_PICTURE:
      return WritePicture(buffer, cell->u.picture);
    case VT_DATE:
      HandleBufferAppendWord(buffer, cell->u.date.day);
      HandleBufferAppendWord(buffer, cell->u.date.month);
      return HandleBufferAppendWord(buffer, cell->u.date.year);
    case VT_UNDEFINED:
      return buffer->error;
    case VT_BOOLEAN:
      return HandleBufferAppendByte(buffer, cell->u.boolean);
    case VT_INTEGER:
      return HandleBufferAppendWord(buffer, cell->u.integer);
    case VT_LONGINT:
    case VT_TIME:
      return HandleBufferAppendLong(buffer, cell->u.longint);
    case VT_POINTER:
      return WritePointer(buffer, cell->u.pointer);
    case VT_FIXED_STRING: {
      uint8_t p[256];
      CopyPString(cell->u.fixedString.string, p, sizeof p);
      HandleBufferAppendWord(buffer, cell->u.fixedString.declaredLength);
      return HandleBufferAppendPString(buffer, p);
    }
    case VT_LONG8:
      return HandleBufferAppendLongLong(buffer, uLONG(uint64_t(cell->u.long8)), uLONG(uint64_t(cell->u.long8) >> 32));
    case VT_BLOB:
      return WriteBlob(buffer, &cell->u.blob);
    case VT_UNITEXT:
      return WriteUnicodeString(buffer, &cell->u.unitext);
    case VT_OBJECT:
      return WriteObjectAsJSON(buffer, cell->u.object, context);
    default: {
      LockHandle(cell->u.array.block);
      sWORD err = WriteArray(buffer, cell, context);
      UnlockHandle(cell->u.array.block);
      return err;
    }
  }
}

sWORD ReadValueCell(HandleBuffer* buffer, ValueCell* cell) {
  cell->type = VT_UNDEFINED;
  sWORD err = 0;
  uint8_t type = HandleBufferReadByte(buffer, &err);
  if (err != 0) return err;
  if (!IsSerialisableValueType(type) || type == VT_UNDEFINED) return 0;
  switch (type) {
    case VT_REAL: {
      uint8_t ext[kExtendedSize];
      err = HandleBufferRead(buffer, ext, kExtendedSize);
      cell->u.real = 0;
      if (err == 0) ExtendedToDouble(ext, &cell->u.real);
      break;
    }
    case VT_TEXT:
      err = ReadLegacyText(buffer, &cell->u.text);
      break;
    case VT_PICTURE_OLD:
    case VT_PICTURE:
      err = ReadPicture(buffer, &cell->u.picture, 5);
      break;
    case VT_DATE:
      cell->u.date.day = HandleBufferReadWord(buffer, &err);
      cell->u.date.month = HandleBufferReadWord(buffer, &err);
      cell->u.date.year = HandleBufferReadWord(buffer, &err);
      break;
    case VT_BOOLEAN:
      cell->u.boolean = HandleBufferReadByte(buffer, &err);
      break;
    case VT_INTEGER:
      cell->u.integer = HandleBufferReadWord(buffer, &err);
      break;
    case VT_LONGINT:
    case VT_TIME:
      cell->u.longint = HandleBufferReadLong(buffer, &err);
      break;
    case VT_POINTER:
      err = ReadPointer(buffer, &cell->u.pointer);
      break;
    case VT_FIXED_STRING: {
      sWORD declared = HandleBufferReadWord(buffer, &err);
      uint8_t p[256];
      if (err == 0) err = HandleBufferReadPString(buffer, p);
      if (err != 0) break;
      if (declared < 0 || declared > 255) {
        err = FailPastEnd(buffer);
        break;
      }
      // The string never exceeds its declared length.
      if (p[0] > declared) SetMacStringLength(p, declared);
      cell->u.fixedString.declaredLength = declared;
      std::memcpy(cell->u.fixedString.string, p, size_t(p[0]) + 1);
      break;
    }
    case VT_LONG8:
      cell->u.long8 = HandleBufferReadLongLong(buffer, &err);
      break;
    case VT_BLOB:
      err = ReadBlob(buffer, &cell->u.blob);
      break;
    case VT_UNITEXT:
      err = ReadUnicodeString(buffer, &cell->u.unitext);
      break;
    case VT_OBJECT:
      err = ReadObjectFromJSON(buffer, &cell->u.object);
      break;
    default:
      cell->type = VT_UNDEFINED;
      err = ReadArray(buffer, cell, type);
      if (err == 0 && !cell->u.array.block) cell->type = VT_UNDEFINED;
      if (err != 0) ClearValueCell(cell);
      return err;
  }
  // Every payload reader leaves a cell that owns nothing or something whole.
  // A picture read under the second code is held as a picture: code 3 owns nothing.
  cell->type = type == VT_PICTURE_OLD && cell->u.picture ? uint8_t(VT_PICTURE) : type;
  if (err != 0) ClearValueCell(cell);
  return err;
}

sWORD ReadParameterCell(HandleBuffer* buffer, ValueCell* cell, ValueCell* target) {
  target->type = VT_UNDEFINED;
  sWORD err = ReadValueCell(buffer, cell);
  if (err == 0 && cell->type == VT_POINTER) err = ReadValueCell(buffer, target);
  return err;
}

sWORD WriteUnicodeString(HandleBuffer* buffer, const TextPayload* text) {
  sLONG count = text->buffer ? text->length : 0;
  HandleBufferAppendLong(buffer, count);
  if (count <= 0 || buffer->error) return buffer->error;
  sLONG start = buffer->length;
  if (HandleBufferAppend(buffer, text->buffer, count * 2) == 0) SwapWordsIf(buffer->swap != 0, *buffer->handle + start, count);
  return buffer->error;
}

sWORD ReadUnicodeString(HandleBuffer* buffer, TextPayload* text) {
  InitEmptyTextPayload(text);
  sWORD err = 0;
  sLONG count = HandleBufferReadLong(buffer, &err);
  if (err != 0 || count == 0) return err;
  if (!CanHold(buffer, count, 2)) return FailPastEnd(buffer);
  nexa::VString s;
  nexa::UniChar* units = s.GetCPointerForWrite(count);
  if (!units) {
    buffer->error = kMemFull;
    return kMemFull;
  }
  err = HandleBufferRead(buffer, units, count * 2);
  if (err != 0) return err;
  SwapWordsIf(buffer->swap != 0, units, count);
  s.Validate(count);
  InitTextPayload(text, s);
  return 0;
}

sWORD WriteObjectAsJSON(HandleBuffer* buffer, const nexa::VJSONObject* object, const VDBLanguageContext* context) {
  if (!object) return HandleBufferAppendLong(buffer, 0);
  std::string utf8;
  if (!ObjectToJSONText(object, context, utf8)) return kErrObjectText;
  HandleBufferAppendLong(buffer, sLONG(utf8.size()));
  return HandleBufferAppend(buffer, utf8.data(), sLONG(utf8.size()));
}

sWORD ReadObjectFromJSON(HandleBuffer* buffer, nexa::VJSONObject** object) {
  *object = nullptr;
  sWORD err = 0;
  sLONG count = HandleBufferReadLong(buffer, &err);
  if (err != 0 || count <= 0) return err;
  if (!CanHold(buffer, count, 1)) return FailPastEnd(buffer);
  std::string utf8(size_t(count), '\0');
  err = HandleBufferRead(buffer, utf8.data(), count);
  if (err != 0) return err;
  *object = ObjectFromJSONText(utf8.data(), count);
  return 0;
}
