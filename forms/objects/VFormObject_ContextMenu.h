#pragma once
// The context menu an object owns: the base listens for the font, size and colour commands and
// shows nothing; the text entry's menu builds and shows the real one. The menu is data (its
// command identifiers) until the window layer shows it.
#include <vector>

#include "forms/objects/FormObjectEvents.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VFormObject;

class VFormObject_ContextMenu : public nexa::VObject {
 public:
  // The object is not owned: it owns the menu.
  explicit VFormObject_ContextMenu(VFormObject* object);
  ~VFormObject_ContextMenu() override;

  virtual void Show(const VFormPoint&, nexa::sLONG) {}
  // True when the command is one of the menu's; the base does nothing with any of them.
  virtual bool CommandTriggered(const nexa::VString& command);

  VFormObject* GetObject() const { return fObject; }
  // "kCMD_FONT", "kCMD_SIZE", "kCMD_COLOR", in that order.
  const std::vector<nexa::VString>& GetCommands() const { return fCommands; }

 private:
  VFormObject* fObject;
  std::vector<nexa::VString> fCommands;
};
