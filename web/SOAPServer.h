#pragma once
// The web services of the web server, run in a web process: the WSDL that describes the
// published methods, the call of a published method from a SOAP request, the answer envelope
// with its output arguments, and SOAP faults.
//
// Requests are read with Xerces-C without any outside entity and without a document type
// declaration, which SOAP messages never carry.
#include <string>
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {
class VHTTPRequest;
class VHTTPResponse;
}  // namespace nexa
class VProcInfoCell;
struct ValueCell;

constexpr nexa::sLONG kSOAPFault_VersionMismatch = 1;
constexpr nexa::sLONG kSOAPFault_MustUnderstand = 2;
constexpr nexa::sLONG kSOAPFault_Client = 3;
constexpr nexa::sLONG kSOAPFault_Server = 4;

// One argument element of a call: its text, or the texts of its items.
struct SOAPReceivedArgument {
  nexa::VString name;
  nexa::VString text;
  bool hasItems = false;
  std::vector<nexa::VString> items;
  nexa::VString xml;  // the first element inside the argument, as XML text; empty without one
};

// A SOAP request as read, and what the call records on it.
class SOAP_Handlers {
 public:
  // Reads the envelope; false with the error flag and its description when it does not parse.
  bool Parse(const std::string& body);

  nexa::VString fMethodName;
  nexa::VString fMethodNamespace;
  nexa::sLONG fVersion = 0;  // 0 SOAP 1.1, 1 SOAP 1.2
  bool fError = false;
  nexa::VString fErrorDescription;
  std::vector<SOAPReceivedArgument> fArguments;
  VProcInfoCell* fPublishedMethod = nullptr;  // not owned
  // A fault the method recorded (Set web service fault).
  nexa::VString fFaultCode;
  nexa::VString fFaultString;
};

// "SOAP-ENV:Client" and the other codes of the kinds, by version.
nexa::VString SOAPFaultCode(nexa::sLONG kind, nexa::sLONG version);

// The WSDL of the published methods, in RPC style or, for "/qzwsdl/doc", in document style.
nexa::VError GenerateWSDL(nexa::VHTTPResponse* response);
// Runs the published method a SOAP request calls and answers with its envelope or a fault.
nexa::VError CallSOAPMethod(nexa::VHTTPResponse* response);
// A fault envelope with the status (0: 500); the result is 'HTTP' with that status.
nexa::VError SendSOAPFault(const SOAP_Handlers* call, const nexa::VString& code, const nexa::VString& text,
                           nexa::VHTTPResponse* response, nexa::sLONG status);
nexa::VError SendSOAPFaultOfKind(const SOAP_Handlers* call, nexa::sLONG kind, const nexa::VString& text,
                                 nexa::VHTTPResponse* response, nexa::sLONG status);
// Whether the client takes a compressed answer.
bool ClientAcceptsCompression(const nexa::VHTTPRequest* request);

// The SOAP calls answered since the program started, faults among them (the monitor's web
// services hits).
nexa::sLONG GetWebServiceHits();
void CountWebServiceHit();

// The SOAP call the running process serves, or null.
SOAP_Handlers* GetCurrentSOAPCall();

// Values as SOAP carries them: XML Schema names and texts of the value types.
const char* XSDTypeName(uint8_t valueType);  // null for a type without one
const char* ArrayItemTypeName(uint8_t arrayType);
nexa::VString SOAPValueText(const ValueCell& cell);
// A cell of the declared type from a received text (the cell owns nothing before).
void SOAPTextToCell(const nexa::VString& text, uint8_t type, ValueCell* cell);
// What a received argument (null: not sent) gives a parameter or variable of the declared type:
// a scalar from its text, XML as its text or the root reference of a new document, an array of
// its items. False, the cell left empty, when the array cannot be made.
bool SOAPArgumentToCell(const SOAPReceivedArgument* received, uint8_t declaredType, ValueCell* cell);
