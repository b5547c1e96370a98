#include "xml/XMLMgr.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "xml/XMLLibraries.h"
#include "xml/XMLParsing.h"
#include "xml/XMLQzSaxReader.h"
#include "xml/XMLQzSaxWriter.h"
#include "xml/XMLStrings.h"

using nexa::VString;
using namespace xercesc;

const char kNullElementReference[] = "0000000000000000";

namespace {

XMLMgr* gManager = nullptr;

const XMLCh kId[] = {chLatin_i, chLatin_d, chNull};
const XMLCh kXmlId[] = {chLatin_x, chLatin_m, chLatin_l, chColon, chLatin_i, chLatin_d, chNull};

// Drops the element's identifier attribute, so that the parser's identifier index never keeps an
// element that leaves the document.
void DropIdentifier(DOMNode* node) {
  if (node->getNodeType() != DOMNode::ELEMENT_NODE) return;
  auto* element = static_cast<DOMElement*>(node);
  if (element->hasAttribute(kId))
    element->removeAttribute(kId);
  else if (element->hasAttribute(kXmlId))
    element->removeAttribute(kXmlId);
}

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

XMLQzDoc::XMLQzDoc(uint32_t identity, DOMLSParser* parser, DOMDocument* document, DOMElement* root,
                   DOMQzImplErrorHandler* errorHandler)
    : fIdentity(identity), fParser(parser), fDocument(document), fRoot(root), fErrorHandler(errorHandler) {
  if (!fDocument) return;
  ReadDocumentType();
  fVersion = XMLToVString(fDocument->getXmlVersion());
  fURI = XMLToVString(fDocument->getDocumentURI());
  const XMLCh* declared = fDocument->getXmlEncoding();
  if (declared && *declared) fSettings.encoding = XMLToVString(declared);
}

XMLQzDoc::~XMLQzDoc() {
  try {
    if (fParser)
      fParser->release();
    else if (fDocument)
      fDocument->release();
  } catch (...) {
  }
  delete fErrorHandler;
}

void XMLQzDoc::ReadDocumentType() {
  fPublicId.Clear();
  fSystemId.Clear();
  fDocTypeName.Clear();
  if (DOMDocumentType* type = fDocument->getDoctype()) {
    fPublicId = XMLToVString(type->getPublicId());
    fSystemId = XMLToVString(type->getSystemId());
    fDocTypeName = XMLToVString(type->getName());
  }
}

uint32_t XMLQzDoc::RegisterNode(DOMNode* node) {
  if (!node) return 0;
  auto found = fIdentities.find(node);
  if (found != fIdentities.end()) return found->second;
  uint32_t identity = fNextNode++;
  if (fNextNode == 0) fNextNode = 1;
  fIdentities.emplace(node, identity);
  fNodes.emplace(identity, node);
  return identity;
}

bool XMLQzDoc::IsRegistered(DOMNode* node) const { return node && fIdentities.count(node) != 0; }

DOMNode* XMLQzDoc::FindNode(uint32_t identity) const {
  auto found = fNodes.find(identity);
  return found == fNodes.end() ? nullptr : found->second;
}

void XMLQzDoc::ForgetSubtree(DOMNode* node, bool deep) {
  if (!node) return;
  std::vector<DOMNode*> pending{node};
  while (!pending.empty()) {
    DOMNode* current = pending.back();
    pending.pop_back();
    auto found = fIdentities.find(current);
    if (found != fIdentities.end()) {
      fNodes.erase(found->second);
      fIdentities.erase(found);
    }
    DropIdentifier(current);
    if (!deep) break;
    for (DOMNode* child = current->getFirstChild(); child; child = child->getNextSibling()) pending.push_back(child);
  }
  fIdentifiersPending = true;
}

void XMLQzDoc::MarkIdentifiers() {
  if (!fIdentifiersPending) return;
  if (fRoot) {
    DOMTreeWalker* walker = fDocument->createTreeWalker(fRoot, DOMNodeFilter::SHOW_ELEMENT, nullptr, true);
    for (DOMNode* node = walker->nextNode(); node; node = walker->nextNode()) {
      auto* element = static_cast<DOMElement*>(node);
      if (element->hasAttribute(kId)) {
        element->setIdAttribute(kId, true);
      } else if (DOMAttr* attribute = element->getAttributeNode(kXmlId)) {
        element->setIdAttributeNS(attribute->getNamespaceURI(), kId, true);
      }
    }
    walker->release();
  }
  fIdentifiersPending = false;
}

DOMElement* XMLQzDoc::FindElementById(const VString& id) {
  try {
    MarkIdentifiers();
    DOMElement* element = fDocument->getElementById(XMLText(id));
    return element && element->getParentNode() ? element : nullptr;
  } catch (...) {
    return nullptr;
  }
}

bool XMLQzDoc::SetEncoding(const VString& name) {
  if (!XMLQzUtils::isSupportedEncoding(name)) return false;
  fSettings.encoding = name;
  return true;
}

bool XMLQzUtils::isSupportedEncoding(const VString& name) {
  if (name.IsEmpty()) return false;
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

XMLQzDoc* XMLMgr::AddDocument(DOMLSParser* parser, DOMDocument* document, DOMElement* root,
                              DOMQzImplErrorHandler* errorHandler) {
  uint32_t identity = fNextDocument;
  while (identity == 0 || fDocuments.count(identity)) ++identity;
  fNextDocument = identity + 1;
  auto record = std::make_unique<XMLQzDoc>(identity, parser, document, root, errorHandler);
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

VString MakeElementReference(XMLQzDoc* doc, DOMNode* node) {
  if (!doc || !node) return VString(kNullElementReference);
  uint32_t identity = doc->RegisterNode(node);
  VString out;
  AppendHex(out, doc->GetIdentity());
  AppendHex(out, identity);
  return out;
}

XMLReference DecodeElementReference(const VString& text, bool documentOption) {
  XMLReference none;
  if (text.GetLength() != 16 || !gManager) return none;
  XMLQzDoc* doc = gManager->FindDocument(ReadHex(text, 0));
  if (!doc) return none;
  uint32_t identity = ReadHex(text, 8);
  DOMNode* node = identity ? doc->FindNode(identity) : nullptr;
  if (!node) return none;
  try {
    int kind = node->getNodeType();
    if (documentOption && kind == DOMNode::DOCUMENT_NODE) {
      node = doc->GetDocument()->getDocumentElement();
      if (!node) return none;
      kind = DOMNode::ELEMENT_NODE;
    } else if (!documentOption && (kind < 1 || kind > 12)) {
      return none;
    }
    return XMLReference{doc, node, kind};
  } catch (...) {
    return none;
  }
}
