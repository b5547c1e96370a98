#pragma once
// The chooser of the program's own dialogs inside a form: the advanced chooser's grid of cells in
// a scrolling host, laid out from the object's display format. The user selects items, uses the
// edit commands and drops on it; the object raises the click (4), double click (13) and selection
// change (31) events. The dialog that shows the form fills the chooser's items.
//
// Display format: "kind;cell width;cell height;spacing;flag" for plain cells (kind 0), with kind
// 1 (picture cells) followed by ";picture;second picture;left;top;right;bottom;left;top;right;
// bottom;extra width;extra height": the two pictures of the cells, the rectangles of the item's
// picture and of its text within a cell, and the room added to the cell size.
#include "forms/objects/controls/VFormFrame_Base.h"
#include "ui/dialogs/VAdvancedChooser.h"

class VFormObject_Chooser;

// The hosted frame of the chooser: it owns the chooser view and the items it shows.
class VAdvancedChooserScroller : public VHostedFrame {
 public:
  VAdvancedChooserScroller();
  ~VAdvancedChooserScroller() override;
  VAdvancedChooserScroller(const VAdvancedChooserScroller&) = delete;
  VAdvancedChooserScroller& operator=(const VAdvancedChooserScroller&) = delete;

  VAdvancedChooser* GetChooser() const { return fChooser; }
  // Taken over: the scroller deletes its items.
  void AddItem(VAdvancedChooserItem* item);
  void DeleteItems();
  VChooserItems& GetItems() { return fItems; }

  // --- VHostedFrame ---
  void SetBounds(const nexa::VRect& bounds) override;
  const nexa::VRect& GetBounds() const override { return fBounds; }
  void Draw(nexa::VGraphicContext* context, bool printing) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseMoved(const VFormPoint& point) override;
  bool ScrollWheel(const VFormWheelEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;

 private:
  nexa::VRect fBounds;
  VChooserItems fItems;
  VAdvancedChooser* fChooser;  // one reference
};

class VFormObject_Chooser : public VFormFrame_Base {
 public:
  VFormObject_Chooser(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);

  VAdvancedChooser* GetChooser() const { return fChooser; }
  VAdvancedChooserScroller* GetScroller() const { return fScroller; }
  // The view, once: a scroller at the object's place whose chooser shows plain 64 by 64 cells.
  void CreateView();
  // The display format laid on the chooser, when it changed since it was last laid.
  void ApplyConfiguration();
  void ApplyColors();
  // The object's back colour; true when it is transparent (the colour stays white).
  bool GetBackColor(nexa::VColor& outColor) const;

  // --- VFormObject ---
  void SetFormat(const nexa::VString& text, nexa::sLONG mode) override;
  void SetScrollBars(nexa::sLONG horizontal, nexa::sLONG vertical, nexa::sLONG mode) override;
  bool Undo() override { return true; }
  bool Redo() override { return true; }
  bool Cut() override;
  bool Copy() override;
  bool Paste() override;
  bool Clear() override;
  bool SelectAll() override;
  void Idle() override;
  void MouseDown(const VFormMouseEvent& event) override;
  bool MouseWheel(const VFormWheelEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  void Attach(nexa::sLONG mode) override;
  void Detach(nexa::sLONG mode) override;
  bool Update(bool force) override;
  void BoundsChanged(const nexa::VRect& before, const nexa::VRect& after) override;
  void GetEditCommandStates(uint8_t* states, bool* outUseDefaults) override;
  bool CanTakeFocus(nexa::sLONG) const override { return true; }
  void DrawFocus(nexa::VGraphicContext* context) override;
  // Drops go to the chooser's drag delegate when it has one.
  bool DoCanAcceptDrag(nexa::VScrap* drag, bool fromSameProcess) override;
  void DoDragEnter(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;
  void DoDragOver(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;
  void DoReceiveDrag(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;

 private:
  IChooserDragDelegate* DropHandler() const { return fChooser ? fChooser->GetDragDelegate() : nullptr; }
  // Move when the drag allows it, else copy, else none.
  static nexa::sLONG ReducedEffect(nexa::sLONG allowed);
  void PlaceView();
  // The tip the chooser found for the cell under the mouse, shown over the object; the one this
  // object showed closed when the chooser has none.
  void ShowIdleTip();

  nexa::VRect fPlacedBounds;
  nexa::VString fTipShown;
  VAdvancedChooser* fChooser = nullptr;            // the scroller's
  VAdvancedChooserScroller* fScroller = nullptr;   // the host's frame
  bool fConfigurationPending = true;               // the first attach lays the format
};

// Makes the form's factory build choosers for the dialogs' chooser objects.
void InstallChooserObjects();
