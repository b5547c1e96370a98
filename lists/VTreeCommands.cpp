#include "lists/VTreeCommands.h"

#include <algorithm>

#include "database/VQzDatabase.h"
#include "lists/PropertyBagUtilities.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeStorage.h"
#include "lists/VTreeWalks.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VValue.h"
#include "platform/pictor/VPicture.h"

using nexa::sLONG;
using nexa::VRefPtr;
using nexa::VString;

namespace {

VTreeCommands* gRegistry = nullptr;  // the application's; made on first use
VTreeCommands::ObjectListFinder gObjectListFinder = nullptr;
VQzDatabase* (*gDialogDatabase)() = nullptr;
void (*gChoiceListsChanged)(VQzDatabase*) = nullptr;

VRefPtr<VTree> Hold(VTree* retained) { return VRefPtr<VTree>::Adopt(retained); }
VRefPtr<VTreeItem> HoldItem(VTreeItem* retained) { return VRefPtr<VTreeItem>::Adopt(retained); }

bool IsArea(const IDisplayLink* link) { return link && link->GetDisplayKind() == ETreeDisplayKind::kArea; }

// The item of the last pending reference, else of the last pending position (visible walk).
VTreeItem* RetainPendingItem(const VTree* list, bool lastEntry, bool positionsOverAll) {
  VTreeItem* item = nullptr;
  if (list->HasPendingReferences()) {
    const sLONG index = lastEntry ? list->CountPendingReferences() : 1;
    item = RetainItemByRef(list, list->GetPendingReference(index));
  }
  if (list->HasPendingPositions() && (!item || positionsOverAll)) {
    const sLONG index = lastEntry ? list->CountPendingPositions() : 1;
    VTreeItem* at = RetainItemAtPosition(list, list->GetPendingPosition(index), !positionsOverAll);
    if (at || !positionsOverAll) {
      if (item) item->Release();
      item = at;
    }
  }
  return item;
}

void AnnounceChoiceListsChanged(VQzDatabase* database) {
  if (gChoiceListsChanged) gChoiceListsChanged(database);
}

}  // namespace

VTreeCommands* GetTreeCommands() {
  if (!gRegistry) gRegistry = new VTreeCommands;
  return gRegistry;
}

StTreeCommandsInstaller::StTreeCommandsInstaller(VTreeCommands* registry) : fPrevious(GetTreeCommands()) {
  registry->Retain();
  gRegistry = registry;
}

StTreeCommandsInstaller::~StTreeCommandsInstaller() {
  VTreeCommands* mine = gRegistry;
  gRegistry = fPrevious;
  mine->Release();
}

void SetDialogDatabaseProvider(VQzDatabase* (*provider)()) { gDialogDatabase = provider; }
void SetChoiceListsChangedHook(void (*hook)(VQzDatabase*)) { gChoiceListsChanged = hook; }

VTreeCommands::VTreeCommands() = default;

VTreeCommands::~VTreeCommands() {
  // The lists the language still owns go with the registry; each may take others with it.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (auto& [number, list] : fByNumber) {
      if (!list->IsLanguageOwned()) continue;
      list->DropLanguageOwnership();
      dropped = true;
      break;
    }
  }
  // Lists held elsewhere outlive their numbers.
  for (auto& [number, list] : fByNumber) list->fRegistry = nullptr;
}

void ReleaseApplicationLists() {
  VTreeCommands* registry = gRegistry;
  gRegistry = nullptr;
  if (registry) registry->Release();
}

// --- registry ----------------------------------------------------------------------------------

sLONG VTreeCommands::GetListRef(VTree* list) {
  if (!list) return 0;
  auto found = fByList.find(list);
  if (found != fByList.end() && found->second != 0) return found->second;
  ++fCounter;
  fByNumber[fCounter] = list;
  fByList[list] = fCounter;
  return fCounter;
}

VTree* VTreeCommands::FindList(sLONG number) const {
  if (number == 0 || number == -1) return nullptr;
  auto found = fByNumber.find(number);
  return found == fByNumber.end() ? nullptr : found->second;
}

VTree* VTreeCommands::RetainTreeByRef(sLONG number) const {
  VTree* list = FindList(number);
  if (list) list->Retain();
  return list;
}

void VTreeCommands::UnregisterList(sLONG number) {
  auto found = fByNumber.find(number);
  if (found == fByNumber.end()) return;
  fByList.erase(found->second);
  fByNumber.erase(found);
}

// --- designation -------------------------------------------------------------------------------

void VTreeCommands::SetObjectListFinder(ObjectListFinder finder) { gObjectListFinder = finder; }

VTree* VTreeCommands::FindListOfObject(const VString& name, VFormContext* form) const {
  return gObjectListFinder && form ? gObjectListFinder(name, form) : nullptr;
}

VTree* VTreeCommands::RetainDesignatedList(sLONG number, const VString& name, VFormContext* form) const {
  VTree* list = name.IsEmpty() ? FindList(number) : FindListOfObject(name, form);
  if (list) list->Retain();
  return list;
}

VTree* VTreeCommands::RetainDesignatedItemList(sLONG number, const VString& name, VFormContext* form) const {
  return RetainDesignatedList(number, name, form);
}

VTree* VTreeCommands::RetainListAndDisplay(sLONG number, const VString& name, VFormContext* form,
                                           IDisplayLink** outDisplay, ETreeDisplayKind* outKind) const {
  VTree* list = RetainDesignatedItemList(number, name, form);
  *outDisplay = list ? FindDisplay(number, name, form) : nullptr;
  *outKind = *outDisplay ? (*outDisplay)->GetDisplayKind() : ETreeDisplayKind::kOther;
  return list;
}

IDisplayLink* VTreeCommands::FindDisplay(sLONG number, const VString& name, VFormContext* form) const {
  if (name.IsEmpty()) {
    VTree* list = FindList(number);
    return list ? list->FindBestDisplay(false, form) : nullptr;
  }
  VTree* list = FindListOfObject(name, form);
  return list ? list->FindDisplayByName(name, form) : nullptr;
}

IDisplayLink* VTreeCommands::FindArea(sLONG number, const VString& name, VFormContext* form) const {
  IDisplayLink* link = FindDisplay(number, name, form);
  return IsArea(link) ? link : nullptr;
}

IDisplayLink* VTreeCommands::FindAreaAbove(sLONG number, VFormContext* form, VTreeItem** outHolder) const {
  if (outHolder) *outHolder = nullptr;
  if (IDisplayLink* area = FindArea(number, VString(), form)) return area;
  VTree* list = FindList(number);
  for (sLONG guard = 0; list && guard < 100000; ++guard) {
    VTreeItem* holder = nullptr;
    for (sLONG i = 1; i <= list->CountParentItems() && !holder; ++i) {
      VTreeItem* parent = list->RetainParentItem(i);
      if (parent->GetParentTree()) holder = parent;
      parent->Release();
    }
    if (!holder) return nullptr;
    VTree* above = holder->GetParentTree();
    IDisplayLink* link = above->FindBestDisplay(false, form);
    if (IsArea(link)) {
      if (outHolder) *outHolder = holder;
      return link;
    }
    list = above;
  }
  return nullptr;
}

VTreeItem* VTreeCommands::RetainTargetItem(VTree* list, const VString& name, sLONG reference, bool useSelection,
                                           VFormContext* form) const {
  if (!list) return nullptr;
  if (!useSelection) {
    if (reference != 0) return RetainItemByRef(list, reference);
    return list->RetainCurrentItem();
  }
  IDisplayLink* display = name.IsEmpty() ? list->FindBestDisplay(false, form) : list->FindDisplayByName(name, form);
  if (display) {
    switch (display->GetDisplayKind()) {
      case ETreeDisplayKind::kArea: return display->RetainLastSelectedItem();
      case ETreeDisplayKind::kTabControl: return list->RetainItemAt(display->GetCurrentTab());
      case ETreeDisplayKind::kPopUpMenu: return display->RetainCurrentDisplayItem();
      default: break;
    }
  }
  return RetainPendingItem(list, true, false);
}

// --- lists -------------------------------------------------------------------------------------

sLONG VTreeCommands::NewList(VQzDatabase* database) {
  auto* list = new VTree(database);
  list->MakeLanguageOwned();
  const sLONG number = list->GetListRef();
  list->Release();  // the language's reference stays
  return number;
}

void VTreeCommands::DeleteList(sLONG number, bool deep, VQzDatabase* caller) {
  VRefPtr<VTree> list = Hold(RetainTreeByRef(number));
  if (!list) return;
  VQzDatabase* dialogs = gDialogDatabase ? gDialogDatabase() : nullptr;
  if (dialogs && list->GetDatabase() == dialogs && caller != dialogs) return;
  for (sLONG i = 1; i <= list->CountLinks(); ++i)
    if (IsArea(list->GetLinkAt(i))) list->GetLinkAt(i)->ClearSelection();
  list->RemoveAllItems(deep, true, true, true, 1);
}

bool VTreeCommands::IsValidList(sLONG number, VQzDatabase* caller) const {
  VTree* list = FindList(number);
  if (!list) return false;
  VQzDatabase* dialogs = gDialogDatabase ? gDialogDatabase() : nullptr;
  if (!caller || (dialogs && caller == dialogs)) return true;
  if (dialogs && list->GetDatabase() == dialogs) return false;
  return !list->IsSystemList();
}

sLONG VTreeCommands::CopyList(sLONG number, VFormContext* form) {
  VTree* source = FindList(number);
  if (!source) return 0;
  auto* copy = new VTree(*source);
  copy->MakeLanguageOwned();
  if (IDisplayLink* area = FindArea(number, VString(), form)) {
    // The copy shows as the source shows in its view: items walked in step.
    std::vector<std::pair<VTree*, VTree*>> pending{{source, copy}};
    while (!pending.empty()) {
      auto [from, to] = pending.back();
      pending.pop_back();
      for (sLONG i = 1; i <= from->GetItemCount() && i <= to->GetItemCount(); ++i) {
        VTreeItem* a = from->GetItemAt(i);
        VTreeItem* b = to->GetItemAt(i);
        b->SetCollapsed(area->IsItemCollapsed(a));
        if (a->GetSubList() && b->GetSubList()) pending.emplace_back(a->GetSubList(), b->GetSubList());
      }
    }
  }
  const sLONG result = copy->GetListRef();
  copy->Release();
  return result;
}

void VTreeCommands::SortList(sLONG number, bool ascending, const nexa::VCollator* collator) {
  VRefPtr<VTree> list = Hold(RetainTreeByRef(number));
  if (list) list->SortItems(ascending, collator, nullptr);
}

void VTreeCommands::SetListProperties(sLONG number, sLONG appearance, VTreeGiven<sLONG> icon,
                                      VTreeGiven<sLONG> lineHeight, VTreeGiven<bool> doubleClickToggles,
                                      VTreeGiven<bool> multipleSelection, VTreeGiven<bool> editableByUser) {
  VRefPtr<VTree> list = Hold(RetainTreeByRef(number));
  if (!list) return;
  list->SetAppearance(appearance);
  if (icon.given) list->SetIcon(icon.value);
  if (lineHeight.given && lineHeight.value != 0) list->SetLineHeight(lineHeight.value);
  if (doubleClickToggles.given) list->SetDoubleClickToggles(doubleClickToggles.value);
  if (multipleSelection.given) list->SetMultipleSelection(multipleSelection.value);
  if (editableByUser.given) list->SetEditableByUser(editableByUser.value);
  list->DataChanged();
}

bool VTreeCommands::GetListProperties(sLONG number, VTreeListProperties& out) const {
  VTree* list = FindList(number);
  if (!list) return false;
  out.appearance = list->GetAppearance();
  out.icon = list->GetIcon();
  out.lineHeight = list->GetLineHeight();
  out.doubleClickToggles = list->GetDoubleClickToggles();
  out.multipleSelection = list->GetMultipleSelection();
  out.editableByUser = list->GetEditableByUser();
  return true;
}

sLONG VTreeCommands::CountItems(sLONG number, const VString& name, bool all, VFormContext* form) const {
  if (IDisplayLink* area = FindArea(number, name, form)) return area->CountRows(all);
  if (!name.IsEmpty()) return ::CountItems(FindListOfObject(name, form), all);
  VTree* list = FindList(number);
  if (!list) return 0;
  if (!all) {
    VTreeItem* holder = nullptr;
    if (IDisplayLink* above = FindAreaAbove(number, form, &holder)) {
      if (above->IsItemCollapsed(holder)) return 0;
      sLONG count = 0;
      WalkTreeItems(
          list, [above](VTreeItem* item) { return !above->IsItemCollapsed(item); },
          [&count](VTreeItem*, sLONG) {
            ++count;
            return true;
          });
      return count;
    }
  }
  return ::CountItems(list, all);
}

void VTreeCommands::ArrayToList(const std::vector<VString>& texts, sLONG number, const std::vector<sLONG>* refs) {
  VRefPtr<VTree> list = Hold(RetainTreeByRef(number));
  if (!list) return;
  list->RemoveAllItems(false, false, false, false, 1);
  for (size_t i = 0; i < texts.size(); ++i) {
    const sLONG ref = refs && i < refs->size() ? (*refs)[i] : sLONG(i + 1);
    VTreeItem* item = list->AddNewItem(texts[i], ref, 0, nullptr, 0);
    item->SetEnterable(true);
    item->Release();
  }
}

void VTreeCommands::ListToArray(sLONG number, std::vector<VString>& texts, std::vector<sLONG>* refs) const {
  VTree* list = FindList(number);
  if (!list) return;
  texts.clear();
  if (refs) refs->clear();
  for (sLONG i = 1; i <= list->GetItemCount(); ++i) {
    texts.push_back(list->GetItemAt(i)->GetTextRef());
    if (refs) refs->push_back(list->GetItemAt(i)->GetRef());
  }
}

bool VTreeCommands::WriteListToStream(nexa::VStream& stream, sLONG number) const {
  VTree* list = FindList(number);
  if (!list) return true;
  stream.PutLong(kTreeFormTag);
  stream.PutLong(1);
  return WriteTreeBytes(stream, list) == nexa::VE_OK;
}

sLONG VTreeCommands::ReadListFromBlob(const std::vector<nexa::uBYTE>* blob, sLONG& ioOffset, VQzDatabase* database) {
  sLONG offset = ioOffset;
  VTree* list = ReadTreeFromBytes(blob, offset, database);
  if (!list) return 0;
  ioOffset = offset;
  list->MakeLanguageOwned();
  const sLONG number = list->GetListRef();
  list->Release();
  return number;
}

// --- items -------------------------------------------------------------------------------------

namespace {

// Attaches the list of the number (not the designated list itself) under the item; false when
// the model refuses it. No list of that number: nothing attached, true.
bool AttachSubList(VTreeCommands& registry, VTreeItem* item, sLONG subList, sLONG ownNumber, bool expanded,
                   bool* outAttached) {
  *outAttached = false;
  if (subList == 0 || subList == ownNumber) return true;
  VTree* sub = registry.FindList(subList);
  if (!sub) return true;
  const bool accepted = item->SetSubList(sub);
  if (accepted) {
    item->SetCollapsed(!expanded);
    *outAttached = true;
  }
  return accepted;
}

}  // namespace

bool VTreeCommands::AppendItem(sLONG number, const VString& text, sLONG reference, sLONG subList, bool expanded) {
  VRefPtr<VTree> list = Hold(RetainTreeByRef(number));
  if (!list) return false;
  VRefPtr<VTreeItem> item = HoldItem(list->NewItemAt(0));
  item->SetEnterable(true);
  item->SetText(text);
  item->SetRef(reference);
  list->SetCurrentItem(item.Get());
  bool attached = false;
  return AttachSubList(*this, item.Get(), subList, number, expanded, &attached);
}

bool VTreeCommands::InsertItemBefore(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                     const VString& text, sLONG newReference, sLONG subList, bool expanded,
                                     VFormContext* form) {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  if (!list) return false;
  VRefPtr<VTreeItem> target = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (!target || !target->GetParentTree()) return false;
  VRefPtr<VTree> holding(target->GetParentTree());
  VRefPtr<VTreeItem> item = HoldItem(holding->NewItemAt(target->GetPositionInParent()));
  item->SetText(text);
  item->SetRef(newReference);
  list->SetCurrentItem(item.Get());
  bool attached = false;
  return AttachSubList(*this, item.Get(), subList, list->GetListRef(), expanded, &attached);
}

bool VTreeCommands::SetItem(sLONG number, const VString& name, sLONG reference, bool useSelection, const VString& text,
                            sLONG newReference, sLONG subList, bool expanded, VFormContext* form) {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  if (!list) return false;
  IDisplayLink* area = name.IsEmpty() ? FindArea(list->GetListRef(), VString(), form) : FindArea(0, name, form);
  VRefPtr<VTreeItem> item;
  if (useSelection) {
    IDisplayLink* shown = area;
    if (!shown && name.IsEmpty()) shown = FindAreaAbove(list->GetListRef(), form, nullptr);
    if (shown)
      item = HoldItem(shown->RetainLastSelectedItem());
    else
      item = HoldItem(RetainPendingItem(list.Get(), true, true));
  } else if (reference == 0) {
    item = HoldItem(list->RetainItemAt(list->GetItemCount()));
  } else {
    item = HoldItem(RetainItemByRef(list.Get(), reference));
  }
  if (!item) return true;
  item->SetText(text);
  item->SetRef(newReference);
  bool accepted = true;
  if (subList == 0) {
    accepted = item->SetSubList(nullptr);
  } else if (subList != -1) {
    VTree* sub = FindList(subList);
    accepted = item->SetSubList(sub);
  }
  if (area)
    area->SetItemCollapsed(item.Get(), !expanded);
  else
    item->SetCollapsed(!expanded);
  return accepted;
}

void VTreeCommands::DeleteItem(sLONG number, const VString& name, sLONG reference, bool useSelection,
                               bool deleteSubList, VFormContext* form) {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  if (!list) return;
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (!item) return;
  VRefPtr<VTree> parent = Hold(item->RetainParentTree());
  const bool children = item->HasChildren();
  if (children && deleteSubList) {
    item->GetSubList()->RemoveAllItems(true, false, false, false, 1);
  } else if (children) {
    // The sub-list outlives its item under its own number.
    item->GetSubList()->MakeLanguageOwned();
  }
  if (parent) parent->RemoveItem(item.Get(), true);
  if (reference == 0 && !useSelection) list->SetCurrentItem(nullptr);
  IDisplayLink* display = FindDisplay(list->GetListRef(), name, form);
  if (display && display->GetDisplayKind() == ETreeDisplayKind::kPopUpMenu) display->SetCurrentDisplayItem(nullptr, 0);
}

bool VTreeCommands::GetItem(sLONG number, const VString& name, sLONG position, bool useSelection, VFormContext* form,
                            VTreeItemInfo& out) const {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  if (!list) return false;
  IDisplayLink* area = FindArea(number, name, form);
  if (!area && name.IsEmpty()) area = FindAreaAbove(number, form, nullptr);
  VRefPtr<VTreeItem> item;
  if (area) {
    item = HoldItem(useSelection ? area->RetainLastSelectedItem() : area->RetainItemAtRow(position));
  } else {
    IDisplayLink* display = name.IsEmpty() ? nullptr : list->FindDisplayByName(name, form);
    const bool overAll = display && display->GetDisplayKind() != ETreeDisplayKind::kArea;
    // A pop-up menu or a tab control that shows the list holds its selection: the pending one
    // was taken by it and is gone.
    IDisplayLink* shown = name.IsEmpty() ? list->FindBestDisplay(false, form) : display;
    const ETreeDisplayKind kind = shown ? shown->GetDisplayKind() : ETreeDisplayKind::kOther;
    if (useSelection && kind == ETreeDisplayKind::kPopUpMenu)
      item = HoldItem(shown->RetainCurrentDisplayItem());
    else if (useSelection && kind == ETreeDisplayKind::kTabControl)
      item = HoldItem(list->RetainItemAt(shown->GetCurrentTab()));
    else if (useSelection)
      item = HoldItem(RetainPendingItem(list.Get(), false, true));
    else
      item = HoldItem(RetainItemAtPosition(list.Get(), position, !overAll));
  }
  if (!item) return false;
  out.reference = item->GetRef();
  out.text = item->GetTextRef();
  out.subList = item->GetSubList() ? item->GetSubList()->GetListRef() : 0;
  out.expanded = area ? !area->IsItemCollapsed(item.Get()) : !item->IsCollapsed();
  return true;
}

sLONG VTreeCommands::GetItemPosition(sLONG number, const VString& name, sLONG reference, VFormContext* form) const {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  if (!list) return 0;
  VRefPtr<VTreeItem> item = HoldItem(RetainItemByRef(list.Get(), reference));
  if (!item) return 0;
  if (IDisplayLink* area = FindArea(number, name, form)) {
    area->RevealItem(item.Get());
    const sLONG row = area->GetRowOfItem(item.Get());
    area->RedrawDisplay();
    return row;
  }
  ExpandAncestors(list.Get(), item.Get());
  return GetPositionOfItem(list.Get(), item.Get(), true);
}

sLONG VTreeCommands::GetParentItemRef(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                      VFormContext* form) const {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (!item) return 0;
  VRefPtr<VTreeItem> parent = HoldItem(item->RetainParentItem());
  return parent ? parent->GetRef() : 0;
}

void VTreeCommands::SetItemProperties(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                      bool enterable, sLONG style, sLONG icon, VTreeGiven<sLONG> color,
                                      VFormContext* form) {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (!item) return;
  item->SetEnterable(enterable);
  item->SetStyle(style);
  item->SetIconRef(icon, true);
  if (color.given) item->SetColor(color.value);
}

bool VTreeCommands::GetItemProperties(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                      VFormContext* form, bool* outEnterable, sLONG* outStyle, sLONG* outIcon,
                                      sLONG* outColor) const {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (!item) return false;
  if (outEnterable) *outEnterable = item->IsEnterable();
  if (outStyle) *outStyle = item->GetStyle();
  if (outIcon) *outIcon = item->GetIconRef();
  if (outColor) *outColor = item->GetColor();
  return true;
}

namespace {

using FontNumberOfName = sLONG (*)(const VString&);
using FontNameOfNumber = VString (*)(sLONG);
FontNumberOfName gFontNumber = nullptr;
FontNameOfNumber gFontName = nullptr;

}  // namespace

void SetTreeFontNaming(sLONG (*numberOfName)(const VString&), VString (*nameOfNumber)(sLONG)) {
  gFontNumber = numberOfName;
  gFontName = nameOfNumber;
}

void VTreeCommands::SetItemFont(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                sLONG fontNumber, const VString* fontName, VFormContext* form) {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (!item) return;
  sLONG font = fontNumber;
  if (fontName) font = fontName->IsEmpty() ? -1 : (gFontNumber ? gFontNumber(*fontName) : 1);
  item->SetFont(font);
}

VString VTreeCommands::GetItemFontName(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                       VFormContext* form) const {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (!item) return VString();
  if (item->HasFlag(kTreeItemFontDefined)) return gFontName ? gFontName(item->GetFont()) : VString();
  if (IDisplayLink* area = FindArea(list->GetListRef(), name, form)) return area->GetDisplayFontName();
  return VString();
}

void VTreeCommands::SetItemIconPicture(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                       const nexa::VPicture& picture, VFormContext* form) {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (item) item->SetIconPicture(&picture);
}

bool VTreeCommands::GetItemIconPicture(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                       nexa::VPicture& out, VFormContext* form) const {
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));
  if (!item) return false;
  out = item->GetIconPicture() ? *item->GetIconPicture() : nexa::VPicture();
  return true;
}

#define QZ_TREE_ITEM_OR_RETURN(...)                                                                           \
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));                                  \
  VRefPtr<VTreeItem> item = HoldItem(RetainTargetItem(list.Get(), name, reference, useSelection, form));     \
  if (!item) return __VA_ARGS__

void VTreeCommands::SetItemPropertyText(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                        const VString& property, const VString& value, VFormContext* form) {
  QZ_TREE_ITEM_OR_RETURN();
  item->SetTextProperty(property, value);
  if (property.EqualToString(VString("Qz_additional_text"), true))
    if (IDisplayLink* area = FindArea(list->GetListRef(), name, form)) area->RedrawDisplay();
}

void VTreeCommands::SetItemPropertyLong(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                        const VString& property, sLONG value, VFormContext* form) {
  QZ_TREE_ITEM_OR_RETURN();
  item->SetLongProperty(property, value);
}

void VTreeCommands::SetItemPropertyReal(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                        const VString& property, double value, VFormContext* form) {
  QZ_TREE_ITEM_OR_RETURN();
  item->SetRealProperty(property, value);
}

VString VTreeCommands::GetItemPropertyText(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                           const VString& property, VFormContext* form) const {
  QZ_TREE_ITEM_OR_RETURN(VString());
  VString text;
  item->GetTextProperty(property, text);
  return text;
}

sLONG VTreeCommands::GetItemPropertyLong(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                         const VString& property, VFormContext* form) const {
  QZ_TREE_ITEM_OR_RETURN(0);
  return item->GetLongProperty(property);
}

double VTreeCommands::GetItemPropertyReal(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                          const VString& property, VFormContext* form) const {
  QZ_TREE_ITEM_OR_RETURN(0);
  return item->GetRealProperty(property);
}

void VTreeCommands::GetItemPropertyNames(sLONG number, const VString& name, sLONG reference, bool useSelection,
                                         std::vector<VString>& names, std::vector<VString>* values,
                                         VFormContext* form) const {
  QZ_TREE_ITEM_OR_RETURN();
  const nexa::VValueBag* bag = item->GetProperties();
  for (nexa::VIndex i = 1; bag && i <= bag->GetAttributesCount(); ++i) {
    VString key;
    const nexa::VValueSingle* value = bag->GetNthAttribute(i, &key);
    if (key.EqualToString(DistantChildrenIDKey(), true)) continue;
    names.push_back(key);
    if (values) {
      VString text;
      if (value) value->GetString(text);
      values->push_back(text);
    }
  }
}

#undef QZ_TREE_ITEM_OR_RETURN

// --- selection ---------------------------------------------------------------------------------

void VTreeCommands::GetSelectedItems(sLONG number, const VString& name, bool byReference, VFormContext* form,
                                     std::vector<sLONG>& out) const {
  out.clear();
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  if (!list) return;
  IDisplayLink* display = FindDisplay(number, name, form);
  if (display && display->GetDisplayKind() == ETreeDisplayKind::kArea) {
    for (sLONG i = 1; i <= display->CountSelectedItems(); ++i) {
      VRefPtr<VTreeItem> item = HoldItem(display->RetainSelectedItemAt(i));
      if (item) out.push_back(byReference ? item->GetRef() : display->GetRowOfItem(item.Get()));
    }
    return;
  }
  if (display && display->GetDisplayKind() == ETreeDisplayKind::kTabControl) {
    const sLONG tab = display->GetCurrentTab();
    VTreeItem* item = list->GetItemAt(tab);
    out.push_back(byReference ? (item ? item->GetRef() : 0) : tab);
    return;
  }
  if (display && display->GetDisplayKind() == ETreeDisplayKind::kPopUpMenu) {
    VRefPtr<VTreeItem> item = HoldItem(display->RetainCurrentDisplayItem());
    if (item) out.push_back(byReference ? item->GetRef() : GetPositionOfItem(list.Get(), item.Get(), false));
    return;
  }
  for (sLONG i = 1; list->HasPendingReferences() && i <= list->CountPendingReferences(); ++i) {
    const sLONG ref = list->GetPendingReference(i);
    VRefPtr<VTreeItem> item = HoldItem(RetainItemByRef(list.Get(), ref));
    if (item) out.push_back(byReference ? ref : GetPositionOfItem(list.Get(), item.Get(), true));
  }
  for (sLONG i = 1; list->HasPendingPositions() && i <= list->CountPendingPositions(); ++i) {
    const sLONG position = list->GetPendingPosition(i);
    VRefPtr<VTreeItem> item = HoldItem(RetainItemAtPosition(list.Get(), position, true));
    if (item) out.push_back(byReference ? item->GetRef() : position);
  }
}

void VTreeCommands::SelectItemsByPosition(sLONG number, const VString& name, const std::vector<sLONG>& positions,
                                          VFormContext* form) {
  if (positions.empty()) return;
  IDisplayLink* display = nullptr;
  ETreeDisplayKind kind = ETreeDisplayKind::kOther;
  VRefPtr<VTree> list = Hold(RetainListAndDisplay(number, name, form, &display, &kind));
  if (!list) return;
  if (kind == ETreeDisplayKind::kArea) {
    display->ClearSelection();
    bool missed = false;
    for (sLONG position : positions) {
      VRefPtr<VTreeItem> item = HoldItem(display->RetainItemAtRow(position));
      if (item)
        display->SelectItem(item.Get(), true);
      else
        missed = true;
    }
    if (missed) display->ClearSelection();
    display->RedrawDisplay();
    return;
  }
  if (kind == ETreeDisplayKind::kTabControl) {
    display->SetCurrentTab(positions.front());
    return;
  }
  if (kind == ETreeDisplayKind::kPopUpMenu) {
    VRefPtr<VTreeItem> item = HoldItem(RetainItemAtPosition(list.Get(), positions.front(), false));
    display->SetCurrentDisplayItem(item.Get(), positions.front());
    return;
  }
  list->ClearPendingSelection();
  const sLONG all = ::CountItems(list.Get(), true);
  for (sLONG position : positions)
    if (position > 0 && position <= all) list->AddPendingPosition(position);
}

void VTreeCommands::SelectItemsByReference(sLONG number, const VString& name, const std::vector<sLONG>& refs,
                                           VFormContext* form) {
  IDisplayLink* display = nullptr;
  ETreeDisplayKind kind = ETreeDisplayKind::kOther;
  VRefPtr<VTree> list = Hold(RetainListAndDisplay(number, name, form, &display, &kind));
  if (!list) return;
  if (kind == ETreeDisplayKind::kArea) {
    display->ClearSelection();
    for (sLONG ref : refs) {
      VRefPtr<VTreeItem> item = HoldItem(RetainItemByRef(list.Get(), ref));
      if (!item) continue;
      display->RevealItem(item.Get());
      display->SelectItem(item.Get(), true);
    }
    display->ScrollToSelection();
    display->RedrawDisplay();
    return;
  }
  if (refs.empty()) {
    list->ClearPendingSelection();
    return;
  }
  if (kind == ETreeDisplayKind::kTabControl || kind == ETreeDisplayKind::kPopUpMenu) {
    VRefPtr<VTreeItem> item = HoldItem(RetainItemByRef(list.Get(), refs.front()));
    if (kind == ETreeDisplayKind::kTabControl)
      display->SetCurrentTab(GetTopLevelIndexOfItem(list.Get(), item.Get()));
    else
      display->SetCurrentDisplayItem(item.Get(), GetPositionOfItem(list.Get(), item.Get(), false));
    return;
  }
  list->ClearPendingSelection();
  for (sLONG ref : refs) {
    list->AddPendingReference(ref);
    VRefPtr<VTreeItem> item = HoldItem(RetainItemByRef(list.Get(), ref));
    if (item) ExpandAncestors(list.Get(), item.Get());
  }
}

void VTreeCommands::FindInList(sLONG number, const VString& name, const VString& pattern, sLONG scope,
                               std::vector<sLONG>* array, bool byReference, sLONG* outFirst,
                               const nexa::VCollator* collator, VFormContext* form) const {
  if (outFirst) *outFirst = 0;
  VRefPtr<VTree> list = Hold(RetainDesignatedItemList(number, name, form));
  if (!list) return;
  IDisplayLink* area = FindArea(number, name, form);
  const nexa::VCollator* used = collator;
  if (!used && nexa::VIntlMgr::GetDefaultMgr()) used = nexa::VIntlMgr::GetDefaultMgr()->GetCollator();
  bool found = false;
  // Each list is searched in order; with scope 1 an item's sub-list right after the item.
  WalkTreeItems(
      list.Get(),
      [&](VTreeItem* item) { return scope == 1 && (byReference || !(area ? area->IsItemCollapsed(item) : item->IsCollapsed())); },
      [&](VTreeItem* item, sLONG) {
        const bool match = used ? used->EqualString_Like(item->GetTextRef(), pattern, false)
                                : item->GetTextRef().EqualToString_Like(pattern, false);
        if (match) {
          sLONG value = item->GetRef();
          if (!byReference) value = area ? area->GetRowOfItem(item) : GetPositionOfItem(list.Get(), item, false);
          if (!found && outFirst) *outFirst = value;
          found = true;
          if (array) array->push_back(value);
        }
        return !found || array != nullptr;
      });
}

// --- choice lists ------------------------------------------------------------------------------

VTree* VTreeCommands::RetainChoiceListTree(sLONG choiceList, VQzDatabase* database) {
  VEnumManager* manager = GetDatabaseEnumManager(database);
  VTree* list = manager ? manager->LoadList(choiceList) : nullptr;
  if (!list) list = new VTree(database);
  list->SetChoiceListId(choiceList);
  list->MakeLanguageOwned();
  return list;
}

VTree* NewTreeFromChoiceList(sLONG choiceList, VQzDatabase* database) {
  if (choiceList == 0 || choiceList == -1) return nullptr;
  return GetTreeCommands()->RetainChoiceListTree(choiceList, database);
}

sLONG VTreeCommands::LoadChoiceList(const VString& name, VQzDatabase* database) {
  VEnumManager_resource* manager = GetDatabaseEnumManager(database);
  sLONG id = 0;
  if (!manager || !manager->FindIdByName(name, &id)) return 0;
  VTree* list = RetainChoiceListTree(id, database);
  const sLONG number = list->GetListRef();
  list->Release();
  return number;
}

sLONG VTreeCommands::LoadChoiceListNative(const VString& name, VQzDatabase* caller) {
  VQzDatabase* host = caller && caller->GetHostDatabase() ? caller->GetHostDatabase() : caller;
  return LoadChoiceList(name, host);
}

sLONG VTreeCommands::LoadChoiceListById(sLONG choiceList, VQzDatabase* database) {
  if (choiceList == 0 || choiceList == -1) return 0;
  VTree* list = RetainChoiceListTree(choiceList, database);
  list->SetCustomLong(choiceList);
  const sLONG number = list->GetListRef();
  list->Release();
  return number;
}

sLONG VTreeCommands::SaveChoiceList(sLONG number, const VString& name, VQzDatabase* caller) {
  VTree* list = FindList(number);
  VEnumManager* manager = GetDatabaseEnumManager(caller);
  if (!list || !manager) return -1;
  sLONG id = 0;
  const sLONG error = manager->SaveList(list, name, nullptr, &id);
  if (error == 0) AnnounceChoiceListsChanged(caller);
  return error;
}

sLONG VTreeCommands::StoreTreeAsChoiceList(VTree* list, sLONG choiceList, VQzDatabase* database) {
  VEnumManager* manager = GetDatabaseEnumManager(database);
  if (!list || !manager) return -1;
  const sLONG error = manager->UpdateList(list, choiceList, nullptr);
  if (error == 0) AnnounceChoiceListsChanged(database);
  return error;
}

void VTreeCommands::ArrayToChoiceList(const std::vector<VString>& texts, const VString& name,
                                      const std::vector<sLONG>* refs, VQzDatabase* database) {
  const sLONG number = LoadChoiceList(name, database);
  VRefPtr<VTree> list = number ? Hold(RetainTreeByRef(number)) : VRefPtr<VTree>::Adopt(new VTree(database));
  if (!number) list->MakeLanguageOwned();
  ArrayToList(texts, list->GetListRef(), refs);
  SaveChoiceList(list->GetListRef(), name, database);
  list->RemoveAllItems(false, true, true, true, 0);
}

void VTreeCommands::ChoiceListToArray(const VString& name, std::vector<VString>& texts, std::vector<sLONG>* refs,
                                      VQzDatabase* database) {
  const sLONG number = LoadChoiceList(name, database);
  if (!number) return;
  ListToArray(number, texts, refs);
  VRefPtr<VTree> list = Hold(RetainTreeByRef(number));
  if (list) list->RemoveAllItems(false, true, true, true, 0);
}
