#include "platform/tagwork/VPreferenceKey.h"

#include <string_view>

#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {

VPreferenceKey::VPreferenceKey(const char* name, const char* path, sLONG defaultValue)
    : fKind(kLong), fName(name), fDefaultLong(defaultValue) {
  SetPath(path);
}

VPreferenceKey::VPreferenceKey(const char* name, const char* path, bool defaultValue)
    : fKind(kBoolean), fName(name), fDefaultLong(defaultValue ? 1 : 0) {
  SetPath(path);
}

VPreferenceKey::VPreferenceKey(const char* name, const char* path, const char* defaultValue)
    : fKind(kString), fName(name), fDefaultString(defaultValue ? defaultValue : "") {
  SetPath(path);
}

void VPreferenceKey::SetPath(const char* path) {
  std::vector<std::string_view> keys;
  VValueBag::GetKeysFromUTF8PathNoCopy(path ? path : "", keys);
  for (std::string_view k : keys) fPath.emplace_back(k);
}

const VValueBag* VPreferenceKey::FindElement(const VValueBag* bag) const {
  for (const VString& element : fPath) {
    if (!bag) break;
    bag = bag->GetElement(element);
  }
  return bag;
}

VValueBag* VPreferenceKey::MakeElement(VValueBag* bag) const {
  for (const VString& element : fPath) {
    if (!bag) break;
    bag = bag->GetOrCreateElement(element);
  }
  return bag;
}

namespace {

// Texts read "true"/"1" and "false"/"0" as the XML form of the preferences writes them.
bool PrefKeyReadBoolean(const VValueSingle& value) {
  VBoolean b;
  b.FromValue(value);
  return b.Get();
}

}  // namespace

sLONG PrefKeyGetLong(const VPreferenceKey& key, const VValueBag* bag, bool* outFound) {
  const VValueBag* element = key.FindElement(bag);
  const VValueSingle* value = element ? element->GetAttribute(key.GetName()) : nullptr;
  if (outFound) *outFound = value != nullptr;
  return value ? value->GetLong() : key.GetDefaultLong();
}

bool PrefKeyGetBoolean(const VPreferenceKey& key, const VValueBag* bag, bool* outFound) {
  const VValueBag* element = key.FindElement(bag);
  const VValueSingle* value = element ? element->GetAttribute(key.GetName()) : nullptr;
  if (outFound) *outFound = value != nullptr;
  return value ? PrefKeyReadBoolean(*value) : key.GetDefaultBoolean();
}

bool PrefKeyGetString(const VPreferenceKey& key, const VValueBag* bag, VString& out) {
  const VValueBag* element = key.FindElement(bag);
  const VValueSingle* value = element ? element->GetAttribute(key.GetName()) : nullptr;
  if (!value) {
    out = key.GetDefaultString();
    return false;
  }
  value->GetString(out);
  return true;
}

VString* PrefKeyGetStringCopy(const VPreferenceKey& key, const VValueBag* bag, bool* outFound) {
  auto* out = new VString;
  bool found = PrefKeyGetString(key, bag, *out);
  if (outFound) *outFound = found;
  return out;
}

void SetLongAtPath(const VPreferenceKey& key, VValueBag* bag, sLONG value) {
  if (VValueBag* element = key.MakeElement(bag)) element->SetLong(key.GetName(), value);
}

void SetBooleanAtPath(const VPreferenceKey& key, VValueBag* bag, bool value) {
  if (VValueBag* element = key.MakeElement(bag)) element->SetBool(key.GetName(), value);
}

void SetBagValueAtPath(const VPreferenceKey& key, VValueBag* bag, const VValueSingle& value) {
  if (VValueBag* element = key.MakeElement(bag)) element->SetAttribute(key.GetName(), value);
}

}  // namespace nexa
