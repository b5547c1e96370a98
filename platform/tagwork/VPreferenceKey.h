#pragma once
// Typed preference keys: one per setting, made once, naming the attribute, the path of elements
// that holds it and its default. Reads and writes through a key find the element at the path of
// a bag (the reads never create it; the writes make every missing element).
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

class VValueBag;
class VValueSingle;

class VPreferenceKey {
 public:
  enum Kind { kLong, kBoolean, kString };

  // path: element names separated by '/', may be empty.
  VPreferenceKey(const char* name, const char* path, sLONG defaultValue);
  VPreferenceKey(const char* name, const char* path, bool defaultValue);
  VPreferenceKey(const char* name, const char* path, const char* defaultValue);

  Kind GetKind() const { return fKind; }
  const VString& GetName() const { return fName; }
  const std::vector<VString>& GetPath() const { return fPath; }
  sLONG GetDefaultLong() const { return fDefaultLong; }
  bool GetDefaultBoolean() const { return fDefaultLong != 0; }
  const VString& GetDefaultString() const { return fDefaultString; }

  // The element at the key's path; null when one is missing (or for a null bag).
  const VValueBag* FindElement(const VValueBag* bag) const;
  VValueBag* MakeElement(VValueBag* bag) const;

 private:
  void SetPath(const char* path);

  Kind fKind;
  VString fName;
  std::vector<VString> fPath;
  sLONG fDefaultLong = 0;
  VString fDefaultString;
};

// Reads through a key; an absent element or attribute answers the key's default with found
// cleared.
sLONG PrefKeyGetLong(const VPreferenceKey& key, const VValueBag* bag, bool* outFound = nullptr);
bool PrefKeyGetBoolean(const VPreferenceKey& key, const VValueBag* bag, bool* outFound = nullptr);
bool PrefKeyGetString(const VPreferenceKey& key, const VValueBag* bag, VString& out);  // found
VString* PrefKeyGetStringCopy(const VPreferenceKey& key, const VValueBag* bag, bool* outFound = nullptr);

// Writes at the key's path, making missing elements; nothing for a null bag.
void SetLongAtPath(const VPreferenceKey& key, VValueBag* bag, sLONG value);
void SetBooleanAtPath(const VPreferenceKey& key, VValueBag* bag, bool value);
void SetBagValueAtPath(const VPreferenceKey& key, VValueBag* bag, const VValueSingle& value);

}  // namespace nexa
