// The base painter's gauges, tabs and the small shapes the looks share: the flat thermometer and
// ruler, the dial of every look, graduations and their labels, the flat tab strip and the click
// in a tab control.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "forms/render/ControlText.h"
#include "forms/render/IVIControl.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPattern.h"
#include "platform/pictor/VPolygon.h"
#include "platform/pictor/VRegion.h"

using namespace nexa;

namespace {

// Tabs share the row evenly, none wider than this.
constexpr GReal kFlatTabWidth = 120;
constexpr GReal kFlatTabHeight = 22;

// The gauge block of the state's control, else one made from the state.
VI_ThermoRulerInfoBlock* GaugeBlock(const VIObj& obj, std::unique_ptr<VI_ThermoRulerInfoBlock>& owned) {
  if (obj.infoBlock && obj.control) return static_cast<VI_ThermoRulerInfoBlock*>(obj.infoBlock);
  owned = std::make_unique<VI_ThermoRulerInfoBlock>(obj);
  return owned.get();
}

VI_TabInfoBlock* TabBlock(const VIObj& obj) { return static_cast<VI_TabInfoBlock*>(obj.infoBlock); }

// The fraction of the scale the value stands at, 0 for an empty scale.
double Fraction(const VI_ThermoRulerInfoBlock& block, double value) {
  const double low = std::min(block.minimum, block.maximum), high = std::max(block.minimum, block.maximum);
  const double span = high - low;
  return span > 0 ? std::clamp((value - low) / span, 0.0, 1.0) : 0;
}

// The points of the part of the half ellipse from angle 'from' to 'to' (degrees, 0 the right end,
// 180 the left), with the centre when it is a wedge.
nexa::VPolygon HalfEllipse(GReal cx, GReal cy, GReal rx, GReal ry, double from, double to, bool wedge) {
  nexa::VPolygon polygon;
  if (wedge) polygon.AddPoint(cx, cy);
  const int steps = std::max(2, int(std::ceil((to - from) / 3)));
  for (int i = 0; i <= steps; ++i) {
    const double a = (from + (to - from) * i / steps) * M_PI / 180;
    polygon.AddPoint(cx + rx * std::cos(a), cy - ry * std::sin(a));
  }
  polygon.Close();
  return polygon;
}

VString Label(double value) {
  char text[64];
  if (value == std::floor(value) && std::fabs(value) < 1e15)
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%g", value);
  return VString(text);
}

}  // namespace

// --- thermometers, rulers and dials -----------------------------------------------------------

// The flat gauge's white box; the fraction of the scale the value stands at.
double GCVI_Handler::DrawGaugeBox(VGraphicContext* context, VIObj& obj) {
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  const VI_ThermoRulerInfoBlock* block = GaugeBlock(obj, owned);
  VIObj frame = obj;
  frame.SetKind(kDrawRectangle, obj.state & kVIEnabled);
  frame.backColor = VQzColor(255, 255, 255);
  DrawControl(context, frame);
  context->SaveContext();
  context->SetFillColor(VColor(0, 120, 215));
  return Fraction(*block, obj.realValue);
}

void GCVI_Handler::DrawThermometer(VGraphicContext* context, VIObj& obj) {
  const VRect bounds = obj.GetBounds();
  const double fraction = DrawGaugeBox(context, obj);
  VRect filled = bounds;
  filled.Inset(1, 1);
  if (bounds.GetHeight() > bounds.GetWidth())
    filled.SetTop(filled.GetBottom() - filled.GetHeight() * GReal(fraction));
  else
    filled.SetWidth(filled.GetWidth() * GReal(fraction));
  context->FillRect(filled);
  context->RestoreContext();
}

void GCVI_Handler::DrawRuler(VGraphicContext* context, VIObj& obj) {
  const VRect bounds = obj.GetBounds();
  const double fraction = DrawGaugeBox(context, obj);
  // The mark at the value.
  if (bounds.GetHeight() > bounds.GetWidth()) {
    const GReal at = bounds.GetBottom() - bounds.GetHeight() * GReal(fraction);
    context->FillRect(VRect(bounds.GetLeft(), at - 2, bounds.GetWidth(), 4));
  } else {
    const GReal at = bounds.GetLeft() + bounds.GetWidth() * GReal(fraction);
    context->FillRect(VRect(at - 2, bounds.GetTop(), 4, bounds.GetHeight()));
  }
  context->RestoreContext();
}

void GCVI_Handler::DrawDial(VGraphicContext* context, VIObj& obj) {
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  const VI_ThermoRulerInfoBlock* block = GaugeBlock(obj, owned);
  const VRect& b = obj.GetBounds();
  const double low = block->minimum, high = block->maximum;
  const double v = std::clamp(obj.control ? block->GetValue(true) : obj.realValue, std::min(low, high),
                              std::max(low, high));
  // An empty scale stands at its minimum (the angle's division has nothing to divide).
  const double angle = high != low ? std::clamp(180 - (v - low) / ((high - low) / 180), 0.0, 180.0) : 180;
  const GReal cx = b.GetLeft() + b.GetWidth() / 2, cy = b.GetBottom(), rx = b.GetWidth() / 2, ry = b.GetHeight();
  context->SaveContext();
  const bool smooth = context->GetAntiAliasing();
  context->SetAntiAliasing(false);
  if (v != high) {
    VColor empty;
    GetSystemColor(-2, empty);
    context->SetFillColor(empty);
    context->FillPolygon(HalfEllipse(cx, cy, rx, ry, 0, 180, true));
  }
  if (v != low) {
    VColor full;
    if (obj.backColor.GetPaletteIndex() != 0 && GetSystemColor(-9, full)) {
      context->SetFillColor(full);
    } else if (obj.backColor.GetPaletteIndex() != 0) {
      context->SetFillColor(VColor(0, 120, 215));
    } else {
      VColor fore, back;
      GetColors(obj, fore, back);
      context->SetFillColor(back);
    }
    context->FillPolygon(HalfEllipse(cx, cy, rx, ry, angle, 180, true));
  }
  context->FramePolygon(HalfEllipse(cx, cy, rx, ry, 0, 180, true));
  context->SetAntiAliasing(smooth);
  context->RestoreContext();
}

void GCVI_Handler::DrawAnimationFrame(VGraphicContext* context, const VRect& rect, sLONG size, sLONG frame) {
  const GReal diameter = std::min(rect.GetWidth(), rect.GetHeight());
  if (diameter <= 0) return;
  const GReal cx = rect.GetLeft() + rect.GetWidth() / 2, cy = rect.GetTop() + rect.GetHeight() / 2;
  const GReal mark = std::max<GReal>(diameter * (size >= 32 ? 0.16 : 0.2), 1.5), radius = diameter / 2 - mark / 2;
  context->SaveContext();
  for (sLONG i = 0; i < kChasingArrowFrames; ++i) {
    // The lead mark is black; each one behind it is lighter.
    const sLONG behind = ((frame - i) % kChasingArrowFrames + kChasingArrowFrames) % kChasingArrowFrames;
    const nexa::uBYTE grey = nexa::uBYTE(std::min<sLONG>(behind * 28, 210));
    const double a = 2 * M_PI * double(i) / kChasingArrowFrames - M_PI / 2;
    context->SetFillColor(VColor(grey, grey, grey));
    context->FillOval(VRect(cx + radius * std::cos(a) - mark / 2, cy + radius * std::sin(a) - mark / 2, mark, mark));
  }
  context->RestoreContext();
}

void GCVI_Handler::StepIndeterminate(VI_ThermoRulerInfoBlock& block, sLONG& outDelay) {
  block.animationCounter += block.mode != 0 ? 1 : 5;
  outDelay = 100;
}

void GCVI_Handler::DrawGraduations(VGraphicContext* context, const VIObj& obj, const VI_ThermoRulerInfoBlock& block,
                                   sLONG tickOffset, bool noLabels, bool centreLabels) {
  if ((!block.graduationsShown && !block.labelsShown) || !block.graduationsValid || block.graduationCount < 1) return;
  context->SaveContext();
  VRect strip = block.bounds;
  strip.SetWidth(strip.GetWidth() - 1);
  strip.SetHeight(strip.GetHeight() - 1);
  VColor fore, back;
  GetColors(obj, fore, back);
  context->SetLineColor(fore);
  context->SetTextColor(fore);
  context->SetLineWidth(1);
  const sLONG count = sLONG(block.graduationCount);
  const bool vertical = block.vertical;
  const GReal o = tickOffset == -1 ? 0 : GReal(tickOffset);
  for (sLONG i = 0; i <= count; ++i) {
    const GReal p = GReal(i) * GReal(block.pixelsPerGraduation);
    GReal at = vertical ? strip.GetBottom() - p : strip.GetLeft() + p;
    if (centreLabels) at += vertical ? -GReal(block.thumbHeight) / 2 : GReal(block.thumbWidth) / 2;
    at = std::floor(at) + 0.5;
    if (block.graduationsShown) {
      const bool smooth = context->GetAntiAliasing();
      context->SetAntiAliasing(false);
      if (vertical) {
        const GReal x = block.scaleAtStart ? strip.GetLeft() + o : strip.GetRight() - o;
        context->DrawLine(x, at, block.scaleAtStart ? x - 4 : x + 4, at);
      } else {
        const GReal y = block.scaleAtStart ? strip.GetTop() + o : strip.GetBottom() - o;
        context->DrawLine(at, y, at, block.scaleAtStart ? y - 4 : y + 4);
      }
      context->SetAntiAliasing(smooth);
    }
    if (noLabels || !block.labelsShown) continue;
    const VString text = Label(block.minimum + double(i) * block.graduationStep);
    GReal w = 0, h = 0;
    MeasureText(context, obj, text, w, h, kTextComputedCentring);
    VRect box;
    if (vertical)
      box = VRect(block.scaleAtStart ? strip.GetLeft() - 6 - w : strip.GetRight() + 6, at - h / 2, w, h);
    else
      box = VRect(at - w / 2, block.scaleAtStart ? strip.GetTop() - 3 - h : strip.GetBottom() + 4, w, h);
    box.SetWidth(std::ceil(box.GetWidth()) + 1);
    DrawText(context, obj, text, box, 0, 0, kTextComputedCentring | kTextCurrentColor, 0,
             nullptr);
  }
  context->RestoreContext();
}

void GCVI_Handler::GetRulerLabelRect(VGraphicContext* context, VIObj& obj, VRect& out, GReal w) {
  out = obj.GetBounds();
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  VI_ThermoRulerInfoBlock* block = GaugeBlock(obj, owned);
  if (block->bandRule != 2 || (!block->labelsShown && !block->graduationsShown)) return;
  block->Layout(context, obj.GetBounds());
  ApplyFont(context, obj);
  nexa::VFont* font = context->RetainFont();
  GReal ascent = 10, descent = 3, leading = 0;
  if (font) {
    nexa::VFontMetrics metrics(font, context);
    ascent = metrics.GetAscent();
    descent = metrics.GetDescent();
    leading = metrics.GetLeading();
    font->Release();
  }
  GReal minWidth = 0, maxWidth = 0, h = 0;
  MeasureTextInContext(context, Label(block->minimum), minWidth, h, kTextComputedCentring);
  MeasureTextInContext(context, Label(block->maximum), maxWidth, h, kTextComputedCentring);
  if (block->vertical) {
    out.SetTop(out.GetTop() - (ascent + descent));
    out.SetBottom(out.GetBottom() + (ascent + descent));
    if (block->labelsShown) w += std::max(minWidth, maxWidth);
    if (block->graduationsShown) w += 8;
    if (out.GetWidth() < w) {
      if (block->scaleAtStart) out.SetLeft(out.GetRight() - w); else out.SetRight(out.GetLeft() + w);
    }
  } else {
    if (block->labelsShown) {
      out.SetLeft(out.GetLeft() - minWidth / 2);
      out.SetRight(out.GetRight() + maxWidth / 2);
      w += ascent + descent + leading;
    }
    if (block->graduationsShown) w += 8;
    if (out.GetHeight() < w) {
      if (block->scaleAtStart) out.SetTop(out.GetBottom() - w); else out.SetBottom(out.GetTop() + w);
    }
  }
}

void GCVI_Handler::GetContentRect(VGraphicContext*, VIObj& obj, VRect& out) { out = obj.GetBounds(); }

bool GCVI_Handler::GetLabelRect(VGraphicContext*, const VIObj& obj, VRect& out) {
  out = obj.GetBounds();
  return false;
}

nexa::VFont* GCVI_Handler::GetControlFont(sLONG, sLONG, GReal scale, const VRect&) {
  nexa::VFont* font = nexa::VFont::RetainStdFont(2);
  if (!font || scale == 0) return font;
  nexa::VFont* scaled = font->DeriveFontSize(font->GetSize() * scale);
  font->Release();
  return scaled;
}

nexa::VFont* GCVI_Handler::GetControlFontScaled(const VIObj& obj, GReal scale) {
  return GetControlFont(obj.drawKind, obj.objectType, scale, obj.GetBounds());
}

// --- shared shapes ----------------------------------------------------------------------------

void GCVI_Handler::DrawPlainOrDottedLine(VGraphicContext* context, const VIObj& obj) {
  context->SetLineWidth(std::max<sLONG>(obj.lineWidth, 1));
  if (obj.borderStyle == 2) SetDashPattern(context, 7);
  DrawLineInRect(context, obj.GetBounds(), obj.shapeOption ? 0x1 : 0);
}

void GCVI_Handler::DrawLineInRect(VGraphicContext* context, const VRect& rect, uLONG flags) {
  GReal x1 = rect.GetLeft(), y1 = rect.GetTop(), x2 = rect.GetRight(), y2 = rect.GetBottom();
  if (flags & 0x2) std::swap(x1, x2);
  if (flags & 0x4) std::swap(y1, y2);
  if (flags & 0x1) std::swap(y1, y2);  // rising: from the bottom left to the top right
  context->SaveContext();
  context->SetAntiAliasing(false);
  context->SetLineCap(nexa::CS_BUTT);
  context->DrawLine(x1, y1, x2, y2);
  context->RestoreContext();
}

void GCVI_Handler::DrawSmallArrow(VGraphicContext* context, const VRect& rect, sLONG direction) {
  const GReal cx = std::floor(rect.GetLeft() + rect.GetWidth() / 2), cy = std::floor(rect.GetTop() + rect.GetHeight() / 2);
  nexa::VPolygon arrow;
  switch (direction) {
    case 0: arrow.AddPoint(cx, cy - 2); arrow.AddPoint(cx - 2, cy + 2); arrow.AddPoint(cx + 2, cy + 2); break;
    case 1: arrow.AddPoint(cx, cy + 2); arrow.AddPoint(cx - 2, cy - 2); arrow.AddPoint(cx + 2, cy - 2); break;
    case 2: arrow.AddPoint(cx + 2, cy); arrow.AddPoint(cx - 2, cy - 4); arrow.AddPoint(cx - 2, cy + 4); break;
    case 3: arrow.AddPoint(cx - 2, cy); arrow.AddPoint(cx + 2, cy - 4); arrow.AddPoint(cx + 2, cy + 4); break;
    default: return;
  }
  arrow.Close();
  context->FillPolygon(arrow);
}

void GCVI_Handler::FrameOvalHalves(VGraphicContext* context, const VIObj& obj, const VColor& upper,
                                   const VColor& lower) {
  const VRect b = obj.GetBounds();
  VRect cut = b;
  const GReal grow = 2 * std::max<sLONG>(obj.lineWidth, 1);
  cut.Inset(-grow, -grow);
  for (int half = 0; half < 2; ++half) {
    nexa::VPolygon triangle;
    if (half == 0) {
      triangle.AddPoint(cut.GetRight(), cut.GetTop());
      triangle.AddPoint(cut.GetLeft(), cut.GetTop());
      triangle.AddPoint(cut.GetRight(), cut.GetBottom());
    } else {
      triangle.AddPoint(cut.GetRight(), cut.GetBottom());
      triangle.AddPoint(cut.GetLeft(), cut.GetBottom());
      triangle.AddPoint(cut.GetLeft(), cut.GetTop());
    }
    triangle.Close();
    context->SaveClip();
    context->ClipRegion(nexa::VRegion::FromPolygon(triangle));
    context->SetLineColor(half == 0 ? upper : lower);
    context->FrameOval(b);
    context->RestoreClip();
  }
}

void GCVI_Handler::FrameDoubleOval(VGraphicContext* context, const VRect& bounds, const VColor& outer,
                                   const VColor& inner) {
  VRect r = bounds;
  r.Inset(1, 1);
  context->SetLineColor(outer);
  context->SetLineWidth(2);
  context->FrameOval(r);
  context->FrameOval(bounds);
  r.Inset(2, 2);
  context->SetLineColor(inner);
  context->SetLineWidth(1);
  context->FrameOval(r);
}

void GCVI_Handler::SetDashPattern(VGraphicContext* context, sLONG style) {
  std::vector<double> dashes;
  BuildDashPattern(style, dashes);
  nexa::VLineDashPattern pattern;
  for (size_t i = 0; i + 1 < dashes.size(); i += 2) pattern.AddDash(dashes[i], dashes[i + 1]);
  context->SetLineDashPattern(0, pattern);
}

void GCVI_Handler::FlattenSplitterBounds(VIObj& obj) {
  VRect b = obj.GetBounds();
  if (b.GetHeight() < b.GetWidth()) b.SetHeight(0); else b.SetWidth(0);
  obj.SetBounds(b);
}

void GCVI_Handler::AverageLineColor(VColor& out, const VColor& text, const VColor& fill) {
  out = VColor(nexa::uBYTE((text.GetRed() + fill.GetRed()) / 2), nexa::uBYTE((text.GetGreen() + fill.GetGreen()) / 2),
               nexa::uBYTE((text.GetBlue() + fill.GetBlue()) / 2), text.GetAlpha());
}

// --- tabs ---------------------------------------------------------------------------------------

void GCVI_Handler::LayoutTabs(VGraphicContext*, VIObj& obj) {
  VI_TabInfoBlock* block = TabBlock(obj);
  if (!block) return;
  const VRect& b = obj.GetBounds();
  const sLONG count = std::min<sLONG>(block->tabCount, sLONG(block->tabs.size()));
  const GReal width = std::min(kFlatTabWidth, b.GetWidth() / GReal(std::max<sLONG>(count, 1)));
  const GReal row = std::min(kFlatTabHeight, b.GetHeight());
  block->stripSide = 0;
  block->stripRect = VRect(b.GetLeft(), b.GetTop(), b.GetWidth(), row);
  block->pageRect = VRect(b.GetLeft(), b.GetTop() + row - 1, b.GetWidth(), b.GetHeight() - row + 1);
  block->firstVisibleTab = 0;
  block->lastVisibleTab = nexa::sWORD(count - 1);
  block->scrollArrows = block->tabMenu = false;
  block->firstArrowRect = block->secondArrowRect = VRect();
  for (sLONG i = 0; i < count; ++i) block->tabs[size_t(i)].rect = VRect(b.GetLeft() + width * GReal(i), b.GetTop(), width, row);
}

void GCVI_Handler::DrawTabControl(VGraphicContext* context, VIObj& obj) {
  VI_TabInfoBlock* block = TabBlock(obj);
  if (!block) return;
  LayoutTabs(context, obj);
  // The pages' panel under the row, then each tab as a button: the current one pressed.
  VIObj panel = obj;
  panel.SetKind(kDrawRectangle, obj.state & kVIEnabled);
  panel.infoBlock = nullptr;
  panel.SetBounds(block->pageRect);
  DrawControl(context, panel);
  for (sLONG i = block->firstVisibleTab; i <= block->lastVisibleTab; ++i) {
    const VI_TabItemBLock& item = block->tabs[size_t(i)];
    VIObj tab = obj;
    tab.SetKind(kDrawPushButton, obj.state & kVIEnabled);
    tab.infoBlock = nullptr;
    tab.SetBounds(item.rect);
    tab.title = item.label;
    tab.state &= ~uLONG(kVIFocusRing);
    tab.trackState = i == block->currentTab || i == block->pressedTab ? kTrackPressed : kTrackRest;
    DrawControl(context, tab);
  }
}

void GCVI_Handler::TrackTabClick(VGraphicContext* context, VIObj& obj, GReal x, GReal y) {
  VI_TabInfoBlock* block = TabBlock(obj);
  obj.hitFlag = -1;
  if (!block) return;
  LayoutTabs(context, obj);
  const nexa::VPoint point(x, y);
  if (block->tabMenu) {
    // The one tab shown opens the menu of them all; the tab checked in it changes nothing.
    const VI_TabItemBLock* shown = block->GetTab(block->firstVisibleTab);
    if (!shown || !obj.control || !shown->rect.HitTest(point)) return;
    const sLONG chosen = obj.control->ChooseFromTabMenu(block->currentTab + 1, shown->rect) - 1;
    if (chosen < 0 || chosen >= sLONG(block->tabs.size()) || chosen == block->currentTab ||
        !block->tabs[size_t(chosen)].enabled)
      return;
    block->tabs[size_t(block->currentTab)].current = false;
    block->currentTab = nexa::sWORD(chosen);
    block->tabs[size_t(chosen)].current = true;
    LayoutTabs(context, obj);
    obj.hitFlag = chosen;
    return;
  }
  if (block->scrollArrows) {
    const bool across = block->stripSide == 0 || block->stripSide == 1;
    if (block->firstArrowRect.HitTest(point)) {
      if (block->ScrollBack()) LayoutTabs(context, obj);
      return;
    }
    if (block->secondArrowRect.HitTest(point)) {
      if (block->ScrollForward()) {
        LayoutTabs(context, obj);
        return;
      }
      // The last tab is visible but cut: shift the tabs back a tab at a time until its far edge
      // lies within 32 pixels of the strip's end.
      const sLONG last = block->tabCount - 1;
      if (last < 0 || block->lastVisibleTab != last) return;
      auto farEdge = [&]() {
        const VRect& r = block->tabs[size_t(last)].rect;
        return across ? r.GetRight() : r.GetBottom();
      };
      const GReal limit = (across ? block->stripRect.GetRight() : block->stripRect.GetBottom()) - 32;
      while (farEdge() > limit && block->firstVisibleTab < last) {
        const VRect first = block->tabs[size_t(block->firstVisibleTab)].rect;
        const GReal shift = across ? first.GetWidth() : first.GetHeight();
        for (sLONG i = block->firstVisibleTab; i <= last; ++i)
          block->tabs[size_t(i)].rect.Offset(across ? -shift : 0, across ? 0 : -shift);
        ++block->firstVisibleTab;
      }
      return;
    }
  }
  sLONG chosen = -1;
  for (sLONG i = block->firstVisibleTab; i <= block->lastVisibleTab && i < sLONG(block->tabs.size()); ++i) {
    if (!block->tabs[size_t(i)].rect.HitTest(point)) continue;
    if (block->tabs[size_t(i)].enabled) chosen = i;
    break;
  }
  if (chosen < 0 || chosen == block->currentTab || chosen > block->lastVisibleTab) return;
  block->tabs[size_t(block->currentTab)].current = false;
  block->currentTab = nexa::sWORD(chosen);
  block->tabs[size_t(chosen)].current = true;
  LayoutTabs(context, obj);
  obj.hitFlag = chosen;
}

void GCVI_Handler::ScrollTabIntoView(VGraphicContext* context, VIObj& obj) {
  VI_TabInfoBlock* block = TabBlock(obj);
  if (!block || !block->scrollArrows || block->tabs.empty()) return;
  const sLONG current = block->currentTab;
  if (current < 0 || current >= sLONG(block->tabs.size())) return;
  if (block->tabs[size_t(current)].rect.IsEmpty() && !block->keepCurrentVisible) {
    // A layout that stopped at the strip's end left the current tab unplaced: place the tabs as
    // far as it to measure what must scroll away.
    block->keepCurrentVisible = true;
    LayoutTabs(context, obj);
    block->keepCurrentVisible = false;
  }
  const bool across = block->stripSide == 0 || block->stripSide == 1;
  auto start = [&](const VRect& r) { return across ? r.GetLeft() : r.GetTop(); };
  auto end = [&](const VRect& r) { return across ? r.GetRight() : r.GetBottom(); };
  auto length = [&](const VRect& r) { return across ? r.GetWidth() : r.GetHeight(); };
  const VRect& strip = block->stripRect;
  const GReal room = length(strip) - GReal(block->reservedArrowArea);
  const VRect& tab = block->tabs[size_t(current)].rect;
  const bool visible = current >= block->firstVisibleTab && current <= block->lastVisibleTab;
  if ((visible && end(tab) < end(strip) - GReal(block->reservedArrowArea)) ||
      (length(tab) > room && block->firstVisibleTab == current))
    return;
  if (block->firstVisibleTab < current) {
    if (length(tab) >= room) {
      block->firstVisibleTab = nexa::sWORD(current);
    } else {
      // The tabs that cover the overflow leave the strip, the one that holds its end with them.
      const GReal d = end(tab) - start(strip) - room;
      sLONG first = -1;
      for (sLONG i = block->firstVisibleTab; i < sLONG(block->tabs.size()); ++i) {
        const VRect& r = block->tabs[size_t(i)].rect;
        if (start(r) - start(strip) < d && d < end(r) - start(strip)) {
          first = i + 1;
          break;
        }
      }
      if (first < 0 || first > current) return;
      block->firstVisibleTab = nexa::sWORD(first);
    }
  } else {
    block->firstVisibleTab = nexa::sWORD(current);
  }
  LayoutTabs(context, obj);
}

nexa::VRegion* GCVI_Handler::NewTabClipRegion(VGraphicContext* context, const VIObj& obj) const {
  const VI_TabInfoBlock* block = TabBlock(obj);
  auto* region = new nexa::VRegion();
  if (!block) return region;
  const VRect& strip = block->stripRect;
  const VI_TabItemBLock* current = block->IsCurrentVisible() ? block->GetTab(-1) : nullptr;
  if (!block->scrollArrows) {
    region->Union(strip);
    if (current) region->Union(current->rect);
  } else {
    // The strip ends in a torn edge 5 pixels before the arrows: its offset from a straight line
    // goes -1, 0, 1, 0 every 3 pixels.
    const bool across = block->stripSide == 0 || block->stripSide == 1;
    static const GReal kTear[4] = {-1, 0, 1, 0};
    nexa::VPolygon polygon;
    if (across) {
      const GReal x = std::floor(block->firstArrowRect.GetLeft()) - 5;
      const GReal top = std::min(strip.GetTop(), current ? current->rect.GetTop() : strip.GetTop());
      const GReal bottom = std::max(strip.GetBottom(), current ? current->rect.GetBottom() : strip.GetBottom());
      polygon.AddPoint(strip.GetLeft(), top);
      sLONG k = 0;
      for (GReal y = top; y < bottom; y += 3, ++k) {
        polygon.AddPoint(x + kTear[k % 4], y);
        polygon.AddPoint(x + kTear[k % 4], std::min(y + 3, bottom));
      }
      polygon.AddPoint(strip.GetLeft(), bottom);
    } else {
      const GReal y = std::floor(block->firstArrowRect.GetTop()) - 5;
      const GReal left = std::min(strip.GetLeft(), current ? current->rect.GetLeft() : strip.GetLeft());
      const GReal right = std::max(strip.GetRight(), current ? current->rect.GetRight() : strip.GetRight());
      polygon.AddPoint(left, strip.GetTop());
      sLONG k = 0;
      for (GReal x = left; x < right; x += 3, ++k) {
        polygon.AddPoint(x, y + kTear[k % 4]);
        polygon.AddPoint(std::min(x + 3, right), y + kTear[k % 4]);
      }
      polygon.AddPoint(right, strip.GetTop());
    }
    polygon.Close();
    *region = nexa::VRegion::FromPolygon(polygon);
    // The current tab keeps its far edge but not what lies beyond the tear.
    if (current) {
      nexa::VRegion tab(current->rect);
      tab.Intersect(nexa::VRegion(region->GetBounds()));
      region->Union(tab);
    }
  }
  if (context) {
    VRect clip;
    context->GetClipBoundingBox(clip);
    if (!clip.IsEmpty()) region->Intersect(clip);
  }
  return region;
}
