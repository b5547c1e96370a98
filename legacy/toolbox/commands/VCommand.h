#pragma once
// The commands of a legacy editor: a number, a text, an enabled flag and a value that controls,
// menus and menu bars show and change. A command tells its listeners when the value or the
// enabled state moves; it never asks them. Commands of a radio group share a group command whose
// long value is the number of the member that is on (-97: every member mixed).
#include <vector>

#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VArrayValue;
class VControl;
class VMenu;
class VMenuBar;
class VValue;

class VCommand : public VObject {
 public:
  VCommand(sLONG number, const VString* text);
  ~VCommand() override;
  VCommand(const VCommand&) = delete;
  VCommand& operator=(const VCommand&) = delete;

  sLONG GetID() const { return fNumber; }
  void GetText(VString& target) const { target.AssignValue(fText); }
  const VString& GetTextObject() const { return fText; }
  void SetText(const VString& text, sLONG mode);
  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool flag, sLONG mode);

  // Null until a value is set.
  VValue* GetValue() const { return fValue; }
  bool IsValueMissingOrNull() const;
  // 0 without a value.
  sLONG GetLongValue() const;
  // Cleared without a value.
  void GetValueText(VString& target) const;
  VArrayValue* GetValueList() const { return fList; }
  void SetValueList(VArrayValue* list, bool shared);

  void SetLongValue(VControl* sender, sLONG value, sLONG mode);
  void SetStringValue(VControl* sender, const VString& text, sLONG mode);
  // Adopt keeps the object; otherwise a copy is kept. Null clears the value.
  void SetValue(VControl* sender, VValue* value, bool adopt, sLONG mode);

  // Makes this command the group command of the members (in their order).
  void SetGroupMembers(const std::vector<VCommand*>& members);
  VCommand* GetGroupCommand() const { return fGroup; }

  void AddListener(VControl* control);
  void RemoveListener(VControl* control);
  void AddMenuListener(VMenu* menu);
  void RemoveMenuListener(VMenu* menu);
  void AddMenuBarListener(VMenuBar* bar);
  void RemoveMenuBarListener(VMenuBar* bar);
  void NotifyChanged(VControl* sender, sLONG mode);

 private:
  void ReplaceValue(VValue* value);
  void SetMembersFor(sLONG groupValue, sLONG mode);

  sLONG fNumber;
  VStr<255> fText;
  bool fEnabled = true;
  VValue* fValue = nullptr;
  VArrayValue* fList = nullptr;
  bool fListShared = false;
  VCommand* fGroup = nullptr;
  std::vector<VCommand*> fMembers;
  bool fSettingMembers = false;
  std::vector<VControl*> fControls;
  std::vector<VMenu*> fMenus;
  std::vector<VMenuBar*> fBars;
};

// A key that stands for a command: the key code (toolbox codes, or a capital letter's code), the
// modifier bits of the key switch and the command number.
class VShortcut : public VObject {
 public:
  VShortcut(sLONG command, UniChar key, uBYTE modifiers) : fCommand(command), fKey(key), fModifiers(modifiers) {}
  sLONG GetCommandID() const { return fCommand; }
  // "Ctrl+Shift+K" for the full text, "K" for the key alone.
  void GetText(VString& target) const;
  void GetKeyText(VString& target) const;

 private:
  sLONG fCommand;
  UniChar fKey;
  uBYTE fModifiers;
};

// The commands of a plug-in by number, 1 to its capacity.
class VCommandMgr : public VObject {
 public:
  explicit VCommandMgr(sLONG capacity) : fCommands(size_t(capacity > 0 ? capacity : 0), nullptr) {}
  ~VCommandMgr() override;
  VCommandMgr(const VCommandMgr&) = delete;
  VCommandMgr& operator=(const VCommandMgr&) = delete;

  VCommand* GetCommand(sLONG number) const;
  // Null when the number is not above 0, already taken or beyond the capacity.
  VCommand* AddCommand(sLONG number, const VString* text);
  VCommand* AddCommand(sLONG number, const char* text);
  void RemoveCommand(sLONG number);

  // Shortcuts, owned; the first one of a command wins.
  void AddShortcut(VShortcut* shortcut) { fShortcuts.push_back(shortcut); }
  VShortcut* FindShortcut(sLONG number) const;

 private:
  std::vector<VCommand*> fCommands;
  std::vector<VShortcut*> fShortcuts;
};

}  // namespace oldbox
