#include "platform/tagwork/VPreferences.h"

#include "platform/tagwork/VPreferenceKey.h"

namespace nexa {

VPreferences::VPreferences(VValueBag* settings, VPreferences* parent) : fSettings(settings), fParent(parent) {
  if (!fSettings) fSettings = VRefPtr<VValueBag>::Adopt(new VValueBag);
}

VPreferences::~VPreferences() = default;

const VValueSingle* VPreferences::Find(const char* path, const char* key) const {
  for (const VPreferences* p = this; p; p = p->fParent.Get()) {
    const VValueBag* element = p->fSettings->GetElementByPath(VString(path));
    const VValueSingle* value = element ? element->GetAttribute(VString(key)) : nullptr;
    if (value) return value;
  }
  return nullptr;
}

bool VPreferences::HasPref(const char* path, const char* key) const { return Find(path, key) != nullptr; }

bool VPreferences::GetBooleanPref(const char* path, const char* key, bool defaultValue) const {
  const VValueSingle* value = Find(path, key);
  if (!value) return defaultValue;
  VString text;
  value->GetString(text);
  std::string t = text.ToUTF8();
  if (t == "true" || t == "1") return true;
  if (t == "false" || t == "0") return false;
  return value->GetBoolean();
}

sLONG VPreferences::GetLongPref(const char* path, const char* key, sLONG defaultValue) const {
  const VValueSingle* value = Find(path, key);
  return value ? value->GetLong() : defaultValue;
}

bool VPreferences::GetStringPref(const char* path, const char* key, VString& out) const {
  const VValueSingle* value = Find(path, key);
  if (!value) return false;
  value->GetString(out);
  return true;
}

void VPreferences::SetBooleanPref(const char* path, const char* key, bool value) {
  fSettings->GetElementByPath(VString(path), true)->SetBool(VString(key), value);
}

void VPreferences::SetLongPref(const char* path, const char* key, sLONG value) {
  fSettings->GetElementByPath(VString(path), true)->SetLong(VString(key), value);
}

void VPreferences::SetStringPref(const char* path, const char* key, const VString& value) {
  fSettings->GetElementByPath(VString(path), true)->SetString(VString(key), value);
}

sLONG VPreferences::GetLongPref(const VPreferenceKey& key) const {
  StCriticalSectionLocker lock(fLock);
  bool found = false;
  sLONG value = PrefKeyGetLong(key, fSettings.Get(), &found);
  if (!found && fParent) return fParent->GetLongPref(key);
  return value;
}

bool VPreferences::GetBooleanPref(const VPreferenceKey& key) const {
  StCriticalSectionLocker lock(fLock);
  bool found = false;
  bool value = PrefKeyGetBoolean(key, fSettings.Get(), &found);
  if (!found && fParent) return fParent->GetBooleanPref(key);
  return value;
}

bool VPreferences::GetStringPref(const VPreferenceKey& key, VString& out) const {
  StCriticalSectionLocker lock(fLock);
  if (PrefKeyGetString(key, fSettings.Get(), out)) return true;
  return fParent ? fParent->GetStringPref(key, out) : false;
}

VString VPreferences::GetStringPrefValue(const VPreferenceKey& key) const {
  VString out;
  GetStringPref(key, out);
  return out;
}

void VPreferences::SetLongPref(const VPreferenceKey& key, sLONG value, bool onlyIfDifferent) {
  StCriticalSectionLocker lock(fLock);
  if (onlyIfDifferent && fParent && fParent->GetLongPref(key) == value) return;
  SetLongAtPath(key, fSettings.Get(), value);
  fChanged = true;
}

void VPreferences::SetBooleanPref(const VPreferenceKey& key, bool value, bool onlyIfDifferent) {
  StCriticalSectionLocker lock(fLock);
  if (onlyIfDifferent && fParent && fParent->GetBooleanPref(key) == value) return;
  SetBooleanAtPath(key, fSettings.Get(), value);
  fChanged = true;
}

void VPreferences::SetStringPref(const VPreferenceKey& key, const VString& value, bool onlyIfDifferent) {
  StCriticalSectionLocker lock(fLock);
  bool store = true;
  if (onlyIfDifferent && fParent) store = !fParent->GetStringPrefValue(key).EqualToStringRaw(value);
  if (store) SetBagValueAtPath(key, fSettings.Get(), value);
  fChanged = true;
}

VError VPreferences::LoadFromXML(const VString& xml) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VString root;
  VError err = bag->LoadFromXML(xml, &root);
  if (err != VE_OK) return err;
  if (root.ToUTF8() != "preferences") return VE_INVALID_PARAMETER;
  fSettings = bag;
  return VE_OK;
}

VError VPreferences::SaveToXML(VString& outXML) const {
  outXML.Clear();
  return fSettings->DumpXML(outXML, VString("preferences"), true);
}

}  // namespace nexa
