#include "design/debugger/VBreakListViewDelegate.h"

#include "design/debugger/ABreakManager.h"
#include "design/debugger/VBreakPointDialog.h"
#include "design/debugger/watch/ATreeView_Mac.h"
#include "lists/view/IListViewTree.h"
#include "lists/view/VFormObject_listView.h"

using nexa::sLONG;
using nexa::VString;

namespace {

uint8_t OwnTraceTreeRequest(ATreeView_Mac* tree, sLONG request, TreeRequestRecord* record) {
  auto* pane = static_cast<VTraceListViewDelegate*>(tree->GetOwner());
  return pane && pane->AnswerRequest(request, record) ? 1 : 0;
}

}  // namespace

VTraceListViewDelegate::VTraceListViewDelegate(ABreakManager* manager, const nexa::VRect& bounds)
    : fManager(manager), fOwnsTree(true) {
  fTree = new ATreeView_Mac(bounds, 0.5, kTreeSelectable | kTreeTwoColumns | kTreeIcons, &OwnTraceTreeRequest, this);
}

VTraceListViewDelegate::~VTraceListViewDelegate() {
  if (fOwnsTree) delete fTree;
}

bool VTraceListViewDelegate::Refresh() {
  if (!fTree) return false;
  if (fFilled && (!fManager || GetChangeCount() == fShownCount)) return false;
  Fill();
  return true;
}

void VTraceListViewDelegate::Fill() {
  if (!fTree) return;
  const sLONG selected = GetSelectedNumber();
  fTree->RemoveItem(-1);
  fFilled = true;
  if (!fManager) return;
  sLONG last = -1;
  for (sLONG i = 0; i < CountEntries(); ++i) {
    const ATraceDesc* desc = GetEntry(i);
    if (!desc) continue;
    VString label, value;
    desc->GetDescription(label);
    desc->GetConditionText(value);
    WatchRowDescription row;
    row.label = &label;
    row.value = &value;
    row.token = desc->GetNumber();
    row.collapsedIcon = row.expandedIcon = desc->GetDisplayID();
    last = fTree->AddItem(-1, last, row);
  }
  fShownCount = GetChangeCount();
  if (const sLONG row = FindRow(selected); row >= 0) fTree->SelectItem(row, false, false);
}

sLONG VTraceListViewDelegate::GetSelectedNumber() const {
  if (!fTree) return 0;
  WatchRowDescription info;
  const sLONG row = fTree->GetRelatedItem(-1, 0);
  return row >= 0 && fTree->GetItemInfo(row, info) ? info.token : 0;
}

sLONG VTraceListViewDelegate::FindRow(sLONG number) const {
  if (!fTree || number == 0) return -1;
  for (sLONG row = fTree->GetRelatedItem(-1, 9); row != -1; row = fTree->GetRelatedItem(row, 9)) {
    WatchRowDescription info;
    if (fTree->GetItemInfo(row, info) && info.token == number) return row;
  }
  return -1;
}

void VTraceListViewDelegate::ToggleEntry(sLONG number) {
  if (!fManager || number == 0) return;
  Toggle(number);
  Refresh();
}

void VTraceListViewDelegate::Attached(VFormObject_listView* object) {
  if (fOwnsTree) return;
  fListView = object;
  fTree = dynamic_cast<ATreeView_Mac*>(GetListViewTree(object));
  fFilled = false;
  Refresh();
}

void VTraceListViewDelegate::Detached(VFormObject_listView* object) {
  if (fOwnsTree || object != fListView) return;
  fTree = nullptr;
  fListView = nullptr;
  fFilled = false;
}

void VTraceListViewDelegate::RowClicked(VFormObject_listView*, sLONG x, sLONG y) {
  if (!fTree) return;
  sLONG part = kTreeHitNothing;
  const sLONG row = fTree->HitTestItem(nexa::VPoint(nexa::GReal(x), nexa::GReal(y)), &part);
  WatchRowDescription info;
  if (row >= 0 && part == kTreeHitRowIcon && fTree->GetItemInfo(row, info)) ToggleEntry(info.token);
}

bool VTraceListViewDelegate::AnswerRequest(sLONG request, TreeRequestRecord* record) {
  if (!record) return false;
  switch (request) {
    case kTreeBeginLabelEdit: return !TakesNames();
    case kTreeBeginValueEdit: return true;
    case kTreeEditCommitted:
      // A refused name leaves the row as it was.
      return record->row.label && !RenameEntry(record->row.token, *record->row.label);
    default: return false;
  }
}

uint8_t VTraceListViewDelegate::TreeRequest(VFormObject_listView* object, sLONG request, TreeRequestRecord* record) {
  return object == fListView && AnswerRequest(request, record) ? 1 : 0;
}

void VBreakListViewDelegate::RowDoubleClicked(VFormObject_listView*, sLONG x, sLONG y) {
  if (!fManager || !GetTreeView()) return;
  sLONG part = kTreeHitNothing;
  const sLONG row = GetTreeView()->HitTestItem(nexa::VPoint(nexa::GReal(x), nexa::GReal(y)), &part);
  WatchRowDescription info;
  if (row >= 0 && GetTreeView()->GetItemInfo(row, info) && EditBreakPoint(*fManager, info.token)) Refresh();
}

nexa::uLONG VBreakListViewDelegate::GetChangeCount() const { return fManager->GetBreakListChangeCount(); }
sLONG VBreakListViewDelegate::CountEntries() const { return sLONG(fManager->GetBreakPoints().size()); }
const ATraceDesc* VBreakListViewDelegate::GetEntry(sLONG index) const {
  const ABreakDesc* desc = fManager->GetBreakPoints()[size_t(index)].get();
  return desc->IsPermanent() ? desc : nullptr;
}
void VBreakListViewDelegate::Toggle(sLONG number) { fManager->ToggleBreakPointEnabled(number); }

nexa::uLONG VCatchListViewDelegate::GetChangeCount() const { return fManager->GetCatchListChangeCount(); }
sLONG VCatchListViewDelegate::CountEntries() const { return sLONG(fManager->GetCatches().size()); }
const ATraceDesc* VCatchListViewDelegate::GetEntry(sLONG index) const {
  return fManager->GetCatches()[size_t(index)].get();
}
void VCatchListViewDelegate::Toggle(sLONG number) { fManager->ToggleCatchEnabled(number); }

bool VCatchListViewDelegate::RenameEntry(sLONG number, const VString& text) {
  if (!fManager || number == 0 || text.IsEmpty()) return false;
  std::unique_ptr<ACatchDesc> made = NewCatchDescFromText(text);
  if (!made) return false;
  fManager->ReplaceCatch(number, std::move(made));
  Refresh();
  return true;
}

sLONG VCatchListViewDelegate::AddCommandCatch(sLONG command) {
  if (!fManager) return 0;
  ACatchDesc* added = fManager->AddCommandCatch(command);
  Refresh();
  return added ? added->GetNumber() : 0;
}
