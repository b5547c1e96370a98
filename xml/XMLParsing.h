#pragma once
// Building DOM documents from XML text: the parser set-up, the error handler that keeps the last
// problem, and the resolver that decides which outside resources a document may load.
//
// Safety: a document never makes the program fetch anything. External entities and DTDs resolve
// to nothing (their references expand to no text), network identifiers are never opened, and
// entity expansion and element depth are bounded, so a "billion laughs" document is refused with
// a parse error. Only the grammar a method names, and local schema files, are read.
#include <memory>
#include <string>

#include <xercesc/dom/DOMErrorHandler.hpp>

#include "platform/fundus/VFilePath.h"
#include "platform/tagwork/XercesLimits.h"
#include "xml/XMLMgr.h"

class DOMQzImplErrorHandler : public xercesc::DOMErrorHandler {
 public:
  bool handleError(const xercesc::DOMError& error) override;
  // "message : line N, column M."
  nexa::VString FormatProblem() const;

  nexa::VString fMessage;
  nexa::sLONG fColumn = 0;
  nexa::sLONG fLine = 0;
  nexa::sLONG fSeverity = 0;  // 0 nothing; 2 warning, 3 error, 4 fatal error
};

struct XMLParseSource {
  // Exactly one of the three: bytes (the parser finds their encoding), a text, or a file.
  std::string bytes;
  nexa::VString text;
  nexa::VFilePath file;
  enum Kind { kBytes, kText, kFile } kind = kBytes;
};

struct XMLValidation {
  bool validate = false;
  nexa::VFilePath grammar;  // a ".dtd" or ".xsd" file the method names; empty for the document's own
  nexa::VFilePath resourcesFolder;  // where relative local schemas are also looked for
};

struct XMLParseResult {
  XMLQzDoc* doc = nullptr;  // registered with the manager; null when not kept
  nexa::VString problem;    // the formatted first error when not kept
};

XMLParseResult ParseXMLDocument(const XMLParseSource& source, const XMLValidation& validation);
// The same parse into a record not registered with the manager; null with the formatted problem.
std::unique_ptr<XMLQzDoc> ParseXMLTree(const XMLParseSource& source, const XMLValidation& validation,
                                       nexa::VString& problem);
// The same parse, without validation, for a document used once and not registered with the
// manager (safe on any thread): the caller releases it. Null with the formatted problem.
xercesc::DOMDocument* ParseXMLDocumentAlone(const XMLParseSource& source, nexa::VString& problem);

// False when the entity references of the document's bytes would expand past the parser's limit
// (or an entity refers to itself): checked before any parser sees them.
bool XMLEntitiesWithinLimit(const std::string& bytes);

// Parses the text as a sequence of nodes and inserts copies of them into the target before the
// given child (appended when null). False when the text holds no node or is not well formed.
bool ParseFragmentInto(const nexa::VString& text, XMLQzDoc& doc, xmlNode* target, xmlNode* before);

// The node as XML: the root element (or the document) writes the whole document. Bytes in the
// encoding, led by a byte-order mark for the Unicode encodings; or text, without one.
bool SerialiseToBytes(const XMLQzDoc& doc, const xmlNode* node, bool indentation, const nexa::VString& encoding,
                      std::string& out);
bool SerialiseToText(const XMLQzDoc& doc, const xmlNode* node, bool indentation, nexa::VString& out);
// The parser library's own serializer, which the tree's writer hands what it leaves over (and
// against which that writer is checked).
bool SerialiseWithLibraryToBytes(xercesc::DOMNode* node, bool indentation, const nexa::VString& encoding,
                                 std::string& out);
bool SerialiseWithLibraryToText(xercesc::DOMNode* node, bool indentation, nexa::VString& out);
