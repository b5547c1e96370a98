#pragma once
// Moves a tool bar between the sides of its dock view: draws the bar's outline while the mouse
// moves, in the shape the zone under the mouse asks for (a row over a zone wider than high, a
// column over the others, the floating shape outside all zones), and tells which zone it ended
// in (0 for none: the bar floats).
#include <vector>

#include "legacy/toolbox/dragdrop/VDragger.h"
#include "legacy/toolbox/graphics/VShape.h"

namespace oldbox {

class VDockView;
class VToolBar;

class VToolbarDragger : public VDragger {
 public:
  VToolbarDragger(VDockView* dock, const VClic& click, VToolBar* bar);
  ~VToolbarDragger() override;

  void BeginDrag(DragDropInfo& info) override;
  void TrackTo(VFrame* previous, VFrame* target, sLONG dx, sLONG dy, DragDropInfo& info) override;
  void EndDrag(VFrame* target, DragDropInfo& info) override;
  void DrawFeedback(bool hiding) override;

  void SetOutlines(const VRect& floating, const VRect& horizontal, const VRect& vertical);
  const VRect& GetFloatingOutline() const { return fFloatingOutline; }
  const VRect& GetHorizontalOutline() const { return fHorizontalOutline; }
  const VRect& GetVerticalOutline() const { return fVerticalOutline; }
  const VRect& GetOutline() const { return fOutline; }
  void AddZone(const VRect& zone) { fZones.push_back(zone); }
  uBYTE GetCurrentZone() const { return fCurrentZone; }
  void SetCurrentZone(uBYTE index) { fCurrentZone = index; }
  // The pen width of the last outline drawn (1 over a zone, 4 outside all zones).
  double GetLastPenWidth() const { return fLastPenWidth; }

  // Tracks the mouse from the bar's own side until the button is released.
  void Run(uBYTE startSide);
  // The side the drag ended at (0 floating) and where the bar goes: in the dock view's
  // coordinates at a side, on the screen when floating.
  uBYTE GetResult(sLONG& x, sLONG& y) const;

 private:
  VDockView* fDock;
  VToolBar* fBar;
  VRect fOutline;
  VRect fFloatingOutline, fHorizontalOutline, fVerticalOutline;
  std::vector<VRect> fZones;
  uBYTE fCurrentZone = 0;
  double fLastPenWidth = 0;
};

}  // namespace oldbox
