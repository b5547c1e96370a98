#include "xml/XMLBagReferences.h"

#include "xml/XMLMgr.h"
#include "xml/XMLParsing.h"
#include "xml/XMLTree.h"

using nexa::VString;
using nexa::VValueBag;

namespace {

xmlNode* ReferencedElement(const VString& reference, XMLQzDoc*& doc) {
  if (!FindXMLManager()) return nullptr;
  XMLReference ref = DecodeElementReference(reference, true);
  if (!ref.node || ref.node->type != XML_ELEMENT_NODE) return nullptr;
  doc = ref.doc;
  return ref.node;
}

}  // namespace

nexa::VRefPtr<VValueBag> ReadBagFromDOMReference(const VString& reference) {
  XMLQzDoc* doc = nullptr;
  xmlNode* element = ReferencedElement(reference, doc);
  if (!element) return nullptr;
  VString xml;
  if (!SerialiseToText(*doc, element, false, xml)) return nullptr;
  auto bag = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  if (bag->LoadFromXML(xml) != nexa::VE_OK) return nullptr;
  return bag;
}

bool WriteBagToDOMReference(const VString& reference, const VValueBag& bag) {
  XMLQzDoc* doc = nullptr;
  xmlNode* element = ReferencedElement(reference, doc);
  if (!element) return false;
  // The bag goes through its own XML form so that the element holds exactly what a text would.
  XMLParseSource source;
  source.kind = XMLParseSource::kText;
  if (bag.DumpXML(source.text, XMLTree::NodeName(element), false) != nexa::VE_OK) return false;
  VString problem;
  std::unique_ptr<XMLQzDoc> parsed = ParseXMLTree(source, XMLValidation{}, problem);
  if (!parsed || !parsed->GetRoot()) return false;
  while (xmlNode* child = element->children) doc->Remove(child);
  for (const XMLTree::Attribute& attribute : XMLTree::AttributesOf(element)) XMLTree::RemoveAttribute(*doc, element, attribute.name);
  for (const XMLTree::Attribute& attribute : XMLTree::AttributesOf(parsed->GetRoot()))
    XMLTree::SetAttribute(*doc, element, attribute.name, attribute.value);
  for (xmlNode* child = parsed->GetRoot()->children; child; child = child->next)
    if (xmlNode* copy = XMLTree::CopyTree(child, *doc, nullptr)) XMLTree::InsertChild(element, copy, nullptr);
  return true;
}
