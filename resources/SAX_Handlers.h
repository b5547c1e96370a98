#pragma once
// A stack of element handlers over a Xerces-C SAX1 parser: each open element has its handler,
// which chooses the handlers of its children and receives its character data. An element whose
// handler is refused gets a plain XML_Handlers, so its whole subtree is ignored while starts and
// ends stay balanced. Attributes are not forwarded. Errors are not thrown from here: readers that
// report them override warning, error and fatalError.
#include <xercesc/sax/HandlerBase.hpp>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class XML_Handlers : public nexa::VObject {
 public:
  explicit XML_Handlers(XML_Handlers* parent = nullptr) : fParent(parent) {}
  ~XML_Handlers() override = default;  // the parent is not touched

  // The handler of a child element (new, owned by the stack), or null to ignore it.
  virtual XML_Handlers* StartElement(const nexa::VString& name);
  virtual void Characters(const XMLCh* chars, XMLSize_t count);

  XML_Handlers* GetParent() const { return fParent; }
  void SetParent(XML_Handlers* parent) { fParent = parent; }

 private:
  XML_Handlers* fParent;
};

class SAX_Handlers : public nexa::VObject, public xercesc::HandlerBase {
 public:
  SAX_Handlers() = default;
  ~SAX_Handlers() override;  // deletes what is left on the stack

  // The owner puts the root handler on the stack before parsing (owned by the stack).
  void PushHandler(XML_Handlers* handler);
  XML_Handlers* GetTop() const { return fTop; }

  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;
  void endElement(const XMLCh* name) override;
  void characters(const XMLCh* chars, XMLSize_t length) override;
  void resetDocument() override;
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException&) override {}
  void fatalError(const xercesc::SAXParseException&) override {}

 private:
  XML_Handlers* fTop = nullptr;
};
