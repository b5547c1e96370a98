#pragma once
// Settings as a tree of value bags: a setting is an attribute of the element at a path
// ("database/misc") below the root element "preferences". Preferences may have a parent whose
// values apply where they have none of their own.
#include "platform/fundus/VValueBag.h"

namespace nexa {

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

  // The settings as XML text under the root "preferences", and back. A text whose root is not
  // "preferences" is refused (VE_INVALID_PARAMETER) and changes nothing.
  VError LoadFromXML(const VString& xml);
  VError SaveToXML(VString& outXML) const;

 private:
  ~VPreferences() override;
  const VValueSingle* Find(const char* path, const char* key) const;

  VRefPtr<VValueBag> fSettings;
  VRefPtr<VPreferences> fParent;
};

}  // namespace nexa
