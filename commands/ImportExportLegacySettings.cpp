#include "commands/ImportExportLegacySettings.h"

#include <string>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"
#include "legacy/compat/MacCharset.h"
#include "runtime/QzAlerts.h"

using nexa::sLONG;
using nexa::uBYTE;
using nexa::VString;
using nexa::VValueBag;

namespace {

constexpr uBYTE kODBCFormat = 7;

// Reads the stream in its own byte order; past the end every value is 0 and the stream failed.
class LegacyStream {
 public:
  LegacyStream(const void* bytes, size_t size) : fBytes(static_cast<const uBYTE*>(bytes)), fSize(size) {}
  void SetSwapped(bool swapped) { fSwapped = swapped; }
  bool Failed() const { return fFailed; }

  uint32_t Read(int width) {
    if (fFailed || fSize - fPos < size_t(width)) {
      fFailed = true;
      fPos = fSize;
      return 0;
    }
    uint32_t value = 0;
    // Little-endian as written on this machine; swapped: big-endian.
    for (int i = 0; i < width; ++i) {
      const int shift = fSwapped ? 8 * (width - 1 - i) : 8 * i;
      value |= uint32_t(fBytes[fPos + size_t(i)]) << shift;
    }
    fPos += size_t(width);
    return value;
  }
  uBYTE Byte() { return uBYTE(Read(1)); }
  int16_t Word() { return int16_t(Read(2)); }
  sLONG Long() { return sLONG(Read(4)); }
  std::string Bytes(size_t count) {
    if (fFailed || fSize - fPos < count) {
      fFailed = true;
      fPos = fSize;
      return {};
    }
    std::string out(reinterpret_cast<const char*>(fBytes + fPos), count);
    fPos += count;
    return out;
  }

  // A 32-bit count n; with n > 0 a 32-bit kind (2 UTF-16, else Mac bytes) and n + 1 units,
  // the last a terminating 0.
  VString String() {
    const sLONG count = Long();
    if (count <= 0 || fFailed) return {};
    const sLONG kind = Long();
    // The count is checked against what is left, not trusted for an allocation.
    const size_t unit = kind == 2 ? 2 : 1;
    if (size_t(count) + 1 > (fSize - fPos) / unit) {
      fFailed = true;
      fPos = fSize;
      return {};
    }
    if (kind == 2) {
      std::vector<nexa::UniChar> units(static_cast<size_t>(count));
      for (auto& u : units) u = nexa::UniChar(Read(2));
      Read(2);
      return VString(units.data(), count);
    }
    const std::string bytes = Bytes(size_t(count));
    Byte();
    VString text;
    MacStringToVString(bytes.data(), count, text);
    return text;
  }

 private:
  const uBYTE* fBytes;
  size_t fSize;
  size_t fPos = 0;
  bool fSwapped = false;
  bool fFailed = false;
};

struct Keyword {
  const char* word;
  sLONG value;
};
constexpr Keyword kFormats[] = {{"text", 0}, {"fixed-text", 1}, {"DIFF", 2}, {"SYLK", 3},
                                {"DBF", 4},  {"QZ", 5},         {"XML", 6},  {"ODBC", 7}};
constexpr Keyword kPlatforms[] = {{"automatic", 0}, {"custom", 4}, {"mac", 1}, {"win", 2}, {"windows", 2}, {"unix", 3}};
constexpr Keyword kCharDisplays[] = {{"decimal", 1}, {"character", 2}, {"hexa", 3}};
constexpr Keyword kImportModes[] = {{"create", 0}, {"update", 2}, {"replace", 1}};
constexpr Keyword kDTDModes[] = {{"none", 0}, {"generate-inside", 1}, {"generate-outside", 2}, {"reference", 3}};
constexpr Keyword kXSLModes[] = {{"none", 0}, {"apply", 1}, {"reference", 2}};
constexpr Keyword kKinds[] = {{"alpha", 0}, {"text", 2},   {"date", 4},   {"time", 11},  {"boolean", 6}, {"int16", 8},
                              {"int32", 9}, {"int64", 25}, {"real", 1},   {"float", 35}, {"blob", 30},   {"picture", 3}};

// The first word that has the value; nothing written when none has it.
template <size_t N>
void SetKeyword(VValueBag& bag, const char* name, const Keyword (&words)[N], sLONG value) {
  for (const Keyword& k : words) {
    if (k.value == value) {
      bag.SetString(VString(name), VString(k.word));
      return;
    }
  }
}

// A delimiter's bytes up to the first NUL, as their codes separated by spaces; empty: not written.
void SetDelimiter(VValueBag& bag, const char* name, const std::string& bytes) {
  std::string codes;
  for (char c : bytes) {
    if (c == 0) break;
    if (!codes.empty()) codes += ' ';
    codes += std::to_string(unsigned(uBYTE(c)));
  }
  if (!codes.empty()) bag.SetString(VString(name), VString(codes.c_str()));
}

VString TableFormName(VQzDatabase* database, sLONG table, sLONG index) {
  VDBQzTableProxy* proxy = database ? database->GetTableProxy(table) : nullptr;
  VFormList* forms = proxy ? proxy->GetFormList() : nullptr;
  VString name;
  if (forms) forms->GetFormAt(index, nullptr, &name);
  return name;
}

}  // namespace

nexa::VRefPtr<VValueBag> LegacySettingsToBag(VQzDatabase* database, const void* bytes, size_t size, bool* outComplete) {
  auto bag = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  LegacyStream in(bytes, size);
  // The tag and the version come before the marker that says their byte order.
  const std::string head = in.Bytes(6);
  const uBYTE marker = in.Byte();
  const bool swapped = marker == 1;
  in.SetSwapped(swapped);
  LegacyStream version(head.data() + (head.size() == 6 ? 4 : 0), head.size() == 6 ? 2 : 0);
  version.SetSwapped(swapped);
  const int16_t versionNumber = version.Word();
  if (in.Failed() || versionNumber < 1 || versionNumber > 3) {
    ShowAlert(VString("The import or export settings are of a version this program does not read."), 0);
    if (outComplete) *outComplete = false;
    return bag;
  }
  auto text = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  auto xml = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  const sLONG table = in.Word();
  const uBYTE format = in.Byte();
  bag->SetLong(VString("table_no"), table);
  SetKeyword(*bag, "format", kFormats, format);
  in.Word();
  const sLONG formIndex = in.Word();
  if (VString form = TableFormName(database, table, formIndex); !form.IsEmpty()) bag->SetString(VString("form_name"), form);
  const bool textual = format != kODBCFormat;
  if (textual) {
    SetKeyword(*bag, "char_display_format", kCharDisplays, in.Byte());
    for (const char* padding : {"padding_alpha", "padding_numerical", "padding_date"}) {
      const std::string value = in.Bytes(4);
      if (!value.empty() && value[0] != 0) text->SetLong(VString(padding), sLONG(uBYTE(value[0])));
    }
    for (const char* delimiter : {"delimiter_field", "delimiter_record", "delimiter_file"})
      SetDelimiter(*text, delimiter, in.Bytes(4));
    in.Byte();
    SetKeyword(*bag, "platform", kPlatforms, in.Byte());
    in.Byte();
  }
  in.Byte();
  in.Byte();
  if (textual) in.Byte();
  bag->SetBool(VString("all_records"), in.Byte() != 0);
  if (textual) in.Byte();
  bag->SetBool(VString("create_table"), in.Byte() != 0);
  if (textual) {
    const bool hasTitle = in.Byte() != 0;
    text->SetBool(VString("with_column_title"), in.Byte() != 0);
    text->SetBool(VString("with_line_number"), in.Byte() != 0);
    text->SetLong(VString("first_imported_line"), in.Long());
    const VString title = in.String();
    if (hasTitle) text->SetString(VString("title"), title);
    in.Byte();
  }
  SetKeyword(*bag, "import_mode", kImportModes, in.Word());
  if (VString name = in.String(); !name.IsEmpty()) bag->SetString(VString("table_name"), name);
  if (textual) {
    if (VString path = in.String(); !path.IsEmpty()) bag->SetString(VString("file_path"), path);
    bag->SetBool(VString("rebuild_indexes"), in.Byte() != 0);
    if (versionNumber > 1 && in.Byte() != 0) {
      if (VString encoding = in.String(); !encoding.IsEmpty()) bag->SetString(VString("encoding"), encoding);
      const bool noDTD = in.Byte() != 0;
      xml->SetBool(VString("replace_spaces"), in.Byte() != 0);
      const bool generate = in.Byte() != 0, inside = in.Byte() != 0, reference = in.Byte() != 0;
      const VString dtdName = in.String();
      const bool useXSL = in.Byte() != 0, referenceXSL = in.Byte() != 0, applyXSL = in.Byte() != 0;
      const VString xslName = in.String();
      const bool validate = in.Byte() != 0;
      const bool hasAlternate = in.Byte() != 0;
      const VString alternate = in.String();
      const sLONG dtdMode = noDTD ? 0 : generate ? (inside ? 1 : 2) : reference ? 3 : 0;
      SetKeyword(*xml, "export_dtd_mode", kDTDModes, dtdMode);
      if (dtdMode == 2 || dtdMode == 3) xml->SetString(VString("export_dtd_name"), dtdName);
      if (hasAlternate && !alternate.IsEmpty()) xml->SetString(VString("import_alternate_dtd"), alternate);
      const sLONG xslMode = useXSL && applyXSL ? 1 : useXSL && referenceXSL ? 2 : 0;
      SetKeyword(*xml, "export_xsl_mode", kXSLModes, xslMode);
      if (xslMode != 0) xml->SetString(VString("export_xsl_name"), xslName);
      xml->SetBool(VString("validate_xml"), validate);
    }
  }
  const sLONG columns = in.Word();
  std::vector<nexa::VRefPtr<VValueBag>> fields;
  for (sLONG i = 0; i < columns && !in.Failed(); ++i) {
    auto field = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
    const sLONG fieldTable = in.Word();
    const sLONG fieldNumber = in.Word();
    VString name;
    if (fieldNumber == 0) name = in.String();
    const uBYTE kind = in.Byte();
    const sLONG fixedSize = in.Word();
    const VString displayFormat = in.String();
    const sLONG formatNumber = in.Word();
    if (in.Failed()) break;
    if (fieldNumber != 0) {
      field->SetLong(VString("table_no"), fieldTable);
      field->SetLong(VString("field_no"), fieldNumber);
    }
    if (!name.IsEmpty()) field->SetString(VString("name"), name);
    SetKeyword(*field, "kind", kKinds, kind);
    if (format == 1 && fixedSize != 0) field->SetLong(VString("fixed_size"), fixedSize);
    if (!displayFormat.IsEmpty()) field->SetString(VString("value_format"), displayFormat);
    field->SetLong(VString("value_format_no"), formatNumber);
    fields.push_back(field);
  }
  if (format == 0 || format == 1) text->SetBool(VString("with_bom"), database && database->IsUnicodeMode());
  if (text->GetAttributesCount() > 0) bag->AddElement(VString("text_settings"), text.Get());
  if (xml->GetAttributesCount() > 0) bag->AddElement(VString("xml_settings"), xml.Get());
  // The columns come last, in their order, as the settings document has them.
  for (const auto& field : fields) bag->AddElement(VString("field"), field.Get());
  if (outComplete) *outComplete = !in.Failed();
  return bag;
}
