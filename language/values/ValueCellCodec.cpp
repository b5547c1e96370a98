#include "language/values/ValueCellCodec.h"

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

using Failure = CellSource::Failure;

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

// --- sources -----------------------------------------------------------------------------------

void CellSource::Fail(Failure failure) {
  if (fFailure == Failure::kNone) fFailure = failure;
}

namespace {

template <class T>
T FromSource(CellSource& source) {
  T value{};
  if (!source.Read(&value, sizeof value)) return T{};
  if (source.Swap()) {
    auto* b = reinterpret_cast<uint8_t*>(&value);
    std::reverse(b, b + sizeof value);
  }
  return value;
}

}  // namespace

uint8_t CellSource::Byte() { return FromSource<uint8_t>(*this); }
sWORD CellSource::Word() { return FromSource<sWORD>(*this); }
sLONG CellSource::Long() { return FromSource<sLONG>(*this); }
sLONG8 CellSource::Long8() { return FromSource<sLONG8>(*this); }

HandleBufferSource::HandleBufferSource(HandleBuffer* buffer) : fBuffer(buffer) {
  if (buffer->error) fFailure = Failure::kSource;
}

bool HandleBufferSource::Read(void* destination, sLONG8 count) {
  if (Failed()) return false;
  if (count > HandleBufferRemaining(fBuffer) || HandleBufferRead(fBuffer, destination, sLONG(count)) != 0) {
    Fail(Failure::kPastEnd);
    return false;
  }
  return true;
}

sLONG8 HandleBufferSource::Remaining() { return HandleBufferRemaining(fBuffer); }

void HandleBufferSource::Fail(Failure failure) {
  CellSource::Fail(failure);
  if (fBuffer->error) return;
  if (failure == Failure::kMemory) {
    fBuffer->error = GetLastMemoryError() ? GetLastMemoryError() : vuzorere::memFullErr;
  } else {
    fBuffer->error = kErrReadPastEnd;
  }
}

// --- encoding ----------------------------------------------------------------------------------

namespace {

void SwapUnitsIf(bool swap, void* data, sLONG8 count, sLONG width) {
  if (!swap) return;
  auto* p = static_cast<uint8_t*>(data);
  for (sLONG8 i = 0; i < count; ++i, p += width) std::reverse(p, p + width);
}

sWORD EncodeLegacyText(HandleBuffer* buffer, const LegacyTextPayload* text) {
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

sWORD EncodePicture(HandleBuffer* buffer, const nexa::VPicture* picture) {
  if (!picture) return HandleBufferAppendLong(buffer, 0);
  std::vector<uint8_t> blob;
  if (picture->SaveToBlob(blob) != nexa::VE_OK) {
    if (!buffer->error) buffer->error = vuzorere::memFullErr;
    return buffer->error;
  }
  HandleBufferAppendLong(buffer, sLONG(blob.size()));
  return HandleBufferAppend(buffer, blob.data(), sLONG(blob.size()));
}

sWORD EncodeBlob(HandleBuffer* buffer, const BlobPayload* blob) {
  sLONG8 size = std::min<sLONG8>(blob->size, GetHandleSizeOrZero(blob->block));
  HandleBufferAppendLong(buffer, sLONG(size));
  if (size > 0) {
    LockHandle(blob->block);
    HandleBufferAppend(buffer, *blob->block, sLONG(size));
    UnlockHandle(blob->block);
  }
  return buffer->error;
}

sWORD EncodePointer(HandleBuffer* buffer, Handle pointer, const CellForm& form) {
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
  HandleBufferAppendWord(buffer, form.tableFirstPointers ? r.u.field.table : r.u.field.field);
  return HandleBufferAppendWord(buffer, form.tableFirstPointers ? r.u.field.field : r.u.field.table);
}

sWORD EncodeArray(HandleBuffer* buffer, const ValueCell* cell, const VDBLanguageContext* context,
                  const CellForm& form) {
  const ArrayPayload& arr = cell->u.array;
  sLONG n = arr.count;
  HandleBufferAppendLong(buffer, n);
  HandleBufferAppendLong(buffer, sLONG(arr.selected));
  switch (cell->type) {
    case VT_ARRAY_2D:
      for (sLONG i = 0; i <= n && buffer->error == 0; ++i) {
        sWORD err = EncodeValueCell(buffer, RowElement(cell, i), context, form);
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
      if (HandleBufferAppend(buffer, *arr.block, (n + 1) * width) == 0) {
        SwapUnitsIf(buffer->swap != 0, *buffer->handle + start, sLONG8(n) + 1, width);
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
      for (sLONG i = 0; i <= n; ++i) EncodeLegacyText(buffer, &TextElement(cell, i));
      break;
    case VT_ARRAY_PICTURE:
      for (sLONG i = 0; i <= n; ++i) EncodePicture(buffer, PictureElement(cell, i));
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
      for (sLONG i = 0; i <= n && buffer->error == 0; ++i) EncodeBlob(buffer, &BlobElement(cell, i));
      break;
    case VT_ARRAY_UNITEXT:
      for (sLONG i = 0; i <= n; ++i) EncodeUnicodeString(buffer, &UniTextElement(cell, i));
      break;
    case VT_ARRAY_OBJECT:
      for (sLONG i = 0; i <= n; ++i) {
        sWORD err = EncodeObject(buffer, ObjectElement(cell, i), context);
        if (err != 0) return err;
      }
      break;
  }
  return buffer->error;
}

}  // namespace

sWORD EncodeUnicodeString(HandleBuffer* buffer, const TextPayload* text) {
  sLONG count = text->buffer ? text->length : 0;
  HandleBufferAppendLong(buffer, count);
  if (count <= 0 || buffer->error) return buffer->error;
  sLONG start = buffer->length;
  if (HandleBufferAppend(buffer, text->buffer, count * 2) == 0) {
    SwapUnitsIf(buffer->swap != 0, *buffer->handle + start, count, 2);
  }
  return buffer->error;
}

sWORD EncodeObject(HandleBuffer* buffer, const nexa::VJSONObject* object, const VDBLanguageContext* context) {
  if (!object) return HandleBufferAppendLong(buffer, 0);
  std::string utf8;
  if (!ObjectToJSONText(object, context, utf8)) return kErrNotStored;
  HandleBufferAppendLong(buffer, sLONG(utf8.size()));
  return HandleBufferAppend(buffer, utf8.data(), sLONG(utf8.size()));
}

sWORD EncodeValueCell(HandleBuffer* buffer, const ValueCell* cell, const VDBLanguageContext* context,
                      const CellForm& form) {
  uint8_t type = cell->type;
  // An array whose block does not hold its elements is refused before anything is written.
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
      return EncodeLegacyText(buffer, &cell->u.text);
    case VT_PICTURE_OLD:
      return HandleBufferAppendLong(buffer, 0);
    case VT_PICTURE:
      return EncodePicture(buffer, cell->u.picture);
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
      return EncodePointer(buffer, cell->u.pointer, form);
    case VT_FIXED_STRING: {
      uint8_t p[256];
      CopyPString(cell->u.fixedString.string, p, sizeof p);
      HandleBufferAppendWord(buffer, cell->u.fixedString.declaredLength);
      return HandleBufferAppendPString(buffer, p);
    }
    case VT_LONG8:
      return HandleBufferAppendLongLong(buffer, uLONG(uint64_t(cell->u.long8)), uLONG(uint64_t(cell->u.long8) >> 32));
    case VT_BLOB:
      return EncodeBlob(buffer, &cell->u.blob);
    case VT_UNITEXT:
      return EncodeUnicodeString(buffer, &cell->u.unitext);
    case VT_OBJECT:
      return EncodeObject(buffer, cell->u.object, context);
    default: {
      LockHandle(cell->u.array.block);
      sWORD err = EncodeArray(buffer, cell, context, form);
      UnlockHandle(cell->u.array.block);
      return err;
    }
  }
}

// --- decoding ----------------------------------------------------------------------------------

namespace {

class Decoder {
 public:
  Decoder(CellSource& source, const CellForm& form) : fSource(source), fForm(form) {}

  bool Cell(ValueCell* cell);
  bool UnicodeString(TextPayload* text);
  bool Object(nexa::VJSONObject** object);

 private:
  bool PastEnd() {
    fSource.Fail(Failure::kPastEnd);
    return false;
  }
  bool NoMemory() {
    fSource.Fail(Failure::kMemory);
    return false;
  }
  // True when `count` items of at least `minBytes` each can still be in the data.
  bool CanHold(sLONG8 count, sLONG8 minBytes) { return count >= 0 && count * minBytes <= fSource.Remaining(); }
  // A count of bytes or units that follows in the data: false for one that cannot be there;
  // `empty` set for a count that reads as nothing.
  bool CheckCount(sLONG count, sLONG unitBytes, bool* empty) {
    *empty = count == 0 || (count < 0 && fForm.negativeCountsAreEmpty);
    if (*empty) return !fSource.Failed();
    return CanHold(count, unitBytes) ? true : PastEnd();
  }
  Handle NewHandleWithBytes(sLONG size);
  bool LegacyText(LegacyTextPayload* text);
  bool Picture(nexa::VPicture** picture, sLONG pictWords);
  bool Blob(BlobPayload* blob);
  bool Pointer(Handle* pointer);
  bool Array(ValueCell* cell, uint8_t type);

  CellSource& fSource;
  const CellForm& fForm;
};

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

Handle Decoder::NewHandleWithBytes(sLONG size) {
  Handle h = NewHandleChecked(size);
  if (!h) {
    NoMemory();
    return nullptr;
  }
  if (!fSource.Read(*h, size)) {
    DisposeHandleChecked(h);
    return nullptr;
  }
  return h;
}

bool Decoder::LegacyText(LegacyTextPayload* text) {
  *text = LegacyTextPayload{0, nullptr};
  sLONG length = fSource.Word();
  if (length < 0) length = fSource.Long();
  if (fSource.Failed()) return false;
  // A length that is not positive is the empty text.
  if (length <= 0) return true;
  if (!CanHold(length, 1)) return PastEnd();
  Handle block = NewHandleWithBytes(length);
  if (!block) return false;
  MakeLegacyTextPayload(block, text);
  return true;
}

// `pictWords`: how many leading 16-bit words of a Macintosh PICT to byte-reverse when swapping.
bool Decoder::Picture(nexa::VPicture** picture, sLONG pictWords) {
  *picture = nullptr;
  sLONG count = fSource.Long();
  bool empty;
  if (!CheckCount(count, 1, &empty)) return false;
  if (empty) return true;
  Handle h = NewHandleWithBytes(count);
  if (!h) return false;
  auto* p = new nexa::VPicture;
  if (nexa::VPicture::IsVPictureData(*h, nexa::VSize(count))) {
    p->ReadFromBlob(*h, nexa::VSize(count));
  } else {
    SwapUnitsIf(fSource.Swap(), *h, std::min(pictWords, count / 2), 2);
    p->FromPtr(*h, nexa::VSize(count));
  }
  DisposeHandleChecked(h);
  *picture = p;
  return true;
}

bool Decoder::Blob(BlobPayload* blob) {
  *blob = BlobPayload{0, nullptr};
  sLONG size = fSource.Long();
  if (fSource.Failed()) return false;
  if (size == 0) return true;
  if (!CanHold(size, 1)) return PastEnd();
  Handle h = NewHandleWithBytes(size);
  if (!h) return false;
  *blob = BlobPayload{uLONG(size), h};
  return true;
}

bool Decoder::Pointer(Handle* pointer) {
  *pointer = nullptr;
  uint8_t flag = fSource.Byte();
  VariableReference r;
  ClearVariableReference(&r);
  if (flag) {
    uint8_t scope = fSource.Byte();
    sLONG index = fSource.Long();
    uint8_t name[256];
    name[0] = fSource.Byte();
    fSource.Read(name + 1, name[0]);
    if (fSource.Failed()) return false;
    if (name[0] < 1 || name[0] > kMaxVariableNameLength) return true;  // left empty
    r.isVariable = 1;
    r.scope = scope;
    r.u.variable.elementIndex = index;
    std::memcpy(r.u.variable.name, name, size_t(name[0]) + 1);
  } else {
    sWORD first = fSource.Word();
    sWORD second = fSource.Word();
    if (fSource.Failed()) return false;
    r.u.field.table = fForm.tableFirstPointers ? first : second;
    r.u.field.field = fForm.tableFirstPointers ? second : first;
  }
  Handle h = NewHandleChecked(sizeof r);
  if (h) std::memcpy(*h, &r, sizeof r);
  *pointer = h;  // without memory the pointer is merely left empty
  return true;
}

bool Decoder::UnicodeString(TextPayload* text) {
  InitEmptyTextPayload(text);
  sLONG count = fSource.Long();
  bool empty;
  if (!CheckCount(count, 2, &empty)) return false;
  if (empty) return true;
  nexa::VString s;
  nexa::UniChar* units = s.GetCPointerForWrite(count);
  if (!units) return NoMemory();
  if (!fSource.Read(units, sLONG8(count) * 2)) return false;
  SwapUnitsIf(fSource.Swap(), units, count, 2);
  s.Validate(count);
  InitTextPayload(text, s);
  return true;
}

bool Decoder::Object(nexa::VJSONObject** object) {
  *object = nullptr;
  sLONG count = fSource.Long();
  if (fSource.Failed()) return false;
  if (count <= 0) return true;
  if (!CanHold(count, 1)) return PastEnd();
  std::string utf8(size_t(count), '\0');
  if (!fSource.Read(utf8.data(), count)) return false;
  *object = ObjectFromJSONText(utf8.data(), count);  // text that is no object gives none
  return true;
}

bool Decoder::Array(ValueCell* cell, uint8_t type) {
  sLONG n = fSource.Long();
  sLONG selected = fSource.Long();
  if (fSource.Failed()) return false;
  sLONG stride = 0;
  sLONG8 size;
  if (type == VT_ARRAY_STRING) {
    stride = fSource.Word();
    if (fSource.Failed()) return false;
    // Strides are even, from 2 (width 1) to 256 (width 255).
    if (stride < 2 || stride > 256 || stride % 2 != 0) return PastEnd();
    if (!CanHold(sLONG8(n) + 1, stride)) return PastEnd();
    size = (sLONG8(n) + 1) * stride + kStringArrayHeader;
  } else if (type == VT_ARRAY_BOOLEAN) {
    if (n < 0 || (sLONG8(n) + 8) / 8 > fSource.Remaining()) return PastEnd();
    size = std::max<sLONG8>((sLONG8(n) + 8) / 8, std::max<sLONG8>(4, (sLONG8(n) + 16) / 16 * 2));
  } else {
    if (!CanHold(sLONG8(n) + 1, MinElementBytes(type))) return PastEnd();
    size = (sLONG8(n) + 1) * ArrayElementWidth(type);
  }
  if (size > vuzorere::kMaxHandleSize) return PastEnd();
  Handle block = NewArrayBlock(size, stride);
  if (!block) return NoMemory();
  cell->type = type;
  cell->u.array.count = n;
  cell->u.array.block = block;
  cell->u.array.selected = sWORD(selected);
  switch (type) {
    case VT_ARRAY_2D:
      for (sLONG i = 0; i <= n && !fSource.Failed(); ++i) {
        ValueCell row;
        if (!Cell(&row)) break;
        // Rows hold one-dimensional arrays only.
        if (!IsArrayValueType(row.type) || row.type == VT_ARRAY_2D) {
          ClearValueCell(&row);
          return PastEnd();
        }
        CopyValueCellRaw(&row, RowElement(cell, i));
      }
      break;
    case VT_ARRAY_REAL:
      for (sLONG i = 0; i <= n && !fSource.Failed(); ++i) {
        uint8_t ext[kExtendedSize];
        double d = 0;
        if (fSource.Read(ext, kExtendedSize)) ExtendedToDouble(ext, &d);
        std::memcpy(ArrayElementAddress(cell, kRealElementWidth, i), &d, sizeof d);
      }
      break;
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_TIME: {
      sLONG width = ArrayElementWidth(type);
      if (fSource.Read(*block, (sLONG8(n) + 1) * width)) SwapUnitsIf(fSource.Swap(), *block, sLONG8(n) + 1, width);
      break;
    }
    case VT_ARRAY_DATE:
      for (sLONG i = 0; i <= n && !fSource.Failed(); ++i) {
        DateRecord d;
        d.day = fSource.Word();
        d.month = fSource.Word();
        d.year = fSource.Word();
        std::memcpy(ArrayElementAddress(cell, kDateElementWidth, i), &d, sizeof d);
      }
      break;
    case VT_ARRAY_TEXT:
      for (sLONG i = 0; i <= n && LegacyText(&TextElement(cell, i)); ++i) {
      }
      break;
    case VT_ARRAY_PICTURE:
      for (sLONG i = 0; i <= n && Picture(&PictureElement(cell, i), 1); ++i) {
      }
      break;
    case VT_ARRAY_STRING:
      fSource.Read(*block + kStringArrayHeader, sLONG8(stride) * (sLONG8(n) + 1));
      break;
    case VT_ARRAY_BOOLEAN:
      fSource.Read(*block, (sLONG8(n) + 8) / 8);
      break;
    case VT_ARRAY_BLOB:
      for (sLONG i = 0; i <= n && Blob(&BlobElement(cell, i)); ++i) {
      }
      break;
    case VT_ARRAY_UNITEXT:
      for (sLONG i = 0; i <= n && UnicodeString(&UniTextElement(cell, i)); ++i) {
      }
      break;
    case VT_ARRAY_OBJECT:
      for (sLONG i = 0; i <= n && Object(&ObjectElement(cell, i)); ++i) {
      }
      break;
  }
  return !fSource.Failed();
}

bool Decoder::Cell(ValueCell* cell) {
  cell->type = VT_UNDEFINED;
  uint8_t type = fSource.Byte();
  if (fSource.Failed()) return false;
  if (!IsSerialisableValueType(type) || type == VT_UNDEFINED) return true;
  bool ok = true;
  switch (type) {
    case VT_REAL: {
      uint8_t ext[kExtendedSize];
      cell->u.real = 0;
      if ((ok = fSource.Read(ext, kExtendedSize))) ExtendedToDouble(ext, &cell->u.real);
      break;
    }
    case VT_TEXT:
      ok = LegacyText(&cell->u.text);
      break;
    case VT_PICTURE_OLD:
    case VT_PICTURE:
      ok = Picture(&cell->u.picture, 5);
      break;
    case VT_DATE:
      cell->u.date.day = fSource.Word();
      cell->u.date.month = fSource.Word();
      cell->u.date.year = fSource.Word();
      break;
    case VT_BOOLEAN:
      cell->u.boolean = fSource.Byte();
      break;
    case VT_INTEGER:
      cell->u.integer = fSource.Word();
      break;
    case VT_LONGINT:
    case VT_TIME:
      cell->u.longint = fSource.Long();
      break;
    case VT_POINTER:
      ok = Pointer(&cell->u.pointer);
      break;
    case VT_FIXED_STRING: {
      sWORD declared = fSource.Word();
      uint8_t p[256];
      p[0] = fSource.Byte();
      fSource.Read(p + 1, p[0]);
      if (fSource.Failed()) break;
      if (declared < 0 || declared > 255) {
        ok = PastEnd();
        break;
      }
      // The string never exceeds its declared length.
      if (p[0] > declared) SetMacStringLength(p, declared);
      cell->u.fixedString.declaredLength = declared;
      std::memcpy(cell->u.fixedString.string, p, size_t(p[0]) + 1);
      break;
    }
    case VT_LONG8:
      cell->u.long8 = fSource.Long8();
      break;
    case VT_BLOB:
      ok = Blob(&cell->u.blob);
      break;
    case VT_UNITEXT:
      ok = UnicodeString(&cell->u.unitext);
      break;
    case VT_OBJECT:
      ok = Object(&cell->u.object);
      break;
    default:
      ok = Array(cell, type);
      if (!ok || fSource.Failed()) {
        ClearValueCell(cell);
        return false;
      }
      if (!cell->u.array.block) cell->type = VT_UNDEFINED;
      return true;
  }
  // A picture read under the second code is held as a picture: code 3 owns nothing.
  cell->type = type == VT_PICTURE_OLD && cell->u.picture ? uint8_t(VT_PICTURE) : type;
  if (!ok || fSource.Failed()) {
    ClearValueCell(cell);
    return false;
  }
  return true;
}

}  // namespace

bool DecodeValueCell(CellSource& source, ValueCell* cell, const CellForm& form) {
  return Decoder(source, form).Cell(cell);
}

bool DecodeUnicodeString(CellSource& source, TextPayload* text, const CellForm& form) {
  return Decoder(source, form).UnicodeString(text);
}

bool DecodeObject(CellSource& source, nexa::VJSONObject** object, const CellForm& form) {
  return Decoder(source, form).Object(object);
}
