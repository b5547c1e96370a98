#include "platform/fundus/VValue.h"

#include "platform/fundus/VDuration.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"

namespace nexa {

VValue::~VValue() = default;
VError VValue::WriteToStream(VStream*, sLONG) const { return VE_UNIMPLEMENTED; }
VError VValue::ReadFromStream(VStream*, sLONG) { return VE_UNIMPLEMENTED; }
VSize VValue::GetSpace() const { return 0; }
void* VValue::WriteToPtr(void* ptr) const { return ptr; }
const void* VValue::LoadFromPtr(const void* ptr) { return ptr; }

namespace {

// Assigns through the accessor that loses least for the source's kind.
void ConvertInto(VValueSingle& target, const VValueSingle& source) {
  switch (source.GetValueKind()) {
    case VK_BOOLEAN:
      target.FromBoolean(source.GetBoolean());
      break;
    case VK_BYTE:
    case VK_WORD:
    case VK_LONG:
    case VK_LONG8:
    case VK_SUBTABLE_KEY:
      target.FromLong8(source.GetLong8());
      break;
    case VK_REAL:
    case VK_FLOAT:
      target.FromReal(source.GetReal());
      break;
    case VK_TIME:
      target.FromTime(static_cast<const VTime&>(source));
      break;
    case VK_DURATION:
      target.FromDuration(static_cast<const VDuration&>(source));
      break;
    case VK_UUID:
      target.FromVUUID(static_cast<const VUUID&>(source));
      break;
    default: {
      VString text;
      source.GetString(text);
      target.FromString(text);
      break;
    }
  }
}

// Through text when either side is a text, else through the number (a stamp, milliseconds).
void ReadInto(const VValueSingle& source, VValueSingle& out) {
  if (source.IsTextKind() || out.IsTextKind()) {
    VString text;
    source.GetString(text);
    out.FromString(text);
  } else {
    out.FromLong8(source.GetLong8());
  }
  if (source.IsNull()) out.SetNull(true);
}

}  // namespace

VValueSingle::~VValueSingle() = default;
bool VValueSingle::GetBoolean() const { return GetLong8() != 0; }
sWORD VValueSingle::GetWord() const { return sWORD(GetLong()); }
sLONG VValueSingle::GetLong() const { return sLONG(GetLong8()); }
sLONG8 VValueSingle::GetLong8() const { return sLONG8(GetReal()); }
Real VValueSingle::GetReal() const { return 0.0; }
void VValueSingle::GetString(VString& out) const { out.Clear(); }

void VValueSingle::GetTime(VTime& out) const { ReadInto(*this, out); }
void VValueSingle::GetDuration(VDuration& out) const { ReadInto(*this, out); }

void VValueSingle::GetVUUID(VUUID& out) const {
  if (IsTextKind() && !IsNull()) {
    VString text;
    GetString(text);
    out.FromString(text);
  } else {
    out.Clear();
  }
}

void VValueSingle::GetXMLString(VString& out, sLONG) const { GetString(out); }

void VValueSingle::FromBoolean(bool v) { FromLong8(v ? 1 : 0); }
void VValueSingle::FromWord(sWORD v) { FromLong(v); }
void VValueSingle::FromLong(sLONG v) { FromLong8(v); }
void VValueSingle::FromLong8(sLONG8 v) { FromReal(Real(v)); }
void VValueSingle::FromReal(Real) {}
void VValueSingle::FromString(const VString&) {}

void VValueSingle::FromTime(const VTime& v) { ReadInto(v, *this); }
void VValueSingle::FromDuration(const VDuration& v) { ReadInto(v, *this); }

void VValueSingle::FromVUUID(const VUUID& v) {
  if (!IsTextKind()) return;
  VString text;
  v.GetString(text);
  FromString(text);
}

bool VValueSingle::FromXMLString(const VString& text) {
  FromString(text);
  return true;
}

void VValueSingle::FromValue(const VValueSingle& other) {
  if (&other == this) return;
  if (!IsSameKind(&other) || !FromValueSameKind(&other)) ConvertInto(*this, other);
  SetNull(other.IsNull());
}

bool VValueSingle::FromValueSameKind(const VValue* other) {
  if (!IsSameKind(other)) return false;
  ConvertInto(*this, *static_cast<const VValueSingle*>(other));
  SetNull(other->IsNull());
  return true;
}

bool VValueSingle::EqualToSameKind(const VValue* other, bool diacritical) const {
  return CompareToSameKind(other, diacritical) == CR_EQUAL;
}

CompareResult VValueSingle::CompareToSameKind(const VValue* other, bool diacritical) const {
  if (!IsSameKind(other)) return CR_UNRELEVANT;
  const auto& o = *static_cast<const VValueSingle*>(other);
  if (IsTextKind()) {
    VString a, b;
    GetString(a);
    o.GetString(b);
    return a.CompareToString(b, diacritical);
  }
  return CompareValues(GetReal(), o.GetReal());
}

void VValueSingle::Clear() {
  if (IsTextKind())
    FromString(VString());
  else
    FromLong8(0);
  SetNull(false);
}

bool VEmpty::EqualToSameKind(const VValue* other, bool) const { return IsSameKind(other); }
CompareResult VEmpty::CompareToSameKind(const VValue* other, bool) const {
  return IsSameKind(other) ? CR_EQUAL : CR_UNRELEVANT;
}

}  // namespace nexa
