// The XML form of VValueBag: written by hand (the text form is ours to fix), read with Xerces-C.
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>
#include <mutex>
#include <string>

#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VPlainXMLReader.h"
#include "platform/fundus/VValueBag.h"
#include "platform/fundus/XercesSAXReader.h"

namespace nexa {

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

// --- writing --------------------------------------------------------------------------------

bool IsNameStart(UniChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x206F) && c < 0xFFFE);
}

bool IsNameChar(UniChar c) {
  return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == 0xB7;
}

bool IsXMLName(const VString& name) {
  std::u16string_view v = name.View();
  if (v.empty() || !IsNameStart(v[0])) return false;
  for (UniChar c : v.substr(1)) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

// XML 1.0 carries no control characters but tab and line ends, no U+FFFE or U+FFFF, no unpaired
// surrogates.
bool IsXMLText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    UniChar c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF ||
               (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')) {
      return false;
    }
  }
  return true;
}

// Line ends and tabs go as character references so that a reader's normalisation keeps them.
bool AppendEscaped(std::u16string& out, VString text) {
  if (!IsXMLText(text.View())) return false;
  out += text.TranscodeToXML(true).View();
  return true;
}

// --- reading --------------------------------------------------------------------------------

void InitXerces() { InitXercesOnce(); }

// Any external entity or DTD reads as empty: nothing is fetched from files or the network.
class EmptyEntity : public xc::MemBufInputSource {
 public:
  explicit EmptyEntity(const XMLCh* systemId)
      : xc::MemBufInputSource(reinterpret_cast<const XMLByte*>(""), 0, systemId ? systemId : u"") {}
};

struct StopParsing {};

bool IsBlank(std::u16string_view text) {
  return text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
}

// The bag of a document the plain reader read, as the SAX reader below makes it.
void PlainElementToBag(const VPlainXMLElement& element, VValueBag& bag) {
  for (const auto& [name, value] : element.attributes)
    bag.SetAttribute(VString(std::u16string_view(name)), VString(std::u16string_view(value)));
  for (const VPlainXMLElement& child : element.children)
    PlainElementToBag(child, *bag.AddElement(VString(std::u16string_view(child.name))));
  const bool keep = element.children.empty() ? !element.text.empty() : !IsBlank(element.text);
  if (keep) bag.SetAttribute(VValueBag::CDataAttributeName(), VString(std::u16string_view(element.text)));
}

}  // namespace

class VValueBagXMLReader : public xc::DefaultHandler {
 public:
  explicit VValueBagXMLReader(VValueBag& root) : fRoot(root) {}

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const xc::Attributes& attrs) override {
    VValueBag* bag;
    if (fStack.empty()) {
      fRootName = VString(qname);
      bag = &fRoot;
    } else {
      if (sLONG(fStack.size()) > VValueBag::kMaxDepth) Fail("elements nested too deeply");
      fStack.back().hasChildren = true;
      bag = fStack.back().bag->AddElement(VString(qname));
    }
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
      bag->SetAttribute(VString(attrs.getQName(i)), VString(attrs.getValue(i)));
    }
    fStack.push_back({bag, {}, false});
  }

  // The character data of an element: whole when it has no child elements; beside children only
  // when it is more than the white space of indentation.
  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override {
    Level& level = fStack.back();
    bool keep = level.hasChildren ? !IsBlank(level.text) : !level.text.empty();
    if (keep) level.bag->SetAttribute(VValueBag::CDataAttributeName(), VString(std::u16string_view(level.text)));
    fStack.pop_back();
  }

  void characters(const XMLCh* chars, const XMLSize_t length) override {
    if (!fStack.empty()) fStack.back().text.append(chars, length);
  }

  // Entities are never fetched.
  xc::InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override { return new EmptyEntity(systemId); }

  void error(const xc::SAXParseException& e) override { Record(e); }
  void fatalError(const xc::SAXParseException& e) override {
    Record(e);
    throw StopParsing();
  }

  [[noreturn]] void Fail(const char* message) {
    if (fError.IsEmpty()) {
      fError = VString(message);
      if (fLocator) SetError(fLocator->getLineNumber(), fLocator->getColumnNumber(), VString(message));
    }
    throw StopParsing();
  }

  void setDocumentLocator(const xc::Locator* const locator) override { fLocator = locator; }

  const VString& GetRootName() const { return fRootName; }
  const VString& GetError() const { return fError; }

 private:
  struct Level {
    VValueBag* bag;
    std::u16string text;
    bool hasChildren;
  };

  void Record(const xc::SAXParseException& e) {
    if (fError.IsEmpty()) SetError(e.getLineNumber(), e.getColumnNumber(), VString(e.getMessage()));
  }

  void SetError(XMLFileLoc line, XMLFileLoc column, const VString& message) {
    fError = VString("line ");
    fError.AppendLong8(sLONG8(line));
    fError.AppendCString(", column ");
    fError.AppendLong8(sLONG8(column));
    fError.AppendCString(": ");
    fError.AppendString(message);
  }

  VValueBag& fRoot;
  std::vector<Level> fStack;
  VString fRootName;
  VString fError;
  const xc::Locator* fLocator = nullptr;
};

VError VValueBag::DumpXML(VString& ioXML, const VString& rootName, bool indent) const {
  std::u16string out;
  VError err = VE_OK;
  // Recursion is bounded by the depth the readers accept.
  struct Writer {
    std::u16string& out;
    bool indent;
    VError Element(const VValueBag& bag, const VString& name, sLONG depth, bool inlineOnly) {
      if (depth > kMaxDepth || !IsXMLName(name)) return VE_INVALID_PARAMETER;
      bool pretty = indent && !inlineOnly;
      if (pretty) out.append(size_t(depth), u'\t');
      out += u'<';
      out += name.View();
      const VValueSingle* cdata = nullptr;
      VString attributeName;
      for (VIndex i = 1; i <= bag.GetAttributesCount(); ++i) {
        const VValueSingle* value = bag.GetNthAttribute(i, &attributeName);
        if (attributeName.EqualToStringRaw(CDataAttributeName())) {
          cdata = value;
          continue;
        }
        if (!IsXMLName(attributeName)) return VE_INVALID_PARAMETER;
        VString text;
        value->GetString(text);
        out += u' ';
        out += attributeName.View();
        out += u"=\"";
        if (!AppendEscaped(out, text)) return VE_INVALID_PARAMETER;
        out += u'"';
      }
      bool hasChildren = bag.GetElementNamesCount() > 0;
      if (!cdata && !hasChildren) {
        out += u"/>";
        if (pretty) out += u'\n';
        return VE_OK;
      }
      out += u'>';
      if (cdata) {
        VString text;
        cdata->GetString(text);
        if (!AppendEscaped(out, text)) return VE_INVALID_PARAMETER;
      }
      // Inside character data the children stay on the line: added white space would join it.
      bool childrenPretty = pretty && !cdata;
      if (childrenPretty && hasChildren) out += u'\n';
      for (VIndex n = 1; n <= bag.GetElementNamesCount(); ++n) {
        const VString& elementName = *bag.GetNthElementName(n);
        const VBagArray& bags = *bag.GetElements(elementName);
        for (VIndex i = 1; i <= bags.GetCount(); ++i) {
          if (VError err = Element(*bags.GetNth(i), elementName, depth + 1, !childrenPretty); err != VE_OK) return err;
        }
      }
      if (childrenPretty && hasChildren) out.append(size_t(depth), u'\t');
      out += u"</";
      out += name.View();
      out += u'>';
      if (pretty) out += u'\n';
      return VE_OK;
    }
  } writer{out, indent};
  err = writer.Element(*this, rootName, 0, false);
  if (err == VE_OK) ioXML.AppendUniChars(out.data(), sLONG(out.size()));
  return err;
}

VError VValueBag::LoadFromXML(const VString& xml, VString* outRootName, VString* outErrorText) {
  Destroy();
  if (outRootName) outRootName->Clear();
  if (outErrorText) outErrorText->Clear();
  // A plain document needs no XML library; any other is the library's to read or refuse.
  if (VPlainXMLElement root; ReadPlainXML(xml.View(), kMaxDepth, root)) {
    PlainElementToBag(root, *this);
    if (outRootName) *outRootName = VString(std::u16string_view(root.name));
    return VE_OK;
  }
  // The text is handed over as UTF-16 in this machine's order; its declaration is overridden.
  InitXerces();
  const auto* bytes = reinterpret_cast<const XMLByte*>(xml.GetCPointer());
  xc::MemBufInputSource source(bytes, XMLSize_t(xml.GetLength()) * sizeof(UniChar), u"bag.xml");
  source.setEncoding(kHostIsLittleEndian ? u"UTF-16LE" : u"UTF-16BE");
  return ParseXML(&source, outRootName, outErrorText);
}

VError VValueBag::LoadFromXMLBytes(const void* data, VSize size, VString* outRootName, VString* outErrorText) {
  Destroy();
  if (outRootName) outRootName->Clear();
  if (outErrorText) outErrorText->Clear();
  if (VPlainXMLElement root; ReadPlainXML(std::string_view(static_cast<const char*>(data), size), kMaxDepth, root)) {
    PlainElementToBag(root, *this);
    if (outRootName) *outRootName = VString(std::u16string_view(root.name));
    return VE_OK;
  }
  InitXerces();
  xc::MemBufInputSource source(static_cast<const XMLByte*>(data), XMLSize_t(size), u"bag.xml");
  return ParseXML(&source, outRootName, outErrorText);
}

VError VValueBag::ParseXML(void* inputSource, VString* outRootName, VString* outErrorText) {
  auto* source = static_cast<xc::InputSource*>(inputSource);
  xc::SecurityManager security;
  std::unique_ptr<xc::SAX2XMLReader> parser = NewSafeSAXReader(security);

  VValueBagXMLReader reader(*this);
  parser->setContentHandler(&reader);
  parser->setErrorHandler(&reader);
  parser->setEntityResolver(&reader);
  bool failed = false;
  try {
    parser->parse(*source);
  } catch (const StopParsing&) {
    failed = true;
  } catch (const xc::XMLException& e) {
    failed = true;
    if (reader.GetError().IsEmpty() && outErrorText) *outErrorText = VString(e.getMessage());
  } catch (const xc::SAXException& e) {
    failed = true;
    if (reader.GetError().IsEmpty() && outErrorText) *outErrorText = VString(e.getMessage());
  }
  failed = failed || !reader.GetError().IsEmpty() || reader.GetRootName().IsEmpty();
  if (failed) {
    Destroy();
    if (outErrorText && outErrorText->IsEmpty()) {
      *outErrorText = reader.GetError().IsEmpty() ? VString("no root element") : reader.GetError();
    }
    return VE_XML_PARSE;
  }
  if (outRootName) *outRootName = reader.GetRootName();
  return VE_OK;
}

}  // namespace nexa
