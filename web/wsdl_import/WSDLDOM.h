#pragma once
// The DOM walks of the WSDL import: descendants by namespace and local name, attributes and
// texts as UTF-8.
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

constexpr const char* kWSDLNamespace = "http://schemas.xmlsoap.org/wsdl/";
constexpr const char* kWSDLSOAPNamespace = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr const char* kWSDLSchemaNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char* kWSDLEncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* kWSDLXMLNSNamespace = "http://www.w3.org/2000/xmlns/";

std::string WSDLText(const XMLCh* text);
// Every descendant element of that namespace and local name, in document order.
std::vector<const xercesc::DOMElement*> WSDLDescendants(const xercesc::DOMElement* element, const char* ns,
                                                        const char* localName);
// The direct children of that namespace and local name.
std::vector<const xercesc::DOMElement*> WSDLChildren(const xercesc::DOMElement* element, const char* ns,
                                                     const char* localName);
std::string WSDLAttribute(const xercesc::DOMElement* element, const char* name);
std::string WSDLAttributeNS(const xercesc::DOMElement* element, const char* ns, const char* name);
// The text of the first descendant of that name whose first child is a text node.
std::string WSDLFirstChildText(const xercesc::DOMElement* element, const char* ns, const char* localName);
bool WSDLEqualNoCase(const std::string& a, const std::string& b);
