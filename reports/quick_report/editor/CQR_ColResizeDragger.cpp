#include "reports/quick_report/editor/CQR_ColResizeDragger.h"

#include <algorithm>

#include "reports/quick_report/editor/CQR_BuilderListView.h"
#include "reports/quick_report/editor/CQR_BuilderXView.h"

using namespace nexa;

CQR_ColResizeDragger::CQR_ColResizeDragger(CQR_BuilderListView* view, CQR_BuilderPlugin* plugin, const oldbox::VClic& click)
    : oldbox::VDragger(view, click), fListView(view), fPlugin(plugin), fTrackX(click.GetX()), fTrackY(click.GetY()),
      fStartX(click.GetX()), fStartY(click.GetY()) {}

CQR_ColResizeDragger::CQR_ColResizeDragger(CQR_BuilderXView* view, CQR_BuilderPlugin* plugin, const oldbox::VClic& click)
    : oldbox::VDragger(view, click), fXView(view), fPlugin(plugin), fTrackX(click.GetX()), fTrackY(click.GetY()),
      fStartX(click.GetX()), fStartY(click.GetY()) {}

CQR_BuilderView* CQR_ColResizeDragger::View() const {
  return fListView ? static_cast<CQR_BuilderView*>(fListView) : static_cast<CQR_BuilderView*>(fXView);
}

sLONG CQR_ColResizeDragger::NewWidth(sLONG startWidth, sLONG dx, sLONG dy) {
  // Far off vertically the column keeps its width while the button is held.
  if (dy < -19 || dy > 19) return startWidth;
  return std::max<sLONG>(10, startWidth + dx);
}

void CQR_ColResizeDragger::Start() {
  // The points are the view's contents coordinates already (the click's scroll included).
  sLONG code = 0, column = -1;
  if (fListView) {
    sLONG line = -1;
    code = fListView->GetGrid().HitTest(fStartX, fStartY - fListView->GetRulerHeight(), column, line);
  } else {
    sLONG index = -1;
    code = fXView->HitTestCell(fStartX, fStartY - fXView->GetRulerHeight(), index);
    column = index < 0 ? -1 : index % 3;
  }
  // On a left edge the column before is resized; there is none before the first.
  fColumn = code == 2 ? column - 1 : column;
  fStartWidth = fAppliedWidth = fColumn >= 0 ? View()->GetColumnWidth(fColumn) : 0;
}

void CQR_ColResizeDragger::Track(sLONG dx, sLONG dy) {
  fTrackX += dx;
  fTrackY += dy;
  if (fColumn < 0) return;
  const sLONG width = NewWidth(fStartWidth, fTrackX - fStartX, fTrackY - fStartY);
  if (width == fAppliedWidth) return;
  fAppliedWidth = width;
  View()->SetColumnWidth(fColumn, width);
  View()->Invalidate(2);
}

void CQR_ColResizeDragger::BeginDrag(oldbox::DragDropInfo&) { Start(); }

void CQR_ColResizeDragger::TrackTo(oldbox::VFrame*, oldbox::VFrame*, sLONG dx, sLONG dy, oldbox::DragDropInfo&) {
  Track(dx, dy);
}

void CQR_ColResizeDragger::EndDrag(oldbox::VFrame*, oldbox::DragDropInfo&) {}

void CQR_ColResizeDragger::AutoScroll(sLONG dx, sLONG dy) {
  sLONG beforeX = 0, beforeY = 0, afterX = 0, afterY = 0;
  View()->GetScrollPosition(beforeX, beforeY);
  oldbox::VDragger::AutoScroll(dx, dy);
  View()->GetScrollPosition(afterX, afterY);
  // The width follows the contents as they scroll under the pointer.
  Track(afterX - beforeX, afterY - beforeY);
}
