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

#include <xercesc/util/XercesDefs.hpp>

#include "xml/VXMLSettings.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMElement;
class DOMLSParser;
class DOMNode;
XERCES_CPP_NAMESPACE_END

class DOMQzImplErrorHandler;
class XMLQzSaxReader;
class XMLQzSaxWriter;
namespace nexa {
class VFileDesc;
}

extern const char kNullElementReference[];  // "0000000000000000"

class XMLQzDoc {
 public:
  XMLQzDoc(uint32_t identity, xercesc::DOMLSParser* parser, xercesc::DOMDocument* document, xercesc::DOMElement* root,
           DOMQzImplErrorHandler* errorHandler);
  ~XMLQzDoc();
  XMLQzDoc(const XMLQzDoc&) = delete;
  XMLQzDoc& operator=(const XMLQzDoc&) = delete;

  uint32_t GetIdentity() const { return fIdentity; }
  xercesc::DOMDocument* GetDocument() const { return fDocument; }
  xercesc::DOMElement* GetRoot() const { return fRoot; }
  DOMQzImplErrorHandler* GetErrorHandler() const { return fErrorHandler; }
  VXMLSettings& GetSettings() { return fSettings; }

  // The node's identity, registering it when it has none yet (0 for a null node).
  uint32_t RegisterNode(xercesc::DOMNode* node);
  bool IsRegistered(xercesc::DOMNode* node) const;
  xercesc::DOMNode* FindNode(uint32_t identity) const;
  // Before a node leaves the document: it (and with deep its descendants) is no longer
  // addressable and drops out of the identifier index.
  void ForgetSubtree(xercesc::DOMNode* node, bool deep);
  void MarkIdentifiers();
  xercesc::DOMElement* FindElementById(const nexa::VString& id);
  void SetIdentifiersPending() { fIdentifiersPending = true; }
  bool SetEncoding(const nexa::VString& name);
  // Refreshes the document type texts from the DOM document.
  void ReadDocumentType();

  nexa::VString fPublicId;
  nexa::VString fSystemId;
  nexa::VString fDocTypeName;
  nexa::VString fVersion;
  nexa::VString fURI;

 private:
  uint32_t fIdentity;
  VXMLSettings fSettings;
  xercesc::DOMLSParser* fParser;
  xercesc::DOMDocument* fDocument;
  xercesc::DOMElement* fRoot;
  DOMQzImplErrorHandler* fErrorHandler;
  std::unordered_map<const xercesc::DOMNode*, uint32_t> fIdentities;
  std::unordered_map<uint32_t, xercesc::DOMNode*> fNodes;
  uint32_t fNextNode = 1;
  bool fIdentifiersPending = true;
};

// What a reference designates; both null when it is invalid.
struct XMLReference {
  XMLQzDoc* doc = nullptr;
  xercesc::DOMNode* node = nullptr;
  int kind = 0;  // the DOM node type
};

class XMLMgr {
 public:
  XMLMgr();
  ~XMLMgr();
  XMLMgr(const XMLMgr&) = delete;
  XMLMgr& operator=(const XMLMgr&) = delete;

  // The record takes the parser (which owns the document) or, without one, the document.
  XMLQzDoc* AddDocument(xercesc::DOMLSParser* parser, xercesc::DOMDocument* document, xercesc::DOMElement* root,
                        DOMQzImplErrorHandler* errorHandler);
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

nexa::VString MakeElementReference(XMLQzDoc* doc, xercesc::DOMNode* node);
// With `documentOption` a reference to the document node stands for its root element.
XMLReference DecodeElementReference(const nexa::VString& text, bool documentOption);
