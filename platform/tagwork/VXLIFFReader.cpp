#include "platform/tagwork/VXLIFFReader.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include <map>
#include <mutex>

#include "platform/fundus/VValueBag.h"
#include "platform/fundus/XercesSAXReader.h"
#include "platform/tagwork/VXLIFFTables.h"

namespace nexa {

namespace xc = XERCES_CPP_NAMESPACE;

const std::u16string* VXLIFFElement::Attribute(std::u16string_view key) const {
  for (const auto& [each, value] : attributes)
    if (each == key) return &value;
  return nullptr;
}

const VXLIFFElement* VXLIFFElement::FirstChild(std::u16string_view key) const {
  for (const VXLIFFElement& child : children)
    if (child.name == key) return &child;
  return nullptr;
}

std::u16string_view XLIFFLocalName(std::u16string_view name) {
  const size_t colon = name.find(u':');
  return colon == std::u16string_view::npos ? name : name.substr(colon + 1);
}

namespace {

bool IsBlank(std::u16string_view text) {
  return text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
}

struct StopReading {};

class XLIFFReader : public xc::DefaultHandler {
 public:
  explicit XLIFFReader(VXLIFFElement& root) : fRoot(root) {}

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const xc::Attributes& attrs) override {
    VXLIFFElement* element;
    if (fStack.empty()) {
      fHasRoot = true;
      element = &fRoot;
    } else {
      if (sLONG(fStack.size()) > VValueBag::kMaxDepth) throw StopReading();
      element = &fStack.back()->children.emplace_back();
    }
    element->name = qname;
    element->attributes.reserve(attrs.getLength());
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) element->attributes.emplace_back(attrs.getQName(i), attrs.getValue(i));
    fStack.push_back(element);
  }

  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override {
    VXLIFFElement& element = *fStack.back();
    element.hasText = element.children.empty() ? !element.text.empty() : !IsBlank(element.text);
    if (!element.hasText) element.text.clear();
    fStack.pop_back();
  }

  void characters(const XMLCh* chars, const XMLSize_t length) override {
    if (!fStack.empty()) fStack.back()->text.append(chars, length);
  }

  xc::InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override {
    return new xc::MemBufInputSource(reinterpret_cast<const XMLByte*>(""), 0, systemId ? systemId : u"");
  }
  void error(const xc::SAXParseException&) override { fFailed = true; }
  void fatalError(const xc::SAXParseException&) override { throw StopReading(); }

  bool Succeeded() const { return fHasRoot && !fFailed; }

 private:
  VXLIFFElement& fRoot;
  std::vector<VXLIFFElement*> fStack;
  bool fHasRoot = false;
  bool fFailed = false;
};

bool ReadXLIFF(const std::string& data, VXLIFFElement& root) {
  InitXercesOnce();
  xc::SecurityManager security;
  std::unique_ptr<xc::SAX2XMLReader> parser = NewSafeSAXReader(security);
  XLIFFReader reader(root);
  parser->setContentHandler(&reader);
  parser->setErrorHandler(&reader);
  parser->setEntityResolver(&reader);
  xc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(data.data()), XMLSize_t(data.size()), u"texts.xlf");
  try {
    parser->parse(source);
  } catch (const StopReading&) {
    return false;
  } catch (const xc::XMLException&) {
    return false;
  } catch (const xc::SAXException&) {
    return false;
  }
  return reader.Succeeded();
}

}  // namespace

std::shared_ptr<const VXLIFFElement> ReadXLIFFOnce(const std::string& path, std::string data) {
  static std::mutex lock;
  // The digest of the bytes read, not the bytes: the shipped files would be held twice.
  static std::map<std::string, std::pair<VXLIFFBytesDigest, std::shared_ptr<const VXLIFFElement>>> read;
  const VXLIFFBytesDigest digest = DigestXLIFFBytes(data);
  {
    std::lock_guard guard(lock);
    auto it = read.find(path);
    if (it != read.end() && it->second.first == digest) return it->second.second;
  }
  std::shared_ptr<const VXLIFFElement> document = FindInXLIFFTables(digest);
  if (!document) {
    auto parsed = std::make_shared<VXLIFFElement>();
    if (!ReadXLIFF(data, *parsed) || parsed->name != u"xliff") return nullptr;
    document = std::move(parsed);
  }
  std::lock_guard guard(lock);
  read[path] = {digest, document};
  return document;
}

}  // namespace nexa
