#include "forms/VFOLinkManager.h"

#include <algorithm>

#include "forms/VFormContext.h"
#include "forms/records/VFormRecords.h"

using nexa::sLONG;

void VFOLinkManager::AddMember(IFOLinkMember* member) {
  if (member && std::find(fMembers.begin(), fMembers.end(), member) == fMembers.end()) fMembers.push_back(member);
}

void VFOLinkManager::RemoveMember(IFOLinkMember* member) {
  fMembers.erase(std::remove(fMembers.begin(), fMembers.end(), member), fMembers.end());
}

void VFOLinkManager::SelectRowInAll(sLONG row) {
  if (row < 0) return;
  for (IFOLinkMember* member : fMembers) member->SelectLinkedRow(row);
}

void VFOLinkManager::ForwardViewChange(sLONG a, sLONG b, sLONG c) {
  for (IFOLinkMember* member : fMembers) member->TakeLinkedViewChange(a, b, c);
}

void VFOLinkManager::NotifyAll(sLONG value) {
  for (IFOLinkMember* member : fMembers) member->NotifyLinked(value);
}

bool VFOLinkManager::AnyHandles(sLONG a, sLONG b, sLONG c) {
  bool handled = false;
  for (IFOLinkMember* member : fMembers) handled = member->HandleLinked(a, b, c) || handled;
  return handled;
}

void VFOLinkManager::Synchronize() {
  if (fMembers.empty()) return;
  IFOLinkMember::State combined;
  combined.rowSetting = fMembers.front()->GetLinkState().rowSetting;
  auto smallest = [](sLONG kept, sLONG value) {
    if (value == -1) return kept;
    return kept == -1 ? value : std::min(kept, value);
  };
  for (const IFOLinkMember* member : fMembers) {
    const IFOLinkMember::State s = member->GetLinkState();
    combined.rowSetting = std::max(combined.rowSetting, s.rowSetting);
    combined.rowCount = smallest(combined.rowCount, s.rowCount);
    combined.verticalPosition = smallest(combined.verticalPosition, s.verticalPosition);
  }
  for (IFOLinkMember* member : fMembers) member->TakeLinkState(combined);
}

VFOLinkManager* GetLinkManager(VFormContext& context, sLONG key) {
  auto& managers = context.GetLinkManagers();
  for (const auto& manager : managers)
    if (manager->GetKey() == key) return manager.get();
  managers.push_back(std::make_unique<VFOLinkManager>(key));
  return managers.back().get();
}

sLONG GetListBoxLinkKey(const VListBoxRecord& record) {
  return record.grouped && record.groupNumber >= 0 ? record.groupNumber : -1;
}

VFOLinkManager* JoinLinkManager(VFormContext& context, const VListBoxRecord& record, IFOLinkMember* member,
                                bool measureOnly, sLONG otherKey) {
  if (measureOnly || context.IsMeasureOnly() || !member) return nullptr;
  sLONG key = GetListBoxLinkKey(record);
  if (key == -1) key = otherKey;
  if (key == -1) return nullptr;
  VFOLinkManager* manager = GetLinkManager(context, key);
  manager->AddMember(member);
  return manager;
}

void SynchronizeLinkedListBoxes(VFormContext& context) {
  for (const auto& manager : context.GetLinkManagers()) manager->Synchronize();
}
