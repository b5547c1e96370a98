#include "language/values/ValueCell.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "language/values/ArrayCells.h"
#include "language/values/LegacyText.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

sLONG DeclaredLength(const ValueCell* cell) {
  sLONG n = cell->u.fixedString.declaredLength;
  return n < 0 ? 0 : n > 255 ? 255 : n;
}

void ZeroArrayMembers(ValueCell* cell) {
  cell->u.array.count = 0;
  cell->u.array.block = nullptr;
  cell->u.array.selected = 0;
}

// Copies a block's bytes into another, reusing it. False when nothing was copied (the same
// block, or no memory: the target keeps what it had).
bool CopyBlockInto(Handle source, Handle& target) {
  if (source == target) return false;
  sLONG8 size = GetHandleSizeOrZero(source);
  if (size == 0) {
    DisposeHandleIfAny(target);
    return true;
  }
  if (target) {
    if (ResizeHandleIfNeeded(target, size) != 0) return false;
  } else {
    target = NewHandleChecked(size);
    if (!target) return false;
  }
  std::memcpy(*target, *source, size_t(size));
  return true;
}

nexa::VPicture* CopyPicture(const nexa::VPicture* source) {
  if (!source) return nullptr;
  auto* picture = new nexa::VPicture;
  picture->FromVPicture_Retain(*source, false, false);
  return picture;
}

// An empty array of the source's kind after a failed copy; a string array keeps its stride.
bool FailArrayCopy(const ValueCell* source, ValueCell* target) {
  ZeroArrayMembers(target);
  sLONG stride = source->type == VT_ARRAY_STRING ? GetStringArrayStride(source) : 0;
  sLONG8 size = source->type == VT_ARRAY_STRING ? kStringArrayHeader + stride
                : source->type == VT_ARRAY_BOOLEAN ? 4
                : source->type == VT_ARRAY_2D ? 0
                : ArrayElementWidth(source->type);
  if (size > 0) target->u.array.block = NewArrayBlock(size, stride);
  if (source->type == VT_ARRAY_UNITEXT && target->u.array.block) {
    InitEmptyTextPayload(reinterpret_cast<TextPayload*>(*target->u.array.block));
  }
  return false;
}

bool DeepCopyArray(const ValueCell* source, ValueCell* target) {
  const ArrayPayload& src = source->u.array;
  ArrayPayload& dst = target->u.array;
  dst.count = src.count;
  dst.selected = src.selected;
  dst.block = nullptr;
  if (!src.block) return true;
  sLONG last = ArrayLastStoredElement(source);
  switch (source->type) {
    case VT_ARRAY_REAL:
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_DATE:
    case VT_ARRAY_POINTER:
    case VT_ARRAY_BOOLEAN:
    case VT_ARRAY_LONG8:
    case VT_ARRAY_TIME:
    case VT_ARRAY_STRING:
      if (DuplicateHandleChecked(src.block, dst.block) != 0 || !dst.block) return FailArrayCopy(source, target);
      return true;
    case VT_ARRAY_TEXT:
    case VT_ARRAY_BLOB: {
      dst.block = NewHandleFilled(GetHandleSizeOrZero(src.block), 0);
      if (!dst.block) return FailArrayCopy(source, target);
      for (sLONG i = 0; i <= last; ++i) {
        bool ok;
        if (source->type == VT_ARRAY_TEXT) {
          ok = CopyLegacyTextPayload(&TextElement(source, i), &TextElement(target, i));
        } else {
          const BlobPayload& s = BlobElement(source, i);
          BlobPayload& d = BlobElement(target, i);
          ok = DuplicateHandleChecked(s.block, d.block) == 0;
          d.size = d.block ? uLONG(GetHandleSizeOrZero(d.block)) : 0;
        }
        if (!ok) {
          DeleteArrayElements(target, 1, dst.count);
          return false;
        }
      }
      return true;
    }
    case VT_ARRAY_PICTURE: {
      dst.block = NewHandleFilled(GetHandleSizeOrZero(src.block), 0);
      if (!dst.block) return FailArrayCopy(source, target);
      for (sLONG i = 0; i <= last; ++i) PictureElement(target, i) = CopyPicture(PictureElement(source, i));
      return true;
    }
    case VT_ARRAY_UNITEXT: {
      dst.block = NewHandleFilled(GetHandleSizeOrZero(src.block), 0);
      if (!dst.block) return FailArrayCopy(source, target);
      for (sLONG i = 0; i <= last; ++i) RetainTextPayload(&UniTextElement(target, i), &UniTextElement(source, i));
      return true;
    }
    case VT_ARRAY_OBJECT: {
      dst.block = NewHandleFilled(GetHandleSizeOrZero(src.block), 0);
      if (!dst.block) return FailArrayCopy(source, target);
      for (sLONG i = 0; i <= last; ++i) {
        nexa::VJSONObject* object = ObjectElement(source, i);
        if (object) object->Retain();
        ObjectElement(target, i) = object;
      }
      return true;
    }
    case VT_ARRAY_2D: {
      dst.block = NewHandleFilled(GetHandleSizeOrZero(src.block), 0);
      if (!dst.block) return FailArrayCopy(source, target);
      LockHandle(src.block);
      LockHandle(dst.block);
      bool ok = true;
      sLONG i = 0;
      for (; i <= last && ok; ++i) {
        ValueCell* row = RowElement(target, i);
        row->type = VT_UNDEFINED;
        ZeroArrayMembers(row);
        ok = CopyValueCell(RowElement(source, i), row);
      }
      if (!ok) {
        for (sLONG j = 0; j < i; ++j) ClearValueCell(RowElement(target, j));
        SetHandleSizeChecked(dst.block, 0);
        dst.count = 0;
        dst.selected = 0;
      }
      UnlockHandle(src.block);
      UnlockHandle(dst.block);
      return ok;
    }
    default:
      return true;
  }
}

// Deep copy into a cleared target of the source's kind.
bool DeepCopy(const ValueCell* source, ValueCell* target) {
  ClearValueCell(target);
  target->type = source->type;
  switch (source->type) {
    case VT_STRING:
      std::memcpy(target->u.string, source->u.string, 256);
      return true;
    case VT_FIXED_STRING:
      // A variable's record holds only its declared length of the buffer.
      CopyValueCellRawLong(source, target);
      return true;
    case VT_REAL:
      target->u.real = source->u.real;
      return true;
    case VT_DATE:
      target->u.date = source->u.date;
      return true;
    case VT_BOOLEAN:
      target->u.boolean = source->u.boolean;
      return true;
    case VT_INTEGER:
      target->u.integer = source->u.integer;
      return true;
    case VT_LONGINT:
    case VT_TIME:
      target->u.longint = source->u.longint;
      return true;
    case VT_LONG8:
      target->u.long8 = source->u.long8;
      return true;
    case VT_TEXT:
      return CopyLegacyTextPayload(&source->u.text, &target->u.text);
    case VT_PICTURE:
      target->u.picture = CopyPicture(source->u.picture);
      return true;
    case VT_POINTER:
      return DuplicateHandleChecked(source->u.pointer, target->u.pointer) == 0;
    case VT_BLOB: {
      bool ok = DuplicateHandleChecked(source->u.blob.block, target->u.blob.block) == 0;
      target->u.blob.size = uLONG(GetHandleSizeOrZero(target->u.blob.block));
      return ok;
    }
    case VT_UNITEXT:
      RetainTextPayload(&target->u.unitext, &source->u.unitext);
      return true;
    case VT_OBJECT:
      target->u.object = source->u.object;
      if (target->u.object) target->u.object->Retain();
      return true;
    default:
      if (IsArrayValueType(source->type)) return DeepCopyArray(source, target);
      return true;
  }
}

// Releases what element zero of an array owns; the other element kinds keep their value.
void ReleaseElementZero(ValueCell* cell) {
  if (!cell->u.array.block) return;
  switch (cell->type) {
    case VT_ARRAY_TEXT:
      DisposeHandleAndClear(TextElement(cell, 0).block);
      TextElement(cell, 0).length = 0;
      break;
    case VT_ARRAY_PICTURE:
      delete PictureElement(cell, 0);
      PictureElement(cell, 0) = nullptr;
      break;
    case VT_ARRAY_BLOB:
      DisposeHandleAndClear(BlobElement(cell, 0).block);
      BlobElement(cell, 0).size = 0;
      break;
    case VT_ARRAY_UNITEXT:
      ReleaseTextPayload(&UniTextElement(cell, 0));
      InitEmptyTextPayload(&UniTextElement(cell, 0));
      break;
    case VT_ARRAY_OBJECT: {
      nexa::VJSONObject* object = ObjectElement(cell, 0);
      ObjectElement(cell, 0) = nullptr;
      if (object) object->Release();
      break;
    }
    default:
      break;
  }
}

}  // namespace

// --- kinds -----------------------------------------------------------------------------------

sLONG ArrayElementWidth(uint8_t arrayType) {
  switch (arrayType) {
    case VT_ARRAY_2D:
      return kRowElementWidth;
    case VT_ARRAY_REAL:
      return kRealElementWidth;
    case VT_ARRAY_INTEGER:
      return kIntegerElementWidth;
    case VT_ARRAY_LONGINT:
      return kLongElementWidth;
    case VT_ARRAY_DATE:
      return kDateElementWidth;
    case VT_ARRAY_TEXT:
      return kLegacyTextElementWidth;
    case VT_ARRAY_PICTURE:
      return kPictureElementWidth;
    case VT_ARRAY_POINTER:
      return kPointerElementWidth;
    case VT_ARRAY_LONG8:
      return kLong8ElementWidth;
    case VT_ARRAY_BLOB:
      return kBlobElementWidth;
    case VT_ARRAY_TIME:
      return kTimeElementWidth;
    case VT_ARRAY_UNITEXT:
      return kUniTextElementWidth;
    case VT_ARRAY_OBJECT:
      return kObjectElementWidth;
    default:
      return 0;
  }
}

sLONG StringArrayStride(sLONG width) { return (width + 2) / 2 * 2; }

sLONG GetStringArrayStride(const ValueCell* cell) {
  if (cell->type != VT_ARRAY_STRING || GetHandleSizeOrZero(cell->u.array.block) < kStringArrayHeader) return 0;
  sWORD stride;
  std::memcpy(&stride, *cell->u.array.block, 2);
  return stride;
}

uLONG TakeTextTag() { return nexa::VInlineString::tag++; }

bool IsNumericValueType(uint8_t type) {
  return type == VT_REAL || type == VT_INTEGER || type == VT_LONGINT || type == VT_LONG8 || type == VT_REAL_OTHER;
}
bool IsRealValueType(uint8_t type) { return type == VT_REAL || type == VT_REAL_OTHER; }
bool IsTextValueType(uint8_t type) {
  return type == VT_STRING || type == VT_TEXT || type == VT_FIXED_STRING || type == VT_UNITEXT;
}
bool IsPayloadlessValueType(uint8_t type) {
  switch (type) {
    case 3:
    case 7:
    case 12:
    case 27:
    case 28:
    case 29:
    case 35:
    case 36:
    case 37:
      return true;
    default:
      return type > 39;
  }
}

uint8_t GetValueCellType(const ValueCell* cell, sLONG* maxLength) {
  if (maxLength) {
    switch (cell->type) {
      case VT_STRING:
        *maxLength = 255;
        break;
      case VT_FIXED_STRING:
        *maxLength = cell->u.fixedString.declaredLength;
        break;
      case VT_ARRAY_STRING:
        *maxLength = GetStringArrayStride(cell) - 1;
        break;
      default:
        *maxLength = 0;
    }
  }
  return cell->type;
}

bool HaveSameDeclaredKind(uint8_t type1, sLONG length1, uint8_t type2, sLONG length2) {
  if (type1 != type2) return false;
  if (type1 == VT_ARRAY_STRING) return length1 / 2 == length2 / 2;
  if (type1 == VT_FIXED_STRING) return length1 == length2;
  return true;
}

bool CellsHaveSameDeclaredKind(const ValueCell* cell1, const ValueCell* cell2) {
  sLONG l1, l2;
  uint8_t t1 = GetValueCellType(cell1, &l1);
  uint8_t t2 = GetValueCellType(cell2, &l2);
  return HaveSameDeclaredKind(t1, l1, t2, l2);
}

bool SharesValueStorage(const ValueCell* cell1, const ValueCell* cell2) {
  if (cell1->type != cell2->type) return false;
  switch (cell1->type) {
    case VT_TEXT:
      return cell1->u.text.block && cell1->u.text.block == cell2->u.text.block;
    case VT_PICTURE:
      return cell1->u.picture && cell1->u.picture == cell2->u.picture;
    case VT_POINTER:
      return cell1->u.pointer && cell1->u.pointer == cell2->u.pointer;
    case VT_BLOB:
      return cell1->u.blob.block && cell1->u.blob.block == cell2->u.blob.block;
    case VT_UNITEXT:
      return cell1->u.unitext.tag == cell2->u.unitext.tag;
    case VT_OBJECT:
      return cell1->u.object && cell1->u.object == cell2->u.object;
    default:
      return IsArrayValueType(cell1->type) && cell1->u.array.block &&
             cell1->u.array.block == cell2->u.array.block;
  }
}

sLONG8 GetValueCellDataSize(const ValueCell* cell) {
  switch (cell->type) {
    case VT_TEXT:
      return GetHandleSizeOrZero(cell->u.text.block);
    case VT_POINTER:
      return GetHandleSizeOrZero(cell->u.pointer);
    case VT_BLOB:
      return GetHandleSizeOrZero(cell->u.blob.block);
    case VT_ARRAY_REAL:
    case VT_ARRAY_INTEGER:
    case VT_ARRAY_LONGINT:
    case VT_ARRAY_DATE:
    case VT_ARRAY_POINTER:
    case VT_ARRAY_STRING:
    case VT_ARRAY_BOOLEAN:
    case VT_ARRAY_TIME:
    case VT_ARRAY_OBJECT:
      return GetHandleSizeOrZero(cell->u.array.block);
    case VT_ARRAY_TEXT:
    case VT_ARRAY_BLOB:
    case VT_ARRAY_PICTURE:
    case VT_ARRAY_2D: {
      sLONG8 size = GetHandleSizeOrZero(cell->u.array.block);
      sLONG last = ArrayLastStoredElement(cell);
      for (sLONG i = 0; i <= last; ++i) {
        if (cell->type == VT_ARRAY_TEXT) {
          size += GetHandleSizeOrZero(TextElement(cell, i).block);
        } else if (cell->type == VT_ARRAY_BLOB) {
          size += GetHandleSizeOrZero(BlobElement(cell, i).block);
        } else if (cell->type == VT_ARRAY_PICTURE) {
          if (const nexa::VPicture* p = PictureElement(cell, i)) size += sLONG8(p->GetDataSize());
        } else {
          size += GetValueCellDataSize(RowElement(cell, i));
        }
      }
      return size;
    }
    default:
      return 0;
  }
}

sWORD GetArraySelectedElement(const ValueCell* cell) {
  return IsArrayValueType(cell->type) ? cell->u.array.selected : 0;
}

void SetArraySelectedElement(ValueCell* cell, sWORD n) {
  if (IsArrayValueType(cell->type)) cell->u.array.selected = n;
}

bool GetArrayCountAndSelected(const ValueCell* cell, sLONG* count, sWORD* selected) {
  bool isArray = IsArrayValueType(cell->type);
  if (count) *count = isArray ? cell->u.array.count : 0;
  if (selected) *selected = isArray ? cell->u.array.selected : 0;
  return isArray;
}

// --- life cycle --------------------------------------------------------------------------------

ValueCell* InitValueCell(uint8_t type, sLONG length, ValueCell* cell) {
  switch (type) {
    case VT_STRING:
      cell->u.string[0] = 0;
      break;
    case VT_BOOLEAN:
      cell->u.boolean = 0;
      break;
    case VT_REAL:
      cell->u.real = 0.0;
      break;
    case VT_TEXT:
      cell->u.text = LegacyTextPayload{0, nullptr};
      break;
    case VT_PICTURE_OLD:
    case VT_PICTURE:
      type = VT_PICTURE;
      cell->u.picture = nullptr;
      break;
    case VT_DATE:
      cell->u.date = DateRecord{};
      break;
    case VT_INTEGER:
      cell->u.integer = 0;
      break;
    case VT_LONGINT:
    case VT_TIME:
      cell->u.longint = 0;
      break;
    case VT_POINTER:
      cell->u.pointer = nullptr;
      break;
    case VT_OBJECT:
      cell->u.object = nullptr;
      break;
    case VT_LONG8:
      cell->u.long8 = 0;
      break;
    case VT_BLOB:
      cell->u.blob = BlobPayload{0, nullptr};
      break;
    case VT_FIXED_STRING:
      // The buffer holds 255 characters at most.
      cell->u.fixedString.declaredLength = sWORD(length < 0 ? 0 : length > 255 ? 255 : length);
      cell->u.fixedString.string[0] = 0;
      break;
    case VT_UNITEXT:
      InitEmptyTextPayload(&cell->u.unitext);
      break;
    case VT_UNDEFINED:
      break;
    case VT_ARRAY_2D:
      // Rows come from NewTwoDimArrayCell; the members must not point anywhere meanwhile.
      ZeroArrayMembers(cell);
      break;
    default:
      if (IsArrayValueType(type) && type != VT_ARRAY_LONG8) {
        cell->type = VT_UNDEFINED;
        if (NewArrayCell(cell, type, length, 0) != 0) {
          cell->type = type;
          ZeroArrayMembers(cell);
        }
        return cell;
      }
      std::memset(cell, 0, sizeof(ValueCell));
      return cell;
  }
  cell->type = type;
  return cell;
}

void CopyValueCellRawLong(const ValueCell* source, ValueCell* target) {
  target->type = source->type;
  switch (source->type) {
    case VT_STRING:
      std::memcpy(target->u.string, source->u.string, 256);
      break;
    case VT_FIXED_STRING:
      target->u.fixedString.declaredLength = source->u.fixedString.declaredLength;
      std::memcpy(target->u.fixedString.string, source->u.fixedString.string, size_t(DeclaredLength(source) + 1));
      break;
    case VT_REAL:
      target->u.real = source->u.real;
      break;
    case VT_LONG8:
      target->u.long8 = source->u.long8;
      break;
    case VT_TEXT:
      target->u.text = source->u.text;
      break;
    case VT_DATE:
      target->u.date = source->u.date;
      break;
    case VT_BOOLEAN:
      target->u.boolean = source->u.boolean;
      break;
    case VT_INTEGER:
      target->u.integer = source->u.integer;
      break;
    case VT_LONGINT:
    case VT_TIME:
      target->u.longint = source->u.longint;
      break;
    case VT_PICTURE:
      target->u.picture = source->u.picture;
      break;
    case VT_POINTER:
      target->u.pointer = source->u.pointer;
      break;
    case VT_BLOB:
      target->u.blob = source->u.blob;
      break;
    case VT_UNITEXT:
      target->u.unitext = source->u.unitext;
      break;
    case VT_OBJECT:
      target->u.object = source->u.object;
      break;
    default:
      if (IsArrayValueType(source->type)) target->u.array = source->u.array;
      break;
  }
}

bool CopyValueCell(const ValueCell* source, ValueCell* target) {
  if (source->type == target->type) return CopyValueCellSameKind(source, target);
  return DeepCopy(source, target);
}

bool CopyValueCellSameKind(const ValueCell* source, ValueCell* target) {
  uint8_t type = source->type;
  if (type != target->type || IsPayloadlessValueType(type)) return false;
  if (type == VT_FIXED_STRING && source->u.fixedString.declaredLength != target->u.fixedString.declaredLength) {
    return false;
  }
  if (type == VT_ARRAY_STRING && source->u.array.block != target->u.array.block &&
      GetStringArrayStride(source) != GetStringArrayStride(target)) {
    return false;
  }
  if (source == target) return true;
  switch (type) {
    case VT_UNDEFINED:
      return true;
    case VT_STRING:
    case VT_FIXED_STRING:
    case VT_REAL:
    case VT_LONG8:
    case VT_DATE:
    case VT_BOOLEAN:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_TIME:
      CopyValueCellRaw(source, target);
      return true;
    case VT_TEXT:
      if (CopyBlockInto(source->u.text.block, target->u.text.block)) {
        target->u.text.length = target->u.text.block ? source->u.text.length : 0;
      }
      return true;
    case VT_POINTER:
      CopyBlockInto(source->u.pointer, target->u.pointer);
      return true;
    case VT_BLOB:
      if (CopyBlockInto(source->u.blob.block, target->u.blob.block)) {
        target->u.blob.size = uLONG(GetHandleSizeOrZero(target->u.blob.block));
      }
      return true;
    case VT_PICTURE:
      if (source->u.picture == target->u.picture) return true;
      if (!source->u.picture) {
        delete target->u.picture;
        target->u.picture = nullptr;
      } else {
        if (!target->u.picture) target->u.picture = new nexa::VPicture;
        target->u.picture->FromVPicture_Retain(*source->u.picture, false, false);
      }
      return true;
    case VT_UNITEXT:
      AssignTextPayload(&target->u.unitext, &source->u.unitext);
      return true;
    case VT_OBJECT: {
      nexa::VJSONObject* old = target->u.object;
      if (old == source->u.object) return true;
      if (source->u.object) source->u.object->Retain();
      target->u.object = source->u.object;
      if (old) old->Release();
      return true;
    }
    default:
      if (!IsArrayValueType(type)) return false;
      if (source->u.array.block == target->u.array.block) {
        target->u.array.count = source->u.array.count;
        target->u.array.selected = source->u.array.selected;
        return true;
      }
      DeepCopy(source, target);
      return true;
  }
}

void DisposeValueCellContent(ValueCell* cell) {
  switch (cell->type) {
    case VT_TEXT:
      DisposeHandleChecked(cell->u.text.block);
      break;
    case VT_POINTER:
      DisposeHandleChecked(cell->u.pointer);
      break;
    case VT_BLOB:
      DisposeHandleChecked(cell->u.blob.block);
      break;
    case VT_PICTURE:
      delete cell->u.picture;
      break;
    case VT_UNITEXT:
      ReleaseTextPayload(&cell->u.unitext);
      break;
    case VT_OBJECT:
      if (cell->u.object) cell->u.object->Release();
      break;
    default:
      if (IsArrayValueType(cell->type)) DisposeArrayContent(cell);
      break;
  }
}

void ClearValueCellHeld(ValueCell* cell) {
  DisposeValueCellContent(cell);
  switch (cell->type) {
    case VT_TEXT:
      cell->u.text = LegacyTextPayload{0, nullptr};
      break;
    case VT_PICTURE:
      cell->u.picture = nullptr;
      break;
    case VT_POINTER:
      cell->u.pointer = nullptr;
      break;
    case VT_OBJECT:
      cell->u.object = nullptr;
      break;
    case VT_BLOB:
      cell->u.blob = BlobPayload{0, nullptr};
      break;
    case VT_UNITEXT:
      InitEmptyTextPayload(&cell->u.unitext);
      break;
    default:
      if (IsArrayValueType(cell->type)) {
        cell->u.array.count = 0;
        cell->u.array.block = nullptr;
      }
      break;
  }
  cell->type = VT_UNDEFINED;
}

void ResetValueCell(ValueCell* cell) {
  switch (cell->type) {
    case VT_STRING:
    case VT_BOOLEAN:
    case VT_REAL:
    case VT_DATE:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_TIME:
    case VT_LONG8:
    case VT_FIXED_STRING:
      InitValueCell(cell->type, cell->u.fixedString.declaredLength, cell);
      break;
    case VT_TEXT:
      DisposeHandleAndClear(cell->u.text.block);
      cell->u.text.length = 0;
      break;
    case VT_POINTER:
      DisposeHandleAndClear(cell->u.pointer);
      break;
    case VT_BLOB:
      DisposeHandleAndClear(cell->u.blob.block);
      cell->u.blob.size = 0;
      break;
    case VT_PICTURE:
      delete cell->u.picture;
      cell->u.picture = nullptr;
      break;
    case VT_UNITEXT:
      ReleaseTextPayload(&cell->u.unitext);
      InitEmptyTextPayload(&cell->u.unitext);
      break;
    case VT_OBJECT:
      if (cell->u.object) cell->u.object->Release();
      cell->u.object = nullptr;
      break;
    case VT_ARRAY_2D:
      if (cell->u.array.count > 0 && cell->u.array.block) {
        DeleteArrayElements(cell, 1, cell->u.array.count);
        ResetValueCell(RowElement(cell, 0));
      }
      break;
    default:
      if (IsArrayValueType(cell->type)) {
        if (cell->u.array.count > 0) DeleteArrayElements(cell, 1, cell->u.array.count);
        ReleaseElementZero(cell);
      }
      break;
  }
}

// --- Unicode text payloads -------------------------------------------------------------------

void InitEmptyTextPayload(TextPayload* payload) {
  payload->length = 0;
  payload->buffer = nullptr;
  payload->capacity = 0;
  payload->tag = TakeTextTag();
}

void InitTextPayload(TextPayload* payload, const VString& text) {
  payload->buffer = text.RetainBuffer(&payload->length, &payload->capacity);
  payload->tag = TakeTextTag();
}

void StringToTextCell(const VString& text, ValueCell* cell) {
  cell->type = VT_UNITEXT;
  InitTextPayload(&cell->u.unitext, text);
}

void RetainTextPayload(TextPayload* target, const TextPayload* source) {
  VString::RetainBuffer(source->buffer, source->capacity);
  target->buffer = source->buffer;
  target->length = source->length;
  target->capacity = source->capacity;
  target->tag = TakeTextTag();
}

void AssignTextPayload(TextPayload* target, const TextPayload* source) {
  if (target->buffer == source->buffer) {
    // One buffer, held twice: its reference stays, but the source may hold fewer characters of it.
    target->length = source->length;
    target->capacity = source->capacity;
    return;
  }
  VString::RetainBuffer(source->buffer, source->capacity);
  VString::ReleaseBuffer(target->buffer, target->capacity);
  target->buffer = source->buffer;
  target->length = source->length;
  target->capacity = source->capacity;
}

void ReleaseTextPayload(TextPayload* payload) { VString::ReleaseBuffer(payload->buffer, payload->capacity); }

namespace {

// A new buffer of `length` characters, filled, becomes the payload's own text.
void AdoptTextBuffer(nexa::UniChar* buffer, sLONG length, TextPayload* out) {
  buffer[length] = 0;
  out->buffer = buffer;
  out->length = length;
  out->capacity = length;
  out->tag = TakeTextTag();
}

}  // namespace

bool JoinTextPayloads(const TextPayload* a, const TextPayload* b, TextPayload* out) {
  const sLONG length = a->length + b->length;
  if (length == 0) {
    InitEmptyTextPayload(out);
    return true;
  }
  nexa::UniChar* buffer = VString::AllocateBuffer(length);
  if (!buffer) {
    InitEmptyTextPayload(out);
    return false;
  }
  if (a->length > 0) std::memcpy(buffer, a->buffer, size_t(a->length) * sizeof(nexa::UniChar));
  if (b->length > 0) std::memcpy(buffer + a->length, b->buffer, size_t(b->length) * sizeof(nexa::UniChar));
  AdoptTextBuffer(buffer, length, out);
  return true;
}

bool JoinIntoOwnText(TextPayload* own, const TextPayload* other, bool otherFirst) {
  const sLONG added = other->length;
  if (!own->buffer || sLONG8(own->length) + added > own->capacity || GetTextPayloadRefCount(own) != 1) return false;
  nexa::UniChar* at = own->buffer;
  if (otherFirst) {
    std::memmove(at + added, at, size_t(own->length) * sizeof(nexa::UniChar));
  } else {
    at += own->length;
  }
  if (added > 0) std::memcpy(at, other->buffer, size_t(added) * sizeof(nexa::UniChar));
  own->length += added;
  own->buffer[own->length] = 0;
  own->tag = TakeTextTag();
  return true;
}

bool WholeNumberTextPayload(sLONG value, TextPayload* out, const TextPayload* prefix) {
  nexa::UniChar digits[12];
  int at = sizeof digits / sizeof digits[0];
  // Unsigned: the most negative value has no positive 32-bit counterpart.
  uint32_t rest = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  do {
    digits[--at] = nexa::UniChar('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) digits[--at] = '-';
  const sLONG count = sLONG(sizeof digits / sizeof digits[0]) - at;
  const sLONG before = prefix ? prefix->length : 0;
  if (before < 0 || sLONG8(before) + count >= std::numeric_limits<sLONG>::max()) return false;
  const sLONG length = before + count;
  // The allocator's smallest block holds nine characters, its count of references and the end
  // anyway: a short number keeps that room for what is joined to it next ("e"+String($i)).
  constexpr sLONG kRoomOfSmallestBlock = 9;
  const sLONG capacity = std::max(length, kRoomOfSmallestBlock);
  nexa::UniChar* buffer = VString::AllocateBuffer(capacity);
  if (!buffer) return false;
  if (before > 0) std::memcpy(buffer, prefix->buffer, size_t(before) * sizeof(nexa::UniChar));
  std::memcpy(buffer + before, digits + at, size_t(count) * sizeof(nexa::UniChar));
  AdoptTextBuffer(buffer, length, out);
  out->capacity = capacity;
  return true;
}

bool MakeTextPayloadPrivate(TextPayload* payload) {
  nexa::UniChar* copy = VString::AllocateBuffer(payload->length);
  if (!copy) {
    ReleaseTextPayload(payload);
    InitEmptyTextPayload(payload);
    return false;
  }
  if (payload->length > 0) std::memcpy(copy, payload->buffer, size_t(payload->length) * sizeof(nexa::UniChar));
  copy[payload->length] = 0;
  ReleaseTextPayload(payload);
  payload->buffer = copy;
  payload->capacity = payload->length;
  payload->tag = TakeTextTag();
  return true;
}

bool MakeTextPayloadExact(TextPayload* payload) {
  if (!payload->buffer) return true;
  if (GetTextPayloadRefCount(payload) > 1 || payload->capacity != payload->length) {
    return MakeTextPayloadPrivate(payload);
  }
  return true;
}

void TextPayloadToString(const TextPayload* payload, VString& out) {
  out.ShareBuffer(payload->buffer, payload->length, payload->capacity);
}

sLONG GetTextPayloadRefCount(const TextPayload* payload) {
  return payload->buffer ? *VString::BufferRefCount(payload->buffer, payload->capacity) : 0;
}
