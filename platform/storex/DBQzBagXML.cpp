#include "platform/storex/DBQzBagXML.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/storex/DBQzErrors.h"
#include "platform/fundus/UTF8Append.h"
#include "platform/fundus/VPlainXMLReader.h"
#include "platform/fundus/VValueBag.h"
#include "platform/fundus/XercesSAXReader.h"

namespace nexa {

using namespace xercesc;

namespace {

// XML 1.0 cannot carry these code points at all, not even as references.
bool IsXMLChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Walks UTF-16 code points; unpaired surrogates become U+FFFD.
template <class F>
void ForEachCodePoint(std::u16string_view s, F f) {
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    f(IsXMLChar(c) ? c : char32_t(0xFFFD));
  }
}

void AppendEscapedAttribute(std::string& out, const VString& value) {
  ForEachCodePoint(value.View(), [&](char32_t c) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: AppendUTF8(out, c);
    }
  });
}

void AppendCData(std::string& out, const VString& text) {
  std::string body;
  ForEachCodePoint(text.View(), [&](char32_t c) { AppendUTF8(body, c); });
  out += "<![CDATA[";
  // "]]>" cannot appear inside one section: close it after "]]" and open a new one.
  size_t start = 0, pos;
  while ((pos = body.find("]]>", start)) != std::string::npos) {
    out.append(body, start, pos + 2 - start);
    out += "]]><![CDATA[";
    start = pos + 2;
  }
  out.append(body, start, std::string::npos);
  out += "]]>";
}

void WriteElement(std::string& out, const DBQzBag& bag, std::string_view name, int depth) {
  out.append(size_t(depth), '\t');
  out += '<';
  out += name;
  for (sLONG i = 0; i < bag.CountAttributes(); ++i) {
    out += ' ';
    out += bag.GetAttributeName(i);
    out += "=\"";
    AppendEscapedAttribute(out, bag.GetAttributeValue(i));
    out += '"';
  }
  if (bag.CountElements() == 0 && bag.GetCData().IsEmpty()) {
    out += "/>\n";
    return;
  }
  out += '>';
  if (!bag.GetCData().IsEmpty()) AppendCData(out, bag.GetCData());
  if (bag.CountElements() > 0) {
    out += '\n';
    for (sLONG i = 0; i < bag.CountElements(); ++i)
      WriteElement(out, *bag.GetElementAt(i), bag.GetElementName(i), depth + 1);
    out.append(size_t(depth), '\t');
  }
  out += "</";
  out += name;
  out += ">\n";
}

void InitXerces() { InitXercesOnce(); }

class CollectingErrorHandler : public ErrorHandler {
 public:
  void warning(const SAXParseException&) override {}
  void error(const SAXParseException&) override { fFailed = true; }
  void fatalError(const SAXParseException&) override { fFailed = true; }
  void resetErrors() override { fFailed = false; }
  bool fFailed = false;
};

std::string ToUTF8(const XMLCh* s) {
  std::string out;
  if (s) ForEachCodePoint(std::u16string_view(s), [&](char32_t c) { AppendUTF8(out, c); });
  return out;
}

void ElementToBag(const DOMElement* element, DBQzBag& bag) {
  DOMNamedNodeMap* attributes = element->getAttributes();
  for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i) {
    const DOMNode* a = attributes->item(i);
    bag.SetString(ToUTF8(a->getNodeName()), VString(a->getNodeValue()));
  }
  std::u16string text;
  bool hasElements = false;
  for (const DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
    switch (child->getNodeType()) {
      case DOMNode::ELEMENT_NODE: {
        hasElements = true;
        DBQzBag* sub = bag.AddElement(ToUTF8(child->getNodeName()));
        ElementToBag(static_cast<const DOMElement*>(child), *sub);
        break;
      }
      case DOMNode::TEXT_NODE:
      case DOMNode::CDATA_SECTION_NODE:
        text += child->getNodeValue();
        break;
      default:
        break;
    }
  }
  bool blank = text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
  if (!text.empty() && !(hasElements && blank)) bag.SetCData(VString(std::u16string_view(text)));
}

// The bag of a document the plain reader read, as ElementToBag makes it from the DOM, which
// gives the attributes in the order of their names.
void DBPlainElementToBag(const VPlainXMLElement& element, DBQzBag& bag) {
  std::vector<const std::pair<std::u16string, std::u16string>*> attributes;
  for (const auto& attribute : element.attributes) attributes.push_back(&attribute);
  std::sort(attributes.begin(), attributes.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  for (const auto* attribute : attributes)
    bag.SetString(ToUTF8(attribute->first.c_str()), VString(std::u16string_view(attribute->second)));
  for (const VPlainXMLElement& child : element.children) DBPlainElementToBag(child, *bag.AddElement(ToUTF8(child.name.c_str())));
  const std::u16string& text = element.text;
  bool blank = text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
  if (!text.empty() && !(!element.children.empty() && blank)) bag.SetCData(VString(std::u16string_view(text)));
}

}  // namespace

std::string WriteBagToXML(const DBQzBag& bag, std::string_view rootName, const DBQzXMLWriteOptions& options) {
  std::string out;
  if (options.declaration) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (!options.doctypeSystemId.empty()) {
    out += "<!DOCTYPE ";
    out += rootName;
    out += " SYSTEM \"";
    out += options.doctypeSystemId;
    out += "\" >\n";
  }
  WriteElement(out, bag, rootName, 0);
  return out;
}

VError ReadBagFromXML(std::string_view xml, std::string_view rootName, VRefPtr<DBQzBag>& out) {
  out = nullptr;
  // A structure's definition is plain XML, read without starting the XML library at every start.
  if (VPlainXMLElement plain; ReadPlainXML(xml, VValueBag::kMaxDepth, plain)) {
    if (!rootName.empty() && ToUTF8(plain.name.c_str()) != rootName) return MakeDBError(kDBErr_BadDefinition);
    VRefPtr<DBQzBag> bag = DBQzBag::New();
    DBPlainElementToBag(plain, *bag);
    out = bag;
    return VE_OK;
  }
  InitXerces();
  XercesDOMParser parser;
  parser.setValidationScheme(XercesDOMParser::Val_Never);
  parser.setDoNamespaces(false);
  parser.setDoSchema(false);
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setCreateEntityReferenceNodes(false);
  SecurityManager security;
  security.setEntityExpansionLimit(1000);
  parser.setSecurityManager(&security);
  CollectingErrorHandler errors;
  parser.setErrorHandler(&errors);
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "definition");
  try {
    parser.parse(source);
  } catch (...) {
    return MakeDBError(kDBErr_BadDefinition);
  }
  DOMDocument* doc = parser.getDocument();
  if (errors.fFailed || !doc || !doc->getDocumentElement()) return MakeDBError(kDBErr_BadDefinition);
  const DOMElement* root = doc->getDocumentElement();
  if (!rootName.empty() && ToUTF8(root->getNodeName()) != rootName) return MakeDBError(kDBErr_BadDefinition);
  VRefPtr<DBQzBag> bag = DBQzBag::New();
  ElementToBag(root, *bag);
  out = bag;
  return VE_OK;
}

}  // namespace nexa
