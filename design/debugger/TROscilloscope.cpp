#include "design/debugger/TROscilloscope.h"

#include <algorithm>

#include "design/debugger/TRProcessStates.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VView.h"

using oldbox::sLONG;

namespace {

constexpr sLONG kGridStep = 6, kRightMargin = 9, kGraphFrame = 18, kGraphBack = 10, kTraceBase = 13;
constexpr sLONG kLabelWidth = 200, kLabelHeight = 20;

// The colour of a state of process n in the band; a state without one keeps the previous colour.
sLONG BandColour(sLONG state, sLONG n, sLONG previous) {
  const TRStateLook look = LookOfProcessState(state, IsMonitoredProcessAborted(n), n <= CountMonitoredProcesses());
  return look.colour < 0 ? previous : look.colour;
}

}  // namespace

TROscilloscope::TROscilloscope(oldbox::VView* parent, sLONG processIndex)
    : VFrame(parent, 0, 0, MonitorFigures().graphWidth, 50), fProcessIndex(processIndex) {}

TROscilloscope::~TROscilloscope() = default;

void TROscilloscope::AddSample(sLONG state, sLONG rate) {
  fRing = fRing >= kRingSize ? 1 : fRing + 1;
  if (sLONG(fStates.size()) < fRing) {
    fStates.push_back(oldbox::sWORD(state));
    fRates.push_back(rate);
  } else {
    fStates[size_t(fRing - 1)] = oldbox::sWORD(state);
    fRates[size_t(fRing - 1)] = rate;
  }
}

sLONG TROscilloscope::GetStateAt(sLONG position) const {
  return position >= 1 && position <= CountSamples() ? fStates[size_t(position - 1)] : 0;
}

sLONG TROscilloscope::GetRateAt(sLONG position) const {
  return position >= 1 && position <= CountSamples() ? fRates[size_t(position - 1)] : 0;
}

// Once the ring wraps the newest sample is the one at the ring position, not the last slot.
sLONG TROscilloscope::GetLastRate() const { return fRates.empty() ? 0 : fRates[size_t(fRing - 1)]; }

sLONG TROscilloscope::GetStateAtX(sLONG x) const {
  const sLONG graphWidth = MonitorFigures().graphWidth, p = x + kRightMargin;
  if (p > graphWidth - fRing) return GetStateAt(p + fRing - graphWidth);
  return kMonitorNoSampleState;
}

void TROscilloscope::MarkForRefresh(sLONG) { fRefreshMark = 1; }

bool TROscilloscope::MouseDown(oldbox::VClic& click) {
  fClickX = click.GetX();
  fMouseState = 2;
  return true;
}

void TROscilloscope::MouseStillDown(oldbox::VClic& click) {
  // The press turned into a drag: the label follows it until the button is up.
  if (fMouseState == 2 && click.GetX() != fClickX) TrackStates(click);
}

void TROscilloscope::TrackStates(const oldbox::VClic& click) {
  fMouseState = 0;
  oldbox::VClic moved(click);
  moved.Offset(-kRightMargin, 0);
  TRItemDragger dragger(this, moved);
  dragger.TrackMouse(false);
}

template <class Visit>
void TROscilloscope::WalkBack(sLONG secondStop, Visit visit) const {
  // From the sample before the newest down to the ring's start, then from its end back to just
  // after the newest: x falls by one pixel a sample.
  sLONG x = MonitorFigures().graphWidth - kRightMargin;
  for (sLONG position = fRing - 1; position >= 2; --position) visit(--x, position);
  for (sLONG position = CountSamples(); position >= fRing + secondStop; --position) visit(--x, position);
}

void TROscilloscope::DrawGrid(oldbox::VPainter& painter) {
  const sLONG width = GetWidth(), height = GetHeight();
  painter.SetLineWidth(1);
  painter.SetLinePattern(6);
  painter.SetLineRGB3(0, 50, 0);
  fGridPhase += MonitorFigures().elapsedSeconds;
  if (fGridPhase >= kGridStep) fGridPhase %= kGridStep;
  for (sLONG j = 0; kGridStep * j <= width; ++j)
    painter.DrawLine(kGridStep * j - fGridPhase, 0, kGridStep * j - fGridPhase, height);
  for (sLONG j = 0; kGridStep * j <= height; ++j) painter.DrawLine(0, kGridStep * j, width, kGridStep * j);
  ++fGridPhase;
}

void TROscilloscope::DrawTrace(oldbox::VPainter& painter, sLONG markerLevel) {
  const sLONG height = GetHeight();
  painter.SetLineRGB3(0, 200, 0);
  painter.SetLineWidth(1);
  auto y = [&](sLONG level) { return height - kTraceBase - level; };
  sLONG previous = markerLevel, lastChange = MonitorFigures().graphWidth - kRightMargin, before = markerLevel;
  WalkBack(2, [&](sLONG x, sLONG position) {
    const sLONG level = LevelOfRate(GetRateAt(position));
    if (level == previous) return;
    painter.DrawLine(lastChange, y(previous), x + 1, y(previous));
    painter.DrawLine(x, y(previous), x, y(level));
    lastChange = x;
    before = previous;
    previous = level;
  });
  painter.DrawLine(0, y(previous), lastChange - 2, y(previous));
  painter.DrawLine(lastChange - 1, y(before), lastChange - 1, y(previous));
}

void TROscilloscope::DrawStateBand(oldbox::VPainter& painter) {
  const sLONG band = GetHeight() - 6, n = fProcessIndex + 1;
  painter.SetLineWidth(3);
  sLONG previous = 999, lastChange = MonitorFigures().graphWidth - kRightMargin, x = lastChange;
  WalkBack(1, [&](sLONG at, sLONG position) {
    x = at;
    const sLONG state = GetStateAt(position);
    if (state == previous) return;
    painter.SetLineColor(oldbox::uLONG(fBandColour));
    painter.DrawLine(lastChange, band, x, band);
    fBandColour = BandColour(state, n, fBandColour);
    lastChange = x;
    previous = state;
  });
  painter.SetLineColor(oldbox::uLONG(fBandColour));
  painter.DrawLine(lastChange, band, 0, band);
}

void TROscilloscope::Draw(oldbox::VPainter& painter) {
  const sLONG width = GetWidth(), height = GetHeight();
  painter.SetBackColor(kGraphBack);
  painter.EraseRect(0, 0, width, height);
  DrawGrid(painter);
  painter.SetLinePattern(6);
  const sLONG level = fStates.empty() ? 0 : LevelOfRate(GetRateAt(fRing));
  fMarker.SetOrigin(MonitorFigures().graphWidth - 10, height - level - 15);
  painter.FrameOvalObject(fMarker);
  DrawTrace(painter, level);
  DrawStateBand(painter);
  fClickX = 0;
  const oldbox::VStr<8> empty;
  painter.DrawThemeFrame(kGraphFrame, 0, 0, 0, width, height, &empty, nullptr);
  fRefreshMark = 0;
}

TRItemDragger::TRItemDragger(TROscilloscope* graph, const oldbox::VClic& click)
    : VDragger(graph, click), fGraph(graph), fCurrentX(click.GetX()), fAccumulatedX(click.GetX()),
      fClickY(click.GetY()) {}

TRItemDragger::~TRItemDragger() { ShowFeedback(false); }

void TRItemDragger::BeginDrag(oldbox::DragDropInfo&) { MoveBy(0); }

void TRItemDragger::TrackTo(oldbox::VFrame*, oldbox::VFrame*, sLONG dx, sLONG, oldbox::DragDropInfo&) { MoveBy(dx); }

void TRItemDragger::EndDrag(oldbox::VFrame*, oldbox::DragDropInfo&) { ShowFeedback(false); }

void TRItemDragger::MoveBy(sLONG dx) {
  const sLONG state = fGraph->GetStateAtX(fCurrentX);
  const nexa::VString& label = ProcessStateLabel(state, fGraph->GetProcessIndex() + 1);
  fLabel.FromUniBlock(label.GetCPointer(), 0, label.GetLength());
  fAccumulatedX += dx;
  const sLONG limit = MonitorFigures().graphWidth - kRightMargin;
  // Past the history's edges the line stays where it is.
  if ((dx < 0 && fCurrentX <= 6) || (dx > 0 && fCurrentX >= limit)) return;
  const sLONG x = std::clamp<sLONG>(fAccumulatedX, 0, limit);
  if (x == fCurrentX && fShown) return;
  ShowFeedback(false);
  fCurrentX = x;
  ShowFeedback(true);
}

void TRItemDragger::ShowFeedback(bool show) {
  if (show == fShown) return;
  oldbox::VPainter* painter = fGraph->GetPainter();
  // Without a window there is nothing to draw into.
  if (!painter) return;
  if (show) {
    const sLONG width = sLONG(painter->GetStringWidth(fLabel)), height = painter->GetLineHeight();
    fLabelRect = oldbox::VRect(fCurrentX + 10, fClickY, width + 4, height);
    if (!fSaved) fSaved = std::make_unique<oldbox::VOffscreenPainter>(kLabelWidth, kLabelHeight, 32);
    const oldbox::VRect saved(0, 0, std::min(width + 4, kLabelWidth), std::min<sLONG>(height, kLabelHeight));
    painter->CopyBitsToPainter(fLabelRect, *fSaved, saved, 0);
    painter->SetFillColor(36);
    painter->SetFillPattern(3);
    painter->SetTextColor(10);
    painter->FillRectObject(fLabelRect);
    painter->SetTextPosition(fLabelRect.GetLeft() + 2, fLabelRect.GetBottom() - 2, true);
    painter->DrawVString(fLabel);
  } else {
    const oldbox::VRect saved(0, 0, fLabelRect.GetWidth(), fLabelRect.GetHeight());
    if (fSaved) fSaved->CopyBitsToPainter(saved, *painter, fLabelRect, 0);
  }
  // The cursor line, drawn and taken off by inverting it.
  painter->SetDrawingMode(2);
  painter->SetLineRGB3(125, 125, 125);
  painter->SetFillPattern(6);
  painter->SetLineWidth(1);
  painter->DrawLine(fCurrentX, 0, fCurrentX, fGraph->GetHeight());
  painter->SetDrawingMode(0);
  fGraph->ReleasePainter();
  fShown = show;
}
