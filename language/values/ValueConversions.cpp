#include "language/values/ValueConversions.h"

#include <cmath>
#include <cstring>
#include <string>

#include "language/values/ArrayCells.h"
#include "language/values/LegacyText.h"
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

// Truncated toward zero and kept within 64 bits; NaN gives 0.
sLONG8 TruncateDoubleToLong8(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return sLONG8(d);
}

// A number read from a numeric cell (1, 8, 9, 11, 25).
struct Number {
  bool isReal = false;
  double real = 0;
  sLONG8 whole = 0;

  sLONG Rounded() const { return isReal ? RoundRealToLong(real) : sLONG(uint32_t(whole)); }
  sLONG8 Truncated() const { return isReal ? TruncateDoubleToLong8(real) : whole; }
  double AsReal() const { return isReal ? real : double(whole); }
  bool NonZero() const { return isReal ? RoundRealToLong(real) != 0 : whole != 0; }
};

bool ReadNumber(const ValueCell* c, Number* n) {
  switch (c->type) {
    case VT_REAL:
      n->isReal = true;
      n->real = c->u.real;
      return true;
    case VT_INTEGER:
      n->whole = c->u.integer;
      return true;
    case VT_LONGINT:
    case VT_TIME:
      n->whole = c->u.longint;
      return true;
    case VT_LONG8:
      n->whole = c->u.long8;
      return true;
    default:
      return false;
  }
}

// The legacy bytes of a string, legacy text or declared-length string.
bool LegacyBytes(const ValueCell* c, const void** bytes, sLONG* count) {
  switch (c->type) {
    case VT_STRING:
      *bytes = c->u.string + 1;
      *count = c->u.string[0];
      return true;
    case VT_FIXED_STRING:
      *bytes = c->u.fixedString.string + 1;
      *count = c->u.fixedString.string[0];
      return true;
    case VT_TEXT:
      *count = c->u.text.block ? LegacyTextLength(&c->u.text) : 0;
      *bytes = *count ? static_cast<const void*>(*c->u.text.block) : nullptr;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool TextCellToBytes(const ValueCell* c, std::string& out) {
  out.clear();
  const void* bytes;
  sLONG count;
  if (LegacyBytes(c, &bytes, &count)) {
    if (count) out.assign(static_cast<const char*>(bytes), size_t(count));
    return true;
  }
  if (c->type != VT_UNITEXT) return false;
  VString s;
  TextPayloadToString(&c->u.unitext, s);
  return VStringToMacBytes(s, out);
}

namespace {

// A new block with the bytes (null for none) made into legacy text.
bool BytesToLegacyText(const std::string& bytes, LegacyTextPayload* payload) {
  Handle block = nullptr;
  if (!bytes.empty()) {
    block = NewHandleChecked(sLONG8(bytes.size()));
    if (!block) {
      *payload = LegacyTextPayload{0, nullptr};
      return false;
    }
    std::memcpy(*block, bytes.data(), bytes.size());
  }
  MakeLegacyTextPayload(block, payload);
  return true;
}

bool IsTextArrayType(uint8_t t) { return t == VT_ARRAY_TEXT || t == VT_ARRAY_STRING || t == VT_ARRAY_UNITEXT; }

// The numeric and boolean targets of typed assignment and of conversion. Assignment also lets
// times and booleans convert into each other (with allowBoolean); conversion never does.
bool ConvertScalar(const ValueCell* source, ValueCell* target, uint8_t type, bool allowBoolean, bool assignRules) {
  if (source->type == VT_BOOLEAN && type == VT_BOOLEAN) {
    target->type = VT_BOOLEAN;
    target->u.boolean = source->u.boolean ? 1 : 0;
    return true;
  }
  Number n;
  bool isNumber = ReadNumber(source, &n);
  if (source->type == VT_BOOLEAN) {
    if (!allowBoolean || (type == VT_TIME && !assignRules)) return false;
    n.whole = source->u.boolean ? 1 : 0;
    isNumber = true;
  }
  if (!isNumber) return false;
  switch (type) {
    case VT_REAL:
      target->u.real = n.AsReal();
      break;
    case VT_BOOLEAN:
      if (!allowBoolean || (source->type == VT_TIME && !assignRules)) return false;
      target->u.boolean = n.NonZero() ? 1 : 0;
      break;
    case VT_INTEGER:
      target->u.integer = sWORD(n.isReal ? RoundRealToLong(n.real) : sLONG(n.whole));
      break;
    case VT_LONGINT:
    case VT_TIME:
      target->u.longint = n.Rounded();
      break;
    case VT_LONG8:
      target->u.long8 = n.Truncated();
      break;
    default:
      return false;
  }
  target->type = type;
  return true;
}

}  // namespace

// --- reads -------------------------------------------------------------------------------------

bool ValueCellToLong(const ValueCell* cell, sLONG* out, bool flag) {
  sLONG v = 0;
  bool ok = true;
  switch (cell->type) {
    case VT_REAL:
      v = RoundRealToLong(cell->u.real);
      break;
    case VT_BOOLEAN:
      ok = flag;
      v = ok && cell->u.boolean ? 1 : 0;
      break;
    case VT_INTEGER:
      v = cell->u.integer;
      break;
    case VT_LONGINT:
    case VT_TIME:
      v = cell->u.longint;
      break;
    case VT_LONG8:
      v = sLONG(uint32_t(cell->u.long8));
      break;
    default:
      ok = false;
  }
  if (out) *out = v;
  return ok;
}

bool ValueCellToInteger(const ValueCell* cell, sWORD* out, bool flag) {
  sLONG v = 0;
  bool ok = cell->type != VT_TIME && ValueCellToLong(cell, &v, flag);
  if (out) *out = ok ? sWORD(v) : 0;
  return ok;
}

bool ValueCellToReal(const ValueCell* cell, double* out, bool flag) {
  double v = 0;
  bool ok = true;
  Number n;
  if (ReadNumber(cell, &n)) {
    v = n.AsReal();
  } else if (cell->type == VT_BOOLEAN) {
    ok = flag;
    v = ok && cell->u.boolean ? 1.0 : 0.0;
  } else if (cell->type == VT_DATE) {
    v = DateToDays(cell->u.date);
  } else {
    ok = false;
  }
  if (out) *out = v;
  return ok;
}

bool ValueCellToLong8(const ValueCell* cell, sLONG8* out, bool flag) {
  sLONG8 v = 0;
  bool ok = true;
  Number n;
  if (cell->type != VT_TIME && ReadNumber(cell, &n)) {
    v = n.Truncated();
  } else if (cell->type == VT_BOOLEAN) {
    ok = flag;
    v = ok && cell->u.boolean ? 1 : 0;
  } else {
    ok = false;
  }
  if (out) *out = v;
  return ok;
}

bool ValueCellToBoolean(const ValueCell* cell, bool* out, bool flag) {
  bool v = false;
  bool ok = true;
  switch (cell->type) {
    case VT_BOOLEAN:
      v = cell->u.boolean != 0;
      break;
    case VT_REAL:
      ok = flag;
      v = ok && RoundRealToLong(cell->u.real) != 0;
      break;
    case VT_INTEGER:
      ok = flag;
      v = ok && cell->u.integer != 0;
      break;
    case VT_LONGINT:
      ok = flag;
      v = ok && cell->u.longint != 0;
      break;
    case VT_LONG8:
      ok = flag;
      v = ok && uint32_t(cell->u.long8) != 0;
      break;
    default:
      ok = false;
  }
  if (out) *out = v;
  return ok;
}

sLONG ValueCellToLongOrZero(const ValueCell* cell) {
  switch (cell->type) {
    case VT_REAL:
      return RoundRealToLong(cell->u.real);
    case VT_LONGINT:
      return cell->u.longint;
    case VT_LONG8:
      return sLONG(uint32_t(cell->u.long8));
    default:
      return 0;
  }
}

bool RealsEqualWithin(double a, double b, double epsilon) { return std::fabs(a - b) <= epsilon; }
bool RealsNearlyEqual(double a, double b) { return RealsEqualWithin(a, b, 0.000001); }

// --- assignment --------------------------------------------------------------------------------

bool AssignValueCellConverted(const ValueCell* source, ValueCell* target, bool allowBoolean, bool cutFlag) {
  switch (target->type) {
    case VT_STRING:
      return TextCellToPString(source, target->u.string, 256, cutFlag);
    case VT_FIXED_STRING: {
      sLONG declared = target->u.fixedString.declaredLength;
      declared = declared < 0 ? 0 : declared > 255 ? 255 : declared;
      return TextCellToPString(source, target->u.fixedString.string, declared + 1, cutFlag);
    }
    case VT_REAL:
    case VT_BOOLEAN:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_TIME:
    case VT_LONG8: {
      ValueCell result;
      if (!ConvertScalar(source, &result, target->type, allowBoolean, true)) return false;
      CopyValueCellRaw(&result, target);
      return true;
    }
    case VT_TEXT:
      switch (source->type) {
        case VT_STRING:
        case VT_FIXED_STRING: {
          ClearValueCell(target);
          target->type = VT_TEXT;
          target->u.text = LegacyTextPayload{0, nullptr};
          const uint8_t* p = source->type == VT_STRING ? source->u.string : source->u.fixedString.string;
          return SetTextCellFromPString(target, p);
        }
        case VT_TEXT:
          return CopyValueCell(source, target);
        case VT_UNITEXT: {
          std::string bytes;
          if (!TextCellToBytes(source, bytes)) return false;
          DisposeHandleAndClear(target->u.text.block);
          return BytesToLegacyText(bytes, &target->u.text);
        }
        default:
          return false;
      }
    case VT_UNITEXT: {
      if (source->type == VT_UNITEXT) {
        AssignTextPayload(&target->u.unitext, &source->u.unitext);
        return true;
      }
      VString s;
      if (!IsTextValueType(source->type) || !TextCellToString(source, s)) return false;
      ReleaseTextPayload(&target->u.unitext);
      InitTextPayload(&target->u.unitext, s);
      return true;
    }
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT:
      if (!IsTextArrayType(source->type)) return false;
      if (source->type == target->type) return CopyValueCell(source, target);
      return CopyArrayByElements(source, target) == 0;
    default:
      if (source->type != target->type && target->type != VT_UNDEFINED) return false;
      return CopyValueCell(source, target);
  }
}

sWORD AssignValueCell(ValueCell* target, ValueCell* source, bool allowKindChange, sLONG flags) {
  bool take = (flags & kAssignTake) != 0;
  sWORD result;
  bool moved = false;
  if (CellsHaveSameDeclaredKind(target, source)) {
    if (IsPayloadlessValueType(source->type)) {
      result = 0;
    } else if (take) {
      if (!SharesValueStorage(target, source)) ClearValueCell(target);
      CopyValueCellRaw(source, target);
      moved = true;
      result = 0;
    } else {
      result = CopyValueCellSameKind(source, target) ? 0 : kErrOutOfMemory;
    }
  } else if ((flags & kAssignConvert) &&
             AssignValueCellConverted(source, target, (flags & kAssignBooleanNumbers) != 0, !allowKindChange)) {
    result = 0;
  } else if (allowKindChange) {
    if (take) {
      ClearValueCell(target);
      CopyValueCellRaw(source, target);
      moved = true;
      result = 0;
    } else {
      result = CopyValueCell(source, target) ? 0 : kErrOutOfMemory;
    }
  } else {
    result = kErrWrongKind;
  }
  if (take) {
    // The source is consumed: its storage moved into the target, or it is released.
    if (moved) {
      source->type = VT_UNDEFINED;
    } else {
      ClearValueCell(source);
    }
  }
  return result;
}

sWORD CopyArrayByElements(const ValueCell* source, ValueCell* target) {
  if (!IsArrayValueType(source->type) || !IsArrayValueType(target->type)) return kErrWrongKind;
  sWORD err = 0;
  if (target->u.array.count > 0) err = DeleteArrayElements(target, 1, target->u.array.count);
  if (err != 0) return err;
  target->u.array.selected = source->u.array.selected;
  err = InsertArrayElements(target, 1, source->u.array.count);
  if (err != 0) return err;
  sLONG last = ArrayLastStoredElement(source);
  for (sLONG i = 0; i <= last && err == 0; ++i) {
    ValueCell element;
    bool owned = false;
    err = GetArrayElementCell(source, i, -1, &element, &owned);
    if (err == 0) err = SetArrayElementFromCell(target, i, -1, &element, kAssignConvert | (owned ? kAssignTake : 0));
    else if (owned) ClearValueCell(&element);
  }
  return err;
}

bool ConvertValueCellToType(const ValueCell* source, ValueCell* target, uint8_t type, sLONG width, sLONG flags) {
  target->type = VT_UNDEFINED;
  bool allowBoolean = (flags & kAssignBooleanNumbers) != 0;
  switch (type) {
    case VT_STRING:
    case VT_FIXED_STRING: {
      sLONG limit = 255;
      if (type == VT_FIXED_STRING) limit = width < 0 ? 0 : width > 255 ? 255 : width;
      uint8_t p[256];
      if (source->type == VT_UNITEXT) {
        VString s;
        TextPayloadToString(&source->u.unitext, s);
        VStringToMacString(s, p, limit + 1);
      } else {
        const void* bytes;
        sLONG count;
        if (!LegacyBytes(source, &bytes, &count)) return false;
        CopyBytesToPString(bytes, count, p, limit + 1, true);
      }
      target->type = type;
      if (type == VT_STRING) {
        std::memcpy(target->u.string, p, size_t(p[0]) + 1);
      } else {
        target->u.fixedString.declaredLength = sWORD(limit);
        std::memcpy(target->u.fixedString.string, p, size_t(p[0]) + 1);
      }
      return true;
    }
    case VT_TEXT: {
      bool ok;
      if (source->type == VT_TEXT) {
        ok = CopyLegacyTextPayload(&source->u.text, &target->u.text);
      } else if (source->type == VT_STRING || source->type == VT_FIXED_STRING) {
        ok = PStringToLegacyTextPayload(source->type == VT_STRING ? source->u.string : source->u.fixedString.string,
                                        &target->u.text);
      } else if (source->type == VT_UNITEXT) {
        std::string bytes;
        ok = TextCellToBytes(source, bytes) && BytesToLegacyText(bytes, &target->u.text);
      } else {
        return false;
      }
      if (!ok) return false;
      target->type = VT_TEXT;
      return true;
    }
    case VT_UNITEXT: {
      if (source->type == VT_UNITEXT) {
        RetainTextPayload(&target->u.unitext, &source->u.unitext);
      } else {
        VString s;
        if (!IsTextValueType(source->type) || !TextCellToString(source, s)) return false;
        InitTextPayload(&target->u.unitext, s);
      }
      target->type = VT_UNITEXT;
      return true;
    }
    case VT_REAL:
    case VT_BOOLEAN:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_TIME:
    case VT_LONG8:
      if (!ConvertScalar(source, target, type, allowBoolean, false)) {
        target->type = VT_UNDEFINED;
        return false;
      }
      return true;
    case VT_PICTURE:
      if (source->type == VT_PICTURE) return CopyValueCell(source, target);
      if (source->type == VT_BLOB && (flags & kConvertBlobToPicture)) {
        target->type = VT_PICTURE;
        target->u.picture = nullptr;
        sLONG8 size = GetHandleSizeOrZero(source->u.blob.block);
        if (size > 0) {
          target->u.picture = new nexa::VPicture;
          target->u.picture->FromData(*source->u.blob.block, nexa::VSize(size));
        }
        return true;
      }
      return false;
    case VT_ARRAY_TEXT:
    case VT_ARRAY_STRING:
    case VT_ARRAY_UNITEXT: {
      if (source->type == type) return CopyValueCell(source, target);
      if (!IsTextArrayType(source->type)) return false;
      if (NewArrayCell(target, type, width, 0) != 0) return false;
      if (CopyArrayByElements(source, target) != 0) {
        ClearValueCell(target);
        return false;
      }
      return true;
    }
    default:
      if (source->type != type) return false;
      if (!CopyValueCell(source, target)) {
        ClearValueCell(target);
        return false;
      }
      return true;
  }
}

// --- text --------------------------------------------------------------------------------------

bool TextCellToString(const ValueCell* cell, VString& out) {
  if (cell->type == VT_UNITEXT) {
    TextPayloadToString(&cell->u.unitext, out);
    return true;
  }
  const void* bytes;
  sLONG count;
  if (!LegacyBytes(cell, &bytes, &count)) {
    out.Clear();
    return false;
  }
  return MacStringToVString(bytes, count, out);
}

bool CopyBytesToPString(const void* bytes, sLONG count, uint8_t* buffer, sLONG capacity, bool cutFlag) {
  if (capacity <= 0) return false;
  if (capacity > 256) capacity = 256;
  if (count < 0) count = 0;
  if (count <= capacity - 1) {
    std::memmove(buffer + 1, bytes, size_t(count));
    buffer[0] = uint8_t(count);
    return true;
  }
  if (!cutFlag) return false;
  uint8_t temp[256];
  temp[0] = uint8_t(count > 255 ? 255 : count);
  std::memcpy(temp + 1, bytes, temp[0]);
  SetMacStringLength(temp, capacity - 1);
  std::memcpy(buffer, temp, size_t(temp[0]) + 1);
  return true;
}

bool TextCellToPString(const ValueCell* cell, uint8_t* buffer, sLONG capacity, bool cutFlag) {
  std::string bytes;
  if (!TextCellToBytes(cell, bytes)) {
    if (capacity > 0) buffer[0] = 0;
    return false;
  }
  return CopyBytesToPString(bytes.data(), sLONG(bytes.size()), buffer, capacity, cutFlag);
}

bool TextCellToHandle(const ValueCell* cell, Handle* out) {
  *out = nullptr;
  std::string bytes;
  if (!TextCellToBytes(cell, bytes)) return false;
  Handle block = NewHandleChecked(sLONG8(bytes.size()));
  if (!block) return false;
  if (!bytes.empty()) std::memcpy(*block, bytes.data(), bytes.size());
  *out = block;
  return true;
}

sWORD GetValueCellTextLength(const ValueCell* cell, sLONG* out, bool unicode) {
  *out = 0;
  if (!IsTextValueType(cell->type)) return kErrWrongKind;
  if (unicode) {
    VString s;
    if (!TextCellToString(cell, s)) return kErrOutOfMemory;
    *out = s.GetLength();
    return 0;
  }
  std::string bytes;
  if (!TextCellToBytes(cell, bytes)) return kErrOutOfMemory;
  *out = sLONG(bytes.size());
  return 0;
}

sWORD GetTextCharacterCell(const ValueCell* cell, sLONG position, ValueCell* out, bool unicode) {
  if (!IsTextValueType(cell->type)) return kErrWrongKind;
  if (unicode) {
    out->type = VT_UNDEFINED;
    VString s;
    if (!TextCellToString(cell, s)) return kErrOutOfMemory;
    if (position < 1 || position > s.GetLength()) return kErrOutOfRange;
    StringToTextCell(VString(s.GetCPointer() + position - 1, 1), out);
    return 0;
  }
  InitValueCell(VT_STRING, 0, out);
  std::string bytes;
  if (!TextCellToBytes(cell, bytes)) return kErrOutOfMemory;
  if (position < 1 || position > sLONG(bytes.size())) return kErrOutOfRange;
  char c = bytes[size_t(position - 1)];
  if (c != 0) {
    out->u.string[0] = 1;
    out->u.string[1] = uint8_t(c);
  }
  return 0;
}

sWORD GetTextCharacterAt(const ValueCell* text, sLONG position, ValueCell* out) {
  out->type = VT_UNDEFINED;
  const sWORD code = GetTextCharacterCell(text, position, out, text->type == VT_UNITEXT);
  if (code != 0) {
    ClearValueCell(out);
    out->type = VT_UNDEFINED;
  }
  return code;
}

sWORD SetTextCharacter(ValueCell* cell, sLONG position, const ValueCell* character, bool unicode) {
  if (!IsTextValueType(cell->type) || !IsTextValueType(character->type)) return kErrWrongKind;
  if (unicode) {
    VString text, replacement;
    if (!TextCellToString(cell, text) || !TextCellToString(character, replacement)) return kErrOutOfMemory;
    if (position < 1 || position > text.GetLength()) return kErrOutOfRange;
    if (replacement.IsEmpty()) return kErrEmptyReplacement;
    nexa::UniChar* units = text.GetCPointerForWrite(text.GetLength());
    if (!units) return kErrOutOfMemory;
    units[position - 1] = replacement[0];
    ValueCell changed;
    StringToTextCell(text, &changed);
    bool ok = AssignValueCellConverted(&changed, cell, false, true);
    ClearValueCell(&changed);
    return ok ? 0 : kErrOutOfMemory;
  }
  std::string bytes, replacement;
  if (!TextCellToBytes(cell, bytes) || !TextCellToBytes(character, replacement)) return kErrOutOfMemory;
  if (position < 1 || position > sLONG(bytes.size())) return kErrOutOfRange;
  if (replacement.empty()) return kErrEmptyReplacement;
  char c = replacement[0];
  switch (cell->type) {
    case VT_STRING:
      cell->u.string[position] = uint8_t(c);
      return 0;
    case VT_FIXED_STRING:
      cell->u.fixedString.string[position] = uint8_t(c);
      return 0;
    case VT_TEXT:
      (*cell->u.text.block)[position - 1] = c;
      return 0;
    default: {
      bytes[size_t(position - 1)] = c;
      VString s;
      if (!MacStringToVString(bytes.data(), sLONG(bytes.size()), s)) return kErrOutOfMemory;
      ReleaseTextPayload(&cell->u.unitext);
      InitTextPayload(&cell->u.unitext, s);
      return 0;
    }
  }
}

bool SetTextCellFromPString(ValueCell* cell, const uint8_t* pstring) {
  if (cell->type == VT_FIXED_STRING) {
    sLONG declared = cell->u.fixedString.declaredLength;
    declared = declared < 0 ? 0 : declared > 255 ? 255 : declared;
    return CopyBytesToPString(pstring + 1, pstring[0], cell->u.fixedString.string, declared + 1, true);
  }
  cell->type = VT_TEXT;
  return PStringToLegacyTextPayload(pstring, &cell->u.text);
}

void FixPStringLength(uint8_t* pstring, sLONG maximum) {
  if (pstring[0] >= maximum) SetMacStringLength(pstring, maximum);
}

namespace {

// Converts one scalar text cell; false when the cell is not of a kind that changes.
sWORD ConvertScalarTextKind(bool toUnicode, ValueCell* cell, bool releaseOld, bool* converted) {
  ValueCell result;
  if (toUnicode) {
    if (cell->type != VT_STRING && cell->type != VT_TEXT && cell->type != VT_FIXED_STRING) return 0;
    if (!ConvertValueCellToType(cell, &result, VT_UNITEXT, 0, 0)) return kErrOutOfMemory;
  } else {
    if (cell->type != VT_UNITEXT) return 0;
    if (!ConvertValueCellToType(cell, &result, VT_TEXT, 0, 0)) return kErrOutOfMemory;
  }
  if (releaseOld) DisposeValueCellContent(cell);
  CopyValueCellRaw(&result, cell);
  *converted = true;
  return 0;
}

sWORD ConvertArrayTextKind(bool toUnicode, ValueCell* cell, bool releaseOld, bool* converted) {
  uint8_t newType;
  if (toUnicode) {
    if (cell->type != VT_ARRAY_TEXT && cell->type != VT_ARRAY_STRING) return 0;
    newType = VT_ARRAY_UNITEXT;
  } else {
    if (cell->type != VT_ARRAY_UNITEXT) return 0;
    newType = VT_ARRAY_TEXT;
  }
  ValueCell result;
  sWORD err = NewArrayCell(&result, newType, 0, 0);
  if (err == 0) err = CopyArrayByElements(cell, &result);
  if (err != 0) {
    if (result.type != VT_UNDEFINED) ClearValueCell(&result);
    return err;
  }
  if (releaseOld) DisposeValueCellContent(cell);
  CopyValueCellRaw(&result, cell);
  *converted = true;
  return 0;
}

}  // namespace

sWORD ConvertValueCellTextKind(bool toUnicode, ValueCell* cell, bool releaseOld, bool* converted) {
  *converted = false;
  if (cell->type != VT_ARRAY_2D) {
    if (IsArrayValueType(cell->type)) return ConvertArrayTextKind(toUnicode, cell, releaseOld, converted);
    return ConvertScalarTextKind(toUnicode, cell, releaseOld, converted);
  }
  if (!NeedsTextKindConversion(toUnicode, cell)) return 0;
  // The rows block of a raw copy belongs to its other owner: work on a duplicate.
  if (!releaseOld) {
    Handle copy = nullptr;
    if (DuplicateHandleChecked(cell->u.array.block, copy) != 0) return kErrOutOfMemory;
    cell->u.array.block = copy;
  }
  sLONG last = ArrayLastStoredElement(cell);
  for (sLONG i = 0; i <= last; ++i) {
    bool rowConverted = false;
    sWORD err = ConvertArrayTextKind(toUnicode, RowElement(cell, i), releaseOld, &rowConverted);
    if (err != 0) return err;
    *converted |= rowConverted;
  }
  return 0;
}

bool NeedsTextKindConversion(bool toUnicode, const ValueCell* cell) {
  uint8_t t = cell->type;
  if (t == VT_ARRAY_2D) {
    if (ArrayLastStoredElement(cell) < 0) return false;
    t = RowElement(cell, 0)->type;
  }
  if (toUnicode) return t == VT_STRING || t == VT_TEXT || t == VT_FIXED_STRING || t == VT_ARRAY_TEXT || t == VT_ARRAY_STRING;
  return t == VT_UNITEXT || t == VT_ARRAY_UNITEXT;
}

bool MakeValueCellTextsExact(ValueCell* cell) {
  switch (cell->type) {
    case VT_UNITEXT:
      return MakeTextPayloadExact(&cell->u.unitext);
    case VT_ARRAY_UNITEXT: {
      bool ok = true;
      sLONG last = ArrayLastStoredElement(cell);
      for (sLONG i = 0; i <= last; ++i) ok &= MakeTextPayloadExact(&UniTextElement(cell, i));
      return ok;
    }
    case VT_ARRAY_2D: {
      bool ok = true;
      sLONG last = ArrayLastStoredElement(cell);
      for (sLONG i = 0; i <= last; ++i) {
        ValueCell* row = RowElement(cell, i);
        if (row->type == VT_ARRAY_UNITEXT) ok &= MakeValueCellTextsExact(row);
      }
      return ok;
    }
    default:
      return true;
  }
}

void ClampTextPayload(TextPayload* payload) {
  if (!payload->buffer) {
    payload->length = 0;
    return;
  }
  if (payload->length > payload->capacity) payload->length = payload->capacity;
  payload->buffer[payload->length] = 0;
}

// --- BLOB --------------------------------------------------------------------------------------

sWORD SetBlobSize(ValueCell* cell, sLONG size, bool fill, uint8_t fillByte) {
  if (cell->type != VT_BLOB) return kErrWrongKind;
  if (size < 0) size = 0;
  BlobPayload& blob = cell->u.blob;
  if (!blob.block) {
    if (size == 0) return 0;
    blob.block = fill ? NewHandleFilled(size, fillByte) : NewHandleChecked(size);
    if (!blob.block) {
      blob.size = 0;
      return kErrOutOfMemory;
    }
  } else {
    sWORD err = fill ? SetHandleSizeFilled(blob.block, size, fillByte) : ResizeHandleIfNeeded(blob.block, size);
    if (err != 0) return kErrOutOfMemory;
  }
  blob.size = nexa::uLONG(size);
  return 0;
}
