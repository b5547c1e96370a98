#pragma once
// The global table of plug-in commands: every command of every plug-in, numbered from 1 in load
// order. A command is registered from its syntax ("Name(&L;&T):R": the name, a parameter per
// "&" and its letter, the result after ":"). The interpreter finds commands here by name or by
// coded reference and calls them through the owning plug-in's entry.
#include <array>
#include <functional>
#include <vector>

#include "language/interpreter/PluginCommandHost.h"
#include "platform/fundus/VString.h"
#include "plugins/host/IPluginCommandTable.h"

class VQzPlugin;
class VQzPluginList;

constexpr nexa::sLONG kMaxPluginParameters = 25;
// Global command numbers are 16-bit: the table refuses entries beyond.
constexpr nexa::sLONG kMaxPluginCommands = 32000;

struct PluginCommandEntry {
  uint8_t name[32] = {0};  // length byte, at most 31 Mac-charset bytes
  nexa::sWORD resourceListID = 0;
  nexa::sWORD pluginIndex = 0;
  nexa::sWORD commandNumber = 0;  // within its plug-in, from 1: the selector it receives
  nexa::sWORD parameterCount = 0;
  uint8_t resultType = 0;
  uint8_t flagP = 0;  // "%" or "_" and no parameter: an area or a menu command
  uint8_t flagM = 0;  // "_": a menu command
  std::array<uint8_t, kMaxPluginParameters> parameterTypes{};
};

class VQzPluginHost : public IPluginCommandHost, public IPluginCommandTable {
 public:
  static VQzPluginHost& Get();

  // Appends one entry (nothing for an empty syntax or a full table); malformed parts show an
  // alert naming the command and are left out.
  void RegisterPluginCommand(const nexa::VString& syntax, const VQzPlugin& plugin, nexa::sWORD resourceListID,
                             nexa::sWORD number);
  // An entry without a name for a manifest command that has no usable syntax: the global
  // numbers of the plug-in's later commands stay its first command's plus their own.
  void RegisterUnusedCommandNumber(const VQzPlugin& plugin, nexa::sWORD resourceListID, nexa::sWORD number);
  void Clear();
  // After a complete load: the commands without theme (of plug-ins without theme lists) and the
  // items of the plug-in menu (menu commands of loaded plug-ins, named without their "_"); the
  // table is cut to its size.
  void BuildPluginCommandLists(const VQzPluginList& list);
  const std::vector<nexa::sWORD>& GetCommandsWithoutTheme() const { return fWithoutTheme; }
  const std::vector<nexa::VString>& GetPluginMenuItems() const { return fMenuItems; }
  // Told the plug-in menu's items each time they are built, and none when they are forgotten
  // (the application shows them in its plug-in menu).
  void SetPluginMenuListener(std::function<void(const std::vector<nexa::VString>&)> listener) {
    fMenuListener = std::move(listener);
  }
  const PluginCommandEntry* GetEntry(nexa::sLONG index) const;
  // The type codes as the caller sees them: 18, 19 and 20 become 14, 15 and 1.
  static uint8_t MapCommandTypeCode(uint8_t code);
  nexa::sLONG GetCommandParamType(nexa::sLONG index, nexa::sLONG n) const;
  nexa::sLONG GetCommandResultType(nexa::sLONG index) const;
  // The global number of a Mac-string name or of a 5-byte coded reference (byte 2, plug-in id,
  // command number); 0 when none or while the plug-ins are still loading.
  nexa::sLONG FindPluginCommandByMacName(const uint8_t* name);

  // IPluginCommandTable
  nexa::sLONG CountCommands() const override { return nexa::sLONG(fEntries.size()); }
  bool GetCommand(nexa::sLONG index, nexa::VString& outName, nexa::sLONG& outPlugin,
                  nexa::sLONG& outCommand) const override;
  nexa::sLONG FindPluginCommandByName(const nexa::VString& name) const override;
  nexa::sLONG FindPluginCommand(nexa::sLONG plugin, nexa::sLONG command) const override;
  bool GetParameterKinds(nexa::sLONG index, std::vector<uint8_t>& kinds) const override;
  bool SpeaksAreaEventBlock(nexa::sLONG index) const override;
  nexa::sLONG GetAreaDesignMode(nexa::sLONG index) const override;

  // IPluginCommandHost
  nexa::sLONG FindPluginCommandByName(const uint8_t* name) override { return FindPluginCommandByMacName(name); }
  nexa::sLONG CountDeclaredParameters(nexa::sLONG index) override;
  uint8_t GetParameterKind(nexa::sLONG index, nexa::sLONG n) override;
  uint8_t GetResultKind(nexa::sLONG index) override;
  void InvokePluginCommand(calcblock* block, nexa::sLONG index, void** areas, nexa::sLONG count,
                           void* result) override;

 private:
  void BuildNameIndex() const;

  std::vector<PluginCommandEntry> fEntries;
  mutable std::vector<nexa::sLONG> fNameIndex;  // 0-based entry numbers sorted by name
  mutable bool fIndexBuilt = false;
  std::vector<nexa::sWORD> fWithoutTheme;
  std::function<void(const std::vector<nexa::VString>&)> fMenuListener;
  std::vector<nexa::VString> fMenuItems;  // a separator "(-" first when there are any
};

// Runs a menu command of the plug-in menu (its global number; it has no parameters and no
// result); false when that is no menu command or the plug-in could not be called.
bool RunPluginMenuCommand(nexa::sLONG index);
// The application command that runs a plug-in menu command, its number as argument: true when
// the code was that command.
bool RunPluginApplicationCommand(nexa::uLONG code, nexa::sLONG argument);

// The command name that a syntax registers (what comes before "(" or ":", cut as the table cuts
// it).
nexa::VString PluginCommandNameOfSyntax(const nexa::VString& syntax);
// The kinds of the parameters a syntax declares, as the interpreter fills their areas (letters the
// host does not know are left out, as when the command is registered).
std::vector<uint8_t> PluginParameterKindsOfSyntax(const nexa::VString& syntax);

// The commands of the plug-ins in the program's and the configured plug-in folders, read from
// their manifests (no code is loaded): for the method parser of the structure builder. Each
// manifest that cannot serve adds its path and what is wrong with it to `problems`.
struct DescribedPluginCommand {
  nexa::sLONG pluginID;
  nexa::sLONG number;
  nexa::VString name;
  std::vector<uint8_t> parameterKinds;  // as IPluginCommandTable::GetParameterKinds
};
std::vector<DescribedPluginCommand> DescribeConfiguredPluginCommands(std::vector<std::string>* problems = nullptr);

// Makes the host the interpreter's and the method parser's table.
void InstallPluginHost();
