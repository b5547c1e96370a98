#include "plugins/host/VQzPluginHost.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "language/interpreter/TokenLine.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/MacStringCompare.h"
#include "plugins/host/PluginAreaDesignMode.h"
#include "plugins/host/PluginBundles.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginParameters.h"
#include "plugins/host/VQzPluginList.h"
#include "plugins/host/VQzPluginManifest.h"
#include "runtime/QzAlerts.h"
#include "app/base/VQzLocalizationManager.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::VString;

namespace {

// Parameter and result codes by the letter after "&" or ":" (0: not allowed).
uint8_t ParameterCode(char letter) {
  switch (letter >= 'a' && letter <= 'z' ? char(letter - 32) : letter) {
    case 'I': return 1;
    case 'B': return 20;
    case 'L': return 2;
    case 'S': return 4;
    case 'T': return 5;
    case 'D': return 6;
    case 'P': return 9;
    case 'Z': return 11;
    case 'N': return 13;
    case 'R': return 18;
    case '8': return 14;
    case 'Y': return 15;
    case 'O': return 16;
    case 'H': return 17;
    case 'X': return 19;
    case 'U': return 21;
    default: return 0;
  }
}

uint8_t ResultCode(char letter) {
  switch (uint8_t code = ParameterCode(letter)) {
    case 11: case 15: case 19: return 0;
    case 18: return 13;
    case 20: return 1;
    default: return code;
  }
}

// Localized string `index` of list 162 followed by the command's name.
void SyntaxAlert(sLONG index, const uint8_t* name) {
  VString text, commandName;
  GetIndexedStringOrRef(162, index, text);
  MacStringToVString(name + 1, name[0], commandName);
  text.AppendString(commandName);
  ShowAlert(text, 0);
}

// -1, 0 or 1 in the language's "like" order (the comparison answers 2 for smaller).
int NameOrder(const uint8_t* a, const uint8_t* b) {
  const sLONG r = CompareMacStrings(a + 1, b + 1, a[0], b[0], true);
  return r == 0 ? 0 : r == 1 ? 1 : -1;
}

VString EntryName(const PluginCommandEntry& e) {
  VString name;
  MacStringToVString(e.name + 1, e.name[0], name);
  return name;
}

}  // namespace

VQzPluginHost& VQzPluginHost::Get() {
  static VQzPluginHost host;
  return host;
}

void VQzPluginHost::Clear() {
  fWithoutTheme.clear();
  if (!fMenuItems.empty() && fMenuListener) fMenuListener({});
  fMenuItems.clear();
  fEntries.clear();
  fEntries.shrink_to_fit();
  fNameIndex.clear();
  fIndexBuilt = false;
}

void VQzPluginHost::BuildPluginCommandLists(const VQzPluginList& list) {
  constexpr sWORD kOleToolsList = 14950;
  fWithoutTheme.clear();
  fMenuItems.clear();
  bool menu = false;
  for (size_t i = 0; i < fEntries.size(); ++i) {
    const PluginCommandEntry& e = fEntries[i];
    if (e.name[0] == 0) continue;  // an unused number
    const VQzPlugin* plugin = list.GetPlugin(e.pluginIndex);
    if (!e.flagP && !(plugin && !plugin->fThemeLists.empty())) fWithoutTheme.push_back(sWORD(i + 1));
    if (e.flagP && e.flagM) menu = true;
  }
  if (menu) {
    fMenuItems.push_back(VString("(-"));
    for (const PluginCommandEntry& e : fEntries) {
      const VQzPlugin* plugin = list.GetPlugin(e.pluginIndex);
      if (!e.flagP || !e.flagM || e.resourceListID == kOleToolsList || !plugin || !plugin->fLoaded) continue;
      VString name;
      MacStringToVString(e.name + 2, std::min<uint8_t>(e.name[0], 31) - 1, name);
      fMenuItems.push_back(name);
    }
  }
  fEntries.shrink_to_fit();
  if (fMenuListener) fMenuListener(fMenuItems);
}

const PluginCommandEntry* VQzPluginHost::GetEntry(sLONG index) const {
  return index >= 1 && index <= sLONG(fEntries.size()) ? &fEntries[size_t(index - 1)] : nullptr;
}

namespace {

// The name of a syntax into `name`; answers the delimiter's position (npos: none).
size_t SyntaxName(const std::string& syntax, uint8_t* name) {
  size_t delimiter = syntax.find('(');
  if (delimiter == std::string::npos) delimiter = syntax.find(':');
  // The whole syntax cut to 30 bytes, or what comes before the delimiter, cut to 29 when the
  // delimiter lies after position 30.
  size_t nameLength = delimiter == std::string::npos ? std::min<size_t>(syntax.size(), 30)
                                                     : (delimiter > 30 ? 29 : delimiter);
  std::memcpy(name + 1, syntax.data(), nameLength);
  name[0] = uint8_t(nameLength);
  SetMacStringLength(name, sLONG(nameLength));
  return delimiter;
}

}  // namespace

VString PluginCommandNameOfSyntax(const VString& syntaxText) {
  std::string syntax;
  VStringToMacBytes(syntaxText, syntax, 255);
  uint8_t name[32] = {0};
  SyntaxName(syntax, name);
  VString out;
  MacStringToVString(name + 1, name[0], out);
  return out;
}

std::vector<uint8_t> PluginParameterKindsOfSyntax(const VString& syntaxText) {
  std::string syntax;
  VStringToMacBytes(syntaxText, syntax, 255);
  uint8_t name[32] = {0};
  std::vector<uint8_t> kinds;
  if (SyntaxName(syntax, name) == std::string::npos) return kinds;
  for (size_t at = syntax.find('&'); at != std::string::npos; at = syntax.find('&', at + 1)) {
    const uint8_t code = ParameterCode(at + 1 < syntax.size() ? syntax[at + 1] : '\0');
    if (code != 0 && sLONG(kinds.size()) < kMaxPluginParameters)
      kinds.push_back(VPluginCallParameters::InterpreterKindOfParameter(code));
  }
  return kinds;
}

bool VQzPluginHost::GetParameterKinds(sLONG index, std::vector<uint8_t>& kinds) const {
  const PluginCommandEntry* e = GetEntry(index);
  if (!e) return false;
  kinds.clear();
  for (sLONG n = 0; n < e->parameterCount; ++n)
    kinds.push_back(VPluginCallParameters::InterpreterKindOfParameter(e->parameterTypes[size_t(n)]));
  return true;
}

std::vector<DescribedPluginCommand> DescribeConfiguredPluginCommands(std::vector<std::string>* problems) {
  std::vector<DescribedPluginCommand> out;
  auto describe = [&out](const VQzPluginManifest& manifest) {
    for (sLONG n = 1; n <= manifest.CountCommands(); ++n) {
      VString syntax;
      sLONG theme = 0;
      manifest.GetCommand(n, syntax, theme);
      if (!syntax.IsEmpty())
        out.push_back({manifest.GetID(), n, PluginCommandNameOfSyntax(syntax), PluginParameterKindsOfSyntax(syntax)});
    }
  };
  for (const auto& manifest : DescribeBuiltInPlugins()) describe(*manifest);
  for (const PluginFolder& folder : GetPluginFolders(std::filesystem::path())) {
    for (const std::filesystem::path& path : ListPluginsOfFolder(folder.path)) {
      std::string problem;
      if (std::unique_ptr<VQzPluginManifest> manifest = ReadPluginManifest(path, &problem)) describe(*manifest);
      if (!problem.empty() && problems) problems->push_back(problem);
    }
  }
  return out;
}

void VQzPluginHost::RegisterPluginCommand(const VString& syntaxText, const VQzPlugin& plugin, sWORD resourceListID,
                                          sWORD number) {
  std::string syntax;
  VStringToMacBytes(syntaxText, syntax, 255);
  if (syntax.empty() || CountCommands() >= kMaxPluginCommands) return;
  PluginCommandEntry e;
  e.resourceListID = resourceListID;
  e.pluginIndex = plugin.fIndex;
  e.commandNumber = number;
  const size_t delimiter = SyntaxName(syntax, e.name);
  if (e.name[0] > 0 && (e.name[1] == '_' || e.name[1] == '%')) e.flagP = 1;
  if (e.name[0] > 0 && e.name[1] == '_') e.flagM = 1;
  if (delimiter != std::string::npos) {
    bool tooMany = false;
    for (size_t at = syntax.find('&'); at != std::string::npos; at = syntax.find('&', at + 1)) {
      const char letter = at + 1 < syntax.size() ? syntax[at + 1] : '\0';
      const uint8_t code = ParameterCode(letter);
      if (code == 0) {
        SyntaxAlert(2, e.name);
      } else if (e.parameterCount < kMaxPluginParameters) {
        e.parameterTypes[size_t(e.parameterCount++)] = code;
      } else if (!tooMany) {
        tooMany = true;  // once per command
        SyntaxAlert(1, e.name);
      }
      syntax[at] = '*';
    }
    if (size_t colon = syntax.find(':'); colon != std::string::npos) {
      const char letter = colon + 1 < syntax.size() ? syntax[colon + 1] : '\0';
      e.resultType = ResultCode(letter);
      if (e.resultType == 0) SyntaxAlert(3, e.name);
    }
    if (e.parameterCount > 0) e.flagP = 0;
  }
  fEntries.push_back(e);
  fIndexBuilt = false;
}

void VQzPluginHost::RegisterUnusedCommandNumber(const VQzPlugin& plugin, sWORD resourceListID, sWORD number) {
  if (CountCommands() >= kMaxPluginCommands) return;
  PluginCommandEntry e;  // no name: never found by name nor listed
  e.resourceListID = resourceListID;
  e.pluginIndex = plugin.fIndex;
  e.commandNumber = number;
  fEntries.push_back(e);
  fIndexBuilt = false;
}

uint8_t VQzPluginHost::MapCommandTypeCode(uint8_t code) {
  switch (code) {
    case 18: return 14;
    case 19: return 15;
    case 20: return 1;
    default: return code;
  }
}

sLONG VQzPluginHost::GetCommandParamType(sLONG index, sLONG n) const {
  const PluginCommandEntry* e = GetEntry(index);
  return e && n >= 1 && n <= e->parameterCount ? MapCommandTypeCode(e->parameterTypes[size_t(n - 1)]) : 0;
}

sLONG VQzPluginHost::GetCommandResultType(sLONG index) const {
  const PluginCommandEntry* e = GetEntry(index);
  return e ? MapCommandTypeCode(e->resultType) : 0;
}

void VQzPluginHost::BuildNameIndex() const {
  fNameIndex.clear();
  for (size_t i = 0; i < fEntries.size(); ++i)
    if (fEntries[i].name[0] > 0 && fEntries[i].name[1] != '@') fNameIndex.push_back(sLONG(i));
  std::stable_sort(fNameIndex.begin(), fNameIndex.end(), [this](sLONG a, sLONG b) {
    const uint8_t* na = fEntries[size_t(a)].name;
    const uint8_t* nb = fEntries[size_t(b)].name;
    return NameOrder(na, nb) < 0;
  });
  fIndexBuilt = true;
}

sLONG VQzPluginHost::FindPluginCommandByMacName(const uint8_t* name) {
  if (!name || fEntries.empty()) return 0;
  VQzPluginList* list = GetHostPluginList();
  if (list && !list->IsLoadingFinished()) return 0;
  sLONG pluginID = 0, number = 0;
  if (ReadNumberedReference(name, &pluginID, &number)) {
    VQzPlugin* plugin = list ? list->GetPlugin(FindPluginById(pluginID)) : nullptr;
    if (!plugin || number < 1 || number > plugin->fCommandCount) return 0;
    const sLONG index = plugin->fFirstCommand + number;
    const PluginCommandEntry* e = GetEntry(index);
    return e && e->pluginIndex == plugin->fIndex && e->name[0] > 0 ? index : 0;
  }
  if (!fIndexBuilt) BuildNameIndex();
  size_t low = 0, high = fNameIndex.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    const uint8_t* candidate = fEntries[size_t(fNameIndex[middle])].name;
    const int order = NameOrder(candidate, name);
    if (order > 0) high = middle;
    else if (order < 0) low = middle + 1;
    else return fNameIndex[middle] + 1;
  }
  return 0;
}

bool VQzPluginHost::GetCommand(sLONG index, VString& outName, sLONG& outPlugin, sLONG& outCommand) const {
  const PluginCommandEntry* e = GetEntry(index);
  if (!e) return false;
  outName = EntryName(*e);
  VQzPluginList* list = GetHostPluginList();
  VQzPlugin* plugin = list ? list->GetPlugin(e->pluginIndex) : nullptr;
  outPlugin = plugin ? plugin->fID : 0;
  outCommand = e->commandNumber;
  return true;
}

sLONG VQzPluginHost::FindPluginCommandByName(const VString& name) const {
  uint8_t pname[256];
  VStringToMacString(name, pname, 256);
  return const_cast<VQzPluginHost*>(this)->FindPluginCommandByMacName(pname);
}

sLONG VQzPluginHost::FindPluginCommand(sLONG pluginID, sLONG command) const {
  VQzPluginList* list = GetHostPluginList();
  VQzPlugin* plugin = list ? list->GetPlugin(FindPluginById(pluginID)) : nullptr;
  if (!plugin || command < 1 || command > plugin->fCommandCount) return 0;
  return plugin->fFirstCommand + command;
}

namespace {

// The manifest of the plug-in of an area command; null for other commands.
const VQzPluginManifest* AreaCommandManifest(const PluginCommandEntry* e) {
  if (!e || e->name[0] == 0 || e->name[1] != '%') return nullptr;
  VQzPluginList* list = GetHostPluginList();
  VQzPlugin* plugin = list ? list->GetPlugin(e->pluginIndex) : nullptr;
  return plugin ? plugin->fManifest.get() : nullptr;
}

}  // namespace

bool VQzPluginHost::SpeaksAreaEventBlock(sLONG index) const {
  const PluginCommandEntry* entry = GetEntry(index);
  const VQzPluginManifest* manifest = AreaCommandManifest(entry);
  return manifest && manifest->SpeaksAreaEventBlock(entry->commandNumber);
}

sLONG VQzPluginHost::GetAreaDesignMode(sLONG index) const {
  const VQzPluginManifest* manifest = AreaCommandManifest(GetEntry(index));
  return manifest ? manifest->GetDesignMode() : 0;
}

sLONG VQzPluginHost::CountDeclaredParameters(sLONG index) {
  const PluginCommandEntry* e = GetEntry(index);
  return e ? e->parameterCount : 0;
}

uint8_t VQzPluginHost::GetParameterKind(sLONG index, sLONG n) {
  const PluginCommandEntry* e = GetEntry(index);
  return e && n >= 1 && n <= e->parameterCount
             ? VPluginCallParameters::InterpreterKindOfParameter(e->parameterTypes[size_t(n - 1)])
             : 0;
}

uint8_t VQzPluginHost::GetResultKind(sLONG index) {
  const PluginCommandEntry* e = GetEntry(index);
  return e ? VPluginCallParameters::InterpreterKindOfResult(e->resultType) : 0;
}

void VQzPluginHost::InvokePluginCommand(calcblock* block, sLONG index, void** areas, sLONG count, void* result) {
  const PluginCommandEntry* found = GetEntry(index);
  if (!found) return;
  const PluginCommandEntry e = *found;  // a nested load or unload must not pull it away
  VQzPluginList* list = GetHostPluginList();
  VQzPlugin* plugin = list ? list->GetPlugin(e.pluginIndex) : nullptr;
  VPluginCallParameters parameters(e, plugin && plugin->fExtended);
  parameters.FromInterpreter(areas, count);
  int32_t pluginResult = 0;
  if (CallPluginCommandByIndex(block, index, parameters.GetPointers(), &pluginResult, false))
    parameters.ToInterpreter(areas, count, result);
}

bool RunPluginMenuCommand(sLONG index) {
  const PluginCommandEntry* e = VQzPluginHost::Get().GetEntry(index);
  if (!e || !e->flagM || e->parameterCount != 0) return false;
  int32_t result = 0;
  void* none[1] = {nullptr};  // no parameters: an array all the same
  return CallPluginCommandByIndex(nullptr, index, none, &result, false);
}

bool RunPluginApplicationCommand(uLONG code, sLONG argument) {
  if (code != kRunPluginMenuCommand) return false;
  RunPluginMenuCommand(argument);
  return true;
}

void InstallPluginHost() {
  SetPluginCommandHost(&VQzPluginHost::Get());
  InstalledPluginCommandTable() = &VQzPluginHost::Get();
  InstallPluginAreaDesignMode();
}
