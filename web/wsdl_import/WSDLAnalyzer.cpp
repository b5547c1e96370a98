#include "web/wsdl_import/WSDLAnalyzer.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "platform/fundus/VString.h"
#include "web/SOAPParsing.h"
#include "web/wsdl_import/VXMLSchemaAnalyzer.h"
#include "web/wsdl_import/WSDLDOM.h"
#include "xml/XMLLibraries.h"

namespace {

constexpr int kWSDLMaxDepth = 128;

class WSDLErrorHandler : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& e) override { Keep(e); }
  void fatalError(const xercesc::SAXParseException& e) override { Keep(e); }
  void resetErrors() override {}
  std::string text;

 private:
  void Keep(const xercesc::SAXParseException& e) {
    if (text.empty())
      text = WSDLText(e.getMessage()) + " (line " + std::to_string(e.getLineNumber()) + ", column " +
             std::to_string(e.getColumnNumber()) + ")";
  }
};

int WSDLDepth(const xercesc::DOMNode* node, int depth) {
  int deepest = depth;
  for (const xercesc::DOMNode* n = node->getFirstChild(); n && deepest <= kWSDLMaxDepth; n = n->getNextSibling())
    deepest = std::max(deepest, WSDLDepth(n, depth + 1));
  return deepest;
}

// The array types a SOAP-encoded restriction names, by its arrayType value.
std::string WSDLArrayTypeName(const std::string& arrayType) {
  static const char* const kArrays[][2] = {{"xsd:boolean[]", "ArrayOfBoolean"}, {"xsd:int[]", "ArrayOfInt"},
                                           {"xsd:time[]", "ArrayOfTime"},       {"xsd:float[]", "ArrayOfFloat"},
                                           {"xsd:date[]", "ArrayOfDate"},       {"xsd:string[]", "ArrayOfString"}};
  for (const auto& entry : kArrays)
    if (WSDLEqualNoCase(arrayType, entry[0])) return entry[1];
  return std::string();
}

}  // namespace

WSDLAnalyzer::WSDLAnalyzer(ProgressReceiver progress, void* userData) : fProgress(progress), fProgressData(userData) {}

WSDLAnalyzer::~WSDLAnalyzer() {
  // The model points into nothing of the DOM, which goes with its parser.
  fDefinition.reset();
  fParser.reset();
}

void WSDLAnalyzer::Parse() {
  fParser.reset();
  fDefinition.reset();
  fErrorCode = 0;
  fErrorText.clear();
  fNoService = false;
  EnsureXmlLibrariesUntilExit();
  fParser = std::make_unique<xercesc::XercesDOMParser>();
  xercesc::SecurityManager limits;
  ConfigureSOAPParser(*fParser, limits);
  WSDLErrorHandler errors;
  fParser->setErrorHandler(&errors);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(fDocument.data()), fDocument.size(), "WSDLBlob");
  try {
    fParser->parse(source);
  } catch (...) {
    if (errors.text.empty()) errors.text = "The document is not XML.";
  }
  fParser->setErrorHandler(nullptr);
  fParser->setSecurityManager(nullptr);
  const xercesc::DOMDocument* document = fParser->getDocument();
  if (errors.text.empty() && document && document->getDoctype())
    errors.text = "A WSDL document read here carries no document type declaration.";
  if (errors.text.empty() && document && WSDLDepth(document, 0) > kWSDLMaxDepth)
    errors.text = "The document's elements are nested deeper than " + std::to_string(kWSDLMaxDepth) + " levels.";
  const xercesc::DOMElement* root = document && errors.text.empty() ? document->getDocumentElement() : nullptr;
  fErrorText = errors.text;
  if (!root) {
    fErrorCode = 1;
    return;
  }
  if (!WSDLEqualNoCase(WSDLText(root->getLocalName()), "definitions")) {
    fErrorCode = 2;
    return;
  }
  AnalyzeDefinitions(root);
}

void WSDLAnalyzer::AnalyzeDefinitions(const xercesc::DOMElement* root) {
  fDefinition = std::make_unique<WSDL_Definition>();
  std::vector<const xercesc::DOMElement*> services = WSDLDescendants(root, kWSDLNamespace, "service");
  if (services.empty()) {
    fNoService = true;
    return;
  }
  for (const xercesc::DOMElement* e : services) {
    auto service = std::make_unique<WSDL_Service>();
    service->Read(e);
    fDefinition->fServices.push_back(std::move(service));
  }
  for (const xercesc::DOMElement* e : WSDLDescendants(root, kWSDLNamespace, "binding")) {
    auto binding = std::make_unique<WSDL_Binding>();
    binding->Read(e);
    fDefinition->fBindings.push_back(std::move(binding));
  }
  for (const xercesc::DOMElement* types : WSDLDescendants(root, kWSDLNamespace, "types")) {
    std::vector<const xercesc::DOMElement*> schemas = WSDLChildren(types, kWSDLSchemaNamespace, "schema");
    if (schemas.empty()) continue;
    fDefinition->fSchemaAnalyzer = std::make_unique<VXMLSchemaAnalyzer>(schemas[0]);
    break;
  }
  for (const auto& service : fDefinition->fServices)
    for (const auto& port : service->fPorts) {
      WSDL_Binding* binding = fDefinition->FindBinding(port->fBindingName);
      if (!binding) continue;
      for (const auto& operation : binding->fOperations) {
        auto entry = std::make_unique<WSDL_OperationInfo>(operation.get());
        entry->fPortTypeName = binding->fPortTypeName;
        entry->fPort = port.get();
        entry->fBinding = binding;
        service->fOperationInfos.push_back(std::move(entry));
      }
    }
  int progress = 45;
  if (fProgress) fProgress(fProgressData, progress);
  for (const auto& service : fDefinition->fServices)
    for (const auto& entry : service->fOperationInfos) {
      const xercesc::DOMElement* operation = FindPortTypeOperation(root, entry->GetOperationName(), entry->fPortTypeName);
      if (operation) {
        entry->fDocumentation = WSDLFirstChildText(operation, kWSDLNamespace, "documentation");
        for (bool input : {true, false}) {
          std::string name = WSDLWithoutPrefix(GetMessageName(operation, input ? "input" : "output"));
          (input ? entry->fInputMessageName : entry->fOutputMessageName) = name;
          const xercesc::DOMElement* message = FindMessage(root, name);
          if (!message) continue;
          ReadMessageParts(input, message, *entry);
          if (ResolvePartTypes(input, root, *entry)) entry->RaiseStyle(input ? 1 : 2);
        }
      }
      if (progress < 99 && fProgress) fProgress(fProgressData, ++progress);
    }
}

const xercesc::DOMElement* WSDLAnalyzer::FindPortTypeOperation(const xercesc::DOMElement* root,
                                                               const std::string& operation,
                                                               const std::string& portType) {
  for (const xercesc::DOMElement* type : WSDLDescendants(root, kWSDLNamespace, "portType")) {
    if (WSDLAttribute(type, "name") != portType) continue;
    for (const xercesc::DOMElement* e : WSDLDescendants(type, kWSDLNamespace, "operation"))
      if (WSDLAttribute(e, "name") == operation) return e;
  }
  return nullptr;
}

const xercesc::DOMElement* WSDLAnalyzer::FindMessage(const xercesc::DOMElement* root, const std::string& name) {
  for (const xercesc::DOMElement* e : WSDLDescendants(root, kWSDLNamespace, "message"))
    if (WSDLAttribute(e, "name") == name) return e;
  return nullptr;
}

std::string WSDLAnalyzer::GetMessageName(const xercesc::DOMElement* operation, const char* direction) {
  std::vector<const xercesc::DOMElement*> found = WSDLDescendants(operation, kWSDLNamespace, direction);
  return found.empty() ? std::string() : WSDLAttribute(found[0], "message");
}

void WSDLAnalyzer::ReadMessageParts(bool input, const xercesc::DOMElement* message, WSDL_OperationInfo& entry) {
  for (const xercesc::DOMElement* part : WSDLDescendants(message, kWSDLNamespace, "part")) {
    std::string name = WSDLAttribute(part, "name");
    if (!name.empty()) entry.AddArgument(input, name, WSDLAttribute(part, "type"), WSDLAttribute(part, "element"));
  }
}

bool WSDLAnalyzer::ResolvePartTypes(bool input, const xercesc::DOMElement* root, WSDL_OperationInfo& entry) {
  bool unsupported = false;
  for (WSDL_ArgumentInfo& argument : input ? entry.fInputs : entry.fOutputs) {
    size_t colon = argument.fType.find(':');
    if (argument.fType.empty() || colon == std::string::npos) continue;
    std::string prefix = argument.fType.substr(0, colon);
    std::string local = argument.fType.substr(colon + 1);
    std::string resolved;
    if (root->hasAttributeNS(u"http://www.w3.org/2000/xmlns/",
                             nexa::VString(std::string_view(prefix)).ToU16().c_str())) {
      std::string ns = WSDLAttributeNS(root, kWSDLXMLNSNamespace, prefix.c_str());
      if (WSDLEqualNoCase(ns, kWSDLSchemaNamespace) || WSDLEqualNoCase(ns, kWSDLEncodingNamespace)) {
        resolved = local;
      } else {
        for (const xercesc::DOMElement* types : WSDLDescendants(root, kWSDLNamespace, "types"))
          for (const xercesc::DOMElement* schema : WSDLDescendants(types, kWSDLSchemaNamespace, "schema")) {
            if (WSDLAttribute(schema, "targetNamespace") != ns) continue;
            for (const xercesc::DOMElement* complex : WSDLDescendants(schema, kWSDLSchemaNamespace, "complexType")) {
              if (WSDLAttribute(complex, "name") != local) continue;
              for (const xercesc::DOMElement* content : WSDLDescendants(complex, kWSDLSchemaNamespace, "complexContent"))
                for (const xercesc::DOMElement* restriction :
                     WSDLDescendants(content, kWSDLSchemaNamespace, "restriction")) {
                  if (WSDLAttribute(restriction, "base") != "SOAP-ENC:Array") continue;
                  for (const xercesc::DOMElement* attribute :
                       WSDLDescendants(restriction, kWSDLSchemaNamespace, "attribute"))
                    if (WSDLEqualNoCase(WSDLAttribute(attribute, "ref"), "SOAP-ENC:arrayType"))
                      resolved = WSDLArrayTypeName(WSDLAttributeNS(attribute, kWSDLNamespace, "arrayType"));
                }
            }
          }
      }
    }
    if (resolved.empty()) unsupported = true;
    argument.fType = resolved;
  }
  return unsupported;
}
