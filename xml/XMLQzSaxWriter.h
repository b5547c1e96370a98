#pragma once
// Writing an XML document piece by piece into a document the language opened: the writer keeps
// the open elements, places line breaks and indentation, escapes texts, and the parser library's
// formatter turns the characters into the document's encoding at its current position.
#include <memory>
#include <utility>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "platform/fundus/VFileDesc.h"
#include "xml/VXMLSettings.h"

XERCES_CPP_NAMESPACE_BEGIN
class XMLFormatter;
XERCES_CPP_NAMESPACE_END

class MyXMLFormatTarget;

using XMLAttributePairs = std::vector<std::pair<nexa::VString, nexa::VString>>;

class XMLQzSaxWriter {
 public:
  XMLQzSaxWriter(nexa::sLONG documentReference, const VXMLSettings& settings);
  ~XMLQzSaxWriter();
  XMLQzSaxWriter(const XMLQzSaxWriter&) = delete;
  XMLQzSaxWriter& operator=(const XMLQzSaxWriter&) = delete;

  // The document file of the running command; null between commands.
  void Bind(nexa::VFileDesc* document) { fDocument = document; }
  nexa::VFileDesc* GetFileDesc() const { return fDocument; }

  void WriteText(const nexa::VString& text, bool escaped = false);
  void WriteLineBreak();
  void WriteIndent();
  void CloseStartTag(bool lineBreak);
  void WriteByteOrderMark(int width);

  void StartDocument();
  // The element's start tag with its attributes, left open. `pairError` is the error that ended
  // the reading of the pairs (0 when all were read): the pairs before it are written. Gives 0,
  // -9918 for an invalid name, -9923 for an empty attribute name, or `pairError`.
  nexa::sWORD StartElement(const nexa::VString& name, const XMLAttributePairs& attributes, nexa::sWORD pairError = 0);
  // 0, -9916 without an open element, -36 once a write failed.
  nexa::sWORD EndElement();
  void WriteCharacters(const nexa::VString& text, bool escaped);
  void WriteCData(const nexa::VString& text);
  void WriteComment(const nexa::VString& text);
  void WriteProcessingInstruction(const nexa::VString& text);
  void WriteDoctype(const nexa::VString& text);

  VXMLSettings& GetSettings() { return fSettings; }
  bool IsOK() const { return fOK; }
  size_t CountOpenElements() const { return fElements.size(); }
  nexa::sLONG GetDocumentReference() const { return fDocumentReference; }

 private:
  VXMLSettings fSettings;
  nexa::VString fIndentUnit;
  nexa::sLONG fDocumentReference;
  nexa::sLONG fLevel = 0;
  bool fStartTagOpen = false;
  bool fAtLineStart = false;
  bool fOK = true;
  std::vector<nexa::VString> fElements;
  std::unique_ptr<MyXMLFormatTarget> fTarget;
  std::unique_ptr<xercesc::XMLFormatter> fFormatter;
  nexa::VFileDesc* fDocument = nullptr;
};
