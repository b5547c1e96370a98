#include "platform/winlook/XWinNativeDC.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/fundus/VString.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VTextLayout.h"
#include "platform/winlook/XWinLookRecorder.h"
#include "platform/winlook/XWinSystem.h"

namespace nexa {

namespace {

std::string Hex(uLONG value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", unsigned(value));
  return buf;
}

std::string ColorText(const VColor& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.GetRed(), c.GetGreen(), c.GetBlue());
  return buf;
}

VColor Sys(sLONG index) { return XWinSystem::GetSysColor(index); }

}  // namespace

XWinRect XWinRect::FromRect(const VRect& rect) {
  return XWinRect(sLONG(rect.GetLeft()), sLONG(rect.GetTop()), sLONG(rect.GetRight()), sLONG(rect.GetBottom()));
}

std::string XWinRect::ToText() const {
  return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) + " " + std::to_string(bottom);
}

XWinNativeDC::XWinNativeDC(VGraphicContext* context) : fContext(context) {
  if (fContext) fContext->SaveContext();
}

XWinNativeDC::~XWinNativeDC() {
  if (fContext) fContext->RestoreContext();
}

void XWinNativeDC::Pixels(sLONG left, sLONG top, sLONG right, sLONG bottom, const VColor& color) {
  if (!fContext || right <= left || bottom <= top) return;
  fContext->SetFillColor(color);
  fContext->FillRect(VRect::FromEdges(left, top, right, bottom));
}

void XWinNativeDC::Bevel(const XWinRect& r, const VColor& topLeft, const VColor& bottomRight) {
  if (r.IsEmpty()) return;
  Pixels(r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  Pixels(r.right - 1, r.top, r.right, r.bottom, bottomRight);
  Pixels(r.left, r.top, r.right - 1, r.top + 1, topLeft);
  Pixels(r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
}

void XWinNativeDC::Arrow(const XWinRect& r, sLONG direction, sLONG size, const VColor& color) {
  if (r.IsEmpty() || size <= 0) return;
  // size lines, each two pixels shorter than the one before, the longest at the arrow's base.
  const sLONG depth = (size + 1) / 2;
  const bool vertical = direction == 0 || direction == 1;
  const sLONG cx = r.left + r.Width() / 2, cy = r.top + r.Height() / 2;
  for (sLONG i = 0; i < depth; ++i) {
    const sLONG length = size - 2 * i;
    if (vertical) {
      const sLONG y = direction == 1 ? cy - depth / 2 + i : cy + (depth - 1) / 2 - i;
      Pixels(cx - length / 2, y, cx - length / 2 + length, y + 1, color);
    } else {
      const sLONG x = direction == 3 ? cx - depth / 2 + i : cx + (depth - 1) / 2 - i;
      Pixels(x, cy - length / 2, x + 1, cy - length / 2 + length, color);
    }
  }
}

void XWinNativeDC::CheckMark(sLONG left, sLONG top, const VColor& color) {
  static const sLONG kTops[7] = {2, 3, 4, 3, 2, 1, 0};
  for (sLONG i = 0; i < 7; ++i) Pixels(left + i, top + kTops[i], left + i + 1, top + kTops[i] + 3, color);
}

void XWinNativeDC::PushFace(const XWinRect& rect, bool pushed) {
  XWinRect r = rect;
  if (pushed) {
    FrameRect(r, Sys(COLOR_3DDKSHADOW));
    r.Inset(1, 1);
    FrameRect(r, Sys(COLOR_BTNSHADOW));
    r.Inset(1, 1);
    Pixels(r.left, r.top, r.right, r.bottom, Sys(COLOR_BTNFACE));
    return;
  }
  Bevel(r, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW));
  r.Inset(1, 1);
  Bevel(r, Sys(COLOR_3DLIGHT), Sys(COLOR_BTNSHADOW));
  r.Inset(1, 1);
  Pixels(r.left, r.top, r.right, r.bottom, Sys(COLOR_BTNFACE));
}

bool XWinNativeDC::DrawFrameControl(const XWinRect& rect, uLONG kind, uLONG state) {
  XWinLookRecorder::Log("DrawFrameControl " + rect.ToText() + " " + std::to_string(kind) + " " + Hex(state));
  if (rect.IsEmpty()) return false;
  const bool inactive = state & DFCS_INACTIVE, pushed = state & DFCS_PUSHED;
  if (kind == DFC_BUTTON) {
    if (state & DFCS_BUTTONPUSH) {
      PushFace(rect, pushed || (state & DFCS_CHECKED));
      return true;
    }
    const bool three = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
    const VColor inside = pushed || inactive || three ? Sys(COLOR_BTNFACE) : Sys(COLOR_WINDOW);
    const VColor mark = inactive || three ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_WINDOWTEXT);
    if (state & DFCS_BUTTONRADIO) {
      fContext->SetFillColor(Sys(COLOR_BTNSHADOW));
      fContext->FillOval(rect.ToRect());
      XWinRect in = rect;
      in.Inset(1, 1);
      fContext->SetFillColor(Sys(COLOR_3DDKSHADOW));
      fContext->FillOval(in.ToRect());
      in.Inset(1, 1);
      fContext->SetFillColor(inside);
      fContext->FillOval(in.ToRect());
      if (state & DFCS_CHECKED) {
        const sLONG cx = rect.left + rect.Width() / 2, cy = rect.top + rect.Height() / 2;
        fContext->SetFillColor(mark);
        fContext->FillOval(VRect(cx - 2, cy - 2, 4, 4));
      }
      return true;
    }
    XWinRect box = rect;
    DrawEdge(box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    Pixels(box.left, box.top, box.right, box.bottom, inside);
    if (state & DFCS_CHECKED) CheckMark(box.left + 1, box.top + 2, mark);
    return true;
  }
  if (kind == DFC_SCROLL) {
    PushFace(rect, pushed);
    const uLONG glyph = state & 0xF;
    const sLONG direction = glyph == DFCS_SCROLLCOMBOBOX ? 1 : sLONG(glyph);
    if (direction > 3) return true;
    const sLONG size = std::max<sLONG>(3, ((std::min(rect.Width(), rect.Height()) - 4) / 2) | 1);
    XWinRect where = rect;
    if (pushed) where.Offset(1, 1);
    if (inactive) {
      XWinRect emboss = where;
      emboss.Offset(1, 1);
      Arrow(emboss, direction, size, Sys(COLOR_BTNHIGHLIGHT));
      Arrow(where, direction, size, Sys(COLOR_BTNSHADOW));
    } else {
      Arrow(where, direction, size, Sys(COLOR_BTNTEXT));
    }
    return true;
  }
  if (kind == DFC_MENU || kind == DFC_POPUPMENU) {
    if (state & DFCS_MENUARROWDOWN) Arrow(rect, 1, 7, inactive ? Sys(COLOR_GRAYTEXT) : Sys(COLOR_BTNTEXT));
    return true;
  }
  return false;
}

bool XWinNativeDC::DrawEdge(XWinRect& rect, uLONG edge, uLONG flags) {
  XWinLookRecorder::Log("DrawEdge " + rect.ToText() + " " + Hex(edge) + " " + Hex(flags));
  XWinRect r = rect;
  auto sides = [&](const VColor& tl, const VColor& br) {
    if (flags & BF_BOTTOM) Pixels(r.left, r.bottom - 1, r.right, r.bottom, br);
    if (flags & BF_RIGHT) Pixels(r.right - 1, r.top, r.right, r.bottom, br);
    if (flags & BF_TOP) Pixels(r.left, r.top, r.right - ((flags & BF_RIGHT) ? 1 : 0), r.top + 1, tl);
    if (flags & BF_LEFT) Pixels(r.left, r.top, r.left + 1, r.bottom - ((flags & BF_BOTTOM) ? 1 : 0), tl);
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  };
  if (edge & BDR_RAISEDOUTER)
    sides(Sys(COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW));
  else if (edge & BDR_SUNKENOUTER)
    sides(Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
  if (edge & BDR_RAISEDINNER)
    sides(Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
  else if (edge & BDR_SUNKENINNER)
    sides(Sys(COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT));
  if (flags & BF_MIDDLE) Pixels(r.left, r.top, r.right, r.bottom, Sys(COLOR_BTNFACE));
  if (flags & BF_ADJUST) rect = r;
  return true;
}

void XWinNativeDC::DrawFocusRect(const XWinRect& rect) {
  XWinLookRecorder::Log("DrawFocusRect " + rect.ToText());
  if (rect.IsEmpty()) return;
  // Every other pixel of the outline, starting on the corner.
  const VColor black(0, 0, 0);
  for (sLONG x = rect.left; x < rect.right; x += 2) {
    Pixels(x, rect.top, x + 1, rect.top + 1, black);
    Pixels(x, rect.bottom - 1, x + 1, rect.bottom, black);
  }
  for (sLONG y = rect.top; y < rect.bottom; y += 2) {
    Pixels(rect.left, y, rect.left + 1, y + 1, black);
    Pixels(rect.right - 1, y, rect.right, y + 1, black);
  }
}

void XWinNativeDC::FillRect(const XWinRect& rect, const VColor& color) {
  XWinLookRecorder::Log("FillRect " + rect.ToText() + " " + ColorText(color));
  Pixels(rect.left, rect.top, rect.right, rect.bottom, color);
}

void XWinNativeDC::FillRectSys(const XWinRect& rect, sLONG sysColor) {
  XWinLookRecorder::Log("FillRect " + rect.ToText() + " sys " + std::to_string(sysColor));
  Pixels(rect.left, rect.top, rect.right, rect.bottom, Sys(sysColor));
}

void XWinNativeDC::FrameRect(const XWinRect& rect, const VColor& color) {
  XWinLookRecorder::Log("FrameRect " + rect.ToText() + " " + ColorText(color));
  if (rect.IsEmpty()) return;
  Bevel(rect, color, color);
}

bool XWinNativeDC::GradientFill(const XWinRect& rect, const VColor& from, const VColor& to, uLONG mode) {
  XWinLookRecorder::Log("GradientFill " + rect.ToText() + " " + ColorText(from) + " " + ColorText(to) + " " +
                        std::to_string(mode));
  if (rect.IsEmpty()) return false;
  const bool horizontal = mode == GRADIENT_FILL_RECT_H;
  const sLONG steps = horizontal ? rect.Width() : rect.Height();
  auto mix = [](sLONG a, sLONG b, double t) { return uBYTE(std::lround(a + (b - a) * t)); };
  for (sLONG i = 0; i < steps; ++i) {
    const double t = steps > 1 ? double(i) / (steps - 1) : 0;
    const VColor c(mix(from.GetRed(), to.GetRed(), t), mix(from.GetGreen(), to.GetGreen(), t),
                   mix(from.GetBlue(), to.GetBlue(), t));
    if (horizontal)
      Pixels(rect.left + i, rect.top, rect.left + i + 1, rect.bottom, c);
    else
      Pixels(rect.left, rect.top + i, rect.right, rect.top + i + 1, c);
  }
  return true;
}

sLONG XWinNativeDC::DrawText(const VString& text, const XWinRect& rect, uLONG format, const VColor& color) {
  XWinLookRecorder::Log("DrawText \"" + text.ToUTF8() + "\" " + rect.ToText() + " " + Hex(format));
  if (!fContext || text.IsEmpty() || rect.IsEmpty()) return 0;
  const win32::TextBoxFormat f = win32::DecodeTextFormat(format);
  auto align = [](win32::TextBoxFormat::Align a, AlignStyle start, AlignStyle end) {
    return a == win32::TextBoxFormat::kCentre ? AL_CENTER : a == win32::TextBoxFormat::kEnd ? end : start;
  };
  const AlignStyle h = align(f.horizontal, AL_LEFT, AL_RIGHT), v = align(f.vertical, AL_TOP, AL_BOTTOM);
  uLONG mode = TLM_NORMAL;
  if (!f.wrap) mode |= TLM_DONT_WRAP;
  // Long words break as GDI breaks them: only in an edit control's boxes.
  else if (!f.breakWords) mode |= TLM_WORDS_ONLY;
  if (f.ellipsis) mode |= TLM_TRUNCATE_END;
  fContext->SetTextColor(color);
  const VRect box = rect.ToRect();
  fContext->DrawTextBox(text, h, v, box, mode);
  VRect measured = box;
  fContext->GetTextBoxBounds(text, measured, mode);
  return sLONG(std::ceil(measured.GetHeight()));
}

}  // namespace nexa
