#pragma once
// The item pane of the import and export dialogs as the legacy view of their plug-in area
// ("ImportView", "ExportView"): a header band of raised boxes, one per item of the run, each as
// wide as its column, over the rows of the record preview. What the mouse and the keys do on it
// goes to the pane's items (data/IE_PlugIn.h), which change the run's settings; the dialog then
// shows the formats and the OK button for the new state.
#include <memory>

#include "legacy/toolbox/docking/VPlugIn.h"
#include "platform/fundus/VString.h"

class ImportExportDelegate;
class IE_ItemView;
class IE_PlugIn;
class IE_SplitFrameDragger;

namespace oldbox {
class VKeySwitch;
}

// Where a point of an item box of that width falls: 0 its left edge, 1 its right edge, 2 its
// name, 3 its pop-up triangle, 4 elsewhere.
int IE_ItemHitZone(oldbox::sLONG x, oldbox::sLONG y, oldbox::sLONG width, oldbox::sLONG nameHeight);

class IE_PaneView : public oldbox::VPlugIn {
 public:
  IE_PaneView(ImportExportDelegate* delegate, const oldbox::VString& name, oldbox::VAreaRecord* area);
  ~IE_PaneView() override;

  void Draw(oldbox::VPainter& painter) override;
  bool DispatchClick(oldbox::VClic& click) override;
  void DispatchWheel(oldbox::VClic& click) override;
  oldbox::sLONG KeyDown(oldbox::VKeySwitch& key) override;
  // The mouse over the view: the cursor of the zone under it, an item's name with its length in
  // a tip over its name or body.
  void MouseMove(oldbox::VClic& click) override;
  void UpdateCursor(oldbox::VClic& click) override;
  void MouseLeave() override;
  void Hover(oldbox::sLONG x, oldbox::sLONG y);

  // A press and a release at points of the view: on an item's edge a drag of that edge (applied
  // at the release), on its body a selection (Shift extends it, Control toggles the item), on its
  // length box the box takes the keys typed; in the preview every item is deselected. A plain
  // press held still on an item's name or body, like one on its triangle, offers what the item
  // stands for.
  void Press(oldbox::sLONG x, oldbox::sLONG y, bool shift, bool control);
  void Release(oldbox::sLONG x, oldbox::sLONG y);
  // A right press on an item: the formats of its column to choose from (export).
  void RightPress(oldbox::sLONG x, oldbox::sLONG y);
  // Keys: forward delete removes the selected items; digits, Backspace and Return edit the
  // focused length box.
  bool Key(oldbox::sWORD code, oldbox::UniChar character);
  // Drawn again at the next update.
  void Refresh();
  // The dialog lets the view go (the view then draws nothing of it).
  void Forget() { fDelegate = nullptr; }
  // The pane frees that item: the view keeps nothing pointing at it.
  void ItemGoing(const IE_ItemView* item);

  oldbox::sLONG GetBandHeight() const;
  oldbox::sLONG GetRowHeight() const { return fRowHeight; }
  const IE_ItemView* GetEditedItem() const { return fEdited; }
  oldbox::sLONG GetScrollX() const { return fScrollX; }

 private:
  IE_PlugIn* Pane() const;
  // The button stays down on the item pressed, the mouse where it was, for the time a hold takes.
  bool IsHeldStill(IE_ItemView* item);
  // The item whose box holds that x of the view, null for none.
  IE_ItemView* ItemAt(oldbox::sLONG x) const;
  void DrawItem(oldbox::VPainter& painter, const IE_ItemView& item, bool last);
  void DrawPreview(oldbox::VPainter& painter);
  void Edited();
  void CommitLength();
  // Scrolled sideways so that the current item shows.
  void KeepCurrentItemShown();
  void ShowNameTip(const IE_ItemView& item);
  void HideNameTip();

  ImportExportDelegate* fDelegate;  // not owned; outlives the view unless it forgets it first
  std::unique_ptr<IE_SplitFrameDragger> fDragger;
  oldbox::sLONG fPressX = 0;
  oldbox::sLONG fScreenX = 0, fScreenY = 0;  // of the last press, for the pop-ups
  IE_ItemView* fSplitOnDrag = nullptr;  // fixed-length import: a press on a body splits when dragged
  IE_ItemView* fEdited = nullptr;       // the item whose length box takes the keys
  const IE_ItemView* fTipItem = nullptr;  // whose name the tip shows
  const IE_ItemView* fPressedItem = nullptr;  // shows no tip until the mouse leaves it
  nexa::VString fEditText;
  oldbox::sLONG fLineHeight = 12;  // of the names' font
  oldbox::sLONG fRowHeight = 15;   // of the preview's font
  oldbox::sLONG fTopRow = 0;
  oldbox::sLONG fScrollX = 0;  // the band and the rows scroll sideways together
};
