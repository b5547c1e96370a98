#pragma once
// The language catalog: every built-in command's name, theme and compiled parameter syntax,
// the themes in display order, the command grammar, and the smart constants offered for
// command parameters. Filled once at start-up from the syntax file and localized string lists.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "language/interpreter/LanguageNameMatch.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VLocalizationManager;
}
class VSmartConstants;

class VLegacyLanguage : public nexa::VObject {
 public:
  static constexpr nexa::sLONG kThemeNamesList = 4;
  static constexpr nexa::sLONG kLocalizedNamesList = 8;
  static constexpr const char* kSyntaxFileName = "gram.qzsyntax";
  static constexpr const char* kSmartConstantsFileName = "smart constants.xml";

  VLegacyLanguage();
  ~VLegacyLanguage() override;

  // The program's catalog.
  static VLegacyLanguage& Get();

  // Fills the catalog from the localizer's theme names (and command names when asked) and the
  // syntax file of the resources folder, by default the program's. False leaves the catalog
  // without commands.
  bool Init(const nexa::VLocalizationManager* localizer, bool useLocalizedNames,
            const std::filesystem::path& resourcesFolder = {});
  // The same with the theme names given and the syntax file read from a path; its tables are
  // taken from the tables file when that was made from the same syntax bytes (see
  // VCommandTables), else compiled.
  bool Load(const std::vector<nexa::VString>& themeNames, const std::string& syntaxFilePath,
            const std::vector<nexa::VString>* localizedNames = nullptr,
            const std::filesystem::path& tablesPath = {});
  void SetSmartConstants(std::unique_ptr<VSmartConstants> constants);

  nexa::sLONG CountCommands() const { return nexa::sLONG(fCommands.size()); }
  void GetCommandName(nexa::sLONG command, nexa::VString& out) const;
  nexa::sLONG GetCommandTheme(nexa::sLONG command) const;
  nexa::sLONG CountThemes() const { return nexa::sLONG(fThemeList.size()); }
  void GetThemeName(nexa::sLONG theme, nexa::VString& out) const;
  void GetSortedThemeName(nexa::sLONG position, nexa::VString& out) const;
  void GetThemeCommands(nexa::sLONG position, std::vector<nexa::sLONG>& out) const;
  void GetCommandsByName(std::vector<nexa::sLONG>& out) const;
  nexa::sLONG FindCommand(const nexa::VString& name) const;
  void FindCommandsLike(const nexa::UniChar* pattern, nexa::sLONG length, bool only949,
                        std::vector<nexa::VString>& out, bool all) const;
  // The command's compiled syntax inside the syntax block; null outside the table.
  const uint8_t* GetCommandSyntax(nexa::sLONG command) const;
  const std::vector<uint8_t>& GetCommandGrammar() const { return fGrammar; }
  const VSmartConstants* GetSmartConstants() const { return fSmartConstants.get(); }
  // The names offered for a parameter of a command, sorted, each followed by "|". The table
  // names come from `tableNames` (each a table's reference text) when the entry asks for them.
  // Nothing is written when no entry matches, or for a plug-in's command (65536 and above)
  // while no plug-in lists are given.
  void GetSmartConstantList(nexa::sLONG command, nexa::sLONG position, nexa::sLONG previousGroup,
                            nexa::sLONG previousConstant, nexa::VString& out,
                            const std::function<void(std::vector<nexa::VString>&)>& tableNames =
                                nullptr) const;

 private:
  struct Command {
    nexa::VString name;
    nexa::sLONG theme = 0;
  };
  struct Theme {
    nexa::sLONG theme = 0;  // 1-based index into the theme names
    std::vector<nexa::sLONG> commands;
  };

  void Clear();
  // Fills the name index from the commands' names (`named` of them not empty), in `order` when
  // that is the names' order; of two commands of the same name the later one is found.
  void IndexNames(const std::vector<uint32_t>& order, size_t named);

  std::vector<Command> fCommands;
  // Each name once with its command, in LanguageNameLess order.
  std::vector<std::pair<nexa::VString, nexa::sLONG>> fNameIndex;
  std::vector<nexa::VString> fThemeNames;
  std::vector<Theme> fThemeList;
  std::vector<uint8_t> fSyntaxBlock;
  std::vector<uint8_t> fGrammar;
  std::unique_ptr<VSmartConstants> fSmartConstants;
};

// The name of a command of the program's catalog; empty outside the table.
void GetCommandName(nexa::sLONG command, nexa::VString& out);
// The same as a length-prefixed legacy string of `capacity` bytes (length byte included).
void GetCommandNamePString(nexa::sLONG command, uint8_t* out, nexa::sLONG capacity);

// The language's symbols (";", "[", "]", ... "??") as length-prefixed legacy strings of at most
// three characters, for code that works in that character set; made when the catalog loads.
constexpr nexa::sLONG kLanguageSymbolCount = 46;
const uint8_t* GetLanguageSymbol(nexa::sLONG index);  // from 0; null outside
