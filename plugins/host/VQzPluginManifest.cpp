#include "plugins/host/VQzPluginManifest.h"

#include <fstream>
#include <limits>
#include <sstream>

#include "app/base/VQzLocalizationManager.h"
#include "plugins/host/PluginBundles.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"

using nexa::sLONG;
using nexa::VString;

namespace {
// A manifest is a few kilobytes; a huge file is not one.
constexpr std::streamsize kMaxManifestSize = 1 << 20;
constexpr size_t kMaxManifestCommands = 4000;
}  // namespace

void VQzPluginManifest::ParseText(const VString& text, std::string* problem) {
  *this = VQzPluginManifest();
  auto refuse = [problem](const char* why) {
    if (problem) *problem = why;
  };
  nexa::VJSONValue root;
  if (nexa::VJSONImporter::ParseString(text, root) != nexa::VE_OK) return refuse("is not valid JSON");
  if (!root.IsObject()) return refuse("is not a JSON object");
  nexa::VJSONObject* object = root.GetObject();
  auto property = [object](const char* key) { return object->GetProperty(VString(key)); };
  nexa::VJSONValue name = property("name");
  if (!name.IsString()) return refuse("has no \"name\" text");
  name.GetString(fName);
  if (fName.IsEmpty()) return refuse("has an empty \"name\"");
  nexa::VJSONValue id = property("id");
  if (!id.IsNumber()) return refuse("has no numeric \"id\"");
  // Taken as a 32-bit number only when it is one: converting a larger one is undefined.
  const double idNumber = id.GetNumber();
  constexpr double kLowest = double(std::numeric_limits<sLONG>::min()) - 1;
  constexpr double kHighest = double(std::numeric_limits<sLONG>::max()) + 1;
  if (!(idNumber > kLowest && idNumber < kHighest)) return refuse("has an \"id\" out of range");
  fID = sLONG(idNumber);
  if (fID == 0) return refuse("has the \"id\" 0");
  nexa::VJSONValue commands = property("commands");
  if (nexa::VJSONArray* list = commands.GetArray()) {
    for (sLONG i = 0; i < list->GetCount() && fCommands.size() < kMaxManifestCommands; ++i) {
      const nexa::VJSONValue& command = list->GetNth(i);
      nexa::VJSONObject* commandObject = command.GetObject();
      if (!commandObject) continue;
      nexa::VJSONValue syntax = commandObject->GetProperty(VString("syntax"));
      if (!syntax.IsString()) continue;
      VPluginCommandDesc desc;
      syntax.GetString(desc.syntax);
      nexa::VJSONValue ownAreaEvents = commandObject->GetProperty(VString("area events"));
      VString ownKind;
      if (ownAreaEvents.IsString()) ownAreaEvents.GetString(ownKind);
      if (ownKind.EqualToStringRaw(VString("block"))) desc.areaEvents = 1;
      else if (ownKind.EqualToStringRaw(VString("parameters"))) desc.areaEvents = 0;
      VString theme;
      nexa::VJSONValue themeValue = commandObject->GetProperty(VString("theme"));
      if (themeValue.IsString()) themeValue.GetString(theme);
      if (!theme.IsEmpty()) {
        for (size_t t = 0; t < fThemes.size() && desc.theme == 0; ++t)
          if (fThemes[t].EqualToStringRaw(theme)) desc.theme = sLONG(t + 1);
        if (desc.theme == 0) {
          fThemes.push_back(theme);
          desc.theme = sLONG(fThemes.size());
        }
      }
      fCommands.push_back(desc);
    }
  }
  if (fCommands.empty()) return refuse("lists no command with a \"syntax\" text in \"commands\"");
  nexa::VJSONValue areaEvents = property("area events");
  VString areaKind;
  if (areaEvents.IsString()) areaEvents.GetString(areaKind);
  fAreaEventBlock = areaKind.EqualToStringRaw(VString("block"));
  nexa::VJSONValue designMode = property("design mode");
  VString designKind;
  if (designMode.IsString()) designMode.GetString(designKind);
  fDesignMode = designKind.EqualToStringRaw(VString("port")) ? 1 : designKind.EqualToStringRaw(VString("offscreen")) ? 2 : 0;
  nexa::VJSONValue variables = property("compiler variables");
  if (nexa::VJSONArray* list = variables.GetArray()) {
    for (sLONG i = 0; i < list->GetCount(); ++i) {
      const nexa::VJSONValue& v = list->GetNth(i);
      VString s;
      if (v.IsString()) v.GetString(s);
      if (!s.IsEmpty()) fVariables.push_back(s);
    }
  }
}

bool VQzPluginManifest::SpeaksAreaEventBlock(sLONG command) const {
  if (command < 1 || command > CountCommands() || fCommands[size_t(command - 1)].areaEvents < 0) return fAreaEventBlock;
  return fCommands[size_t(command - 1)].areaEvents == 1;
}

bool VQzPluginManifest::GetThemeName(sLONG n, VString& out) const {
  if (n < 1 || n > CountThemes()) return false;
  out = fThemes[size_t(n - 1)];
  return true;
}

bool VQzPluginManifest::GetCommand(sLONG n, VString& syntax, sLONG& theme) const {
  if (n < 1 || n > CountCommands()) return false;
  syntax = fCommands[size_t(n - 1)].syntax;
  theme = fCommands[size_t(n - 1)].theme;
  return true;
}

bool VQzPluginManifest::GetCompilerVariable(sLONG n, VString& name, bool& interprocess) const {
  if (n < 1 || n > CountCompilerVariables()) return false;
  name = fVariables[size_t(n - 1)];
  interprocess = false;
  if (name.GetLength() >= 1 && name[0] == 0x25CA) {
    name.Remove(1, 1);
    interprocess = true;
  } else if (name.BeginsWith(VString("<>"))) {
    name.Remove(1, 2);
    interprocess = true;
  }
  return true;
}

void VQzPluginManifest::SetIdentity(sLONG id, const VString& name) {
  fID = id;
  fName = name;
}

void VQzPluginManifest::AddCommand(const VString& syntax, sLONG theme) {
  if (fCommands.size() < kMaxManifestCommands) fCommands.push_back({syntax, theme});
}

void VQzPluginManifest::LocalizeCommands(const VQzLocalizationManager& localization) {
  for (VPluginCommandDesc& command : fCommands) {
    nexa::VIndex delimiter = command.syntax.FindRawString(VString("("));  // from 1; 0: none
    if (delimiter <= 0) delimiter = command.syntax.FindRawString(VString(":"));
    const nexa::VIndex nameLength = delimiter > 0 ? delimiter - 1 : command.syntax.GetLength();
    VString name, tail, translation;
    command.syntax.GetSubString(1, nameLength, name);
    if (delimiter > 0) command.syntax.GetSubString(delimiter, command.syntax.GetLength() - delimiter + 1, tail);
    if (name.IsEmpty() || !localization.LocalizeKey(name, translation) || translation.IsEmpty()) continue;
    command.syntax = translation;
    command.syntax.AppendString(tail);
  }
}

std::unique_ptr<VQzPluginManifest> ReadPluginManifest(const std::filesystem::path& pluginPath, std::string* problem) {
  if (problem) problem->clear();
  const std::filesystem::path file = pluginPath / "Contents" / "manifest.json";
  auto refuse = [&](const std::string& why) -> std::unique_ptr<VQzPluginManifest> {
    if (problem) *problem = file.string() + " " + why;
    return nullptr;
  };
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return nullptr;
  // What the plug-in declares is trusted as far as its library is: the same rules hold.
  if (std::string why; !IsTrustedPluginFile(file, pluginPath, &why)) return refuse(why);
  std::ifstream in(file, std::ios::binary);
  if (!in) return refuse("cannot be read");
  std::string bytes(size_t(kMaxManifestSize) + 1, '\0');
  in.read(bytes.data(), kMaxManifestSize + 1);
  if (in.gcount() > kMaxManifestSize) return refuse("is larger than 1 MB");
  bytes.resize(size_t(in.gcount()));
  auto manifest = std::make_unique<VQzPluginManifest>();
  VString text;
  text.FromUTF8(bytes);
  std::string why;
  manifest->ParseText(text, &why);
  if (!manifest->IsValid()) return refuse(why.empty() ? std::string("is not a valid manifest") : why);
  return manifest;
}
