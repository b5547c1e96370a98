#include "commands/ImportExportSettings.h"

#include <string>
#include <vector>

#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/ImportExportLegacySettings.h"
#include "language/values/ValueCell.h"
#include "language/values/QzLanguageHooks.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VErrorQz_generic.h"
#include "xml/XMLBagReferences.h"

using nexa::VString;
using nexa::VValueBag;

const char kImportExportSettingsRoot[] = "settings-import-export";

namespace {

constexpr nexa::sWORD kSettingsParseError = -9934;
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

bool IsTextKind(uint8_t type) {
  return type == VT_TEXT || type == VT_UNITEXT || type == VT_STRING || type == VT_FIXED_STRING;
}

bool StartsWithDeclaration(std::string_view text) { return text.substr(0, 5) == "<?xml"; }

}  // namespace

nexa::VRefPtr<VValueBag> ImportExportSettingsFromXML(const VString* text, const std::string* bytes) {
  auto bag = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  VString root, error;
  nexa::VError err = text ? bag->LoadFromXML(*text, &root, &error)
                          : bag->LoadFromXMLBytes(bytes->data(), nexa::VSize(bytes->size()), &root, &error);
  if (err != nexa::VE_OK) {
    // The parse error's own code, with its line and column.
    VString message("The import or export settings cannot be read: ");
    message += error;
    ReportError(GetCurrentCalcblock(), new VErrorQz_generic(kSettingsParseError, VString(), message, VString()), false);
    return nullptr;
  }
  if (root.ToUTF8() != kImportExportSettingsRoot) return nullptr;
  return bag;
}

nexa::VRefPtr<VValueBag> ImportExportSettingsFromBytes(const std::string& bytes, VQzDatabase* database) {
  // A UTF-16 document is XML when its text begins with the declaration; a UTF-8 one may carry
  // its byte-order mark.
  const bool big = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF;
  const bool little = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
  if (big || little) {
    std::vector<nexa::UniChar> units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const uint8_t a = uint8_t(bytes[i]), b = uint8_t(bytes[i + 1]);
      units.push_back(nexa::UniChar(big ? (a << 8 | b) : (b << 8 | a)));
    }
    VString text(units.data(), nexa::sLONG(units.size()));
    if (StartsWithDeclaration(text.ToUTF8())) return ImportExportSettingsFromXML(&text, nullptr);
  } else {
    const bool mark = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    const std::string body = mark ? bytes.substr(3) : bytes;
    if (StartsWithDeclaration(body)) return ImportExportSettingsFromXML(nullptr, &body);
  }
  return LegacySettingsToBag(database, bytes.data(), bytes.size());
}

bool ImportExportSettingsToXML(const VValueBag& settings, VString& outXML) {
  outXML = VString(kDeclaration);
  return settings.DumpXML(outXML, VString(kImportExportSettingsRoot), true) == nexa::VE_OK;
}

namespace {

std::string BlobBytes(const CommandCall& call, nexa::sLONG n) {
  ValueCell cell{};
  std::string bytes;
  if (CopyParameterValue(call, n, &cell) && cell.type == VT_BLOB && cell.u.blob.block && cell.u.blob.size > 0)
    bytes.assign(*cell.u.blob.block, cell.u.blob.size);
  ClearValueCell(&cell);
  return bytes;
}

nexa::VRefPtr<VValueBag> ReadSettingsParameter(const CommandCall& call, nexa::sLONG n) {
  uint8_t type = GetParameterType(call, n);
  if (IsTextKind(type)) {
    VString text;
    GetTextParameter(call, n, text);
    if (StartsWithDeclaration(text.ToUTF8())) return ImportExportSettingsFromXML(&text, nullptr);
    // A text naming no element is read as the document it should be: what is wrong with it is
    // said, where the run went on with no settings.
    if (auto bag = ReadBagFromDOMReference(text)) return bag;
    return ImportExportSettingsFromXML(&text, nullptr);
  }
  if (type == VT_BLOB) {
    std::string bytes = BlobBytes(call, n);
    if (bytes.empty()) return nullptr;
    return ImportExportSettingsFromBytes(bytes, GetCallDatabase(call));
  }
  ShowAlert(VString("The import or export settings must be a text or a BLOB."), 0);
  return nullptr;
}

}  // namespace

ImportExportArguments ReadImportExportArguments(const CommandCall& call) {
  ImportExportArguments arguments;
  GetTextParameter(call, 1, arguments.target);
  if (call.parameterCount <= 1) {
    arguments.show = true;
  } else if (call.parameterCount == 2) {
    if (IsStarParameter(call, 2)) arguments.show = true;
    else arguments.settings = ReadSettingsParameter(call, 2);
  } else {
    arguments.settings = ReadSettingsParameter(call, 2);
    arguments.writeBack = true;
    arguments.show = IsStarParameter(call, 3);
    if (!arguments.settings) arguments.settings = nexa::VRefPtr<VValueBag>::Adopt(new VValueBag());
  }
  return arguments;
}

void WriteImportExportSettings(const CommandCall& call, bool ok, bool writeBack, const VValueBag* settings) {
  if (!ok || !writeBack || !settings) return;
  VString xml;
  if (!ImportExportSettingsToXML(*settings, xml)) return;
  if (GetParameterType(call, 2) == VT_BLOB) {
    SetBlobParameter(call, 2, xml.ToUTF8());
    return;
  }
  VString current;
  GetTextParameter(call, 2, current);
  if (!StartsWithDeclaration(current.ToUTF8()) && WriteBagToDOMReference(current, *settings)) return;
  SetTextParameter(call, 2, xml);
}
