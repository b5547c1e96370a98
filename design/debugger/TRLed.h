#pragma once
// The CPU gauge of one process in the process monitor: a column of segments lit in proportion to
// the process's share of the CPU every process used over the last sampling, a peak segment that
// falls back after ten drawings, and the share in per cent; "CPU Usage" shows as its tool tip.
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VFrame.h"

class TRLed : public oldbox::VFrame {
 public:
  TRLed(oldbox::VView* parent, oldbox::sLONG processIndex);
  ~TRLed() override;

  void Draw(oldbox::VPainter& painter) override;
  bool MouseDown(oldbox::VClic& click) override;
  void UpdateCursor(oldbox::VClic& click) override;
  void Idle(bool mouseDown) override;
  void MouseLeave() override;
  // Mode 2 draws again at once; any other mode two ticks later.
  virtual void MarkForRefresh(oldbox::sLONG mode);

  // The process's CPU rate of the last sampling (run-time ticks per second).
  void SetValue(oldbox::sLONG value) { fValue = value; }
  oldbox::sLONG GetValue() const { return fValue; }
  oldbox::sLONG GetPeak() const { return fPeak; }
  oldbox::sLONG GetTipState() const { return fTipState; }
  // What the last drawing showed.
  oldbox::sLONG GetSegmentCount() const { return fSegments; }
  oldbox::sLONG GetLitSegments() const { return fLit; }
  const oldbox::VStr<255>& GetPercentText() const { return fPercent; }

  // Segments of a gauge h pixels high.
  static oldbox::sLONG SegmentsForHeight(oldbox::sLONG h) { return h - 20 > 2 ? (h - 23) / 4 + 1 : 0; }

 private:
  void DrawSegments(oldbox::VPainter& painter, oldbox::sLONG count);

  oldbox::VStr<255> fTip;
  oldbox::VStr<255> fLabel;
  oldbox::VStr<255> fPercent;
  oldbox::sLONG fProcessIndex;
  oldbox::sLONG fValue = 0;
  oldbox::uLONG fRedrawTime = 0;
  oldbox::uBYTE fRefreshMark = 0;
  oldbox::uLONG fTipStart = 0;
  oldbox::uBYTE fTipState = 0;
  oldbox::sLONG fClickX = 0;
  oldbox::sLONG fPeak = 0;
  oldbox::sLONG fPeakAge = 0;
  oldbox::sLONG fSegments = 0;
  oldbox::sLONG fLit = -1;
};
