#include "web/wsdl_import/WSDLModel.h"

#include "web/wsdl_import/VXMLSchemaAnalyzer.h"
#include "web/wsdl_import/WSDLDOM.h"

namespace {

int WSDLUseCode(const std::string& use) {
  if (WSDLEqualNoCase(use, "literal")) return 0;
  if (WSDLEqualNoCase(use, "encoded")) return 1;
  return 2;
}

}  // namespace

std::string WSDLWithoutPrefix(const std::string& name) {
  size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

void WSDL_Port::Read(const xercesc::DOMElement* element) {
  fName = WSDLAttribute(element, "name");
  fBindingName = WSDLWithoutPrefix(WSDLAttribute(element, "binding"));
  for (const xercesc::DOMElement* address : WSDLDescendants(element, kWSDLSOAPNamespace, "address"))
    fLocation = WSDLAttribute(address, "location");
}

void WSDL_Operation::Read(const xercesc::DOMElement* element) {
  fName = WSDLAttribute(element, "name");
  fDocumentation = WSDLFirstChildText(element, kWSDLNamespace, "documentation");
  for (const xercesc::DOMElement* operation : WSDLDescendants(element, kWSDLSOAPNamespace, "operation")) {
    fSoapAction = WSDLAttribute(operation, "soapAction");
    // Without a style of its own an operation has its binding's (WSDL 1.1, 3.4).
    if (!operation->hasAttribute(u"style")) fStyle = 5;
    if (operation->hasAttribute(u"style")) {
      std::string style = WSDLAttribute(operation, "style");
      fStyle = WSDLEqualNoCase(style, "rpc") ? 0 : (WSDLEqualNoCase(style, "document") || WSDLEqualNoCase(style, "doc")) ? 4 : 5;
    }
  }
  auto readBody = [](const xercesc::DOMElement* parent, int& use, std::string& ns, std::string& encoding) {
    std::vector<const xercesc::DOMElement*> bodies = WSDLDescendants(parent, kWSDLSOAPNamespace, "body");
    if (bodies.empty()) return;
    if (bodies[0]->hasAttribute(u"use")) use = WSDLUseCode(WSDLAttribute(bodies[0], "use"));
    ns = WSDLAttribute(bodies[0], "namespace");
    encoding = WSDLAttribute(bodies[0], "encodingStyle");
  };
  std::vector<const xercesc::DOMElement*> inputs = WSDLDescendants(element, kWSDLNamespace, "input");
  if (!inputs.empty()) readBody(inputs[0], fInputUse, fInputNamespace, fInputEncodingStyle);
  std::vector<const xercesc::DOMElement*> outputs = WSDLDescendants(element, kWSDLNamespace, "output");
  if (!outputs.empty()) readBody(outputs[0], fOutputUse, fOutputNamespace, fOutputEncodingStyle);
}

void WSDL_Binding::Read(const xercesc::DOMElement* element) {
  fName = WSDLAttribute(element, "name");
  fPortTypeName = WSDLWithoutPrefix(WSDLAttribute(element, "type"));
  std::vector<const xercesc::DOMElement*> soapBindings = WSDLDescendants(element, kWSDLSOAPNamespace, "binding");
  if (soapBindings.empty()) return;
  for (const xercesc::DOMElement* binding : soapBindings) {
    fStyle = WSDLEqualNoCase(WSDLAttribute(binding, "style"), "rpc") ? 0 : 4;
    fTransport = WSDLAttribute(binding, "transport") == "http://schemas.xmlsoap.org/soap/http" ? 0 : 1;
  }
  for (const xercesc::DOMElement* e : WSDLDescendants(element, kWSDLNamespace, "operation")) {
    auto operation = std::make_unique<WSDL_Operation>();
    operation->Read(e);
    if (operation->fStyle == 5) operation->fStyle = fStyle;
    fOperations.push_back(std::move(operation));
  }
}

void WSDL_OperationInfo::AddArgument(bool input, const std::string& name, const std::string& type,
                                     const std::string& element) {
  WSDL_ArgumentInfo argument {name, type, WSDLWithoutPrefix(element)};
  (input ? fInputs : fOutputs).push_back(argument);
}

std::string WSDL_OperationInfo::GetDocumentation() const {
  if (!fDocumentation.empty()) return fDocumentation;
  return fOperation ? fOperation->fDocumentation : std::string();
}

int WSDL_OperationInfo::RaiseStyle(int step) {
  if (!fOperation) return 5;
  int before = fOperation->fStyle;
  if (before == 3 || before == 4) return before;
  fOperation->fStyle = before == 5 ? step : before + step;
  return before == 5 ? step : before;
}

void WSDL_Service::Read(const xercesc::DOMElement* element) {
  fName = WSDLAttribute(element, "name");
  fDocumentation = WSDLFirstChildText(element, kWSDLNamespace, "documentation");
  for (const xercesc::DOMElement* e : WSDLDescendants(element, kWSDLNamespace, "port")) {
    auto port = std::make_unique<WSDL_Port>();
    port->Read(e);
    fPorts.push_back(std::move(port));
  }
}

WSDL_Definition::WSDL_Definition() = default;
WSDL_Definition::~WSDL_Definition() = default;

WSDL_Binding* WSDL_Definition::FindBinding(const std::string& name) const {
  for (const auto& binding : fBindings)
    if (WSDLEqualNoCase(binding->fName, name)) return binding.get();
  return nullptr;
}

WSDL_OperationInfo* WSDL_Definition::FindOperationInfo(const std::string& name) const {
  for (const auto& service : fServices)
    for (const auto& info : service->fOperationInfos)
      if (WSDLEqualNoCase(info->GetOperationName(), name)) return info.get();
  return nullptr;
}
