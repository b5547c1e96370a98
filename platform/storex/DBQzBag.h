#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {

// A tree of named attributes, named child elements and a text body: the engine's form of the
// property bags it keeps beside tables, fields, relations and files, and of structure
// definitions. Attributes and elements keep their insertion order, so the XML written from a bag
// is stable.
class DBQzBag : public VRefCountable {
 public:
  static VRefPtr<DBQzBag> New();
  VRefPtr<DBQzBag> Clone() const;  // deep copy
  bool Equals(const DBQzBag& other) const;
  bool IsEmpty() const;
  void Clear();
  void CopyFrom(const DBQzBag& other);  // deep

  // Attributes. Booleans read "true"/"false" (also "1"/"0"); numbers are decimal text.
  bool HasAttribute(std::string_view name) const;
  const VString* FindAttribute(std::string_view name) const;
  bool GetString(std::string_view name, VString& out) const;
  bool GetBool(std::string_view name, bool& out) const;
  bool GetLong(std::string_view name, sLONG& out) const;
  bool GetLong8(std::string_view name, sLONG8& out) const;
  bool GetReal(std::string_view name, Real& out) const;
  void SetString(std::string_view name, const VString& value);
  void SetBool(std::string_view name, bool value);
  void SetLong(std::string_view name, sLONG value);
  void SetLong8(std::string_view name, sLONG8 value);
  void SetReal(std::string_view name, Real value);
  bool RemoveAttribute(std::string_view name);
  sLONG CountAttributes() const { return sLONG(fAttributes.size()); }
  const std::string& GetAttributeName(sLONG index) const { return fAttributes[size_t(index)].first; }
  const VString& GetAttributeValue(sLONG index) const { return fAttributes[size_t(index)].second; }

  // Child elements.
  sLONG CountElements() const { return sLONG(fElements.size()); }
  sLONG CountElements(std::string_view name) const;
  const std::string& GetElementName(sLONG index) const { return fElements[size_t(index)].first; }
  DBQzBag* GetElementAt(sLONG index) const { return fElements[size_t(index)].second.Get(); }
  DBQzBag* FindElement(std::string_view name, sLONG nth = 0) const;  // not retained; null when absent
  std::vector<DBQzBag*> GetElements(std::string_view name) const;
  DBQzBag* AddElement(std::string_view name);  // a new empty child, owned by this bag
  void AddElement(std::string_view name, const VRefPtr<DBQzBag>& element);
  void RemoveElements(std::string_view name);
  void RemoveElementAt(sLONG index);

  // Text body (written as CDATA).
  const VString& GetCData() const { return fCData; }
  void SetCData(const VString& text) { fCData = text; }

 private:
  std::vector<std::pair<std::string, VString>> fAttributes;
  std::vector<std::pair<std::string, VRefPtr<DBQzBag>>> fElements;
  VString fCData;
};

}  // namespace nexa
