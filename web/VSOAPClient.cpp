#include "web/VSOAPClient.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VString.h"
#include "web/SOAPParsing.h"
#include "web/SOAPServer.h"
#include "web/StStringBuffer.h"
#include "xml/XMLLibraries.h"
#include "xml/XMLMgr.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr const char* kSOAP11Envelope = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* kSOAP11Encoding = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* kSOAP12Envelope = "http://www.w3.org/2003/05/soap-envelope";
constexpr const char* kSOAP12Encoding = "http://www.w3.org/2003/05/soap-encoding";
constexpr const char* kXSDNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kXSINamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr int kSOAPAnswerMaxDepth = 64;

std::string SOAPClientLower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool SOAPClientContains(const std::string& text, const char* part) {
  return SOAPClientLower(text).find(SOAPClientLower(part)) != std::string::npos;
}

// The envelope is built as UTF-8; the escaping is the string's own.
std::string SOAPXMLEscaped(const std::string& text) {
  VString value;
  value.FromUTF8(text);
  return XMLEscaped(value).ToUTF8();
}

// An element name must be an XML name: anything else would change the envelope's structure.
bool IsSOAPElementName(const std::string& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool ok = std::isalpha(c) || c == '_' || c >= 0x80 || (i > 0 && (std::isdigit(c) || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

// The text after an XML declaration, when the value begins with one.
std::string WithoutXMLDeclaration(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && text.compare(start, 5, "<?xml") == 0) {
    size_t end = text.find("?>", start);
    if (end != std::string::npos) return text.substr(end + 2);
  }
  return text;
}

// A value written as XML as it stands: the element an element reference names, serialised;
// any other text after its declaration.
std::string ArgumentXML(const std::string& text) {
  std::string xml;
  if (text.size() == 16 && ElementReferenceXML(VString(text.c_str()), xml)) return xml;
  return WithoutXMLDeclaration(text);
}

std::string U8(const XMLCh* text) { return text ? VString(std::u16string_view(text)).ToUTF8() : std::string(); }

std::string LocalNameOfNode(const xercesc::DOMNode* node) {
  const XMLCh* local = node->getLocalName();
  return U8(local ? local : node->getNodeName());
}

std::string NamespaceOfNode(const xercesc::DOMNode* node) { return U8(node->getNamespaceURI()); }

std::vector<const xercesc::DOMElement*> ChildElements(const xercesc::DOMNode* parent) {
  std::vector<const xercesc::DOMElement*> out;
  for (const xercesc::DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling())
    if (n->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) out.push_back(static_cast<const xercesc::DOMElement*>(n));
  return out;
}

std::string TextOfNode(const xercesc::DOMNode* node) { return U8(node->getTextContent()); }

using NamespaceDeclarations = std::vector<std::pair<std::string, std::string>>;

// The namespace declarations in scope at the element from its ancestors, nearest first.
NamespaceDeclarations InheritedNamespaceDeclarations(const xercesc::DOMNode* element) {
  NamespaceDeclarations out;
  for (const xercesc::DOMNode* n = element; n && n->getNodeType() == xercesc::DOMNode::ELEMENT_NODE; n = n->getParentNode()) {
    const xercesc::DOMNamedNodeMap* attributes = n->getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
      const std::string name = U8(attributes->item(i)->getNodeName());
      if (name != "xmlns" && name.rfind("xmlns:", 0) != 0) continue;
      if (std::none_of(out.begin(), out.end(), [&](const auto& d) { return d.first == name; }))
        out.emplace_back(name, U8(attributes->item(i)->getNodeValue()));
    }
  }
  return out;
}

// The element as XML text, its namespace declarations as they were written; `inherited` adds
// those of its ancestors it does not write itself, so that the text stands alone.
void SerializeSOAPElement(const xercesc::DOMNode* node, std::string& out, const NamespaceDeclarations* inherited = nullptr) {
  if (node->getNodeType() == xercesc::DOMNode::TEXT_NODE || node->getNodeType() == xercesc::DOMNode::CDATA_SECTION_NODE) {
    out += SOAPXMLEscaped(U8(node->getNodeValue()));
    return;
  }
  if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) return;
  std::string name = U8(node->getNodeName());
  out += "<" + name;
  const xercesc::DOMNamedNodeMap* attributes = node->getAttributes();
  for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
    const xercesc::DOMNode* a = attributes->item(i);
    out += " " + U8(a->getNodeName()) + "=\"" + SOAPXMLEscaped(U8(a->getNodeValue())) + "\"";
  }
  for (const auto& [declaration, uri] : inherited ? *inherited : NamespaceDeclarations()) {
    if (attributes && attributes->getNamedItem(VString(declaration.c_str()).GetCPointer())) continue;
    out += " " + declaration + "=\"" + SOAPXMLEscaped(uri) + "\"";
  }
  if (!node->getFirstChild()) {
    out += "/>";
    return;
  }
  out += ">";
  for (const xercesc::DOMNode* n = node->getFirstChild(); n; n = n->getNextSibling()) SerializeSOAPElement(n, out);
  out += "</" + name + ">";
}

int DepthOfNode(const xercesc::DOMNode* node, int depth) {
  int deepest = depth;
  for (const xercesc::DOMNode* n = node->getFirstChild(); n && deepest <= kSOAPAnswerMaxDepth; n = n->getNextSibling())
    deepest = std::max(deepest, DepthOfNode(n, depth + 1));
  return deepest;
}

class SOAPAnswerErrorHandler : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& e) override { Keep(e); }
  void fatalError(const xercesc::SAXParseException& e) override { Keep(e); }
  void resetErrors() override {}
  std::string notice;

 private:
  void Keep(const xercesc::SAXParseException& e) {
    char where[96];
    snprintf(where, sizeof where, "error at line %ld, column %ld: ", long(e.getLineNumber()), long(e.getColumnNumber()));
    notice += where + U8(e.getMessage()) + "\r\n";
  }
};

std::string WithoutBrackets(const std::string& text) { return text.substr(0, text.find('[')); }

const char* SOAPErrorKindText(sLONG kind) {
  switch (kind) {
    case 1: return "An array result cannot go into a parameter of the method";
    case 2: return "The value cannot be stored in the variable";
    case 3: return "No result of the answer has that name";
    case 5: return "The connection to the web service failed";
    case 6: return "The web service moved to another address";
    case 7: return "The web service answered with an HTTP error";
    case 8: return "The web service answered with a fault";
    case 9: return "The answer of the web service cannot be parsed";
    case 10: return "The host of the web service is unknown";
    case 11: return "The value has no XML Schema type";
    case 12: return "The value holds a character that XML cannot carry";
    default: return "The web service call failed";
  }
}

}  // namespace

VSOAPClient::~VSOAPClient() {
  if (fKeptClient) fKeptClient->Release();
}

const char* VSOAPClient::XMLTypeName(uint8_t valueType, sLONG forWSDL) {
  switch (valueType) {
    case VT_REAL: case VT_ARRAY_REAL: return "float";
    case VT_DATE: case VT_ARRAY_DATE: return "date";
    case VT_BOOLEAN: case VT_ARRAY_BOOLEAN: return "boolean";
    case VT_INTEGER: case VT_LONGINT: case VT_ARRAY_INTEGER: case VT_ARRAY_LONGINT: case VT_LONG8: return "int";
    case VT_TIME: case VT_ARRAY_TIME: return "time";
    case VT_BLOB: return forWSDL == 2 ? "string" : "base64Binary";
    case VT_STRING: case VT_TEXT: case VT_UNDEFINED: case VT_UNTYPED: case VT_ARRAY_TEXT: case VT_ARRAY_STRING:
    case VT_FIXED_STRING: case VT_UNITEXT: case VT_ARRAY_UNITEXT: return "string";
    case 36: case 37: return "anyType";
    default: return forWSDL != 0 ? nullptr : "string";
  }
}

uint8_t VSOAPClient::ValueTypeFromXMLType(const std::string& typeName, bool asArray) {
  std::string name = typeName.substr(typeName.find(':') == std::string::npos ? 0 : typeName.find(':') + 1);
  if (asArray) {
    if (SOAPClientContains(name, "boolean")) return VT_ARRAY_BOOLEAN;
    if (SOAPClientContains(name, "int") || SOAPClientContains(name, "time")) return VT_ARRAY_LONGINT;
    if (SOAPClientContains(name, "float") || SOAPClientContains(name, "double")) return VT_ARRAY_REAL;
    if (SOAPClientContains(name, "date")) return VT_ARRAY_DATE;
    if (SOAPClientContains(name, "string")) return VT_ARRAY_UNITEXT;
  } else {
    if (SOAPClientContains(name, "boolean")) return VT_BOOLEAN;
    if (SOAPClientContains(name, "int")) return VT_LONGINT;
    if (SOAPClientContains(name, "time")) return VT_TIME;
    if (SOAPClientContains(name, "float") || SOAPClientContains(name, "double")) return VT_REAL;
    if (SOAPClientContains(name, "date")) return VT_DATE;
    if (SOAPClientContains(name, "string")) return VT_UNITEXT;
    if (SOAPClientContains(name, "base64Binary")) return VT_BLOB;
    if (SOAPClientContains(name, "anyType")) return 36;
  }
  return VT_TEXT;
}

std::string VSOAPClient::ValueToText(const ValueCell& value) {
  char text[64];
  switch (value.type) {
    case VT_REAL: {
      VString real;
      real.FromReal(value.u.real);
      return real.ToUTF8();
    }
    case VT_INTEGER: return std::to_string(value.u.integer);
    case VT_LONGINT: return std::to_string(value.u.longint);
    case VT_LONG8: return std::to_string(value.u.long8);
    case VT_BOOLEAN: return value.u.boolean ? "1" : "0";
    case VT_DATE:
      snprintf(text, sizeof text, "%04d-%02d-%02d", int(value.u.date.year), int(value.u.date.month), int(value.u.date.day));
      return text;
    case VT_TIME: {
      // The offset of the system's zone, read once for the program's life.
      static const long offset = [] {
        std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        return long(local.tm_gmtoff);
      }();
      long s = long(value.u.time);
      long minutes = (offset < 0 ? -offset : offset) / 60;
      snprintf(text, sizeof text, "%02ld:%02ld:%02ld%c%02ld:%02ld", s / 3600, s / 60 % 60, s % 60, offset < 0 ? '-' : '+',
               minutes / 60, minutes % 60);
      return text;
    }
    case VT_UNDEFINED: return std::string();
    case VT_BLOB:
      if (value.u.blob.block && value.u.blob.size)
        return std::string(static_cast<const char*>(*value.u.blob.block), size_t(value.u.blob.size));
      return std::string();
    default:
      if (IsTextValueType(value.type)) {
        VString s;
        TextCellToString(&value, s);
        return s.ToUTF8();
      }
      return std::string();
  }
}

void VSOAPClient::ClearError() {
  fErrorCode = 0;
  fErrorText.clear();
  fErrorDetail.clear();
  fSucceeded = true;
  fErrorToRaise = false;
}

void VSOAPClient::ReportError(sLONG code, sLONG kind, const std::string& detail) {
  fErrorCode = code;
  fSucceeded = false;
  fErrorToRaise = true;
  fErrorDetail = detail.empty() ? SOAPErrorKindText(kind) : detail;
  fErrorText = SOAPErrorKindText(kind);
  if (!detail.empty()) fErrorText += " : " + detail;
}

bool VSOAPClient::DeclareArgument(const std::string& name, const ValueCell& value, const std::string& xmlType) {
  ClearError();
  VSOAPArgument argument;
  argument.fName = name;
  argument.fXMLType = xmlType;
  argument.fValueType = value.type;
  if (!IsSOAPElementName(name)) {
    ReportError(kSOAPErr_Value, 11, "\"" + name + "\" is not an XML element name");
    return false;
  }
  if (IsArrayValueType(value.type)) {
    argument.fIsArray = true;
    sLONG count = 0;
    nexa::sWORD selected = 0;
    GetArrayCountAndSelected(&value, &count, &selected);
    for (sLONG i = 1; i <= count; ++i) {
      ValueCell element {};
      bool owned = false;
      if (GetArrayElementCell(&value, i, 0, &element, &owned) != 0) {
        ReportError(kSOAPErr_Value, 2, name);
        return false;
      }
      argument.fItems.push_back(ValueToText(element));
      if (owned) ClearValueCell(&element);
    }
  } else if (value.type == VT_BLOB) {
    std::string bytes = ValueToText(value);
    VString base64;
    base64.EncodeBase64(bytes.data(), nexa::VSize(bytes.size()));
    argument.fText = base64.ToUTF8();
  } else {
    argument.fText = ValueToText(value);
  }
  // Sent as it is, such a character makes the envelope no XML: the peer would answer a fault.
  auto carried = [&](const std::string& text) {
    VString unicode;
    unicode.FromUTF8(text);
    if (char32_t bad = FirstCharacterXMLCannotCarry(unicode)) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", unsigned(bad));
      ReportError(kSOAPErr_Value, 12, "\"" + name + "\" holds " + code);
      return false;
    }
    return true;
  };
  if (!carried(argument.fText)) return false;
  for (const std::string& item : argument.fItems)
    if (!carried(item)) return false;
  fArguments.push_back(std::move(argument));
  return true;
}

std::string VSOAPClient::WriteEnvelope(const std::string& method, const std::string& nameSpace) {
  const bool v12 = fSOAPVersion == 1;
  StStringBuffer out;
  out.AppendCString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<SOAP-ENV:Envelope");
  if (!v12) out.AppendCString(" SOAP-ENV:encodingStyle=\"").AppendCString(kSOAP11Encoding).AppendCString("\"");
  out.AppendCString(" xmlns:SOAP-ENV=\"").AppendCString(v12 ? kSOAP12Envelope : kSOAP11Envelope).AppendCString("\"");
  out.AppendCString(" xmlns:SOAP-ENC=\"").AppendCString(v12 ? kSOAP12Encoding : kSOAP11Encoding).AppendCString("\"");
  out.AppendCString(" xmlns:xsd=\"").AppendCString(kXSDNamespace).AppendCString("\"");
  out.AppendCString(" xmlns:xsi=\"").AppendCString(kXSINamespace).AppendCString("\">\n");
  if (!fHeaderElements.empty()) {
    out.AppendCString("<SOAP-ENV:Header>\n");
    for (const std::string& element : fHeaderElements) out.AppendCString(ArgumentXML(element).c_str());
    out.AppendCString("</SOAP-ENV:Header>\n");
  }
  out.AppendCString("<SOAP-ENV:Body>\n");
  if (fOutputMode == 1 || fOutputMode == 3) {
    for (const VSOAPArgument& argument : fArguments) out.AppendCString(ArgumentXML(argument.fText).c_str());
  } else {
    out.AppendCString("<mns:").AppendCString(method.c_str());
    if (v12) out.AppendCString(" SOAP-ENV:encodingStyle=\"").AppendCString(kSOAP12Encoding).AppendCString("\"");
    out.AppendCString(" xmlns:mns=\"").AppendCString(SOAPXMLEscaped(nameSpace).c_str()).AppendCString("\">\n");
    for (const VSOAPArgument& argument : fArguments) {
      std::string type = argument.fXMLType;
      if (type.empty()) {
        const char* name = XMLTypeName(argument.fValueType, 1);
        if (name) type = name;
      }
      if (type.empty()) ReportError(kSOAPErr_Value, 11, argument.fName);
      std::string typeText = type.empty() ? std::string() : (type.find(':') == std::string::npos ? "xsd:" + type : type);
      out.AppendCString("<").AppendCString(argument.fName.c_str());
      if (!argument.fIsArray) {
        out.AppendCString(" xsi:type=\"").AppendCString(SOAPXMLEscaped(typeText).c_str()).AppendCString("\">");
        if (SOAPClientContains(argument.fXMLType, "anyType"))
          out.AppendCString(WithoutXMLDeclaration(argument.fText).c_str());
        else
          out.AppendCString(SOAPXMLEscaped(argument.fText).c_str());
        out.AppendCString("</").AppendCString(argument.fName.c_str()).AppendCString(">\n");
        continue;
      }
      std::string count = std::to_string(argument.fItems.size());
      if (v12)
        out.AppendCString(" SOAP-ENC:itemType=\"").AppendCString(SOAPXMLEscaped(typeText).c_str())
            .AppendCString("\" SOAP-ENC:arraySize=\"").AppendCString(count.c_str()).AppendCString("\">\n");
      else
        out.AppendCString(" SOAP-ENC:arrayType=\"").AppendCString(SOAPXMLEscaped(typeText).c_str()).AppendCString("[")
            .AppendCString(count.c_str()).AppendCString("]\">\n");
      for (size_t i = 0; i < argument.fItems.size(); ++i) {
        std::string n = v12 ? std::string() : std::to_string(i + 1);
        out.AppendCString(("\t<item" + n + ">").c_str()).AppendCString(SOAPXMLEscaped(argument.fItems[i]).c_str());
        out.AppendCString(("</item" + n + ">\n").c_str());
      }
      out.AppendCString("</").AppendCString(argument.fName.c_str()).AppendCString(">\n");
    }
    out.AppendCString("</mns:").AppendCString(method.c_str()).AppendCString(">\n");
  }
  out.AppendCString("</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>");
  return out.Take();
}

sLONG VSOAPClient::ParseAnswer(const std::string& body, std::string& notice) {
  fResults.clear();
  fFaultKind = 0;
  fFaultText.clear();
  fFaultSeen = false;
  fHasAnswerXML = false;
  fAnswerXML.clear();
  EnsureXmlLibrariesUntilExit();
  xercesc::XercesDOMParser parser;
  xercesc::SecurityManager limits;
  ConfigureSOAPParser(parser, limits);
  SOAPAnswerErrorHandler errors;
  parser.setErrorHandler(&errors);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(body.data()), body.size(), "SOAP answer");
  try {
    parser.parse(source);
  } catch (...) {
    if (errors.notice.empty()) errors.notice = "error at line 0, column 0: the answer is not XML\r\n";
  }
  const xercesc::DOMDocument* document = parser.getDocument();
  if (errors.notice.empty() && document && document->getDoctype())
    errors.notice = "error at line 1, column 1: a SOAP message carries no document type declaration\r\n";
  if (errors.notice.empty() && document && DepthOfNode(document, 0) > kSOAPAnswerMaxDepth)
    errors.notice = "error at line 1, column 1: the answer's elements are nested too deep\r\n";
  const xercesc::DOMElement* envelope = document ? document->getDocumentElement() : nullptr;
  if (!errors.notice.empty() || !envelope) {
    notice = errors.notice;
    return 1;
  }
  std::string envelopeNamespace = NamespaceOfNode(envelope);
  if (LocalNameOfNode(envelope) != "Envelope" ||
      (envelopeNamespace != kSOAP11Envelope && envelopeNamespace != kSOAP12Envelope)) {
    notice = "error at line 1, column 1: the answer is not a SOAP envelope\r\n";
    return 1;
  }
  const bool v12 = envelopeNamespace == kSOAP12Envelope;
  const xercesc::DOMElement* bodyElement = nullptr;
  for (const xercesc::DOMElement* e : ChildElements(envelope))
    if (LocalNameOfNode(e) == "Body" && NamespaceOfNode(e) == envelopeNamespace) bodyElement = e;
  if (!bodyElement) return 0;
  std::string bodyXML;
  // The Body kept as XML declares what its elements take from the envelope.
  const NamespaceDeclarations inherited = InheritedNamespaceDeclarations(bodyElement);
  for (const xercesc::DOMNode* n = bodyElement->getFirstChild(); n; n = n->getNextSibling())
    SerializeSOAPElement(n, bodyXML, &inherited);
  fAnswerXML = bodyXML;
  fHasAnswerXML = true;

  const xercesc::DOMElement* response = nullptr;
  std::map<std::string, const xercesc::DOMElement*> referenced;
  for (const xercesc::DOMElement* e : ChildElements(bodyElement)) {
    if (LocalNameOfNode(e) == "Fault" && NamespaceOfNode(e) == envelopeNamespace) {
      // 1.1: faultcode and faultstring; 1.2: Code/Value (and Subcode) and Reason/Text.
      std::function<void(const xercesc::DOMElement*, int)> walk = [&](const xercesc::DOMElement* f, int state) {
        for (const xercesc::DOMElement* c : ChildElements(f)) {
          std::string name = SOAPClientLower(LocalNameOfNode(c));
          int inner = state;
          if (state == 4 && name.find("code") != std::string::npos) inner = 5;
          else if (state == 4 && (name.find("reason") != std::string::npos || name.find("string") != std::string::npos))
            inner = 7;
          else if (state == 5 && name.find("value") != std::string::npos) inner = 6;
          if (ChildElements(c).empty()) {
            std::string text = TextOfNode(c);
            if (inner == 5 || inner == 6) {
              std::string lower = SOAPClientLower(text);
              if (lower.find("versionmismatch") != std::string::npos) fFaultKind = 1;
              else if (lower.find("understand") != std::string::npos) fFaultKind = 2;
              else if (lower.find("client") != std::string::npos || lower.find("sender") != std::string::npos) fFaultKind = 3;
              else if (lower.find("server") != std::string::npos || lower.find("receiver") != std::string::npos) fFaultKind = 4;
              else if (lower.find("encoding") != std::string::npos) fFaultKind = 5;
            } else if (inner == 7) {
              fFaultText += text;
            }
          } else if (inner != 4 || state == 4) {
            walk(c, inner);
          }
        }
      };
      walk(e, 4);
      fFaultSeen = true;
      continue;
    }
    const XMLCh* idName = u"id";
    if (e->hasAttribute(idName)) {
      referenced[U8(e->getAttribute(idName))] = e;
      continue;
    }
    if (!response) response = e;
  }
  if (!response) return 0;
  sLONG state = 0;
  auto unsupported = [&](const char* text) {
    if (state == 0) notice += text;
    state = 2;
  };
  for (const xercesc::DOMElement* r : ChildElements(response)) {
    if (fResults.size() >= kSOAPMaxResults) break;
    VSOAPArgument result;
    result.fName = LocalNameOfNode(r);
    const xercesc::DOMElement* holder = r;
    bool anyType = false;
    auto readAttributes = [&](const xercesc::DOMElement* element) {
      const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
      for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
        const xercesc::DOMNode* a = attributes->item(i);
        std::string name = LocalNameOfNode(a);
        std::string value = U8(a->getNodeValue());
        std::string ns = SOAPClientLower(NamespaceOfNode(a));
        if (v12 && SOAPClientContains(name, "arraySize")) {
          result.fIsArray = true;
          result.fValueType = VT_UNDEFINED;
        } else if (v12 && SOAPClientContains(name, "itemType")) {
          result.fIsArray = true;
          result.fValueType = ValueTypeFromXMLType(value, true);
        } else if (SOAPClientContains(name, "arrayType")) {
          result.fIsArray = true;
          result.fValueType = ValueTypeFromXMLType(WithoutBrackets(value), true);
        } else if (name == "type" && (ns == "http://www.w3.org/2001/xmlschema-instance" ||
                                      ns == "http://www.w3.org/1999/xmlschema-instance")) {
          if (SOAPClientContains(value, "array")) {
            if (!result.fIsArray) result.fValueType = VT_UNDEFINED;
            result.fIsArray = true;
          } else {
            result.fIsArray = false;
            result.fValueType = ValueTypeFromXMLType(value, false);
          }
          if (value == "anyType" || SOAPClientContains(value, ":anyType")) anyType = true;
        } else if (name == "type" && value == "anyType") {
          anyType = true;
        }
      }
    };
    readAttributes(r);
    if (r->hasAttribute(u"href")) {
      std::string target = U8(r->getAttribute(u"href"));
      auto found = referenced.find(target.empty() ? target : target.substr(1));
      if (found != referenced.end()) {
        holder = found->second;
        readAttributes(holder);
      }
    }
    if (anyType) {
      result.fValueType = 36;
      SerializeSOAPElement(holder, result.fText);
    } else if (result.fIsArray) {
      for (const xercesc::DOMElement* item : ChildElements(holder)) {
        if (!ChildElements(item).empty()) unsupported("Struct and bidimensionnals Arrays are not supported in this version.\r\n");
        result.fItems.push_back(TextOfNode(item));
      }
    } else if (!ChildElements(holder).empty()) {
      unsupported("Complex types are not parsed in this version.\r\n");
    } else {
      result.fText = TextOfNode(holder);
    }
    fResults.push_back(std::move(result));
  }
  return state;
}

sLONG VSOAPClient::CallWebService(const std::string& url, const std::string& action, const std::string& method,
                                  const std::string& nameSpace, sLONG outputMode, bool keepConnection) {
  fOutputMode = outputMode >= 1 && outputMode <= 3 ? outputMode : 0;
  fHTTPStatus = 0;
  ClearError();
  fFaultKind = 0;
  fFaultText.clear();
  fFaultSeen = false;
  fResults.clear();
  fHasAnswerXML = false;
  fAnswerXML.clear();
  auto finish = [this](sLONG result) {
    fHeaderElements.clear();
    fArguments.clear();
    fCompressNextCall = false;
    if (fResetCredentials) ClearCredentials();
    return result;
  };
  if ((fOutputMode == 0 || fOutputMode == 2) && !IsSOAPElementName(method)) {
    ReportError(kSOAPErr_Value, 11, "\"" + method + "\" is not an XML element name");
    return finish(1);
  }

  std::string quotedAction = "\"" + action + "\"";
  std::string contentType = fSOAPVersion == 1 ? "application/soap+xml" : "text/xml";
  if (fSOAPVersion == 1 && !action.empty()) contentType += "; action=" + quotedAction;
  contentType += "; charset=UTF-8";

  VQzHTTPClient* client = nullptr;
  std::string host;
  sLONG port = 80;
  VQzHTTPClient::SplitURL(url, host, &port);
  if (keepConnection && fKeptClient &&
      (strcasecmp(fKeptClient->GetHost().c_str(), host.c_str()) != 0 || fKeptClient->GetPort() != port)) {
    fKeptClient->Release();
    fKeptClient = nullptr;
    ClearCredentials();
  }
  if (!keepConnection && fKeptClient) {
    fKeptClient->Release();
    fKeptClient = nullptr;
  }
  if (keepConnection && fKeptClient) {
    client = fKeptClient;
    client->ResetForRequest();
  } else {
    client = new VQzHTTPClient();
    if (keepConnection) fKeptClient = client;
  }
  auto release = [&] {
    if (client != fKeptClient) client->Release();
  };

  std::string envelope = WriteEnvelope(method, nameSpace);
  if (!fSucceeded) {
    release();
    return finish(1);
  }
  bool authenticate = fServerCredentials.HasCredentials() || fProxyCredentials.HasCredentials();
  client->Configure(url, false, contentType, true, keepConnection, true, authenticate);
  if (fSOAPVersion == 0) client->AddRequestHeader("SoapAction", quotedAction);
  if (!fAllowDialog)
    client->SetAuthenticationDialog(false, nullptr);
  else if (!fServerCredentials.HasCredentials() || !fProxyCredentials.HasCredentials())
    client->SetAuthenticationDialog(true, nullptr);
  if (fServerCredentials.HasCredentials())
    client->SetCredentials(fServerCredentials.fUserName, fServerCredentials.fPassword, fServerCredentials.fMethod, false);
  if (fProxyCredentials.HasCredentials())
    client->SetCredentials(fProxyCredentials.fUserName, fProxyCredentials.fPassword, fProxyCredentials.fMethod, true);
  if (fCompressNextCall) client->SetOption(kHTTPOption_Compression, 1);
  client->SetRequestBody(envelope.data(), envelope.size());
  client->SetOption(kHTTPOption_Timeout, fTimeout);
  // A moved service is the caller's to know of (9912 with its location): the envelope is never
  // posted again to an address the answer chose.
  client->SetOption(kHTTPOption_FollowRedirects, 0);
  nexa::sWORD error = client->Send(2);
  if (error && error != -69) {
    if (client == fKeptClient) fKeptClient = nullptr;
    client->Release();
    ReportError(kSOAPErr_Connection, error == kHTTPErr_UnknownHost ? 10 : 5, host);
    return finish(1);
  }
  fHTTPStatus = client->GetStatusCode();
  std::string answer = client->GetResponseBody();
  sLONG result = 0;
  if (fHTTPStatus != 200 && fHTTPStatus != 500) {
    result = 1;
    std::string location;
    if (fHTTPStatus >= 301 && fHTTPStatus <= 399) {
      if (client->GetResponseHeaderValue("Location", location) && !location.empty())
        ReportError(kSOAPErr_HTTP, 6, location);
      else
        fSucceeded = false;
    } else {
      ReportError(kSOAPErr_HTTP, 7, client->GetStatusLine());
    }
  } else if (!answer.empty()) {
    std::string notice;
    sLONG state = ParseAnswer(answer, notice);
    bool fault = fFaultSeen;
    if (fHTTPStatus == 500 || fault) {
      result = 1;
      if (state == 0 && fault && !fFaultText.empty()) {
        ReportError(kSOAPErr_Fault, 8, fFaultText);
      } else {
        ReportError(kSOAPErr_HTTP, 7, answer);
      }
      if (!(state == 0 && fault && (fOutputMode == 2 || fOutputMode == 3))) fHasAnswerXML = false;
    } else if (state == 1) {
      result = 1;
      ReportError(kSOAPErr_NotParsed, 9, notice);
    } else if (fOutputMode == 2 || fOutputMode == 3) {
      fResults.clear();
    } else if (state == 2) {
      result = 1;
      fResults.clear();
      ReportError(kSOAPErr_NotParsed, 9, notice);
    }
    if (fOutputMode != 2 && fOutputMode != 3) fHasAnswerXML = false;
  }
  release();
  return finish(result);
}

const VSOAPArgument* VSOAPClient::FindResult(const std::string& name) {
  ClearError();
  if (!fFaultText.empty() && fOutputMode != 2 && fOutputMode != 3) {
    ReportError(kSOAPErr_Fault, 8, fFaultText);
    return nullptr;
  }
  if (fOutputMode == 2 || fOutputMode == 3) {
    if (!fHasAnswerXML) {
      ReportError(kSOAPErr_Value, 3, name);
      return nullptr;
    }
    fWholeAnswer = VSOAPArgument();
    fWholeAnswer.fValueType = VT_UNITEXT;
    fWholeAnswer.fText = fAnswerXML;
    return &fWholeAnswer;
  }
  for (const VSOAPArgument& result : fResults)
    if (name.empty() || strcasecmp(result.fName.c_str(), name.c_str()) == 0) return &result;
  ReportError(kSOAPErr_Value, 3, name);
  return nullptr;
}

std::string VSOAPClient::GetInfo(sLONG kind) const {
  switch (kind) {
    case 0: return std::to_string(fErrorCode);
    case 1: return fErrorCode == kSOAPErr_Fault ? fFaultText : fErrorText;
    case 2: return std::to_string(fHTTPStatus);
    case 3:
      if (fErrorCode != kSOAPErr_Fault) return std::string();
      switch (fFaultKind) {
        case 1: return "Version Mismatch";
        case 2: return "Must Understand";
        case 3: return fSOAPVersion == 1 ? "Sender Fault" : "Client Fault";
        case 4: return fSOAPVersion == 1 ? "Receiver Fault" : "Server Fault";
        case 5: return "Unknown Encoding";
        default: return std::string();
      }
    default: return std::string();
  }
}

void VSOAPClient::SetCredentials(const std::string& user, const std::string& password, sLONG method, bool proxy) {
  VAuthenticationInfos& infos = proxy ? fProxyCredentials : fServerCredentials;
  infos.fUserName = user;
  infos.fPassword = password;
  infos.fMethod = method;
}

void VSOAPClient::ClearCredentials() {
  fServerCredentials.Clear();
  fProxyCredentials.Clear();
  VQzHTTPClient::ClearRememberedCredentials();
}

void VSOAPClient::SetOption(sLONG option, sLONG value, const std::string& text) {
  switch (option) {
    case 1: fTimeout = value; break;
    case 2: if (!text.empty()) fHeaderElements.push_back(text); break;
    case 3: fSOAPVersion = value == 0 ? 0 : 1; break;
    case 4: fAllowDialog = value > 0; break;
    case 5: fResetCredentials = value > 0; break;
    case 6: fCompressNextCall = value > 0; break;
    default: break;
  }
}

bool VSOAPClient::ResultToCell(const VSOAPArgument& result, const std::string& text, uint8_t targetType,
                               ValueCell* cell) {
  uint8_t type = targetType == VT_UNDEFINED ? result.fValueType : targetType;
  if (type == 36 || type == VT_UNDEFINED) type = VT_UNITEXT;
  // A BLOB takes a text result (the answer kept as XML) as its UTF-8 bytes; only a binary result
  // is Base64 to decode.
  if (type == VT_BLOB && result.fValueType != VT_BLOB) {
    cell->type = VT_BLOB;
    cell->u.blob.size = 0;
    cell->u.blob.block = nullptr;
    if (text.empty()) return true;
    if (text.size() > size_t(std::numeric_limits<nexa::sLONG>::max()) || SetBlobSize(cell, nexa::sLONG(text.size()), false, 0) != 0)
      return false;
    std::memcpy(*cell->u.blob.block, text.data(), text.size());
    return true;
  }
  std::string value = text;
  // A dateTime read as a time keeps its time of day.
  if (type == VT_TIME && value.find('T') != std::string::npos) value = value.substr(value.find('T') + 1);
  SOAPTextToCell(nexa::VString(value.c_str()), type, cell);
  return true;
}
