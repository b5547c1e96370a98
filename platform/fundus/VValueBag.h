#pragma once
#include <atomic>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/fundus/VPackedValueDictionary.h"
#include "platform/fundus/VString.h"

namespace nexa {

class VBagArray;
class VTime;
class VUUID;

// A tree of named values: attributes (name -> one value, kept in insertion order) and elements
// (name -> ordered list of child bags, names kept in the order first added). Names are exact,
// case-sensitive. Attribute values are owned copies. Child bags are shared by reference count:
// the arrays hold the very bags given to them; copying a bag (Clone, copy constructor) copies the
// whole tree.
//
// Paths: "a/b/c" descends through the first element of each name.
class VValueBag : public VValue, public IRefCountable {
 public:
  VValueBag();
  VValueBag(const VValueBag& other);
  VValueBag& operator=(const VValueBag& other);
  ~VValueBag() override;

  sLONG Retain(const char* debugInfo = nullptr) const override;
  sLONG Release(const char* debugInfo = nullptr) const override;
  sLONG GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }

  // VValue
  ValueKind GetValueKind() const override { return VK_BAG; }
  VValue* Clone() const override { return new VValueBag(*this); }
  // The stream form: the 32-bit tag 'VBAG' in the writer's byte order (the reader takes it in
  // either order and reads the rest of the bag in the order it finds), a 16-bit version (1), then
  // the content: 32-bit attribute count, each attribute as its name (string form) and its value
  // (VStream::PutValue); 32-bit element name count, each name, a 32-bit bag count and each bag's
  // content (without tag and version).
  VError WriteToStream(VStream* stream, sLONG param = 0) const override;
  VError ReadFromStream(VStream* stream, sLONG param = 0) override;

  bool IsEmpty() const;
  void Destroy();  // removes every attribute and element

  // Attributes
  VIndex GetAttributesCount() const;
  bool AttributeExists(const VString& name) const;
  const VValueSingle* GetAttribute(const VString& name) const;  // null when absent
  // The stored value converted into out's kind (VValueSingle::FromValue); false (out unchanged)
  // when absent.
  bool GetAttribute(const VString& name, VValueSingle& out) const;
  // 1-based; null past the count.
  const VValueSingle* GetNthAttribute(VIndex index, VString* outName) const;
  // Replaces the value in place when the name exists, else appends.
  void SetAttribute(const VString& name, const VValueSingle& value);
  void SetAttribute(const VString& name, VValueSingle* adopted);
  void RemoveAttribute(const VString& name);
  // The attribute dictionary itself (positions, packed state).
  const VPackedValueDictionary& GetAttributeDictionary() const { return fAttributes; }

  // Typed access. Getters answer false and leave out alone when the attribute is absent;
  // otherwise out gets the stored value converted.
  bool GetString(const VString& name, VString& out) const;
  bool GetBool(const VString& name, bool& out) const;
  bool GetWord(const VString& name, sWORD& out) const;
  bool GetLong(const VString& name, sLONG& out) const;
  bool GetLong8(const VString& name, sLONG8& out) const;
  bool GetReal(const VString& name, Real& out) const;
  bool GetTime(const VString& name, VTime& out) const;
  bool GetVUUID(const VString& name, VUUID& out) const;
  void SetString(const VString& name, const VString& value);
  void SetBool(const VString& name, bool value);
  void SetWord(const VString& name, sWORD value);
  void SetLong(const VString& name, sLONG value);
  void SetLong8(const VString& name, sLONG8 value);
  void SetReal(const VString& name, Real value);
  void SetTime(const VString& name, const VTime& value);
  void SetVUUID(const VString& name, const VUUID& value);

  // The attribute that carries an element's character data in the XML form.
  static const VString& CDataAttributeName();

  // Elements
  VIndex GetElementNamesCount() const;
  const VString* GetNthElementName(VIndex index) const;  // 1-based; null past the count
  VIndex GetElementsCount(const VString& name) const;
  // The array of the elements of that name; null when there is none.
  const VBagArray* GetElements(const VString& name) const;
  VBagArray* RetainElements(const VString& name) const;
  // 1-based; null when absent.
  const VValueBag* GetElement(const VString& name, VIndex index = 1) const;
  VValueBag* RetainElement(const VString& name, VIndex index = 1) const;
  // The first element of that name, made when missing.
  VValueBag* GetOrCreateElement(const VString& name);
  // Appends the very bag (retained).
  void AddElement(const VString& name, VValueBag* bag);
  // Appends a new empty bag and answers it (owned by this bag).
  VValueBag* AddElement(const VString& name);
  // The elements of that name become the array's bags (retained, not copied); an empty or null
  // array removes them.
  void SetElements(const VString& name, VBagArray* bags);
  // Removes the elements of that name and puts this one alone in their place.
  void ReplaceElement(const VString& name, VValueBag* bag);
  void RemoveElements(const VString& name);
  void RemoveElement(const VString& name, VIndex index);

  // Paths
  // Splits "a/b/c" into its parts; the views point into the text, which must outlive them.
  static void GetKeysFromUTF8PathNoCopy(std::string_view path, std::vector<std::string_view>& outKeys);
  // Descends through the first element of each name; an empty path is this bag.
  const VValueBag* GetElementByPath(const VString& path) const;
  // The same, making missing elements when create is set.
  VValueBag* GetElementByPath(const VString& path, bool create);
  // "a/b/name": the attribute name of the element at a/b.
  const VValueSingle* GetAttributeByPath(const VString& path) const;
  void SetAttributeByPath(const VString& path, const VValueSingle& value);

  // XML form. DumpXML appends one element named rootName: each attribute an XML attribute, each
  // child bag a child element, the CDATA attribute as character data. With indent, children go
  // on their own lines, indented by tabs (not inside an element that has character data, whose
  // text must stay exact). VE_INVALID_PARAMETER when a name is not an XML name or a text holds a
  // character that XML cannot carry.
  VError DumpXML(VString& ioXML, const VString& rootName, bool indent) const;
  // Replaces the content with the document's root element; attribute values become strings.
  // VE_XML_PARSE for a malformed document, with the position and the parser's message in
  // outErrorText. External entities and DTDs are never fetched.
  VError LoadFromXML(const VString& xml, VString* outRootName = nullptr, VString* outErrorText = nullptr);
  // The same on encoded bytes (the declaration or a byte order mark gives the encoding).
  VError LoadFromXMLBytes(const void* data, VSize size, VString* outRootName = nullptr,
                          VString* outErrorText = nullptr);

  // JSON form: an object with each attribute as a member (booleans and numbers as JSON booleans
  // and numbers, times as JSON dates, null values as null, other kinds as strings) and each
  // element name as a member holding an array of objects, in the bag's order. A name used both as
  // attribute and element cannot be written (VE_INVALID_PARAMETER). options are VJSONWriter's.
  VError GetJSONString(VString& outJSON, sLONG options = 1) const;
  // Replaces the content: objects and arrays of objects become elements, other members
  // attributes (whole numbers longs, other numbers reals). VE_JSON_PARSE, with the reason in
  // outErrorText, for malformed text, a root that is not an object, or an array that holds
  // something other than objects.
  VError FromJSONString(const VString& json, VString* outErrorText = nullptr);

  // Deepest nesting that the readers accept (streams, XML, JSON); deeper input is refused as bad data.
  static constexpr sLONG kMaxDepth = 256;

 private:
  struct ElementList;
  friend class VValueBagXMLReader;

  sLONG FindAttribute(const VString& name) const;  // 0-based; -1 when absent
  const ElementList* FindElements(const VString& name) const;
  ElementList* FindElements(const VString& name);
  ElementList& MakeElements(const VString& name);
  VError WriteContent(VStream* stream, sLONG depth) const;
  VError ReadContent(VStream* stream, sLONG depth);
  VError ParseXML(void* inputSource, VString* outRootName, VString* outErrorText);  // a Xerces InputSource
  void CopyFrom(const VValueBag& other);

  VPackedValueDictionary fAttributes;
  std::vector<ElementList> fElements;
  mutable std::atomic<sLONG> fRefCount{1};
};

// An ordered list of bags, shared by reference count. It holds the very bags (retained).
class VBagArray : public VRefCountable {
 public:
  VBagArray();
  VIndex GetCount() const { return VIndex(fBags.size()); }
  bool IsEmpty() const { return fBags.empty(); }
  const VValueBag* GetNth(VIndex index) const;  // 1-based; null out of range
  VValueBag* GetNth(VIndex index);
  VValueBag* RetainNth(VIndex index) const;
  void AddTail(VValueBag* bag);                 // retains
  void Insert(VValueBag* bag, VIndex index);    // before index; past the count appends
  void SetNth(VValueBag* bag, VIndex index);    // replaces
  void DeleteNth(VIndex index);
  void Destroy();
  VIndex Find(const VValueBag* bag) const;      // identity; 0 when absent
  // A new array holding copies of every bag.
  VBagArray* Clone() const;

 protected:
  ~VBagArray() override;

 private:
  std::vector<VRefPtr<VValueBag>> fBags;
};

}  // namespace nexa
