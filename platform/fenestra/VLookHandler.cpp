#include "platform/fenestra/VLookHandler.h"

#include <algorithm>
#include <cmath>

#include "platform/pictor/VFont.h"
#include "platform/pictor/VPolygon.h"

namespace nexa {

namespace {

const VColor kBlack(0, 0, 0);

VFont* RetainLookFont() { return VFont::RetainFont(VString("Arial"), 0, 12); }

void FillPolygon3(VGraphicContext* gc, const VPoint& a, const VPoint& b, const VPoint& c) {
  VPolygon p;
  p.AddPoint(a);
  p.AddPoint(b);
  p.AddPoint(c);
  p.Close();
  gc->FillPolygon(p);
}

}  // namespace

VLookHandler* VLookHandler::GetDefaultLookHandler() {
  static VLookHandler* handler = new VLookHandler();  // lives as long as the program
  return handler;
}

VColor VLookHandler::GetColor(sLONG index) const {
  switch (index) {
    case kLookShadow: return VColor(160, 160, 160);
    case kLookHighlight: return VColor(255, 255, 255);
    case kLookEdge: return VColor(122, 122, 122);
    case kLookLightEdge: return VColor(200, 200, 200);
    case kLookFace: return VColor(236, 236, 236);
    case kLookText: return VColor(0, 0, 0);
    case kLookBackground: return VColor(255, 255, 255);
    case kLookSelectedText: return VColor(255, 255, 255);
    case kLookDisabledText: return VColor(150, 150, 150);
    case kLookSelection: return VColor(51, 120, 214);
    case kLookInactiveSelection: return VColor(210, 210, 210);
    case kLookHover: return VColor(229, 241, 251);
    case kLookTreeLine: return VColor(170, 170, 170);
    default: return kBlack;
  }
}

GReal VLookHandler::GetMetric(sLONG metric) const {
  switch (metric) {
    case kLookCheckBoxSize: return 13;
    case kLookDropDownButtonWidth: return 17;
    case kLookMinHeaderHeight: return 18;
    case kLookExpandBoxSize: return 9;
    default: return 0;
  }
}

static VColor Look(sLONG index) { return VLookHandler::GetDefaultLookHandler()->GetColor(index); }

void VLookHelper::DrawCheckBox(VGraphicContext* gc, const VRect& rect, sLONG state, bool focused) {
  state = std::clamp<sLONG>(state, kCheckBoxUnchecked, kCheckBoxMixedDisabled);
  const sLONG value = state / 3, look = state % 3;
  const GReal size = VLookHandler::GetDefaultLookHandler()->GetMetric(kLookCheckBoxSize);
  // The box at the left, centred up and down.
  const VRect box(std::floor(rect.GetX()), std::floor(rect.GetY() + (rect.GetHeight() - size) / 2), size, size);
  gc->SetFillColor(look == 2 ? Look(kLookDisabledText) : Look(kLookEdge));
  gc->FillRect(box);
  VRect inner = box;
  inner.Inset(1, 1);
  gc->SetFillColor(look == 1 ? Look(kLookLightEdge) : look == 2 ? Look(kLookFace) : Look(kLookBackground));
  gc->FillRect(inner);
  const VColor mark = look == 2 ? Look(kLookDisabledText) : Look(kLookText);
  if (value == 1) {
    // A check: two strokes.
    gc->SetLineColor(mark);
    gc->SetLineWidth(2);
    gc->DrawLine(box.GetX() + 3, box.GetY() + 6.5, box.GetX() + 5.5, box.GetY() + 9);
    gc->DrawLine(box.GetX() + 5.5, box.GetY() + 9, box.GetX() + 10, box.GetY() + 3.5);
  } else if (value == 2) {
    gc->SetFillColor(mark);
    gc->FillRect(VRect(box.GetX() + 3, box.GetY() + 5, size - 6, 3));
  }
  if (focused) {
    gc->SetFillColor(Look(kLookSelection));
    VRect ring = box;
    ring.Inset(-2, -2);
    gc->FillRect(VRect(ring.GetX(), ring.GetY(), ring.GetWidth(), 1));
    gc->FillRect(VRect(ring.GetX(), ring.GetBottom() - 1, ring.GetWidth(), 1));
    gc->FillRect(VRect(ring.GetX(), ring.GetY(), 1, ring.GetHeight()));
    gc->FillRect(VRect(ring.GetRight() - 1, ring.GetY(), 1, ring.GetHeight()));
  }
}

GReal VLookHelper::GetDropDownButtonWidth() {
  return VLookHandler::GetDefaultLookHandler()->GetMetric(kLookDropDownButtonWidth);
}

void VLookHelper::DrawDropDown(VGraphicContext* gc, const VRect& rect, const VString& text, sLONG state) {
  gc->SetFillColor(Look(kLookEdge));
  gc->FillRect(rect);
  VRect inner = rect;
  inner.Inset(1, 1);
  gc->SetFillColor(state == kPaintDisabled ? Look(kLookFace) : Look(kLookBackground));
  gc->FillRect(inner);
  const GReal bw = GetDropDownButtonWidth();
  const VRect button(inner.GetRight() - bw, inner.GetY(), bw, inner.GetHeight());
  gc->SetFillColor(state == kPaintPressed ? Look(kLookLightEdge) : Look(kLookFace));
  gc->FillRect(button);
  // The arrow, pointing down.
  const VPoint c = button.GetCenter();
  gc->SetFillColor(state == kPaintDisabled ? Look(kLookDisabledText) : Look(kLookText));
  FillPolygon3(gc, VPoint(c.GetX() - 4, c.GetY() - 2), VPoint(c.GetX() + 4, c.GetY() - 2), VPoint(c.GetX(), c.GetY() + 3));
  if (!text.IsEmpty()) {
    VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainLookFont());
    gc->SetFont(font.Get());
    gc->SetTextColor(state == kPaintDisabled ? Look(kLookDisabledText) : Look(kLookText));
    gc->DrawTextBox(text, AL_LEFT, AL_CENTER, VRect(inner.GetX() + 4, inner.GetY(), inner.GetWidth() - bw - 6, inner.GetHeight()));
  }
}

GReal VLookHelper::GetMinHeaderHeight() { return VLookHandler::GetDefaultLookHandler()->GetMetric(kLookMinHeaderHeight); }

void VLookHelper::DrawListHeader(VGraphicContext* gc, const VRect& rect, const VString& text, sLONG state) {
  gc->SetFillColor(state == kPaintPressed ? Look(kLookLightEdge) : state == kPaintHover ? Look(kLookHover) : Look(kLookFace));
  gc->FillRect(rect);
  gc->SetFillColor(Look(kLookShadow));
  gc->FillRect(VRect(rect.GetRight() - 1, rect.GetY() + 3, 1, std::max<GReal>(rect.GetHeight() - 6, 0)));
  gc->FillRect(VRect(rect.GetX(), rect.GetBottom() - 1, rect.GetWidth(), 1));
  if (text.IsEmpty()) return;
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainLookFont());
  gc->SetFont(font.Get());
  gc->SetTextColor(Look(kLookText));
  gc->DrawTextBox(text, AL_LEFT, AL_CENTER, VRect(rect.GetX() + 4, rect.GetY(), rect.GetWidth() - 8, rect.GetHeight()));
}

void VLookHelper::DrawCollapseExpand(VGraphicContext* gc, const VRect& rect, sLONG state) {
  const bool open = state == kPaintSelected || state == kPaintSelectedHover;
  const bool hover = state == kPaintHover || state == kPaintSelectedHover;
  const VPoint c = rect.GetCenter();
  gc->SetFillColor(hover ? Look(kLookSelection) : Look(kLookEdge));
  if (open)  // pointing down
    FillPolygon3(gc, VPoint(c.GetX() - 4, c.GetY() - 2), VPoint(c.GetX() + 4, c.GetY() - 2), VPoint(c.GetX(), c.GetY() + 3));
  else  // pointing right
    FillPolygon3(gc, VPoint(c.GetX() - 2, c.GetY() - 4), VPoint(c.GetX() - 2, c.GetY() + 4), VPoint(c.GetX() + 3, c.GetY()));
}

void VLookHelper::DrawItemBackground(VGraphicContext* gc, const VRect& rect, sLONG state, bool focused) {
  if (state == kPaintSelected || state == kPaintSelectedHover)
    gc->SetFillColor(focused ? Look(kLookSelection) : Look(kLookInactiveSelection));
  else if (state == kPaintHover)
    gc->SetFillColor(Look(kLookHover));
  else
    gc->SetFillColor(Look(kLookBackground));
  gc->FillRect(rect);
}

VColor VLookHelper::GetItemTextColor(sLONG state) {
  return state == kPaintSelected || state == kPaintSelectedHover ? Look(kLookSelectedText) : Look(kLookText);
}

}  // namespace nexa
