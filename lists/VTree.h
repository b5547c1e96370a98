#pragma once
// The language's hierarchical lists: a list (VTree) is an ordered run of items (VTreeItem), and
// every item may hold a list of its own. Lists are numbered in the application's list registry
// (VTreeCommands) from construction to destruction; the language names them by that number.
// Every change is told to the views linked to the list and, through the items that hold it, to
// the views of every list above it. Positions are 1-based; reads outside 1..count give nothing,
// insertions there append.
#include <deque>
#include <memory>
#include <vector>

#include "lists/VTreeDisplayLink.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VQzDatabase;
class VTree;
class VTreeCommands;
class VTreeItem;
namespace nexa {
class VCollator;
class VPicture;
}

// Named values that callers keep with a list or an item (the bag is made on first write).
class VTreeCustomData {
 public:
  VTreeCustomData() = default;
  VTreeCustomData(const VTreeCustomData& other);
  VTreeCustomData& operator=(const VTreeCustomData&) = delete;
  ~VTreeCustomData();

  nexa::VValueBag* GetProperties() const { return fProperties; }
  nexa::VValueBag* GetOrMakeProperties();
  // Replaces the bag by a copy of the given one (none: dropped).
  void SetPropertiesCopy(const nexa::VValueBag* bag);
  bool GetTextProperty(const nexa::VString& name, nexa::VString& out) const;  // any kind as text
  nexa::sLONG GetLongProperty(const nexa::VString& name, nexa::sLONG absent = 0) const;
  double GetRealProperty(const nexa::VString& name) const;
  void SetTextProperty(const nexa::VString& name, const nexa::VString& value);
  void SetLongProperty(const nexa::VString& name, nexa::sLONG value);
  void SetRealProperty(const nexa::VString& name, double value);

 private:
  nexa::VValueBag* fProperties = nullptr;  // owned (retained)
};

// Item flag bits: first byte, then second byte shifted by 8.
enum : nexa::uWORD {
  kTreeItemFontDefined = 0x0001,
  kTreeItemStyleDefined = 0x0002,
  kTreeItemSizeDefined = 0x0004,
  kTreeItemSelectable = 0x0008,
  kTreeItemEditable = 0x0010,
  kTreeItemCollapsed = 0x0020,
  kTreeItemFakeParenthood = 0x0040,
  kTreeItemExclusiveExpandable = 0x0080,
  kTreeItemHideCollapseExpand = 0x0100,
  kTreeItemCollapseExpandOnFullItem = 0x0200,
  kTreeItemSelectOnCollapseExpand = 0x0400,
  kTreeItemLocalizedText = 0x0800,
  kTreeItemDefaultFlags = 0x0C28,
};

// Icon references: the high word the kind (0 'cicn', 1 'PICT', 2 picture library), the low word
// the number; false for no icon.
bool DecodeTreeIconReference(nexa::sLONG reference, nexa::sLONG* outKind, nexa::sLONG* outNumber);
// Makes the picture of an icon reference for a database (null when none); the program installs it.
using TreeIconMaker = nexa::VPicture* (*)(VQzDatabase* database, nexa::sLONG kind, nexa::sLONG number);
// Answers the maker it replaces.
TreeIconMaker SetTreeIconMaker(TreeIconMaker maker);
// The picture of an expand/collapse box number (null when none): up to 0xFFFF a 'cicn' of the
// database, else the kind in the high word as for icon references.
nexa::VPicture* MakeTreeBoxPicture(VQzDatabase* database, nexa::sLONG number);
// Resolves an item text that is a localization reference.
using TreeTextLocalizer = nexa::VString (*)(VQzDatabase* database, const nexa::VString& text);
void SetTreeTextLocalizer(TreeTextLocalizer localizer);

class VTreeItem : public VTreeCustomData, public nexa::VRefCountable {
 public:
  explicit VTreeItem(VQzDatabase* database = nullptr);
  VTreeItem(const nexa::VString& text, nexa::sLONG ref, nexa::sLONG iconRef = 0, void* userData = nullptr,
            VQzDatabase* database = nullptr);
  // Deep: a copy of the sub-list is attached; the copy is in no list.
  VTreeItem(const VTreeItem& source, VQzDatabase* database);

  void NotifyParentList(VTree* origin, VTreeItem* item, nexa::sLONG code, nexa::sLONG extra);
  bool GetTip(nexa::VString& out) const;
  bool GetAdditionalText(nexa::VString& out) const;
  // Shown beside the item and as its tip; they change no drawing of their own, so nothing is told.
  void SetTip(const nexa::VString& tip);
  void SetAdditionalText(const nexa::VString& text);

  const nexa::VString& GetTextRef() const { return fText; }
  void GetText(nexa::VString& out) const { out = fText; }
  void SetText(const nexa::VString& text);
  nexa::VString GetDisplayText() const;
  nexa::sLONG GetRef() const { return fRef; }
  void SetRef(nexa::sLONG ref) { fRef = ref; }
  nexa::sLONG GetColor() const { return fColor; }
  void SetColor(nexa::sLONG color);
  nexa::sLONG GetFont() const { return fFont; }
  void SetFont(nexa::sLONG font);  // -1 removes the item's own font
  nexa::sLONG GetStyle() const { return fStyle; }
  void SetStyle(nexa::sLONG style);
  nexa::sLONG GetFontSize() const { return fFontSize; }
  void SetFontSize(nexa::sLONG size);
  nexa::sLONG GetIconRef() const { return fIconRef; }
  void SetIconRef(nexa::sLONG reference, bool makePicture = true);
  nexa::sLONG GetSelectedIconRef() const { return fSelectedIconRef; }
  void SetSelectedIconRef(nexa::sLONG reference) { fSelectedIconRef = reference; }
  const nexa::VPicture* GetIconPicture() const { return fIconPicture.get(); }
  // A copy of the picture becomes the icon (none: no icon picture).
  void SetIconPicture(const nexa::VPicture* picture);
  void* GetUserData() const { return fUserData; }
  void SetUserData(void* data) { fUserData = data; }
  // The version of its object the item was last filled from; drawing ignores it.
  nexa::sLONG GetStamp() const { return fStamp; }
  void SetStamp(nexa::sLONG stamp) { fStamp = stamp; }
  nexa::sLONG GetUserValue() const { return fUserValue; }
  void SetUserValue(nexa::sLONG value) { fUserValue = value; }
  VQzDatabase* GetDatabase() const { return fDatabase; }

  nexa::uWORD GetFlags() const { return fFlags; }
  bool HasFlag(nexa::uWORD flag) const { return (fFlags & flag) != 0; }
  // Answers whether the bit changed.
  bool SetFlag(nexa::uWORD flag, bool on);
  bool IsSelectable() const { return HasFlag(kTreeItemSelectable); }
  void SetSelectable(bool on) { SetFlag(kTreeItemSelectable, on); }
  bool IsEnterable() const { return HasFlag(kTreeItemEditable); }
  void SetEnterable(bool on) { SetFlag(kTreeItemEditable, on); }
  bool IsCollapsed() const { return HasFlag(kTreeItemCollapsed); }
  bool IsTextLocalizable() const { return HasFlag(kTreeItemLocalizedText); }
  bool SetCollapsed(bool on) { return SetFlag(kTreeItemCollapsed, on); }
  bool IsFakeParenthood() const { return HasFlag(kTreeItemFakeParenthood); }
  bool IsExclusiveExpandable() const { return HasFlag(kTreeItemExclusiveExpandable); }
  void SetExclusiveExpandable(bool on) { SetFlag(kTreeItemExclusiveExpandable, on); }
  bool IsHideCollapseExpand() const { return HasFlag(kTreeItemHideCollapseExpand); }
  void SetHideCollapseExpand(bool on) { SetFlag(kTreeItemHideCollapseExpand, on); }
  bool IsCollapseExpandOnFullItem() const { return HasFlag(kTreeItemCollapseExpandOnFullItem); }
  void SetCollapseExpandOnFullItem(bool on) { SetFlag(kTreeItemCollapseExpandOnFullItem, on); }
  bool IsSelectOnCollapseExpand() const { return HasFlag(kTreeItemSelectOnCollapseExpand); }
  void SetSelectOnCollapseExpand(bool on) { SetFlag(kTreeItemSelectOnCollapseExpand, on); }

  VTree* GetParentTree() const { return fParentList; }
  VTree* RetainParentTree() const;
  // The item under which this one shows (the first parent item of its list), retained.
  VTreeItem* RetainParentItem() const;
  bool HasChildren() const;
  VTree* GetSubList() const { return fSubList; }
  // Empty or not.
  bool HasSubList() const { return fSubList != nullptr; }
  // Made (not language-owned) when missing, unless the item keeps its children elsewhere.
  VTree* RetainSubList();
  // False (nothing changed) for a list that contains this item at any depth.
  bool SetSubList(VTree* list);
  VTreeItem* RetainFirstChild() const;
  nexa::sLONG GetPositionInParent() const;
  VTreeItem* RetainNextSibling() const;
  void SortSubList(bool ascending, const nexa::VCollator* collator,
                   bool (*compare)(VTreeItem*, VTreeItem*, bool) = nullptr);

  // The stored form (lists/VTreeStorage.cpp).
  void SaveToBag(nexa::VValueBag& bag, IDisplayLink* link) const;
  void LoadFromBag(const nexa::VValueBag& bag);

 protected:
  ~VTreeItem() override;

 private:
  friend class VTree;
  void MakeIconPicture();
  void Changed() { NotifyParentList(nullptr, this, kTreeNotifyDataChanged, 0); }

  VTree* fParentList = nullptr;  // not retained
  VTree* fSubList = nullptr;     // retained
  VQzDatabase* fDatabase = nullptr;
  void* fUserData = nullptr;
  nexa::sLONG fUserValue = 0;
  nexa::sLONG fStamp = 0;
  nexa::VString fText;
  nexa::sLONG fColor = 0;
  nexa::sLONG fFont = 0;
  nexa::sLONG fStyle = 0;
  nexa::sLONG fFontSize = 0;
  nexa::sLONG fIconRef = 0;
  nexa::sLONG fSelectedIconRef = 0;
  nexa::sLONG fRef = 0;
  std::unique_ptr<nexa::VPicture> fIconPicture;
  nexa::uWORD fFlags = kTreeItemDefaultFlags;
};

// A function that draws an item's row in place of the view's own drawing.
class VTreeViewRowGeometry;
using TreeItemDrawer = void (*)(VTreeViewRowGeometry& row);

class VTree : public VTreeDisplayLinkManager,
              public VTreeSynchronizableData,
              public VTreeCustomData,
              public nexa::VRefCountable {
 public:
  // Numbered at once in the application's registry.
  explicit VTree(VQzDatabase* database = nullptr);
  // Deep copy, numbered anew: display properties, properties, system flag, item drawer, items.
  VTree(const VTree& source);
  VTree& operator=(const VTree&) = delete;

  void NotifyDisplayLinks(VTree* origin, VTreeItem* item, nexa::sLONG code, nexa::sLONG extra);
  VTreeItem* NewItemCopy(const VTreeItem* source);  // retained
  VTreeItem* NewItem();                              // retained
  void DataChanged() override { NotifyDisplayLinks(this, nullptr, kTreeNotifyDataChanged, 0); }

  void InsertItem(VTreeItem* item, nexa::sLONG position);
  VTreeItem* AddNewItem(const nexa::VString& text, nexa::sLONG ref, nexa::sLONG iconRef, void* userData,
                        nexa::sLONG position);  // retained
  VTreeItem* AddNewItemWithPascalText(const nexa::uBYTE* pascalText, nexa::sLONG ref, nexa::sLONG iconRef,
                                      void* userData, nexa::sLONG position);  // retained
  VTreeItem* NewItemAt(nexa::sLONG position);  // retained
  void RemoveItem(VTreeItem* item, bool release);
  void RemoveItemAt(nexa::sLONG position, bool release);
  // notify: 0 nothing, 1 codes 8 and 9, 2 code 9 only.
  void RemoveAllItems(bool deep, bool unlinkDisplays, bool detachFromParents, bool dropOwnReference,
                      nexa::sLONG notify);
  VTreeItem* RetainItemAt(nexa::sLONG position) const;
  // Not retained: valid while the list holds the item.
  VTreeItem* GetItemAt(nexa::sLONG position) const;
  nexa::sLONG IndexOfItem(const VTreeItem* item) const;
  bool HasItems() const { return !fItems.empty(); }
  nexa::sLONG GetItemCount() const { return nexa::sLONG(fItems.size()); }
  bool ContainsItem(const VTreeItem* item, bool deep) const;
  bool HasAncestorItem(const VTreeItem* item) const;
  VTreeItem* RetainParentItem(nexa::sLONG index) const;
  nexa::sLONG CountParentItems() const { return nexa::sLONG(fParentItems.size()); }
  void SortItems(bool ascending, const nexa::VCollator* collator, bool (*compare)(VTreeItem*, VTreeItem*, bool));
  void CopyItemsFrom(const VTree* source);
  void SetCurrentItem(VTreeItem* item);
  VTreeItem* RetainCurrentItem() const;
  void SetEditedItem(VTreeItem* item);
  VTreeItem* RetainEditedItem() const;
  nexa::sLONG GetCustomLong() const { return fCustomLong; }
  void SetCustomLong(nexa::sLONG value) { fCustomLong = value; }
  nexa::sLONG GetListRef() const { return fListRef; }
  nexa::VString GetDistantName() const;
  void SetDistantName(const nexa::VString& name);
  nexa::sLONG GetDistantID() const { return GetLongProperty(nexa::VString("DistantID")); }
  void SetDistantID(nexa::sLONG id) { SetLongProperty(nexa::VString("DistantID"), id); }
  VQzDatabase* GetDatabase() const { return fDatabase; }
  bool IsLanguageOwned() const { return fLanguageOwned; }
  // Takes one more reference on behalf of the language.
  void MakeLanguageOwned();
  // Gives that reference back (the list may go); the items stay.
  void DropLanguageOwnership();
  bool IsSystemList() const { return fSystem; }
  void SetSystemList(bool on) { fSystem = on; }
  TreeItemDrawer GetItemDrawer() const { return fItemDrawer; }
  void SetItemDrawer(TreeItemDrawer drawer) { fItemDrawer = drawer; }

  // The first item, at any depth, with the reference; the first top-level item whose text equals
  // the text as the language compares texts. Not retained.
  const VTreeItem* FindTreeItemByRef(nexa::sLONG ref) const;
  const VTreeItem* FindItemByText(const nexa::VString& text) const;
  // Appends an item with that text and reference.
  void AppendItem(const nexa::VString& text, nexa::sLONG ref);
  // -1 when the list was not made from a choice list of the database.
  nexa::sLONG GetChoiceListId() const { return fChoiceListId; }
  void SetChoiceListId(nexa::sLONG id) { fChoiceListId = id; }

  // The stored form (lists/VTreeStorage.cpp).
  void SaveToBag(nexa::VValueBag& bag, IDisplayLink* link) const;
  void LoadFromBag(const nexa::VValueBag& bag);

 protected:
  ~VTree() override;

 private:
  friend class VTreeItem;
  void AddParentItem(VTreeItem* item);
  void RemoveParentItem(VTreeItem* item);
  // The links of this list alone hear the change.
  void NotifyOwnLinks(VTreeItem* item, nexa::sLONG code, nexa::sLONG extra);
  // What emptying a list does once its items are gone.
  void FinishRemoveAll(bool unlinkDisplays, bool detachFromParents, bool dropOwnReference, nexa::sLONG notify);

  bool fLanguageOwned = false;
  bool fSystem = false;
  std::vector<VTreeItem*> fParentItems;  // not retained
  std::deque<VTreeItem*> fItems;         // each retained
  VQzDatabase* fDatabase = nullptr;
  VTreeItem* fEditedItem = nullptr;      // retained
  VTreeItem* fCurrentItem = nullptr;     // retained
  nexa::sLONG fCustomLong = 0;
  TreeItemDrawer fItemDrawer = nullptr;
  nexa::sLONG fListRef = 0;
  nexa::sLONG fChoiceListId = -1;
  VTreeCommands* fRegistry = nullptr;  // the registry that numbered it; not retained
  friend class VTreeCommands;
};

// The list of a number in the application's registry, retained; null for 0, -1 or an unknown
// number.
VTree* RetainTreeFromRef(nexa::sLONG ref, VQzDatabase* database = nullptr);

// Walks of a list's top-level items; the list must not change during the walk.
class VTreeItemIterator {
 public:
  explicit VTreeItemIterator(const VTree* list) : fList(list) {}
  // Not retained; null at the end.
  VTreeItem* Next();

 private:
  const VTree* fList;
  nexa::sLONG fNext = 1;
};

class VTreeItemReverseIterator {
 public:
  explicit VTreeItemReverseIterator(const VTree* list) : fList(list), fNext(list ? list->GetItemCount() : 0) {}
  VTreeItem* Next();

 private:
  const VTree* fList;
  nexa::sLONG fNext;
};
