#pragma once
// Reads an outside service's WSDL 1.1 document into the model: services, ports, bindings and one
// operation entry per port and binding operation, with the arguments' types resolved. The
// document is read without document type or outside entities, to a bounded depth.
#include <memory>
#include <string>

#include "web/wsdl_import/WSDLModel.h"

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

class WSDLAnalyzer {
 public:
  // Told the percentage of work done.
  using ProgressReceiver = void (*)(void* userData, int percent);
  WSDLAnalyzer(ProgressReceiver progress = nullptr, void* userData = nullptr);
  ~WSDLAnalyzer();

  void SetDocumentData(const std::string& bytes) { fDocument = bytes; }
  // Afterwards GetErrorCode (0 none, 1 no document or no element at its root, 2 the root is not
  // "definitions") and GetDefinition tell the result.
  void Parse();
  int GetErrorCode() const { return fErrorCode; }
  // The parser's own complaint when the text is no XML.
  const std::string& GetErrorText() const { return fErrorText; }
  WSDL_Definition* GetDefinition() const { return fDefinition.get(); }
  // Set when the document names no service at all.
  bool HasNoService() const { return fNoService; }

 private:
  void AnalyzeDefinitions(const xercesc::DOMElement* root);
  void ReadMessageParts(bool input, const xercesc::DOMElement* message, WSDL_OperationInfo& entry);
  bool ResolvePartTypes(bool input, const xercesc::DOMElement* root, WSDL_OperationInfo& entry);
  const xercesc::DOMElement* FindPortTypeOperation(const xercesc::DOMElement* root, const std::string& operation,
                                                   const std::string& portType);
  const xercesc::DOMElement* FindMessage(const xercesc::DOMElement* root, const std::string& name);
  std::string GetMessageName(const xercesc::DOMElement* operation, const char* direction);

  std::string fDocument;
  std::unique_ptr<WSDL_Definition> fDefinition;
  int fErrorCode = 0;
  std::string fErrorText;
  bool fNoService = false;
  std::unique_ptr<xercesc::XercesDOMParser> fParser;
  ProgressReceiver fProgress;
  void* fProgressData;
};
