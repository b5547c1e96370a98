#include "xml/XMLBagReferences.h"

#include <xercesc/dom/DOM.hpp>

#include "xml/XMLMgr.h"
#include "xml/XMLParsing.h"
#include "xml/XMLStrings.h"

using nexa::VString;
using nexa::VValueBag;
using namespace xercesc;

namespace {

DOMElement* ReferencedElement(const VString& reference, XMLQzDoc*& doc) {
  if (!FindXMLManager()) return nullptr;
  XMLReference ref = DecodeElementReference(reference, true);
  if (!ref.node || ref.node->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
  doc = ref.doc;
  return static_cast<DOMElement*>(ref.node);
}

}  // namespace

nexa::VRefPtr<VValueBag> ReadBagFromDOMReference(const VString& reference) {
  XMLQzDoc* doc = nullptr;
  DOMElement* element = ReferencedElement(reference, doc);
  if (!element) return nullptr;
  VString xml;
  if (!SerialiseToText(element, false, xml)) return nullptr;
  auto bag = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  if (bag->LoadFromXML(xml) != nexa::VE_OK) return nullptr;
  return bag;
}

bool WriteBagToDOMReference(const VString& reference, const VValueBag& bag) {
  XMLQzDoc* doc = nullptr;
  DOMElement* element = ReferencedElement(reference, doc);
  if (!element) return false;
  // The bag goes through its own XML form so that the element holds exactly what a text would.
  XMLParseSource source;
  source.kind = XMLParseSource::kText;
  if (bag.DumpXML(source.text, XMLToVString(element->getTagName()), false) != nexa::VE_OK) return false;
  VString problem;
  DOMDocument* parsed = ParseXMLDocumentAlone(source, problem);
  if (!parsed) return false;
  try {
    while (DOMNode* child = element->getFirstChild()) {
      doc->ForgetSubtree(child, true);
      element->removeChild(child)->release();
    }
    DOMNamedNodeMap* attributes = element->getAttributes();
    while (attributes->getLength() > 0) {
      auto* attribute = static_cast<DOMAttr*>(attributes->item(0));
      doc->ForgetSubtree(attribute, false);
      element->removeAttributeNode(attribute)->release();
    }
    DOMElement* root = parsed->getDocumentElement();
    DOMNamedNodeMap* source_attributes = root->getAttributes();
    for (XMLSize_t i = 0; i < source_attributes->getLength(); ++i) {
      DOMNode* attribute = source_attributes->item(i);
      element->setAttribute(attribute->getNodeName(), attribute->getNodeValue());
    }
    DOMDocument* owner = element->getOwnerDocument();
    for (DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling())
      element->appendChild(owner->importNode(child, true));
    doc->SetIdentifiersPending();
  } catch (...) {
    parsed->release();
    return false;
  }
  parsed->release();
  return true;
}
