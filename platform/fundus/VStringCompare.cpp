// The members of VString that follow the current international settings.
#include "platform/fundus/VString.h"

#include "platform/fundus/VIntlMgr.h"

namespace nexa {

bool VString::EqualToString(const VString& other, bool diacritical) const {
  if (EqualToStringRaw(other)) return true;
  return VIntlMgr::GetCurrentMgr()->EqualString(*this, other, diacritical);
}

CompareResult VString::CompareToString(const VString& other, bool diacritical) const {
  if (EqualToStringRaw(other)) return CR_EQUAL;
  return VIntlMgr::GetCurrentMgr()->CompareString(*this, other, diacritical);
}

CompareResult VString::CompareTo(const VString& other, bool diacritical) const {
  return CompareToString(other, diacritical);
}

bool VString::EqualToString_Like(const VString& pattern, bool diacritical) const {
  return VIntlMgr::GetCurrentMgr()->EqualString_Like(*this, pattern, diacritical);
}

bool VString::EqualToSameKind_Like(const VString& pattern, bool diacritical) const {
  return EqualToString_Like(pattern, diacritical);
}

VIndex VString::Find(const VString& pattern, VIndex start, bool diacritical, sLONG* outFoundLength) const {
  return VIntlMgr::GetCurrentMgr()->FindString(*this, pattern, start, diacritical, outFoundLength);
}

void VString::ToUpperCase() { VIntlMgr::GetCurrentMgr()->ToUpperLowerCase(*this, true); }

void VString::ToLowerCase() { VIntlMgr::GetCurrentMgr()->ToUpperLowerCase(*this, false); }

}  // namespace nexa
