#include "web/wsdl_import/VXMLSchemaAnalyzer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/fundus/VString.h"
#include "web/wsdl_import/WSDLDOM.h"

const std::string& VXMLSchemaAnalyzer::GetTargetNamespace() {
  if (!fTargetNamespaceRead) {
    fTargetNamespace = WSDLAttribute(fSchema, "targetNamespace");
    fTargetNamespaceRead = true;
  }
  return fTargetNamespace;
}

const xercesc::DOMElement* VXMLSchemaAnalyzer::FindGlobalDeclaration(const char* kind, const std::string& name) const {
  for (const xercesc::DOMElement* e : WSDLChildren(fSchema, kWSDLSchemaNamespace, kind))
    if (WSDLEqualNoCase(WSDLAttribute(e, "name"), name)) return e;
  return nullptr;
}

int VXMLSchemaAnalyzer::ExpandElement(const std::string& elementName, std::vector<WSDL_ArgumentInfo>& out) {
  out.clear();
  fOut = &out;
  fVisited.clear();
  ExpandType(elementName, std::string());
  fOut = nullptr;
  return 0;
}

void VXMLSchemaAnalyzer::ExpandType(std::string type, const std::string& path) {
  if (size_t colon = type.find(':'); colon != std::string::npos) {
    std::u16string prefix = nexa::VString(std::string_view(type.substr(0, colon))).ToU16();
    std::string ns = WSDLText(fSchema->lookupNamespaceURI(prefix.c_str()));
    type = type.substr(colon + 1);
    if (WSDLEqualNoCase(ns, kWSDLSchemaNamespace)) {
      fOut->push_back({path, type, std::string()});
      return;
    }
  }
  if (std::find(fVisited.begin(), fVisited.end(), type) != fVisited.end()) return;
  if (const xercesc::DOMElement* complex = FindComplexType(type)) {
    fVisited.push_back(type);
    ExpandComplexType(complex, path);
  } else if (const xercesc::DOMElement* simple = FindSimpleType(type)) {
    ExpandSimpleType(simple, path);
  } else if (const xercesc::DOMElement* element = FindElement(type)) {
    ExpandElementNode(element, path);
  } else {
    fOut->push_back({path, type, std::string()});
  }
}

void VXMLSchemaAnalyzer::ExpandElementNode(const xercesc::DOMElement* declaration, const std::string& path) {
  std::string name = WSDLAttribute(declaration, "name");
  std::string inner = name.empty() ? path : path + "/" + name;
  std::vector<const xercesc::DOMElement*> anonymous = WSDLChildren(declaration, kWSDLSchemaNamespace, "complexType");
  if (!anonymous.empty()) {
    if (std::find(fVisited.begin(), fVisited.end(), name) != fVisited.end()) return;
    fVisited.push_back(name);
    ExpandComplexType(anonymous[0], inner);
  } else {
    const size_t before = fOut->size();
    ExpandType(WSDLAttribute(declaration, "type"), inner);
    // A leaf declared to repeat (maxOccurs "unbounded" or above 1) is a document-style array.
    const std::string most = WSDLAttribute(declaration, "maxOccurs");
    const bool repeats = WSDLEqualNoCase(most, "unbounded") || std::atol(most.c_str()) > 1;
    if (repeats && fOut->size() == before + 1 && fOut->back().fName == inner) fOut->back().fRepeated = true;
  }
}

void VXMLSchemaAnalyzer::ExpandComplexType(const xercesc::DOMElement* type, const std::string& path) {
  std::vector<const xercesc::DOMElement*> content = WSDLChildren(type, kWSDLSchemaNamespace, "complexContent");
  const xercesc::DOMElement* holder = type;
  if (!content.empty()) {
    std::vector<const xercesc::DOMElement*> extension = WSDLChildren(content[0], kWSDLSchemaNamespace, "extension");
    if (extension.empty()) return;
    ExpandType(WSDLAttribute(extension[0], "base"), path);
    holder = extension[0];
  }
  for (const xercesc::DOMElement* sequence : WSDLChildren(holder, kWSDLSchemaNamespace, "sequence"))
    for (const xercesc::DOMElement* element : WSDLChildren(sequence, kWSDLSchemaNamespace, "element"))
      ExpandElementNode(element, path);
}

void VXMLSchemaAnalyzer::ExpandSimpleType(const xercesc::DOMElement* type, const std::string& path) {
  std::vector<const xercesc::DOMElement*> restriction = WSDLChildren(type, kWSDLSchemaNamespace, "restriction");
  if (restriction.empty()) return;
  std::string base = WSDLAttribute(restriction[0], "base");
  if (!base.empty()) fOut->push_back({path, base, std::string()});
}
