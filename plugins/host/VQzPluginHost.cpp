#include "plugins/host/VQzPluginHost.h"

#include "language/interpreter/TokenLine.h"
#include "legacy/compat/MacCharset.h"

using nexa::sLONG;

VQzPluginHost& VQzPluginHost::Get() {
  static VQzPluginHost host;
  return host;
}

sLONG VQzPluginHost::RegisterCommand(sLONG pluginNumber, const nexa::VString& name,
                                     const std::vector<uint8_t>& parameterKinds, uint8_t resultKind,
                                     PluginCommandProc proc) {
  for (size_t i = 0; i < fCommands.size(); ++i) {
    if (fCommands[i].name.EqualToString(name)) {
      fCommands[i] = Command{pluginNumber, name, parameterKinds, resultKind, proc};
      return sLONG(i + 1);
    }
  }
  fCommands.push_back(Command{pluginNumber, name, parameterKinds, resultKind, proc});
  return sLONG(fCommands.size());
}

void VQzPluginHost::Clear() { fCommands.clear(); }

const VQzPluginHost::Command* VQzPluginHost::At(sLONG index) const {
  return index >= 1 && index <= sLONG(fCommands.size()) ? &fCommands[size_t(index - 1)] : nullptr;
}

sLONG VQzPluginHost::GetPluginNumber(sLONG index) const {
  const Command* command = At(index);
  return command ? command->plugin : 0;
}

sLONG VQzPluginHost::FindPluginCommandByName(const uint8_t* name) {
  sLONG plugin = 0, number = 0;
  if (ReadNumberedReference(name, &plugin, &number)) {
    // The coded reference: the plug-in's number and the command's number within it.
    sLONG seen = 0;
    for (size_t i = 0; i < fCommands.size(); ++i) {
      if (fCommands[i].plugin == plugin && ++seen == number) return sLONG(i + 1);
    }
    return 0;
  }
  nexa::VString text;
  MacStringToVString(name + 1, name[0], text);
  for (size_t i = 0; i < fCommands.size(); ++i) {
    if (fCommands[i].name.EqualToString(text)) return sLONG(i + 1);
  }
  return 0;
}

sLONG VQzPluginHost::CountDeclaredParameters(sLONG index) {
  const Command* command = At(index);
  return command ? sLONG(command->kinds.size()) : 0;
}

uint8_t VQzPluginHost::GetParameterKind(sLONG index, sLONG n) {
  const Command* command = At(index);
  return command && n >= 1 && n <= sLONG(command->kinds.size()) ? command->kinds[size_t(n - 1)] : 0;
}

uint8_t VQzPluginHost::GetResultKind(sLONG index) {
  const Command* command = At(index);
  return command ? command->result : 0;
}

void VQzPluginHost::InvokePluginCommand(calcblock* block, sLONG index, void** areas, sLONG count, void* result) {
  const Command* command = At(index);
  if (command && command->proc) command->proc(block, areas, count, result);
}

void InstallPluginHost() { SetPluginCommandHost(&VQzPluginHost::Get()); }
