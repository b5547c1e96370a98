#include "xml/XMLQzSaxWriter.h"

#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/XMLChar.hpp>

#include "xml/XMLStrings.h"

using nexa::sWORD;
using nexa::VString;
using namespace xercesc;

class MyXMLFormatTarget : public XMLFormatTarget {
 public:
  explicit MyXMLFormatTarget(XMLQzSaxWriter& writer) : fWriter(writer) {}

  // Bytes with no document bound have nowhere to go and are dropped.
  void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter* const) override {
    nexa::VFileDesc* document = fWriter.GetFileDesc();
    if (!document || count == 0) return;
    if (document->PutData(bytes, count) != nexa::VE_OK) ThrowXML(XMLPlatformUtilsException, XMLExcepts::File_CouldNotWriteToFile);
  }

 private:
  XMLQzSaxWriter& fWriter;
};

XMLQzSaxWriter::XMLQzSaxWriter(nexa::sLONG documentReference, const VXMLSettings& settings)
    : fSettings(settings), fIndentUnit("   "), fDocumentReference(documentReference) {
  fTarget = std::make_unique<MyXMLFormatTarget>(*this);
  try {
    static const XMLCh kVersion[] = {chDigit_1, chPeriod, chDigit_0, chNull};
    fFormatter = std::make_unique<XMLFormatter>(XMLText(fSettings.encoding), kVersion, fTarget.get(),
                                                XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef);
  } catch (...) {
    fFormatter.reset();
    fOK = false;
  }
}

XMLQzSaxWriter::~XMLQzSaxWriter() = default;

void XMLQzSaxWriter::WriteText(const VString& text, bool escaped) {
  if (fFormatter && fOK && !text.IsEmpty()) {
    try {
      fFormatter->formatBuf(XMLText(text), XMLSize_t(text.GetLength()),
                            escaped ? XMLFormatter::StdEscapes : XMLFormatter::NoEscapes);
    } catch (...) {
      fOK = false;
    }
  }
  fAtLineStart = false;
}

void XMLQzSaxWriter::WriteLineBreak() {
  if (!fSettings.indentation) return;
  WriteText(VString("\r\n"));
  fAtLineStart = true;
}

void XMLQzSaxWriter::WriteIndent() {
  for (nexa::sLONG i = 0; i < fLevel; ++i) WriteText(fIndentUnit);
}

void XMLQzSaxWriter::CloseStartTag(bool lineBreak) {
  if (!fStartTagOpen) return;
  fStartTagOpen = false;
  WriteText(VString(">"));
  if (lineBreak) WriteLineBreak();
}

void XMLQzSaxWriter::WriteByteOrderMark(int width) {
  static const unsigned char kUtf32[] = {0xFF, 0xFE, 0x00, 0x00}, kUtf16[] = {0xFF, 0xFE}, kUtf8[] = {0xEF, 0xBB, 0xBF};
  if (!fDocument) return;
  nexa::VError err = width == 4   ? fDocument->PutData(kUtf32, 4)
                     : width == 2 ? fDocument->PutData(kUtf16, 2)
                                  : fDocument->PutData(kUtf8, 3);
  if (err != nexa::VE_OK) fOK = false;
}

void XMLQzSaxWriter::StartDocument() {
  const VString& encoding = fSettings.encoding;
  auto is = [&](const char* name) { return encoding.EqualToString(VString(name), false); };
  if (is("UTF-8"))
    WriteByteOrderMark(3);
  else if (is("UTF-16"))
    WriteByteOrderMark(2);
  else if (is("UTF-32") || is("UCS4") || is("UCS-4") || is("UCS_4"))
    WriteByteOrderMark(4);
  VString declaration("<?xml version=\"1.0\" encoding=\"");
  declaration.AppendString(encoding).AppendUniChar('"');
  if (fSettings.standalone) declaration.AppendCString(" standalone=\"yes\"");
  declaration.AppendCString("?>");
  WriteText(declaration);
  WriteLineBreak();
}

sWORD XMLQzSaxWriter::StartElement(const VString& name, const XMLAttributePairs& attributes, sWORD pairError) {
  CloseStartTag(true);
  if (!XMLChar1_0::isValidName(XMLText(name))) return -9918;
  fStartTagOpen = true;
  fElements.push_back(name);
  WriteIndent();
  VString pending("<");
  pending.AppendString(name);
  sWORD error = 0;
  for (const auto& [attribute, value] : attributes) {
    if (attribute.IsEmpty()) {
      error = -9923;
      break;
    }
    pending.AppendUniChar(' ').AppendString(attribute).AppendCString("=\"");
    WriteText(pending);
    WriteText(value, true);
    pending = VString("\"");
  }
  WriteText(pending);
  if (fSettings.indentation) ++fLevel;
  return error != 0 ? error : pairError;
}

sWORD XMLQzSaxWriter::EndElement() {
  if (fElements.empty()) return -9916;
  VString name = fElements.back();
  fElements.pop_back();
  if (fSettings.indentation) --fLevel;
  if (fStartTagOpen) {
    WriteText(VString("/>"));
    fStartTagOpen = false;
  } else {
    if (fAtLineStart) WriteIndent();
    VString tag("</");
    tag.AppendString(name).AppendUniChar('>');
    WriteText(tag);
  }
  WriteLineBreak();
  return fOK ? 0 : -36;
}

void XMLQzSaxWriter::WriteCharacters(const VString& text, bool escaped) {
  CloseStartTag(false);
  WriteText(text, escaped);
}

void XMLQzSaxWriter::WriteCData(const VString& text) {
  CloseStartTag(false);
  WriteText(VString("<![CDATA["));
  WriteText(text);
  WriteText(VString("]]>"));
}

void XMLQzSaxWriter::WriteComment(const VString& text) {
  CloseStartTag(true);
  if (!fAtLineStart) WriteLineBreak();
  if (fSettings.indentation) ++fLevel;
  WriteIndent();
  VString comment("<!--");
  comment.AppendString(text).AppendCString("-->");
  WriteText(comment);
  WriteLineBreak();
  if (fSettings.indentation) --fLevel;
}

void XMLQzSaxWriter::WriteProcessingInstruction(const VString& text) {
  CloseStartTag(true);
  VString instruction("<?");
  instruction.AppendString(text).AppendCString("?>");
  WriteText(instruction);
  WriteLineBreak();
}

void XMLQzSaxWriter::WriteDoctype(const VString& text) {
  CloseStartTag(true);
  VString doctype("<!DOCTYPE ");
  doctype.AppendString(text).AppendUniChar('>');
  WriteText(doctype);
  WriteLineBreak();
}
