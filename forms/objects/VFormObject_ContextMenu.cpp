#include "forms/objects/VFormObject_ContextMenu.h"

VFormObject_ContextMenu::VFormObject_ContextMenu(VFormObject* object)
    : fObject(object), fCommands{nexa::VString("kCMD_FONT"), nexa::VString("kCMD_SIZE"), nexa::VString("kCMD_COLOR")} {}

VFormObject_ContextMenu::~VFormObject_ContextMenu() = default;

bool VFormObject_ContextMenu::CommandTriggered(const nexa::VString& command) {
  for (const nexa::VString& known : fCommands)
    if (command.EqualToStringRaw(known)) return true;
  return false;
}
