#include "web/wsdl_import/WSDLDOM.h"

#include <strings.h>

#include "platform/fundus/VString.h"

namespace {

std::u16string WSDLWide(const char* text) {
  return nexa::VString(std::string_view(text)).ToU16();
}

}  // namespace

std::string WSDLText(const XMLCh* text) {
  return text ? nexa::VString(std::u16string_view(text)).ToUTF8() : std::string();
}

std::vector<const xercesc::DOMElement*> WSDLDescendants(const xercesc::DOMElement* element, const char* ns,
                                                        const char* localName) {
  std::vector<const xercesc::DOMElement*> out;
  if (!element) return out;
  std::u16string wideNS = WSDLWide(ns), wideName = WSDLWide(localName);
  xercesc::DOMNodeList* list = element->getElementsByTagNameNS(wideNS.c_str(), wideName.c_str());
  for (XMLSize_t i = 0; list && i < list->getLength(); ++i)
    if (list->item(i)->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
      out.push_back(static_cast<const xercesc::DOMElement*>(list->item(i)));
  return out;
}

std::vector<const xercesc::DOMElement*> WSDLChildren(const xercesc::DOMElement* element, const char* ns,
                                                     const char* localName) {
  std::vector<const xercesc::DOMElement*> out;
  if (!element) return out;
  for (const xercesc::DOMNode* n = element->getFirstChild(); n; n = n->getNextSibling()) {
    if (n->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
    if (WSDLText(n->getNamespaceURI()) == ns && WSDLText(n->getLocalName()) == localName)
      out.push_back(static_cast<const xercesc::DOMElement*>(n));
  }
  return out;
}

std::string WSDLAttribute(const xercesc::DOMElement* element, const char* name) {
  if (!element) return std::string();
  std::u16string wide = WSDLWide(name);
  return WSDLText(element->getAttribute(wide.c_str()));
}

std::string WSDLAttributeNS(const xercesc::DOMElement* element, const char* ns, const char* name) {
  if (!element) return std::string();
  std::u16string wideNS = WSDLWide(ns), wide = WSDLWide(name);
  return WSDLText(element->getAttributeNS(wideNS.c_str(), wide.c_str()));
}

std::string WSDLFirstChildText(const xercesc::DOMElement* element, const char* ns, const char* localName) {
  for (const xercesc::DOMElement* e : WSDLDescendants(element, ns, localName)) {
    const xercesc::DOMNode* first = e->getFirstChild();
    if (first && first->getNodeType() == xercesc::DOMNode::TEXT_NODE) return WSDLText(first->getNodeValue());
  }
  return std::string();
}

bool WSDLEqualNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }
