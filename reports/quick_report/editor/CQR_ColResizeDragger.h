#pragma once
// Resizes a column of an editor view live while the button is held on its edge. Dragging more
// than 19 pixels away vertically gives the column its starting width back while the button is
// still held; a column is never narrower than 10 pixels.
#include "legacy/toolbox/dragdrop/VDragger.h"

class CQR_BuilderView;
class CQR_BuilderListView;
class CQR_BuilderXView;
class CQR_BuilderPlugin;

class CQR_ColResizeDragger : public oldbox::VDragger {
 public:
  CQR_ColResizeDragger(CQR_BuilderListView* view, CQR_BuilderPlugin* plugin, const oldbox::VClic& click);
  CQR_ColResizeDragger(CQR_BuilderXView* view, CQR_BuilderPlugin* plugin, const oldbox::VClic& click);

  void BeginDrag(oldbox::DragDropInfo& info) override;
  void TrackTo(oldbox::VFrame* previous, oldbox::VFrame* target, nexa::sLONG dx, nexa::sLONG dy,
               oldbox::DragDropInfo& info) override;
  void EndDrag(oldbox::VFrame* target, oldbox::DragDropInfo& info) override;
  void AutoScroll(nexa::sLONG dx, nexa::sLONG dy) override;

  // What the tracking loop does, callable one step at a time.
  void Start();
  void Track(nexa::sLONG dx, nexa::sLONG dy);
  nexa::sLONG GetColumn() const { return fColumn; }
  nexa::sLONG GetAppliedWidth() const { return fAppliedWidth; }
  // The width for a mouse moved (dx, dy) since the press.
  static nexa::sLONG NewWidth(nexa::sLONG startWidth, nexa::sLONG dx, nexa::sLONG dy);

 private:
  CQR_BuilderView* View() const;

  CQR_BuilderListView* fListView = nullptr;
  CQR_BuilderXView* fXView = nullptr;
  CQR_BuilderPlugin* fPlugin;
  nexa::sLONG fTrackX, fTrackY, fStartX, fStartY;
  nexa::sLONG fColumn = -1, fAppliedWidth = 0, fStartWidth = 0;
};
