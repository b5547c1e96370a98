#pragma once
// The SOAP client of a language process: arguments declared one by one, the envelope of SOAP 1.1
// or 1.2 posted with the HTTP client, and the answer read back into results, a fault or an error
// (9910 fault, 9911 answer not parsed, 9912 HTTP error or redirection, 9913 connection failed,
// 9914 value or argument error).
//
// Answers are read without document type or outside entities, to a bounded depth, and give at
// most 100 results.
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "web/VQzHTTPClient.h"

struct ValueCell;

constexpr nexa::sLONG kSOAPErr_Fault = 9910;
constexpr nexa::sLONG kSOAPErr_NotParsed = 9911;
constexpr nexa::sLONG kSOAPErr_HTTP = 9912;
constexpr nexa::sLONG kSOAPErr_Connection = 9913;
constexpr nexa::sLONG kSOAPErr_Value = 9914;
constexpr size_t kSOAPMaxResults = 100;

// A declared argument or a result: name, the XML type given (arguments), the value type, and the
// value as text (Base64 for a BLOB argument) or the texts of its items.
struct VSOAPArgument {
  std::string fName;
  std::string fXMLType;
  uint8_t fValueType = 5;
  bool fIsArray = false;
  std::string fText;
  std::vector<std::string> fItems;
};

class VSOAPClient : public nexa::VRefCountable {
 public:
  VSOAPClient() = default;

  // The argument named, with the variable's value; false (error 9914) for a value that cannot be
  // written or a name that cannot be an XML element name.
  bool DeclareArgument(const std::string& name, const ValueCell& value, const std::string& xmlType);
  void DeclareArgument(const VSOAPArgument& argument) { fArguments.push_back(argument); }
  // 0 on success, 1 on failure (the error is then set).
  nexa::sLONG CallWebService(const std::string& url, const std::string& action, const std::string& method,
                             const std::string& nameSpace, nexa::sLONG outputMode, bool keepConnection);
  // The result named (the first without a name), compared without case; null (error 9914) when
  // there is none. With an answer kept whole (output modes 2 and 3) that answer is the result.
  const VSOAPArgument* FindResult(const std::string& name);
  void FreeResults() { fResults.clear(); }
  // 0 the error code, 1 the fault or error text, 2 the HTTP status, 3 the fault kind's name.
  std::string GetInfo(nexa::sLONG kind) const;
  void SetCredentials(const std::string& user, const std::string& password, nexa::sLONG method, bool proxy);
  void ClearCredentials();
  // 1 timeout, 2 a header element (XML text), 3 SOAP version, 4 allow the dialog, 5 reset the
  // credentials after a call, 6 compress the next call.
  void SetOption(nexa::sLONG option, nexa::sLONG value, const std::string& text = std::string());
  // The error a command reports (code and text); succeeded is false after one. The command then
  // raises it in the language (TakeErrorToRaise), where the error method catches it.
  void ReportError(nexa::sLONG code, nexa::sLONG kind, const std::string& detail);
  // True once after each reported error.
  bool TakeErrorToRaise() { return std::exchange(fErrorToRaise, false); }
  void ClearError();
  bool Succeeded() const { return fSucceeded; }
  nexa::sLONG GetErrorCode() const { return fErrorCode; }
  const std::string& GetErrorText() const { return fErrorText; }
  // What the last error names (a fault's text, a host, an argument), without the error's own text.
  const std::string& GetErrorDetail() const { return fErrorDetail; }
  nexa::sLONG GetFaultKind() const { return fFaultKind; }
  const std::string& GetFaultText() const { return fFaultText; }
  bool HasFault() const { return fFaultSeen; }
  nexa::sLONG GetOutputMode() const { return fOutputMode; }
  nexa::sLONG GetSOAPVersion() const { return fSOAPVersion; }
  const std::vector<VSOAPArgument>& GetResults() const { return fResults; }
  // The envelope of the declared arguments (exposed for the tests of its exact form).
  std::string WriteEnvelope(const std::string& method, const std::string& nameSpace);
  // Reads an answer into the results or the fault: 0 clean, 1 not XML, 2 structures not read.
  nexa::sLONG ParseAnswer(const std::string& body, std::string& notice);

  // The XML Schema name of a value type (16-bit and 64-bit integers are "int"); null without one.
  static const char* XMLTypeName(uint8_t valueType, nexa::sLONG forWSDL);
  // The value type an XML Schema type name stands for, as an array's items or as a scalar.
  static uint8_t ValueTypeFromXMLType(const std::string& name, bool asArray);
  // The text of a value as SOAP writes it (booleans "1"/"0", times with their GMT offset).
  static std::string ValueToText(const ValueCell& value);
  // A result's text as a value of the target's type (an untyped target takes the result's own);
  // false, the cell an empty BLOB, when a BLOB of the text cannot be made.
  static bool ResultToCell(const VSOAPArgument& result, const std::string& text, uint8_t targetType, ValueCell* cell);

 protected:
  ~VSOAPClient() override;

 private:
  std::vector<VSOAPArgument> fResults;
  nexa::sLONG fFaultKind = 0;
  std::string fFaultText;
  bool fFaultSeen = false;
  std::vector<VSOAPArgument> fArguments;
  VAuthenticationInfos fServerCredentials;
  VAuthenticationInfos fProxyCredentials;
  bool fAllowDialog = false;
  bool fResetCredentials = false;
  nexa::sLONG fOutputMode = 0;
  std::string fAnswerXML;
  bool fHasAnswerXML = false;
  nexa::sLONG fTimeout = 180;
  nexa::sLONG fSOAPVersion = 0;
  std::vector<std::string> fHeaderElements;
  nexa::sLONG fHTTPStatus = 0;
  nexa::sLONG fErrorCode = 0;
  std::string fErrorText;
  std::string fErrorDetail;
  bool fSucceeded = true;
  bool fErrorToRaise = false;
  bool fCompressNextCall = false;
  VQzHTTPClient* fKeptClient = nullptr;
  VSOAPArgument fWholeAnswer;
};
