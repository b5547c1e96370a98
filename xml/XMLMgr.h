#pragma once
// The DOM documents the language has opened, and the element references that name their nodes:
// 16 characters, 8 uppercase hexadecimal digits for the document, then 8 for the node;
// "0000000000000000" names nothing. A node is addressable from the moment its reference is handed
// out until it is removed through the commands or its document is closed.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <string>
#include <unordered_set>

#include <libxml/tree.h>

#include "xml/VXMLSettings.h"

class XMLQzSaxReader;
class XMLQzSaxWriter;
namespace nexa {
class VFileDesc;
}

extern const char kNullElementReference[];  // "0000000000000000"

// The last problem the parser reported for a kept document (a warning, as it was kept).
struct XMLParseProblem {
  nexa::VString fMessage;
  nexa::sLONG fLine = 0;
  nexa::sLONG fColumn = 0;
};

class XMLQzDoc {
 public:
  // The record owns the document.
  explicit XMLQzDoc(xmlDoc* document);
  ~XMLQzDoc();
  XMLQzDoc(const XMLQzDoc&) = delete;
  XMLQzDoc& operator=(const XMLQzDoc&) = delete;

  uint32_t GetIdentity() const { return fIdentity; }
  xmlDoc* GetDocument() const { return fDocument; }
  // The document node as a node.
  xmlNode* GetDocumentNode() const { return reinterpret_cast<xmlNode*>(fDocument); }
  // The document element it was opened with; it stays the record's even once removed.
  xmlNode* GetRoot() const { return fRoot; }
  XMLParseProblem& GetProblem() { return fProblem; }
  VXMLSettings& GetSettings() { return fSettings; }

  // The node's identity, registering it when it has none yet (0 for a null node).
  uint32_t RegisterNode(xmlNode* node);
  bool IsRegistered(const xmlNode* node) const;
  xmlNode* FindNode(uint32_t identity) const;
  // Before a node leaves the document: it (and with deep its descendants) is no longer
  // addressable.
  void ForgetSubtree(xmlNode* node, bool deep);
  // A node unlinked from the document, freed; the namespaces it declares stay with the record for
  // the nodes that may still name them.
  void Discard(xmlNode* node);
  // Takes the node out of the document (no reference into it works any more) and frees it.
  void Remove(xmlNode* node);
  // A namespace no node of the document declares (made by a command or a copy from another
  // document), owned by the record.
  xmlNs* LooseNamespace(const xmlChar* uri, const xmlChar* prefix);
  void KeepNamespace(xmlNs* ns);
  xmlNode* FindElementById(const nexa::VString& id) const;
  bool SetEncoding(const nexa::VString& name);
  // Refreshes the document type texts from the document.
  void ReadDocumentType();
  // Refreshes what the record tells of its document (its root, version, encoding...).
  void ReadDocumentInfo();

  // Attributes the grammar added (the library's serializer leaves them out).
  std::unordered_set<const xmlAttr*> fDefaulted;
  // Attributes the grammar declares as identifiers.
  std::unordered_set<const xmlAttr*> fIdentifiers;
  // The document type's internal subset as the document wrote it.
  std::string fInternalSubset;

  nexa::VString fPublicId;
  nexa::VString fSystemId;
  nexa::VString fDocTypeName;
  nexa::VString fVersion;
  nexa::VString fURI;

 private:
  friend class XMLMgr;
  uint32_t fIdentity = 0;
  VXMLSettings fSettings;
  xmlDoc* fDocument;
  xmlNode* fRoot = nullptr;
  XMLParseProblem fProblem;
  std::unordered_map<const xmlNode*, uint32_t> fIdentities;
  std::unordered_map<uint32_t, xmlNode*> fNodes;
  std::vector<xmlNs*> fNamespaces;
  uint32_t fNextNode = 1;
};

// What a reference designates; both null when it is invalid.
struct XMLReference {
  XMLQzDoc* doc = nullptr;
  xmlNode* node = nullptr;
  int kind = 0;  // the DOM node kind (XMLTree::Kind)
};

class XMLMgr {
 public:
  XMLMgr();
  ~XMLMgr();
  XMLMgr(const XMLMgr&) = delete;
  XMLMgr& operator=(const XMLMgr&) = delete;

  // The record takes the document; its root is its document element.
  XMLQzDoc* AddDocument(xmlDoc* document);
  XMLQzDoc* AddDocument(std::unique_ptr<XMLQzDoc> record);
  void CloseDocument(XMLQzDoc* doc);
  bool IsOpen(const XMLQzDoc* doc) const;
  XMLQzDoc* FindDocument(uint32_t identity) const;
  size_t CountDocuments() const { return fDocuments.size(); }

  // The event readers and writers of the language's open documents, by document reference
  // number; at most one of each per document.
  XMLQzSaxReader* GetSaxReader(nexa::sLONG documentReference) const;
  // Null when the reader cannot be set up on the document.
  XMLQzSaxReader* CreateSaxReader(nexa::sLONG documentReference, nexa::VFileDesc* document);
  void RemoveSaxReader(nexa::sLONG documentReference);
  XMLQzSaxWriter* GetSaxWriter(nexa::sLONG documentReference) const;
  XMLQzSaxWriter* AddSaxWriter(std::unique_ptr<XMLQzSaxWriter> writer);
  void RemoveSaxWriter(nexa::sLONG documentReference);

 private:
  std::map<uint32_t, std::unique_ptr<XMLQzDoc>> fDocuments;
  std::map<nexa::sLONG, std::unique_ptr<XMLQzSaxReader>> fReaders;
  std::map<nexa::sLONG, std::unique_ptr<XMLQzSaxWriter>> fWriters;
  uint32_t fNextDocument = 1;
};

// The application's manager; made on first use.
XMLMgr* GetXMLManager();
// The manager when one was made, else null.
XMLMgr* FindXMLManager();
bool EnsureXMLManager();
// Closes every document (a database was opened, or the application quits).
void DestroyXMLManager();

nexa::VString MakeElementReference(XMLQzDoc* doc, xmlNode* node);
// With `documentOption` a reference to the document node stands for its root element.
XMLReference DecodeElementReference(const nexa::VString& text, bool documentOption);
// The XML of the element the reference names (a document's: its root element), in UTF-8 and
// without declaration; false, `out` left as it was, when the text names no element.
bool ElementReferenceXML(const nexa::VString& text, std::string& out);
// Where the content of an XML text in UTF-8 begins: after a byte order mark, the XML declaration
// and the line breaks after it (a processing instruction such as "<?xml-stylesheet" stays).
size_t XMLContentStart(const std::string& bytes);
