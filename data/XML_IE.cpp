#include "data/XML_IE.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/IE_Settings.h"
#include "database/TableProxyHelpers.h"
#include "language/values/QzLanguageHooks.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/tagwork/XercesLimits.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzStringLists.h"
#include "runtime/VErrorQz_generic.h"
#include "xml/XMLLibraries.h"
#include "xml/XSLTCommands.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

VString XMLIEText(const XMLCh* text) {
  VString out;
  if (text) out.AppendUniChars(reinterpret_cast<const nexa::UniChar*>(text), sLONG(xc::XMLString::stringLen(text)));
  return out;
}

// Outside entities never make the import open what the document names: each reads as empty, or,
// when validating with an alternate DTD, as that local file the settings name.
class XMLIEEntityRefusal : public xc::XMLEntityResolver {
 public:
  xc::InputSource* resolveEntity(xc::XMLResourceIdentifier* identifier) override {
    if (!fAlternateDTD.empty()) {
      return new xc::LocalFileInputSource(reinterpret_cast<const XMLCh*>(fAlternateDTD.c_str()));
    }
    static const XMLByte kNothing[] = {0};
    static const XMLCh kEmpty[] = {xc::chLatin_e, xc::chNull};
    const XMLCh* systemId = identifier ? identifier->getSystemId() : nullptr;
    return new xc::MemBufInputSource(kNothing, 0, systemId && *systemId ? systemId : kEmpty, false);
  }
  std::u16string fAlternateDTD;
};

// Knows whether the document began with an XML declaration.
class XMLIEParser : public xc::SAXParser {
 public:
  void XMLDecl(const XMLCh* const version, const XMLCh* const encoding, const XMLCh* const standalone,
               const XMLCh* const actual) override {
    fDeclarationSeen = true;
    xc::SAXParser::XMLDecl(version, encoding, standalone, actual);
  }
  bool fDeclarationSeen = false;
};

// Depth 1 is the root, 2 the records, 3 their fields; text deeper down is ignored.
class XMLIEHandlers : public xc::HandlerBase {
 public:
  explicit XMLIEHandlers(XML_IE& engine) : fEngine(engine) {}
  void Reset() {
    fDepth = 0;
    fResultDocument = fInRecord = fInField = false;
    fErrorFlag = 0;
    fErrorLine = 0;
    fMessage.Clear();
  }
  void startElement(const XMLCh* const name, xc::AttributeList&) override {
    ++fDepth;
    if (fDepth == 1) {
      fResultDocument = XMLIEText(name) == VString("FMPDSORESULT");
    } else if (fDepth == 2) {
      fInRecord = !fResultDocument || XMLIEText(name) == VString("ROW");
      if (fInRecord) fEngine.StartRecordElement();
    } else if (fDepth == 3 && fInRecord) {
      fInField = true;
      fText.Clear();
    }
  }
  void endElement(const XMLCh* const name) override {
    if (fDepth == 3 && fInField) {
      fInField = false;
      fEngine.EndFieldElement(XMLIEText(name).ToUTF8(), fText);
    } else if (fDepth == 2 && fInRecord) {
      fInRecord = false;
      fEngine.EndRecordElement();
    }
    --fDepth;
  }
  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    if (fDepth == 3 && fInField) fText.AppendUniChars(reinterpret_cast<const nexa::UniChar*>(chars), sLONG(length));
  }
  // Problems are noted, never thrown: the step loop stops on them.
  void warning(const xc::SAXParseException&) override {}
  void error(const xc::SAXParseException& e) override { Note(1, e); }
  void fatalError(const xc::SAXParseException& e) override { Note(2, e); }

  sLONG fDepth = 0;
  int fErrorFlag = 0;  // 0 none, 1 error, 2 fatal error
  sLONG fErrorLine = 0;
  VString fMessage;

 private:
  // "message : line N, column M."
  void Note(int flag, const xc::SAXParseException& e) {
    if (fErrorFlag != 0) return;
    fErrorFlag = flag;
    fErrorLine = sLONG(e.getLineNumber());
    fMessage = XMLIEText(e.getMessage());
    fMessage.AppendCString(" : ").AppendString(IEListText(440, 10, "line")).AppendCString(" ");
    fMessage.AppendLong(sLONG(e.getLineNumber()));
    fMessage.AppendCString(", ").AppendString(IEListText(440, 14, "column")).AppendCString(" ");
    fMessage.AppendLong(sLONG(e.getColumnNumber()));
    fMessage.AppendCString(".");
  }

  XML_IE& fEngine;
  bool fResultDocument = false;
  bool fInRecord = false;
  bool fInField = false;
  VString fText;
};

bool XMLIEIsUnicodeSet(nexa::CharSet set) {
  return set == nexa::VTC_UTF_8 || (set >= nexa::VTC_UTF_16_BIGENDIAN && set <= nexa::VTC_UCS_4_SMALLENDIAN);
}

void AppendXMLEscapedUnits(std::u16string& out, const VString& text, bool attribute) {
  for (char16_t c : text.View()) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += attribute ? u"&quot;" : u"\""; break;
      case u'\'': out += attribute ? u"&apos;" : u"'"; break;
      // A reader turns a carriage return written as it is into a line feed (or, in an attribute, a
      // space): the platform's own line end would not come back.
      case u'\r': out += u"&#13;"; break;
      default:
        // XML 1.0 has no place for other control characters, nor for FFFE and FFFF.
        if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF) {
          out += u' ';
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

// One parse of the input: the parser, its handlers and the progressive scan's state.
class XMLIEParse {
 public:
  XMLIEParse(XML_IE& engine, const std::string& bytes) : fHandlers(engine) {
    fParser.setValidationScheme(xc::SAXParser::Val_Never);
    fParser.setDoNamespaces(false);
    fParser.setLoadExternalDTD(false);
    fParser.setDisableDefaultEntityResolution(true);
    fParser.setXMLEntityResolver(&fRefusal);
    fParser.setSecurityManager(&GetXMLSecurityManager());
    fParser.setDocumentHandler(&fHandlers);
    fParser.setErrorHandler(&fHandlers);
    fSource = std::make_unique<xc::MemBufInputSource>(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                                      "import", false);
  }
  void SetValidation(bool validate, const VString& alternateDTD) {
    fParser.setValidationScheme(validate ? xc::SAXParser::Val_Always : xc::SAXParser::Val_Never);
    fRefusal.fAlternateDTD = validate ? std::u16string(alternateDTD.View()) : std::u16string();
    fParser.setLoadExternalDTD(validate && !alternateDTD.IsEmpty());
  }
  // False when the scan cannot start.
  bool Start() {
    fHandlers.Reset();
    fParser.fDeclarationSeen = false;
    fEnded = false;
    try {
      if (fStarted) fParser.parseReset(fToken);
      fStarted = true;
      if (!fParser.parseFirst(*fSource, fToken)) fEnded = true;
    } catch (...) {
      return Fail();
    }
    return !fEnded || fHandlers.fErrorFlag == 0;
  }
  // One step; false at the document's end, on an error or past the nesting limit.
  bool Step() {
    if (fEnded || fHandlers.fErrorFlag != 0) return false;
    try {
      if (!fParser.parseNext(fToken)) {
        fEnded = true;
        return false;
      }
    } catch (...) {
      return Fail();
    }
    if (fHandlers.fDepth > kMaxElementDepth) {
      fHandlers.fErrorFlag = 2;
      fHandlers.fMessage = VString("The elements nest deeper than ");
      fHandlers.fMessage.AppendLong(kMaxElementDepth).AppendCString(".");
      return false;
    }
    return fHandlers.fErrorFlag == 0;
  }
  bool Ended() const { return fEnded; }
  bool DeclarationSeen() const { return fParser.fDeclarationSeen; }
  XMLIEHandlers& Handlers() { return fHandlers; }

 private:
  bool Fail() {
    if (fHandlers.fErrorFlag == 0) {
      fHandlers.fErrorFlag = 2;
      if (fHandlers.fMessage.IsEmpty()) fHandlers.fMessage = VString("The document could not be read.");
    }
    fEnded = true;
    return false;
  }

  XMLIEEntityRefusal fRefusal;
  XMLIEHandlers fHandlers;
  XMLIEParser fParser;
  std::unique_ptr<xc::MemBufInputSource> fSource;
  xc::XMLPScanToken fToken;
  bool fStarted = false;
  bool fEnded = false;
};

XML_IE::XML_IE(VDBLanguageContext* context, IE_Settings* settings) : IE(context, settings) {
  EnsureXmlLibrariesUntilExit();
}

XML_IE::~XML_IE() = default;

// --- names and character sets -------------------------------------------------------------------

VString XML_IE::MakeElementName(const VString& name, sLONG number, const char* fallback) const {
  if (!fSettings->fReplaceSpaces || name.IsEmpty()) return name;
  std::u16string units(name.View());
  for (char16_t& c : units) {
    if (c == u' ') c = u'_';
  }
  bool startsWithXML = units.size() >= 3 && std::tolower(units[0] < 128 ? int(units[0]) : 0) == 'x' &&
                       std::tolower(units[1] < 128 ? int(units[1]) : 0) == 'm' &&
                       std::tolower(units[2] < 128 ? int(units[2]) : 0) == 'l';
  if (!xc::XMLChar1_0::isFirstNameChar(units[0]) || startsWithXML) units.insert(units.begin(), u'_');
  if (!xc::XMLChar1_0::isValidName(reinterpret_cast<const XMLCh*>(units.c_str()), XMLSize_t(units.size()))) {
    VString out(fallback);
    out.AppendLong(number);
    return out;
  }
  VString out;
  out.AppendUniChars(reinterpret_cast<const nexa::UniChar*>(units.data()), sLONG(units.size()));
  return out;
}

VString XML_IE::RecordElementName() const {
  VString table;
  GetTableName(GetTableProxy(), table);
  VString name = MakeElementName(table, 1, "Table_");
  return name.IsEmpty() ? VString("Table_1") : name;
}

nexa::CharSet XML_IE::GetSettingsCharSet() const {
  // "UTF-16" is written with the mark FF FE, so little-endian.
  if (fSettings->fEncoding.EqualToString(VString("UTF-16"), false)) return nexa::VTC_UTF_16_SMALLENDIAN;
  nexa::CharSet set = IE::GetSettingsCharSet();
  return set == nexa::VTC_UNKNOWN ? nexa::VTC_UTF_8 : set;
}

VString XML_IE::GetDeclaredEncoding() const {
  // A name no set answers to would make the declaration lie (or break it): UTF-8 is written.
  if (IE::GetSettingsCharSet() == nexa::VTC_UNKNOWN &&
      !fSettings->fEncoding.EqualToString(VString("UTF-16"), false)) {
    return VString("UTF-8");
  }
  return fSettings->fEncoding;
}

// --- writing ---------------------------------------------------------------------------------

bool XML_IE::WriteEscapedText(const VString& text) {
  std::u16string units;
  AppendXMLEscapedUnits(units, text, false);
  VString escaped;
  nexa::CharSet set = GetCharSet();
  if (XMLIEIsUnicodeSet(set)) {
    escaped.AppendUniChars(reinterpret_cast<const nexa::UniChar*>(units.data()), sLONG(units.size()));
    return WriteText(escaped);
  }
  // A character the set has no code for goes as a character reference.
  auto* converters = nexa::VTextConverters::Get();
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t c = units[i];
    if (c < 0x80) {
      escaped.AppendUniChar(c);
      continue;
    }
    uint32_t code = c;
    size_t width = 1;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      code = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
      width = 2;
    }
    VString one;
    one.AppendUniChars(reinterpret_cast<const nexa::UniChar*>(units.data() + i), sLONG(width));
    std::vector<char> bytes;
    sLONG substitutions = 0;
    if (converters->ConvertFromVString(one, set, bytes, &substitutions) && substitutions == 0 && !bytes.empty()) {
      escaped.AppendString(one);
    } else {
      char reference[16];
      std::snprintf(reference, sizeof reference, "&#%u;", unsigned(code));
      escaped.AppendCString(reference);
    }
    i += width - 1;
  }
  return WriteText(escaped);
}

bool XML_IE::WriteEndOfLine() {
  if (!fSettings->fWithIndentation) return true;
  // As characters of the output set: code units in UTF-16 and UTF-32.
  switch (fSettings->fPlatform != 0 ? fSettings->fPlatform : fLineEnding) {
    case 1: return WriteText(VString("\r"));
    case 2: return WriteText(VString("\r\n"));
    case 3: return WriteText(VString("\n"));
    default: return true;
  }
}

bool XML_IE::WriteFieldSeparator() { return fSettings->fWithIndentation ? WriteText(VString("\t")) : true; }

bool XML_IE::WriteProcessingInstruction(const VString& text) {
  VString line("<?");
  line.AppendString(text).AppendCString("?>");
  WriteText(line);
  return WriteEndOfLine();
}

bool XML_IE::WriteComment(const VString& text) {
  if (text.IsEmpty()) return true;
  WriteText(VString("<!--"));
  // "--" cannot stand inside a comment.
  std::u16string units(text.View());
  for (size_t i = 1; i < units.size(); ++i) {
    if (units[i] == u'-' && units[i - 1] == u'-') units[i] = u' ';
  }
  VString safe;
  safe.AppendUniChars(reinterpret_cast<const nexa::UniChar*>(units.data()), sLONG(units.size()));
  WriteEscapedText(safe);
  WriteText(VString("-->"));
  return WriteEndOfLine();
}

bool XML_IE::WriteStartTag(const VString& name, int tabs, bool endOfLine) {
  for (int i = 0; i < tabs; ++i) WriteFieldSeparator();
  VString tag("<");
  tag.AppendString(name).AppendCString(">");
  WriteText(tag);
  return endOfLine ? WriteEndOfLine() : !HasWriteFailed();
}

bool XML_IE::WriteEndTag(const VString& name, int tabs) {
  for (int i = 0; i < tabs; ++i) WriteFieldSeparator();
  VString tag("</");
  tag.AppendString(name).AppendCString(">");
  WriteText(tag);
  return WriteEndOfLine();
}

bool XML_IE::WriteDTD(XML_IE& target) {
  std::vector<VString> fields;
  sLONG n = 0;
  for (auto& column : fSettings->GetExportColumns()) {
    ++n;
    VString name;
    column->GetName(name);
    if (name.IsEmpty()) continue;
    VString element = MakeElementName(name, n, "Field_");
    VString line("<!ELEMENT ");
    line.AppendString(element).AppendCString(" (#PCDATA)>");
    target.WriteText(line);
    target.WriteEndOfLine();
    fields.push_back(element);
  }
  VString record("<!ELEMENT ");
  record.AppendString(RecordElementName()).AppendCString(" (");
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) record.AppendCString(", ");
    record.AppendString(fields[i]).AppendCString("?");
  }
  record.AppendCString(")>");
  target.WriteText(record);
  target.WriteEndOfLine();
  VString root("<!ELEMENT Root (");
  root.AppendString(RecordElementName()).AppendCString("*)>");
  target.WriteText(root);
  return target.WriteEndOfLine();
}

bool XML_IE::WriteGeneratedDTDFile(const std::string& path) {
  XML_IE dtd(fContext, fSettings);
  dtd.fLineEnding = fLineEnding;
  if (!dtd.CreateOutput(path)) return false;
  // An outside DTD starts with a text declaration: the encoding, no standalone.
  VString declaration("xml version=\"1.0\" encoding=\"");
  declaration.AppendString(GetDeclaredEncoding()).AppendCString("\"");
  if (GetSettingsCharSet() == nexa::VTC_UTF_16_SMALLENDIAN) dtd.WriteBytes("\xFF\xFE", 2);
  dtd.WriteProcessingInstruction(declaration);
  dtd.WriteComment(IEListText(440, 13, ""));
  WriteDTD(dtd);
  return dtd.CloseOutput();
}

bool XML_IE::WriteHeader() {
  if (GetSettingsCharSet() == nexa::VTC_UTF_16_SMALLENDIAN) WriteBytes("\xFF\xFE", 2);
  VString declaration("xml version=\"1.0\" encoding=\"");
  declaration.AppendString(GetDeclaredEncoding()).AppendCString("\"");
  WriteProcessingInstruction(declaration);
  WriteComment(IEListText(440, 12, ""));
  if (fSettings->fGenerateDTD && fSettings->fDTDInside) {
    WriteText(VString("<!DOCTYPE Root ["));
    WriteEndOfLine();
    WriteDTD(*this);
    WriteText(VString("]>"));
    WriteEndOfLine();
  } else if (fSettings->fGenerateDTD || (fSettings->fReferenceDTD && !fSettings->fDTDName.IsEmpty())) {
    VString dtdName = fSettings->fDTDName;
    if (fSettings->fGenerateDTD) {
      // Beside the export file, of the same name with the extension "dtd".
      std::string path = fSettings->GetFilePathUTF8();
      size_t slash = path.rfind('/');
      size_t dot = path.rfind('.');
      std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                                                 : path;
      std::string dtdPath = stem + ".dtd";
      VString shown;
      shown.FromUTF8(slash == std::string::npos ? dtdPath : dtdPath.substr(slash + 1));
      dtdName = shown;
      if (!WriteGeneratedDTDFile(dtdPath)) {
        VString text;
        text.FromUTF8(dtdPath);
        ReportImportExportError(kIEError_Create, 255, &text);
      }
    }
    std::u16string quoted;
    AppendXMLEscapedUnits(quoted, dtdName, true);
    VString doctype("<!DOCTYPE Root SYSTEM \"");
    doctype.AppendUniChars(reinterpret_cast<const nexa::UniChar*>(quoted.data()), sLONG(quoted.size()));
    doctype.AppendCString("\">");
    WriteText(doctype);
    WriteEndOfLine();
  }
  if (fSettings->fUseXSL && fSettings->fReferenceXSL && !fSettings->fXSLToReference.IsEmpty()) {
    std::u16string href;
    AppendXMLEscapedUnits(href, fSettings->fXSLToReference, true);
    VString text("xml-stylesheet type=\"text/xsl\" href=\"");
    text.AppendUniChars(reinterpret_cast<const nexa::UniChar*>(href.data()), sLONG(href.size())).AppendCString("\"");
    WriteProcessingInstruction(text);
  }
  WriteStartTag(VString("Root"), 0, true);
  return !HasWriteFailed();
}

bool XML_IE::WriteRecord(sLONG row) {
  VString record = RecordElementName();
  // As the format has it: the record's start tag at the margin, its end tag one tab in.
  WriteStartTag(record, 0, true);
  sLONG n = 0;
  for (auto& column : fSettings->GetExportColumns()) {
    VString name;
    column->GetName(name);
    if (name.IsEmpty()) continue;
    ++n;
    VString element = MakeElementName(name, n, "Field_");
    WriteStartTag(element, 2, false);
    VString text;
    column->GetXMLText(text, row, false, false);
    WriteEscapedText(text);
    WriteEndTag(element, 0);
  }
  WriteEndTag(record, 1);
  return !HasWriteFailed();
}

bool XML_IE::WriteTrailer() { return WriteEndTag(VString("Root"), 0); }

bool XML_IE::Export() {
  bool ok = IE::Export();
  if (ok && fSettings->fUseXSL && fSettings->fApplyXSL && !fSettings->fXSLToApply.IsEmpty()) ok = ApplyStyleSheet();
  return ok;
}

bool XML_IE::ApplyStyleSheet() {
  namespace fs = std::filesystem;
  const fs::path document = fSettings->GetFilePathUTF8();
  fs::path sheet = fSettings->fXSLToApply.ToUTF8();
  // A relative style sheet lies beside the document.
  if (sheet.is_relative()) sheet = document.parent_path() / sheet;
  std::error_code ec;
  if (!fs::is_regular_file(sheet, ec)) return true;
  std::string xml;
  {
    std::ifstream in(document, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    xml = bytes.str();
  }
  std::string result, problem;
  if (XSLTCommands::TransformBlobWithStylesheet(xml, sheet, result, &problem) != nexa::VE_OK) {
    VString text;
    text.FromUTF8(problem);
    ReportImportExportError(kIEError_Create, 255, &text);
    return false;
  }
  // Written beside the document and moved over it, so a failure leaves the untransformed one.
  const fs::path transformed = document.string() + ".qzxsl" + std::to_string(::getpid());
  bool written = false;
  {
    std::ofstream out(transformed, std::ios::binary | std::ios::trunc);
    out.write(result.data(), std::streamsize(result.size()));
    out.flush();
    written = bool(out);
  }
  if (written) fs::rename(transformed, document, ec);
  if (!written || ec) {
    fs::remove(transformed, ec);
    VString text;
    text.FromUTF8(document.string());
    ReportImportExportError(kIEError_Create, 255, &text);
    return false;
  }
  return true;
}

// --- reading ---------------------------------------------------------------------------------

void XML_IE::StartRecordElement() {
  ++fRecordsSeen;
  if (fMode == ParseMode::kCount) ++fRecordsInDocument;
}

void XML_IE::EndFieldElement(const std::string& name, const VString& text) {
  if (fMode == ParseMode::kBuild) {
    if (fRecordsSeen != 1) return;
    // Long texts make a text column whatever they look like.
    VString title;
    title.FromUTF8(name);
    AddImportColumn(text.GetLength() >= 256 ? uint8_t(VT_TEXT) : GuessValueType(text), title, 0);
  } else if (fMode == ParseMode::kImport) {
    // The n-th field element feeds the n-th column, whatever its name; extra ones are dropped.
    IE_FieldList& columns = fSettings->GetImportColumns();
    if (fCurrentColumn < columns.size()) columns[fCurrentColumn]->SetFromText(text, fNextRecord - fBufferStart, fPreview);
    ++fCurrentColumn;
  }
}

bool XML_IE::RestartParse(ParseMode mode) {
  if (!OpenInputStream()) return false;
  if (!fParse) fParse = std::make_unique<XMLIEParse>(*this, GetInputBytes());
  fParse->SetValidation(fSettings->fValidateXML && mode != ParseMode::kCount,
                        fSettings->fHasAlternateDTD ? fSettings->fAlternateDTD : VString());
  fMode = mode;
  fRecordsSeen = 0;
  fRecordComplete = false;
  return fParse->Start();
}

void XML_IE::ReportParseError() {
  if (!fParse || !fSettings->fReportXMLErrors) return;
  fErrorRaised = true;
  fSettings->fXMLErrorReported = true;
  // The parser's words, with the line and column, go with the error on the stack.
  ReportError(GetCurrentCalcblock(),
              new VErrorQz_generic(fSettings->fValidateXML ? -9933 : -9934, VString(), fParse->Handlers().fMessage, VString()),
              false);
}

sWORD XML_IE::ParseToRecordEnd() {
  fRecordComplete = false;
  while (!fRecordComplete) {
    if (!fParse->Step()) break;
  }
  if (fParse->Handlers().fErrorFlag != 0) {
    ReportParseError();
    return kIE_NotThisFormat;
  }
  return fRecordComplete ? 0 : kIE_EndOfData;
}

sWORD XML_IE::OpenImportFile() {
  fDataStart = 0;
  fRecordsInDocument = 0;
  if (!RestartParse(ParseMode::kCount)) {
    if (fSettings->fXMLExpected && fParse && fParse->Handlers().fErrorFlag != 0) ReportParseError();
    fParse.reset();
    return kIE_NotThisFormat;
  }
  while (fParse->Step()) {
  }
  XMLIEHandlers& handlers = fParse->Handlers();
  bool recognised = handlers.fErrorFlag == 0 && fParse->DeclarationSeen() && fParse->Ended();
  if (!recognised) {
    // A problem on the first line means the file is not XML at all: not worth an error, unless
    // the file was to be XML.
    if (handlers.fErrorFlag != 0 && (fSettings->fXMLExpected || (handlers.fErrorLine >= 2 && fParse->DeclarationSeen())))
      ReportParseError();
    fParse.reset();
    return kIE_NotThisFormat;
  }
  return 0;
}

sWORD XML_IE::AnalyseImportFile() {
  IE::AnalyseImportFile();
  fSettings->DeleteImportColumns();
  if (!RestartParse(ParseMode::kBuild)) return kIE_NotThisFormat;
  sWORD code = ParseToRecordEnd();
  fRecordCount = fRecordsInDocument;
  EmptyBuffer();
  return code == kIE_NotThisFormat ? code : 0;
}

sWORD XML_IE::PrepareRun() {
  if (!fSettings->IsImport()) return IE::PrepareRun();
  EmptyBuffer();
  fRecordCount = fRecordsInDocument;
  if (!RestartParse(ParseMode::kImport)) {
    ReportParseError();
    return kIE_NotThisFormat;
  }
  return 0;
}

sWORD XML_IE::SeekRecord(sLONG n) {
  if (n < fNextRecord || n == 0) {
    if (!RestartParse(ParseMode::kImport)) return kIE_NotThisFormat;
    fNextRecord = 0;
  }
  sWORD code = 0;
  while (fNextRecord < n && (code = SkipRecord()) == 0) {
  }
  return code;
}

sWORD XML_IE::SkipRecord() {
  if (!fParse) return kIE_EndOfData;
  fMode = ParseMode::kSkip;
  sWORD code = ParseToRecordEnd();
  fMode = ParseMode::kImport;
  if (code == 0) ++fNextRecord;
  return code;
}

sWORD XML_IE::ReadRecord() {
  if (!fParse) return kIE_EndOfData;
  fCurrentColumn = 0;
  sWORD code = ParseToRecordEnd();
  if (code == kIE_EndOfData) fRecordCount = fNextRecord;
  if (code != 0) return code;
  ++fNextRecord;
  return 0;
}
