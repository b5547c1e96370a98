#pragma once
// Reading an XML document element by element: each element's handler gives the handler of each
// of its children (none: the child is skipped with all it holds) and receives its attributes and
// text. Nothing outside the document is fetched (external entities and DTDs read as empty).
#include <string>

#include "platform/fundus/VString.h"

namespace nexa {

class IXMLHandler {
 public:
  virtual ~IXMLHandler() = default;
  // The handler of a child element, or null to skip it; not owned by the parser (it must live
  // until the parse ends).
  virtual IXMLHandler* StartElement(const VString& elementName) { (void)elementName; return nullptr; }
  virtual void SetAttribute(const VString& name, const VString& value) { (void)name; (void)value; }
  virtual void SetText(const VString& text) { (void)text; }
  virtual void EndElement(const VString& elementName) { (void)elementName; }
};

class VXMLParser {
 public:
  // The document's root element goes to handler->StartElement. VE_XML_PARSE when the text is not
  // well-formed XML (*outError says where), VE_FILE_NOT_FOUND / VE_FILE_CANNOT_READ for a file.
  static VError Parse(const void* data, size_t size, IXMLHandler* handler, VString* outError = nullptr);
  static VError ParseFile(const std::string& path, IXMLHandler* handler, VString* outError = nullptr);
};

}  // namespace nexa
