#pragma once
// An XML document parsed from memory, kept for walking from its root element. No validation
// and no outside entities: the documents read this way are the program's own resource files.
#include <memory>
#include <xercesc/dom/DOMElement.hpp>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
XERCES_CPP_NAMESPACE_END

class VXmlPrefs : public nexa::VObject {
 public:
  VXmlPrefs();
  ~VXmlPrefs() override;

  bool Parse(const void* data, size_t size);
  // Null until a parse succeeded.
  const xercesc::DOMElement* GetRootElement() const;

  // Helpers for walking the document.
  static nexa::VString ToVString(const XMLCh* text);
  static std::u16string_view LocalName(const xercesc::DOMNode* node);
  static const xercesc::DOMElement* FirstChildElement(const xercesc::DOMElement* parent,
                                                      std::u16string_view name);

 private:
  std::unique_ptr<xercesc::XercesDOMParser> fParser;
};
