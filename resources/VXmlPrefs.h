#pragma once
// An XML document for settings-like files, on the Xerces-C DOM. Elements are addressed by
// "/"-separated names, each optionally followed by "[n]" (the n-th child of that name, from 1);
// the first step names the start element itself (the document element without a start node).
// Values are element texts: longs in decimal, booleans "True" and "False" (read in any case);
// a list at P is P/ItemsCount and P/Item1...ItemN. Documents never reach outside themselves:
// external entities and DTDs are not loaded and entity expansion is bounded.
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/VDuration.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMLSParser;
class DOMNode;
XERCES_CPP_NAMESPACE_END

// A record read and written as one element whose child elements are its items.
class VXmlComplexNode : public nexa::VObject {
 public:
  VXmlComplexNode(const nexa::VString& name, nexa::sLONG count) : fName(name), fCount(count) {}
  const nexa::VString& GetElementName() const { return fName; }
  nexa::sLONG GetItemCount() const { return fCount; }
  // A new empty node of the same kind (the caller owns it).
  virtual VXmlComplexNode* NewInstance() const = 0;
  // Items from 1; false outside 1..count.
  virtual bool GetItemName(nexa::sLONG index, nexa::VString& outName) const = 0;
  virtual void GetItemValue(nexa::sLONG index, nexa::VString& outValue) const = 0;
  virtual void SetItemValue(nexa::sLONG index, const nexa::VString& value) = 0;

 private:
  nexa::VString fName;
  nexa::sLONG fCount;
};

class VXmlPrefs : public nexa::VObject {
 public:
  VXmlPrefs() = default;
  ~VXmlPrefs() override;
  VXmlPrefs(const VXmlPrefs&) = delete;
  VXmlPrefs& operator=(const VXmlPrefs&) = delete;

  // Null or empty bytes empty the object (true). False on a parse error, whose text (with its
  // line and column) GetLastError gives. loadDTD keeps the internal subset's validation.
  virtual bool ParseBuffer(const void* bytes, size_t length, bool loadDTD = false);
  virtual bool ParseText(const char* text, bool loadDTD = false);
  // The object owns the document; false when it has no document element.
  virtual bool AttachDocument(xercesc::DOMDocument* document);
  void ReleaseDocument();
  void Clear();
  xercesc::DOMDocument* GetDocument() const { return fDocument; }
  const nexa::VString& GetLastError() const { return fLastError; }
  // The namespace a creating write gives the root element.
  void SetRootNamespace(const nexa::VString& uri) { fNamespace = uri; }

  // The bytes of the last serialisation into memory.
  const std::vector<nexa::uBYTE>& GetOutputBytes() const { return fOutput; }
  void SetOutputBytes(const void* bytes, size_t length);
  // The document (node null or the document element) or one node, into outText or else the
  // output bytes. Encoding: the given one, else the document's, else UTF-8; a node alone gets
  // the byte order mark a whole document gets from the writer. False when the writer refused
  // the document (nothing is put out).
  bool Serialize(bool prettyPrint, xercesc::DOMNode* node = nullptr, nexa::VString* outText = nullptr,
                 const char* encoding = nullptr);

  // The element of the whole path. create makes what is missing (the document too); append
  // makes the last step a new element, and a single step is then a child of the start node.
  xercesc::DOMElement* FindNode(xercesc::DOMElement* start, const nexa::VString& path, bool create = false,
                                bool append = false);
  // The same, the last step giving every match (only the indexed one with "[n]").
  xercesc::DOMElement* FindNodes(xercesc::DOMElement* start, const nexa::VString& path,
                                 std::vector<xercesc::DOMElement*>& out, bool create = false, bool append = false);
  bool FindChild(xercesc::DOMElement* node, const nexa::VString& step, bool create, xercesc::DOMElement*& out,
                 bool isFirstStep, bool isLastStep, bool append);
  // A qualified step compares qualified names, a plain one local names.
  static nexa::VString ElementNameFor(const xercesc::DOMNode* node, const nexa::VString& step);

  // Getters leave their out value alone when the path does not resolve (GetString clears it).
  bool GetString(const nexa::VString& path, nexa::VString& out);
  bool GetLong(const nexa::VString& path, nexa::sLONG& out);
  bool GetLongAtPath(const char* path, nexa::sLONG& out) { return GetLong(nexa::VString(path), out); }
  bool GetBoolean(const nexa::VString& path, bool& out);
  // A value in its own XML text; a duration as "hh:mm:ss" of its hours, minutes and seconds.
  bool GetValue(const nexa::VString& path, nexa::VValueSingle& out);
  bool GetDuration(const nexa::VString& path, nexa::VDuration* out);
  bool GetStringArray(const nexa::VString& path, std::vector<nexa::VString>* out);
  bool GetLongArray(const nexa::VString& path, std::vector<nexa::sLONG>* out);
  // The items of the node the element's children name; true when one was set.
  bool GetComplexNode(const nexa::VString& path, VXmlComplexNode& node);
  // path/name[1], [2]... each into a new node of the prototype's kind (the caller owns them).
  bool GetComplexNodeList(const nexa::VString& path, const nexa::VString& name, const VXmlComplexNode& prototype,
                          std::vector<VXmlComplexNode*>& out);

  // Setters make the path as needed.
  bool SetString(const nexa::VString& path, const nexa::VString& value);
  bool SetLong(const nexa::VString& path, nexa::sLONG value);
  bool SetBoolean(const nexa::VString& path, bool value);
  bool SetValue(const nexa::VString& path, const nexa::VValueSingle& value);
  bool SetDuration(const nexa::VString& path, const nexa::VDuration& value);
  bool SetStringArray(const nexa::VString& path, const std::vector<nexa::VString>& values);
  bool SetLongArray(const nexa::VString& path, const std::vector<nexa::sLONG>& values);
  bool SetComplexNode(const nexa::VString& path, const VXmlComplexNode& node);
  bool SetComplexNodeList(const nexa::VString& path, const std::vector<const VXmlComplexNode*>& nodes);
  // The element's comments give way to one comment, its first child.
  void SetComment(const nexa::VString& path, const nexa::VString& text);
  // Times in their exact XML form (UTC, milliseconds when not 0); arrays as the text arrays.
  bool SetTime(const nexa::VString& path, const nexa::VTime& value);
  bool GetTime(const nexa::VString& path, nexa::VTime& out);
  bool SetTimeArray(const nexa::VString& path, const std::vector<nexa::VTime>& values);
  bool GetTimeArray(const nexa::VString& path, std::vector<nexa::VTime>* out);

  // The same operations by their path names, with the path as a string or as a zero-terminated
  // byte string (UTF-8).
  bool SetStringAtPath(const nexa::VString& path, const nexa::VString& v) { return SetString(path, v); }
  bool SetStringAtPath(const char* path, const nexa::VString& v) { return SetString(nexa::VString(path), v); }
  bool SetBooleanAtPath(const nexa::VString& path, bool v) { return SetBoolean(path, v); }
  bool SetBooleanAtPath(const char* path, bool v) { return SetBoolean(nexa::VString(path), v); }
  bool SetLongAtPath(const nexa::VString& path, nexa::sLONG v) { return SetLong(path, v); }
  bool SetLongAtPath(const char* path, nexa::sLONG v) { return SetLong(nexa::VString(path), v); }
  bool SetValueAtPath(const nexa::VString& path, const nexa::VValueSingle& v) { return SetValue(path, v); }
  bool SetTimeAtPath(const nexa::VString& path, const nexa::VTime& v) { return SetTime(path, v); }
  bool SetDurationAtPath(const nexa::VString& path, const nexa::VDuration& v) { return SetDuration(path, v); }
  bool SetDurationAtPath(const char* path, const nexa::VDuration& v) { return SetDuration(nexa::VString(path), v); }
  bool SetStringArrayAtPath(const nexa::VString& path, const std::vector<nexa::VString>& v) {
    return SetStringArray(path, v);
  }
  bool SetStringArrayAtPath(const char* path, const std::vector<nexa::VString>& v) {
    return SetStringArray(nexa::VString(path), v);
  }
  bool SetLongArrayAtPath(const nexa::VString& path, const std::vector<nexa::sLONG>& v) { return SetLongArray(path, v); }
  bool SetLongArrayAtPath(const char* path, const std::vector<nexa::sLONG>& v) {
    return SetLongArray(nexa::VString(path), v);
  }
  bool SetTimeArrayAtPath(const nexa::VString& path, const std::vector<nexa::VTime>& v) { return SetTimeArray(path, v); }
  bool SetTimeArrayAtPath(const char* path, const std::vector<nexa::VTime>& v) {
    return SetTimeArray(nexa::VString(path), v);
  }
  bool SetCommentAtPath(const nexa::VString& path, const nexa::VString& text);
  bool SetNodeAtPath(const nexa::VString& path, const VXmlComplexNode& node) { return SetComplexNode(path, node); }
  bool SetNodeAtPath(const char* path, const VXmlComplexNode& node) { return SetComplexNode(nexa::VString(path), node); }
  // Nothing is written when the list or its first record is missing; true all the same.
  bool SetNodeListAtPath(const nexa::VString& path, const std::vector<const VXmlComplexNode*>& nodes);
  bool SetNodeListAtPath(const char* path, const std::vector<const VXmlComplexNode*>& nodes) {
    return SetNodeListAtPath(nexa::VString(path), nodes);
  }
  bool GetStringAtPath(const char* path, nexa::VString& out) { return GetString(nexa::VString(path), out); }
  bool GetStringArrayAtPath(const char* path, std::vector<nexa::VString>* out) {
    return GetStringArray(nexa::VString(path), out);
  }
  bool GetLongArrayAtPath(const char* path, std::vector<nexa::sLONG>* out) {
    return GetLongArray(nexa::VString(path), out);
  }
  bool GetTimeArrayAtPath(const char* path, std::vector<nexa::VTime>* out) {
    return GetTimeArray(nexa::VString(path), out);
  }
  bool GetDurationAtPath(const char* path, nexa::VDuration* out) { return GetDuration(nexa::VString(path), out); }
  bool GetNodeListAtPath(const char* path, const nexa::VString& name, const VXmlComplexNode& prototype,
                         std::vector<VXmlComplexNode*>& out) {
    return GetComplexNodeList(nexa::VString(path), name, prototype, out);
  }

 protected:
  xercesc::DOMDocument* fDocument = nullptr;
  std::vector<nexa::uBYTE> fOutput;

 private:
  // One step: in first-match mode the first match, else every match (or the indexed one).
  bool MatchStep(xercesc::DOMElement* node, const nexa::VString& step, bool create, bool firstMatch,
                 std::vector<xercesc::DOMElement*>& out, bool isFirstStep, bool isLastStep, bool append);
  xercesc::DOMElement* Walk(const nexa::VString& path, bool create);
  void SetElementText(xercesc::DOMElement* element, const nexa::VString& text);

  xercesc::DOMLSParser* fParser = nullptr;
  nexa::VString fLastError;
  nexa::VString fNamespace;
};

// A settings file: loaded whole, saved only when its bytes change (through a temporary file
// renamed over it, so a crash leaves the old file or the new one).
class VXmlPrefsFile : public VXmlPrefs {
 public:
  explicit VXmlPrefsFile(const nexa::VFilePath& file, const char* rootNamespace = nullptr);
  // A missing file loads as an empty object.
  bool Load(bool loadDTD = false);
  // An empty object deletes the file.
  nexa::VError Save();

 private:
  nexa::VFile fFile;
};
