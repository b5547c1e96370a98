#pragma once
// An XML document parsed from memory with Xerces-C, kept for walking its DOM. No validation and
// no outside entities: the documents read this way are the program's own files.
#include <memory>
#include <string_view>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

namespace nexa {

class VXMLDocument : public VObject {
 public:
  VXMLDocument();
  ~VXMLDocument() override;

  bool Parse(const void* data, size_t size);
  // Null until a parse succeeded.
  const xercesc::DOMElement* GetRootElement() const;
  // The parsed document, to change in place (null until a parse succeeded).
  xercesc::DOMDocument* GetDocument();

  static VString ToVString(const XMLCh* text);
  static std::u16string_view LocalName(const xercesc::DOMNode* node);
  static const xercesc::DOMElement* FirstChildElement(const xercesc::DOMElement* parent,
                                                      std::u16string_view name);

 private:
  std::unique_ptr<xercesc::XercesDOMParser> fParser;
};

}  // namespace nexa
