#pragma once
// The plug-in host: the table of plug-in commands (name, declared parameter kinds, result kind,
// owning plug-in) and their calls. Plug-ins register their commands when loaded.
#include <string>
#include <vector>

#include "language/interpreter/PluginCommandHost.h"
#include "platform/fundus/VString.h"

// A plug-in command's entry: the parameter areas (one per declared parameter, laid out by
// kind as PluginCommandHost.h says) and the result area (null without a result).
using PluginCommandProc = void (*)(calcblock* block, void** areas, nexa::sLONG count, void* result);

class VQzPluginHost : public IPluginCommandHost {
 public:
  static VQzPluginHost& Get();

  // The command's global index (from 1); a name already registered is replaced.
  nexa::sLONG RegisterCommand(nexa::sLONG pluginNumber, const nexa::VString& name,
                              const std::vector<uint8_t>& parameterKinds, uint8_t resultKind, PluginCommandProc proc);
  void Clear();
  nexa::sLONG CountCommands() const { return nexa::sLONG(fCommands.size()); }
  nexa::sLONG GetPluginNumber(nexa::sLONG index) const;

  nexa::sLONG FindPluginCommandByName(const uint8_t* name) override;
  nexa::sLONG CountDeclaredParameters(nexa::sLONG index) override;
  uint8_t GetParameterKind(nexa::sLONG index, nexa::sLONG n) override;
  uint8_t GetResultKind(nexa::sLONG index) override;
  void InvokePluginCommand(calcblock* block, nexa::sLONG index, void** areas, nexa::sLONG count,
                           void* result) override;

 private:
  struct Command {
    nexa::sLONG plugin;
    nexa::VString name;
    std::vector<uint8_t> kinds;
    uint8_t result;
    PluginCommandProc proc;
  };
  const Command* At(nexa::sLONG index) const;

  std::vector<Command> fCommands;
};

// Makes the host the interpreter's.
void InstallPluginHost();
