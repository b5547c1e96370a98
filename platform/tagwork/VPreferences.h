#pragma once
// Settings as a tree of value bags: a setting is an attribute of the element at a path
// ("database/misc") below the root element "preferences". Preferences may have a parent whose
// values apply where they have none of their own.
#include "platform/fundus/VCriticalSection.h"
#include "platform/fundus/VValueBag.h"

namespace nexa {

class VPreferenceKey;

class VPreferences : public VRefCountable {
 public:
  explicit VPreferences(VValueBag* settings = nullptr, VPreferences* parent = nullptr);

  VValueBag* GetSettings() const { return fSettings.Get(); }
  VPreferences* GetParent() const { return fParent.Get(); }
  void SetParent(VPreferences* parent) { fParent.Set(parent); }

  bool GetBooleanPref(const char* path, const char* key, bool defaultValue) const;
  sLONG GetLongPref(const char* path, const char* key, sLONG defaultValue) const;
  bool GetStringPref(const char* path, const char* key, VString& out) const;  // false when absent
  bool HasPref(const char* path, const char* key) const;
  void SetBooleanPref(const char* path, const char* key, bool value);
  void SetLongPref(const char* path, const char* key, sLONG value);
  void SetStringPref(const char* path, const char* key, const VString& value);

  // Typed keys. Each holds the lock for its whole run; a value absent here is asked of the parent
  // (whose lock is taken while this one is held: child before parent, never the reverse), then
  // the key's default. With onlyIfDifferent and a parent, a long or boolean equal to the parent's
  // is not stored and leaves the changed flag alone; a string equal to the parent's is not stored
  // either, but the flag is set all the same.
  sLONG GetLongPref(const VPreferenceKey& key) const;
  bool GetBooleanPref(const VPreferenceKey& key) const;
  bool GetStringPref(const VPreferenceKey& key, VString& out) const;  // found here or in a parent
  VString GetStringPrefValue(const VPreferenceKey& key) const;
  void SetLongPref(const VPreferenceKey& key, sLONG value, bool onlyIfDifferent = false);
  void SetBooleanPref(const VPreferenceKey& key, bool value, bool onlyIfDifferent = false);
  void SetStringPref(const VPreferenceKey& key, const VString& value, bool onlyIfDifferent = false);

  // Set when a value was stored through a typed key; cleared once the preferences are saved.
  bool IsChanged() const { return fChanged; }
  void SetChanged(bool changed) { fChanged = changed; }
  VCriticalSection& GetLock() const { return fLock; }

  // The settings as XML text under the root "preferences", and back. A text whose root is not
  // "preferences" is refused (VE_INVALID_PARAMETER) and changes nothing.
  VError LoadFromXML(const VString& xml);
  VError SaveToXML(VString& outXML) const;

 private:
  ~VPreferences() override;
  const VValueSingle* Find(const char* path, const char* key) const;

  VRefPtr<VValueBag> fSettings;
  VRefPtr<VPreferences> fParent;
  mutable VCriticalSection fLock;
  bool fChanged = false;
};

}  // namespace nexa
