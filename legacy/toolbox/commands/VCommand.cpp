#include "legacy/toolbox/commands/VCommand.h"

#include <algorithm>

#include "legacy/toolbox/collections/VArrayValue.h"
#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/menus/VMenu.h"
#include "legacy/toolbox/menus/VMenuBar.h"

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

}  // namespace

VCommand::VCommand(sLONG number, const VString* text) : fNumber(number) {
  if (text) fText.AssignValue(*text);
}

VCommand::~VCommand() {
  delete fValue;
  if (!fListShared) delete fList;
  for (VCommand* member : fMembers)
    if (member->fGroup == this) member->fGroup = nullptr;
  if (fGroup) RemoveFrom(fGroup->fMembers, this);
}

void VCommand::SetText(const VString& text, sLONG mode) {
  fText.AssignValue(text);
  NotifyChanged(nullptr, mode);
}

void VCommand::SetEnabled(bool flag, sLONG mode) {
  if (flag == fEnabled) return;
  fEnabled = flag;
  // A copy: a listener may leave the list while it is told.
  std::vector<VControl*> controls = fControls;
  for (VControl* control : controls) control->SetActive(flag, 0);
  NotifyChanged(nullptr, mode);
}

bool VCommand::IsValueMissingOrNull() const { return !fValue || fValue->IsNull(); }

sLONG VCommand::GetLongValue() const { return fValue ? fValue->GetLong() : 0; }

void VCommand::GetValueText(VString& target) const {
  if (fValue)
    fValue->GetString(target);
  else
    target.Clear();
}

void VCommand::SetValueList(VArrayValue* list, bool shared) {
  if (list == fList) {
    fListShared = shared;
    return;
  }
  if (!fListShared) delete fList;
  fList = list;
  fListShared = shared;
}

void VCommand::ReplaceValue(VValue* value) {
  if (value == fValue) return;
  delete fValue;
  fValue = value;
}

void VCommand::SetLongValue(VControl* sender, sLONG value, sLONG mode) {
  if (fValue && fValue->GetValueKind() == kValueLong) {
    if (fValue->GetLong() == value && !fValue->IsNull()) return;
    fValue->FromLong(value);
  } else {
    ReplaceValue(new VLong(value));
  }
  if (fGroup && value == 1 && !fGroup->fSettingMembers) fGroup->SetMembersFor(fNumber, mode);
  NotifyChanged(sender, mode);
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
  NotifyChanged(sender, mode);
}

void VCommand::SetMembersFor(sLONG groupValue, sLONG mode) {
  fSettingMembers = true;
  if (!fValue || fValue->GetValueKind() != kValueLong)
    ReplaceValue(new VLong(groupValue));
  else
    fValue->FromLong(groupValue);
  for (VCommand* member : fMembers) {
    sLONG v = groupValue == -97 ? 2 : (groupValue == member->fNumber ? 1 : 0);
    member->SetLongValue(nullptr, v, mode);
  }
  fSettingMembers = false;
  NotifyChanged(nullptr, mode);
}

void VCommand::SetValue(VControl* sender, VValue* value, bool adopt, sLONG mode) {
  if (!fMembers.empty() && value) {
    const sLONG groupValue = value->GetLong();
    if (adopt && value != fValue) delete value;
    SetMembersFor(groupValue, mode);
    return;
  }
  VValue* kept = value ? (adopt ? value : value->Clone()) : nullptr;
  ReplaceValue(kept);
  // A member switched on switches its group to it.
  if (fGroup && kept && kept->GetValueKind() == kValueLong && kept->GetLong() == 1 && !fGroup->fSettingMembers)
    fGroup->SetMembersFor(fNumber, mode);
  if (mode != 0) NotifyChanged(sender, mode);
}

void VCommand::SetGroupMembers(const std::vector<VCommand*>& members) {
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

void VCommand::NotifyChanged(VControl* sender, sLONG mode) {
  std::vector<VControl*> controls = fControls;
  for (VControl* control : controls)
    if (control != sender && std::find(fControls.begin(), fControls.end(), control) != fControls.end())
      control->CommandChanged(mode);
  std::vector<VMenu*> menus = fMenus;
  for (VMenu* menu : menus)
    if (std::find(fMenus.begin(), fMenus.end(), menu) != fMenus.end()) menu->CommandChanged(this);
  std::vector<VMenuBar*> bars = fBars;
  for (VMenuBar* bar : bars)
    if (std::find(fBars.begin(), fBars.end(), bar) != fBars.end()) bar->CommandChanged(this);
}

// ---- Shortcuts

void VShortcut::GetKeyText(VString& target) const {
  target.Clear();
  switch (fKey) {
    case 13: target.SetCString("Return", kCharSetAnsi); return;
    case 138: target.SetCString("Home", kCharSetAnsi); return;
    case 139: target.SetCString("End", kCharSetAnsi); return;
    case 150: target.SetCString("Del", kCharSetAnsi); return;
    default: target.SetUniChar(fKey); return;
  }
}

void VShortcut::GetText(VString& target) const {
  target.Clear();
  if (fModifiers & 1) target.AppendCString("Ctrl+", kCharSetAnsi);
  if (fModifiers & 4) target.AppendCString("Alt+", kCharSetAnsi);
  if (fModifiers & 16) target.AppendCString("Shift+", kCharSetAnsi);
  VStr<40> key;
  GetKeyText(key);
  target.CopyCharsFrom(key);
}

// ---- The command manager

VCommandMgr::~VCommandMgr() {
  for (VCommand* command : fCommands) delete command;
  for (VShortcut* shortcut : fShortcuts) delete shortcut;
}

VCommand* VCommandMgr::GetCommand(sLONG number) const {
  if (number < 1 || number > sLONG(fCommands.size())) return nullptr;
  return fCommands[size_t(number - 1)];
}

VCommand* VCommandMgr::AddCommand(sLONG number, const VString* text) {
  if (number < 1 || number > sLONG(fCommands.size()) || fCommands[size_t(number - 1)]) return nullptr;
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

VShortcut* VCommandMgr::FindShortcut(sLONG number) const {
  for (VShortcut* shortcut : fShortcuts)
    if (shortcut->GetCommandID() == number) return shortcut;
  return nullptr;
}

}  // namespace oldbox
