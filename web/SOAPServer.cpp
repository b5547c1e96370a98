#include "web/SOAPServer.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/components/VHTTPMessage.h"
#include "web/SOAPParsing.h"
#include "web/StStringBuffer.h"
#include "security/VSecurityManager.h"
#include "web/VProcInfoManager.h"
#include "web/VQzAuthenticationManager.h"
#include "web/VWebMessage.h"
#include "web/VWebServer.h"
#include "xml/XMLLibraries.h"
#include "xml/XMLMgr.h"
#include "xml/XMLParsing.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VString;

namespace {

// The access granter whose users may call published methods.
constexpr sLONG kSOAPAccessGranter = 3001;
constexpr const char* kPrologSOAP11 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
// The document form's answers are literal: no encoding is claimed for them.
constexpr const char* kPrologSOAP11Literal =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
constexpr const char* kPrologSOAP12 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope "
    "xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:SOAP-ENC=\"http://www.w3.org/2003/05/soap-encoding\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";

const char* ContentTypeOf(sLONG version) { return version == 1 ? "application/soap+xml" : "text/xml"; }

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  return ::strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool ContainsNoCase(const std::string& text, const char* part) { return ::strcasestr(text.c_str(), part) != nullptr; }

VString Escaped(const VString& text) {
  VString copy(text);
  return copy.TranscodeToXML(false);
}

// --- reading the request --------------------------------------------------------------------------

class StoringErrorHandler : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& e) override { Keep(e); }
  void fatalError(const xercesc::SAXParseException& e) override { Keep(e); }
  void resetErrors() override {}
  std::string message;

 private:
  void Keep(const xercesc::SAXParseException& e) {
    if (!message.empty()) return;
    message = VString(std::u16string_view(e.getMessage())).ToUTF8() + " (line " + std::to_string(e.getLineNumber()) +
              ", column " + std::to_string(e.getColumnNumber()) + ")";
  }
};

VString TextOf(const xercesc::DOMNode* node) {
  const XMLCh* text = node->getTextContent();
  return text ? VString(std::u16string_view(text)) : VString();
}

VString LocalNameOf(const xercesc::DOMNode* node) {
  const XMLCh* local = node->getLocalName();
  return VString(std::u16string_view(local ? local : node->getNodeName()));
}

const xercesc::DOMElement* FirstElement(const xercesc::DOMNode* parent) {
  for (const xercesc::DOMNode* n = parent ? parent->getFirstChild() : nullptr; n; n = n->getNextSibling())
    if (n->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) return static_cast<const xercesc::DOMElement*>(n);
  return nullptr;
}

const xercesc::DOMElement* NextElement(const xercesc::DOMNode* node) {
  for (const xercesc::DOMNode* n = node->getNextSibling(); n; n = n->getNextSibling())
    if (n->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) return static_cast<const xercesc::DOMElement*>(n);
  return nullptr;
}

// --- values ---------------------------------------------------------------------------------------

VString RealText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", value);
  if (std::strtod(text, nullptr) != value) std::snprintf(text, sizeof text, "%.17g", value);
  return VString(text);
}

bool ReadDate(const std::string& text, DateRecord& out) {
  int y = 0, m = 0, d = 0;
  out = DateRecord{0, 0, 0};
  if (std::sscanf(text.c_str(), "%d-%d-%d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  out = DateRecord{nexa::sWORD(d), nexa::sWORD(m), nexa::sWORD(y)};
  return true;
}

sLONG ReadTime(const std::string& text) {
  long long h = 0, m = 0, s = 0;
  std::sscanf(text.c_str(), "%lld:%lld:%lld", &h, &m, &s);
  // A client's hours may be any number: past a time's range they stop at its end.
  const long long limit = std::numeric_limits<sLONG>::max();
  auto bounded = [limit](long long v) { return std::clamp(v, -limit, limit); };
  return sLONG(bounded(bounded(h) * 3600 + bounded(m) * 60 + bounded(s)));
}

VDBLanguageContext* CurrentContext() {
  taskuser* record = GetCurrentTaskUser();
  return record ? record->GetLanguageContext() : nullptr;
}

uint8_t VariableScope(const VString& name) { return name.GetLength() > 2 && name[0] == u'<' && name[1] == u'>' ? 2 : 1; }

// The element type of an array kind, as a scalar type.
uint8_t ElementTypeOf(uint8_t arrayType) {
  switch (arrayType) {
    case VT_ARRAY_REAL: return VT_REAL;
    case VT_ARRAY_INTEGER: return VT_INTEGER;
    case VT_ARRAY_LONGINT: return VT_LONGINT;
    case VT_ARRAY_DATE: return VT_DATE;
    case VT_ARRAY_BOOLEAN: return VT_BOOLEAN;
    case VT_ARRAY_TIME: return VT_TIME;
    case VT_ARRAY_LONG8: return VT_LONG8;
    default: return VT_UNITEXT;
  }
}

// --- running the method ---------------------------------------------------------------------------

// An argument declared as XML: its XML content as text, or the reference of the root element of a
// new document parsed from it (the method closes it; the null reference when it does not parse).
// An argument holding no element gives its text.
void XMLArgumentToCell(const SOAPReceivedArgument* received, uint8_t declaredType, ValueCell* cell) {
  VString xml;
  if (received) xml = received->xml.IsEmpty() ? received->text : received->xml;
  if (declaredType == kSOAPType_DOMReference) {
    XMLParseSource source;
    source.kind = XMLParseSource::kText;
    source.text = xml;
    XMLParseResult parsed = xml.IsEmpty() ? XMLParseResult() : ParseXMLDocument(source, XMLValidation());
    xml = parsed.doc ? MakeElementReference(parsed.doc, parsed.doc->GetRoot()) : VString(kNullElementReference);
  }
  cell->marker = 0;
  StringToTextCell(xml, cell);
}

// The first item of a number array that is no number of the array's kind, or one the kind cannot
// hold: the call is refused with a fault naming it, as the method would add up zeros or the
// nearest longint without a word. An empty (nil) item keeps its place as 0.
bool FindBadNumberItem(const SOAPReceivedArgument& received, uint8_t arrayType, size_t& outIndex) {
  const uint8_t element = ElementTypeOf(arrayType);
  if (element != VT_INTEGER && element != VT_LONGINT && element != VT_LONG8 && element != VT_REAL) return false;
  for (size_t i = 0; i < received.items.size(); ++i) {
    std::string text = received.items[i].ToUTF8();
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    char* end = nullptr;
    errno = 0;
    bool sound;
    if (element == VT_REAL) {
      const double value = std::strtod(text.c_str(), &end);
      sound = std::isfinite(value) || text == "INF" || text == "-INF" || text == "NaN";
      if (text == "INF" || text == "-INF" || text == "NaN") end = text.data() + text.size();
    } else {
      const long long value = std::strtoll(text.c_str(), &end, 10);
      const long long lowest = element == VT_INTEGER ? -32768 : element == VT_LONGINT ? -2147483647LL - 1 : LLONG_MIN;
      const long long highest = element == VT_INTEGER ? 32767 : element == VT_LONGINT ? 2147483647LL : LLONG_MAX;
      sound = errno == 0 && value >= lowest && value <= highest;
    }
    if (!sound || end != text.data() + text.size()) {
      outIndex = i + 1;
      return true;
    }
  }
  return false;
}

// Binds the received arguments to the parameters and process variables the cell declares, runs
// the method and leaves its result in `result`. A 16-bit error: -43 when the method cannot run.
nexa::sWORD RunSOAPMethod(VDBLanguageContext* context, SOAP_Handlers& call, ValueCell& result) {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VMethodInfo* method = database ? database->FindMethodInfo(call.fMethodName) : nullptr;
  if (!method || !method->IsOfferedAsWebService()) {
    if (method) method->Release();
    return -43;
  }
  RunCompilerWebMethod(context);
  VProcInfoCell& cell = *call.fPublishedMethod;
  const sLONG count = cell.MaxInputIndex();
  std::vector<ValueCell> cells(size_t(count + 1));
  for (ValueCell& c : cells) c.type = VT_UNDEFINED;
  auto bind = [&](VProcInfoArgument& declared, const SOAPReceivedArgument* received) {
    const bool array = IsArrayValueType(declared.fValueType);
    if (!array) {
      ValueCell value{};
      SOAPArgumentToCell(received, declared.fValueType, &value);
      if (declared.IsParameter() && declared.fIndex >= 1 && declared.fIndex <= count) {
        ClearValueCell(&cells[size_t(declared.fIndex)]);
        cells[size_t(declared.fIndex)] = value;
        return;
      }
      if (!declared.IsParameter() && !declared.GetVariableName().IsEmpty()) {
        auto source = nexa::VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(
            context, VariableScope(declared.GetVariableName()), declared.GetVariableName(), 0));
        source->SetValue(&value, 0);
      }
      ClearValueCell(&value);
      return;
    }
    if (declared.IsParameter() || declared.GetVariableName().IsEmpty()) return;
    // The array holds what this call sent, and only that: a new array of the declared kind (the
    // variable need not exist before the method runs, and a pooled process keeps the last call's).
    auto source = nexa::VRefPtr<VDataSource_variable>::Adopt(
        new VDataSource_variable(context, VariableScope(declared.GetVariableName()), declared.GetVariableName(), 0));
    ValueCell target{};
    if (!SOAPArgumentToCell(received, declared.fValueType, &target)) return;
    source->SetValue(&target, 0);
    ClearValueCell(&target);
  };
  for (const SOAPReceivedArgument& received : call.fArguments) {
    const VProcInfoArgument* declared = cell.FindInputArgumentByName(received.name);
    size_t bad = 0;
    if (!declared || !IsArrayValueType(declared->fValueType) || !FindBadNumberItem(received, declared->fValueType, bad))
      continue;
    VString text("The item ");
    text.AppendLong(sLONG(bad)).AppendCString(" of \"").AppendString(received.name).AppendCString("\" is not a number its array can hold: \"");
    text.AppendString(received.items[bad - 1]).AppendCString("\".");
    call.fFaultCode = SOAPFaultCode(kSOAPFault_Client, call.fVersion);
    call.fFaultString = text;
    method->Release();
    return 0;
  }
  const size_t rounds = std::max<size_t>(size_t(count), call.fArguments.size());
  for (size_t i = 1; i <= rounds; ++i) {
    if (i <= call.fArguments.size()) {
      const SOAPReceivedArgument& received = call.fArguments[i - 1];
      if (VProcInfoArgument* declared = cell.FindInputArgumentByName(received.name)) bind(*declared, &received);
    } else if (VProcInfoArgument* declared = cell.FindArgumentByIndex(nexa::sWORD(i))) {
      if (!IsArrayValueType(declared->fValueType) && !declared->IsOutput()) bind(*declared, nullptr);
    }
  }
  // An array input the call did not send is empty, not the last call's.
  for (const auto& declared : cell.fArguments) {
    if (declared->IsOutput() || !IsArrayValueType(declared->fValueType)) continue;
    bool sent = false;
    for (const SOAPReceivedArgument& received : call.fArguments)
      if (cell.FindInputArgumentByName(received.name) == declared.get()) sent = true;
    if (!sent) bind(*declared, nullptr);
  }
  const nexa::sWORD err = VDBLanguageContext::CallProjectMethod(context, method, count, cells.data(), nullptr, nullptr, 0, 0);
  method->Release();
  result = cells[0];
  cells[0].type = VT_UNDEFINED;
  for (ValueCell& c : cells) ClearValueCell(&c);
  return err;
}

// --- the answer envelope --------------------------------------------------------------------------

// The answer says what the WSDL says: a value of another kind than its declaration (a real in a
// variable declared as a time or a longint, a number in a text) goes as the declared kind,
// converted as an assignment would, else read from its text. BLOBs keep their own rule.
void GiveDeclaredType(ValueCell& value, uint8_t declared) {
  if (value.type == VT_UNDEFINED && XSDTypeName(declared) && !IsArrayValueType(declared)) {
    SOAPTextToCell(VString(), declared, &value);  // never set: the declared kind's empty value
    return;
  }
  if (value.type == VT_UNDEFINED || value.type == declared || IsArrayValueType(declared) ||
      IsArrayValueType(value.type) || declared == VT_BLOB || value.type == VT_BLOB || !XSDTypeName(declared))
    return;
  if (IsTextValueType(value.type) && IsTextValueType(declared)) return;
  ValueCell converted{};
  if (!ConvertValueCellToType(&value, &converted, declared, 0, kAssignConvert | kAssignBooleanNumbers)) {
    ClearValueCell(&converted);
    converted = ValueCell{};
    SOAPTextToCell(SOAPValueText(value), declared, &converted);
  }
  ClearValueCell(&value);
  value = converted;
}

// Writes the items; the first character of theirs that XML cannot carry (0 when none).
// An empty text goes as an empty CDATA section: the same empty string to XML, and the one form in
// which peers that take an element without text for a missing value (zeep) read the empty text.
void AppendSOAPText(StStringBuffer& out, const VString& text, bool isText) {
  if (text.IsEmpty() && isText)
    out.AppendCString("<![CDATA[]]>");
  else
    out.AppendXMLEscaped(text);
}

char32_t WriteArrayItems(StStringBuffer& out, const SOAP_Handlers& call, const ValueCell& array, bool document) {
  char32_t refused = 0;
  sLONG count = 0;
  nexa::sWORD selected = 0;
  GetArrayCountAndSelected(&array, &count, &selected);
  const char* itemType = ArrayItemTypeName(array.type);
  for (sLONG i = 1; i <= count; ++i) {
    ValueCell element{};
    bool owned = false;
    VString text;
    if (GetArrayElementCell(&array, i, 0, &element, &owned) == 0) text = SOAPValueText(element);
    if (owned) ClearValueCell(&element);
    if (!refused) refused = FirstCharacterXMLCannotCarry(text);
    if (document)
      out.AppendCString("<ns1:item>");
    else if (call.fVersion == 1)
      out.AppendCString("<item xsi:type=\"xsd:").AppendCString(itemType).AppendCString("\">");
    else
      out.AppendCString("<item").AppendLong(i).AppendCString(">");
    AppendSOAPText(out, text, std::strcmp(itemType, "string") == 0);
    if (document || call.fVersion == 1)
      out.AppendCString(document ? "</ns1:item>\n" : "</item>\n");
    else
      out.AppendCString("</item").AppendLong(i).AppendCString(">\n");
  }
  return refused;
}

// A value the answer cannot carry breaks the envelope for every parser: the client gets a fault
// that names it.
VError RefuseUncarriedCharacter(SOAP_Handlers& call, const VString& element, char32_t character,
                                nexa::VHTTPResponse* response) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", unsigned(character));
  VString text("The result \"");
  text.AppendString(element).AppendCString("\" holds ").AppendCString(code);
  text.AppendCString(", a character that XML cannot carry.");
  return SendSOAPFaultOfKind(&call, kSOAPFault_Server, text, response, 500);
}

// An XML output as it goes into the answer: a DOM reference's element (nothing when it names
// none), nothing for an empty text (an empty element), or a text that parses, without its
// declaration; false with the parser's complaint. The text is parsed as the characters it holds,
// whatever encoding its declaration names: the answer carries them in UTF-8.
bool OutputXMLText(uint8_t declared, const VString& text, std::string& out, std::string& complaint) {
  out.clear();
  if (declared == kSOAPType_DOMReference) {
    ElementReferenceXML(text, out);
    return true;
  }
  if (text.IsEmpty()) return true;
  const std::u16string_view units = text.View();
  const std::string native(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
  // The parser needs the library started before it is made, not only before it parses.
  EnsureXmlLibrariesUntilExit();
  xercesc::XercesDOMParser parser;
  complaint = ParseSOAPXML(parser, native, "XML result", std::endian::native == std::endian::little ? u"UTF-16LE" : u"UTF-16BE");
  if (!complaint.empty()) return false;
  const std::string bytes = text.ToUTF8();
  out = bytes.substr(XMLContentStart(bytes));
  return true;
}

VError WriteSOAPResponse(VDBLanguageContext* context, SOAP_Handlers& call, const ValueCell& result,
                         nexa::VHTTPResponse* response) {
  if (!response->GetBody().empty()) return 0;  // the method answered by itself
  const bool document = StartsWithNoCase(response->GetRequest()->GetURLPath(), "/qzsoap/doc");
  const bool v12 = call.fVersion == 1;
  // The document form's elements are all prefixed: a call that named no namespace (an empty Body,
  // an unqualified element) is answered in the service's, as the document WSDL describes it.
  VString nameSpace = call.fMethodNamespace;
  if (nameSpace.IsEmpty() && document) nameSpace = VString(VWebServer::Get().GetSettings().GetWebServiceNamespace().c_str());
  const bool prefixed = !nameSpace.IsEmpty();
  VProcInfoCell& cell = *call.fPublishedMethod;
  StStringBuffer body, references;
  body.AppendCString(v12 ? kPrologSOAP12 : document ? kPrologSOAP11Literal : kPrologSOAP11).AppendCString("<SOAP-ENV:Body>\n");
  body.AppendCString(prefixed ? "<ns1:" : "<").AppendXMLEscaped(cell.fName).AppendCString("Response");
  if (prefixed) body.AppendCString(" xmlns:ns1=\"").AppendXMLEscaped(nameSpace).AppendCString("\"");
  if (v12) body.AppendCString(" SOAP-ENV:encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\"");
  body.AppendCString(">\n");
  bool resultMarkerPending = cell.FindArgumentByIndex(0) == nullptr;
  sLONG referenceCount = 0;
  for (const auto& argument : cell.fArguments) {
    if (!argument->IsOutput()) continue;
    VString element = argument->GetName();
    if (element.IsEmpty()) element = VString("res1");
    const uint8_t declared = argument->fValueType;
    const bool isResult = argument->fIndex == 0;
    // The value: a process variable, or the method's result.
    ValueCell value{};
    value.type = VT_UNDEFINED;
    if (!isResult) {
      const VString& name = argument->GetVariableName();
      if (!name.IsEmpty()) {
        auto source = nexa::VRefPtr<VDataSource_variable>::Adopt(
            new VDataSource_variable(context, VariableScope(name), name, 0));
        // The read borrows the variable's value: a copy of it is ours to clear.
        ValueCell borrowed{};
        if (source->GetValue(&borrowed) == 0 && !CopyValueCell(&borrowed, &value)) value.type = VT_UNDEFINED;
      }
    } else {
      CopyValueCell(&result, &value);
    }
    if (!isResult && IsArrayValueType(value.type)) {
      char32_t refused = 0;
      ++referenceCount;
      if (document) {
        body.AppendCString("\t<ns1:").AppendXMLEscaped(element).AppendCString(">");
        refused = WriteArrayItems(body, call, value, true);
        body.AppendCString("\t</ns1:").AppendXMLEscaped(element).AppendCString(">");
      } else {
        sLONG size = 0;
        nexa::sWORD selected = 0;
        GetArrayCountAndSelected(&value, &size, &selected);
        body.AppendCString("\t<").AppendXMLEscaped(element).AppendCString(" href=\"#ref-").AppendLong(referenceCount);
        body.AppendCString("\"/>");
        references.AppendCString("<SOAP-ENC:Array id=\"ref-").AppendLong(referenceCount);
        references.AppendCString("\" SOAP-ENC:arrayType=\"xsd:").AppendCString(ArrayItemTypeName(value.type));
        references.AppendCString("[").AppendLong(size).AppendCString("]\">");
        refused = WriteArrayItems(references, call, value, false);
        references.AppendCString("</SOAP-ENC:Array>");
      }
      ClearValueCell(&value);
      if (refused) return RefuseUncarriedCharacter(call, element, refused, response);
      continue;
    }
    const bool xml = declared == kSOAPType_XMLText || declared == kSOAPType_DOMReference;
    if (!xml) GiveDeclaredType(value, declared);
    const uint8_t type = xml ? declared : value.type;
    if (document) {
      body.AppendCString("\t<ns1:").AppendXMLEscaped(element).AppendCString(">");
    } else {
      if (v12 && (isResult || resultMarkerPending)) {
        body.AppendCString("\t<rpc:result xmlns:rpc=\"http://www.w3.org/2003/05/soap-rpc\">").AppendXMLEscaped(element);
        body.AppendCString("</rpc:result>\n");
        resultMarkerPending = false;
      }
      const char* xsd = type == VT_BLOB && declared == VT_TEXT ? "string" : XSDTypeName(type);
      body.AppendCString("\t<").AppendXMLEscaped(element).AppendCString(" xsi:type=\"xsd:");
      body.AppendCString(xsd ? xsd : "string").AppendCString("\">");
    }
    if (type == VT_BLOB && declared != VT_TEXT) {
      if (value.u.blob.block && value.u.blob.size) body.AppendBase64(*value.u.blob.block, value.u.blob.size);
    } else if (value.type != VT_UNDEFINED) {
      const VString text = SOAPValueText(value);
      std::string checked, complaint;
      if (!xml) {
        if (char32_t bad = FirstCharacterXMLCannotCarry(text)) {
          ClearValueCell(&value);
          return RefuseUncarriedCharacter(call, element, bad, response);
        }
        AppendSOAPText(body, text, IsTextValueType(type));
      } else if (OutputXMLText(declared, text, checked, complaint)) {
        body.AppendCString("\n").AppendCString(checked.c_str());
      } else {
        // A result that is no XML would break the envelope: the client gets the fault alone.
        ClearValueCell(&value);
        return SendSOAPFaultOfKind(&call, kSOAPFault_Client, VString(complaint.c_str()), response, 500);
      }
    }
    body.AppendCString(document ? "</ns1:" : "</").AppendXMLEscaped(element).AppendCString(">\n");
    ClearValueCell(&value);
  }
  body.AppendCString(prefixed ? "</ns1:" : "</").AppendXMLEscaped(cell.fName).AppendCString("Response>\n");
  body.AppendBuffer(references);
  body.AppendCString("</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
  response->SetResponseStatusCode(200);
  response->AllowCompression(ClientAcceptsCompression(response->GetRequest()), -1, -1);
  response->SetContentTypeHeader(ContentTypeOf(call.fVersion), "UTF-8");
  response->SetContentLengthHeader(int64_t(body.GetLength()));
  response->SetBody(body.Take());
  return 0;
}

// Sets the process's current SOAP call for the time of the method.
class StCurrentSOAPCall {
 public:
  explicit StCurrentSOAPCall(SOAP_Handlers* call) : fRecord(GetCurrentTaskUser()) {
    if (fRecord) fRecord->SetCurrentSOAPCall(call);
  }
  ~StCurrentSOAPCall() {
    if (fRecord) fRecord->SetCurrentSOAPCall(nullptr);
  }
  StCurrentSOAPCall(const StCurrentSOAPCall&) = delete;
  StCurrentSOAPCall& operator=(const StCurrentSOAPCall&) = delete;

 private:
  taskuser* fRecord;
};

VError ExecuteSOAPCall(SOAP_Handlers& call, nexa::VHTTPResponse* response) {
  if (call.fMethodName.IsEmpty()) return SendSOAPFaultOfKind(&call, kSOAPFault_Client, VString("Bad Request."), response, 500);
  VProcInfoManager* registry = VProcInfoManager::Get();
  VProcInfoCell* cell = registry ? registry->FindCellByName(call.fMethodName) : nullptr;
  if (!cell)
    return SendSOAPFaultOfKind(&call, kSOAPFault_Client, VString("No such function is published on this server."),
                               response, 500);
  call.fPublishedMethod = cell;
  // While the call runs, a refresh of the registry keeps the cell it holds.
  struct StCallUnderWay {
    VProcInfoManager* registry;
    ~StCallUnderWay() { registry->CallEnded(); }
  } underWay{registry};
  registry->CallStarted();
  VDBLanguageContext* context = CurrentContext();
  if (!context) return 0;
  // The process goes back to the pool for the next caller: a runtime error aborts this call's
  // methods, not the calls after it.
  struct StAbortEndsWithCall {
    VDBLanguageContext* context;
    ~StAbortEndsWithCall() {
      if (context->IsAborting()) context->ClearAbort();
    }
  } abortEnds{context};
  // Web authentication first: onWebAuthentication and the web passwords decide, as for a URL.
  if (VError refused = RunWebDatabaseMethod(response, kWebMethod_OnWebAuthentication)) {
    std::string user, password;
    sLONG kind = 0;
    response->GetRequest()->GetAuthenticationInfo(user, password, kind);
    const sLONG status = !user.empty() && (!password.empty() || kind == nexa::kHTTPAuth_Digest) ? 403 : 401;
    response->ClearBody();
    response->SetResponseStatusCode(status);
    // A refusal the client can answer names the kind of credentials the web settings take.
    if (status == 401) nexa::VRefPtr<VQzAuthenticationManager>::Adopt(new VQzAuthenticationManager())->AddAuthenticationChallenge(response);
    return refused ? nexa::MakeHTTPError(status) : 0;
  }
  // Only the users of the web services' access granter call a method.
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  if (security) {
    const bool hasMethod = database->HasDatabaseMethod(kWebMethod_OnWebAuthentication);
    const sLONG user = CheckWebCredentials(response, hasMethod, false).userID;
    if (!security->CanUseAccessGranter(kSOAPAccessGranter, user, nullptr))
      return SendSOAPFaultOfKind(&call, kSOAPFault_Client, VString("The user may not call the web services of this server."),
                                 response, 500);
  }
  ValueCell result{};
  result.type = VT_UNDEFINED;
  nexa::sWORD err = 0;
  {
    StCurrentSOAPCall current(&call);
    err = RunSOAPMethod(context, call, result);
  }
  VError answer = 0;
  if (err == -43)
    answer = SendSOAPFaultOfKind(&call, kSOAPFault_Server, VString("A problem occurred while calling the remote method."),
                                 response, 500);
  else if (err)
    answer = SendSOAPFaultOfKind(&call, kSOAPFault_Server,
                                 VString("A problem occurred while executing the web service method."), response, 500);
  else if (!call.fFaultString.IsEmpty())
    answer = SendSOAPFault(&call, call.fFaultCode, call.fFaultString, response, 500);
  else
    answer = WriteSOAPResponse(context, call, result, response);
  ClearValueCell(&result);
  return answer;
}

// --- the WSDL -------------------------------------------------------------------------------------

// host[:port]: a name of letters, digits, "-", "_" and ".", or an address in brackets.
bool IsWSDLHostAndPort(const std::string& text) {
  size_t end = 0;
  if (!text.empty() && text[0] == '[') {
    end = text.find(']');
    if (end == std::string::npos) return false;
    for (size_t i = 1; i < end; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(text[i])) && text[i] != ':' && text[i] != '.') return false;
    ++end;
  } else {
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                                 text[end] == '_' || text[end] == '.'))
      ++end;
    if (end == 0) return false;
  }
  if (end == text.size()) return true;
  if (text[end] != ':' || end + 1 == text.size() || text.size() - end > 6) return false;
  for (size_t i = end + 1; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}


void WriteArrayTypeDefinition(StStringBuffer& out, const VString& ns, const char* item, bool document, bool& typesOpened) {
  if (!typesOpened) {
    typesOpened = true;
    out.AppendCString("<types><schema targetNamespace=\"").AppendString(ns);
    out.AppendCString(document ? "\" \t\t\t   elementFormDefault=\"qualified\" \t\t\t   xmlns=\"http://www.w3.org/2001/XMLSchema\" "
                                 "\t\t\t   xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
                               : "\"\t\t\t   xmlns=\"http://www.w3.org/2001/XMLSchema\"\t\t\t   "
                                 "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">\n");
  }
  out.AppendCString("<complexType name=\"ArrayOf").AppendCString(item);
  if (document) {
    out.AppendCString("\">\t\t   <sequence>\t\t   <element minOccurs=\"0\" maxOccurs=\"unbounded\" name=\"item\" "
                      "nillable=\"true\" type=\"");
    out.AppendCString(item).AppendCString("\"/>\t\t   </sequence>\t\t   </complexType>\n");
  } else {
    out.AppendCString("\" xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\">\t\t   <complexContent>\t\t   <restriction "
                      "base=\"SOAP-ENC:Array\">\t\t   <attribute ref=\"SOAP-ENC:arrayType\" wsdl:arrayType=\"xsd:");
    out.AppendCString(item).AppendCString(
        "[]\"/>\t\t   </restriction>\t\t   </complexContent>\t\t   </complexType>\n");
  }
}

void AppendTypeReference(StStringBuffer& out, uint8_t type) {
  if (IsArrayValueType(type)) {
    out.AppendCString("tns:ArrayOf").AppendCString(ArrayItemTypeName(type));
  } else {
    const char* xsd = XSDTypeName(type);
    out.AppendCString("xsd:").AppendCString(xsd ? xsd : "anyType");
  }
}

}  // namespace

// --- public ---------------------------------------------------------------------------------------

const char* XSDTypeName(uint8_t type) {
  switch (type) {
    case VT_STRING: case VT_TEXT: case VT_FIXED_STRING: case VT_UNITEXT: return "string";
    case VT_REAL: return "float";
    case VT_INTEGER: case VT_LONGINT: case VT_LONG8: return "int";
    case VT_DATE: return "date";
    case VT_TIME: return "time";
    case VT_BOOLEAN: return "boolean";
    case VT_BLOB: return "base64Binary";
    case kSOAPType_XMLText: case kSOAPType_DOMReference: return "anyType";
    default: return IsArrayValueType(type) ? ArrayItemTypeName(type) : nullptr;
  }
}

const char* ArrayItemTypeName(uint8_t type) {
  switch (type) {
    case VT_ARRAY_REAL: return "float";
    case VT_ARRAY_INTEGER: case VT_ARRAY_LONGINT: return "int";
    case VT_ARRAY_DATE: return "date";
    case VT_ARRAY_BOOLEAN: return "boolean";
    default: return "string";
  }
}

VString SOAPValueText(const ValueCell& cell) {
  VString text;
  switch (cell.type) {
    case VT_REAL: return RealText(cell.u.real);
    case VT_INTEGER: text.FromLong(cell.u.integer); return text;
    case VT_LONGINT: text.FromLong(cell.u.longint); return text;
    case VT_LONG8: return VString(std::to_string(cell.u.long8).c_str());
    case VT_BOOLEAN: return VString(cell.u.boolean ? "true" : "false");
    case VT_DATE: {
      char date[32];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", cell.u.date.year, cell.u.date.month, cell.u.date.day);
      return VString(date);
    }
    case VT_TIME: {
      char time[32];
      const sLONG s = cell.u.time;
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
      return VString(time);
    }
    case VT_BLOB:
      if (cell.u.blob.block && cell.u.blob.size)
        return VString(std::string_view(static_cast<const char*>(*cell.u.blob.block), cell.u.blob.size));
      return text;
    default:
      if (IsTextValueType(cell.type)) {
        TextCellToString(&cell, text);
      } else if (IsArrayValueType(cell.type)) {
        sLONG count = 0;
        nexa::sWORD selected = 0;
        GetArrayCountAndSelected(&cell, &count, &selected);
        text.FromLong(count);
      }
      return text;
  }
}

bool SOAPArgumentToCell(const SOAPReceivedArgument* received, uint8_t declaredType, ValueCell* cell) {
  if (!IsArrayValueType(declaredType)) {
    if (declaredType == kSOAPType_XMLText || declaredType == kSOAPType_DOMReference)
      XMLArgumentToCell(received, declaredType, cell);
    else
      SOAPTextToCell(received ? received->text : VString(), declaredType, cell);
    return true;
  }
  cell->type = VT_UNDEFINED;
  // Received texts are Unicode: a legacy text array would keep none of their characters past its
  // character set (a character past U+FFFF became "??").
  if (declaredType == VT_ARRAY_TEXT || declaredType == VT_ARRAY_STRING) declaredType = VT_ARRAY_UNITEXT;
  if (NewArrayCell(cell, declaredType, 0, 0) != 0) {
    ClearValueCell(cell);
    return false;
  }
  sLONG size = 0;
  if (received) {
    for (const VString& item : received->items) {
      ValueCell element{};
      SOAPTextToCell(item, ElementTypeOf(cell->type), &element);
      if (InsertArrayElements(cell, size + 1, 1) == 0) SetArrayElementFromCell(cell, ++size, 0, &element, 4);
      ClearValueCell(&element);
    }
  }
  return true;
}

void SOAPTextToCell(const VString& text, uint8_t type, ValueCell* cell) {
  const std::string utf8 = text.ToUTF8();
  cell->marker = 0;
  switch (type) {
    case VT_REAL:
      cell->type = VT_REAL;
      cell->u.real = std::strtod(utf8.c_str(), nullptr);
      return;
    case VT_INTEGER:
      cell->type = VT_INTEGER;
      cell->u.integer = nexa::sWORD(std::strtol(utf8.c_str(), nullptr, 10));
      return;
    case VT_LONGINT:
      cell->type = VT_LONGINT;
      cell->u.longint = sLONG(std::strtol(utf8.c_str(), nullptr, 10));
      return;
    case VT_LONG8:
      cell->type = VT_LONG8;
      cell->u.long8 = std::strtoll(utf8.c_str(), nullptr, 10);
      return;
    case VT_BOOLEAN:
      cell->type = VT_BOOLEAN;
      cell->u.boolean = !(utf8 == "0" || ::strcasecmp(utf8.c_str(), "false") == 0);
      return;
    case VT_DATE:
      cell->type = VT_DATE;
      ReadDate(utf8, cell->u.date);
      return;
    case VT_TIME:
      cell->type = VT_TIME;
      cell->u.time = ReadTime(utf8);
      return;
    case VT_BLOB: {
      cell->type = VT_BLOB;
      cell->u.blob.size = 0;
      cell->u.blob.block = nullptr;
      std::vector<char> bytes;
      // Text that is not Base64 gives an empty BLOB.
      if (text.DecodeBase64(bytes) && !bytes.empty() && SetBlobSize(cell, sLONG(bytes.size()), false, 0) == 0)
        std::memcpy(*cell->u.blob.block, bytes.data(), bytes.size());
      return;
    }
    default:
      cell->type = VT_UNDEFINED;
      StringToTextCell(text, cell);
      return;
  }
}

void ConfigureSOAPParser(xercesc::XercesDOMParser& parser, xercesc::SecurityManager& limits) {
  parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
  parser.setDoNamespaces(true);
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setCreateEntityReferenceNodes(false);
  limits.setEntityExpansionLimit(64);
  parser.setSecurityManager(&limits);
}

// Parses the bytes without document type, outside entities or deep nesting; the complaint, or
// empty when the document is sound.
std::string ParseSOAPXML(xercesc::XercesDOMParser& parser, const std::string& bytes, const char* what,
                         const char16_t* encoding) {
  EnsureXmlLibrariesUntilExit();
  xercesc::SecurityManager limits;
  ConfigureSOAPParser(parser, limits);
  StoringErrorHandler errors;
  parser.setErrorHandler(&errors);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), what);
  if (encoding) source.setEncoding(encoding);
  try {
    parser.parse(source);
  } catch (...) {
    if (errors.message.empty()) errors.message = std::string("The ") + what + " is not well-formed XML.";
  }
  parser.setErrorHandler(nullptr);
  parser.setSecurityManager(nullptr);
  const xercesc::DOMDocument* document = parser.getDocument();
  if (errors.message.empty() && !document) errors.message = std::string("The ") + what + " is not well-formed XML.";
  if (errors.message.empty() && IsNestedTooDeep(document))
    errors.message = std::string("The ") + what + "'s elements are nested deeper than " + std::to_string(kMaxElementDepth) +
                     " levels.";
  if (errors.message.empty() && document->getDoctype())
    errors.message = "A SOAP message carries no document type declaration.";
  return errors.message;
}

bool SOAP_Handlers::Parse(const std::string& body) {
  EnsureXmlLibrariesUntilExit();
  xercesc::XercesDOMParser parser;
  std::string message = ParseSOAPXML(parser, body, "request");
  const xercesc::DOMDocument* document = parser.getDocument();
  const xercesc::DOMElement* envelope = document ? document->getDocumentElement() : nullptr;
  if (message.empty() && (!envelope || LocalNameOf(envelope) != VString("Envelope")))
    message = "The request is not a SOAP envelope.";
  if (!message.empty()) {
    fError = true;
    fErrorDescription = VString(message.c_str());
    return false;
  }
  const xercesc::DOMElement* bodyElement = FirstElement(envelope);
  while (bodyElement && LocalNameOf(bodyElement) != VString("Body")) bodyElement = NextElement(bodyElement);
  const xercesc::DOMElement* method = FirstElement(bodyElement);
  if (!method) return true;  // no method name: the call answers "Bad Request."
  fMethodName = LocalNameOf(method);
  if (const XMLCh* ns = method->getNamespaceURI()) fMethodNamespace = VString(std::u16string_view(ns));
  // A SOAP-encoded array may stand apart, referred to by its id.
  auto referenced = [&](const xercesc::DOMElement* argument) -> const xercesc::DOMElement* {
    const XMLCh* href = argument->getAttribute(u"href");
    if (!href || href[0] != u'#') return argument;
    for (const xercesc::DOMElement* e = FirstElement(bodyElement); e; e = NextElement(e))
      if (e != method && xercesc::XMLString::equals(e->getAttribute(u"id"), href + 1)) return e;
    return argument;
  };
  for (const xercesc::DOMElement* a = FirstElement(method); a; a = NextElement(a)) {
    SOAPReceivedArgument argument;
    argument.name = LocalNameOf(a);
    const xercesc::DOMElement* holder = referenced(a);
    argument.text = TextOf(holder);
    for (const xercesc::DOMElement* item = FirstElement(holder); item; item = NextElement(item)) {
      argument.hasItems = true;
      argument.items.push_back(TextOf(item));
    }
    if (const xercesc::DOMElement* content = FirstElement(a))
      SerialiseWithLibraryToText(const_cast<xercesc::DOMElement*>(content), false, argument.xml);
    fArguments.push_back(std::move(argument));
  }
  return true;
}

VString SOAPFaultCode(sLONG kind, sLONG version) {
  const char* name = kind == kSOAPFault_VersionMismatch ? "VersionMismatch"
                     : kind == kSOAPFault_MustUnderstand ? "MustUnderstand"
                     : kind == kSOAPFault_Client          ? (version == 1 ? "Sender" : "Client")
                                                          : (version == 1 ? "Receiver" : "Server");
  return VString((std::string("SOAP-ENV:") + name).c_str());
}

VError SendSOAPFault(const SOAP_Handlers* call, const VString& code, const VString& text, nexa::VHTTPResponse* response,
                     sLONG status) {
  if (!response) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  if (status == 0) status = 500;
  const bool v12 = call && call->fVersion == 1;
  const VString reason = text.IsEmpty() ? VString("Undefined error.") : text;
  StStringBuffer out;
  out.AppendCString(v12 ? kPrologSOAP12 : kPrologSOAP11).AppendCString("<SOAP-ENV:Body>\n\t<SOAP-ENV:Fault>\n");
  if (v12) {
    // A method's own fault code and text are escaped: they may carry whatever the request sent.
    out.AppendCString("\t\t<SOAP-ENV:Code>\n\t\t\t<SOAP-ENV:Value>").AppendXMLEscaped(code);
    out.AppendCString("</SOAP-ENV:Value>\n\t\t</SOAP-ENV:Code>\n\t\t<SOAP-ENV:Reason>").AppendXMLEscaped(reason);
    out.AppendCString("</SOAP-ENV:Reason>\n");
  } else {
    out.AppendCString("\t\t<faultcode>").AppendXMLEscaped(code).AppendCString("</faultcode>\n\t\t<faultstring>");
    out.AppendXMLEscaped(reason).AppendCString("</faultstring>\n");
  }
  out.AppendCString("\t</SOAP-ENV:Fault>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
  response->SetContentTypeHeader(ContentTypeOf(v12 ? 1 : 0), "UTF-8");
  response->SetResponseStatusCode(status);
  response->SetContentLengthHeader(int64_t(out.GetLength()));
  response->SetBody(out.Take());
  return nexa::MakeHTTPError(status);
}

VError SendSOAPFaultOfKind(const SOAP_Handlers* call, sLONG kind, const VString& text, nexa::VHTTPResponse* response,
                           sLONG status) {
  return SendSOAPFault(call, SOAPFaultCode(kind, call ? call->fVersion : 0), text, response, status);
}

bool ClientAcceptsCompression(const nexa::VHTTPRequest* request) {
  const nexa::VHTTPHeader& headers = request->GetHeaders();
  if (ContainsNoCase(headers.GetHeaderValue("User-Agent"), "Qz_HTTP_Client") ||
      ContainsNoCase(headers.GetHeaderValue("X-QZWS-Compression"), "deflate"))
    return true;
  std::string accepted;
  if (!headers.GetHeaderValue("Accept-Encoding", accepted)) return false;
  return ContainsNoCase(accepted, "deflate") || ContainsNoCase(accepted, "gzip");
}

namespace {
std::atomic<sLONG> gWebServiceHits{0};
}  // namespace

sLONG GetWebServiceHits() { return gWebServiceHits.load(); }
void CountWebServiceHit() { ++gWebServiceHits; }

SOAP_Handlers* GetCurrentSOAPCall() {
  taskuser* record = GetCurrentTaskUser();
  return record ? static_cast<SOAP_Handlers*>(record->GetCurrentSOAPCall()) : nullptr;
}

// The action="..." of a SOAP 1.2 content type, empty without one.
std::string ActionOfContentType(const std::string& contentType) {
  const char* at = ::strcasestr(contentType.c_str(), "action=");
  if (!at) return std::string();
  std::string rest(at + 7);
  if (!rest.empty() && rest[0] == '"') {
    const size_t close = rest.find('"', 1);
    return rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return rest.substr(0, rest.find(';'));
}

VError CallSOAPMethod(nexa::VHTTPResponse* response) {
  if (!response) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  const nexa::VHTTPRequest* request = response->GetRequest();
  const std::string& body = request->GetBody();
  const VWebSettings& settings = VWebServer::Get().GetSettings();
  if (int64_t(body.size()) >= settings.GetMaxRequestSize())
    return SendSOAPFaultOfKind(nullptr, kSOAPFault_Client, VString("Request too big. Processing denied."), response, 500);
  if (body.empty()) return SendSOAPFaultOfKind(nullptr, kSOAPFault_Client, VString("No XML was provided."), response, 500);
  SOAP_Handlers call;
  call.Parse(body);
  std::string action;
  const bool hasSOAPAction = request->GetHeaders().GetHeaderValue("SOAPAction", action);
  const std::string contentType = request->GetHeaders().GetHeaderValue("Content-Type");
  if (!hasSOAPAction && ::strcasecmp(request->GetContentMediaType().c_str(), "application/soap+xml") == 0 &&
      ContainsNoCase(contentType, "action="))
    call.fVersion = 1;
  if (call.fError) return SendSOAPFaultOfKind(nullptr, kSOAPFault_Client, call.fErrorDescription, response, 500);
  if (!settings.GetAllowWebServiceRequests())
    return SendSOAPFaultOfKind(&call, kSOAPFault_Server, VString("SOAP is not activated on this Server."), response, 500);
  const std::string& url = request->GetURLPath();
  if (url.empty()) return SendSOAPFaultOfKind(&call, kSOAPFault_Client, VString("Bad Url."), response, 500);
  if (!StartsWithNoCase(url, "/QZSOAP"))
    return SendSOAPFaultOfKind(&call, kSOAPFault_Client, VString("SOAP Urls must start with /QZSOAP"), response, 500);
  // A document-style call of a method without inputs is an empty Body (its request message has no
  // part, as the document WSDL describes it): the action names the method, "A_WebService#name".
  if (call.fMethodName.IsEmpty() && StartsWithNoCase(url, "/qzsoap/doc")) {
    std::string named = action.empty() ? ActionOfContentType(contentType) : action;
    named.erase(std::remove(named.begin(), named.end(), '"'), named.end());
    if (const size_t hash = named.rfind('#'); hash != std::string::npos) {
      VString method;
      method.FromUTF8(named.substr(hash + 1));
      VProcInfoManager* registry = VProcInfoManager::Get();
      if (registry && registry->FindCellByName(method)) call.fMethodName = method;
    }
  }
  return ExecuteSOAPCall(call, response);
}

VError GenerateWSDL(nexa::VHTTPResponse* response) {
  const nexa::VHTTPRequest* request = response->GetRequest();
  const VWebSettings& settings = VWebServer::Get().GetSettings();
  if (!settings.GetAllowWebServiceRequests())
    return SendSOAPFaultOfKind(nullptr, kSOAPFault_Server, VString("SOAP is not activated on this Server."), response,
                               503);
  const bool document = StartsWithNoCase(request->GetURLPath(), "/qzwsdl/doc");
  const VString name = Escaped(VString(settings.GetWebServiceName().c_str()));
  const VString ns = Escaped(VString(settings.GetWebServiceNamespace().c_str()));
  StStringBuffer out;
  out.AppendCString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- This WSDL file was automatically generated by ");
  out.AppendCString(GetServerHeader(true).c_str()).AppendCString(" on ");
  out.AppendCString(nexa::FormatHTTPDate(int64_t(std::time(nullptr))).c_str());
  out.AppendCString("-->\n<definitions name=\"").AppendString(name).AppendCString("\" targetNamespace=\"").AppendString(ns);
  out.AppendCString("\" xmlns=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:http=\"http://schemas.xmlsoap.org/wsdl/http/\" "
                    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                    "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:tns=\"");
  out.AppendString(ns).AppendCString("\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n");
  VProcInfoManager* registry = VProcInfoManager::Get();
  std::vector<VPublishedMethod> methods;
  if (registry) {
    if (registry->CollectUsedTypes()) {
      out.AppendCString("<!--\nSome errors were encountered when generating the WSDL:\n");
      out.AppendString(registry->GetErrors()).AppendCString("-->\n");
    }
    methods = registry->ListMethods(true);
  }
  bool typesOpened = false;
  std::vector<std::string> written;
  for (uint8_t type : registry ? registry->GetUsedTypes() : std::vector<uint8_t>()) {
    if (!IsArrayValueType(type)) continue;
    const std::string item = ArrayItemTypeName(type);
    if (std::find(written.begin(), written.end(), item) != written.end()) continue;
    written.push_back(item);
    WriteArrayTypeDefinition(out, ns, item.c_str(), document, typesOpened);
  }
  std::vector<std::pair<VPublishedMethod, VProcInfoCell*>> cells;
  for (const VPublishedMethod& m : methods) {
    VProcInfoCell* cell = registry->FindCell(registry->GetDatabase(), m.id);
    // The comment as it is now: a designer may have changed it since the registry was made.
    if (cell) registry->GetMethodDocumentation(m.id, cell->fDocumentation);
    cells.push_back({m, cell});
  }
  if (document) {
    for (bool output : {false, true}) {
      for (auto& [method, cell] : cells) {
        if (!cell) continue;
        bool opened = false;
        for (const auto& a : cell->fArguments) {
          if (a->IsOutput() != output) continue;
          if (!typesOpened) {
            typesOpened = true;
            out.AppendCString("<types><schema targetNamespace=\"").AppendString(ns);
            out.AppendCString("\" \t\t\t\t\t\t\t   elementFormDefault=\"qualified\" \t\t\t\t\t\t\t   "
                              "xmlns=\"http://www.w3.org/2001/XMLSchema\" \t\t\t\t\t\t\t   "
                              "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">\n");
          }
          if (!opened) {
            opened = true;
            out.AppendCString("<element name=\"").AppendXMLEscaped(cell->fName);
            if (output) out.AppendCString("Response");
            out.AppendCString("\"> \t\t\t\t\t\t\t   <complexType> \t\t\t\t\t\t\t   <sequence>");
          }
          out.AppendCString("<element minOccurs=\"1\" maxOccurs=\"1\" name=\"").AppendXMLEscaped(a->GetName());
          out.AppendCString("\" type=\"");
          AppendTypeReference(out, a->fValueType);
          out.AppendCString("\"/>\n");
        }
        if (opened) out.AppendCString("</sequence></complexType></element>\n");
      }
    }
  }
  if (typesOpened) out.AppendCString("</schema>\t\t   </types>\n");
  for (bool output : {false, true}) {
    for (auto& [method, cell] : cells) {
      if (!cell) continue;
      out.AppendCString("\t<message name=\"").AppendXMLEscaped(cell->fName).AppendCString(output ? "Response\">\n" : "Request\">\n");
      bool first = true;
      for (const auto& a : cell->fArguments) {
        if (a->IsOutput() != output) continue;
        if (document) {
          if (first) {
            out.AppendCString(output ? "\t\t<part name=\"Quaz_ArgOut\" element=\"tns:" : "\t\t<part name=\"Quaz_ArgIn\" element=\"tns:");
            out.AppendXMLEscaped(cell->fName).AppendCString(output ? "Response\"/>\n" : "\"/>\n");
          }
        } else {
          out.AppendCString("\t\t<part name=\"").AppendXMLEscaped(a->GetName()).AppendCString("\" type=\"");
          AppendTypeReference(out, a->fValueType);
          out.AppendCString("\"/>\n");
        }
        first = false;
      }
      out.AppendCString("\t</message>\n");
    }
  }
  if (methods.empty()) {
    out.AppendCString("<!-- Sorry, no methods have been published on this server -->\n");
  } else {
    const char* style = document ? "Document\">\n" : "RPC\">\n";
    out.AppendCString("\t<portType name=\"").AppendString(name).AppendCString(style);
    for (auto& [method, cell] : cells) {
      if (!cell) continue;
      const VString m = Escaped(cell->fName);
      out.AppendCString("\t\t<operation name=\"").AppendString(m).AppendCString("\">\n\t\t\t<input message=\"tns:");
      out.AppendString(m).AppendCString("Request\"/>\n\t\t\t<output message=\"tns:").AppendString(m);
      out.AppendCString("Response\"/>\n\t\t</operation>\n");
    }
    out.AppendCString("\t</portType>\n");
    out.AppendCString("\t<binding name=\"").AppendString(name).AppendCString("Binding\" type=\"tns:").AppendString(name);
    out.AppendCString(style);
    out.AppendCString(document ? "\t<soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\" style=\"document\" />\n"
                               : "\t<soap:binding transport=\"http://schemas.xmlsoap.org/soap/http\" style=\"rpc\" />\n");
    const char* use = document ? "literal" : "encoded";
    const char* bodyEnd = document ? "\"/>\n" : "\" encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"/>\n";
    for (auto& [method, cell] : cells) {
      if (!cell) continue;
      const VString m = Escaped(cell->fName);
      out.AppendCString("\t\t<operation name=\"").AppendString(m).AppendCString("\">\n\t\t\t<documentation>");
      if (cell->fDocumentation.IsEmpty())
        out.AppendCString("no documentation is available");
      else
        out.AppendXMLEscaped(cell->fDocumentation);
      out.AppendCString("</documentation>\n\t\t\t<soap:operation soapAction=\"").AppendString(name).AppendCString("#");
      out.AppendString(m).AppendCString(document ? "\" style=\"document\"/>\n" : "\"/>\n");
      out.AppendCString("\t\t\t<input>\n\t\t\t\t<soap:body use=\"").AppendCString(use).AppendCString("\" namespace=\"");
      out.AppendString(ns).AppendCString(bodyEnd).AppendCString("\t\t\t</input>\n\t\t\t<output>\n");
      out.AppendCString("\t\t\t\t<soap:body use=\"").AppendCString(use).AppendCString("\" namespace=\"").AppendString(ns);
      out.AppendCString(bodyEnd).AppendCString("\t\t\t</output>\n\t\t</operation>\n");
    }
    out.AppendCString("\t</binding>\n");
    out.AppendCString("\t<service name=\"").AppendString(name).AppendCString("\">\n\t\t<documentation></documentation>\n");
    out.AppendCString("\t\t<port name=\"").AppendString(name).AppendCString("Port\" binding=\"tns:").AppendString(name);
    out.AppendCString(request->IsSecure() ? "Binding\">\n\t\t\t<soap:address location=\"https://"
                                          : "Binding\">\n\t\t\t<soap:address location=\"http://");
    // The Host field is the client's to write: only a host name or address and a port go into
    // the document, anything else gives the loopback name.
    std::string host = request->GetHeaders().GetHeaderValue("Host");
    if (!IsWSDLHostAndPort(host)) host = "localhost";
    if (!host.empty()) {
      out.AppendCString(host.c_str());
      const sLONG port = VWebServer::Get().GetListeningPort();
      if (port != 80 && port != 443 && host.find(':') == std::string::npos && !request->IsSecure())
        out.AppendCString(":").AppendLong(port);
    }
    out.AppendCString(document ? "/QZSOAP/DOC\"/>\n" : "/QZSOAP/\"/>\n").AppendCString("\t\t</port>\n\t</service>\n");
  }
  out.AppendCString("</definitions>\n");
  response->SetResponseStatusCode(200);
  response->SetHTTPVersion(request->GetHTTPVersion() == "HTTP/1.1" ? "HTTP/1.1" : "HTTP/1.0");
  response->SetExpiresHeader(0);
  response->GetHeaders().SetHeaderValue(nexa::kHTTPHeader_CacheControl, "no-cache");
  response->SetContentTypeHeader("text/xml", "UTF-8");
  response->AllowCompression(ClientAcceptsCompression(request), -1, -1);
  response->SetContentLengthHeader(int64_t(out.GetLength()));
  response->SetBody(out.Take());
  return 0;
}
