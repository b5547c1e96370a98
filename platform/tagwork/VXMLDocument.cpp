#include "platform/tagwork/VXMLDocument.h"
#include "platform/tagwork/XercesLimits.h"
#include "platform/fundus/XercesSAXReader.h"

#include <mutex>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace nexa {

VXMLDocument::VXMLDocument() { InitXercesOnce(); }

VXMLDocument::~VXMLDocument() = default;

bool VXMLDocument::Parse(const void* data, size_t size) {
  auto parser = std::make_unique<xercesc::XercesDOMParser>();
  parser->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
  parser->setDoNamespaces(true);
  parser->setLoadExternalDTD(false);
  parser->setDisableDefaultEntityResolution(true);
  parser->setSecurityManager(&GetXMLSecurityManager());
  xercesc::HandlerBase errors;
  parser->setErrorHandler(&errors);
  xercesc::MemBufInputSource source(static_cast<const XMLByte*>(data), size, "memory");
  try {
    parser->parse(source);
  } catch (...) {
    return false;
  }
  parser->setErrorHandler(nullptr);
  if (parser->getErrorCount() != 0 || !parser->getDocument() ||
      !parser->getDocument()->getDocumentElement() || IsNestedTooDeep(parser->getDocument()))
    return false;
  fParser = std::move(parser);
  return true;
}

const xercesc::DOMElement* VXMLDocument::GetRootElement() const {
  return fParser ? fParser->getDocument()->getDocumentElement() : nullptr;
}

xercesc::DOMDocument* VXMLDocument::GetDocument() { return fParser ? fParser->getDocument() : nullptr; }

VString VXMLDocument::ToVString(const XMLCh* text) {
  return text ? VString(std::u16string_view(text)) : VString();
}

std::u16string_view VXMLDocument::LocalName(const xercesc::DOMNode* node) {
  const XMLCh* local = node->getLocalName();
  return std::u16string_view(local ? local : node->getNodeName());
}

const xercesc::DOMElement* VXMLDocument::FirstChildElement(const xercesc::DOMElement* parent,
                                                   std::u16string_view name) {
  for (const xercesc::DOMNode* n = parent->getFirstChild(); n; n = n->getNextSibling())
    if (n->getNodeType() == xercesc::DOMNode::ELEMENT_NODE && LocalName(n) == name)
      return static_cast<const xercesc::DOMElement*>(n);
  return nullptr;
}
}  // namespace nexa
