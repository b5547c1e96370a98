#pragma once
// The Web Services wizard's side that writes the text of a proxy method: a project method that
// declares its parameters, hands the "in" ones to the outside service, calls it and copies the
// "out" values into its result or into process variables.
//
// Everything that comes from the foreign WSDL (names, types, action, namespace, address) goes
// into the text between quotes, escaped; the method and its variables are named only by
// identifiers.
#include <string>
#include <vector>

struct SOAPProxyRow {
  std::string fName;
  std::string fType;
  std::string fDirection;  // "in" or "out"
};

struct SOAPProxyRequest {
  std::string fMethodName;
  std::vector<SOAPProxyRow> fRows;
  std::string fWSDLAddress;
  std::string fSoapAction;
  std::string fNamespace;
  std::string fMethodURL;
  std::string fOperationName;
  int fStyle = 0;                 // 4 document style
  std::string fFirstInputElement;  // document style: the element the input is
  std::string fPrefix = "proxy_";  // the web settings' "wizard_method_prefix"
};

class ASOAPWizardDelegate {
 public:
  // The method's text; false with the reason when the method name or the prefix is no identifier.
  static bool GenerateProxyMethod(const SOAPProxyRequest& request, std::string& text, std::string& error);
  // Letters, digits and "_", not beginning with a digit.
  static bool IsIdentifier(const std::string& name);
  // The text between double quotes as the language reads it back unchanged.
  static std::string Quoted(const std::string& text);
};
