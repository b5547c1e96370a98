#pragma once
// The commands of a legacy editor: a number, a text, an enabled flag and a value that controls,
// menus and menu bars show and change. A command tells its listeners when the value or the
// enabled state moves; it never asks them. A radio group is a head command whose long value is
// the number of the member that is on (-97: every member mixed).
#include <vector>

#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/events/VShortcut.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VArrayValue;
class VControl;
class VMenu;
class VMenuBar;
class VResourceFile;

class VCommand : public VObject {
 public:
  explicit VCommand(sLONG number);
  VCommand(sLONG number, const VString* text);
  VCommand(sLONG number, const VString& title, bool groupHead);
  // Clears the command of every control showing it.
  ~VCommand() override;
  VCommand(const VCommand&) = delete;
  // Number, title, enabled state, group flag, a copy of the value and of the list (unless the
  // list is not owned) and the head, of which this command becomes a member too.
  VCommand& operator=(const VCommand& other);

  sLONG GetID() const { return fNumber; }
  void SetID(sLONG number) { fNumber = number; }
  void GetTitle(VString& target) const { target.AssignValue(fText); }
  // Only the menus and menu bars are told, and only of a new text.
  void SetTitle(const VString& title);
  void GetText(VString& target) const { GetTitle(target); }
  const VString& GetTextObject() const { return fText; }
  void SetText(const VString& text, sLONG mode);
  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool flag, sLONG mode);

  // Null until a value is set.
  VValue* GetValue() const { return fValue; }
  bool IsValueNull() const { return !fValue || fValue->IsNull(); }
  bool IsValueMissingOrNull() const { return IsValueNull(); }
  void SetValueNull(VControl* sender, sLONG mode);
  // 0 without a value.
  sLONG GetLongValue() const;
  // Cleared without a value.
  void GetValueAsString(VString& target) const;
  void GetValueText(VString& target) const { GetValueAsString(target); }
  VArrayValue* GetValueList() const { return fList; }
  void SetValueList(VArrayValue* list, bool notOwned);
  // The value takes the list's element kind and its element at index.
  void SelectFromList(VControl* sender, sLONG index, sLONG mode);
  // The position of the value (null: the command's own) in the list; 0 when absent.
  sLONG FindValueInList(const VValue* value) const;

  void SetLongValue(VControl* sender, sLONG value, sLONG mode);
  void SetStringValue(VControl* sender, const VString& text, sLONG mode);
  // Adopt keeps the object; otherwise a copy is kept. Null clears the value. A group head sets
  // its members (-97: every member mixed); a member switched on switches the others off and
  // makes the head name it.
  void SetValue(VControl* sender, VValue* value, bool adopt, sLONG mode);

  bool IsGroupHead() const { return fGroupHead; }
  VCommand* GetGroupHead() const { return fGroup; }
  VCommand* GetGroupCommand() const { return fGroup; }
  void SetGroupHead(VCommand* head) { fGroup = head; }
  // Only a group head takes members.
  void AddGroupMember(VCommand* member);
  void RemoveGroupMember(VCommand* member);
  // Makes this command the head of the members (in their order).
  void SetGroupMembers(const std::vector<VCommand*>& members);
  const std::vector<VCommand*>& GetGroupMembers() const { return fMembers; }

  void AttachControl(VControl* control) { AddListener(control); }
  void DetachControl(VControl* control) { RemoveListener(control); }
  void AttachMenu(VMenu* menu) { AddMenuListener(menu); }
  void DetachMenu(VMenu* menu) { RemoveMenuListener(menu); }
  void AttachMenuBar(VMenuBar* bar) { AddMenuBarListener(bar); }
  void DetachMenuBar(VMenuBar* bar) { RemoveMenuBarListener(bar); }
  const std::vector<VControl*>& GetControls() const { return fControls; }
  const std::vector<VMenu*>& GetMenus() const { return fMenus; }
  const std::vector<VMenuBar*>& GetMenuBars() const { return fBars; }
  void AddListener(VControl* control);
  void RemoveListener(VControl* control);
  void AddMenuListener(VMenu* menu);
  void RemoveMenuListener(VMenu* menu);
  void AddMenuBarListener(VMenuBar* bar);
  void RemoveMenuBarListener(VMenuBar* bar);
  // Every control but the sender, every menu and menu bar.
  void NotifyChange(VControl* sender, sLONG mode);
  void NotifyChanged(VControl* sender, sLONG mode) { NotifyChange(sender, mode); }

 private:
  void TellMenus();
  void ReplaceValue(VValue* value);
  static void SetMemberLong(VCommand* member, sLONG value);

  sLONG fNumber;
  VStr<255> fText;
  bool fEnabled = true;
  bool fGroupHead = false;
  bool fListShared = false;
  VValue* fValue = nullptr;
  VArrayValue* fList = nullptr;
  std::vector<VControl*> fControls;
  std::vector<VMenu*> fMenus;
  std::vector<VMenuBar*> fBars;
  VCommand* fGroup = nullptr;
  std::vector<VCommand*> fMembers;
};

// The commands of an editor or plug-in by number, 1 to its capacity; it owns them.
class VCommandMgr : public VObject {
 public:
  explicit VCommandMgr(sLONG capacity) : fCommands(size_t(capacity > 0 ? capacity : 0), nullptr) {}
  // Loads the 'XCOM' of that id when a file is given.
  VCommandMgr(VResourceFile* file, sWORD id);
  ~VCommandMgr() override;
  VCommandMgr(const VCommandMgr&) = delete;
  VCommandMgr& operator=(const VCommandMgr&) = delete;

  // Every command goes; then one per entry (negative numbers head radio groups whose members
  // are the entries of the 'XCOM' named by the head's title). The capacity ends at the highest
  // number read.
  void LoadFromResource(VResourceFile* file, sWORD id);
  sLONG GetCapacity() const { return sLONG(fCommands.size()); }
  VCommand* GetCommand(sLONG number) const;
  // Null when the number is not above 0 or already taken; the capacity grows to the number.
  VCommand* AddCommand(sLONG number, const VString* text);
  VCommand* AddCommand(sLONG number, const char* text);
  void RemoveCommand(sLONG number);
  bool IsCommandEnabled(sLONG number) const;
  // Commands 1 to 7: bit n - 1 of the mask enables command n; the titles of 1 and 2 are set.
  // With mode 0 and no state to change, false and nothing more.
  bool UpdateEditCommands(uLONG enabledMask, const VString& title1, const VString& title2, sLONG mode);

  // Shortcuts, owned; the first one of a command wins.
  void AddShortcut(VShortcut* shortcut) { fShortcuts.push_back(shortcut); }
  VShortcut* FindShortcut(sLONG number) const;

 private:
  void DeleteCommands();

  std::vector<VCommand*> fCommands;
  std::vector<VShortcut*> fShortcuts;
};

}  // namespace oldbox
