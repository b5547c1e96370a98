#include "forms/objects/controls/VPictureViewer.h"

#include <algorithm>
#include <cmath>

#include "forms/objects/controls/VFormObject_Picture.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/pictor/VPolygon.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VColor;
using nexa::VPoint;
using nexa::VRect;

sWORD PictureFormatToMosaic(sLONG format) {
  switch (format) {
    case 1: return nexa::PM_CENTER;
    case 2: return nexa::PM_SCALE_TO_FIT;
    case 5: return nexa::PM_SCALE_EVEN;
    case 6: return nexa::PM_SCALE_EVEN_CENTER;
    case 7: return nexa::PM_TILE;
    case 8: return nexa::PM_SHRINK_CENTER;
    case 9: return nexa::PM_SHRINK_TOPLEFT;
    default: return nexa::PM_TOPLEFT;
  }
}

// --- the area ----------------------------------------------------------------------------------

void VPictureViewArea::SetDisplayFormat(sLONG format, bool relayout) {
  if (format == fDisplayFormat) return;
  fDisplayFormat = format;
  if (relayout) Relayout();
}

void VPictureViewArea::SetScrollBarModes(sLONG horizontal, sLONG vertical, bool relayout) {
  fHorizontalScrollBar = horizontal;
  fVerticalScrollBar = vertical;
  if (relayout) Relayout();
}

GReal VPictureViewArea::GetVirtualWidth() const { return fBindVirtualWidth ? fBounds.GetWidth() : fVirtualWidth; }
GReal VPictureViewArea::GetVirtualHeight() const { return fBindVirtualHeight ? fBounds.GetHeight() : fVirtualHeight; }

bool VPictureViewArea::SetVirtualPosTo(GReal x, GReal y) {
  const GReal maxX = std::max<GReal>(0, GetVirtualWidth() - fBounds.GetWidth());
  const GReal maxY = std::max<GReal>(0, GetVirtualHeight() - fBounds.GetHeight());
  x = std::clamp<GReal>(x, 0, maxX);
  y = std::clamp<GReal>(y, 0, maxY);
  if (x == fVirtualX && y == fVirtualY) return false;
  fVirtualX = x;
  fVirtualY = y;
  return true;
}

void VPictureViewArea::Relayout() {
  if (fDisplayFormat > 9) return;
  const VRect viewer = fViewer->GetBounds();
  if (fDisplayFormat != 4) {
    fViewer->AllowHScroll(false);
    fViewer->AllowVScroll(false);
    fBindVirtualWidth = fBindVirtualHeight = true;
  } else {
    const sLONG width = fPicture.GetWidth(), height = fPicture.GetHeight();
    const sLONG viewerWidth = sLONG(viewer.GetWidth()), viewerHeight = sLONG(viewer.GetHeight());
    const sLONG bar = sLONG(VPictureViewer::kScrollbarSize);
    bool fitsAcross = width <= viewerWidth, fitsDown = height <= viewerHeight;
    // A bar one way takes room from the other.
    if (!fitsAcross) {
      fitsDown = height <= viewerHeight - bar;
      if (!fitsDown) fitsAcross = width <= viewerWidth - bar;
    }
    auto allow = [](sLONG setting, bool fits, auto apply) {
      switch (setting) {
        case 0: apply(false); break;
        case 1: apply(true); break;
        case 2: apply(!fits); break;
        default: break;
      }
    };
    allow(fHorizontalScrollBar, fitsAcross, [this](bool on) { fViewer->AllowHScroll(on); });
    allow(fVerticalScrollBar, fitsDown, [this](bool on) { fViewer->AllowVScroll(on); });
    fVirtualWidth = width;
    fVirtualHeight = height;
    fBindVirtualWidth = fitsAcross;
    fBindVirtualHeight = fitsDown;
  }
  fViewer->AdjustChildren();
  // What was scrolled stays within what can be.
  SetVirtualPosTo(fVirtualX, fVirtualY);
}

void VPictureViewArea::SetPicture(const nexa::VPicture* picture, bool mirror) {
  if (picture)
    fPicture.FromVPicture_Retain(*picture);
  else
    fPicture.Clear();
  if (mirror) {
    nexa::VAffineTransform flip;
    flip.Scale(-1, 1, nexa::kAffineAppend);
    fPicture.MultiplyMatrix(flip, nexa::kAffineAppend);
  }
  Relayout();
}

void VPictureViewArea::SetBackground(bool transparent, const VColor& color) {
  fBackgroundTransparent = transparent;
  fBackgroundColor = color;
}

bool VPictureViewArea::MapPoint(VPoint& ioPoint, const VRect& rect, bool offset) const {
  nexa::VPictureDrawSettings settings(&fPicture);
  settings.SetScaleMode(PictureFormatToMosaic(fDisplayFormat));
  // The picture as drawn: the area scrolled by its virtual position.
  VRect drawn(rect.GetX() - fVirtualX, rect.GetY() - fVirtualY, std::max(rect.GetWidth(), GetVirtualWidth()),
              std::max(rect.GetHeight(), GetVirtualHeight()));
  if (fDisplayFormat == 3) {
    drawn = VRect(rect.GetX() + fPicture.GetPicEnd_PosX(), rect.GetY() + fPicture.GetPicEnd_PosY(), fPicture.GetWidth(),
                  fPicture.GetHeight());
    settings.SetScaleMode(nexa::PM_TOPLEFT);
  }
  nexa::VRefPtr<nexa::VPictureData> data = nexa::VRefPtr<nexa::VPictureData>::Adopt(fPicture.RetainPictDataForDisplay());
  if (data) return data->MapPoint(ioPoint, drawn, settings);
  if (!offset) return false;
  ioPoint.Offset(-rect.GetX(), -rect.GetY());
  return true;
}

void VPictureViewArea::OffsetPicture(sLONG dx, sLONG dy) {
  fPicture.OffsetPicEndPos(dx, dy);
  fViewer->DoFrameMessage(kPictureMovedMessage);
}

void VPictureViewArea::DoDraw(nexa::VGraphicContext* context, bool printing) {
  if (!context || !fDrawContent) return;
  VRect rect(fBounds.GetX() - fVirtualX, fBounds.GetY() - fVirtualY, std::max(fBounds.GetWidth(), GetVirtualWidth()),
             std::max(fBounds.GetHeight(), GetVirtualHeight()));
  if (!fBackgroundTransparent) {
    context->SetFillColor(fBackgroundColor);
    context->FillRect(fBounds);
  }
  nexa::VPictureDrawSettings settings(&fPicture);
  settings.SetDevicePrinter(printing);
  if (fDisplayFormat == 3) {
    rect = VRect(fBounds.GetX() + fPicture.GetPicEnd_PosX(), fBounds.GetY() + fPicture.GetPicEnd_PosY(),
                 fPicture.GetWidth(), fPicture.GetHeight());
    settings.SetScaleMode(nexa::PM_TOPLEFT);
  } else {
    settings.SetScaleMode(PictureFormatToMosaic(fDisplayFormat));
  }
  context->SaveClip();
  context->ClipRect(fBounds);
  if (!fPicture.IsEmpty()) context->DrawPicture(fPicture, rect, &settings);
  context->RestoreClip();
  if (fViewer->HasFocus() && !fDisabled && !printing) {
    VRect ring = fBounds;
    ring.Inset(2, 2);
    const bool antialiasing = context->GetAntiAliasing();
    context->SetAntiAliasing(false);
    context->SetLineColor(VColor(0, 0, 0));
    context->SetLineWidth(1);
    context->SetLineStdPattern(nexa::PAT_LINE_DOT_MINI);
    context->FrameRect(ring);
    context->ClearLineDashPattern();
    context->SetAntiAliasing(antialiasing);
  }
}

// --- the viewer --------------------------------------------------------------------------------

VPictureViewer::VPictureViewer(VFormObject_Picture* field) : fField(field), fArea(this) {
  fBounds = VRect(0, 0, 100, 100);
  AdjustChildren();
}

void VPictureViewer::SetBounds(const VRect& bounds) {
  fBounds = bounds;
  AdjustChildren();
}

void VPictureViewer::AdjustChildren() {
  VRect area = fBounds;
  if (fVScrollVisible) area.SetWidth(std::max<GReal>(0, area.GetWidth() - kScrollbarSize));
  if (fHScrollVisible) area.SetHeight(std::max<GReal>(0, area.GetHeight() - kScrollbarSize));
  fArea.SetBounds(area);
}

VRect VPictureViewer::GetHBarRect() const {
  if (!fHScrollVisible) return VRect();
  const VRect& a = fArea.GetBounds();
  return VRect(a.GetX(), a.GetBottom(), a.GetWidth(), kScrollbarSize);
}

VRect VPictureViewer::GetVBarRect() const {
  if (!fVScrollVisible) return VRect();
  const VRect& a = fArea.GetBounds();
  return VRect(a.GetRight(), a.GetY(), kScrollbarSize, a.GetHeight());
}

VRect VPictureViewer::GetThumbRect(const VRect& bar, bool horizontal) const {
  const GReal length = (horizontal ? bar.GetWidth() : bar.GetHeight()) - 2 * kScrollbarSize;
  const GReal visible = horizontal ? fArea.GetBounds().GetWidth() : fArea.GetBounds().GetHeight();
  const GReal total = std::max(visible, horizontal ? fArea.GetVirtualWidth() : fArea.GetVirtualHeight());
  if (length <= 0 || total <= visible) return VRect();
  const GReal thumb = std::max<GReal>(8, length * visible / total);
  const GReal position = horizontal ? fArea.GetVirtualX() : fArea.GetVirtualY();
  const GReal offset = kScrollbarSize + (length - thumb) * position / (total - visible);
  return horizontal ? VRect(bar.GetX() + offset, bar.GetY(), thumb, bar.GetHeight())
                    : VRect(bar.GetX(), bar.GetY() + offset, bar.GetWidth(), thumb);
}

void VPictureViewer::DrawScrollBar(nexa::VGraphicContext* context, const VRect& bar, bool horizontal) const {
  context->SetFillColor(VColor(232, 232, 232));
  context->FillRect(bar);
  context->SetLineColor(VColor(160, 160, 160));
  context->SetLineWidth(1);
  context->FrameRect(bar);
  // The two arrows at the ends, the thumb between.
  const VRect first = horizontal ? VRect(bar.GetX(), bar.GetY(), kScrollbarSize, bar.GetHeight())
                                 : VRect(bar.GetX(), bar.GetY(), bar.GetWidth(), kScrollbarSize);
  const VRect last = horizontal ? VRect(bar.GetRight() - kScrollbarSize, bar.GetY(), kScrollbarSize, bar.GetHeight())
                                : VRect(bar.GetX(), bar.GetBottom() - kScrollbarSize, bar.GetWidth(), kScrollbarSize);
  context->SetFillColor(VColor(96, 96, 96));
  for (const VRect& box : {first, last}) {
    context->FrameRect(box);
    const VPoint c = box.GetCenter();
    const bool back = &box == &first;
    nexa::VPolygon arrow;
    if (horizontal) {
      const GReal tip = back ? -4 : 4;
      arrow.AddPoint(VPoint(c.GetX() + tip, c.GetY()));
      arrow.AddPoint(VPoint(c.GetX() - tip, c.GetY() - 4));
      arrow.AddPoint(VPoint(c.GetX() - tip, c.GetY() + 4));
    } else {
      const GReal tip = back ? -4 : 4;
      arrow.AddPoint(VPoint(c.GetX(), c.GetY() + tip));
      arrow.AddPoint(VPoint(c.GetX() - 4, c.GetY() - tip));
      arrow.AddPoint(VPoint(c.GetX() + 4, c.GetY() - tip));
    }
    arrow.Close();
    context->FillPolygon(arrow);
  }
  const VRect thumb = GetThumbRect(bar, horizontal);
  if (!thumb.IsEmpty()) {
    context->SetFillColor(VColor(176, 176, 176));
    context->FillRect(thumb);
    context->FrameRect(thumb);
  }
}

void VPictureViewer::Draw(nexa::VGraphicContext* context, bool printing) {
  if (!context) return;
  fArea.DoDraw(context, printing);
  if (printing) return;
  if (fHScrollVisible) DrawScrollBar(context, GetHBarRect(), true);
  if (fVScrollVisible) DrawScrollBar(context, GetVBarRect(), false);
  if (fHScrollVisible && fVScrollVisible) {
    context->SetFillColor(VColor(232, 232, 232));
    context->FillRect(VRect(fArea.GetBounds().GetRight(), fArea.GetBounds().GetBottom(), kScrollbarSize, kScrollbarSize));
  }
}

bool VPictureViewer::IsOnArea(const VFormPoint& point) const { return fArea.GetBounds().HitTest(VPoint(point.h, point.v)); }

bool VPictureViewer::Scroll(sLONG kind, sLONG horizontal, sLONG vertical) {
  const VRect& a = fArea.GetBounds();
  GReal x = fArea.GetVirtualX(), y = fArea.GetVirtualY();
  switch (kind) {
    case 0:
      x += horizontal;
      y += vertical;
      break;
    case 2:
      x += horizontal * kLineStep;
      y += vertical * kLineStep;
      break;
    case 3:
      x += horizontal * std::max<GReal>(1, a.GetWidth() - kLineStep);
      y += vertical * std::max<GReal>(1, a.GetHeight() - kLineStep);
      break;
    case 4:
      if (horizontal) x = horizontal < 0 ? 0 : fArea.GetVirtualWidth();
      if (vertical) y = vertical < 0 ? 0 : fArea.GetVirtualHeight();
      break;
    default: return false;
  }
  return fArea.SetVirtualPosTo(x, y);
}

bool VPictureViewer::ScrollAsMessage(sLONG kind, sLONG horizontal, sLONG vertical) {
  const bool moved = Scroll(kind, horizontal, vertical);
  if (fField) fField->ViewerChanged(moved);
  return moved;
}

bool VPictureViewer::DoFrameMessage(sLONG message) {
  switch (message) {
    case kPictureMovedMessage:
      if (fField) fField->PictureMoved();
      return true;
    case kPictureRedrawMessage:
      if (fField) fField->ViewerChanged(false);
      return true;
    default: return false;
  }
}

bool VPictureViewer::KeyDown(const VFormKeyEvent& event) {
  sLONG kind = 2, across = 0, down = 0;
  switch (event.keyCode) {
    case 33: kind = 3, (event.shiftKey ? across : down) = -1; break;  // Page Up
    case 34: kind = 3, (event.shiftKey ? across : down) = 1; break;   // Page Down
    case 35: kind = 4, (event.shiftKey ? across : down) = 1; break;   // End
    case 36: kind = 4, (event.shiftKey ? across : down) = -1; break;  // Home
    case 37: across = -1; break;
    case 38: down = -1; break;
    case 39: across = 1; break;
    case 40: down = 1; break;
    default: return false;
  }
  ScrollAsMessage(kind, across, down);
  return true;
}

bool VPictureViewer::ScrollWheel(const VFormWheelEvent& event) {
  const sLONG across = sLONG(std::lround(event.deltaX)), down = sLONG(std::lround(event.deltaY));
  if (across == 0 && down == 0) return false;
  // Only what shows a scroll bar scrolls that way.
  return ScrollAsMessage(2, fHScrollVisible ? across : 0, fVScrollVisible ? down : 0);
}

void VPictureViewer::ClickScrollBar(const VRect& bar, bool horizontal, const VFormPoint& point) {
  const GReal at = horizontal ? point.h : point.v;
  const GReal start = horizontal ? bar.GetX() : bar.GetY();
  const GReal end = horizontal ? bar.GetRight() : bar.GetBottom();
  const VRect thumb = GetThumbRect(bar, horizontal);
  const GReal thumbStart = horizontal ? thumb.GetX() : thumb.GetY();
  const GReal thumbEnd = horizontal ? thumb.GetRight() : thumb.GetBottom();
  sLONG kind, step;
  if (at < start + kScrollbarSize) {
    kind = 2, step = -1;
  } else if (at >= end - kScrollbarSize) {
    kind = 2, step = 1;
  } else if (!thumb.IsEmpty() && at >= thumbStart && at < thumbEnd) {
    fTrack = horizontal ? Track::HorizontalThumb : Track::VerticalThumb;
    fThumbGrab = at - thumbStart;
    return;
  } else {
    kind = 3, step = at < thumbStart ? -1 : 1;
  }
  ScrollAsMessage(kind, horizontal ? step : 0, horizontal ? 0 : step);
}

void VPictureViewer::MouseDown(const VFormMouseEvent& event) {
  fTrack = Track::None;
  fLastMouse = event.where;
  const VPoint point(event.where.h, event.where.v);
  if (fHScrollVisible && GetHBarRect().HitTest(point)) return ClickScrollBar(GetHBarRect(), true, event.where);
  if (fVScrollVisible && GetVBarRect().HitTest(point)) return ClickScrollBar(GetVBarRect(), false, event.where);
  // On the background the picture follows the mouse.
  if (!event.rightButton && fArea.GetDisplayFormat() == 3 && IsOnArea(event.where)) fTrack = Track::MovePicture;
}

void VPictureViewer::HandleMouseCaptureIdle(const VFormPoint& point) {
  switch (fTrack) {
    case Track::MovePicture: {
      const sLONG dx = point.h - fLastMouse.h, dy = point.v - fLastMouse.v;
      fLastMouse = point;
      if (dx == 0 && dy == 0) return;
      fArea.OffsetPicture(sWORD(dx), sWORD(dy));
      DoFrameMessage(kPictureRedrawMessage);
      return;
    }
    case Track::HorizontalThumb:
    case Track::VerticalThumb: {
      const bool horizontal = fTrack == Track::HorizontalThumb;
      const VRect bar = horizontal ? GetHBarRect() : GetVBarRect();
      const VRect thumb = GetThumbRect(bar, horizontal);
      const GReal length = (horizontal ? bar.GetWidth() : bar.GetHeight()) - 2 * kScrollbarSize -
                           (horizontal ? thumb.GetWidth() : thumb.GetHeight());
      const GReal visible = horizontal ? fArea.GetBounds().GetWidth() : fArea.GetBounds().GetHeight();
      const GReal range = (horizontal ? fArea.GetVirtualWidth() : fArea.GetVirtualHeight()) - visible;
      if (length <= 0 || range <= 0) return;
      const GReal along = (horizontal ? point.h - bar.GetX() : point.v - bar.GetY()) - kScrollbarSize - fThumbGrab;
      const GReal position = std::round(std::clamp<GReal>(along, 0, length) * range / length);
      const bool moved = horizontal ? fArea.SetVirtualPosTo(position, fArea.GetVirtualY())
                                    : fArea.SetVirtualPosTo(fArea.GetVirtualX(), position);
      if (moved && fField) fField->ViewerChanged(true);
      return;
    }
    case Track::None: return;
  }
}

void VPictureViewer::MouseUp(const VFormMouseEvent& event) {
  if (fTrack != Track::None) HandleMouseCaptureIdle(event.where);
  fTrack = Track::None;
}
