#pragma once
// The one way SOAP messages (requests the server reads, answers the client reads) are parsed:
// namespaces on, no validation, no document type or outside entity fetched, entity expansion
// bounded.
#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class XercesDOMParser;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

// The limits object must outlive the parse.
void ConfigureSOAPParser(xercesc::XercesDOMParser& parser, xercesc::SecurityManager& limits);
// Parses the bytes so, refusing a document type and nesting deeper than the limit; the complaint
// (naming `what`, "request" for instance), or empty when the document is sound. With an encoding
// the bytes are read in it whatever their declaration says (a text already decoded).
std::string ParseSOAPXML(xercesc::XercesDOMParser& parser, const std::string& bytes, const char* what,
                         const char16_t* encoding = nullptr);
