#include "forms/objects/controls/VFormObject_MonitorGraph.h"

#include <algorithm>

#include "forms/FormEvents.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

VFormObject_MonitorGraph::VFormObject_MonitorGraph(VFormContext* context, VObjectRecord* record, sLONG page)
    : VFormObject(context, record, page) {}

void VFormObject_MonitorGraph::SetSeries(const std::vector<double>& values, double scale) {
  fValues = values;
  fScale = scale;
  Invalidate(true, false);
}

void VFormObject_MonitorGraph::Draw(VGraphicContext* gc, sLONG) {
  if (!gc || IsHidden()) return;
  VRect bounds;
  GetWindowBounds(bounds);
  gc->SaveContext();
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(bounds);
  // Graph 2 (the second of a monitor's pair) draws in its own colour.
  const VColor ink = fGraphKind == 2 ? VColor(200, 90, 0) : VColor(0, 90, 200);
  double top = fScale;
  if (top <= 0)
    for (double v : fValues) top = std::max(top, v);
  if (fValues.size() >= 2 && top > 0) {
    gc->SetLineColor(ink);
    gc->SetLineWidth(2);
    // Inside the frame: a figure at its top or at 0 stays in sight.
    VRect plot = bounds;
    plot.Inset(3, 3);
    const GReal step = plot.GetWidth() / GReal(fValues.size() - 1);
    auto at = [&](size_t i) {
      const double ratio = std::clamp(fValues[i] / top, 0.0, 1.0);
      return VPoint(plot.GetX() + step * GReal(i), plot.GetBottom() - GReal(ratio) * plot.GetHeight());
    };
    for (size_t i = 1; i < fValues.size(); ++i) gc->DrawLine(at(i - 1), at(i));
  }
  DrawPlainFrame(gc, bounds);
  gc->RestoreContext();
}

void VFormObject_MonitorGraph::MouseDown(const VFormMouseEvent&) { RaiseEvent(kFormEventClick, 0, true, true); }
