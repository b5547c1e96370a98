#include "commands/ImportExportLegacySettings.h"

#include <string>
#include <vector>

#include "data/IE.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VPtrStream.h"
#include "runtime/QzAlerts.h"

using nexa::sLONG;
using nexa::uBYTE;
using nexa::VStream;
using nexa::VString;
using nexa::VValueBag;

namespace {

constexpr uBYTE kODBCFormat = 7;

// Past the end every value is 0 and the stream failed, as a short read leaves it.
bool Failed(const VStream& in) { return in.GetLastError() != nexa::VE_OK; }
void Fail(VStream& in) { in.Skip(in.GetRemaining() + 1); }

std::string ReadBytes(VStream& in, size_t count) {
  if (Failed(in) || size_t(in.GetRemaining()) < count) {
    Fail(in);
    return {};
  }
  std::string out(count, '\0');
  if (count > 0) in.GetData(out.data(), count);
  return out;
}

// A 32-bit count n; with n > 0 a 32-bit kind (2 UTF-16, else Mac bytes) and n + 1 units,
// the last a terminating 0.
VString ReadString(VStream& in) {
  const sLONG count = in.GetLong();
  if (count <= 0 || Failed(in)) return {};
  const sLONG kind = in.GetLong();
  // The count is checked against what is left, not trusted for an allocation.
  const size_t unit = kind == 2 ? 2 : 1;
  if (Failed(in) || size_t(count) + 1 > size_t(in.GetRemaining()) / unit) {
    Fail(in);
    return {};
  }
  if (kind == 2) {
    std::vector<nexa::UniChar> units(static_cast<size_t>(count));
    for (auto& u : units) u = nexa::UniChar(uint16_t(in.GetWord()));
    in.GetWord();
    return VString(units.data(), count);
  }
  const std::string bytes = ReadBytes(in, size_t(count));
  in.GetByte();
  VString text;
  MacStringToVString(bytes.data(), count, text);
  return text;
}

// Little-endian as written on this machine; swapped: big-endian.
void SetByteOrder(VStream& stream, bool swapped) {
  if (swapped)
    stream.SetBigEndian();
  else
    stream.SetLittleEndian();
}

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
  nexa::VConstPtrStream in(bytes, size);
  in.OpenReading();
  // The tag and the version come before the marker that says their byte order.
  const std::string head = ReadBytes(in, 6);
  const uBYTE marker = in.GetByte();
  const bool swapped = marker == 1;
  SetByteOrder(in, swapped);
  nexa::VConstPtrStream version(head.data() + (head.size() == 6 ? 4 : 0), head.size() == 6 ? 2 : 0);
  version.OpenReading();
  SetByteOrder(version, swapped);
  const int16_t versionNumber = version.GetWord();
  if (Failed(in) || versionNumber < 1 || versionNumber > 3) {
    IE reporter(nullptr, nullptr);
    reporter.ReportImportExportError(kIEError_SettingsVersion, 255, nullptr);
    if (outComplete) *outComplete = false;
    return bag;
  }
  auto text = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  auto xml = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  const sLONG table = in.GetWord();
  const uBYTE format = in.GetByte();
  bag->SetLong(VString("table_no"), table);
  SetKeyword(*bag, "format", kFormats, format);
  in.GetWord();
  const sLONG formIndex = in.GetWord();
  if (VString form = TableFormName(database, table, formIndex); !form.IsEmpty()) bag->SetString(VString("form_name"), form);
  const bool textual = format != kODBCFormat;
  if (textual) {
    SetKeyword(*bag, "char_display_format", kCharDisplays, in.GetByte());
    for (const char* padding : {"padding_alpha", "padding_numerical", "padding_date"}) {
      const std::string value = ReadBytes(in, 4);
      if (!value.empty() && value[0] != 0) text->SetLong(VString(padding), sLONG(uBYTE(value[0])));
    }
    for (const char* delimiter : {"delimiter_field", "delimiter_record", "delimiter_file"})
      SetDelimiter(*text, delimiter, ReadBytes(in, 4));
    in.GetByte();
    SetKeyword(*bag, "platform", kPlatforms, in.GetByte());
    in.GetByte();
  }
  in.GetByte();
  in.GetByte();
  if (textual) in.GetByte();
  bag->SetBool(VString("all_records"), in.GetByte() != 0);
  if (textual) in.GetByte();
  bag->SetBool(VString("create_table"), in.GetByte() != 0);
  if (textual) {
    const bool hasTitle = in.GetByte() != 0;
    text->SetBool(VString("with_column_title"), in.GetByte() != 0);
    text->SetBool(VString("with_line_number"), in.GetByte() != 0);
    text->SetLong(VString("first_imported_line"), in.GetLong());
    const VString title = ReadString(in);
    if (hasTitle) text->SetString(VString("title"), title);
    in.GetByte();
  }
  SetKeyword(*bag, "import_mode", kImportModes, in.GetWord());
  if (VString name = ReadString(in); !name.IsEmpty()) bag->SetString(VString("table_name"), name);
  if (textual) {
    if (VString path = ReadString(in); !path.IsEmpty()) bag->SetString(VString("file_path"), path);
    bag->SetBool(VString("rebuild_indexes"), in.GetByte() != 0);
    if (versionNumber > 1 && in.GetByte() != 0) {
      if (VString encoding = ReadString(in); !encoding.IsEmpty()) bag->SetString(VString("encoding"), encoding);
      const bool noDTD = in.GetByte() != 0;
      xml->SetBool(VString("replace_spaces"), in.GetByte() != 0);
      const bool generate = in.GetByte() != 0, inside = in.GetByte() != 0, reference = in.GetByte() != 0;
      const VString dtdName = ReadString(in);
      const bool useXSL = in.GetByte() != 0, referenceXSL = in.GetByte() != 0, applyXSL = in.GetByte() != 0;
      const VString xslName = ReadString(in);
      const bool validate = in.GetByte() != 0;
      const bool hasAlternate = in.GetByte() != 0;
      const VString alternate = ReadString(in);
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
  const sLONG columns = in.GetWord();
  std::vector<nexa::VRefPtr<VValueBag>> fields;
  for (sLONG i = 0; i < columns && !Failed(in); ++i) {
    auto field = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
    const sLONG fieldTable = in.GetWord();
    const sLONG fieldNumber = in.GetWord();
    VString name;
    if (fieldNumber == 0) name = ReadString(in);
    const uBYTE kind = in.GetByte();
    const sLONG fixedSize = in.GetWord();
    const VString displayFormat = ReadString(in);
    const sLONG formatNumber = in.GetWord();
    if (Failed(in)) break;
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
  if (outComplete) *outComplete = !Failed(in);
  return bag;
}
