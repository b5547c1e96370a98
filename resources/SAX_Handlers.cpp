#include "resources/SAX_Handlers.h"

XML_Handlers* XML_Handlers::StartElement(const nexa::VString&) { return nullptr; }

void XML_Handlers::Characters(const XMLCh*, XMLSize_t) {}

// Handlers left by a document cut short go too, not only the top.
SAX_Handlers::~SAX_Handlers() {
  while (fTop) {
    XML_Handlers* parent = fTop->GetParent();
    delete fTop;
    fTop = parent;
  }
}

void SAX_Handlers::PushHandler(XML_Handlers* handler) {
  if (!handler) return;
  handler->SetParent(fTop);
  fTop = handler;
}

void SAX_Handlers::startElement(const XMLCh* name, xercesc::AttributeList&) {
  if (!fTop) return;
  XML_Handlers* child = fTop->StartElement(nexa::VString(reinterpret_cast<const nexa::UniChar*>(name)));
  PushHandler(child ? child : new XML_Handlers);
}

void SAX_Handlers::endElement(const XMLCh*) {
  if (!fTop) return;
  XML_Handlers* parent = fTop->GetParent();
  delete fTop;
  fTop = parent;
}

void SAX_Handlers::characters(const XMLCh* chars, XMLSize_t length) {
  if (fTop) fTop->Characters(chars, length);
}

void SAX_Handlers::resetDocument() {
  while (fTop && fTop->GetParent()) {
    XML_Handlers* parent = fTop->GetParent();
    delete fTop;
    fTop = parent;
  }
}
