#include "legacy/compat/VLayoutCommand.h"

#include <algorithm>

#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/strings/VUniString.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr sLONG kLegacyWords = 101, kLegacyLongs = 102, kLegacyStrings = 107;

sLONG Mode(bool notify) { return notify ? 1 : 0; }

// The toolbox kind a legacy value kind is read as; -1 for kinds without one.
sLONG ToolboxKindOf(sLONG legacy) {
  static constexpr std::pair<sLONG, sLONG> kKinds[] = {
      {0, 0},     {1, 1},     {2, 3},     {3, 4},     {5, 6},     {6, 9},     {7, 8},     {8, 10},    {9, 11},
      {12, 5},    {101, 102}, {102, 103}, {103, 104}, {104, 105}, {105, 107}, {106, 108}, {107, 109}};
  for (const auto& [from, to] : kKinds)
    if (from == legacy) return to;
  return -1;
}

// A legacy list of words, longs or strings as a toolbox list; null for the other kinds.
VLayoutValueList* ToToolboxList(const oldbox::VValue& value) {
  switch (value.GetValueKind()) {
    case kLegacyWords: {
      std::vector<nexa::sWORD> words;
      LegacyWordArrayToVArray(static_cast<const oldbox::VArrayWord&>(value), words, false);
      auto* list = new VLayoutValueList(nexa::VK_WORD);
      list->Numbers().assign(words.begin(), words.end());
      return list;
    }
    case kLegacyLongs: {
      auto* list = new VLayoutValueList(nexa::VK_LONG);
      LegacyLongArrayToVArray(static_cast<const oldbox::VArrayLong&>(value), list->Numbers(), false);
      return list;
    }
    case kLegacyStrings: {
      auto* list = new VLayoutValueList(nexa::VK_STRING);
      LegacyStringArrayToVArray(static_cast<const oldbox::VArrayString&>(value), list->Strings(), false);
      return list;
    }
    default: return nullptr;
  }
}

// A toolbox list as a new legacy list of the matching kind; null for another element kind.
oldbox::VArrayValue* ToLegacyList(const VLayoutValueList& list) {
  switch (list.GetElementKind()) {
    case nexa::VK_WORD: {
      std::vector<nexa::sWORD> words;
      for (sLONG n : list.Numbers()) words.push_back(nexa::sWORD(n));
      auto* array = new oldbox::VArrayWord;
      VArrayToLegacyWordArray(words, *array, false);
      return array;
    }
    case nexa::VK_LONG: {
      auto* array = new oldbox::VArrayLong;
      VArrayToLegacyLongArray(list.Numbers(), *array, false);
      return array;
    }
    case nexa::VK_STRING: {
      auto* array = new oldbox::VArrayString;
      VArrayToLegacyStringArray(list.Strings(), *array, false);
      return array;
    }
    default: return nullptr;
  }
}

// Legacy texts are at most 255 characters.
using LegacyTitle = oldbox::VStr<255>;

}  // namespace

VLayoutCommandImpl::VLayoutCommandImpl() : fOwnsCommand(true), fCommand(new oldbox::VCommand(0)) {}

VLayoutCommandImpl::VLayoutCommandImpl(sLONG number, const VString& title) : fOwnsCommand(true), fCommand(nullptr) {
  LegacyTitle text;
  VStringToOldString(title, text);
  fCommand = new oldbox::VCommand(number, &text);
}

VLayoutCommandImpl::VLayoutCommandImpl(oldbox::VCommand* command) : fOwnsCommand(false), fCommand(command) {
  ReadValue();
}

VLayoutCommandImpl::~VLayoutCommandImpl() {
  if (fOwnsCommand) delete fCommand;
  if (fOwnsGiven) delete fGiven;
}

sLONG VLayoutCommandImpl::GetID() const { return fCommand ? fCommand->GetID() : 0; }

void VLayoutCommandImpl::SetID(sLONG number) {
  if (fCommand) fCommand->SetID(number);
}

void VLayoutCommandImpl::ReadValue() {
  fValue.reset();
  const oldbox::VValue* value = fCommand ? fCommand->GetValue() : nullptr;
  if (!value) return;
  if (value->IsArray()) fValue.reset(ToToolboxList(*value));
  else fValue.reset(LegacyValueToVValue(value));
}

const nexa::VValue* VLayoutCommandImpl::GetValue() {
  ReadValue();
  return fValue.get();
}

bool VLayoutCommandImpl::GetValueInto(nexa::VValueSingle& target) {
  target.SetNull(true);
  ReadValue();
  if (const auto* single = dynamic_cast<const nexa::VValueSingle*>(fValue.get())) {
    target.FromValue(*single);
    target.SetNull(single->IsNull());
  }
  return false;
}

sLONG VLayoutCommandImpl::GetValueKind() const {
  const oldbox::VValue* value = fCommand ? fCommand->GetValue() : nullptr;
  return value ? ToolboxKindOf(value->GetValueKind()) : -1;
}

void VLayoutCommandImpl::SetValue(const nexa::VValue* value, bool adopt, bool notify) {
  if (!fCommand) return;
  fValue.reset();
  if (!value) {
    fCommand->SetValue(nullptr, nullptr, true, Mode(notify));
    return;
  }
  fValue.reset(adopt ? const_cast<nexa::VValue*>(value) : value->Clone());
  oldbox::VValue* legacy = nullptr;
  if (const auto* list = dynamic_cast<const VLayoutValueList*>(fValue.get())) {
    legacy = ToLegacyList(*list);
    if (!legacy) return;  // a kind no legacy list holds: the command keeps its value
  } else if (const auto* single = dynamic_cast<const nexa::VValueSingle*>(fValue.get())) {
    legacy = VValueToLegacyValue(single);
  }
  fCommand->SetValue(nullptr, legacy, true, Mode(notify));
}

void VLayoutCommandImpl::HandListToCommand(const VLayoutValueList& list) {
  oldbox::VArrayValue* array = ToLegacyList(list);
  if (!array) return;
  array->SetSelectedIndex(fSelected);
  fCommand->SetValueList(array, false);
}

void VLayoutCommandImpl::SyncList() {
  if (!fCommand) return;
  if (fGiven) HandListToCommand(*fGiven);
  else if (fCopy) HandListToCommand(*fCopy);
}

void VLayoutCommandImpl::SelectListElement(sLONG index, bool notify) {
  if (!fCommand) return;
  if (fGiven) HandListToCommand(*fGiven);
  fCommand->SelectFromList(nullptr, index, Mode(notify));
}

sLONG VLayoutCommandImpl::FindValueInList(const nexa::VValue* value) {
  if (!fCommand) return 0;
  if (fGiven) HandListToCommand(*fGiven);
  if (!value) value = GetValue();
  const auto* single = dynamic_cast<const nexa::VValueSingle*>(value);
  if (!single) return 0;
  std::unique_ptr<oldbox::VValue> legacy(VValueToLegacyValue(single));
  return legacy ? fCommand->FindValueInList(legacy.get()) : 0;
}

void VLayoutCommandImpl::SetLongValue(sLONG value, bool notify) {
  if (fCommand) fCommand->SetLongValue(nullptr, value, Mode(notify));
}

void VLayoutCommandImpl::SetStringValue(const VString& text, bool notify) {
  if (!fCommand) return;
  LegacyTitle legacy;
  VStringToOldString(text, legacy);
  fCommand->SetStringValue(nullptr, legacy, Mode(notify));
}

sLONG VLayoutCommandImpl::GetLongValue() const { return fCommand ? fCommand->GetLongValue() : 0; }

void VLayoutCommandImpl::GetValueText(VString& out) const {
  out.Clear();
  if (!fCommand) return;
  oldbox::VStr<255> text;
  fCommand->GetValueAsString(text);
  OldStringToVString(text, out);
}

const VLayoutValueList* VLayoutCommandImpl::GetValueList() {
  if (fGiven) return fGiven;
  fCopy.reset();
  const oldbox::VArrayValue* list = fCommand ? fCommand->GetValueList() : nullptr;
  if (list) fCopy.reset(ToToolboxList(*list));
  return fCopy.get();
}

void VLayoutCommandImpl::SetValueList(VLayoutValueList* list, bool keepOwnership) {
  if (list && list == fGiven) return;
  if (fOwnsGiven) delete fGiven;
  fCopy.reset();
  fGiven = list;
  fOwnsGiven = list && !keepOwnership;
  if (!fCommand) return;
  if (!list) {
    fCommand->SetValueList(nullptr, false);
    fSelected = 0;
    return;
  }
  HandListToCommand(*list);
}

bool VLayoutCommandImpl::IsEnabled() const { return fCommand && fCommand->IsEnabled(); }

void VLayoutCommandImpl::SetEnabled(bool, bool enabled) {
  if (fCommand) fCommand->SetEnabled(enabled, 1);
}

void VLayoutCommandImpl::SetTitle(const VString& title, bool notify) {
  if (!fCommand) return;
  LegacyTitle text;
  VStringToOldString(title, text);
  fCommand->SetTitle(text);
  (void)notify;  // the command tells its menus of a new text itself
}

void VLayoutCommandImpl::GetTitle(VString& out) const {
  out.Clear();
  if (!fCommand) return;
  oldbox::VStr<255> text;
  fCommand->GetTitle(text);
  OldStringToVString(text, out);
}

void VLayoutCommandImpl::SetNull(bool notify) {
  if (fCommand && fCommand->GetValue() && !fCommand->GetValue()->IsNull()) fCommand->SetValueNull(nullptr, Mode(notify));
}

bool VLayoutCommandImpl::IsNull() const { return !fCommand || fCommand->IsValueNull(); }

void VLayoutCommandImpl::SetSelectedIndex(sLONG index) {
  if (fGiven) {
    fSelected = std::clamp<sLONG>(index, 0, fGiven->GetCount());
    if (oldbox::VArrayValue* list = fCommand ? fCommand->GetValueList() : nullptr) list->SetSelectedIndex(fSelected);
    return;
  }
  if (oldbox::VArrayValue* list = fCommand ? fCommand->GetValueList() : nullptr) list->SetSelectedIndex(index);
}

VLayoutCommandMgrImpl::VLayoutCommandMgrImpl(oldbox::VResourceFile* file, nexa::sWORD tableID)
    : fOwnsManager(true), fManager(new oldbox::VCommandMgr(file, tableID)) {
  WrapCommands();
}

VLayoutCommandMgrImpl::VLayoutCommandMgrImpl(oldbox::VCommandMgr* manager)
    : fOwnsManager(manager == nullptr), fManager(manager ? manager : new oldbox::VCommandMgr(0)) {
  WrapCommands();
}

VLayoutCommandMgrImpl::~VLayoutCommandMgrImpl() {
  fCommands.clear();
  if (fOwnsManager) delete fManager;
}

VLayoutCommand* VLayoutCommandMgrImpl::GetCommand(sLONG number) const {
  const auto found = fCommands.find(number);
  return found == fCommands.end() ? nullptr : found->second.get();
}

void VLayoutCommandMgrImpl::WrapCommands() {
  for (sLONG n = 1; n <= fManager->GetCapacity(); ++n)
    if (oldbox::VCommand* command = fManager->GetCommand(n)) fCommands[n] = std::make_unique<VLayoutCommandImpl>(command);
}

void VLayoutCommandMgrImpl::LoadCommands(oldbox::VResourceFile* file, nexa::sWORD tableID) {
  // The wrappers go before the commands they wrap.
  fCommands.clear();
  fManager->LoadFromResource(file, tableID);
  WrapCommands();
}

VLayoutCommandImpl* VLayoutCommandMgrImpl::AddCommand(sLONG number, const VString& title) {
  LegacyTitle text;
  VStringToOldString(title, text);
  oldbox::VCommand* command = fManager->AddCommand(number, &text);
  if (!command) return nullptr;
  auto& slot = fCommands[number];
  slot = std::make_unique<VLayoutCommandImpl>(command);
  return slot.get();
}

void VLayoutCommandMgrImpl::RemoveCommand(sLONG number) {
  // The wrapper goes before its command.
  fCommands.erase(number);
  fManager->RemoveCommand(number);
}
