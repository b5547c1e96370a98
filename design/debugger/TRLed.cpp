#include "design/debugger/TRLed.h"

#include <algorithm>

#include "app/base/taskuser.h"
#include "design/debugger/TRProcessStates.h"
#include "legacy/toolbox/dragdrop/VTip.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VView.h"
#include "runtime/QzProcessAPI.h"

using oldbox::sLONG;

namespace {

constexpr sLONG kGaugeFrame = 18, kGaugeBack = 10, kMinimumDivisor = 60, kPeakDrawings = 10;

// The scheduler's flag of the process: set while it is paused.
bool IsFlagged(sLONG n) {
  const taskuser* entry = MonitoredProcess(n);
  return entry && GetProcessState(entry->GetProcessNumber()) == 5;
}

}  // namespace

TRLed::TRLed(oldbox::VView* parent, sLONG processIndex) : VFrame(parent, 0, 0, 45, 50), fProcessIndex(processIndex) {
  fTip.SetCString("CPU Usage", oldbox::kCharSetAnsi);
}

TRLed::~TRLed() = default;

void TRLed::DrawSegments(oldbox::VPainter& painter, sLONG count) {
  const sLONG centre = GetWidth() / 2, h = GetHeight();
  for (sLONG i = 0; i < count; ++i) {
    const sLONG y = h - 20 - 4 * i;
    painter.DrawLine(centre - 12, y, centre - 2, y);
    painter.DrawLine(centre + 12, y, centre + 2, y);
  }
}

void TRLed::Draw(oldbox::VPainter& painter) {
  const sLONG w = GetWidth(), h = GetHeight(), centre = w / 2;
  painter.SetBackColor(kGaugeBack);
  painter.EraseRect(0, 0, w, h);
  const sLONG total = MonitorFigures().totalCpuRate;
  const sLONG divisor = total < kMinimumDivisor ? kMinimumDivisor : total;
  painter.SetLineWidth(3);
  painter.SetLinePattern(3);
  painter.SetLineRGB3(0, 100, 0);
  fSegments = SegmentsForHeight(h);
  DrawSegments(painter, fSegments);
  fLit = std::min(fValue * fSegments / divisor, fSegments - 1);
  painter.SetLineColor(12);
  painter.SetLinePattern(6);
  if (fLit >= 0) DrawSegments(painter, fLit + 1);
  painter.SetLineColor(11);
  if (fPeakAge >= kPeakDrawings || fPeak < fLit) {
    fPeak = fLit;
    fPeakAge = 0;
  }
  ++fPeakAge;
  const sLONG peakY = h - 4 * fPeak - 20;
  painter.DrawLine(centre - 12, peakY, centre - 2, peakY);
  painter.DrawLine(centre + 12, peakY, centre + 2, peakY);
  painter.DrawThemeFrame(kGaugeFrame, 0, 0, 0, w, h, &fLabel, nullptr);
  painter.SetTextColor(IsFlagged(fProcessIndex + 1) ? 11 : 12);
  const sLONG percent = std::clamp<sLONG>(fValue * 100 / divisor, 0, 100);
  nexa::VString text;
  text.AppendLong(percent).AppendCString(" %");
  fPercent.FromUniBlock(text.GetCPointer(), 0, text.GetLength());
  const float width = painter.GetStringWidth(fPercent);
  painter.SetTextPosition(centre - width / 2, h - 5, true);
  painter.DrawVString(fPercent);
  fRefreshMark = 0;
}

bool TRLed::MouseDown(oldbox::VClic& click) {
  fClickX = click.GetX();
  fTipState = 2;
  Invalidate(2);
  return true;
}

void TRLed::UpdateCursor(oldbox::VClic& click) {
  VFrame::UpdateCursor(click);
  fTipStart = oldbox::VSystem::GetTicks();
  const oldbox::VTip* tip = oldbox::VTip::GetProcessTip();
  // A tip already shown elsewhere shows this one at once.
  if (!tip || !tip->HasUserActed()) fTipStart -= oldbox::uLONG(oldbox::VSystem::GetTipDelay());
  fTipState = 1;
}

void TRLed::Idle(bool) {
  const oldbox::uLONG now = oldbox::VSystem::GetTicks();
  const oldbox::uLONG delay = oldbox::uLONG(oldbox::VSystem::GetTipDelay());
  if (fRedrawTime != 0 && now > fRedrawTime) {
    fRedrawTime = 0;
    Invalidate(1);
    return;
  }
  if (fTipState == 1) {
    if (now - fTipStart >= delay) {
      if (oldbox::VTip* tip = oldbox::VTip::GetProcessTip()) tip->Show(fTip, this, nullptr, nullptr);
      fTipState = 2;
    }
  } else if (fTipState == 2) {
    sLONG x = 0, y = 0;
    GetMousePosition(x, y);
    if (x < 0 || x > GetWidth() || y < 0 || y > GetHeight()) {
      fTipState = 0;
    } else if (now - fTipStart > 10 * delay) {
      fTipState = 3;
    }
  }
}

void TRLed::MouseLeave() { fTipState = 0; }

void TRLed::MarkForRefresh(sLONG mode) {
  fRefreshMark = 1;
  if (mode == 2) Invalidate(2);
  else fRedrawTime = oldbox::VSystem::GetTicks() + 2;
}
