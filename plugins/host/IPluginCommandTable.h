#pragma once
// The global table of plug-in commands: every command of every loaded plug-in, numbered from 1
// in load order, with the plug-in's identifier and the command's number inside its plug-in.
#include <cstdint>
#include <vector>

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
  // The kinds of the parameters command `index` declares, in order, as the interpreter fills
  // their areas (IPluginCommandHost::GetParameterKind); false when the table does not know them.
  virtual bool GetParameterKinds(nexa::sLONG, std::vector<uint8_t>&) const { return false; }
  // Whether command `index` is an area command that takes the interface's area event block
  // (VQzPluginArea drives it) rather than the form's area command parameters.
  virtual bool SpeaksAreaEventBlock(nexa::sLONG) const { return false; }
  // How the plug-in of area command `index` takes part in the form editor's design mode (its
  // manifest's GetDesignMode): 0 not at all.
  virtual nexa::sLONG GetAreaDesignMode(nexa::sLONG) const { return 0; }
  // The global index of an area command: registered with its mark ("%"), which the name given
  // (a form's format, an external window's area name) may leave out; 0 when there is none.
  nexa::sLONG FindAreaCommandByName(const nexa::VString& name) const {
    nexa::sLONG index = FindPluginCommandByName(name);
    if (index <= 0 && name.GetLength() > 0 && name[0] != u'%') {
      nexa::VString marked("%");
      marked += name;
      index = FindPluginCommandByName(marked);
    }
    return index;
  }
};

// The application command ('PlMn') that runs a menu command of the plug-in menu, the command's
// global number as argument.
constexpr nexa::uLONG kRunPluginMenuCommand = nexa::uLONG('P') << 24 | nexa::uLONG('l') << 16 | nexa::uLONG('M') << 8 | 'n';

// The table of the running application (the plug-in host installs it); null without plug-ins.
inline const IPluginCommandTable*& InstalledPluginCommandTable() {
  static const IPluginCommandTable* table = nullptr;
  return table;
}
