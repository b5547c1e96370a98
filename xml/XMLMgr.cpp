#include "xml/XMLMgr.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "xml/XMLLibraries.h"
#include "xml/XMLParsing.h"
#include "xml/XMLQzSaxReader.h"
#include "xml/XMLQzSaxWriter.h"
#include "xml/XMLStrings.h"
#include "xml/XMLTree.h"

using nexa::VString;
using namespace xercesc;

const char kNullElementReference[] = "0000000000000000";

namespace {

XMLMgr* gManager = nullptr;

void AppendHex(VString& out, uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  char text[9];
  for (int i = 7; i >= 0; --i) {
    text[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  text[8] = 0;
  out.AppendCString(text);
}

// Characters other than the uppercase digits are skipped: a lowercase reference names another
// identity and is refused.
uint32_t ReadHex(const VString& text, nexa::sLONG from) {
  uint32_t value = 0;
  for (nexa::sLONG i = from; i < from + 8; ++i) {
    nexa::UniChar c = text.GetCPointer()[i];
    if (c >= '0' && c <= '9')
      value = (value << 4) + uint32_t(c - '0');
    else if (c >= 'A' && c <= 'F')
      value = (value << 4) + uint32_t(c - 'A' + 10);
  }
  return value;
}

}  // namespace

XMLQzDoc::XMLQzDoc(xmlDoc* document) : fDocument(document) {
  ReadDocumentInfo();
}

void XMLQzDoc::ReadDocumentInfo() {
  if (!fDocument) return;
  fRoot = XMLTree::RootOf(fDocument);
  ReadDocumentType();
  fVersion = XMLTree::ToVString(fDocument->version);
  fURI = XMLTree::ToVString(fDocument->URL);
  if (fDocument->encoding && *fDocument->encoding) fSettings.encoding = XMLTree::ToVString(fDocument->encoding);
}

XMLQzDoc::~XMLQzDoc() {
  // A removed root is no longer in the document; it goes before it, as freeing it reads the
  // document's dictionary and identifiers.
  if (fRoot && !fRoot->parent) Discard(fRoot);
  if (fDocument) xmlFreeDoc(fDocument);
  for (xmlNs* ns : fNamespaces) xmlFreeNs(ns);
}

void XMLQzDoc::ReadDocumentType() {
  fPublicId.Clear();
  fSystemId.Clear();
  fDocTypeName.Clear();
  if (xmlDtd* type = fDocument->intSubset) {
    fPublicId = XMLTree::ToVString(type->ExternalID);
    fSystemId = XMLTree::ToVString(type->SystemID);
    fDocTypeName = XMLTree::ToVString(type->name);
  }
}

uint32_t XMLQzDoc::RegisterNode(xmlNode* node) {
  if (!node) return 0;
  auto found = fIdentities.find(node);
  if (found != fIdentities.end()) return found->second;
  uint32_t identity = fNextNode++;
  if (fNextNode == 0) fNextNode = 1;
  fIdentities.emplace(node, identity);
  fNodes.emplace(identity, node);
  return identity;
}

bool XMLQzDoc::IsRegistered(const xmlNode* node) const { return node && fIdentities.count(node) != 0; }

xmlNode* XMLQzDoc::FindNode(uint32_t identity) const {
  auto found = fNodes.find(identity);
  return found == fNodes.end() ? nullptr : found->second;
}

void XMLQzDoc::ForgetSubtree(xmlNode* node, bool deep) {
  if (!node || fIdentities.empty()) return;
  std::vector<xmlNode*> pending{node};
  while (!pending.empty()) {
    xmlNode* current = pending.back();
    pending.pop_back();
    auto found = fIdentities.find(current);
    if (found != fIdentities.end()) {
      fNodes.erase(found->second);
      fIdentities.erase(found);
    }
    if (!deep || current->type == XML_ATTRIBUTE_NODE) continue;
    for (xmlNode* child = current->children; child; child = child->next) pending.push_back(child);
  }
}

void XMLQzDoc::Discard(xmlNode* node) {
  if (!node) return;
  std::vector<xmlNode*> pending{node};
  while (!pending.empty()) {
    xmlNode* current = pending.back();
    pending.pop_back();
    if (current->type != XML_ELEMENT_NODE) continue;
    while (xmlNs* ns = current->nsDef) {
      current->nsDef = ns->next;
      ns->next = nullptr;
      fNamespaces.push_back(ns);
    }
    for (xmlAttr* attribute = current->properties; attribute; attribute = attribute->next) {
      fDefaulted.erase(attribute);
      fIdentifiers.erase(attribute);
    }
    for (xmlNode* child = current->children; child; child = child->next) pending.push_back(child);
  }
  xmlFreeNode(node);
}

void XMLQzDoc::Remove(xmlNode* node) {
  ForgetSubtree(node, true);
  xmlUnlinkNode(node);
  Discard(node);
}

xmlNs* XMLQzDoc::LooseNamespace(const xmlChar* uri, const xmlChar* prefix) {
  for (xmlNs* ns : fNamespaces)
    if (xmlStrEqual(ns->href, uri) && xmlStrEqual(ns->prefix, prefix)) return ns;
  xmlNs* ns = xmlNewNs(nullptr, uri, prefix);
  if (ns) fNamespaces.push_back(ns);
  return ns;
}

void XMLQzDoc::KeepNamespace(xmlNs* ns) {
  if (ns) fNamespaces.push_back(ns);
}

xmlNode* XMLQzDoc::FindElementById(const VString& id) const {
  // The elements below the root are identified by an "id" attribute, else by "xml:id"; any element
  // by an attribute its grammar declares as an identifier.
  const std::string wanted = id.ToUTF8();
  xmlNode* root = XMLTree::RootOf(fDocument);
  if (!root || wanted.empty()) return nullptr;
  std::vector<xmlNode*> pending{root};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    XMLTree::Attribute attribute;
    if (node != root &&
        (XMLTree::FindAttribute(node, "id", attribute) || XMLTree::FindAttribute(node, "xml:id", attribute)) &&
        attribute.value == wanted)
      return node;
    if (!fIdentifiers.empty()) {
      for (xmlAttr* each = node->properties; each; each = each->next)
        if (fIdentifiers.count(each) && XMLTree::NodeValue(reinterpret_cast<const xmlNode*>(each)) == wanted) return node;
    }
    for (xmlNode* child = node->last; child; child = child->prev)
      if (child->type == XML_ELEMENT_NODE) pending.push_back(child);
  }
  return nullptr;
}

bool XMLQzDoc::SetEncoding(const VString& name) {
  if (!XMLQzUtils::isSupportedEncoding(name)) return false;
  fSettings.encoding = name;
  return true;
}

bool XMLQzUtils::isSupportedEncoding(const VString& name) {
  if (name.IsEmpty()) return false;
  // Asked before any document was made (a SAX writer's encoding): nothing started the parser's
  // library yet.
  EnsureXmlLibrariesUntilExit();
  XMLTransService::Codes code = XMLTransService::Ok;
  XMLTranscoder* transcoder =
      XMLPlatformUtils::fgTransService->makeNewTranscoderFor(XMLText(name), code, 1024, XMLPlatformUtils::fgMemoryManager);
  delete transcoder;
  return code == XMLTransService::Ok && transcoder != nullptr;
}

XMLMgr::XMLMgr() { AcquireXmlLibraries(); }

XMLMgr::~XMLMgr() {
  fReaders.clear();
  fWriters.clear();
  fDocuments.clear();
  ReleaseXmlLibraries();
}

XMLQzDoc* XMLMgr::AddDocument(xmlDoc* document) { return AddDocument(std::make_unique<XMLQzDoc>(document)); }

XMLQzDoc* XMLMgr::AddDocument(std::unique_ptr<XMLQzDoc> record) {
  uint32_t identity = fNextDocument;
  while (identity == 0 || fDocuments.count(identity)) ++identity;
  fNextDocument = identity + 1;
  record->fIdentity = identity;
  XMLQzDoc* doc = record.get();
  fDocuments.emplace(identity, std::move(record));
  return doc;
}

void XMLMgr::CloseDocument(XMLQzDoc* doc) {
  if (doc && IsOpen(doc)) fDocuments.erase(doc->GetIdentity());
}

bool XMLMgr::IsOpen(const XMLQzDoc* doc) const {
  if (!doc) return false;
  auto found = fDocuments.find(doc->GetIdentity());
  return found != fDocuments.end() && found->second.get() == doc;
}

XMLQzDoc* XMLMgr::FindDocument(uint32_t identity) const {
  auto found = fDocuments.find(identity);
  return found == fDocuments.end() ? nullptr : found->second.get();
}

XMLQzSaxReader* XMLMgr::GetSaxReader(nexa::sLONG documentReference) const {
  auto found = fReaders.find(documentReference);
  return found == fReaders.end() ? nullptr : found->second.get();
}

XMLQzSaxReader* XMLMgr::CreateSaxReader(nexa::sLONG documentReference, nexa::VFileDesc* document) {
  auto reader = std::make_unique<XMLQzSaxReader>(documentReference);
  if (reader->Init(document) != 0) return nullptr;
  XMLQzSaxReader* made = reader.get();
  fReaders[documentReference] = std::move(reader);
  return made;
}

void XMLMgr::RemoveSaxReader(nexa::sLONG documentReference) { fReaders.erase(documentReference); }

XMLQzSaxWriter* XMLMgr::GetSaxWriter(nexa::sLONG documentReference) const {
  auto found = fWriters.find(documentReference);
  return found == fWriters.end() ? nullptr : found->second.get();
}

XMLQzSaxWriter* XMLMgr::AddSaxWriter(std::unique_ptr<XMLQzSaxWriter> writer) {
  XMLQzSaxWriter* made = writer.get();
  fWriters[made->GetDocumentReference()] = std::move(writer);
  return made;
}

void XMLMgr::RemoveSaxWriter(nexa::sLONG documentReference) { fWriters.erase(documentReference); }

XMLMgr* FindXMLManager() { return gManager; }

XMLMgr* GetXMLManager() {
  EnsureXMLManager();
  return gManager;
}

bool EnsureXMLManager() {
  if (!gManager) gManager = new XMLMgr();
  return true;
}

void DestroyXMLManager() {
  delete gManager;
  gManager = nullptr;
}

VString MakeElementReference(XMLQzDoc* doc, xmlNode* node) {
  if (!doc || !node) return VString(kNullElementReference);
  uint32_t identity = doc->RegisterNode(node);
  VString out;
  AppendHex(out, doc->GetIdentity());
  AppendHex(out, identity);
  return out;
}

bool ElementReferenceXML(const VString& text, std::string& out) {
  const XMLReference ref = DecodeElementReference(text, true);
  if (!ref.node || ref.node->type != XML_ELEMENT_NODE) return false;
  // Through the language's own export, which declares the namespaces the commands gave.
  std::string bytes;
  if (!SerialiseToBytes(*ref.doc, ref.node, false, VString("UTF-8"), bytes)) return false;
  out = bytes.substr(XMLContentStart(bytes));
  return true;
}

size_t XMLContentStart(const std::string& bytes) {
  size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  const char after = bytes.size() > start + 5 ? bytes[start + 5] : '\0';
  const bool declaration =
      bytes.compare(start, 5, "<?xml") == 0 && (after == ' ' || after == '\t' || after == '\r' || after == '\n');
  if (!declaration) return start;
  const size_t end = bytes.find("?>", start);
  if (end == std::string::npos) return start;
  const size_t content = bytes.find_first_not_of("\r\n", end + 2);
  return content == std::string::npos ? bytes.size() : content;
}

XMLReference DecodeElementReference(const VString& text, bool documentOption) {
  XMLReference none;
  if (text.GetLength() != 16 || !gManager) return none;
  XMLQzDoc* doc = gManager->FindDocument(ReadHex(text, 0));
  if (!doc) return none;
  uint32_t identity = ReadHex(text, 8);
  xmlNode* node = identity ? doc->FindNode(identity) : nullptr;
  if (!node) return none;
  int kind = XMLTree::KindOf(node);
  if (documentOption && kind == XMLTree::kDocument) {
    node = XMLTree::RootOf(doc->GetDocument());
    if (!node) return none;
    kind = XMLTree::kElement;
  } else if (!documentOption && (kind < 1 || kind > 12)) {
    return none;
  }
  return XMLReference{doc, node, kind};
}
