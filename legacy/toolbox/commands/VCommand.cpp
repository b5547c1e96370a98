#include "legacy/toolbox/commands/VCommand.h"

#include <algorithm>

#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/menus/VMenu.h"
#include "legacy/toolbox/menus/VMenuBar.h"
#include "legacy/toolbox/resources/VShortcutResources.h"

namespace oldbox {

namespace {

template <class T>
void AddOnce(std::vector<T*>& list, T* item) {
  if (item && std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

template <class T>
void RemoveFrom(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

template <class T>
bool Holds(const std::vector<T*>& list, T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

VCommand::VCommand(sLONG number) : fNumber(number) {}

VCommand::VCommand(sLONG number, const VString* text) : fNumber(number) {
  if (text) fText.AssignValue(*text);
}

VCommand::VCommand(sLONG number, const VString& title, bool groupHead) : fNumber(number), fGroupHead(groupHead) {
  fText.AssignValue(title);
}

VCommand::~VCommand() {
  // A control outliving its command must not call it.
  const std::vector<VControl*> controls = fControls;
  for (VControl* control : controls)
    if (control->GetCommand() == this) control->SetCommand(0);
  // Nor a menu still listening (one left open while its frame's commands go).
  const std::vector<VMenu*> menus = fMenus;
  for (VMenu* menu : menus) menu->ForgetCommand(this);
  delete fValue;
  if (!fListShared) delete fList;
  for (VCommand* member : fMembers)
    if (member->fGroup == this) member->fGroup = nullptr;
  if (fGroup) RemoveFrom(fGroup->fMembers, this);
}

VCommand& VCommand::operator=(const VCommand& other) {
  if (this == &other) return *this;
  fNumber = other.fNumber;
  fText.AssignValue(other.fText);
  fEnabled = other.fEnabled;
  fGroupHead = other.fGroupHead;
  ReplaceValue(other.fValue ? other.fValue->Clone() : nullptr);
  VArrayValue* list = other.fList;
  if (list && !other.fListShared) list = static_cast<VArrayValue*>(list->Clone());
  SetValueList(list, other.fListShared);
  fGroup = other.fGroup;
  if (fGroup) fGroup->AddGroupMember(this);
  return *this;
}

void VCommand::TellMenus() {
  const std::vector<VMenu*> menus = fMenus;
  for (VMenu* menu : menus)
    if (Holds(fMenus, menu)) menu->CommandChanged(this);
  const std::vector<VMenuBar*> bars = fBars;
  for (VMenuBar* bar : bars)
    if (Holds(fBars, bar)) bar->CommandChanged(this);
}

void VCommand::SetTitle(const VString& title) {
  if (fText.GetLength() == title.GetLength() && fText.Compare(title, true) == 0) return;
  fText.AssignValue(title);
  TellMenus();
}

void VCommand::SetText(const VString& text, sLONG mode) {
  fText.AssignValue(text);
  NotifyChange(nullptr, mode);
}

void VCommand::SetEnabled(bool flag, sLONG mode) {
  if (flag == fEnabled) return;
  fEnabled = flag;
  // A copy: a listener may leave the list while it is told.
  const std::vector<VControl*> controls = fControls;
  for (VControl* control : controls) control->SetActive(flag, 0);
  NotifyChange(nullptr, mode);
}

void VCommand::SetValueNull(VControl* sender, sLONG mode) {
  if (!fValue || fValue->IsNull()) return;
  fValue->SetNull(true);
  NotifyChange(sender, mode);
}

sLONG VCommand::GetLongValue() const { return fValue ? fValue->GetLong() : 0; }

void VCommand::GetValueAsString(VString& target) const {
  if (fValue)
    fValue->GetString(target);
  else
    target.Clear();
}

void VCommand::SetValueList(VArrayValue* list, bool notOwned) {
  if (list == fList) {
    fListShared = notOwned;
    return;
  }
  if (!fListShared) delete fList;
  fList = list;
  fListShared = notOwned;
}

void VCommand::SelectFromList(VControl* sender, sLONG index, sLONG mode) {
  if (!fList) return;
  const sLONG kind = fList->GetElementKind();
  if (!fValue || fValue->GetValueKind() != kind) ReplaceValue(NewValueOfKind(kind));
  if (!fValue) return;
  if (kind == kValueString) {
    VStr<255> text;
    fList->GetString(text, nullptr, index);
    fValue->FromString(text);
  } else {
    fValue->FromLong(fList->GetLong(index));
  }
  NotifyChange(sender, mode);
}

sLONG VCommand::FindValueInList(const VValue* value) const {
  if (!value) value = fValue;
  if (!fList || !value) return 0;
  const sLONG at = fList->Find(*value, 1, true, 0);
  return at > 0 ? at : 0;
}

void VCommand::ReplaceValue(VValue* value) {
  if (value == fValue) return;
  delete fValue;
  fValue = value;
}

void VCommand::SetMemberLong(VCommand* member, sLONG value) {
  if (!member->fValue || member->fValue->GetValueKind() != kValueLong)
    member->ReplaceValue(new VLong(value));
  else
    member->fValue->FromLong(value);
}

void VCommand::SetLongValue(VControl* sender, sLONG value, sLONG mode) {
  if (fGroupHead || fGroup) {
    if (fValue && fValue->GetValueKind() == kValueLong && !fValue->IsNull() && fValue->GetLong() == value) return;
    VLong temporary(value);
    SetValue(sender, &temporary, false, mode);
    return;
  }
  if (fValue && fValue->GetValueKind() == kValueLong) {
    if (fValue->GetLong() == value && !fValue->IsNull()) return;
    fValue->FromLong(value);
    fValue->SetNull(false);
  } else {
    ReplaceValue(new VLong(value));
  }
  NotifyChange(sender, mode);
}

void VCommand::SetStringValue(VControl* sender, const VString& text, sLONG mode) {
  if (fValue && fValue->GetValueKind() == kValueString) {
    VStr<255> old;
    fValue->GetString(old);
    if (old.Compare(text, true) == 0 && old.GetLength() == text.GetLength()) return;
    fValue->FromString(text);
  } else {
    ReplaceValue(new VStr<255>(text));
  }
  NotifyChange(sender, mode);
}

void VCommand::SetValue(VControl* sender, VValue* value, bool adopt, sLONG mode) {
  // Every observer is told, the sender too: the group may have moved under it.
  (void)sender;
  NotifyChange(nullptr, mode);
  const sLONG number = value ? value->GetLong() : 0;
  if (fGroupHead || !fMembers.empty()) {
    for (VCommand* member : fMembers) SetMemberLong(member, number == -97 ? 2 : (member->fNumber == number ? 1 : 0));
  } else if (fGroup && value && number != 0) {
    value->FromLong(1);
    for (VCommand* other : fGroup->fMembers) {
      if (other == this) continue;
      SetMemberLong(other, 0);
      other->NotifyChange(nullptr, 1);
    }
    SetMemberLong(fGroup, fNumber);
  }
  if (value == fValue) return;
  ReplaceValue(value ? (adopt ? value : value->Clone()) : nullptr);
  if (mode != 0) NotifyChange(nullptr, mode);
}

void VCommand::AddGroupMember(VCommand* member) {
  if (!member || member == this) return;
  if (!fGroupHead && fMembers.empty()) fGroupHead = true;
  AddOnce(fMembers, member);
}

void VCommand::RemoveGroupMember(VCommand* member) {
  RemoveFrom(fMembers, member);
  if (member && member->fGroup == this) member->fGroup = nullptr;
}

void VCommand::SetGroupMembers(const std::vector<VCommand*>& members) {
  fGroupHead = true;
  for (VCommand* member : members) {
    if (!member || member == this) continue;
    if (member->fGroup && member->fGroup != this) RemoveFrom(member->fGroup->fMembers, member);
    member->fGroup = this;
    AddOnce(fMembers, member);
  }
}

void VCommand::AddListener(VControl* control) { AddOnce(fControls, control); }
void VCommand::RemoveListener(VControl* control) { RemoveFrom(fControls, control); }
void VCommand::AddMenuListener(VMenu* menu) { AddOnce(fMenus, menu); }
void VCommand::RemoveMenuListener(VMenu* menu) { RemoveFrom(fMenus, menu); }
void VCommand::AddMenuBarListener(VMenuBar* bar) { AddOnce(fBars, bar); }
void VCommand::RemoveMenuBarListener(VMenuBar* bar) { RemoveFrom(fBars, bar); }

void VCommand::NotifyChange(VControl* sender, sLONG mode) {
  const std::vector<VControl*> controls = fControls;
  for (VControl* control : controls)
    if (control != sender && Holds(fControls, control)) control->CommandChanged(mode);
  TellMenus();
}

// ---- The command manager

VCommandMgr::VCommandMgr(VResourceFile* file, sWORD id) {
  if (file) LoadFromResource(file, id);
}

VCommandMgr::~VCommandMgr() {
  DeleteCommands();
  for (VShortcut* shortcut : fShortcuts) delete shortcut;
}

void VCommandMgr::DeleteCommands() {
  for (VCommand* command : fCommands) delete command;
  fCommands.clear();
}

void VCommandMgr::LoadFromResource(VResourceFile* file, sWORD id) {
  DeleteCommands();
  std::vector<VCommand*> read;
  LoadCommands(read, file, id);
  sLONG highest = 0;
  for (VCommand* command : read) highest = std::max(highest, command->GetID());
  fCommands.assign(size_t(highest), nullptr);
  for (VCommand* command : read) {
    VCommand*& slot = fCommands[size_t(command->GetID() - 1)];
    // A number listed twice keeps its first command; the group links of the second go with it.
    if (slot) {
      if (VCommand* head = command->GetGroupHead()) {
        head->RemoveGroupMember(command);
      }
      delete command;
      continue;
    }
    slot = command;
  }
}

VCommand* VCommandMgr::GetCommand(sLONG number) const {
  if (number < 1 || number > sLONG(fCommands.size())) return nullptr;
  return fCommands[size_t(number - 1)];
}

VCommand* VCommandMgr::AddCommand(sLONG number, const VString* text) {
  if (number < 1 || GetCommand(number)) return nullptr;
  if (number > sLONG(fCommands.size())) fCommands.resize(size_t(number), nullptr);
  return fCommands[size_t(number - 1)] = new VCommand(number, text);
}

VCommand* VCommandMgr::AddCommand(sLONG number, const char* text) {
  VStr<255> s;
  if (text) s.SetCString(text, kCharSetAnsi);
  return AddCommand(number, &s);
}

void VCommandMgr::RemoveCommand(sLONG number) {
  if (number < 1 || number > sLONG(fCommands.size())) return;
  delete fCommands[size_t(number - 1)];
  fCommands[size_t(number - 1)] = nullptr;
}

bool VCommandMgr::IsCommandEnabled(sLONG number) const {
  VCommand* command = GetCommand(number);
  return command && command->IsEnabled();
}

bool VCommandMgr::UpdateEditCommands(uLONG enabledMask, const VString& title1, const VString& title2, sLONG mode) {
  if (VCommand* first = GetCommand(1)) first->SetTitle(title1);
  if (VCommand* second = GetCommand(2)) second->SetTitle(title2);
  uLONG current = 0;
  for (sLONG n = 1; n <= 7; ++n)
    if (IsCommandEnabled(n)) current |= 1u << (n - 1);
  if (mode == 0 && (enabledMask & 0x7F) == current) return false;
  for (sLONG n = 1; n <= 7; ++n)
    if (VCommand* command = GetCommand(n)) command->SetEnabled((enabledMask >> (n - 1)) & 1, mode);
  return true;
}

VShortcut* VCommandMgr::FindShortcut(sLONG number) const { return FindCommandShortcut(fShortcuts, number); }

}  // namespace oldbox
