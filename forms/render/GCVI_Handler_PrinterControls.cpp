// The printer painter's frames, shapes, group boxes, pop-ups, gauges, button grids and tab
// controls: black, white and the painter's three greys, nothing that depends on the screen.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "forms/render/GCVI_Handler_Printer.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPattern.h"
#include "platform/pictor/VPolygon.h"
#include "platform/pictor/VRegion.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::uLONG;
using nexa::VColor;
using nexa::VGraphicContext;
using nexa::VRect;
using nexa::VString;

namespace {

const VColor kControlsBlack(0, 0, 0);
const VColor kControlsWhite(255, 255, 255);

// A pixel line from one end to the other, both included (the legacy pen).
void Line(VGraphicContext* context, GReal x1, GReal y1, GReal x2, GReal y2, const VColor& color) {
  context->SetLineColor(color);
  context->QDDrawLine(x1, y1, x2, y2);
}

void SetDotted(VGraphicContext* context) { context->SetLineStdPattern(nexa::PAT_LINE_DOT_MEDIUM); }
void SetSolid(VGraphicContext* context) { context->SetLineStdPattern(nexa::PAT_LINE_PLAIN); }

// Border style 2: the shape framed dotted at the object's line width.
template <typename Frame>
void FrameDotted(VGraphicContext* context, const VIObj& obj, Frame frame) {
  context->SetLineWidth(std::max<sLONG>(obj.lineWidth, 1));
  SetDotted(context);
  frame();
  SetSolid(context);
  context->SetLineWidth(1);
}

bool Enabled(const VIObj& obj) { return obj.state & kVIEnabled; }

VI_TabInfoBlock* TabBlock(VIObj& obj) { return static_cast<VI_TabInfoBlock*>(obj.infoBlock); }

}  // namespace

void GCVI_Handler_Printer::GetPopupTextRect(const VIObj& obj, VRect& out) const {
  out = obj.GetBounds();
  out.Inset(2, 2);
  out.SetWidth(std::max<GReal>(out.GetWidth() - 16, 0));
}

// --- frames and shapes -------------------------------------------------------------------------

void GCVI_Handler_Printer::DrawRectangle(VGraphicContext* context, VIObj& obj) {
  const VRect b = obj.GetBounds();
  switch (obj.borderStyle) {
    case 2: FrameDotted(context, obj, [&] { context->QDFrameRect(b); }); return;
    case 3:
    case 4: {
      const GReal l = b.GetLeft(), t = b.GetTop(), r = b.GetRight(), bottom = b.GetBottom();
      const VColor& first = obj.borderStyle == 3 ? fShadowGrey : fFaceGrey;
      const VColor& second = obj.borderStyle == 3 ? fFaceGrey : fShadowGrey;
      context->SetLineWidth(1);
      Line(context, l, t, l, bottom - 1, first);
      Line(context, l, t, r - 1, t, first);
      Line(context, r - 1, t, r - 1, bottom - 1, second);
      Line(context, l - 1, bottom - 1, r - 1, bottom - 1, second);
      VRect inner = b;
      inner.Inset(1, 1);
      context->SetLineColor(second);
      context->QDFrameRect(inner);
      obj.SetBounds(inner);
      return;
    }
    case 5: {
      VRect frame = b;
      if (obj.drawKind == kDrawFrame) {
        frame.Inset(-3, -3);
      } else {
        obj.InsetBounds(3, 3);
        frame = obj.GetBounds();
      }
      VRect inner = frame;
      inner.Inset(1, 1);
      context->SetLineColor(fHighlight);
      context->SetLineWidth(2);
      context->QDFrameRect(inner);
      context->SetLineWidth(1);
      const GReal x = frame.GetLeft(), y = frame.GetTop(), right = frame.GetRight(), bottom = frame.GetBottom();
      Line(context, x, y, right - 2, y, fShadowGrey);
      Line(context, x, y, x, bottom - 2, fShadowGrey);
      Line(context, x + 3, bottom - 4, right - 4, bottom - 4, fShadowGrey);
      Line(context, right - 4, y + 3, right - 4, bottom - 4, fShadowGrey);
      Line(context, x + 3, y + 3, right - 5, y + 3, fFaceGrey);
      Line(context, x + 3, y + 3, x + 3, bottom - 5, fFaceGrey);
      Line(context, x, bottom - 1, right - 1, bottom - 1, fFaceGrey);
      Line(context, right - 1, y, right - 1, bottom - 1, fFaceGrey);
      obj.InsetBounds(1, 1);
      return;
    }
    default: obj.drawStatus = 1; return;
  }
}

void GCVI_Handler_Printer::DrawRoundRectangle(VGraphicContext* context, VIObj& obj) {
  VRect b = obj.GetBounds();
  switch (obj.borderStyle) {
    case 2: FrameDotted(context, obj, [&] { context->QDFrameRoundRect(b, 5, 5); }); return;
    case 5:
      context->SetLineColor(fShadowGrey);
      context->SetLineWidth(1);
      context->FrameRoundRect(b, 5, 5);
      b.Inset(1, 1);
      context->SetLineColor(fHighlight);
      context->SetLineWidth(2);
      context->FrameRoundRect(b, 5, 5);
      b.Inset(2, 2);
      context->SetLineColor(fFaceGrey);
      context->SetLineWidth(1);
      context->FrameRoundRect(b, 5, 5);
      return;
    default: obj.drawStatus = 1; return;
  }
}

void GCVI_Handler_Printer::DrawOval(VGraphicContext* context, VIObj& obj) {
  const VRect b = obj.GetBounds();
  switch (obj.borderStyle) {
    case 2: FrameDotted(context, obj, [&] { context->QDFrameOval(b); }); return;
    case 5: FrameDoubleOval(context, b, fHighlight, fFaceGrey); return;
    case 3:
    case 4: {
      // Light above the diagonal for a raised oval, dark above for a sunken one.
      const bool raised = obj.borderStyle == 3;
      FrameOvalHalves(context, obj, raised ? fFaceGrey : fShadowGrey, raised ? fShadowGrey : fFaceGrey);
      return;
    }
    default: obj.drawStatus = 1; return;
  }
}

void GCVI_Handler_Printer::DrawFrame(VGraphicContext* context, VIObj& obj) {
  const sLONG style = GetBorderStyle(obj);
  VRect frame = obj.GetBounds();
  frame.Inset(-1, -1);
  switch (style) {
    case 1:
    case 2: {
      const bool smooth = context->GetAntiAliasing();
      context->SetAntiAliasing(false);
      if (style == 2) SetDotted(context);
      context->QDFrameRect(frame);
      SetSolid(context);
      context->SetAntiAliasing(smooth);
      return;
    }
    case 3:
    case 4: {
      VColor mid;
      AverageLineColor(mid, kControlsBlack, kControlsWhite);
      const bool sunken = obj.borderStyle == 4;
      const GReal l = frame.GetLeft(), t = frame.GetTop(), r = frame.GetRight() - 1, bottom = frame.GetBottom() - 1;
      context->SetLineWidth(1);
      Line(context, l, t, r, t, sunken ? kControlsBlack : mid);
      Line(context, l, t, l, bottom, sunken ? kControlsBlack : mid);
      Line(context, r, t, r, bottom, sunken ? mid : kControlsBlack);
      Line(context, l, bottom, r, bottom, sunken ? mid : kControlsBlack);
      return;
    }
    case 5: {
      obj.InsetBounds(-1, -1);
      const sLONG saved = obj.borderStyle;
      obj.borderStyle = 5;
      DrawRectangle(context, obj);
      obj.borderStyle = saved;
      obj.InsetBounds(1, 1);
      return;
    }
    default: return;
  }
}

void GCVI_Handler_Printer::Draw3DFrame(VGraphicContext* context, VIObj& obj) {
  const bool smooth = context->GetAntiAliasing();
  context->SetAntiAliasing(false);
  context->SetLineWidth(1);
  context->SetLineColor(kControlsBlack);
  context->QDFrameRect(obj.GetBounds());
  context->SetAntiAliasing(smooth);
}

void GCVI_Handler_Printer::DrawBevelFrame(VGraphicContext* context, VIObj&, const VRect& frame, uLONG, bool, sLONG,
                                          sLONG) {
  context->QDFrameRect(frame);
}

void GCVI_Handler_Printer::DrawLine(VGraphicContext* context, VIObj& obj) {
  const VRect b = obj.GetBounds();
  const bool vertical = b.GetWidth() < 0.000001, horizontal = b.GetHeight() < 0.000001;
  const GReal left = b.GetLeft(), right = b.GetRight(), top = b.GetTop(), bottom = b.GetBottom();
  // A rising line starts at the bottom.
  const GReal start = obj.shapeOption ? bottom : top, end = obj.shapeOption ? top : bottom;
  switch (obj.borderStyle) {
    case 1:
    case 2: {
      DrawPlainOrDottedLine(context, obj);
      SetSolid(context);
      context->SetLineWidth(1);
      return;
    }
    case 5:
      context->SetLineWidth(1);
      if (vertical) {
        const GReal x = left, from = std::min(top, bottom), to = std::max(top, bottom);
        Line(context, x, from, x, to - 1, kControlsWhite);
        Line(context, x, from, x + 1, from, kControlsWhite);
        Line(context, x + 1, from + 1, x + 1, to - 1, kControlsWhite);
        Line(context, x + 2, from + 1, x + 2, to, fFaceGrey);
        Line(context, x + 1, to, x + 2, to, fFaceGrey);
      } else if (horizontal) {
        const GReal y = top;
        Line(context, left, y, right - 1, y, kControlsWhite);
        Line(context, left, y, left, y + 1, kControlsWhite);
        Line(context, left + 1, y + 1, right - 1, y + 1, kControlsWhite);
        Line(context, right - 1, y + 2, right, y + 2, fFaceGrey);
      } else {
        Line(context, left + 2, start + 1, right, end, fFaceGrey);
        Line(context, left + 4, start, right + 4, end, kControlsWhite);
      }
      return;
    case 3:
    case 4: {
      VColor text, fill;
      GetColors(obj, text, fill);
      const bool automatic = obj.foreColor.GetPaletteIndex() == -1 || obj.backColor.GetPaletteIndex() == -2 ||
                             (obj.foreColor.Equals(VQzColor(nexa::sWORD(-1))) &&
                              obj.backColor.Equals(VQzColor(nexa::sWORD(-2))));
      const bool raised = obj.borderStyle == 3;
      VColor current;
      context->GetLineColor(current);
      const GReal dx = vertical ? 1 : 0, dy = vertical ? 0 : 1;
      context->SetLineWidth(1);
      Line(context, left + dx, start + dy, right + dx, end + dy, automatic ? (raised ? fFaceGrey : fShadowGrey) : current);
      VColor second;
      if (automatic)
        second = raised ? fShadowGrey : fFaceGrey;
      else
        AverageLineColor(second, text, fill);
      Line(context, left, start, right, end, second);
      return;
    }
    default: return;
  }
}

void GCVI_Handler_Printer::DrawSplitter(VGraphicContext* context, VIObj& obj) {
  if (obj.borderStyle == 0) return;
  FlattenSplitterBounds(obj);
  obj.shapeOption = false;
  DrawLine(context, obj);
}

// --- group boxes and pop-ups ---------------------------------------------------------------------

void GCVI_Handler_Printer::DrawGroupBox(VGraphicContext* context, VIObj& obj) {
  VRect frame = obj.GetBounds();
  frame.SetTop(frame.GetTop() + std::floor(GReal(FontHeight(context, true)) / 2));
  const bool smooth = context->GetAntiAliasing();
  context->SetAntiAliasing(false);
  if (obj.title.IsEmpty() || frame.GetWidth() <= 8) {
    context->QDFrameRect(frame);
    context->SetAntiAliasing(smooth);
    return;
  }
  GReal w = 0, h = 0;
  MeasureText(context, obj, obj.title, w, h, kTextComputedCentring);
  w = std::ceil(w);
  h = std::ceil(h);
  uLONG flags = kTextSingleLine | kTextCurrentColor;
  VRect title(frame.GetLeft() + 6, obj.GetBounds().GetTop(), w, h);
  if (obj.textAlign == 9)
    title.SetX(frame.GetLeft() + frame.GetWidth() - 6 - w);
  else if (obj.textAlign == 11)
    title.SetX(frame.GetLeft() + std::floor((frame.GetWidth() - w) / 2));
  if (frame.GetWidth() - w < 8) {
    title = VRect(frame.GetLeft() + 6, title.GetTop(), frame.GetWidth() - 12, h);
    flags |= kTextEndEllipsis;
  }
  // An open outline from the title's left round the box back to its right.
  VRect r = frame;
  r.Inset(1, 1);
  const GReal top = r.GetTop() + 0.5, left = r.GetLeft() + 0.5, right = r.GetRight() - 0.5, bottom = r.GetBottom() - 0.5;
  nexa::VPolygon outline;
  outline.AddPoint(title.GetLeft(), top);
  outline.AddPoint(left, top);
  outline.AddPoint(left, bottom);
  outline.AddPoint(right, bottom);
  outline.AddPoint(right, top);
  outline.AddPoint(title.GetRight(), top);
  context->SetLineWidth(1);
  context->DrawLines(outline);
  if (title.GetWidth() < frame.GetWidth()) DrawText(context, obj, obj.title, title, 0, 0, flags, 0, nullptr);
  context->SetAntiAliasing(smooth);
}

void GCVI_Handler_Printer::DrawPopupBox(VGraphicContext* context, VIObj& obj) {
  if (IsBangPopup(context, obj)) return;
  const VRect& b = obj.GetBounds();
  context->SaveContext();
  context->SetAntiAliasing(false);
  context->SetFillColor(kControlsWhite);
  context->SetLineColor(kControlsBlack);
  context->SetLineWidth(1);
  context->QDDrawRect(b);
  context->ClipRect(b);
  const VRect arrow(b.GetRight() - 16, b.GetTop(), 16, b.GetHeight());
  context->QDDrawLine(arrow.GetLeft(), arrow.GetTop(), arrow.GetLeft(), arrow.GetBottom() - 1);
  DrawArrowTriangle(context, arrow, 8);
  if (!Enabled(obj)) context->SetTextColor(fShadowGrey);
  DrawText(context, obj, obj.title, b, 0, 0, kTextSingleLine | kTextCurrentColor | kTextEndEllipsis, 0, nullptr);
  context->RestoreContext();
}

void GCVI_Handler_Printer::DrawPopup(VGraphicContext* context, VIObj& obj) { DrawPopupBox(context, obj); }

void GCVI_Handler_Printer::DrawComboBox(VGraphicContext* context, VIObj& obj) { DrawPopupBox(context, obj); }

// --- thermometers, rulers, button grids ------------------------------------------------------------

void GCVI_Handler_Printer::DrawGauge(VGraphicContext* context, VIObj& obj, bool thermometer) {
  std::unique_ptr<VI_ThermoRulerInfoBlock> owned;
  VI_ThermoRulerInfoBlock* block;
  if (obj.infoBlock && obj.control) {
    block = static_cast<VI_ThermoRulerInfoBlock*>(obj.infoBlock);
  } else {
    owned = std::make_unique<VI_ThermoRulerInfoBlock>(obj);
    block = owned.get();
  }
  if (block->IsHidden()) return;
  block->Layout(context, obj.GetBounds());
  VRect bar = block->bounds;
  const bool automatic = obj.foreColor.GetPaletteIndex() == -1;
  context->SaveContext();
  if (thermometer && !automatic) {
    context->SetFillStdPattern(nexa::PatternStyle(nexa::PAT_FILL_STD_FIRST + 1));
    context->FillRect(bar);
    context->SetFillStdPattern(nexa::PAT_FILL_PLAIN);
  }
  VRect frame = bar;
  frame.SetWidth(frame.GetWidth() - 1);
  frame.SetHeight(frame.GetHeight() - 1);
  context->SetLineColor(kControlsBlack);
  context->QDFrameRect(frame);
  bar.Inset(1, 1);
  if (thermometer) DrawGraduations(context, obj, *block, -1, false, false);
  // The filled part from the start of the scale: the bottom of a vertical bar, the left of a
  // horizontal one. An empty scale fills nothing.
  const double span = block->maximum - block->minimum;
  const double fraction = span != 0 ? std::clamp((block->GetValue(true) - block->minimum) / span, 0.0, 1.0) : 0;
  VRect filled = bar, rest = bar;
  if (block->vertical) {
    const GReal length = std::floor(bar.GetHeight() * GReal(fraction));
    filled.SetTop(bar.GetBottom() - length);
    rest.SetHeight(bar.GetHeight() - length);
  } else {
    const GReal length = std::floor(bar.GetWidth() * GReal(fraction));
    filled.SetWidth(length);
    rest.SetLeft(bar.GetLeft() + length);
  }
  if (automatic) {
    context->SetFillColor(VColor(0, 27, 176));
    if (!filled.IsEmpty()) context->FillRect(filled);
    context->SetFillColor(VColor(192, 202, 255));
    if (!rest.IsEmpty()) context->FillRect(rest);
  } else {
    VColor text, fill;
    GetColors(obj, text, fill);
    context->SetFillColor(fill);
    if (!filled.IsEmpty()) context->FillRect(filled);
  }
  context->RestoreContext();
  if (!thermometer) {
    DrawGraduations(context, obj, *block, 0, false, false);
    DrawGraduations(context, obj, *block, 1, true, false);
  }
}

void GCVI_Handler_Printer::DrawThermometer(VGraphicContext* context, VIObj& obj) { DrawGauge(context, obj, true); }

void GCVI_Handler_Printer::DrawRuler(VGraphicContext* context, VIObj& obj) { DrawGauge(context, obj, false); }

void GCVI_Handler_Printer::DrawButtonGrid(VGraphicContext* context, VIObj& obj) {
  double c, r;
  obj.GetFormatNumbers(c, r);
  const sLONG columns = std::max<sLONG>(sLONG(c), 1), rows = std::max<sLONG>(sLONG(r), 1);
  const VRect& b = obj.GetBounds();
  const sLONG left = sLONG(b.GetLeft()), top = sLONG(b.GetTop()), right = sLONG(b.GetRight()),
              bottom = sLONG(b.GetBottom());
  // The remainder of each division goes to the later columns and rows.
  auto edges = [](sLONG from, sLONG to, sLONG count) {
    std::vector<sLONG> out;
    sLONG at = from;
    for (sLONG k = 0; k < count; ++k) {
      at += (to - at) / (count - k);
      out.push_back(at);
    }
    return out;
  };
  const std::vector<sLONG> xs = edges(left, right, columns), ys = edges(top, bottom, rows);
  context->SaveContext();
  context->SetAntiAliasing(false);
  context->SetLineWidth(1);
  for (sLONG x : xs) Line(context, x - 2, top, x - 2, bottom - 1, fFaceGrey);
  for (sLONG y : ys) Line(context, left, y - 2, right - 2, y - 2, fFaceGrey);
  for (sLONG x : xs) Line(context, x - 1, top, x - 1, bottom - 1, kControlsBlack);
  for (sLONG y : ys) Line(context, left, y - 1, right - 1, y - 1, kControlsBlack);
  Line(context, left, top, left, bottom - 1, fShadowGrey);
  for (size_t k = 0; k + 1 < xs.size(); ++k) Line(context, xs[k], top, xs[k], bottom - 1, fShadowGrey);
  Line(context, left, top, right - 1, top, fShadowGrey);
  for (size_t k = 0; k + 1 < ys.size(); ++k) Line(context, left, ys[k], right - 1, ys[k], fShadowGrey);
  VRect cell;
  if (GetGridCellRect(b, obj.value, columns, rows, cell)) {
    const GReal x = cell.GetLeft(), y = cell.GetTop(), cr = cell.GetRight(), cb = cell.GetBottom();
    Line(context, x + 1, cb - 1, x + 1, y + 1, fFaceGrey);
    Line(context, x + 1, y + 1, cr - 1, y + 1, fFaceGrey);
    Line(context, x, cb - 1, x, y, kControlsBlack);
    Line(context, x, y, cr - 1, y, kControlsBlack);
    Line(context, cr - 2, y + 2, cr - 2, cb - 2, fHighlight);
    Line(context, cr - 2, cb - 2, x + 2, cb - 2, fHighlight);
    Line(context, cr - 1, y, cr - 1, cb - 1, fShadowGrey);
    Line(context, cr - 1, cb - 1, x, cb - 1, fShadowGrey);
  }
  context->RestoreContext();
}

// --- tab controls ------------------------------------------------------------------------------------

void GCVI_Handler_Printer::LayoutTabs(VGraphicContext* context, VIObj& obj) {
  VI_TabInfoBlock* block = TabBlock(obj);
  obj.textAlign = 0;
  if (!block) return;
  ApplyFont(context, obj);
  sLONG pictureWidth, pictureHeight;
  block->GetLargestPictureSize(pictureWidth, pictureHeight);
  const sLONG f = std::max<sLONG>(FontHeight(context, true), pictureHeight > 0 ? pictureHeight + 2 : 0);
  const VRect& b = obj.GetBounds();
  const sLONG left = sLONG(b.GetLeft()), top = sLONG(b.GetTop()), right = sLONG(b.GetRight()),
              bottom = sLONG(b.GetBottom());
  block->stripSide = 0;
  block->textHeight = f;
  block->stripHeight = f + 7;
  block->stripRect = VRect::FromEdges(left, top, right, std::min(top + f + 7, bottom));
  block->pageRect = VRect::FromEdges(left, block->stripRect.GetBottom(), right, bottom);
  block->textSuppressed = false;
  const sLONG count = std::min<sLONG>(block->tabCount, sLONG(block->tabs.size()));
  block->tabCount = nexa::sWORD(count);
  std::vector<sLONG> needs, pictureNeeds;
  sLONG sum = 0, pictureSum = 0;
  for (sLONG i = 0; i < count; ++i) {
    const VI_TabItemBLock& tab = block->tabs[size_t(i)];
    GReal w = 0, h = 0;
    if (!tab.label.IsEmpty()) MeasureText(context, obj, tab.label, w, h, kTextComputedCentring);
    const sLONG text = sLONG(std::ceil(w)), picture = tab.picture.IsEmpty() ? 0 : sLONG(tab.picture.GetWidth());
    needs.push_back(8 + text + picture + (text > 0 && picture > 0 ? 4 : 0));
    pictureNeeds.push_back(picture + 8);
    sum += needs.back();
    pictureSum += pictureNeeds.back();
  }
  const sLONG stripWidth = right - left;
  if (block->firstVisibleTab != 0 || sum + 4 >= stripWidth) {
    if (sum + 4 < stripWidth) {
      block->firstVisibleTab = 0;
    } else if (count > 0 && block->CountPictures() == count) {
      block->textSuppressed = true;
      needs = pictureNeeds;
      if (pictureSum + 4 < stripWidth) block->firstVisibleTab = 0;
    }
  }
  block->firstVisibleTab = nexa::sWORD(std::clamp<sLONG>(block->firstVisibleTab, 0, std::max<sLONG>(count - 1, 0)));
  block->lastVisibleTab = nexa::sWORD(count - 1);
  for (auto& tab : block->tabs) tab.rect = VRect();
  const sLONG stripBottom = sLONG(block->stripRect.GetBottom());
  sLONG x = left + 2;
  bool cut = false;
  for (sLONG i = block->firstVisibleTab; i < count; ++i) {
    VI_TabItemBLock& tab = block->tabs[size_t(i)];
    const sLONG width = needs[size_t(i)] + 8;
    sLONG l = x, r = x + width, t = stripBottom - (f + 5), bt = stripBottom;
    if (i == block->currentTab) {
      t = top;
      bt = stripBottom + 1;
      l -= 2;
      r += 2;
    }
    // Every tab is placed, those past the strip too, so that the current one can be scrolled
    // into view by their widths.
    tab.rect = VRect::FromEdges(l, t, r, bt);
    x += width;
    if (r > right && !cut) {
      cut = true;
      block->lastVisibleTab = nexa::sWORD(i);
    }
  }
  block->scrollArrows = cut || block->firstVisibleTab != 0;
  block->tabMenu = false;  // paper has no menu to open: its tabs are cut
  block->firstArrowRect = block->secondArrowRect = VRect();
  if (block->scrollArrows) {
    block->reservedArrowArea = 37;
    block->secondArrowRect = VRect(right - 16, top, 16, 16);
    block->firstArrowRect = VRect(right - 32, top, 16, 16);
    for (sLONG i = block->firstVisibleTab; i < count; ++i) {
      if (block->tabs[size_t(i)].rect.GetRight() > right - 37) {
        block->lastVisibleTab = nexa::sWORD(i);
        break;
      }
    }
  }
}

void GCVI_Handler_Printer::DrawArrowButton(VGraphicContext* context, const VRect& rect, sLONG direction, bool) {
  context->SetLineColor(kControlsBlack);
  context->SetFillColor(kControlsBlack);
  context->QDFrameRect(rect);
  DrawSmallArrow(context, rect, direction);
}

void GCVI_Handler_Printer::DrawTabControl(VGraphicContext* context, VIObj& obj) {
  VI_TabInfoBlock* block = TabBlock(obj);
  if (!block) return;
  LayoutTabs(context, obj);
  ScrollTabIntoView(context, obj);
  context->SaveContext();
  context->SetAntiAliasing(false);
  context->SetLineWidth(1);
  context->SetLineColor(kControlsBlack);
  const VI_TabItemBLock* current = block->IsCurrentVisible() ? block->GetTab(-1) : nullptr;
  context->SaveClip();
  if (current) {
    nexa::VRegion body(obj.GetBounds());
    body.Subtract(current->rect);
    context->ClipRegion(body);
  }
  context->QDFrameRect(block->pageRect);
  context->RestoreClip();
  std::unique_ptr<nexa::VRegion> clip(NewTabClipRegion(context, obj));
  context->SaveClip();
  context->ClipRegion(*clip);
  VColor savedText;
  context->GetTextColor(savedText);
  for (sLONG i = block->firstVisibleTab; i <= block->lastVisibleTab && i < sLONG(block->tabs.size()); ++i) {
    const VI_TabItemBLock& tab = block->tabs[size_t(i)];
    const GReal l = tab.rect.GetLeft(), t = tab.rect.GetTop(), r = tab.rect.GetRight(), bt = tab.rect.GetBottom();
    const bool selected = i == block->currentTab, previousSelected = i - 1 == block->currentTab,
               nextSelected = i + 1 == block->currentTab;
    nexa::VPolygon edge;
    if (previousSelected) {
      edge.AddPoint(l + 2, t);
    } else {
      edge.AddPoint(l, bt + (selected ? 2 : 0));
      edge.AddPoint(l, t + 2);
      edge.AddPoint(l + 2, t);
    }
    edge.AddPoint(r - 3, t);
    context->SetLineColor(kControlsBlack);
    context->DrawLines(edge);
    context->QDDrawLine(r - 2, t + 2, r - 2, bt + (selected ? 2 : 0));
    if (!nextSelected) {
      nexa::VPolygon shade;
      shade.AddPoint(r - 1, bt);
      shade.AddPoint(r - 1, t + 2);
      shade.AddPoint(r - 2, t + 1);
      context->SetLineColor(fFaceGrey);
      context->DrawLines(shade);
    }
    VRect inside(l + 4, t + 2, tab.rect.GetWidth() - 8, tab.rect.GetHeight() + 5);
    if (!tab.picture.IsEmpty()) {
      const GReal pw = tab.picture.GetWidth(), ph = tab.picture.GetHeight();
      const GReal py = block->stripRect.GetTop() + std::floor((block->stripRect.GetHeight() - ph) / 2);
      context->DrawPicture(tab.picture, VRect(inside.GetLeft(), py, pw, ph));
      inside.SetLeft(inside.GetLeft() + pw + 2);
    }
    if (!block->textSuppressed && !tab.label.IsEmpty()) {
      context->SetTextColor(kControlsBlack);
      DrawText(context, obj, tab.label, VRect(inside.GetLeft(), t, inside.GetWidth(), bt - t), 1, 1,
               kTextComputedCentring | kTextCurrentColor, 0, nullptr);
    }
  }
  context->SetTextColor(savedText);
  context->RestoreClip();
  if (block->scrollArrows) {
    const sLONG last = block->lastVisibleTab;
    const GReal arrowLeft = block->firstArrowRect.GetLeft();
    if (last >= 0 && last < sLONG(block->tabs.size()) && block->tabs[size_t(last)].rect.GetRight() >= arrowLeft - 5) {
      // The cut through the last tab: two zigzags of 3-pixel steps, offsets 0, +1, 0, -1.
      const VRect& tab = block->tabs[size_t(last)].rect;
      static const GReal kZig[4] = {0, 1, 0, -1};
      for (int k = 0; k < 2; ++k) {
        const GReal base = arrowLeft - 6 - k;
        sLONG step = 0;
        for (GReal y = tab.GetTop() + k; tab.GetBottom() - y > 4; y += 3, ++step) {
          const GReal to = std::min(y + 3, tab.GetBottom() - 1);
          Line(context, base + kZig[step % 4], y, base + kZig[step % 4], to, fFaceGrey);
        }
      }
    }
    DrawArrowButton(context, block->secondArrowRect, 2, false);
    DrawArrowButton(context, block->firstArrowRect, 3, false);
  }
  context->RestoreContext();
}
