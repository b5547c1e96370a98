#include "design/VLayoutDocument.h"

#include <algorithm>

#include "database/VQzDatabase.h"
#include "design/EditableObject.h"
#include "design/FormEditorUtilities.h"
#include "design/GroupObject.h"
#include "design/ILayoutEditor.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutPageList.h"
#include "design/VarObject.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxNameLength = 31;

// The object names the readers and the editor give, by record kind.
const char* DefaultKindName(sLONG kind) {
  switch (kind) {
    case 1: return "Field";
    case 2: return "Rectangle";
    case 3: return "Rounded Rectangle";
    case 4: return "Oval";
    case 5: return "Text";
    case 6: return "Line";
    case 9: return "Variable";
    case 10: return "Picture";
    case 11: return "Subform";
    case 18: return "Group";
    case 19: return "Matrix";
    case 20: return "Group Box";
    case 22: return "List Box";
    case 23: return "Web Area";
    default: return "Object";
  }
}

sLONG DefaultNameIndex(sLONG kind) {
  switch (kind) {
    case 1: return 33;
    case 2: return 34;
    case 3: return 42;
    case 4: return 41;
    case 5: return 35;
    case 6: return 36;
    case 9: return 37;
    case 10: return 38;
    case 11: return 39;
    case 18: return 43;
    case 19: return 40;
    case 20: return 44;
    case 22: return 0;
    default: return kind;
  }
}

}  // namespace

// --- construction ----------------------------------------------------------------------------------

VLayoutDocument::VLayoutDocument(VQzDatabase* d) : database(d) {
  CPseudoResManager* resources = d ? d->GetPseudoResourceManager() : nullptr;
  Bind(nullptr, 0, 0, resources ? resources->GetMainContainer() : nullptr, d && d->IsDialogDatabase());
}

VLayoutDocument::VLayoutDocument(VDBQzTableProxy* t, sLONG key, VQzDatabase* d) : database(d) {
  CPseudoResManager* resources = d ? d->GetPseudoResourceManager() : nullptr;
  Bind(t, key, key, resources ? resources->GetMainContainer() : nullptr, false);
}

VLayoutDocument::VLayoutDocument(VDBQzTableProxy* t, sLONG key, sLONG layout, VQzDatabase* d) : database(d) {
  CPseudoResManager* resources = d ? d->GetPseudoResourceManager() : nullptr;
  Bind(t, key, layout ? layout : key, resources ? resources->GetMainContainer() : nullptr, d && d->IsDialogDatabase());
}

VLayoutDocument::VLayoutDocument(VDBQzTableProxy* t, sLONG key, sLONG layout, CPseudoResContainer* store,
                                 bool resourceChain) {
  Bind(t, key, layout ? layout : key, store, resourceChain);
}

void VLayoutDocument::Bind(VDBQzTableProxy* t, sLONG key, sLONG layout, CPseudoResContainer* store, bool resourceChain) {
  fromResourceChain = resourceChain;
  table = t;
  formKey = key;
  layoutId = layout;
  formStore = store;
  editTarget = -1;
  showAlerts = lockOk = true;
  nameDisplayMode = 1;
  defaultFont = GetDefaultFontSpec();
  defaultDrawing = GetDefaultDrawingSpec();
}

VLayoutDocument::~VLayoutDocument() {
  // The history first: its commands hold objects that are out of the pages.
  ForgetUndo();
  if (inheritedDocument) inheritedDocument->Release();
  DeleteAllObjects();
  userLock = nullptr;
  editLock = nullptr;
}

// --- the design lock -------------------------------------------------------------------------------

namespace {

// The lock of the form: its descriptor's key names it, its name tells the refused user which.
VQzUserLock* LockForm(const VLayoutDocument& document, void* window, bool tell, VQzUserLock* held) {
  VString name;
  if (VFormInfo* info = document.GetFormInfo()) {
    name = info->GetName();
    info->Release();
  }
  return GetUserLockManager(document.database)
      ->LockForm(document.formKey, name, "LOCKED_CS_ExplainCantEdit", tell ? kQzLockFlag_Dialog : 0, window, held);
}

}  // namespace

bool VLayoutDocument::AcquireEditLock(bool withWindow, bool revert) {
  if (!database || formKey == 0) {
    // Nothing needs locking: a store read alone, or a form not stored yet (its key, which names
    // the lock, comes with its first save).
    lockOk = true;
  } else if (!editLock) {
    void* window = withWindow && editor ? static_cast<void*>(editor->GetFrame()) : nullptr;
    editLock = VRefPtr<VQzUserLock>::Adopt(LockForm(*this, window, true, userLock.Get()));
    lockOk = editLock.Get() != nullptr;
    if (lockOk && revert) Revert();
  }
  editable = lockOk && unprotected;
  return !lockOk;
}

void VLayoutDocument::ReleaseEditLock() {
  editLock = nullptr;
  lockOk = true;
}

bool VLayoutDocument::AcquireUserLock() {
  if (!database || formKey == 0) return true;
  if (!userLock) userLock = VRefPtr<VQzUserLock>::Adopt(LockForm(*this, nullptr, false, editLock.Get()));
  return userLock.Get() != nullptr;
}

void VLayoutDocument::ReleaseUserLock() { userLock = nullptr; }

void VLayoutDocument::LockNewlyStoredForm() {
  // A key no one else has seen: the lock cannot be refused.
  if (database && formKey != 0 && !editLock) editLock = VRefPtr<VQzUserLock>::Adopt(LockForm(*this, nullptr, false, userLock.Get()));
}

void VLayoutDocument::NoteModification() {
  ++properties.modificationCount;
  ++changeCount;
  ++dirtyCount;
}

// --- pages -----------------------------------------------------------------------------------------

sLONG VLayoutDocument::CountPages() const { return pageList ? pageList->GetPageCount() : 0; }

LayoutObject* VLayoutDocument::GetPageFirstObject(sLONG page) const {
  if (page == -1 || page == currentPage) return firstObject;
  if (!pageList || page < 0 || page > pageList->GetPageCount()) return nullptr;
  return pageList->GetEntry(page).first;
}

LayoutObject* VLayoutDocument::GetPageLastObject(sLONG page) const {
  if (page == -1 || page == currentPage) return lastObject;
  if (!pageList || page < 0 || page > pageList->GetPageCount()) return nullptr;
  return pageList->GetEntry(page).last;
}

void VLayoutDocument::StoreCurrentChain() {
  if (!pageList || currentPage < 0 || currentPage > pageList->GetPageCount()) return;
  pageList->GetEntry(currentPage) = {firstObject, lastObject};
}

void VLayoutDocument::LoadCurrentChain() {
  if (!pageList || currentPage < 0 || currentPage > pageList->GetPageCount()) {
    firstObject = lastObject = nullptr;
    return;
  }
  firstObject = pageList->GetEntry(currentPage).first;
  lastObject = pageList->GetEntry(currentPage).last;
}

sLONG VLayoutDocument::AddPage() {
  if (!pageList) {
    pageList = std::make_unique<VLayoutPageList>(0);
    currentPage = 0;
    firstObject = lastObject = nullptr;
    return 0;
  }
  StoreCurrentChain();
  pageList->AppendPage();
  currentPage = pageList->GetPageCount();
  firstObject = lastObject = nullptr;
  return 0;
}

void VLayoutDocument::GoToPage(sLONG page) {
  if (page == currentPage || !pageList || page < 0 || page > pageList->GetPageCount()) return;
  StoreCurrentChain();
  currentPage = page;
  LoadCurrentChain();
}

void VLayoutDocument::InsertPage(sLONG page) {
  if (!pageList || page < 0 || page > pageList->GetPageCount() + 1) return;
  StoreCurrentChain();
  pageList->InsertPage(page);
  currentPage = page;
  firstObject = lastObject = nullptr;
  NoteModification();
}

bool VLayoutDocument::DeletePage(sLONG page) {
  if (!pageList || page < 1 || page > pageList->GetPageCount()) return false;
  StoreCurrentChain();
  for (LayoutObject* o = pageList->GetEntry(page).first; o;) {
    LayoutObject* following = o->next;
    delete o;
    o = following;
  }
  pageList->RemovePage(page);
  if (currentPage >= page && currentPage > 0) --currentPage;
  LoadCurrentChain();
  NoteModification();
  NoteStructureEdit();
  return true;
}

sLONG VLayoutDocument::CountObjects(sLONG page) const {
  sLONG count = 0;
  for (LayoutObjectIterator it(GetPageFirstObject(page), false, true, false); it.GetCurrent(); it.Advance()) ++count;
  return count;
}

sLONG VLayoutDocument::CountAllObjects() const {
  sLONG count = 0;
  for (sLONG page = 0; page <= CountPages(); ++page) count += CountObjects(page);
  return pageList ? count : 0;
}

void VLayoutDocument::InsertAfter(LayoutObject* object, LayoutObject* after) {
  if (!object) return;
  object->owner = nullptr;
  if (!after) {
    object->previous = nullptr;
    object->next = firstObject;
    if (firstObject) firstObject->previous = object;
    firstObject = object;
    if (!lastObject) lastObject = object;
  } else {
    object->previous = after;
    object->next = after->next;
    if (after->next) after->next->previous = object;
    after->next = object;
    if (lastObject == after) lastObject = object;
  }
  StoreCurrentChain();
}

void VLayoutDocument::Unlink(LayoutObject* object) {
  if (!object) return;
  if (object->previous) object->previous->next = object->next;
  if (object->next) object->next->previous = object->previous;
  if (firstObject == object) firstObject = object->next;
  if (lastObject == object) lastObject = object->previous;
  object->next = object->previous = nullptr;
  StoreCurrentChain();
}

LayoutObject* VLayoutDocument::FindObjectByName(const VString& name) const {
  for (LayoutObjectIterator it(firstObject, false, true, true); LayoutObject* o = it.GetCurrent(); it.Advance())
    if (o->name == name) return o;
  return nullptr;
}

void VLayoutDocument::DeleteAllObjects() {
  StoreCurrentChain();
  if (pageList) {
    for (sLONG page = pageList->GetPageCount(); page >= 0; --page) {
      for (LayoutObject* o = pageList->GetEntry(page).first; o;) {
        LayoutObject* following = o->next;
        delete o;
        o = following;
      }
    }
  }
  pageList.reset();
  currentPage = 0;
  firstObject = lastObject = nullptr;
  creatingObject = lastDuplicateSource = lastDuplicate = nullptr;
}

// --- entry order -----------------------------------------------------------------------------------

bool VLayoutDocument::TakesPartInEntryOrder(const LayoutObject* o) {
  switch (o->GetEditorKind()) {
    case 1: {
      auto* e = static_cast<const EditableObject*>(o);
      const VEntryAttributes* a = e->GetEntryAttributes();
      return !a || a->enterable || (e->flag247 && e->flag248);
    }
    case 9: {
      if (o->IsGridSubObject()) return false;
      auto* v = static_cast<const VarObject*>(o);
      const VEntryAttributes* a = v->GetEntryAttributes();
      switch (v->displayType) {
        case 0: return !a || (v->flag248 && (a->enterable || v->flag247));
        case 1: return !a || a->enterable || (v->flag247 && v->flag248);
        case 2: case 3: case 4: case 6: case 11: case 13: case 21: case 23: case 25: case 26: case 28: case 29:
          return true;
        default: return false;
      }
    }
    case 11:
    case 22: return true;
    case 18:
      for (LayoutObject* m = o->GetFirstChild(); m; m = m->GetNext())
        if (TakesPartInEntryOrder(m)) return true;
      return false;
    default: return false;
  }
}

sLONG VLayoutDocument::EntryOrderIndex(const LayoutObject* object, bool fromPageZero) const {
  if (!object) return -1;
  sLONG count = 0;
  bool found = false;
  const auto walk = [&](const auto& self, const LayoutObject* o) -> void {
    for (; o && !found; o = o->GetNext()) {
      if (o->IsGroup()) {
        self(self, o->GetFirstChild());
      } else if (TakesPartInEntryOrder(o)) {
        ++count;
        found = o == object;
      }
    }
  };
  if (fromPageZero && currentPage != 0) walk(walk, GetPageFirstObject(0));
  walk(walk, GetPageFirstObject(-1));
  return found ? count : -1;
}

void VLayoutDocument::SortObjects(bool selectedOnly) {
  StoreCurrentChain();
  if (!pageList) return;
  if (selectedOnly) {
    SortPage(currentPage, true);
  } else {
    for (sLONG page = pageList->GetPageCount(); page >= 0; --page) SortPage(page, false);
  }
  LoadCurrentChain();
}

void VLayoutDocument::SortPage(sLONG page, bool selectedOnly) {
  VLayoutPageList::Entry& entry = pageList->GetEntry(page);
  auto takesPart = [&](LayoutObject* o) { return TakesPartInEntryOrder(o) && (!selectedOnly || o->selected); };
  // The key is the top edge, the left edge for tops within 4 points; equal keys never move.
  auto after = [](const LayoutObject* p, const LayoutObject* q) {
    sWORD dt = sWORD(p->bounds.top - q->bounds.top);
    if (dt >= -4 && dt <= 4) return p->bounds.left > q->bounds.left;
    return p->bounds.top > q->bounds.top;
  };
  std::vector<LayoutObject*> before, takers, others;
  for (LayoutObject* o = entry.first; o; o = o->next) {
    if (takesPart(o))
      takers.push_back(o);
    else if (takers.empty())
      before.push_back(o);
    else
      others.push_back(o);
  }
  if (takers.size() < 2) return;
  // Passes of exchanges of neighbours until one exchanges nothing.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i + 1 < takers.size(); ++i) {
      if (after(takers[i], takers[i + 1])) {
        std::swap(takers[i], takers[i + 1]);
        changed = true;
      }
    }
  }
  // Those that take part stand together from the place of the first of them; the others that
  // stood between or after them follow in their previous order.
  std::vector<LayoutObject*> chain = before;
  chain.insert(chain.end(), takers.begin(), takers.end());
  chain.insert(chain.end(), others.begin(), others.end());
  for (size_t i = 0; i < chain.size(); ++i) {
    chain[i]->previous = i ? chain[i - 1] : nullptr;
    chain[i]->next = i + 1 < chain.size() ? chain[i + 1] : nullptr;
  }
  entry.first = chain.front();
  entry.last = chain.back();
}

// --- names -----------------------------------------------------------------------------------------

bool VLayoutDocument::HasName(const VString& name, const LayoutObject* except, const std::vector<VString>* extra) const {
  for (sLONG page = 0; page <= CountPages(); ++page) {
    LayoutObject* first = GetPageFirstObject(page);
    for (LayoutObjectIterator it(first, false, true, true); LayoutObject* o = it.GetCurrent(); it.Advance())
      if (o != except && o->name == name) return true;
  }
  // The clones of a duplication in progress are not in the page yet.
  for (LayoutObject* o = creatingObject; o; o = o->next) {
    if (o != except && o->name == name) return true;
    if (o->GetFirstChild())
      for (LayoutObjectIterator it(o->GetFirstChild(), false, true, true); LayoutObject* m = it.GetCurrent(); it.Advance())
        if (m != except && m->name == name) return true;
  }
  if (extra)
    for (const VString& e : *extra)
      if (e == name) return true;
  return false;
}

void VLayoutDocument::EnsureUniqueName(const VString& proposed, LayoutObject* object, const std::vector<VString>* extra) {
  VString base;
  for (UniChar c : proposed.View())
    if (c >= 32 && c != 127) base.AppendUniChar(c);
  if (base.GetLength() > kMaxNameLength) base.Truncate(kMaxNameLength);
  VString candidate = base;
  for (sLONG n = 1; HasName(candidate, object, extra) && n < 100000; ++n) {
    candidate = base;
    AppendNameCounter(candidate, n);
  }
  if (object) object->name = candidate;
}

void VLayoutDocument::AssignDefaultName(sLONG kind, LayoutObject* object) {
  if (!object || !object->name.IsEmpty()) return;
  sLONG slot = kind >= 0 && kind < 25 ? kind : 0;
  ++nameCounters[slot];
  VString base;
  if (!LookupIndexedString(base, 803, DefaultNameIndex(kind)) || base.IsEmpty()) base = VString(DefaultKindName(kind));
  AppendNameCounter(base, nameCounters[slot]);
  EnsureUniqueName(base, object, nullptr);
}

// --- the form list ---------------------------------------------------------------------------------

VFormList* VLayoutDocument::GetFormList() const {
  if (!database) return nullptr;
  return table ? database->GetTableFormList(table) : database->GetProjectFormList();
}

VFormInfo* VLayoutDocument::GetFormInfo() const {
  VFormList* list = GetFormList();
  return list ? list->NewFormInfoByKey(formKey) : nullptr;
}
