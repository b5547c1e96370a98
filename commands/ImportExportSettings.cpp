#include "commands/ImportExportSettings.h"

#include <string>
#include <vector>

#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/ImportExportLegacySettings.h"
#include "language/values/ValueCell.h"
#include "legacy/compat/MacCharset.h"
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

void ReportSettingsError(nexa::sWORD code, const VString& text) {
  ReportError(GetCurrentCalcblock(), new VErrorQz_generic(code, VString(), text, VString()), false);
}

// Whether the text opens an element (or the declaration) once its leading blanks are passed.
bool StartsAsXML(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '<';
}

// Bytes of a text, no binary settings: no control bytes but tabs and line ends.
bool IsPlainText(std::string_view bytes) {
  if (bytes.empty()) return false;
  for (char c : bytes)
    if (uint8_t(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

// The text the BLOB-text commands wrote, without its big-endian length of 4, 2 or 1 bytes when
// that is the length of what follows, and without terminating zeros.
std::string_view WithoutTextFraming(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == 0) bytes.remove_suffix(1);
  for (size_t width : {4u, 2u, 1u}) {
    if (bytes.size() <= width) continue;
    size_t length = 0;
    for (size_t i = 0; i < width; ++i) length = length << 8 | uint8_t(bytes[i]);
    if (length == bytes.size() - width && (StartsAsXML(bytes.substr(width)) || IsPlainText(bytes.substr(width))))
      return bytes.substr(width);
  }
  return bytes;
}

bool IsUTF8(std::string_view bytes) {
  size_t follow = 0;
  for (char c : bytes) {
    const uint8_t b = uint8_t(c);
    if (follow > 0) {
      if ((b & 0xC0) != 0x80) return false;
      --follow;
    } else if (b >= 0x80) {
      follow = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 4;
      if (follow == 4) return false;
    }
  }
  return follow == 0;
}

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
  if (root.ToUTF8() != kImportExportSettingsRoot) {
    VString message("The import or export settings are an element \"");
    message += root;
    message.AppendCString("\", not \"").AppendCString(kImportExportSettingsRoot).AppendCString("\".");
    ReportSettingsError(255, message);
    return nullptr;
  }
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
    // A text that is no XML says where its parse fails.
    if (StartsAsXML(text.ToUTF8()) || IsPlainText(text.ToUTF8())) return ImportExportSettingsFromXML(&text, nullptr);
  } else {
    std::string_view body = WithoutTextFraming(bytes);
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (StartsAsXML(body) || IsPlainText(body)) {
      const std::string utf8(body);
      if (IsUTF8(body)) return ImportExportSettingsFromXML(nullptr, &utf8);
      // Written in the legacy character set.
      VString text;
      MacStringToVString(body.data(), nexa::sLONG(body.size()), text);
      return ImportExportSettingsFromXML(&text, nullptr);
    }
  }
  bool complete = true;
  nexa::VRefPtr<VValueBag> bag = LegacySettingsToBag(database, bytes.data(), bytes.size(), &complete);
  // Nothing read at all: the version was refused, with its error.
  if (!complete && bag->IsEmpty()) return nullptr;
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

// Settings that cannot be read are refused with their error, where the run went on without them.
nexa::VRefPtr<VValueBag> ReadSettingsParameter(const CommandCall& call, nexa::sLONG n, bool& refused) {
  uint8_t type = GetParameterType(call, n);
  nexa::VRefPtr<VValueBag> bag;
  if (IsTextKind(type)) {
    VString text;
    GetTextParameter(call, n, text);
    // A text naming no element is read as the document it should be: what is wrong with it is
    // said, where the run went on with no settings.
    if (StartsWithDeclaration(text.ToUTF8()) || !(bag = ReadBagFromDOMReference(text)))
      bag = ImportExportSettingsFromXML(&text, nullptr);
  } else if (type == VT_BLOB) {
    std::string bytes = BlobBytes(call, n);
    if (bytes.empty()) return nullptr;
    bag = ImportExportSettingsFromBytes(bytes, GetCallDatabase(call));
  } else {
    ReportSettingsError(255, VString("The import or export settings must be a text or a BLOB."));
  }
  refused = !bag;
  return bag;
}

}  // namespace

ImportExportArguments ReadImportExportArguments(const CommandCall& call) {
  ImportExportArguments arguments;
  GetTextParameter(call, 1, arguments.target);
  if (call.parameterCount <= 1) {
    arguments.show = true;
  } else if (call.parameterCount == 2) {
    if (IsStarParameter(call, 2)) arguments.show = true;
    else arguments.settings = ReadSettingsParameter(call, 2, arguments.refused);
  } else {
    arguments.settings = ReadSettingsParameter(call, 2, arguments.refused);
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
