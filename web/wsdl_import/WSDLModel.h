#pragma once
// The model of a WSDL 1.1 document as the import reads it: services with their ports and
// operation entries, bindings with their operations, and the arguments of each entry.
#include <memory>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

class VXMLSchemaAnalyzer;

struct WSDL_ArgumentInfo {
  std::string fName;
  std::string fType;
  std::string fElement;
  bool fRepeated = false;  // a leaf of a document-style element that may come more than once
};

class WSDL_Port {
 public:
  void Read(const xercesc::DOMElement* element);
  std::string fName;
  std::string fBindingName;
  std::string fLocation;
};

class WSDL_Operation {
 public:
  void Read(const xercesc::DOMElement* element);
  std::string fName;
  std::string fDocumentation;
  std::string fSoapAction;
  int fStyle = 0;  // 0 rpc, 1-3 rpc with unsupported input/output types, 4 document, 5 not known
  int fInputUse = 2;
  std::string fInputNamespace;
  std::string fInputEncodingStyle;
  int fOutputUse = 2;
  std::string fOutputNamespace;
  std::string fOutputEncodingStyle;
};

class WSDL_Binding {
 public:
  void Read(const xercesc::DOMElement* element);
  int fStyle = 5;
  int fTransport = 1;
  std::string fName;
  std::string fPortTypeName;
  std::vector<std::unique_ptr<WSDL_Operation>> fOperations;
};

class WSDL_OperationInfo {
 public:
  explicit WSDL_OperationInfo(WSDL_Operation* operation) : fOperation(operation) {}
  void AddArgument(bool input, const std::string& name, const std::string& type, const std::string& element);
  std::string GetLocation() const { return fPort ? fPort->fLocation : std::string(); }
  std::string GetSoapAction() const { return fOperation ? fOperation->fSoapAction : std::string(); }
  std::string GetNamespace() const { return fOperation ? fOperation->fInputNamespace : std::string(); }
  std::string GetDocumentation() const;
  std::string GetOperationName() const { return fOperation ? fOperation->fName : std::string(); }
  int GetStyle() const { return fOperation ? fOperation->fStyle : 5; }
  // 3 and 4 stay, 5 becomes step, any other code grows by step; the code before.
  int RaiseStyle(int step);

  WSDL_Operation* fOperation = nullptr;
  WSDL_Port* fPort = nullptr;
  WSDL_Binding* fBinding = nullptr;
  std::string fPortTypeName;
  std::string fDocumentation;
  std::string fInputMessageName;
  std::string fOutputMessageName;
  std::vector<WSDL_ArgumentInfo> fInputs;
  std::vector<WSDL_ArgumentInfo> fOutputs;
};

class WSDL_Service {
 public:
  void Read(const xercesc::DOMElement* element);
  std::string fName;
  std::string fDocumentation;
  std::vector<std::unique_ptr<WSDL_Port>> fPorts;
  std::vector<std::unique_ptr<WSDL_OperationInfo>> fOperationInfos;
};

class WSDL_Definition {
 public:
  WSDL_Definition();
  ~WSDL_Definition();
  WSDL_Binding* FindBinding(const std::string& name) const;
  WSDL_OperationInfo* FindOperationInfo(const std::string& name) const;

  std::vector<std::unique_ptr<WSDL_Service>> fServices;
  std::vector<std::unique_ptr<WSDL_Binding>> fBindings;
  std::unique_ptr<VXMLSchemaAnalyzer> fSchemaAnalyzer;
};

// The local part of a qualified name: everything after the first ":".
std::string WSDLWithoutPrefix(const std::string& name);
