#pragma once
// The schema of a WSDL document, and the expansion of an element declaration into the flat list of
// its leaves (a path and a type each); a type met again on the way is not expanded twice.
#include <string>
#include <vector>

#include "web/wsdl_import/WSDLModel.h"

class VXMLSchemaAnalyzer {
 public:
  explicit VXMLSchemaAnalyzer(const xercesc::DOMElement* schema) : fSchema(schema) {}
  const std::string& GetTargetNamespace();
  int ExpandElement(const std::string& elementName, std::vector<WSDL_ArgumentInfo>& out);
  // A direct child of the schema of that kind whose name equals the name, case ignored.
  const xercesc::DOMElement* FindGlobalDeclaration(const char* kind, const std::string& name) const;
  const xercesc::DOMElement* FindElement(const std::string& name) const { return FindGlobalDeclaration("element", name); }
  const xercesc::DOMElement* FindComplexType(const std::string& name) const {
    return FindGlobalDeclaration("complexType", name);
  }
  const xercesc::DOMElement* FindSimpleType(const std::string& name) const {
    return FindGlobalDeclaration("simpleType", name);
  }

 private:
  void ExpandType(std::string type, const std::string& path);
  void ExpandElementNode(const xercesc::DOMElement* declaration, const std::string& path);
  void ExpandComplexType(const xercesc::DOMElement* type, const std::string& path);
  void ExpandSimpleType(const xercesc::DOMElement* type, const std::string& path);

  const xercesc::DOMElement* fSchema;
  std::string fTargetNamespace;
  bool fTargetNamespaceRead = false;
  std::vector<WSDL_ArgumentInfo>* fOut = nullptr;
  std::vector<std::string> fVisited;
};
