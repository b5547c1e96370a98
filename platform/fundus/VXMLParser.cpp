#include "platform/fundus/VXMLParser.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/fundus/XercesSAXReader.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace nexa {

namespace {

namespace xc = xercesc;

struct StopXMLParse {};

class NoEntity : public xc::MemBufInputSource {
 public:
  explicit NoEntity(const XMLCh* systemId) : xc::MemBufInputSource(reinterpret_cast<const XMLByte*>(""), 0, systemId ? systemId : u"") {}
};

class HandlerStack : public xc::DefaultHandler {
 public:
  explicit HandlerStack(IXMLHandler* root) { fStack.push_back({root, {}}); }

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const xc::Attributes& attrs) override {
    if (fStack.size() > 256) Fail("elements nested too deeply");
    FlushText();
    IXMLHandler* parent = fStack.back().handler;
    IXMLHandler* child = parent ? parent->StartElement(VString(qname)) : nullptr;
    if (child)
      for (XMLSize_t i = 0; i < attrs.getLength(); ++i) child->SetAttribute(VString(attrs.getQName(i)), VString(attrs.getValue(i)));
    fStack.push_back({child, {}});
  }
  void endElement(const XMLCh*, const XMLCh*, const XMLCh* qname) override {
    FlushText();
    if (fStack.back().handler) fStack.back().handler->EndElement(VString(qname));
    fStack.pop_back();
  }
  void characters(const XMLCh* chars, const XMLSize_t length) override {
    if (fStack.back().handler) fStack.back().text.append(chars, length);
  }
  xc::InputSource* resolveEntity(const XMLCh*, const XMLCh* systemId) override { return new NoEntity(systemId); }
  void error(const xc::SAXParseException& e) override { Record(e); }
  void fatalError(const xc::SAXParseException& e) override {
    Record(e);
    throw StopXMLParse();
  }
  [[noreturn]] void Fail(const char* message) {
    if (fError.IsEmpty()) fError = VString(message);
    throw StopXMLParse();
  }
  const VString& GetError() const { return fError; }

 private:
  struct Level {
    IXMLHandler* handler;
    std::u16string text;
  };
  void FlushText() {
    Level& level = fStack.back();
    if (level.handler && !level.text.empty()) level.handler->SetText(VString(std::u16string_view(level.text)));
    level.text.clear();
  }
  void Record(const xc::SAXParseException& e) {
    if (!fError.IsEmpty()) return;
    fError = VString("line ");
    fError.AppendLong8(sLONG8(e.getLineNumber()));
    fError.AppendCString(": ");
    fError.AppendString(VString(e.getMessage()));
  }
  std::vector<Level> fStack;
  VString fError;
};

}  // namespace

void InitXercesOnce() {
  // Every reader of the program starts the library here, once, on whichever thread reads XML
  // first: starts read no XML through it, and it cannot be started on two threads at once.
  static std::once_flag once;
  std::call_once(once, [] { xc::XMLPlatformUtils::Initialize(); });
}

std::unique_ptr<xc::SAX2XMLReader> NewSafeSAXReader(xc::SecurityManager& security) {
  std::unique_ptr<xc::SAX2XMLReader> parser(xc::XMLReaderFactory::createXMLReader());
  parser->setFeature(xc::XMLUni::fgSAX2CoreNameSpaces, false);
  parser->setFeature(xc::XMLUni::fgSAX2CoreValidation, false);
  parser->setFeature(xc::XMLUni::fgXercesLoadExternalDTD, false);
  parser->setFeature(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
  security.setEntityExpansionLimit(10000);
  parser->setProperty(xc::XMLUni::fgXercesSecurityManager, &security);
  return parser;
}

VError VXMLParser::Parse(const void* data, size_t size, IXMLHandler* handler, VString* outError) {
  InitXercesOnce();
  if (outError) outError->Clear();
  xc::MemBufInputSource source(static_cast<const XMLByte*>(data), XMLSize_t(size), u"document.xml");
  xc::SecurityManager security;
  std::unique_ptr<xc::SAX2XMLReader> parser = NewSafeSAXReader(security);
  HandlerStack stack(handler);
  parser->setContentHandler(&stack);
  parser->setErrorHandler(&stack);
  parser->setEntityResolver(&stack);
  VString message;
  bool failed = false;
  try {
    parser->parse(source);
  } catch (const StopXMLParse&) {
    failed = true;
  } catch (const xc::XMLException& e) {
    failed = true;
    message = VString(e.getMessage());
  } catch (const xc::SAXException& e) {
    failed = true;
    message = VString(e.getMessage());
  }
  if (!stack.GetError().IsEmpty()) message = stack.GetError();
  if (!failed && message.IsEmpty()) return VE_OK;
  if (outError) *outError = message.IsEmpty() ? VString("not an XML document") : message;
  return VE_XML_PARSE;
}

VError VXMLParser::ParseFile(const std::string& path, IXMLHandler* handler, VString* outError) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return VE_FILE_NOT_FOUND;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return VE_FILE_CANNOT_READ;
  return Parse(bytes.data(), bytes.size(), handler, outError);
}

}  // namespace nexa
