#include "language/interpreter/VLegacyLanguage.h"

#include <algorithm>
#include <filesystem>

#include "language/interpreter/VCommandTables.h"
#include "language/interpreter/VListSyntaxAnalyser.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/interpreter/VSmartConstants.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VFile.h"
#include "platform/tagwork/VLocalizationManager.h"
#include "runtime/StandardFolder.h"

using namespace nexa;

namespace {

const char* const kNoThemeName = "!! COMMANDS WITH NO THEME !!";

const char16_t* const kLanguageSymbols[kLanguageSymbolCount] = {
    u";",  u"[",  u"]",  u"!",  u"\"", u"'",  u"(",  u")",  u"{",  u"}",  u"//", u"$",
    u"\u2022", u"\u00A7", u":=", u"+",  u"-",  u"*",  u"/",  u"^",  u"<",  u">",  u"=",
    u"\u00B1", u"#",  u"&",  u"|",  u"<=", u">=", u"*+", u"*/", u"->", u"[[", u"]]", u"\\",
    u"%",  u"?",  u"\u2018", u"<>", u"^|", u"~",  u">>", u"<<", u"?+", u"?-", u"??"};
uint8_t gLanguageSymbols[kLanguageSymbolCount][4];

void PrepareLanguageSymbols() {
  for (sLONG i = 0; i < kLanguageSymbolCount; ++i)
    VStringToMacString(VString(kLanguageSymbols[i]), gLanguageSymbols[i], 4);
}

bool NameBefore(const VString& a, const VString& b) {
  return a.CompareToString(b, true) == CR_SMALLER;
}

}  // namespace

VLegacyLanguage::VLegacyLanguage() = default;
VLegacyLanguage::~VLegacyLanguage() = default;

VLegacyLanguage& VLegacyLanguage::Get() {
  static VLegacyLanguage catalog;
  return catalog;
}

void VLegacyLanguage::Clear() {
  fCommands.clear();
  fNameIndex.clear();
  fThemeNames.clear();
  fThemeList.clear();
  fSyntaxBlock.clear();
  fGrammar.clear();
}

bool VLegacyLanguage::Init(const VLocalizationManager* localizer, bool useLocalizedNames,
                           const std::filesystem::path& resourcesFolder) {
  std::vector<VString> themeNames;
  if (!localizer || !localizer->LocalizeGroupOfStringsWithAStrSharpID(kThemeNamesList, themeNames))
    return false;
  std::vector<VString> localizedNames;
  const bool haveLocalized =
      useLocalizedNames &&
      localizer->LocalizeGroupOfStringsWithAStrSharpID(kLocalizedNamesList, localizedNames);
  const std::filesystem::path folder =
      resourcesFolder.empty() ? GetProcessFolder(MakeOsType('R', 'S', 'R', 'C')) : resourcesFolder;
  if (folder.empty()) return false;
  if (!Load(themeNames, (folder / kSyntaxFileName).string(), haveLocalized ? &localizedNames : nullptr,
            VCommandTables::ProgramFilePath()))
    return false;
  PrepareLanguageSymbols();
  SetSmartConstants(NewSmartConstantsFromFile((folder / kSmartConstantsFileName).string()));
  return true;
}

bool VLegacyLanguage::Load(const std::vector<VString>& themeNames, const std::string& path,
                           const std::vector<VString>* localizedNames, const std::filesystem::path& tablesPath) {
  Clear();
  std::vector<uint8_t> data;
  if (VFile(VString(path.c_str())).GetContent(data) != VE_OK) return false;

  VCommandTables tables;
  std::vector<uint8_t> tablesFile;
  if (tablesPath.empty() || VFile(VString(tablesPath.string().c_str())).GetContent(tablesFile) != VE_OK ||
      !tables.Read(tablesFile.data(), tablesFile.size(), data.data(), data.size())) {
    if (!tables.Make(data.data(), data.size())) return false;
  }
  const std::vector<VListSyntaxAnalyser::NameAndTheme>& names = tables.names;

  fThemeNames = themeNames;
  fThemeNames.emplace_back(kNoThemeName);
  const sLONG themeCount = sLONG(themeNames.size());
  std::vector<Theme> themes(fThemeNames.size());
  for (size_t t = 0; t < themes.size(); ++t) themes[t].theme = sLONG(t + 1);

  fCommands.resize(names.size());
  size_t named = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const sLONG number = sLONG(i + 1);
    Command& command = fCommands[i];
    command.name = names[i].first;
    command.theme = names[i].second;
    if (localizedNames && size_t(number) <= localizedNames->size())
      command.name = (*localizedNames)[i];
    if (!command.name.IsEmpty() && command.name[0] == u'@') command.name.Clear();
    if (command.name.IsEmpty()) continue;
    ++named;
    const sLONG t =
        (command.theme >= 1 && command.theme <= themeCount) ? command.theme : themeCount + 1;
    themes[t - 1].commands.push_back(number);
  }

  IndexNames(tables.nameOrder, named);

  for (Theme& theme : themes) {
    std::stable_sort(theme.commands.begin(), theme.commands.end(), [&](sLONG a, sLONG b) {
      return NameBefore(fCommands[a - 1].name, fCommands[b - 1].name);
    });
  }
  // Themes in name order; of two with the same name the later one stays.
  std::map<VString, Theme, LanguageNameLess> byName;
  for (Theme& theme : themes) byName[fThemeNames[theme.theme - 1]] = std::move(theme);
  for (auto& [name, theme] : byName) fThemeList.push_back(std::move(theme));

  fSyntaxBlock = std::move(tables.block);
  fGrammar = std::move(tables.grammar);
  return true;
}

void VLegacyLanguage::IndexNames(const std::vector<uint32_t>& order, size_t named) {
  // Names given in their order each go at the end of the index, without the comparisons of a
  // sort; an order that is not theirs (other names, another collator) is left for the sort.
  const LanguageNameLess less;
  fNameIndex.clear();
  fNameIndex.reserve(named);
  bool inOrder = order.size() == named;
  for (size_t i = 0; inOrder && i < order.size(); ++i) {
    const uint32_t number = order[i];
    inOrder = number >= 1 && number <= fCommands.size() && !fCommands[number - 1].name.IsEmpty() &&
              (i == 0 || less(fCommands[order[i - 1] - 1].name, fCommands[number - 1].name));
    if (inOrder) fNameIndex.emplace_back(fCommands[number - 1].name, sLONG(number));
  }
  if (inOrder) return;
  fNameIndex.clear();
  for (size_t i = 0; i < fCommands.size(); ++i)
    if (!fCommands[i].name.IsEmpty()) fNameIndex.emplace_back(fCommands[i].name, sLONG(i + 1));
  std::stable_sort(fNameIndex.begin(), fNameIndex.end(),
                   [&](const auto& a, const auto& b) { return less(a.first, b.first); });
  // Of commands of the same name the first one's spelling stays and the last one's number.
  size_t kept = 0;
  for (size_t i = 0; i < fNameIndex.size(); ++i) {
    if (kept > 0 && !less(fNameIndex[kept - 1].first, fNameIndex[i].first))
      fNameIndex[kept - 1].second = fNameIndex[i].second;
    else
      fNameIndex[kept++] = std::move(fNameIndex[i]);
  }
  fNameIndex.resize(kept);
}

void VLegacyLanguage::SetSmartConstants(std::unique_ptr<VSmartConstants> constants) {
  fSmartConstants = std::move(constants);
}

void VLegacyLanguage::GetCommandName(sLONG command, VString& out) const {
  out.Clear();
  if (command >= 1 && command <= CountCommands()) out = fCommands[command - 1].name;
}

sLONG VLegacyLanguage::GetCommandTheme(sLONG command) const {
  return (command >= 1 && command <= CountCommands()) ? fCommands[command - 1].theme : 0;
}

void VLegacyLanguage::GetThemeName(sLONG theme, VString& out) const {
  out.Clear();
  if (theme >= 1 && theme <= sLONG(fThemeNames.size())) out = fThemeNames[theme - 1];
}

void VLegacyLanguage::GetSortedThemeName(sLONG position, VString& out) const {
  out.Clear();
  if (position >= 1 && position <= CountThemes()) GetThemeName(fThemeList[position - 1].theme, out);
}

void VLegacyLanguage::GetThemeCommands(sLONG position, std::vector<sLONG>& out) const {
  out.clear();
  if (position >= 1 && position <= CountThemes()) out = fThemeList[position - 1].commands;
}

void VLegacyLanguage::GetCommandsByName(std::vector<sLONG>& out) const {
  out.clear();
  for (const auto& [name, number] : fNameIndex) out.push_back(number);
}

sLONG VLegacyLanguage::FindCommand(const VString& name) const {
  if (HasLanguageWildcard(name)) {
    for (const auto& [candidate, number] : fNameIndex)
      if (candidate.EqualToString_Like(name, true)) return number;
    return 0;
  }
  const LanguageNameLess less;
  auto it = std::lower_bound(fNameIndex.begin(), fNameIndex.end(), name,
                             [&](const auto& entry, const VString& wanted) { return less(entry.first, wanted); });
  return it == fNameIndex.end() || less(name, it->first) ? 0 : it->second;
}

void VLegacyLanguage::FindCommandsLike(const UniChar* pattern, sLONG length, bool only949,
                                       std::vector<VString>& out, bool all) const {
  const VString like(pattern, length);
  for (sLONG number = 1; number <= CountCommands(); ++number) {
    if (only949 && number != 949) continue;
    const VString& name = fCommands[number - 1].name;
    if (name.IsEmpty() || !name.EqualToString_Like(like, false)) continue;
    out.push_back(name);
    if (!all && out.size() > 2) break;
  }
}

const uint8_t* VLegacyLanguage::GetCommandSyntax(sLONG command) const {
  if (command < 1 || fSyntaxBlock.size() < 4) return nullptr;
  const uint32_t count = uint32_t(fSyntaxBlock[0]) | uint32_t(fSyntaxBlock[1]) << 8 |
                         uint32_t(fSyntaxBlock[2]) << 16 | uint32_t(fSyntaxBlock[3]) << 24;
  if (uint32_t(command) > count) return nullptr;
  const size_t at = 4 + 4 * size_t(command - 1);
  const uint32_t offset = uint32_t(fSyntaxBlock[at]) | uint32_t(fSyntaxBlock[at + 1]) << 8 |
                          uint32_t(fSyntaxBlock[at + 2]) << 16 |
                          uint32_t(fSyntaxBlock[at + 3]) << 24;
  return offset + 4 <= fSyntaxBlock.size() ? fSyntaxBlock.data() + offset : nullptr;
}

void VLegacyLanguage::GetSmartConstantList(
    sLONG command, sLONG position, sLONG previousGroup, sLONG previousConstant, VString& out,
    const std::function<void(std::vector<VString>&)>& tableNames) const {
  if (command >= 65536 || !fSmartConstants) return;
  const VMapConstantContent* content =
      fSmartConstants->Find(command, position, previousGroup, previousConstant);
  if (!content) return;
  std::vector<VString> names;
  if (content->fTable) {
    if (tableNames) tableNames(names);
  } else {
    const VQzConstantsManager* manager = VQzConstantsManager::Get();
    std::vector<std::pair<sLONG, sLONG>> items = content->fItems;
    if (items.empty() && content->fGroup != 0) {
      std::vector<const VQzConstant*> constants;
      manager->GetGroupConstants(content->fGroup, constants);
      for (const VQzConstant* constant : constants)
        items.emplace_back(constant->fGroup, constant->fNumber);
    }
    for (const auto& [group, number] : items) {
      VString name;
      if (manager->GetConstantNameById(group, number, name)) names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(),
            [](const VString& a, const VString& b) { return a.CompareToString(b) == CR_SMALLER; });
  out.Clear();
  for (const VString& name : names) out.AppendString(name).AppendUniChar(u'|');
}

void GetCommandName(sLONG command, VString& out) {
  VLegacyLanguage::Get().GetCommandName(command, out);
}

void GetCommandNamePString(sLONG command, uint8_t* out, sLONG capacity) {
  VString name;
  GetCommandName(command, name);
  VStringToMacString(name, out, capacity);
}

const uint8_t* GetLanguageSymbol(sLONG index) {
  return (index >= 0 && index < kLanguageSymbolCount) ? gLanguageSymbols[index] : nullptr;
}
