#pragma once
// The advanced chooser: a scrolling grid of items, each a picture with its text under it, from
// which the user picks one item or marks several. Its owner gives it the item vector and the
// delegates that supply texts, tips, the order and the edit and drag actions. The grid fills rows
// left to right (orientation 0) or columns top to bottom (any other orientation).
#include <vector>

#include "platform/fenestra/VFrame.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"

namespace nexa {
class VScrap;
}

class VAdvancedChooser;

class VAdvancedChooserItem : public nexa::VObject {
 public:
  VAdvancedChooserItem() = default;
  explicit VAdvancedChooserItem(const nexa::VString& text) : fText(text) {}
  // The item's own text and tip, used without an item delegate.
  virtual const nexa::VString* GetText() const { return fText.IsEmpty() ? nullptr : &fText; }
  virtual void GetTip(nexa::VString& out) const { out.Clear(); }
  // The picture drawn above the text in a cell of that side (thumbnails); none by default.
  virtual void GetPicture(nexa::VPicture& out, nexa::sLONG side) { (void)side; out.Clear(); }
  bool IsMarked() const { return fMark; }
  void SetMark(bool mark) { fMark = mark; }
  nexa::sLONG value = 0;

 private:
  nexa::VString fText;
  bool fMark = false;
};

using VChooserItems = std::vector<VAdvancedChooserItem*>;

class IChooserItemDelegate {
 public:
  virtual const nexa::VString* GetItemText(VAdvancedChooser*, VAdvancedChooserItem*) { return nullptr; }
  virtual void GetItemTip(nexa::VString& out, VAdvancedChooser*, VAdvancedChooserItem*) { out.Clear(); }
  // -1, 0 or 1.
  virtual nexa::sLONG CompareItems(VAdvancedChooser*, VAdvancedChooserItem*, VAdvancedChooserItem*) { return 0; }

 protected:
  ~IChooserItemDelegate() = default;
};

class IChooserDragDelegate {
 public:
  virtual void PutItemsOnScrap(VAdvancedChooser*, const VChooserItems&, nexa::sLONG /*argument*/) {}
  virtual void GetEditCommandFlags(VAdvancedChooser*, const VChooserItems&, nexa::uLONG& bits) { bits = 0; }
  virtual void Paste(VAdvancedChooser*, nexa::sLONG /*argument*/) {}
  virtual void DeleteItems(VAdvancedChooser*, const VChooserItems&) {}
  // Drops on the chooser: whether the drag's data is for it, and the dropped data.
  virtual bool AcceptsDrop(VAdvancedChooser*, nexa::VScrap*) { return false; }
  virtual void Drop(VAdvancedChooser*, nexa::VScrap*) {}

 protected:
  ~IChooserDragDelegate() = default;
};

// The grid, its current item and its drawing loop.
class _VChooser : public nexa::VUserFrame {
 public:
  _VChooser(nexa::sWORD cellWidth, nexa::sWORD cellHeight, VChooserItems* items);

  void SetItems(VChooserItems* items);
  VChooserItems* GetItems() const { return fItems; }
  void SetCellSize(nexa::sWORD width, nexa::sWORD height);
  nexa::sWORD GetCellWidth() const { return fCellWidth; }
  nexa::sWORD GetCellHeight() const { return fCellHeight; }
  void SetOrientation(nexa::sWORD orientation);
  // The visible part's size; with the virtual position, what the user sees.
  void SetFrameSize(nexa::sLONG width, nexa::sLONG height);
  nexa::sLONG GetFrameWidth() const { return fFrameWidth; }
  // Orientation 0: lines and items per line; else items per column and columns.
  void GetGridSize(nexa::sLONG& outLines, nexa::sLONG& outPerLine) const;
  // The item under a point of the scrolled grid; -1 for none.
  nexa::sLONG ItemIndexAt(nexa::sLONG x, nexa::sLONG y) const;
  void SelectIndex(nexa::sLONG index, bool scrollIntoView);
  void SelectItem(VAdvancedChooserItem* item, bool scrollIntoView);
  nexa::sLONG GetSelectedIndex() const { return fCurrent; }
  VAdvancedChooserItem* GetSelectedItem() const;
  void SetBackground(bool transparent, const nexa::VColor& color);
  void UpdateVirtualSize();
  nexa::sLONG GetVirtualWidth() const { return fVirtualWidth; }
  nexa::sLONG GetVirtualHeight() const { return fVirtualHeight; }
  nexa::sLONG GetVirtualX() const { return fVirtualX; }
  nexa::sLONG GetVirtualY() const { return fVirtualY; }
  void ScrollToVirtual(nexa::sLONG x, nexa::sLONG y);
  nexa::sLONG CountItems() const { return fItems ? nexa::sLONG(fItems->size()) : 0; }

  void DoDraw(nexa::VGraphicContext* gc, const nexa::VRect& updateRect) override;
  virtual void DrawItem(nexa::VGraphicContext* gc, const nexa::VRect& cell, VAdvancedChooserItem* item, bool current);

 protected:
  ~_VChooser() override = default;
  void Redraw();

  nexa::sWORD fOrientation = 0;
  nexa::sWORD fCellWidth, fCellHeight;
  nexa::sLONG fCurrent = 0;
  bool fAllowNoCurrent = false;
  VChooserItems* fItems = nullptr;  // the owner's
  bool fTransparent = false;
  nexa::VColor fBackground{255, 255, 255};
  nexa::sLONG fFrameWidth = 100, fFrameHeight = 100;
  nexa::sLONG fVirtualWidth = 100, fVirtualHeight = 100;
  nexa::sLONG fVirtualX = 0, fVirtualY = 0;
};

class VAdvancedChooser : public _VChooser {
 public:
  VAdvancedChooser(nexa::sWORD cellWidth, nexa::sWORD cellHeight, VChooserItems* items, bool allowNoCurrent);

  // 1 list rows (the cells as wide as the frame, 64 high), 2 icons, 3 a custom layout.
  void SetDisplayMode(nexa::sWORD mode);
  nexa::sWORD GetDisplayMode() const { return fDisplayMode; }
  // The cell size of the icons mode.
  void SetDefaultCellSize(nexa::sWORD width, nexa::sWORD height);
  // The room kept free around each cell's content, and a flag its owner passes as read.
  void SetSpacing(nexa::sLONG spacing);
  nexa::sLONG GetSpacing() const { return fSpacing; }
  void SetFlag(bool flag) { fFlag = flag; }
  bool GetFlag() const { return fFlag; }
  // Cells drawn on a picture (the second one under the current and marked items), the item's
  // picture in the first rectangle and its text in the second (both within the cell, empty for
  // the defaults); the cell is the size plus the extra room. Switches to the custom layout.
  void SetPictureCells(nexa::sWORD width, nexa::sWORD height, const nexa::VPicture& picture,
                       const nexa::VPicture& secondPicture, const nexa::VRect& pictureRect, const nexa::VRect& textRect,
                       nexa::sWORD extraWidth, nexa::sWORD extraHeight);
  const nexa::VPicture& GetCellPicture() const { return fCellPicture; }
  const nexa::VPicture& GetSecondCellPicture() const { return fSecondCellPicture; }
  // Set while the chooser sits in a window of its owner.
  void SetAttached(bool attached) { fAttached = attached; }
  bool IsAttached() const { return fAttached; }
  IChooserDragDelegate* GetDragDelegate() const { return fDragDelegate; }
  void SetMultipleSelection(bool allowed) { fMultipleAllowed = allowed; }
  void SetItemDelegate(IChooserItemDelegate* delegate) { fItemDelegate = delegate; }
  void SetDragDelegate(IChooserDragDelegate* delegate) { fDragDelegate = delegate; }
  void SetShown(bool shown) { fShown = shown; }

  // --- the user ---
  // A press: the item under the point becomes current; shift extends the marks from the anchor,
  // control toggles one item (with multiple selection allowed).
  void Click(nexa::sLONG x, nexa::sLONG y, bool shift, bool control);
  // Tab, arrows, 33 and 34 move the current item; true when the key was the chooser's.
  bool KeyDown(nexa::uLONG keyCode, bool shift);
  void MouseMoved(nexa::sLONG x, nexa::sLONG y);
  void MouseLeft();
  // The owner's idle pass: a tip shows for the item under the mouse (ticks).
  void Idle(nexa::uLONG now);
  const nexa::VString& GetShownTip() const { return fShownTip; }
  bool DoMouseDown(const nexa::VPoint& pos, nexa::VMouseEvent* event) override;
  bool DoKeyDown(nexa::VKeyEvent* event) override;

  // --- marks ---
  void MarkItem(VAdvancedChooserItem* item, bool extend);
  void ClearMarks();
  nexa::sLONG CollectMarkedItems(VChooserItems& out) const;
  bool HasSelectionChanged();
  nexa::sLONG GetFirstMarked() const { return fFirst; }
  nexa::sLONG GetLastMarked() const { return fLast; }
  nexa::sLONG GetAnchor() const { return fAnchor; }
  nexa::sLONG GetMarkedCount() const { return fCount; }

  // --- edit commands (false: not the chooser's) ---
  bool DoCopy(nexa::sLONG argument);
  bool DoCut(nexa::sLONG argument);
  bool DoClear();
  bool DoPaste(nexa::sLONG argument);
  bool DoSelectAll();
  bool GetEditCommandFlags(nexa::uLONG& bits);

  // Takes the item out of the vector (destroying it when asked); the current index and the marks
  // follow, so they never name an item that is gone or another one.
  void RemoveItem(VAdvancedChooserItem* item, bool destroy);
  // A stable sort by the item delegate's order.
  void SortItems();

  void DrawItem(nexa::VGraphicContext* gc, const nexa::VRect& cell, VAdvancedChooserItem* item, bool current) override;

 private:
  ~VAdvancedChooser() override = default;
  void MarkRange(nexa::sLONG from, nexa::sLONG to, bool mark);
  void DrawPictureCell(nexa::VGraphicContext* gc, const nexa::VRect& cell, VAdvancedChooserItem* item, bool current);
  void RecountMarks();
  nexa::sLONG IndexOf(const VAdvancedChooserItem* item) const;

  nexa::sWORD fDisplayMode = 0;
  nexa::sWORD fDefaultCellWidth, fDefaultCellHeight;
  bool fShown = false;
  bool fMultipleAllowed = false;
  nexa::sLONG fFirst = 0, fLast = 0, fAnchor = 0, fCount = 0;
  nexa::sLONG fSavedFirst = 0, fSavedLast = 0, fSavedCount = 0;
  nexa::sLONG fHovered = -1;
  bool fTipsEnabled = true;
  bool fTipPending = false;
  nexa::uLONG fLastIdle = 0;
  nexa::VString fShownTip;
  IChooserItemDelegate* fItemDelegate = nullptr;
  IChooserDragDelegate* fDragDelegate = nullptr;
  nexa::sLONG fSpacing = 0;
  bool fFlag = false;
  bool fAttached = false;
  nexa::VPicture fCellPicture, fSecondCellPicture;
  nexa::VRect fPictureRect, fTextRect;
};
