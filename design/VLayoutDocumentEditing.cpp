// The editing operations of a layout document on its current page, each recorded as one action
// of the undo history, and the history's own bookkeeping: pages with undo, the order of the
// page's chain, the method code whose deletion waits for the history to be dropped.
#include <algorithm>
#include <functional>
#include <memory>

#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/ILayoutEditor.h"
#include "design/LayoutObjectIterator.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/LayoutKindDefaults.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutPageList.h"
#include "design/VLayoutWebView.h"
#include "design/VLayoutStreamContext.h"
#include "design/VUndoCommands.h"
#include "design/VarObject.h"
#include "database/IQzDatabase.h"
#include "database/VQzDatabase.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "platform/pictor/VPicture.h"
#include "platform/vuzorere/MacSystem.h"
#include "runtime/QzAlerts.h"
#include "runtime/VQzLegacyGlobals.h"
#include "forms/records/VFormList.h"

using namespace nexa;

namespace {

LayoutScrapHooks gScrapHooks;

constexpr uLONG8 kNewFieldEventMask = 0x009801FA;

// Undo action titles (strings of list 804, from 5 on).
enum : sWORD {
  kUndoCreate = 3,
  kUndoInsert = 4,
  kUndoDuplicate = 9,
  kUndoClearMethods = 12,
  kUndoDeletePage = 19,
  kUndoGroup = 30,
  kUndoUngroup = 31,
  kUndoChangePage = 33,
  kUndoInsertPage = 34,
  kUndoStacking = 35,
};

// The method's code of every object of the tree that has one, copied under a new id, so that
// a duplicate never shares the code another object's deletion may remove.
void CopyMethodsOf(LayoutObject* object, CPseudoResContainer* store) {
  auto copy = [store](LayoutObject* o) {
    const sLONG id = o->GetObjectMethodID();
    if (id == 0) return;
    if (!store || store->IsReadOnly()) {
      o->SetObjectMethodID(0);
      return;
    }
    std::vector<uBYTE> code;
    const sLONG fresh = store->GetResource(kResType_MethodCode, id, code) == 0 ? store->UniqueID(kResType_MethodCode) : 0;
    // A clone that cannot have its own copy has no method rather than its source's.
    if (fresh != 0 && store->WriteResource(kResType_MethodCode, fresh, code.data(), code.size()) == 0)
      o->SetObjectMethodID(fresh);
    else
      o->SetObjectMethodID(0);
  };
  if (object->GetFirstChild())
    for (LayoutObjectIterator it(object->GetFirstChild(), false, true, true); LayoutObject* o = it.GetCurrent();
         it.Advance())
      copy(o);
  copy(object);
}

// A group's members get names no other object has.
void MakeMemberNamesUnique(VLayoutDocument& document, LayoutObject* group) {
  for (LayoutGroupIterator it(group, true, true); LayoutObject* m = it.GetCurrent(); it.Advance())
    document.EnsureUniqueName(m->GetName(), m, nullptr);
}

// Whether an object of the selection's trees (the selected objects and their members) passes.
template <class Test>
bool AnySelectedInTree(LayoutObject* first, Test test) {
  for (LayoutObject* o = first; o; o = o->next) {
    if (!o->selected) continue;
    if (test(o)) return true;
    if (o->GetFirstChild())
      for (LayoutObjectIterator it(o->GetFirstChild(), false, true, false); LayoutObject* m = it.GetCurrent(); it.Advance())
        if (test(m)) return true;
  }
  return false;
}

void LinkInOrder(const std::vector<LayoutObject*>& order) {
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->previous = i ? order[i - 1] : nullptr;
    order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
  }
}

}  // namespace

void SetLayoutScrapHooks(const LayoutScrapHooks& hooks) { gScrapHooks = hooks; }

// --- the chain -------------------------------------------------------------------------------------

std::vector<LayoutObject*> VLayoutDocument::SnapshotOrder() const {
  std::vector<LayoutObject*> order;
  for (LayoutObject* o = firstObject; o; o = o->next) order.push_back(o);
  return order;
}

void VLayoutDocument::ReplaceChain(const std::vector<LayoutObject*>& order, LayoutObject* owner) {
  LinkInOrder(order);
  for (LayoutObject* o : order) o->owner = owner;
  firstObject = order.empty() ? nullptr : order.front();
  lastObject = order.empty() ? nullptr : order.back();
  StoreCurrentChain();
  for (LayoutObject* o : order) o->AttachToView(0);
}

std::vector<LayoutObject*> VLayoutDocument::SelectedTopLevel() const {
  std::vector<LayoutObject*> selected;
  for (LayoutObject* o = firstObject; o; o = o->next)
    if (o->selected) selected.push_back(o);
  return selected;
}

void VLayoutDocument::SelectAll(bool allLevels) {
  for (LayoutObject* o = firstObject; o; o = o->next)
    if (allLevels || properties.layerVisible[o->level % 10]) o->selected = 1;
}

void VLayoutDocument::DeselectAll() {
  for (LayoutObject* o = firstObject; o; o = o->next) o->selected = 0;
}

void VLayoutDocument::DeselectAllExcept(LayoutObject* first, LayoutObject* except) {
  for (LayoutObjectIterator it(first, true, true, true); LayoutObject* o = it.GetCurrent(); it.Advance()) {
    if (o == except) continue;
    if (editor && !o->IsGridSubObject()) editor->InvalidateObjectArea(o, 32);
    o->selected = 0;
  }
}

// --- the history -----------------------------------------------------------------------------------

void VLayoutDocument::OpenUndoGroup(sWORD title) { undo.BeginAction(title); }

void VLayoutDocument::OpenUndoGroupNamed(const VString& text) { undo.BeginNamedAction(text); }

void VLayoutDocument::Undo(bool keepRedo) {
  undo.Undo(*this, keepRedo);
  DeleteDeferredObjects(true);
  ++changeCount;
  lastDuplicateSource = lastDuplicate = nullptr;
}

void VLayoutDocument::Redo() {
  undo.Redo(*this);
  DeleteDeferredObjects(true);
  ++changeCount;
}

void VLayoutDocument::RevertToSaved() {
  undo.RevertToSavedMark(*this);
  DeleteDeferredObjects(true);
  ++changeCount;
  ++dirtyCount;
  lastDuplicateSource = lastDuplicate = nullptr;
}

void VLayoutDocument::ForgetUndo() {
  undo.NotifyDiscard();
  undo.Clear();
  DeleteDeferredObjects(true);
  FlushPendingMethodDeletions();
}

void VLayoutDocument::QueueMethodDeletion(sLONG methodId) {
  if (methodId == 0 || !formStore || !formStore->HasResource(kResType_MethodCode, methodId)) return;
  pendingMethodIds.push_back(methodId);
}

void VLayoutDocument::FlushPendingMethodDeletions() {
  std::vector<sLONG> ids;
  ids.swap(pendingMethodIds);
  // The stored layout still refers to the methods while the document has changes it has not
  // saved: their code stays (at worst unused) rather than leave the stored form without it.
  if (changeCount > 0) return;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (!formStore || formStore->IsReadOnly()) return;
  for (sLONG id : ids)
    if (formStore->RemoveResource(kResType_MethodCode, id) == 0) formStore->RemoveResource(kResType_MethodHelp, id);
}

void VLayoutDocument::DropHistory() {
  // The stored layout comes back: what the history let go of is in it again. The history is
  // cleared first, since clearing it queues what its redo side held.
  undo.Clear();
  pendingMethodIds.clear();
  DeleteDeferredObjects(false);
  lastDuplicateSource = lastDuplicate = nullptr;
}

void VLayoutDocument::DeferDelete(LayoutObject* object) {
  if (object) deferredObjects.push_back(object);
}

void VLayoutDocument::DeleteDeferredObjects(bool queueMethods) {
  std::vector<LayoutObject*> objects;
  objects.swap(deferredObjects);
  for (LayoutObject* o : objects) {
    // Out of every chain first, so that the walk covers the object's own tree only.
    o->next = o->previous = nullptr;
    if (queueMethods)
      for (LayoutObjectIterator it(o, false, true, true); LayoutObject* m = it.GetCurrent(); it.Advance())
        QueueMethodDeletion(m->GetObjectMethodID());
    delete o;
  }
}

void VLayoutDocument::Reload() {
  DropHistory();
  DeleteAllObjects();
  LoadFromResource(editTarget);
  if (pageList) {
    if (properties.showPageZero)
      for (LayoutObject* o = GetPageFirstObject(0); o; o = o->next) o->AttachToView(0);
    for (LayoutObject* o = firstObject; o; o = o->next) o->AttachToView(-1);
  }
  ++dirtyCount;
}

void VLayoutDocument::Revert() {
  DropHistory();
  changeCount = 0;
  if (VFormInfo* info = GetFormInfo()) {
    properties.FromFormInfo(*info);
    info->Release();
  }
  Reload();
}

// --- pages -----------------------------------------------------------------------------------------

void VLayoutDocument::SetCurrentPage(sLONG page, bool withUndo) {
  const sLONG count = CountPages();
  if (page > count) page = count;
  if (page < 0) page = 1;
  if (page == currentPage || !pageList) return;
  if (withUndo) {
    OpenUndoGroup(kUndoChangePage);
    AddUndo(new (std::nothrow) VUndoChangePageCmd(currentPage));
  }
  if (currentPage == 0 || !properties.showPageZero)
    for (LayoutObject* o = firstObject; o; o = o->next) o->DetachFromView(-1);
  GoToPage(page);
  for (LayoutObject* o = firstObject; o; o = o->next) o->AttachToView(-1);
}

void VLayoutDocument::InsertPage(sLONG page, bool withUndo) {
  if (!pageList || page < 0 || page > CountPages() + 1) return;
  if (withUndo) {
    OpenUndoGroup(kUndoInsertPage);
    AddUndo(new (std::nothrow) VUndoChangePageCmd(currentPage));
    AddUndo(new (std::nothrow) VUndoInsertPageCmd(page));
  }
  InsertPage(page);
}

bool VLayoutDocument::DeletePage(sLONG page, bool withUndo) {
  if (!pageList || page < 1 || page > CountPages()) return false;
  if (!withUndo) return DeletePage(page);
  // The page's objects go to the history: on undo the page comes back, then its chain.
  GoToPage(page);
  OpenUndoGroup(kUndoDeletePage);
  AddUndo(new (std::nothrow) VUndoObjOrder(SnapshotOrder()));
  while (LayoutObject* o = lastObject) {
    Unlink(o);
    o->DetachFromView(0);
    AddUndo(new (std::nothrow) VUndoDeleteCmd(o, this));
  }
  AddUndo(new (std::nothrow) VUndoDeletePageCmd(page));
  return DeletePage(page);
}

void VLayoutDocument::MovePage(sLONG delta) {
  if (!pageList) return;
  sLONG target = delta == 1000 ? CountPages() + 1 : currentPage + delta;
  bool created = false;
  if (target > CountPages()) {
    if (editable && (delta == 1000 || AskIndexedConfirmation(0, 132, 1))) {
      OpenUndoGroup(kUndoInsertPage);
      AddUndo(new (std::nothrow) VUndoChangePageCmd(currentPage));
      AddUndo(new (std::nothrow) VUndoInsertPageCmd(target));
      StoreCurrentChain();
      pageList->SetPageCount(target);
      ++properties.modificationCount;
      ++changeCount;
      created = true;
    } else {
      target = currentPage;
    }
  }
  if (target < 0) {
    vuzorere::SysBeep(1);
    return;
  }
  SetCurrentPage(target, !created);
  ++dirtyCount;
}

void VLayoutDocument::RemovePageEntry(sLONG page) {
  if (!pageList || page < 1 || page >= CountPages()) return;
  StoreCurrentChain();
  pageList->RemovePage(page);
  if (currentPage > CountPages()) --currentPage;
  LoadCurrentChain();
  ++properties.modificationCount;
  ++changeCount;
}

// --- creating --------------------------------------------------------------------------------------

LayoutObject* VLayoutDocument::CreateObject(sLONG type, sWORD h, sWORD v, bool useDefaultSize, bool insert) {
  LayoutObject* object = nullptr;
  sWORD width = 0, height = 0;
  switch (type) {
    case kObjectRect: object = new RectObject(this), width = 100, height = 50; break;
    case kObjectRoundRect: object = new RoundRectObject(this), width = 100, height = 50; break;
    case kObjectOval: object = new OvalObject(this), width = 100, height = 50; break;
    case kObjectLine: object = new LineObject(this), width = 100; break;
    case kObjectText: object = new TextObject(this), width = 100; break;
    case kObjectGroupBox: object = new GroupBoxObj(this), width = 100, height = 50; break;
    case kObjectMatrix: object = new MatrixObject(this), width = 100, height = 100; break;
    case kObjectSubform: object = new SubFormObject(this), width = 100, height = 80; break;
    case kObjectField: {
      const sLONG tables = database ? database->CountTableProxies() : structure ? structure->CountTables() : 0;
      if (tables < 1) return nullptr;
      auto* field = new FieldObject(this);
      field->SetEventMask(kNewFieldEventMask);
      field->SetTableNumber(0);  // the form's own table
      field->SetFieldNumber(1);
      object = field;
      break;
    }
    case kObjectListBox: object = new VLayoutGrid(this); break;
    case kObjectWebArea: object = new VLayoutWebView(this); break;
    default:
      if ((type >= 13 && type <= 34) || type == 36 || (type >= 38 && type <= 40) || type >= kObjectPluginArea) {
        auto* variable = new VarObject(this);
        variable->SetDisplayType(DisplayTypeForObjectType(type), false);
        object = variable;
      }
      break;
  }
  if (!object) return nullptr;
  if (VLayoutObjectFontSpec* font = object->GetFontSpec()) font->justification = GetDefaultFontSpec().justification;
  object->CopyDrawingSpec(GetDefaultDrawingSpec());
  object->NormalizeDrawingSpec();
  LegacyRect r{v, h, v, h};
  if (useDefaultSize) {
    sWORD ownWidth = 0, ownHeight = 0;
    object->GetSize(ownWidth, ownHeight);
    if (width == 0) width = ownWidth;
    if (height == 0) height = ownHeight;
    r = LegacyRect{v, h, sWORD(v + height), sWORD(h + width)};
  }
  object->SetBounds(r);
  // Every object of a form has a name of its own.
  object->AssignDefaultName(object->GetEditorKind());
  if (userMode) {
    object->createdInUserMode = 1;
  } else {
    object->ApplyKindDefaults(GetKindDefault(*object));
    if (!useDefaultSize) object->SetBounds(r);
  }
  if (!insert) return object;
  DeselectAll();
  OpenUndoGroup(kUndoCreate);
  AddUndo(new (std::nothrow) VUndoObjOrder(SnapshotOrder()));
  AddUndo(new (std::nothrow) VUndoCreateObjectCmd(this, object));
  AppendObject(object);
  ++properties.modificationCount;
  ++sourceChangeCount;
  ++changeCount;
  object->AttachToView(-1);
  ++dirtyCount;
  return object;
}

void VLayoutDocument::InsertObjectChain(LayoutObject* first, bool askForLevels) {
  if (!first) return;
  OpenUndoGroup(kUndoInsert);
  AddUndo(new (std::nothrow) VUndoObjOrder(SnapshotOrder()));
  DeselectAll();
  bool asked = false, showLevels = false;
  LayoutObject* tail = lastObject;
  for (LayoutObject* o = first; o;) {
    LayoutObject* following = o->next;
    const sLONG layer = o->level % 10;
    if (properties.layerVisible[layer]) {
      o->selected = 1;
    } else {
      if (askForLevels && !asked) {
        asked = true;
        showLevels = AskIndexedConfirmation(0, 374, 146);
      }
      if (showLevels) {
        properties.layerVisible[layer] = properties.layerPickable[layer] = 1;
        o->selected = 1;
      } else {
        o->selected = 0;
      }
    }
    o->document = this;
    EnsureUniqueName(o->GetName(), o, nullptr);
    AddUndo(new (std::nothrow) VUndoCreateObjectCmd(this, o));
    InsertAfter(o, tail);
    o->AttachToView(0);
    tail = o;
    if (o->IsGroup()) MakeMemberNamesUnique(*this, o);
    o = following;
  }
  ++properties.modificationCount;
  ++changeCount;
  ++sourceChangeCount;
}

// --- deleting and duplicating ----------------------------------------------------------------------

void VLayoutDocument::DeleteSelection(sWORD undoTitle) {
  if (userMode && AnySelectedInTree(firstObject, [](LayoutObject* o) { return !o->createdInUserMode; })) {
    ShowIndexedAlert(0, 809, 1);
    return;
  }
  if (SelectedTopLevel().empty()) return;
  lastDuplicateSource = lastDuplicate = nullptr;
  OpenUndoGroup(undoTitle);
  AddUndo(new (std::nothrow) VUndoObjOrder(SnapshotOrder()));
  for (LayoutObject* o = lastObject; o;) {
    LayoutObject* before = o->previous;
    if (o->selected) {
      Unlink(o);
      o->DetachFromView(0);
      AddUndo(new (std::nothrow) VUndoDeleteCmd(o, this));
    }
    o = before;
  }
  ++properties.modificationCount;
  ++changeCount;
  ++sourceChangeCount;
  ++dirtyCount;
}

void VLayoutDocument::DuplicateSelection(sWORD offset) {
  std::vector<LayoutObject*> sources = SelectedTopLevel();
  if (sources.empty()) return;
  sWORD dh = offset, dv = offset;
  if (lastDuplicate && lastDuplicateSource && sources.front() == lastDuplicate) {
    dh = sWORD(lastDuplicate->bounds.left - lastDuplicateSource->bounds.left);
    dv = sWORD(lastDuplicate->bounds.top - lastDuplicateSource->bounds.top);
  }
  lastDuplicateSource = lastDuplicate = nullptr;
  creatingObject = nullptr;
  LayoutObject* previousClone = nullptr;
  for (LayoutObject* source : sources) {
    LayoutObject* clone = source->Clone();
    if (!clone) continue;
    clone->owner = nullptr;
    clone->next = clone->previous = nullptr;
    if (!creatingObject) {
      lastDuplicateSource = source;
      lastDuplicate = clone;
      OpenUndoGroup(kUndoDuplicate);
      AddUndo(new (std::nothrow) VUndoObjOrder(SnapshotOrder()));
      creatingObject = clone;
    } else {
      clone->previous = previousClone;
      previousClone->next = clone;
    }
    previousClone = clone;
    if (clone->IsGroup()) MakeMemberNamesUnique(*this, clone);
    CopyMethodsOf(clone, formStore);
    AddUndo(new (std::nothrow) VUndoCreateObjectCmd(this, clone));
    source->selected = 0;
    clone->selected = 1;
    clone->Offset(dh, dv);
    const LegacyRect b = clone->bounds;
    if (b.right <= 0) clone->Offset(sWORD(-b.left), 0);
    if (b.bottom <= 0) clone->Offset(0, sWORD(-b.top));
  }
  ++properties.modificationCount;
  ++changeCount;
  ++sourceChangeCount;
  LayoutObject* first = creatingObject;
  creatingObject = nullptr;
  LayoutObject* tail = lastObject;
  for (LayoutObject* o = first; o;) {
    LayoutObject* following = o->next;
    InsertAfter(o, tail);
    o->AttachToView(0);
    tail = o;
    o = following;
  }
  ++dirtyCount;
}

void VLayoutDocument::ClearSelectedMethods() {
  std::vector<VUndoClearScripts::Entry> entries;
  for (LayoutObjectIterator it(firstObject, true, true, true); LayoutObject* o = it.GetCurrent(); it.Advance()) {
    const sLONG id = o->GetObjectMethodID();
    if (id == 0) continue;
    entries.push_back({o, id});
    o->SetObjectMethodID(0);
  }
  ++sourceChangeCount;
  if (entries.empty()) return;
  OpenUndoGroup(kUndoClearMethods);
  AddUndo(new (std::nothrow) VUndoClearScripts(std::move(entries), this));
  ++dirtyCount;
  ++changeCount;
}

// --- groups ----------------------------------------------------------------------------------------

namespace {

// Groups nested in the object, itself included.
sLONG GroupDepth(LayoutObject* object) {
  if (!object->IsGroup()) return 0;
  sLONG below = 0;
  for (LayoutObject* m = static_cast<GroupObject*>(object)->GetFirstChild(); m; m = m->next)
    below = std::max(below, GroupDepth(m));
  return below + 1;
}

}  // namespace

GroupObject* VLayoutDocument::GroupSelection() {
  std::vector<LayoutObject*> members = SelectedTopLevel();
  if (members.empty()) return nullptr;
  // Deeper than the readers follow, the saved form would not open again.
  for (LayoutObject* m : members)
    if (GroupDepth(m) >= kMaxLayoutNesting) return nullptr;
  OpenUndoGroup(kUndoGroup);
  AddUndo(new (std::nothrow) VUndoObjOrder(SnapshotOrder()));
  auto* group = new GroupObject(this);
  AssignDefaultName(kKindGroup, group);
  InsertAfter(group, members.front()->previous);
  for (LayoutObject* m : members) {
    Unlink(m);
    m->selected = 0;
  }
  LinkInOrder(members);
  group->AdoptMembers(members.front(), members.back());
  group->level = properties.currentLayer;
  AddUndo(new (std::nothrow) VUndoGroupObjectCmd(group));
  group->RecomputeBounds();
  group->selected = 1;
  ++properties.modificationCount;
  ++changeCount;
  ++dirtyCount;
  return group;
}

void VLayoutDocument::UngroupSelection() {
  std::vector<LayoutObject*> groups;
  for (LayoutObject* o : SelectedTopLevel())
    if (o->IsGroup()) groups.push_back(o);
  if (groups.empty()) return;
  OpenUndoGroup(kUndoUngroup);
  AddUndo(new (std::nothrow) VUndoObjOrder(SnapshotOrder()));
  for (LayoutObject* o : groups) {
    auto* group = static_cast<GroupObject*>(o);
    group->UnlinkScrollableAreas();
    AddUndo(new (std::nothrow) VUndoUngroupObjectCmd(group));
    std::vector<LayoutObject*> members;
    for (LayoutObject* m = group->GetFirstChild(); m; m = m->next) members.push_back(m);
    LayoutObject* after = group;
    for (LayoutObject* m : members) {
      m->owner = nullptr;
      m->selected = 1;
      InsertAfter(m, after);
      after = m;
    }
    Unlink(group);
  }
  ++dirtyCount;
  ++properties.modificationCount;
  ++changeCount;
}

// --- stacking order --------------------------------------------------------------------------------

void VLayoutDocument::Restack(const std::function<void(std::vector<LayoutObject*>&)>& reorder, bool redraw) {
  if (SelectedTopLevel().empty()) return;
  const std::vector<LayoutObject*> before = SnapshotOrder();
  std::vector<LayoutObject*> order = before;
  reorder(order);
  // Nothing moved: no action, so that Undo never names a change that did nothing.
  if (order == before) return;
  OpenUndoGroup(kUndoStacking);
  AddUndo(new (std::nothrow) VUndoObjOrder(before));
  LinkInOrder(order);
  firstObject = order.front();
  lastObject = order.back();
  StoreCurrentChain();
  ++changeCount;
  if (redraw) ++dirtyCount;
}

namespace {

// The selected objects gathered in their order at the head (the back) or at the tail.
void Gather(std::vector<LayoutObject*>& order, bool atHead) {
  std::stable_partition(order.begin(), order.end(), [atHead](LayoutObject* o) { return bool(o->selected) == atHead; });
}

}  // namespace

void VLayoutDocument::SendBackward() {
  Restack([](std::vector<LayoutObject*>& order) {
    for (size_t i = 1; i < order.size(); ++i)
      if (order[i]->selected && !order[i - 1]->selected) std::swap(order[i], order[i - 1]);
  }, false);
}

void VLayoutDocument::BringForward() {
  Restack([](std::vector<LayoutObject*>& order) {
    for (size_t i = order.size() - 1; i > 0; --i)
      if (order[i - 1]->selected && !order[i]->selected) std::swap(order[i], order[i - 1]);
  }, false);
}

void VLayoutDocument::SendToBack() {
  Restack([](std::vector<LayoutObject*>& order) { Gather(order, true); }, true);
}

void VLayoutDocument::BringToFront() {
  Restack([](std::vector<LayoutObject*>& order) { Gather(order, false); }, true);
}

// --- list box groups -------------------------------------------------------------------------------

void VLayoutDocument::GroupListBoxes() {
  const sLONG number = ++listBoxGroupCounter;
  for (LayoutObject* o : SelectedTopLevel())
    if (o->IsListBox()) static_cast<VLayoutGrid*>(o)->groupNumber = number;
  RefreshListBoxGroup(number);
  ++changeCount;
  ++dirtyCount;
}

void VLayoutDocument::RefreshListBoxGroup(sLONG number) {
  std::vector<VLayoutGrid*> members;
  for (LayoutObject* o = firstObject; o; o = o->next)
    if (o->IsListBox() && static_cast<VLayoutGrid*>(o)->groupNumber == number)
      members.push_back(static_cast<VLayoutGrid*>(o));
  VLayoutGrid* rightmost = nullptr;
  for (VLayoutGrid* g : members)
    if (!rightmost || g->bounds.right > rightmost->bounds.right) rightmost = g;
  for (VLayoutGrid* g : members) g->scrollBarHiddenInGroup = g != rightmost;
}

void VLayoutDocument::UngroupListBoxes() {
  for (LayoutObject* o : SelectedTopLevel()) {
    if (!o->IsListBox()) continue;
    auto* grid = static_cast<VLayoutGrid*>(o);
    grid->scrollBarHiddenInGroup = false;
    grid->groupNumber = -1;
  }
  ++changeCount;
  ++dirtyCount;
}

// --- the clipboard ---------------------------------------------------------------------------------

const char* const kLayoutObjectScrapKind = "com.qz.private.layout.object";
const char* const kLayoutEditorScrapKind = "com.qz.private.layout.editor";

const LayoutScrapHooks& GetLayoutScrapHooks() { return gScrapHooks; }

namespace {

ScrapKind ScrapCode(const char* kind) { return VScrapKindManager::Get()->GetCode(VString(kind)); }

ScrapKind LegacyScrapCode() {
  const OsType t = kLegacyLayoutScrapKind;
  char text[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
  return VScrapKindManager::Get()->GetCode(VString(text));
}

}  // namespace

bool VLayoutDocument::WriteObjectsToScrap(VScrap* scrap, bool selectedOnly) {
  if (!scrap) return false;
  if (userMode) {
    auto hasMethod = [](LayoutObject* o) { return o->IsEditable() && o->GetObjectMethodID() != 0; };
    bool refused = false;
    for (LayoutObject* o = firstObject; o && !refused; o = o->next) {
      if (selectedOnly && !o->selected) continue;
      refused = hasMethod(o);
      if (!refused && o->GetFirstChild())
        for (LayoutObjectIterator it(o->GetFirstChild(), false, true, false); LayoutObject* m = it.GetCurrent() ; it.Advance())
          if ((refused = hasMethod(m))) break;
    }
    if (refused) {
      ShowIndexedAlert(0, 809, 2);
      return false;
    }
  }
  defaultDrawing = GetDefaultDrawingSpec();
  defaultFont = GetDefaultFontSpec();
  std::vector<uBYTE> data;
  if (!WriteObjectChain(data, *this, firstObject, selectedOnly) ||
      !scrap->PutData(ScrapCode(kLayoutObjectScrapKind), data.data(), data.size())) {
    VQzLegacyGlobals::SetMemError(kResErr_IO);
    return false;
  }
  return true;
}

bool VLayoutDocument::CopyToScrap(VScrap* scrap, bool selectedOnly) {
  if (selectedOnly && SelectedTopLevel().empty()) return false;
  if (!scrap) {
    scrap = VScrap::GetPublicScrap();
    if (!scrap) return false;
    scrap->Clear();
  }
  VQzLegacyGlobals::SetMemError(0);
  // Each part the scrap refuses leaves the write error; what it took stays.
  auto put = [](bool done) {
    if (!done) VQzLegacyGlobals::SetMemError(kResErr_IO);
  };
  VValueBag description;
  description.SetLong(VString("form_foqz_id"), layoutId);
  if (database) description.SetString(VString("database"), VString(database->GetName().c_str()));
  VPtrStream stream;
  stream.OpenWriting();
  if (description.WriteToStream(&stream) == VE_OK) {
    stream.CloseWriting();
    put(scrap->PutData(ScrapCode(kLayoutEditorScrapKind), stream.GetDataPtr(), VSize(stream.GetDataSize())));
  } else {
    stream.CloseWriting();
    put(false);
  }
  const bool wrote = WriteObjectsToScrap(scrap, selectedOnly);
  if (wrote && gScrapHooks.addDependencies) gScrapHooks.addDependencies(*this, *scrap, selectedOnly);
  // A picture of what was copied for the programs that take no layout objects.
  std::vector<LayoutObject*> selected = SelectedTopLevel();
  auto* image = selected.size() == 1 && selected.front()->IsImage() ? static_cast<ImageObject*>(selected.front()) : nullptr;
  if (image && image->picture && !image->picture->empty()) {
    put(scrap->PutPicture(std::vector<uint8_t>(image->picture->begin(), image->picture->end())));
  } else if (wrote) {
    std::unique_ptr<VPicture> picture(MakePagePicture(selectedOnly, -1, false, true, 0, nullptr, 0));
    if (picture && !picture->GetData().empty()) put(scrap->PutPicture(picture->GetData()));
  }
  return wrote;
}

LayoutObject* VLayoutDocument::ReadObjectsFromScrap(VScrap* scrap) {
  if (!scrap) return nullptr;
  std::vector<uint8_t> bytes;
  if (!scrap->GetData(ScrapCode(kLayoutObjectScrapKind), bytes)) {
    if (!scrap->GetData(LegacyScrapCode(), bytes) || bytes.size() < 4) return nullptr;
    bytes.erase(bytes.begin(), bytes.begin() + 4);
  }
  LayoutObject* first = nullptr;
  if (ReadObjectChain(*this, std::vector<uBYTE>(bytes.begin(), bytes.end()), first) != 0) return nullptr;
  if (userMode && first) {
    bool withMethod = false;
    for (LayoutObjectIterator it(first, false, true, false); LayoutObject* o = it.GetCurrent(); it.Advance())
      withMethod = withMethod || (o->IsEditable() && o->GetObjectMethodID() != 0);
    if (withMethod) {
      ShowIndexedAlert(0, 809, 3);
      DiscardReadChain(first);
      return nullptr;
    }
    for (LayoutObjectIterator it(first, false, true, false); LayoutObject* o = it.GetCurrent(); it.Advance())
      o->createdInUserMode = 1;
  }
  return first;
}

void VLayoutDocument::DiscardReadChain(LayoutObject* first) {
  // The code the reader stored for the objects goes with them.
  for (LayoutObjectIterator it(first, false, true, true); LayoutObject* o = it.GetCurrent(); it.Advance())
    if (o->GetObjectMethodID() != 0 && formStore && !formStore->IsReadOnly())
      formStore->RemoveResource(kResType_MethodCode, o->GetObjectMethodID());
  while (first) {
    LayoutObject* following = first->next;
    delete first;
    first = following;
  }
}

bool VLayoutDocument::PasteFromScrap(VScrap* scrap, LayoutPasteResult* outResult) {
  if (outResult) *outResult = LayoutPasteResult::refused;
  if (!scrap) scrap = VScrap::GetPublicScrap();
  LayoutObject* chain = ReadObjectsFromScrap(scrap);
  if (!chain) return false;
  // The objects' dependencies come from the scrap the objects were read from.
  const LayoutPasteResult result =
      gScrapHooks.resolvePaste ? gScrapHooks.resolvePaste(*this, chain, *scrap) : LayoutPasteResult::insert;
  if (outResult) *outResult = result;
  if (result == LayoutPasteResult::refused) {
    DiscardReadChain(chain);
  } else if (result == LayoutPasteResult::insert) {
    InsertObjectChain(chain, true);
    ++dirtyCount;
  }
  return true;
}
