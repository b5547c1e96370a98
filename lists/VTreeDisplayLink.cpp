#include "lists/VTreeDisplayLink.h"

#include <algorithm>

#include "lists/VTree.h"

using nexa::sLONG;
using nexa::VString;

// --- IDisplayLink ------------------------------------------------------------------------------

IDisplayLink::IDisplayLink() = default;

IDisplayLink::IDisplayLink(VQzDatabase* database) {
  auto* list = new VTree(database);
  SetList(list);
  list->Release();  // the link's own reference is the one that stays
}

IDisplayLink::~IDisplayLink() {
  if (VTree* list = fList) {
    fList = nullptr;
    list->RemoveLink(this);
    list->Release();
  }
}

void IDisplayLink::SetList(VTree* list) {
  if (list == fList) return;
  VTree* old = fList;
  if (old) {
    old->RemoveLink(this);
    ListChanged(old, nullptr, kTreeNotifyUnlinked, 1);
  }
  fList = list;
  if (list) {
    list->Retain();
    list->AddLink(this);
  }
  if (old) old->Release();
  ListChanged(list, nullptr, kTreeNotifyLinked, 1);
}

bool IDisplayLink::IsItemCollapsed(VTreeItem* item) const { return !item || item->IsCollapsed(); }

// --- VTreeDisplayLinkManager -------------------------------------------------------------------

void VTreeDisplayLinkManager::AddLink(IDisplayLink* link) {
  if (!link) return;
  auto* self = static_cast<VTree*>(this);
  if (VTree* other = link->GetList(); other && other != self) other->RemoveLink(link);
  if (std::find(fLinks.begin(), fLinks.end(), link) == fLinks.end()) fLinks.push_back(link);
  link->SetList(self);
}

void VTreeDisplayLinkManager::RemoveLink(IDisplayLink* link) {
  auto found = std::find(fLinks.begin(), fLinks.end(), link);
  if (found != fLinks.end()) fLinks.erase(found);
  if (link && link == fEventSourceLink) {
    fEventSourceLink = nullptr;
    fEventSourceName.Clear();
  }
}

IDisplayLink* VTreeDisplayLinkManager::GetLinkAt(sLONG position) const {
  return position >= 1 && position <= CountLinks() ? fLinks[size_t(position - 1)] : nullptr;
}

void VTreeDisplayLinkManager::SetEventSource(const VString& name, IDisplayLink* link) {
  fEventSourceName = name;
  fEventSourceLink = link;
}

IDisplayLink* VTreeDisplayLinkManager::FindBestDisplay(bool viewsOnly, VFormContext* form) const {
  if (form) {
    // Loaded counts most, then shown, then being the form's current object.
    IDisplayLink* best = nullptr;
    sLONG bestScore = 0;
    for (IDisplayLink* link : fLinks) {
      if (link->GetDisplayKind() != ETreeDisplayKind::kArea || link->GetDisplayFormContext() != form) continue;
      const sLONG score = (link->IsDisplayLoaded() ? 4 : 0) + (link->IsDisplayHidden() ? 0 : 2) +
                          (link->IsDisplayCurrentObject() ? 1 : 0);
      if (score == 7) return link;
      if (score > bestScore) {
        bestScore = score;
        best = link;
      }
    }
    if (best) return best;
    // A pop-up menu or a tab control of that form; views of other forms never answer for it.
    for (IDisplayLink* link : fLinks)
      if (link->GetDisplayKind() != ETreeDisplayKind::kArea && link->GetDisplayFormContext() == form) return link;
  }
  if (viewsOnly || fLinks.empty()) return nullptr;
  return fLinks.front();
}

IDisplayLink* VTreeDisplayLinkManager::FindDisplayByName(const VString& name, VFormContext* form) const {
  for (IDisplayLink* link : fLinks) {
    if (link->GetDisplayKind() == ETreeDisplayKind::kOther) continue;
    if (form && link->GetDisplayFormContext() != form) continue;
    if (link->GetObjectName().EqualToString(name, true)) return link;
  }
  return nullptr;
}

IDisplayLink* VTreeDisplayLinkManager::FindAreaByDefinitionName(const VString& name, VFormContext* form) const {
  for (IDisplayLink* link : fLinks) {
    if (link->GetDisplayKind() != ETreeDisplayKind::kArea) continue;
    if (form && link->GetDisplayFormContext() != form) continue;
    if (link->GetDefinitionName().EqualToString(name, true)) return link;
  }
  return nullptr;
}

// --- VTreeSynchronizableData -------------------------------------------------------------------

namespace {

void AddUnique(std::vector<sLONG>& values, sLONG value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

sLONG At(const std::vector<sLONG>& values, sLONG index) {
  return index >= 1 && index <= sLONG(values.size()) ? values[size_t(index - 1)] : 0;
}

}  // namespace

void VTreeSynchronizableData::AddPendingReference(sLONG reference) {
  if (!(fMultipleSelectionDefined && fMultipleSelection)) ClearPendingSelection();
  AddUnique(fPendingReferences, reference);
  fReferencesChanged = true;
}

void VTreeSynchronizableData::AddPendingPosition(sLONG position) {
  if (position <= 0) return;
  if (!(fMultipleSelectionDefined && fMultipleSelection)) ClearPendingSelection();
  AddUnique(fPendingPositions, position);
  fPositionsChanged = true;
}

sLONG VTreeSynchronizableData::GetPendingReference(sLONG index) const { return At(fPendingReferences, index); }
sLONG VTreeSynchronizableData::GetPendingPosition(sLONG index) const { return At(fPendingPositions, index); }

void VTreeSynchronizableData::ClearPendingSelection() {
  fPendingReferences.clear();
  fPendingPositions.clear();
  fReferencesChanged = fPositionsChanged = false;
}

void VTreeSynchronizableData::Reset() {
  ClearPendingSelection();
  CopyDisplayProperties(VTreeSynchronizableData());
}

void VTreeSynchronizableData::CopyDisplayProperties(const VTreeSynchronizableData& s) {
  fAppearanceDefined = s.fAppearanceDefined;
  fIconDefined = s.fIconDefined;
  fLineHeightDefined = s.fLineHeightDefined;
  fDoubleClickTogglesDefined = s.fDoubleClickTogglesDefined;
  fDoubleClickToggles = s.fDoubleClickToggles;
  fMultipleSelectionDefined = s.fMultipleSelectionDefined;
  fMultipleSelection = s.fMultipleSelection;
  fEditableByUserDefined = s.fEditableByUserDefined;
  fEditableByUser = s.fEditableByUser;
  fAppearance = s.fAppearance;
  fIcon = s.fIcon;
  fLineHeight = s.fLineHeight;
}

void VTreeSynchronizableData::SetAppearance(sLONG value) {
  fAppearance = value;
  fAppearanceDefined = true;
  DataChanged();
}

void VTreeSynchronizableData::SetIcon(sLONG value) {
  fIcon = value;
  fIconDefined = true;
  DataChanged();
}

void VTreeSynchronizableData::SetLineHeight(sLONG value) {
  fLineHeight = value;
  fLineHeightDefined = true;
  DataChanged();
}

void VTreeSynchronizableData::SetDoubleClickToggles(bool value) {
  fDoubleClickToggles = value;
  fDoubleClickTogglesDefined = true;
  DataChanged();
}

void VTreeSynchronizableData::SetMultipleSelection(bool value) {
  fMultipleSelection = value;
  fMultipleSelectionDefined = true;
}

void VTreeSynchronizableData::SetEditableByUser(bool value) {
  fEditableByUser = value;
  fEditableByUserDefined = true;
  DataChanged();
}
