#pragma once
// The global table of plug-in commands: every command of every loaded plug-in, numbered from 1
// in load order, with the plug-in's identifier and the command's number inside its plug-in.
#include "platform/fundus/VString.h"

class IPluginCommandTable {
 public:
  virtual ~IPluginCommandTable() = default;

  virtual nexa::sLONG CountCommands() const = 0;
  // Command `index` (from 1); false outside the table.
  virtual bool GetCommand(nexa::sLONG index, nexa::VString& outName, nexa::sLONG& outPlugin,
                          nexa::sLONG& outCommand) const = 0;
  // The global index of the command of that name (case does not count); 0 when there is none.
  virtual nexa::sLONG FindPluginCommandByName(const nexa::VString& name) const = 0;
  // The global index of a plug-in's command; 0 when that plug-in has no such command.
  virtual nexa::sLONG FindPluginCommand(nexa::sLONG plugin, nexa::sLONG command) const = 0;
};

// The table of the running application (the plug-in host installs it); null without plug-ins.
inline const IPluginCommandTable*& InstalledPluginCommandTable() {
  static const IPluginCommandTable* table = nullptr;
  return table;
}
