#include "lists/VTree.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

#include "legacy/compat/MacCharset.h"
#include "lists/PropertyBagUtilities.h"
#include "lists/VTreeCommands.h"
#include "lists/VTreeWalks.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::uWORD;
using nexa::VString;
using nexa::VValueBag;

namespace {

TreeIconMaker gIconMaker = nullptr;
TreeTextLocalizer gTextLocalizer = nullptr;

}  // namespace

TreeIconMaker SetTreeIconMaker(TreeIconMaker maker) { return std::exchange(gIconMaker, maker); }
void SetTreeTextLocalizer(TreeTextLocalizer localizer) { gTextLocalizer = localizer; }

bool DecodeTreeIconReference(sLONG reference, sLONG* outKind, sLONG* outNumber) {
  const sLONG kind = sLONG(nexa::uLONG(reference) >> 16);
  const sLONG number = reference & 0xFFFF;
  if (outKind) *outKind = kind;
  if (outNumber) *outNumber = number;
  if (kind == 0) return number != 0;
  return kind == 1 || kind == 2;
}

nexa::VPicture* MakeTreeBoxPicture(VQzDatabase* database, sLONG number) {
  if (!gIconMaker || number == 0) return nullptr;
  if (number > 0 && number <= 0xFFFF) return gIconMaker(database, 0, number);
  sLONG kind = 0, low = 0;
  if (!DecodeTreeIconReference(number, &kind, &low)) return nullptr;
  return gIconMaker(database, kind, low);
}

// --- VTreeCustomData ---------------------------------------------------------------------------

VTreeCustomData::VTreeCustomData(const VTreeCustomData& other) { SetPropertiesCopy(other.fProperties); }

VTreeCustomData::~VTreeCustomData() {
  if (fProperties) fProperties->Release();
}

VValueBag* VTreeCustomData::GetOrMakeProperties() {
  if (!fProperties) fProperties = new VValueBag;
  return fProperties;
}

void VTreeCustomData::SetPropertiesCopy(const VValueBag* bag) {
  VValueBag* copy = bag ? new VValueBag(*bag) : nullptr;
  if (fProperties) fProperties->Release();
  fProperties = copy;
}

bool VTreeCustomData::GetTextProperty(const VString& name, VString& out) const {
  const nexa::VValueSingle* value = fProperties ? fProperties->GetAttribute(name) : nullptr;
  if (!value) return false;
  value->GetString(out);
  return true;
}

sLONG VTreeCustomData::GetLongProperty(const VString& name, sLONG absent) const {
  sLONG value = 0;
  return ::GetLongProperty(*this, name, value) ? value : absent;
}

double VTreeCustomData::GetRealProperty(const VString& name) const {
  nexa::Real value = 0;
  if (fProperties) fProperties->GetReal(name, value);
  return value;
}

void VTreeCustomData::SetTextProperty(const VString& name, const VString& value) {
  GetOrMakeProperties()->SetString(name, value);
}
void VTreeCustomData::SetLongProperty(const VString& name, sLONG value) { ::SetLongProperty(*this, name, value); }
void VTreeCustomData::SetRealProperty(const VString& name, double value) { GetOrMakeProperties()->SetReal(name, value); }

// --- VTreeItem ---------------------------------------------------------------------------------

VTreeItem::VTreeItem(VQzDatabase* database) : fDatabase(database) {}

VTreeItem::VTreeItem(const VString& text, sLONG ref, sLONG iconRef, void* userData, VQzDatabase* database)
    : fDatabase(database), fUserData(userData), fText(text), fIconRef(iconRef), fRef(ref) {
  MakeIconPicture();
}

VTreeItem::VTreeItem(const VTreeItem& source, VQzDatabase* database)
    : VTreeCustomData(source),
      VRefCountable(),
      fDatabase(database ? database : source.fDatabase),
      fUserData(source.fUserData),
      fStamp(source.fStamp),
      fText(source.fText),
      fColor(source.fColor),
      fFont(source.fFont),
      fStyle(source.fStyle),
      fFontSize(source.fFontSize),
      fIconRef(source.fIconRef),
      fSelectedIconRef(source.fSelectedIconRef),
      fRef(source.fRef),
      fIconPicture(source.fIconPicture ? std::make_unique<nexa::VPicture>(*source.fIconPicture) : nullptr),
      fFlags(source.fFlags) {
  if (source.fSubList) {
    auto* copy = new VTree(*source.fSubList);
    SetSubList(copy);
    copy->Release();
  }
}

namespace {

// Visits each list once from the start, each visit naming the lists to go on to; iterative, so
// that lists nest deeper than the stack would allow. Stops at the first visit that answers true.
bool AnyListFrom(const VTree* start, const std::function<bool(const VTree*, std::vector<const VTree*>&)>& visit) {
  std::vector<const VTree*> pending{start};
  std::unordered_set<const VTree*> seen;
  while (!pending.empty()) {
    const VTree* list = pending.back();
    pending.pop_back();
    if (!seen.insert(list).second) continue;
    if (visit(list, pending)) return true;
  }
  return false;
}

// Sub-lists let go while lists and items are destroyed wait here, so that a chain of sub-lists
// goes one level after the other instead of one destructor inside the other: chains built by
// methods may be deeper than a process's stack.
std::vector<VTree*>* gPendingReleases = nullptr;

// Sub-lists made while a list is copied, with the lists they copy.
std::vector<std::pair<nexa::VRefPtr<VTree>, const VTree*>>* gPendingCopies = nullptr;

void ReleaseSubList(VTree* list) {
  if (gPendingReleases) {
    gPendingReleases->push_back(list);
    return;
  }
  std::vector<VTree*> pending;
  gPendingReleases = &pending;
  list->Release();
  while (!pending.empty()) {
    VTree* next = pending.back();
    pending.pop_back();
    next->Release();
  }
  gPendingReleases = nullptr;
}

}  // namespace

VTreeItem::~VTreeItem() {
  if (VTree* sub = fSubList) {
    fSubList = nullptr;
    sub->RemoveParentItem(this);
    ReleaseSubList(sub);
  }
  if (VTree* list = fParentList) {
    // Still listed: the list lets go of it without releasing it again.
    list->NotifyDisplayLinks(list, this, kTreeNotifyBeforeRemove, 0);
    auto found = std::find(list->fItems.begin(), list->fItems.end(), this);
    if (found != list->fItems.end()) list->fItems.erase(found);
    fParentList = nullptr;
    list->NotifyDisplayLinks(list, nullptr, kTreeNotifyRemoved, 0);
  }
}

void VTreeItem::NotifyParentList(VTree* origin, VTreeItem* item, sLONG code, sLONG extra) {
  if (fParentList && fParentList != origin) fParentList->NotifyDisplayLinks(origin, item, code, extra);
}

bool VTreeItem::GetTip(VString& out) const { return GetTextProperty(VString("Qz_tip"), out); }
bool VTreeItem::GetAdditionalText(VString& out) const { return GetTextProperty(VString("Qz_additional_text"), out); }
void VTreeItem::SetTip(const VString& tip) { SetTextProperty(VString("Qz_tip"), tip); }
void VTreeItem::SetAdditionalText(const VString& text) { SetTextProperty(VString("Qz_additional_text"), text); }

void VTreeItem::SetText(const VString& text) {
  fText = text;
  Changed();
}

VString VTreeItem::GetDisplayText() const {
  if (HasFlag(kTreeItemLocalizedText) && gTextLocalizer && !fText.IsEmpty()) return gTextLocalizer(fDatabase, fText);
  return fText;
}

void VTreeItem::SetColor(sLONG color) {
  fColor = color;
  Changed();
}

void VTreeItem::SetFont(sLONG font) {
  if (font == -1) {
    fFont = 0;
    SetFlag(kTreeItemFontDefined, false);
  } else {
    fFont = font;
    SetFlag(kTreeItemFontDefined, true);
  }
  Changed();
}

void VTreeItem::SetStyle(sLONG style) {
  fStyle = style;
  SetFlag(kTreeItemStyleDefined, true);
  Changed();
}

void VTreeItem::SetFontSize(sLONG size) {
  fFontSize = size;
  SetFlag(kTreeItemSizeDefined, true);
  Changed();
}

void VTreeItem::SetIconRef(sLONG reference, bool makePicture) {
  fIconRef = reference;
  fIconPicture.reset();
  if (makePicture) MakeIconPicture();
  Changed();
}

void VTreeItem::SetIconPicture(const nexa::VPicture* picture) {
  fIconPicture = picture ? std::make_unique<nexa::VPicture>(*picture) : nullptr;
  Changed();
}

void VTreeItem::MakeIconPicture() {
  sLONG kind = 0, number = 0;
  if (!gIconMaker || !DecodeTreeIconReference(fIconRef, &kind, &number)) return;
  fIconPicture.reset(gIconMaker(fDatabase, kind, number));
}

bool VTreeItem::SetFlag(uWORD flag, bool on) {
  const uWORD before = fFlags;
  fFlags = on ? uWORD(fFlags | flag) : uWORD(fFlags & ~flag);
  return before != fFlags;
}

VTree* VTreeItem::RetainParentTree() const {
  if (fParentList) fParentList->Retain();
  return fParentList;
}

VTreeItem* VTreeItem::RetainParentItem() const { return fParentList ? fParentList->RetainParentItem(1) : nullptr; }

bool VTreeItem::HasChildren() const { return fSubList && fSubList->HasItems(); }

VTree* VTreeItem::RetainSubList() {
  if (!fSubList) {
    if (GetDistantChildrenID(*this) > 0) return nullptr;
    auto* list = new VTree(fDatabase);
    SetSubList(list);
    list->Release();
  }
  fSubList->Retain();
  return fSubList;
}

bool VTreeItem::SetSubList(VTree* list) {
  if (list == fSubList) return true;
  // A list that holds the item at some depth is one the item's own list lies under: the walk
  // goes up from the item, as short as the item is near the top, however deep the list goes.
  if (list && fParentList && AnyListFrom(fParentList, [&](const VTree* above, std::vector<const VTree*>& next) {
        if (above == list) return true;
        for (VTreeItem* parent : above->fParentItems)
          if (parent->fParentList) next.push_back(parent->fParentList);
        return false;
      }))
    return false;
  if (list) {
    list->Retain();
    list->AddParentItem(this);
    SetDistantChildrenID(*this, 0);
  }
  VTree* previous = fSubList;
  fSubList = list;
  if (previous) {
    previous->RemoveParentItem(this);
    ReleaseSubList(previous);
  }
  return true;
}

VTreeItem* VTreeItem::RetainFirstChild() const { return HasChildren() ? fSubList->RetainItemAt(1) : nullptr; }

sLONG VTreeItem::GetPositionInParent() const { return fParentList ? fParentList->IndexOfItem(this) : 0; }

VTreeItem* VTreeItem::RetainNextSibling() const {
  const sLONG position = GetPositionInParent();
  return position > 0 ? fParentList->RetainItemAt(position + 1) : nullptr;
}

void VTreeItem::SortSubList(bool ascending, const nexa::VCollator* collator, bool (*compare)(VTreeItem*, VTreeItem*, bool)) {
  if (HasChildren()) fSubList->SortItems(ascending, collator, compare);
}

// --- VTree -------------------------------------------------------------------------------------

VTree::VTree(VQzDatabase* database) : fDatabase(database), fRegistry(GetTreeCommands()) {
  fListRef = fRegistry->GetListRef(this);
}

VTree::VTree(const VTree& source)
    : VTreeDisplayLinkManager(),
      VTreeSynchronizableData(source),
      VTreeCustomData(source),
      VRefCountable(),
      fSystem(source.fSystem),
      fDatabase(source.fDatabase),
      fItemDrawer(source.fItemDrawer),
      fRegistry(GetTreeCommands()) {
  fListRef = fRegistry->GetListRef(this);
  // The sub-lists met while copying wait with their sources and are filled one after the other
  // by the outermost copy: a chain of sub-lists may be deeper than a process's stack.
  if (gPendingCopies) {
    gPendingCopies->emplace_back(nexa::VRefPtr<VTree>(this), &source);
    return;
  }
  std::vector<std::pair<nexa::VRefPtr<VTree>, const VTree*>> pending;
  gPendingCopies = &pending;
  CopyItemsFrom(&source);
  while (!pending.empty()) {
    auto [copy, from] = std::move(pending.back());
    pending.pop_back();
    copy->CopyItemsFrom(from);
  }
  gPendingCopies = nullptr;
}

VTree::~VTree() {
  while (!fItems.empty()) {
    VTreeItem* item = fItems.front();
    NotifyDisplayLinks(this, item, kTreeNotifyBeforeRemove, 0);
    fItems.pop_front();
    item->fParentList = nullptr;
    NotifyDisplayLinks(this, nullptr, kTreeNotifyRemoved, 0);
    item->Release();
  }
  if (fRegistry) fRegistry->UnregisterList(fListRef);
  if (fCurrentItem) fCurrentItem->Release();
  if (fEditedItem) fEditedItem->Release();
}

void VTree::NotifyOwnLinks(VTreeItem* item, sLONG code, sLONG extra) {
  // A link may unlink itself while it hears: walk a copy.
  const std::vector<IDisplayLink*> links = fLinks;
  for (IDisplayLink* link : links)
    if (std::find(fLinks.begin(), fLinks.end(), link) != fLinks.end()) link->ListChanged(this, item, code, extra);
}

void VTree::NotifyDisplayLinks(VTree* origin, VTreeItem* item, sLONG code, sLONG extra) {
  // Up through the items that hold each list, in the order of a walk that would call itself
  // for each parent item, but with a stack of its own: chains of sub-lists may be deeper than
  // the process's stack.
  std::vector<VTree*> pending{this};
  while (!pending.empty()) {
    VTree* list = pending.back();
    pending.pop_back();
    list->NotifyOwnLinks(item, code, extra);
    const std::vector<VTreeItem*>& parents = list->fParentItems;
    for (auto parent = parents.rbegin(); parent != parents.rend(); ++parent) {
      VTree* above = (*parent)->fParentList;
      if (above && above != origin) pending.push_back(above);
    }
  }
}

VTreeItem* VTree::NewItemCopy(const VTreeItem* source) { return source ? new VTreeItem(*source, fDatabase) : nullptr; }

VTreeItem* VTree::NewItem() { return new VTreeItem(fDatabase); }

void VTree::InsertItem(VTreeItem* item, sLONG position) {
  if (!item) return;
  NotifyDisplayLinks(this, item, kTreeNotifyBeforeInsert, 0);
  item->Retain();
  if (position <= 0 || position > GetItemCount())
    fItems.push_back(item);
  else
    fItems.insert(fItems.begin() + (position - 1), item);
  item->fParentList = this;
  NotifyDisplayLinks(this, item, kTreeNotifyInserted, 0);
}

VTreeItem* VTree::AddNewItem(const VString& text, sLONG ref, sLONG iconRef, void* userData, sLONG position) {
  auto* item = new VTreeItem(text, ref, iconRef, userData, fDatabase);
  InsertItem(item, position);
  return item;
}

VTreeItem* VTree::AddNewItemWithPascalText(const nexa::uBYTE* pascalText, sLONG ref, sLONG iconRef, void* userData,
                                           sLONG position) {
  VString text;
  if (pascalText) MacStringToVString(pascalText + 1, pascalText[0], text);
  return AddNewItem(text, ref, iconRef, userData, position);
}

VTreeItem* VTree::NewItemAt(sLONG position) {
  VTreeItem* item = NewItem();
  InsertItem(item, position);
  return item;
}

void VTree::RemoveItem(VTreeItem* item, bool release) {
  if (!item || item->fParentList != this) return;
  auto found = std::find(fItems.begin(), fItems.end(), item);
  if (found == fItems.end()) return;
  NotifyDisplayLinks(this, item, kTreeNotifyBeforeRemove, 0);
  item->fParentList = nullptr;
  fItems.erase(std::find(fItems.begin(), fItems.end(), item));
  if (release) item->Release();
  NotifyDisplayLinks(this, nullptr, kTreeNotifyRemoved, 0);
}

void VTree::RemoveItemAt(sLONG position, bool release) { RemoveItem(GetItemAt(position), release); }

void VTree::RemoveAllItems(bool deep, bool unlinkDisplays, bool detachFromParents, bool dropOwnReference, sLONG notify) {
  SetCurrentItem(nullptr);
  if (notify == 1) NotifyDisplayLinks(this, nullptr, kTreeNotifyBeforeClear, 0);
  // From the last item to the first; deep, an item's sub-list is emptied (with the same options
  // and no notice) before the item goes. The lists being emptied are a stack of our own, held,
  // since each may lose its last reference on the way.
  std::vector<nexa::VRefPtr<VTree>> lists{nexa::VRefPtr<VTree>(this)};
  while (!lists.empty()) {
    VTree* list = lists.back().Get();
    if (!list->fItems.empty()) {
      VTreeItem* item = list->fItems.back();
      if (deep && item->HasChildren()) {
        item->fSubList->SetCurrentItem(nullptr);
        lists.emplace_back(item->fSubList);
        continue;
      }
      item->fParentList = nullptr;
      list->fItems.pop_back();
      item->Release();
      continue;
    }
    list->FinishRemoveAll(unlinkDisplays, detachFromParents, dropOwnReference, lists.size() == 1 ? notify : 0);
    lists.pop_back();
  }
}

void VTree::FinishRemoveAll(bool unlinkDisplays, bool detachFromParents, bool dropOwnReference, sLONG notify) {
  nexa::VRefPtr<VTree> hold(this);
  fItems.shrink_to_fit();
  if (notify != 0) NotifyDisplayLinks(this, nullptr, kTreeNotifyCleared, 1);
  const bool drop = dropOwnReference && fLanguageOwned;
  if (unlinkDisplays) {
    const sLONG count = CountLinks();
    for (sLONG i = 0; i < count && !fLinks.empty(); ++i) fLinks.front()->SetList(nullptr);
  }
  if (detachFromParents) {
    const std::vector<VTreeItem*> parents = fParentItems;
    for (auto p = parents.rbegin(); p != parents.rend(); ++p) {
      VTreeItem* parent = *p;
      if (parent->fSubList != this) continue;
      parent->fSubList = nullptr;
      RemoveParentItem(parent);
      Release();
    }
  }
  if (drop) {
    fLanguageOwned = false;
    Release();
  }
}

VTreeItem* VTree::GetItemAt(sLONG position) const {
  return position >= 1 && position <= GetItemCount() ? fItems[size_t(position - 1)] : nullptr;
}

VTreeItem* VTree::RetainItemAt(sLONG position) const {
  VTreeItem* item = GetItemAt(position);
  if (item) item->Retain();
  return item;
}

sLONG VTree::IndexOfItem(const VTreeItem* item) const {
  if (!item) return 0;
  auto found = std::find(fItems.begin(), fItems.end(), item);
  return found == fItems.end() ? 0 : sLONG(found - fItems.begin()) + 1;
}


bool VTree::ContainsItem(const VTreeItem* item, bool deep) const {
  return item && AnyListFrom(this, [&](const VTree* list, std::vector<const VTree*>& next) {
           for (VTreeItem* candidate : list->fItems) {
             if (candidate == item) return true;
             if (deep && candidate->HasChildren()) next.push_back(candidate->fSubList);
           }
           return false;
         });
}

bool VTree::HasAncestorItem(const VTreeItem* item) const {
  return item && AnyListFrom(this, [&](const VTree* list, std::vector<const VTree*>& next) {
           for (VTreeItem* parent : list->fParentItems) {
             if (parent == item || parent->fParentList == this) return true;
             if (parent->fParentList) next.push_back(parent->fParentList);
           }
           return false;
         });
}

VTreeItem* VTree::RetainParentItem(sLONG index) const {
  if (index < 1 || index > CountParentItems()) return nullptr;
  VTreeItem* item = fParentItems[size_t(index - 1)];
  item->Retain();
  return item;
}

void VTree::SortItems(bool ascending, const nexa::VCollator* collator, bool (*compare)(VTreeItem*, VTreeItem*, bool)) {
  if (fItems.empty()) return;
  const nexa::VCollator* used = collator;
  if (!used && nexa::VIntlMgr::GetDefaultMgr()) used = nexa::VIntlMgr::GetDefaultMgr()->GetCollator();
  auto sort = [&](VTree* list) {
    std::sort(list->fItems.begin(), list->fItems.end(), [&](VTreeItem* a, VTreeItem* b) {
      if (compare) return compare(a, b, ascending);
      if (!used) return ascending ? a->fText.CompareTo(b->fText) < 0 : a->fText.CompareTo(b->fText) > 0;
      const nexa::CompareResult r = used->CompareString(a->fText, b->fText, true);
      return ascending ? r == nexa::CR_SMALLER : r == nexa::CR_BIGGER;
    });
  };
  // Each list sorted, then the sub-lists of its items, depth first; each tells of its sort once
  // its own sub-lists have. The lists being walked are a stack of our own.
  struct Level {
    VTree* list;
    size_t next;
  };
  sort(this);
  std::vector<Level> levels{{this, 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next < level.list->fItems.size()) {
      VTreeItem* item = level.list->fItems[level.next++];
      if (item->HasChildren()) {
        sort(item->fSubList);
        levels.push_back({item->fSubList, 0});
      }
      continue;
    }
    VTree* sorted = level.list;
    levels.pop_back();
    sorted->NotifyDisplayLinks(sorted, nullptr, kTreeNotifyDataChanged, 0);
  }
}

void VTree::CopyItemsFrom(const VTree* source) {
  if (!source || source == this) return;
  // Inside a copy every list is new and nobody shows it yet: nobody to tell of the items.
  const bool quiet = gPendingCopies != nullptr;
  const std::deque<VTreeItem*> items = source->fItems;
  for (VTreeItem* item : items) {
    VTreeItem* copy = NewItemCopy(item);
    if (quiet) {
      fItems.push_back(copy);
      copy->fParentList = this;
    } else {
      InsertItem(copy, 0);
      copy->Release();
    }
  }
}

void VTree::SetCurrentItem(VTreeItem* item) {
  if (item) item->Retain();
  VTreeItem* previous = fCurrentItem;
  fCurrentItem = item;
  if (previous) previous->Release();
}

VTreeItem* VTree::RetainCurrentItem() const {
  if (fCurrentItem) fCurrentItem->Retain();
  return fCurrentItem;
}

void VTree::SetEditedItem(VTreeItem* item) {
  if (item) item->Retain();
  VTreeItem* previous = fEditedItem;
  fEditedItem = item;
  if (previous) previous->Release();
}

VTreeItem* VTree::RetainEditedItem() const {
  if (fEditedItem) fEditedItem->Retain();
  return fEditedItem;
}

VString VTree::GetDistantName() const {
  VString name;
  GetTextProperty(VString("DistantName"), name);
  return name;
}

void VTree::SetDistantName(const VString& name) { SetTextProperty(VString("DistantName"), name); }

void VTree::MakeLanguageOwned() {
  if (fLanguageOwned) return;
  fLanguageOwned = true;
  Retain();
}

void VTree::DropLanguageOwnership() {
  if (!fLanguageOwned) return;
  fLanguageOwned = false;
  Release();
}

const VTreeItem* VTree::FindTreeItemByRef(sLONG ref) const {
  VTreeItem* item = RetainItemByRef(this, ref);
  if (item) item->Release();  // the list still holds it
  return item;
}

const VTreeItem* VTree::FindItemByText(const VString& text) const {
  for (VTreeItem* item : fItems)
    if (item->fText.EqualToString(text)) return item;
  return nullptr;
}

void VTree::AppendItem(const VString& text, sLONG ref) {
  VTreeItem* item = AddNewItem(text, ref, 0, nullptr, 0);
  item->Release();
}

void VTree::AddParentItem(VTreeItem* item) {
  if (std::find(fParentItems.begin(), fParentItems.end(), item) == fParentItems.end()) fParentItems.push_back(item);
}

void VTree::RemoveParentItem(VTreeItem* item) {
  auto found = std::find(fParentItems.begin(), fParentItems.end(), item);
  if (found != fParentItems.end()) fParentItems.erase(found);
}

VTree* RetainTreeFromRef(sLONG ref, VQzDatabase*) { return GetTreeCommands()->RetainTreeByRef(ref); }

VTreeItem* VTreeItemIterator::Next() { return fList ? fList->GetItemAt(fNext++) : nullptr; }

VTreeItem* VTreeItemReverseIterator::Next() { return fList && fNext >= 1 ? fList->GetItemAt(fNext--) : nullptr; }
