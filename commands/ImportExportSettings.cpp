#include "commands/ImportExportSettings.h"

#include <string>

#include "commands/CommandParameters.h"
#include "language/values/ValueCell.h"
#include "runtime/QzAlerts.h"
#include "xml/XMLBagReferences.h"

using nexa::VString;
using nexa::VValueBag;

const char kImportExportSettingsRoot[] = "settings-import-export";

namespace {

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
    VString message("The import or export settings cannot be read: ");
    message += error;
    ShowAlert(message, 0);
    return nullptr;
  }
  if (root.ToUTF8() != kImportExportSettingsRoot) return nullptr;
  return bag;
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
    return ReadBagFromDOMReference(text);  // null when it names no element
  }
  if (type == VT_BLOB) {
    std::string bytes = BlobBytes(call, n);
    if (StartsWithDeclaration(bytes)) return ImportExportSettingsFromXML(nullptr, &bytes);
    return nullptr;  // empty, or the legacy binary form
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
