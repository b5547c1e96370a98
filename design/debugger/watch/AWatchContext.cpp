#include "design/debugger/watch/AWatchContext.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "design/MethodText.h"
#include "design/debugger/AStack.h"
#include "design/debugger/VDebugWindowDelegate.h"
#include "design/debugger/VDebugger.h"
#include "design/debugger/watch/AWatchDatabase.h"
#include "design/debugger/watch/AWatchExpression.h"
#include "design/debugger/watch/AWatchList.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "lists/view/VFormObject_listView.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "app/base/taskuser.h"
#include "app/process/VTaskSwitcher.h"
#include "runtime/QzProcessAPI.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// The nodes rows own: a row's token is 256 + 4 x its entry. Entries are reused once free.
std::vector<AWatch*> gWatchRowNodes;
std::vector<sLONG> gWatchFreeEntries;

AWatch* WatchOfNodeToken(sLONG token) {
  const sLONG entry = (token - kWatchPointerToken) >> 2;
  if (token < kWatchPointerToken || (token & 3) != 0 || entry >= sLONG(gWatchRowNodes.size())) return nullptr;
  return gWatchRowNodes[size_t(entry)];
}

// Drops the row's reference on its node (the entry goes free with the node's last reference).
void DropNodeToken(sLONG token) {
  AWatch* watch = WatchOfNodeToken(token);
  if (!watch) return;
  if (watch->GetRefCount() <= 1) {
    const sLONG entry = (token - kWatchPointerToken) >> 2;
    gWatchRowNodes[size_t(entry)] = nullptr;
    gWatchFreeEntries.push_back(entry);
  }
  watch->DropReference();
}

bool WatchTokenIsNode(sLONG token) { return token >= kWatchPointerToken && (token & 3) == 0; }

}  // namespace

sLONG MakeNodeToken(AWatch* watch) {
  if (!watch) return 0;
  watch->SetRefCount(1);
  sLONG entry;
  if (!gWatchFreeEntries.empty()) {
    entry = gWatchFreeEntries.back();
    gWatchFreeEntries.pop_back();
    gWatchRowNodes[size_t(entry)] = watch;
  } else {
    entry = sLONG(gWatchRowNodes.size());
    gWatchRowNodes.push_back(watch);
  }
  return kWatchPointerToken + (entry << 2);
}

void WatchFromRowToken(sLONG token, AWatchRef& ref) {
  if (token < kWatchParameterToken) return;
  if (token < kWatchPointerToken) {
    ref.Take(new AWatchParameter(token - kWatchParameterToken));
    return;
  }
  switch (token & 3) {
    case 0:
      ref.Take(WatchOfNodeToken(token));
      return;
    case 1: {
      const sLONG table = (token >> 18) & 0x3FFF;
      const sLONG field = (token >> 2) & 0xFFFF;
      if (field == 0) {
        ref.Take(new AWatchFile(table));
      } else {
        ref.Take(new AWatchField(table, field));
      }
      return;
    }
    default:
      ref.Release();
      return;
  }
}

// --- AWatchContext -----------------------------------------------------------------------------

AWatchContext::AWatchContext(VWatchViewDelegate* delegate)
    : fCallLevel(delegate ? delegate->GetCallLevel() : nullptr),
      fLanguageContext(delegate ? delegate->GetLanguageContext() : nullptr),
      fDelegate(delegate),
      fTree(delegate ? delegate->GetTreeView() : nullptr) {}

AWatchContext::AWatchContext(AStackFrame* level, VDBLanguageContext* context)
    : fCallLevel(level), fLanguageContext(context) {
  if (!fLanguageContext && level && level->state) fLanguageContext = level->state->context;
}

VDBLanguageContext_interpreted* AWatchContext::GetInterpretedContext() const {
  VDBLanguageContext* context = fLanguageContext;
  if (!context && fCallLevel && fCallLevel->state) context = fCallLevel->state->context;
  return context ? dynamic_cast<VDBLanguageContext_interpreted*>(context->GetInterpretedContext()) : nullptr;
}

uint8_t AWatchContext::GetOptions() const { return fDelegate ? fDelegate->GetOptions() : 0; }
sLONG AWatchContext::GetMode() const { return fDelegate ? fDelegate->GetMode() : 0; }

sLONG AWatchContext::AddWatchRow(sLONG parent, sLONG after, AWatch& watch) {
  if (!fTree) return -1;
  VString label;
  WatchRowDescription row;
  row.label = &label;
  row.collapsedIcon = row.expandedIcon = -1;
  watch.DescribeRow(row, *this);
  row.token = watch.MakeRowToken(*this);
  if (row.token == 0) return -1;
  const sLONG added = fTree->AddItem(parent, after, row);
  if (added < 0 && WatchTokenIsNode(row.token)) DropNodeToken(row.token);
  return added;
}

sLONG AWatchContext::FindWatchRow(AWatch& watch) {
  if (!fTree) return -1;
  for (sLONG row = fTree->GetRelatedItem(-1, 9); row != -1; row = fTree->GetRelatedItem(row, 9)) {
    WatchRowDescription info;
    if (!fTree->GetItemInfo(row, info)) continue;
    AWatchRef ref;
    WatchFromRowToken(info.token, ref);
    if (ref && ref->IsSameWatch(watch, *this)) return row;
  }
  return -1;
}

sLONG AWatchContext::AddWatch(AWatch& watch, bool edit, bool reuse) {
  sLONG row = reuse ? FindWatchRow(watch) : -1;
  if (row < 0) {
    row = AddWatchRow(-1, -1, watch);
    if (row < 0) return -1;
    if (watch.IsCategory() && watch.GetKind() == kWatchCategory) static_cast<AWatchCategory&>(watch).FillChildren(*this, row);
  }
  fTree->RevealItem(row);
  fTree->SelectItem(row, false, false);
  // The user types the expression over the row's name.
  if (edit) fTree->BeginItemEdit(row);
  return row;
}

sLONG AWatchContext::AddWatchIfAbsent(AWatch& watch, sLONG parent, sLONG after) {
  sLONG row = FindWatchRow(watch);
  if (row >= 0) return row;
  row = AddWatchRow(parent, after, watch);
  if (row >= 0 && watch.GetKind() == kWatchCategory) static_cast<AWatchCategory&>(watch).FillChildren(*this, row);
  return row;
}

void AWatchContext::FillStandardWatches() {
  if (!fTree) return;
  SuspendRedraw(false);
  sLONG at = fTree->GetRelatedItem(-1, 1);
  VDBLanguageContext* language = fLanguageContext;
  const bool database = language && language->GetBaseContext();
  const bool processes = GetHighestProcessNumber() > 0;
  std::vector<sLONG> ids;
  if (GetMode() == 1) ids.push_back(kCategoryLineObjects);
  ids.push_back(kCategoryVariables);
  ids.push_back(kCategoryConstants);
  ids.push_back(kCategorySemaphores);
  if (processes) ids.push_back(kCategoryProcesses);
  if (database) {
    ids.push_back(kCategoryFields);
    ids.push_back(kCategorySets);
    ids.push_back(kCategoryNamedSelections);
  }
  ids.push_back(kCategoryInformation);
  if (processes) ids.push_back(kCategoryWebServer);
  if (IsWatchMonitoring()) {
    ids.push_back(kCategorySchedulerTimes);
    ids.push_back(kCategoryCommunicationTimes);
  }
  for (sLONG id : ids) {
    AWatchCategory* category = NewWatchCategory(id);
    if (!category) continue;
    at = AddWatchIfAbsent(*category, -1, at);
    delete category;
  }
  SuspendRedraw(true);
}

sLONG AWatchContext::AddWatchFromTokens(Handle code, bool edit, bool reuse) {
  if (!code) return -1;
  AWatch* watch = WatchFromFormula(code);
  if (!watch) return -1;
  const sLONG row = AddWatch(*watch, edit, reuse);
  delete watch;
  return row;
}

sLONG AWatchContext::AddWatchFromText(const VString& text, bool edit, bool reuse) {
  Handle code = ParseFormulaText(0, text);
  if (!code) return -1;
  return AddWatchFromTokens(code, edit, reuse);
}

void AWatchContext::RemoveChildren(sLONG row) {
  if (fTree) fTree->RemoveChildren(row);
}

bool AWatchContext::IsExpanded(sLONG row) {
  WatchRowDescription info;
  return fTree && fTree->GetItemInfo(row, info) && (info.flags & 0x02);
}

void AWatchContext::SuspendRedraw(bool resume) {
  if (fTree) fTree->SuspendRedraw(resume);
}

bool AWatchContext::RenameWatch(const VString& text, WatchRowDescription& row) {
  Handle code = ParseFormulaText(0, text);
  if (!code) return false;
  AWatch* watch = WatchFromFormula(code);
  if (!watch) return false;
  if (WatchTokenIsNode(row.token)) DropNodeToken(row.token);
  row.token = watch->MakeRowToken(*this);
  row.label = nullptr;
  watch->DescribeRow(row, *this);
  delete watch;
  return true;
}

bool AWatchContext::HandleRowRequest(sLONG code, TreeRequestRecord& request, bool* outChanged) {
  if (outChanged) *outChanged = false;
  const sLONG token = request.row.token;
  if (code == kTreeRemoving) {
    if (WatchTokenIsNode(token)) DropNodeToken(token);
    request.row.token = 0;
    return false;
  }
  // Lookups made by the nodes see the inspected process's state. A pane on no process in
  // particular (0) reads the state of what runs; one whose process is current already needs no
  // switch.
  const sLONG process = fDelegate ? fDelegate->GetProcessNumber() : 0;
  std::optional<VTaskSwitcher> switcher;
  if (process > 0 && GetCurrentTaskUser() != GetProcessTaskUser(process)) switcher.emplace(process);
  const bool switched = !switcher || switcher->IsSwitched();
  AWatchRef ref;
  WatchFromRowToken(token, ref);
  if (!ref) return false;
  const sLONG row = request.item;
  const uint8_t options = GetOptions();
  switch (code) {
    case kTreeCollapsed:
      ref->Collapse(*this, row);
      return true;
    case kTreeWillExpand:
      if (!switched) return false;
      ref->Expand(*this, row);
      return true;
    case kTreeBeginLabelEdit:
      if (!switched) return true;
      return !((options & kWatchWritable) && !(request.row.flags & 0x04) && !ref->IsCategory() && ref->CanEditName());
    case kTreeBeginValueEdit:
      if (!switched) return true;
      return !ref->CanEditValue(*this);
    case kTreeWantTexts: {
      if (!switched) return false;
      const bool raw = (request.row.flags & 0x10) != 0;
      if (request.row.label) ref->GetName(*request.row.label, *this, raw ? 0 : uint8_t(options & 0x06));
      if (request.row.value)
        ref->GetValue(*request.row.value, *this, raw ? 0 : uint8_t((options & 0x22) | kWatchValueRequest));
      const sLONG icon = (options & kWatchShowIcons) ? ref->GetIconID() : 0;
      request.row.collapsedIcon = request.row.expandedIcon = icon;
      return true;
    }
    case kTreeEditCommitted:
      if (!switched) return true;
      if (request.row.label) return !RenameWatch(*request.row.label, request.row);
      if (request.row.value && ref->SetValue(*request.row.value, *this)) {
        if (outChanged) *outChanged = true;
        return false;
      }
      return true;
    default:
      return false;
  }
}

// --- VWatchViewDelegate ------------------------------------------------------------------------

VWatchViewDelegate::VWatchViewDelegate(uint8_t options, sLONG mode, const nexa::VRect& bounds)
    : fOwnsTree(true), fOptions(options), fMode(mode) {
  fTree = new ATreeView_Mac(bounds, 0.5, kTreeEditable | kTreeSelectable | kTreeTwoColumns | kTreeRemovalRequests |
                                             kTreeIcons,
                            &VWatchViewDelegate::OwnTreeRequest, this);
}

VWatchViewDelegate::VWatchViewDelegate(uint8_t options, sLONG mode) : fOptions(options), fMode(mode) {}

VWatchViewDelegate::~VWatchViewDelegate() {
  if (fOwnsTree) {
    delete fTree;
    return;
  }
  // Gone before the pane's list view: the rows let their nodes go now, and the object forgets
  // this delegate.
  if (fTree) fTree->RemoveItem(-1);
  ForgetListViewDelegate(fListView, this);
}

uint8_t VWatchViewDelegate::OwnTreeRequest(ATreeView_Mac* tree, sLONG request, TreeRequestRecord* record) {
  auto* delegate = static_cast<VWatchViewDelegate*>(tree->GetOwner());
  return delegate ? delegate->AnswerTreeRequest(request, record) : 0;
}

uint8_t VWatchViewDelegate::AnswerTreeRequest(sLONG request, TreeRequestRecord* record) {
  if (!record) return 0;
  // A pane on a process that is gone or being ended asks its nodes nothing (no texts, no edits,
  // no expansion); a removed row still lets its node go.
  if (fProcessNumber != 0 && request != kTreeRemoving) {
    // Edits are refused (a true answer), everything else answered false.
    if (!GetLiveProcessTaskUser(fProcessNumber))
      return request == kTreeBeginLabelEdit || request == kTreeBeginValueEdit || request == kTreeEditCommitted;
  }
  AWatchContext ctx(this);
  bool changed = false;
  const bool answer = ctx.HandleRowRequest(request, *record, &changed);
  if (changed) fValuesChanged = true;
  return answer ? 1 : 0;
}

void VWatchViewDelegate::ShowProcessWatches(sLONG process) {
  if (fTree) fTree->SetItemExpansion(-1, 0);
  fProcessNumber = process != 0 ? process : std::max<sLONG>(0, CurrentProcessNumber());
  taskuser* record = fProcessNumber > 0 ? GetLiveProcessTaskUser(fProcessNumber) : nullptr;
  fCallLevel = nullptr;
  fLanguageContext = record ? record->GetLanguageContext() : nullptr;
}

void VWatchViewDelegate::Attached(VFormObject_listView* object) {
  if (fOwnsTree) return;
  fListView = object;
  fTree = dynamic_cast<ATreeView_Mac*>(GetListViewTree(object));
}

void VWatchViewDelegate::Detached(VFormObject_listView* object) {
  // The tree is gone already, its rows dropped through this delegate.
  if (fOwnsTree || object != fListView) return;
  fTree = nullptr;
  fListView = nullptr;
}

bool VWatchViewDelegate::EditCommand(VFormObject_listView*, sLONG command) {
  AWatchContext ctx(this);
  return DoWatchCommand(ctx, command);
}

void VWatchViewDelegate::RowDoubleClicked(VFormObject_listView* object, sLONG x, sLONG y) {
  if (object != fListView || !fTree) return;
  // The row under the point, not the selection: a double-click below the rows with one selected
  // is in empty space.
  VFormPoint point;
  point.h = nexa::sWORD(x);
  point.v = nexa::sWORD(y);
  if (const sLONG item = fTree->TreeRowAt(point); item != -1) {
    // A row of the global pane goes to the expressions of its debug window.
    if (fOptions & kWatchWritable) return;
    AWatchContext ctx(this);
    VDBLanguageContext_interpreted* interpreted = ctx.GetInterpretedContext();
    VDebugContext* debug = interpreted ? interpreted->GetDebugContext() : nullptr;
    auto* window = debug ? dynamic_cast<VDebugWindowDelegate*>(debug->GetShownWindow()) : nullptr;
    WatchRowDescription info;
    if (!window || !fTree->GetItemInfo(item, info)) return;
    AWatchRef ref;
    WatchFromRowToken(info.token, ref);
    if (ref) window->AddWatch(*ref.Get());
    return;
  }
  // In empty space of a pane that takes expressions: a new row to type one into.
  if (!(fOptions & kWatchWritable)) return;
  // The keys typed next go to the row's editor.
  TakePaneFocus(object);
  AWatchContext ctx(this);
  NewWatch(ctx, false);
}

void VWatchViewDelegate::ContextClick(VFormObject_listView* object, const VFormMouseEvent& event,
                                      const nexa::VWindow& window) {
  if (object != fListView || !fTree) return;
  AWatchContext ctx(this);
  ShowWatchContextMenu(ctx, window, nexa::VPoint(event.where.h, event.where.v));
  // Options toggled by the menu redraw the pane.
  object->Invalidate(false, false);
}

bool VWatchViewDelegate::CanAcceptDrop(VFormObject_listView*, nexa::VScrap* scrap) {
  return scrap && (fOptions & kWatchWritable) && (scrap->HasData(GetWatchListScrapCode()) || scrap->HasText());
}

void VWatchViewDelegate::ReceiveDrop(VFormObject_listView*, nexa::VScrap* scrap) {
  if (!scrap || !(fOptions & kWatchWritable)) return;
  AWatchContext ctx(this);
  PasteWatches(ctx, *scrap);
}

uint8_t VWatchViewDelegate::TreeRequest(VFormObject_listView* object, sLONG request, TreeRequestRecord* record) {
  if (object != fListView) return 0;
  const uint8_t refused = AnswerTreeRequest(request, record);
  // An edit that opens over a row (a click on a value, a second one on a name) takes the keys
  // typed next: the pane takes the focus from the one that has it (the code view, where Return
  // would step the process).
  if (!refused && (request == kTreeBeginValueEdit || request == kTreeBeginLabelEdit)) TakePaneFocus(object);
  return refused;
}

void VWatchViewDelegate::TakePaneFocus(VFormObject_listView* object) {
  saisierec* controller = object ? object->GetInputController() : nullptr;
  if (!controller) return;
  VFormObject* current = GetRecordFormObject(controller->GetCurrentObject());
  if (current != object && (!current || current->TakeFocusAway(true, false))) object->GiveFocus(1);
}

void VWatchViewDelegate::RefreshRows(sLONG mode) {
  if (!fTree) return;
  AWatchContext ctx(this);
  RefreshLevel(ctx, fTree->GetRelatedItem(-1, 1), mode);
}

void VWatchViewDelegate::RefreshLevel(AWatchContext& ctx, sLONG first, sLONG mode) {
  for (sLONG row = first; row != -1;) {
    const sLONG next = fTree->GetRelatedItem(row, 4);
    WatchRowDescription info;
    if (fTree->GetItemInfo(row, info)) {
      AWatchRef ref;
      WatchFromRowToken(info.token, ref);
      if (ref && ref->Refresh(ctx, row, mode, info)) {
        const sLONG child = fTree->GetRelatedItem(row, 1);
        if (child != -1) RefreshLevel(ctx, child, mode);
      }
    }
    row = next;
  }
}
