#pragma once
// The window of a shown object library: a grid of cells (one per object) filtered by category
// and platform, the current object's name, category, comment and preview, and the edit actions
// its form's code runs through two native methods. The grid asks the window for its cells'
// texts, order and pictures, for the scrap and drag actions and for keys through the three
// interfaces below.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VAdvancedChooser.h"

namespace nexa {
class VScrap;
}
class VFormObject_Chooser;
class VObjectLibDoc;
class VObjectLibItem;

class IAdvancedChooserDataProvider {
 public:
  virtual const nexa::VString* GetItemCaption(VAdvancedChooser* chooser, VAdvancedChooserItem* cell) = 0;
  virtual void GetItemTip(nexa::VString& out, VAdvancedChooser* chooser, VAdvancedChooserItem* cell) = 0;
  virtual nexa::sLONG CompareItems(VAdvancedChooser* chooser, VAdvancedChooserItem* a, VAdvancedChooserItem* b) = 0;
  virtual void GetItemPicture(nexa::VPicture& out, VAdvancedChooser* chooser, VAdvancedChooserItem* cell,
                              nexa::sLONG width, nexa::sLONG height, bool& ok) = 0;
  virtual bool InvalidateItemPicture(VAdvancedChooser* chooser, VAdvancedChooserItem* cell) = 0;

 protected:
  ~IAdvancedChooserDataProvider() = default;
};

class IAdvancedChooserScrapDragInterface {
 public:
  virtual void PutItemsToScrap(VAdvancedChooser* chooser, const VChooserItems& cells, nexa::VScrap* scrap) = 0;
  virtual void GetDragPicture(VAdvancedChooser* chooser, const VChooserItems& cells, nexa::VPicture& out) = 0;
  virtual void GetAllowedActions(VAdvancedChooser*, const VChooserItems&, nexa::uLONG&) {}
  virtual void PasteFromScrap(VAdvancedChooser*, nexa::VScrap*) {}
  virtual void DeleteItems(VAdvancedChooser*, const VChooserItems&) {}
  virtual bool CanAcceptDrop(VAdvancedChooser*, nexa::VScrap*) { return false; }

 protected:
  ~IAdvancedChooserScrapDragInterface() = default;
};

class IAdvancedChooserUserInteractionInterface {
 public:
  // Whether the key was handled.
  virtual nexa::sLONG KeyDown(VAdvancedChooser*, nexa::uLONG /*keyCode*/, bool /*shift*/) { return 0; }

 protected:
  ~IAdvancedChooserUserInteractionInterface() = default;
};

// A cell of the grid: one object of the library.
class VObjectLibCell : public VAdvancedChooserItem {
 public:
  explicit VObjectLibCell(VObjectLibItem* item);
  ~VObjectLibCell() override;
  VObjectLibCell(const VObjectLibCell&) = delete;
  VObjectLibCell& operator=(const VObjectLibCell&) = delete;
  const nexa::VString* GetText() const override;
  VObjectLibItem* GetItem() const { return fItem; }
  nexa::VPicture picture;

 private:
  VObjectLibItem* fItem;  // retained
};

class VObjectLibWindowDelegate : public nexa::VObject,
                                 public IQzDialogDelegate,
                                 public IAdvancedChooserDataProvider,
                                 public IAdvancedChooserScrapDragInterface,
                                 public IAdvancedChooserUserInteractionInterface,
                                 private IChooserItemDelegate,
                                 private IChooserDragDelegate {
 public:
  explicit VObjectLibWindowDelegate(VObjectLibDoc* document);
  ~VObjectLibWindowDelegate() override = default;

  void FillChooser(VQzDialog* dialog, const nexa::VString& category);
  bool ShowCurrentItem(VQzDialog* dialog, nexa::sLONG index);
  void GetThumbnailSize(VQzDialog* dialog, nexa::sLONG& width, nexa::sLONG& height);
  void InvalidatePreviews();
  void RenameSelectedItem();
  // The delete keys and "b_C_Del": the selected cells removed after the developer confirms.
  void DeleteSelectedAfterConfirmation();
  // "copy_current_item", "cut_current_item", "clear_current_item", "paste_clipboard",
  // "rename_current_item"; any other text does nothing.
  void ExecuteAction(const nexa::VString& action);

  VObjectLibDoc* GetDocument() const { return fDocument; }
  VAdvancedChooser* GetChooser() const;
  VQzDialog* GetDialog() const { return fDialog; }
  // The cells shown, in the grid's order.
  const VChooserItems* GetCells() const;
  VChooserItems GetSelectedCells() const;

  // --- IQzDialogDelegate ---
  QZ_DIALOG_DELEGATE_LIFE_OVERRIDES;
  void TimerEvent(VQzDialog* dialog) override;
  void ObjectDataChanged(VQzDialog* dialog, VFormObject* object) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  bool HandleKeyDown(VQzDialog* dialog, nexa::VKeyEvent* event) override;
  // A modeless window's clicks come as mouse events: they are its objects' clicks.
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;

  // --- the grid's interfaces ---
  const nexa::VString* GetItemCaption(VAdvancedChooser* chooser, VAdvancedChooserItem* cell) override;
  void GetItemTip(nexa::VString& out, VAdvancedChooser* chooser, VAdvancedChooserItem* cell) override;
  nexa::sLONG CompareItems(VAdvancedChooser* chooser, VAdvancedChooserItem* a, VAdvancedChooserItem* b) override;
  void GetItemPicture(nexa::VPicture& out, VAdvancedChooser* chooser, VAdvancedChooserItem* cell, nexa::sLONG width,
                      nexa::sLONG height, bool& ok) override;
  bool InvalidateItemPicture(VAdvancedChooser* chooser, VAdvancedChooserItem* cell) override;
  void PutItemsToScrap(VAdvancedChooser* chooser, const VChooserItems& cells, nexa::VScrap* scrap) override;
  void GetDragPicture(VAdvancedChooser* chooser, const VChooserItems& cells, nexa::VPicture& out) override;
  void GetAllowedActions(VAdvancedChooser* chooser, const VChooserItems& cells, nexa::uLONG& bits) override;
  void PasteFromScrap(VAdvancedChooser* chooser, nexa::VScrap* scrap) override;
  void DeleteItems(VAdvancedChooser* chooser, const VChooserItems& cells) override;
  bool CanAcceptDrop(VAdvancedChooser* chooser, nexa::VScrap* scrap) override;
  nexa::sLONG KeyDown(VAdvancedChooser* chooser, nexa::uLONG keyCode, bool shift) override;

 private:
  // The chooser's own delegates, answered through the interfaces above (GetItemTip is both's).
  const nexa::VString* GetItemText(VAdvancedChooser* c, VAdvancedChooserItem* i) override { return GetItemCaption(c, i); }
  void PutItemsOnScrap(VAdvancedChooser* chooser, const VChooserItems& cells, nexa::sLONG argument) override;
  void GetEditCommandFlags(VAdvancedChooser* chooser, const VChooserItems& cells, nexa::uLONG& bits) override {
    GetAllowedActions(chooser, cells, bits);
  }
  void Paste(VAdvancedChooser* chooser, nexa::sLONG) override { PasteFromScrap(chooser, nullptr); }
  bool AcceptsDrop(VAdvancedChooser* chooser, nexa::VScrap* scrap) override { return CanAcceptDrop(chooser, scrap); }
  void Drop(VAdvancedChooser* chooser, nexa::VScrap* scrap) override { PasteFromScrap(chooser, scrap); }
  nexa::VString SelectedCategory(VQzDialog* dialog) const;

  VObjectLibDoc* fDocument;  // the document owns the window
  VFormObject_Chooser* fChooserObject = nullptr;
  VQzDialog* fDialog = nullptr;
};

// The window of the document (its form by the library's kind), opened; null when it cannot be.
VQzDialog* CreateObjectLibraryWindow(VObjectLibDoc& document);
// The libraries open their windows through CreateObjectLibraryWindow from now on.
void InstallObjectLibraryWindow();

// The clipboard kinds of the window.
extern const char* const kObjectLibraryScrapKind;  // the library the objects came from (a UUID)
