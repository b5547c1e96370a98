#include "data/IE_Settings.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "data/ImportExportChoices.h"
#include "data/TEXT_IE.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "runtime/QzStringLists.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;
using nexa::VValueBag;

namespace {

struct IEKeyword {
  const char* word;
  int value;
};

const IEKeyword kIEFormatWords[] = {{"text", 0}, {"fixed-text", 1}, {"DIFF", 2}, {"SYLK", 3},
                                    {"DBF", 4},  {"QZ", 5},         {"XML", 6},  {"ODBC", 7}};
const IEKeyword kIEPlatformWords[] = {{"automatic", 0}, {"custom", 4}, {"mac", 1},
                                      {"win", 2},       {"windows", 2}, {"unix", 3}};
const IEKeyword kIECharDisplayWords[] = {{"decimal", 1}, {"character", 2}, {"hexa", 3}};
const IEKeyword kIEImportModeWords[] = {{"create", 0}, {"update", 2}, {"replace", 1}};
const IEKeyword kIEDTDModeWords[] = {
    {"none", 0}, {"generate-inside", 1}, {"generate-outside", 2}, {"reference", 3}};
const IEKeyword kIEXSLModeWords[] = {{"none", 0}, {"apply", 1}, {"reference", 2}};
const IEKeyword kIEKindWords[] = {{"alpha", 0},  {"text", 2},   {"date", 4},  {"time", 11},   {"boolean", 6},
                                  {"int16", 8},  {"int32", 9},  {"int64", 25}, {"real", 1},   {"float", 35},
                                  {"blob", 30},  {"picture", 3}};

template <size_t N>
int ReadIEKeyword(const VValueBag& bag, const char* name, const IEKeyword (&words)[N], int fallback) {
  VString text;
  if (!bag.GetString(VString(name), text)) return fallback;
  // Without regard to case: "TEXT" is text, and "xml" is XML, not text by default.
  std::string word = text.ToUTF8();
  for (const IEKeyword& entry : words) {
    if (strcasecmp(word.c_str(), entry.word) == 0) return entry.value;
  }
  return fallback;
}

template <size_t N>
void WriteIEKeyword(VValueBag& bag, const char* name, const IEKeyword (&words)[N], int value) {
  for (const IEKeyword& entry : words) {
    if (entry.value == value) {
      bag.SetString(VString(name), VString(entry.word));
      return;
    }
  }
}

bool ReadIEBool(const VValueBag& bag, const char* name, bool fallback) {
  bool value = fallback;
  if (!bag.AttributeExists(VString(name))) return fallback;
  if (bag.GetBool(VString(name), value)) return value;
  VString text;
  bag.GetString(VString(name), text);
  std::string s = text.ToUTF8();
  return s == "true" || s == "1";
}

sLONG ReadIELong(const VValueBag& bag, const char* name, sLONG fallback) {
  VString text;
  if (!bag.GetString(VString(name), text)) return fallback;
  std::string s = text.ToUTF8();
  char* end = nullptr;
  long value = std::strtol(s.c_str(), &end, 10);
  return end == s.c_str() ? fallback : sLONG(value);
}

VString ReadIEString(const VValueBag& bag, const char* name) {
  VString text;
  bag.GetString(VString(name), text);
  return text;
}

void WriteIEString(VValueBag& bag, const char* name, const VString& value) {
  if (!value.IsEmpty()) bag.SetString(VString(name), value);
}

IE_Settings::Bytes4 ReadIEPadding(const VValueBag& bag, const char* name) {
  sLONG code = ReadIELong(bag, name, 0);
  return IE_Settings::Bytes4{uint8_t(code > 0 && code <= 255 ? code : 0), 0, 0, 0};
}

// Field kinds a table's fields are bound to by default (pictures, subtables, BLOBs left out).
bool IsIEBindableKind(sLONG kind) {
  switch (kind) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 11: case 24: case 25: case 27: case 28:
    case 33: case 35: return true;
    default: return false;
  }
}

VDBQzTableProxy* IESettingsTableProxy(VDBLanguageContext* context, sLONG table) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* tableContext = base && table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  return tableContext ? tableContext->GetTableProxy() : nullptr;
}

}  // namespace

IE_Settings::Bytes4 ParseDelimiterCodes(const VString& text) {
  IE_Settings::Bytes4 bytes{0, 0, 0, 0};
  std::istringstream in(text.ToUTF8());
  std::string piece;
  for (size_t i = 0; i < 4 && (in >> piece); ++i) {
    char* end = nullptr;
    long code = std::strtol(piece.c_str(), &end, 10);
    bytes[i] = uint8_t(end != piece.c_str() && code >= 0 && code <= 255 ? code : 0);
  }
  return bytes;
}

VString DelimiterCodesText(const IE_Settings::Bytes4& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    if (!text.empty()) text += ' ';
    text += std::to_string(b);
  }
  return VString(text);
}

IE_Settings::IE_Settings(sWORD table, bool import) : fImport(import), fTable(table) {
  VString base;
  if (!LookupIndexedString(base, 22, 15) || base.IsEmpty()) base = VString("Table_");
  fTableName = base;
  fTableName.AppendString(VString(std::to_string(CountTables() + 1)));
}

IE_Settings::~IE_Settings() {
  fEngine.reset();
  fImportColumns.clear();
  fExportColumns.clear();
}

bool IE_Settings::CreateEngine(VDBLanguageContext* context) {
  if (!fEngine) fEngine = std::make_unique<IE>(context, this);
  return fEngine != nullptr;
}

void IE_Settings::SetTable(sWORD table, VDBLanguageContext*) { fTable = table; }

void IE_Settings::AttachColumns() {
  for (auto& column : fImportColumns) column->SetEngine(fEngine.get());
  for (auto& column : fExportColumns) column->SetEngine(fEngine.get());
}

void IE_Settings::SetEngine(std::unique_ptr<IE> engine) {
  fEngine = std::move(engine);
  AttachColumns();
}

bool IE_Settings::SetFilePath(const VString& path) {
  fFilePath = path;
  return !path.IsEmpty();
}

IE_Field* IE_Settings::AddImportColumn(uint8_t kind, const VString& title, sWORD width) {
  auto column = std::make_unique<IE_StreamField>(fEngine.get(), kind, title);
  column->SetWidth(width);
  fImportColumns.push_back(std::move(column));
  return fImportColumns.back().get();
}

bool IE_Settings::IsDefaultColumnKind(sLONG kind) const { return IsIEBindableKind(kind) || (kind == VT_BLOB && MovesBLOBs()); }

void IE_Settings::BindImportColumnsToTableFields(VDBLanguageContext* context) {
  VDBQzTableProxy* proxy = IESettingsTableProxy(context, fTable);
  if (!proxy) return;
  sLONG n = 0;
  for (sWORD field = proxy->GetFirstFieldNumber(); field > 0 && n < sLONG(fImportColumns.size());
       field = proxy->GetNextFieldNumber(field), ++n) {
    IE_Item item;
    if (IsDefaultColumnKind(GetFieldValueType(proxy, field, nullptr, 0))) item.Set(proxy, field, nullptr);
    fImportColumns[size_t(n)]->SetItem(&item, false);
  }
}

void IE_Settings::AddAllTableFieldsToExport(VDBLanguageContext* context) {
  VDBQzTableProxy* proxy = IESettingsTableProxy(context, fTable);
  if (!proxy) return;
  for (sWORD field = proxy->GetFirstFieldNumber(); field > 0; field = proxy->GetNextFieldNumber(field)) {
    if (!IsDefaultColumnKind(GetFieldValueType(proxy, field, nullptr, 0))) continue;
    IE_Item item;
    item.Set(proxy, field, nullptr);
    fExportColumns.push_back(std::make_unique<IE_CritField>(fEngine.get(), item));
  }
}

void IE_Settings::ResetDelimiters() {
  fFieldDelimiter = {9, 0, 0, 0};
  fRecordDelimiter = {13, 0, 0, 0};
  fEndDelimiter = {0, 0, 0, 0};
}

bool IE_Settings::CreateEngineForFormat(VDBLanguageContext* context, const VString& path, int format) {
  fEngine.reset();
  SetFilePath(path);
  fFormat = uint8_t(format);
  fEngine.reset(NewEngineForFormat(format, context, this));
  AttachColumns();
  return fEngine != nullptr;
}

bool IE_Settings::SetImportFile(VDBLanguageContext* context, const VString& path, bool report, bool analyse) {
  struct stat info;
  std::string file = path.ToUTF8();
  const bool found = !file.empty() && ::stat(file.c_str(), &info) == 0;
  if (!found || !S_ISREG(info.st_mode)) {
    if (report) {
      VString text = path;
      const int cause = file.empty() ? 0 : !found ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
      if (cause) text.AppendCString(": ").AppendCString(std::strerror(cause));
      IE reporter(context, this);
      reporter.ReportImportExportError(kIEError_Missing, 255, &text);
    }
    return false;
  }
  SetFilePath(path);
  fImportColumns.clear();
  fXMLErrorReported = false;
  fEngine.reset(DetectImportFormat(context, false));
  if (!fEngine) {
    // An XML file's parse error, at its line and column, said why.
    if (report && !fXMLErrorReported) {
      // Why, beside the path: the kind its extension names, which its contents are not.
      VString text = path;
      const char* named = ImportFormatNamedByExtension(file);
      if (named) {
        text.AppendCString(": its contents are not ").AppendCString(named);
        text.AppendCString(", the format its extension names");
      } else {
        text.AppendCString(": its contents are of no format that can be imported");
      }
      IE reporter(context, this);
      reporter.ReportImportExportError(kIEError_Missing, 255, &text);
    }
    return false;
  }
  fFormat = uint8_t(fEngine->GetFormatCode());
  AttachColumns();
  if (analyse) fEngine->AnalyseImportFile();
  return true;
}

void IE_Settings::TakeFormatOfFile(int format) {
  fFormat = uint8_t(format);
  if (!fEncodingNamed) fEncoding = VString(DefaultEncodingOfFormat(format));
}

const char* DefaultEncodingOfFormat(int format) {
  return format == kIE_DIF || format == kIE_DBF ? "IBM437" : "UTF-8";
}

void IE_Settings::LoadFromBag(const VValueBag& bag) {
  fTable = sWORD(ReadIELong(bag, "table_no", fTable));
  VString tableName = ReadIEString(bag, "table_name");
  if (!tableName.IsEmpty()) fTableName = tableName;
  VString path = ReadIEString(bag, "file_path");
  if (!path.IsEmpty()) fFilePath = path;
  fFormat = uint8_t(ReadIEKeyword(bag, "format", kIEFormatWords, 0));
  fEncoding = ReadIEString(bag, "encoding");
  fEncodingNamed = !fEncoding.IsEmpty();
  if (!fEncodingNamed) fEncoding = VString(DefaultEncodingOfFormat(fFormat));
  fFormName = ReadIEString(bag, "form_name");
  fCharDisplay = uint8_t(ReadIEKeyword(bag, "char_display_format", kIECharDisplayWords, 2));
  fPlatform = uint8_t(ReadIEKeyword(bag, "platform", kIEPlatformWords, 0));
  fAllRecords = ReadIEBool(bag, "all_records", false);
  fCreateTable = ReadIEBool(bag, "create_table", false);
  fImportMode = sWORD(ReadIEKeyword(bag, "import_mode", kIEImportModeWords, 0));
  fRebuildIndexes = ReadIEBool(bag, "rebuild_indexes", true);

  VValueBag empty;
  const VValueBag* text = bag.GetElement(VString("text_settings"));
  if (!text) text = &empty;
  fTitle = ReadIEString(*text, "title");
  fHasTitle = text->AttributeExists(VString("title"));
  fWithColumnTitles = ReadIEBool(*text, "with_column_title", false);
  fWithLineNumbers = ReadIEBool(*text, "with_line_number", false);
  fWithBOM = ReadIEBool(*text, "with_bom", true);
  fFirstImportedLine = ReadIELong(*text, "first_imported_line", 1);
  if (fFirstImportedLine < 1) fFirstImportedLine = 1;
  if (text->AttributeExists(VString("delimiter_record"))) {
    fRecordDelimiter = ParseDelimiterCodes(ReadIEString(*text, "delimiter_record"));
    // A record delimiter set with no line end chosen is the one in effect, as the delimiter
    // variables of the legacy commands are: the end of the first line guessed in its place split
    // records at a CR they held. CR alone, the default every document carries, still takes the
    // file's own line end.
    const bool carriageReturn = fRecordDelimiter[0] == 13 && fRecordDelimiter[1] == 0;
    if (!bag.AttributeExists(VString("platform")) && !carriageReturn) fPlatform = LineEndCodeOf(fRecordDelimiter);
  }
  if (text->AttributeExists(VString("delimiter_field")))
    fFieldDelimiter = ParseDelimiterCodes(ReadIEString(*text, "delimiter_field"));
  else if (fFormat == kIE_FixedText)
    // Fixed-length columns are told apart by their widths: none is written between them unless
    // one is set, and an empty delimiter is not written in the document, so it reads back empty.
    fFieldDelimiter = {0, 0, 0, 0};
  if (text->AttributeExists(VString("delimiter_file")))
    fEndDelimiter = ParseDelimiterCodes(ReadIEString(*text, "delimiter_file"));
  if (text->AttributeExists(VString("padding_alpha"))) fAlphaPadding = ReadIEPadding(*text, "padding_alpha");
  if (text->AttributeExists(VString("padding_numerical")))
    fNumericPadding = ReadIEPadding(*text, "padding_numerical");
  if (text->AttributeExists(VString("padding_date"))) fDatePadding = ReadIEPadding(*text, "padding_date");

  const VValueBag* xml = bag.GetElement(VString("xml_settings"));
  if (!xml) xml = &empty;
  int dtd = ReadIEKeyword(*xml, "export_dtd_mode", kIEDTDModeWords, 0);
  fNoDTD = dtd == 0;
  fGenerateDTD = dtd == 1 || dtd == 2;
  fDTDInside = dtd == 1;
  fReferenceDTD = dtd == 3;
  fDTDName = ReadIEString(*xml, "export_dtd_name");
  if (fReferenceDTD && fDTDName.IsEmpty()) {
    fReferenceDTD = false;
    fNoDTD = true;
  }
  fAlternateDTD = ReadIEString(*xml, "import_alternate_dtd");
  fHasAlternateDTD = !fAlternateDTD.IsEmpty();
  int xsl = ReadIEKeyword(*xml, "export_xsl_mode", kIEXSLModeWords, 0);
  fUseXSL = xsl != 0;
  fApplyXSL = xsl == 1;
  fReferenceXSL = xsl == 2;
  fXSLToApply = xsl == 1 ? ReadIEString(*xml, "export_xsl_name") : VString();
  fXSLToReference = xsl == 2 ? ReadIEString(*xml, "export_xsl_name") : VString();
  fReplaceSpaces = ReadIEBool(*xml, "replace_spaces", true);
  fValidateXML = ReadIEBool(*xml, "validate_xml", false);
  fPNGPictures = ReadIEBool(*xml, "encode_picture_as_png", true);
  fBase64Binaries = ReadIEBool(*xml, "encode_binary_as_base64", true);
  fWithIndentation = ReadIEBool(*xml, "with_indentation", true);
}

void IE_Settings::SaveToBag(VValueBag& bag) const {
  bag.SetLong(VString("table_no"), fTable);
  WriteIEString(bag, "table_name", fTableName);
  WriteIEKeyword(bag, "format", kIEFormatWords, fFormat);
  WriteIEString(bag, "file_path", fFilePath);
  WriteIEString(bag, "encoding", fEncoding);
  WriteIEString(bag, "form_name", fFormName);
  WriteIEKeyword(bag, "char_display_format", kIECharDisplayWords, fCharDisplay);
  WriteIEKeyword(bag, "platform", kIEPlatformWords, fPlatform);
  if (fImport) {
    bag.SetBool(VString("create_table"), fCreateTable);
    WriteIEKeyword(bag, "import_mode", kIEImportModeWords, fImportMode);
    bag.SetBool(VString("rebuild_indexes"), fRebuildIndexes);
  } else {
    bag.SetBool(VString("all_records"), fAllRecords);
  }
  if (fFormat == kIE_Text || fFormat == kIE_FixedText) {
    VValueBag* text = bag.AddElement(VString("text_settings"));
    if (fImport) {
      text->SetLong(VString("first_imported_line"), fFirstImportedLine);
    } else {
      if (fHasTitle) text->SetString(VString("title"), fTitle);
      text->SetBool(VString("with_column_title"), fWithColumnTitles);
      text->SetBool(VString("with_line_number"), fWithLineNumbers);
      text->SetBool(VString("with_bom"), fWithBOM);
    }
    WriteIEString(*text, "delimiter_record", DelimiterCodesText(fRecordDelimiter));
    WriteIEString(*text, "delimiter_field", DelimiterCodesText(fFieldDelimiter));
    WriteIEString(*text, "delimiter_file", DelimiterCodesText(fEndDelimiter));
    if (fFormat == kIE_FixedText) {
      if (fAlphaPadding[0]) text->SetLong(VString("padding_alpha"), fAlphaPadding[0]);
      if (fNumericPadding[0]) text->SetLong(VString("padding_numerical"), fNumericPadding[0]);
      if (fDatePadding[0]) text->SetLong(VString("padding_date"), fDatePadding[0]);
    }
  }
  if (fFormat == kIE_XML) {
    VValueBag* xml = bag.AddElement(VString("xml_settings"));
    if (fImport) {
      if (fHasAlternateDTD) xml->SetString(VString("import_alternate_dtd"), fAlternateDTD);
      xml->SetBool(VString("validate_xml"), fValidateXML);
    } else {
      int dtd = fNoDTD ? 0 : fGenerateDTD ? (fDTDInside ? 1 : 2) : fReferenceDTD ? 3 : 0;
      WriteIEKeyword(*xml, "export_dtd_mode", kIEDTDModeWords, dtd);
      if (dtd == 2 || dtd == 3) WriteIEString(*xml, "export_dtd_name", fDTDName);
      int xsl = fUseXSL && fApplyXSL ? 1 : fUseXSL && fReferenceXSL ? 2 : 0;
      WriteIEKeyword(*xml, "export_xsl_mode", kIEXSLModeWords, xsl);
      if (xsl) WriteIEString(*xml, "export_xsl_name", xsl == 1 ? fXSLToApply : fXSLToReference);
      xml->SetBool(VString("replace_spaces"), fReplaceSpaces);
      xml->SetBool(VString("encode_picture_as_png"), fPNGPictures);
      xml->SetBool(VString("encode_binary_as_base64"), fBase64Binaries);
      xml->SetBool(VString("with_indentation"), fWithIndentation);
    }
  }
  SaveFieldsToBag(bag);
}

void IE_Settings::SaveFieldsToBag(VValueBag& bag) const {
  if (fTable == 0) return;
  bag.RemoveElements(VString("field"));
  for (const auto& column : fImport ? fImportColumns : fExportColumns) {
    VValueBag* element = bag.AddElement(VString("field"));
    const IE_Item* item = column->GetItem();
    uint8_t kind = column->GetKind();
    sLONG width = column->GetWidth();
    if (item && item->NamesField()) {
      element->SetLong(VString("table_no"), item->GetTableNumber());
      element->SetLong(VString("field_no"), item->GetFieldNumber());
      if (fImport) {
        kind = item->GetValueKind();
        width = item->GetAlphaLength();
      }
    }
    if (item && !item->GetName().IsEmpty()) element->SetString(VString("name"), item->GetName());
    WriteIEKeyword(*element, "kind", kIEKindWords, kind == VT_UNITEXT ? int(VT_TEXT) : int(kind));
    if (fFormat == kIE_FixedText && width != 0) element->SetLong(VString("fixed_size"), width);
    WriteIEString(*element, "value_format", column->GetDisplayFormat());
    element->SetLong(VString("value_format_no"), column->GetFormatNumber());
  }
}

namespace {

void ApplyIEColumnOptions(IE_Field& column, const VValueBag& element) {
  if (element.AttributeExists(VString("kind")) && !(column.GetItem() && column.GetItem()->NamesField()))
    column.SetKind(uint8_t(ReadIEKeyword(element, "kind", kIEKindWords, 0)));
  if (element.AttributeExists(VString("fixed_size"))) column.SetWidth(sWORD(ReadIELong(element, "fixed_size", 0)));
  VString format = ReadIEString(element, "value_format");
  sLONG number = ReadIELong(element, "value_format_no", 0);
  column.SetDisplayFormat(format, sWORD(number));
}

}  // namespace

// The item a "field" element names: the field when it exists, else the variable by name.
IE_Item IEItemOfElement(const VValueBag& element, VDBLanguageContext* context) {
  IE_Item item;
  sLONG table = ReadIELong(element, "table_no", 0);
  sLONG field = ReadIELong(element, "field_no", 0);
  VString name = ReadIEString(element, "name");
  VDBQzTableProxy* proxy = table > 0 && table <= CountTables() ? IESettingsTableProxy(context, table) : nullptr;
  if (proxy && field > 0 && FieldExists(proxy, field) && !IsFieldMissing(proxy, field)) {
    item.Set(proxy, sWORD(field), nullptr);
  } else {
    item.Set(nullptr, 0, &name);
  }
  return item;
}

void IE_Settings::LoadImportFields(const VValueBag& bag) {
  const nexa::VBagArray* elements = bag.GetElements(VString("field"));
  if (!elements) return;
  VDBLanguageContext* context = fEngine ? fEngine->GetLanguageContext() : nullptr;
  for (nexa::VIndex k = 1; k <= elements->GetCount(); ++k) {
    const VValueBag* element = elements->GetNth(k);
    if (!element) continue;
    if (size_t(k) > fImportColumns.size()) AddImportColumn(0, VString(), 0);
    IE_Field& column = *fImportColumns[size_t(k - 1)];
    IE_Item item = IEItemOfElement(*element, context);
    column.SetItem(&item, false);
    ApplyIEColumnOptions(column, *element);
  }
}

void IE_Settings::LoadExportFields(const VValueBag& bag) {
  const nexa::VBagArray* elements = bag.GetElements(VString("field"));
  if (!elements) return;
  VDBLanguageContext* context = fEngine ? fEngine->GetLanguageContext() : nullptr;
  fExportColumns.clear();
  for (nexa::VIndex k = 1; k <= elements->GetCount(); ++k) {
    const VValueBag* element = elements->GetNth(k);
    if (!element) continue;
    IE_Item item = IEItemOfElement(*element, context);
    std::unique_ptr<IE_Field> column;
    if (item.NamesField()) {
      column = std::make_unique<IE_CritField>(fEngine.get(), item);
    } else {
      column = std::make_unique<IE_VarField>(fEngine.get(), item);
    }
    ApplyIEColumnOptions(*column, *element);
    fExportColumns.push_back(std::move(column));
  }
}

bool IsImportExportFormatWord(const VString& word) {
  const std::string text = word.ToUTF8();
  for (const IEKeyword& entry : kIEFormatWords)
    if (strcasecmp(text.c_str(), entry.word) == 0) return true;
  return false;
}
