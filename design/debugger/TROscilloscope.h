#pragma once
// The activity graph of one process in the process monitor: its CPU rate (run-time ticks per
// second) and its state, second by second, in a ring of 1024 samples that the pane feeds; a drag
// over it shows, in a floating label, the state the process was in at that moment.
#include <memory>
#include <vector>

#include "legacy/toolbox/dragdrop/VDragger.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {
class VOffscreenPainter;
}

class TROscilloscope : public oldbox::VFrame {
 public:
  static constexpr oldbox::sLONG kRingSize = 1024;

  TROscilloscope(oldbox::VView* parent, oldbox::sLONG processIndex);
  ~TROscilloscope() override;

  void Draw(oldbox::VPainter& painter) override;
  bool MouseDown(oldbox::VClic& click) override;
  bool TracksStillDown() const override { return true; }
  void MouseStillDown(oldbox::VClic& click) override;
  virtual void MarkForRefresh(oldbox::sLONG mode);

  // One sample at the next ring position (after 1024 comes 1).
  void AddSample(oldbox::sLONG state, oldbox::sLONG rate);
  oldbox::sLONG GetRingPosition() const { return fRing; }
  oldbox::sLONG CountSamples() const { return oldbox::sLONG(fStates.size()); }
  // 1-based positions of the ring; 0 outside.
  oldbox::sLONG GetStateAt(oldbox::sLONG position) const;
  oldbox::sLONG GetRateAt(oldbox::sLONG position) const;
  oldbox::sLONG GetLastRate() const;
  oldbox::sLONG GetPreviousTime() const { return fPreviousTime; }
  void SetPreviousTime(oldbox::sLONG ticks) {
    fPreviousTime = ticks;
    fTimed = true;
  }
  // Ticks a second since the previous reading; 0 for the first, whose total is not this period's.
  oldbox::sLONG RateSince(oldbox::sLONG ticks, oldbox::sLONG seconds) const {
    return fTimed ? (ticks - fPreviousTime) / seconds : 0;
  }
  oldbox::sLONG GetProcessIndex() const { return fProcessIndex; }
  // The state the graph shows at x (the cursor line's), 7 where it has no sample.
  oldbox::sLONG GetStateAtX(oldbox::sLONG x) const;
  // Runs the drag label from the click until the button is up.
  void TrackStates(const oldbox::VClic& click);

  // A rate drawn in pixels: 30 for a process that ran the whole second.
  static oldbox::sLONG LevelOfRate(oldbox::sLONG rate) { return rate * 30 / 60; }

 private:
  void DrawGrid(oldbox::VPainter& painter);
  void DrawTrace(oldbox::VPainter& painter, oldbox::sLONG markerLevel);
  void DrawStateBand(oldbox::VPainter& painter);
  // The ring's positions from the sample before the newest back to the oldest.
  template <class Visit>
  void WalkBack(oldbox::sLONG secondStop, Visit visit) const;

  std::vector<oldbox::sWORD> fStates;
  std::vector<oldbox::sLONG> fRates;
  oldbox::sLONG fPreviousTime = 0;
  bool fTimed = false;
  oldbox::sLONG fRing = 0;
  oldbox::sLONG fProcessIndex;
  oldbox::sLONG fGridPhase = 0;
  oldbox::uBYTE fMouseState = 0;
  oldbox::uBYTE fRefreshMark = 0;
  oldbox::sLONG fClickX = 0;
  oldbox::sLONG fBandColour = 0;
  oldbox::VOval fMarker{0, 0, 4, 4};
};

// The floating label of a drag over a graph: the state under the cursor line, in a box that
// keeps the pixels it covers and gives them back as it moves.
class TRItemDragger : public oldbox::VDragger {
 public:
  TRItemDragger(TROscilloscope* graph, const oldbox::VClic& click);
  ~TRItemDragger() override;

  void BeginDrag(oldbox::DragDropInfo& info) override;
  void TrackTo(oldbox::VFrame* previous, oldbox::VFrame* target, oldbox::sLONG dx, oldbox::sLONG dy,
               oldbox::DragDropInfo& info) override;
  void EndDrag(oldbox::VFrame* target, oldbox::DragDropInfo& info) override;
  // One horizontal move of the pointer (what TrackTo does).
  void MoveBy(oldbox::sLONG dx);
  oldbox::sLONG GetCurrentX() const { return fCurrentX; }
  const oldbox::VStr<255>& GetLabel() const { return fLabel; }

 private:
  void ShowFeedback(bool show);

  TROscilloscope* fGraph;
  oldbox::sLONG fCurrentX, fAccumulatedX, fClickY;
  oldbox::VStr<255> fLabel;
  oldbox::VRect fLabelRect;
  std::unique_ptr<oldbox::VOffscreenPainter> fSaved;
  bool fShown = false;
};
