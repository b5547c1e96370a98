#include "resources/VXmlPrefs.h"

#include <mutex>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

using namespace nexa;
namespace xc = xercesc;

VXmlPrefs::VXmlPrefs() {
  static std::once_flag once;
  std::call_once(once, [] { xc::XMLPlatformUtils::Initialize(); });
}

VXmlPrefs::~VXmlPrefs() = default;

bool VXmlPrefs::Parse(const void* data, size_t size) {
  auto parser = std::make_unique<xc::XercesDOMParser>();
  parser->setValidationScheme(xc::XercesDOMParser::Val_Never);
  parser->setDoNamespaces(true);
  parser->setLoadExternalDTD(false);
  parser->setDisableDefaultEntityResolution(true);
  xc::HandlerBase errors;
  parser->setErrorHandler(&errors);
  xc::MemBufInputSource source(static_cast<const XMLByte*>(data), size, "memory");
  try {
    parser->parse(source);
  } catch (...) {
    return false;
  }
  parser->setErrorHandler(nullptr);
  if (parser->getErrorCount() != 0 || !parser->getDocument() ||
      !parser->getDocument()->getDocumentElement())
    return false;
  fParser = std::move(parser);
  return true;
}

const xc::DOMElement* VXmlPrefs::GetRootElement() const {
  return fParser ? fParser->getDocument()->getDocumentElement() : nullptr;
}

VString VXmlPrefs::ToVString(const XMLCh* text) {
  return text ? VString(std::u16string_view(text)) : VString();
}

std::u16string_view VXmlPrefs::LocalName(const xc::DOMNode* node) {
  const XMLCh* local = node->getLocalName();
  return std::u16string_view(local ? local : node->getNodeName());
}

const xc::DOMElement* VXmlPrefs::FirstChildElement(const xc::DOMElement* parent,
                                                   std::u16string_view name) {
  for (const xc::DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling())
    if (n->getNodeType() == xc::DOMNode::ELEMENT_NODE && LocalName(n) == name)
      return static_cast<const xc::DOMElement*>(n);
  return nullptr;
}
