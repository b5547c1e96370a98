#include "platform/fundus/VBoolean.h"

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueText.h"

namespace nexa {

void VBoolean::GetString(VString& out) const { out = fValue ? "true" : "false"; }

void VBoolean::FromString(const VString& v) {
  if (v.IsNull()) {
    SetNull(true);
    return;
  }
  std::string word = valuetext::AsciiLower(valuetext::TrimmedUTF8(v));
  if (word == "true")
    Set(true);
  else if (word == "false")
    Set(false);
  else
    Set(v.GetReal() != 0);
}

bool VBoolean::FromXMLString(const VString& text) {
  std::string s = valuetext::TrimmedUTF8(text);
  if (s == "true" || s == "1") {
    Set(true);
  } else if (s == "false" || s == "0") {
    Set(false);
  } else {
    SetNull(true);
    return false;
  }
  return true;
}

bool VBoolean::FromValueSameKind(const VValue* other) {
  if (!IsSameKind(other)) return false;
  fValue = static_cast<const VBoolean*>(other)->fValue;
  fIsNull = other->IsNull();
  return true;
}

CompareResult VBoolean::CompareToSameKind(const VValue* other, bool) const {
  if (!IsSameKind(other)) return CR_UNRELEVANT;
  return CompareValues(fValue, static_cast<const VBoolean*>(other)->fValue);
}

void* VBoolean::WriteToPtr(void* ptr) const {
  *static_cast<uBYTE*>(ptr) = fValue ? 1 : 0;
  return static_cast<uBYTE*>(ptr) + 1;
}

const void* VBoolean::LoadFromPtr(const void* ptr) {
  Set(*static_cast<const uBYTE*>(ptr) != 0);
  return static_cast<const uBYTE*>(ptr) + 1;
}

}  // namespace nexa
