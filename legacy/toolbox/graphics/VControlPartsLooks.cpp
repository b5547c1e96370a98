// The standard control parts in the printing and Macintosh looks (the classic drawing with their
// own edges, check marks drawn as lines and, for printing, no bitmaps at all) and in the Cop look
// (grey ramps, bevelled scroll bars, dotted grippers, grip lines on thumbs, cut-corner fields).
#include <initializer_list>
#include <string>
#include <utility>

#include "legacy/toolbox/graphics/VControlParts.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"

namespace oldbox {

using namespace parts;

namespace {

bool IsMixedState(sLONG state) { return state == kStateMixed || state == kStatePushedMixed || state == kStateDisabledMixed; }
bool IsCheckedState(sLONG state) {
  return state == kStateChecked || state == kStatePushedChecked || state == kStateDisabledChecked;
}
bool IsRaisedButtonState(uLONG part, sLONG state) {
  switch (state) {
    case kStateNormal: case kStateDisabled: return part != kPartToolButton;
    case kStateMixed: case kStateHot: case kStateHotMixed: case kStatePushedMixed: return true;
    default: return false;
  }
}
bool IsSunkenButtonState(sLONG state) {
  return state == kStateChecked || state == kStateHotChecked || state == kStatePushed || state == kStatePushedChecked;
}

// The printing and Macintosh looks: what differs from the classic drawing; false for a kind they
// draw as it.
bool DrawFixedLookPart(VLookHandler& handler, VLookIcons& icons, bool printing, VPainter& p, uLONG part, sLONG state,
                       sLONG x, sLONG y, sLONG w, sLONG h, const VString* title, VObject* extra) {
  PartPen pen(p, handler);
  pen.Reset();
  const bool pushed = IsPushed(state), disabled = IsDisabled(state);
  switch (part) {
    case kPartEditField: {
      // The classic field, its inner area white (or the selection when pushed).
      DrawClassicPart(handler, icons, &p, part, kStateNormal, x, y, w, h, nullptr, nullptr);
      pen.FieldText(state, 0, x + 3, y + 3, w - 6, h - 6, title);
      return true;
    }
    case kPartMenuTitle:
    case kPartMenuItem:
    case kPartMenuItem2:
      pen.MenuItem(part, state, x, y, w, h, title, 28, 1);
      return true;
    case kPartPushButton:
    case kPartToolButton: {
      // The classic face with these looks' edges.
      pen.ButtonFace(state, x, y, w, h);
      const bool raised = IsRaisedButtonState(part, state), sunken = IsSunkenButtonState(state);
      const sLONG ew = w - 1, eh = h - 1;
      if (raised || sunken) {
        pen.Line(raised ? 20 : 10);
        pen.TopLeft(x, y, ew, eh);
        p.SetLineColor(raised ? 10 : 20);
        pen.BottomRight(x, y, ew, eh);
        pen.Line(21);
        if (raised) pen.BottomRight(x + 1, y + 1, ew - 2, eh - 2);
        else pen.TopLeft(x + 1, y + 1, ew - 2, eh - 2);
      }
      handler.DrawPart(&p, kPartButtonTitle, state, x, y, w, h, title, nullptr);
      return true;
    }
    case kPartButtonTitle:
      p.SetThemeFont(2);
      DrawClassicPart(handler, icons, &p, part, state, x, y, w, h, title, extra);
      return true;
    case kPartRadioButton:
    case kPartCheckBox: {
      p.SetFillColor(IsMixedState(state) ? 3 : 0);
      p.SetLineColor(disabled ? 29 : 10);
      const sLONG by = y + (h - 12) / 2;
      p.PaintRect(x + 4, by, 12, 12);
      if (IsCheckedState(state)) {
        const sLONG reach = printing ? 11 : 12;
        p.DrawLine(x + 4, by, x + 4 + reach, by + reach);
        p.DrawLine(x + 4, by + reach, x + 4 + reach, by);
      }
      if (title) {
        p.SetThemeFont(2);
        pen.Title(title, disabled ? 29 : 25, 0, 1, x + 20, y, w - 20, h, false);
      }
      return true;
    }
    case kPartGripper:
      for (int pass = 0; pass < 2; ++pass) {
        pen.Line(pass == 0 ? 21 : 20);
        for (sLONG hx = x - 2 + pass; hx < x + w + h; hx += 5) p.DrawLine(hx, y, hx - h, y + h);
      }
      return true;
    case kPartRaisedFrame:
    case kPartSunkenFrame:
      if (part == kPartRaisedFrame) pen.Edges(20, 21, x, y, w, h);
      else pen.Edges(21, 20, x, y, w, h);
      return true;
    case kPartScrollTrackH:
    case kPartScrollTrackV:
      pen.Back(27);
      pen.Fill(pushed ? 22 : 23);
      p.SetFillPattern(printing ? 2 : 3);
      p.FillRect(x, y, w, h);
      p.SetFillPattern(6);
      return true;
    case kPartSelection:
      pen.Fill(7);
      p.FillRect(x, y, w, h);
      return true;
    case kPartComboBox:
      p.SetFillColor(0);
      p.SetLineColor(10);
      p.PaintRect(x, y, w - 1, h - 1);
      p.DrawLine(x + 2, y + h - 1, x + w, y + h - 1);
      p.DrawLine(x + w - 1, y + 2, x + w - 1, y + h);
      return true;
    case kPartComboCell:
      handler.DrawPart(&p, kPartMenuItem, state, x, y, w - h, h, title, nullptr);
      return true;
    case kPartComboBox2:
      handler.DrawPart(&p, kPartEditField, state, x, y, w - h - 6, h, title, nullptr);
      handler.DrawPart(&p, kPartComboBox, state, x + w - h - 6, y, h, h, nullptr, nullptr);
      return true;
    case kPartComboCell2:
      handler.DrawPart(&p, kPartMenuItem, state, x, y, w - h - 6, h, title, nullptr);
      return true;
    case kPartBevelButton:
      DrawPlainPart(p, x, y, w, h);
      return true;
    case kPartDisclosure: {
      pen.Line(10);
      const sLONG bx = x + w / 2 - 4, by = y + h / 2 - 4;
      p.FrameRect(bx, by, 9, 9);
      p.DrawLine(bx + 2, by + 4, bx + 6, by + 4);
      if (!extra) p.DrawLine(bx + 4, by + 2, bx + 4, by + 6);
      return true;
    }
    default: break;
  }
  if (printing) {
    switch (part) {
      case kPartScrollThumbH:
      case kPartScrollThumbV:
        pen.Fill(19);
        p.FillRect(x, y, w, h);
        p.PaintRect(x, y, w, h);
        return true;
      case kPartArrowLeft: case kPartArrowRight: case kPartArrowUp: case kPartArrowDown: case kPartDropButton: {
        pen.Fill(19);
        pen.Line(21);
        p.FillRect(x, y, w, h);
        p.PaintRect(x, y, w, h);
        p.SetLineColor(21);
        // Four lines growing from the tip, in every state alike.
        const bool across = part == kPartArrowLeft || part == kPartArrowRight;
        const bool fromTip = part == kPartArrowLeft || part == kPartArrowUp;
        const sLONG x0 = x + (w - (across ? 4 : 7)) / 2, y0 = y + (h - (across ? 7 : 4)) / 2;
        for (sLONG i = 0; i < 4; ++i) {
          const sLONG half = fromTip ? i : 3 - i;
          if (across) p.DrawLine(x0 + i, y0 + 3 - half, x0 + i, y0 + 3 + half);
          else p.DrawLine(x0 + 3 - half, y0 + i, x0 + 3 + half, y0 + i);
        }
        return true;
      }
      case kPartHeader:
      case kPartHeaderLeft:
      case kPartHeaderRight:
        pen.Fill(19);
        p.FillRect(x, y, w, h);
        p.PaintRect(x - 1, y - 1, w + 1, h + 1);
        if (extra) pen.HeaderMark(static_cast<VHeaderPartInfo*>(extra)->flags, x, y, w, h, 21);
        return true;
      default: return false;
    }
  }
  switch (part) {
    case kPartArrowLeft: case kPartArrowRight: case kPartArrowUp: case kPartArrowDown: case kPartDropButton: {
      if (pushed) {
        pen.Fill(17);
        pen.Line(21);
        p.PaintRect(x, y, w, h);
      } else {
        pen.Raised(x, y, w, h);
      }
      if (state != kStateNormal && state != kStatePushed && state != kStateDisabled) return true;
      const std::string name = std::string(ArrowIconName(part)) + "Mac";
      pen.Icon(icons.Get(name.c_str()), x + 1, y + 1, state == kStateDisabled);
      return true;
    }
    default: return false;
  }
}

}  // namespace

namespace {

constexpr uBYTE kCopGripA[8] = {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55};
constexpr uBYTE kCopGripB[8] = {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00};

// Lines in one colour of the look.
struct CopLines {
  PartPen& pen;
  void operator()(uLONG colour, std::initializer_list<sLONG> coordinates) {
    pen.Line(colour);
    const sLONG* c = coordinates.begin();
    for (size_t i = 0; i + 3 < coordinates.size(); i += 4) pen.Painter().DrawLine(c[i], c[i + 1], c[i + 2], c[i + 3]);
  }
  void Point(uLONG colour, sLONG x, sLONG y) { pen.Painter().SetPixel(x, y, pen.Handler().GetColor(colour)); }
};

void DrawCopButton(PartPen& pen, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h) {
  VPainter& p = pen.Painter();
  CopLines lines{pen};
  switch (state) {
    case kStateNormal: case kStateMixed: case kStateHot: case kStateHotChecked: case kStateHotMixed:
    case kStatePushed: case kStatePushedChecked: case kStateDisabled:
      pen.Fill(38);
      p.FillRect(x, y, w, h);
      break;
    case kStateChecked: case kStatePushedMixed:
      pen.Fill(43);
      p.FillRect(x, y, w, h);
      break;
    default: break;
  }
  const bool push = part == kPartPushButton;
  sLONG ex = x, ey = y, ew = w - 1, eh = h - 1;
  // Top and left in one colour, bottom and right in another.
  const auto edges = [&](uLONG light, uLONG dark) {
    lines(light, {ex, ey, ex + ew, ey, ex, ey, ex, ey + eh});
    lines(dark, {ex + ew, ey + 1, ex + ew, ey + eh, ex + 1, ey + eh, ex + ew, ey + eh});
  };
  const bool raised = state == kStateMixed || state == kStateHot || state == kStateHotMixed ||
                      state == kStatePushedMixed || (state == kStateNormal && push);
  if (raised) {
    if (push) {
      edges(45, 10);
      ex += 1, ey += 1, ew -= 2, eh -= 2;
    }
    edges(0, 42);
  } else if (IsSunkenButtonState(state)) {
    if (push) {
      edges(48, 47);
      ex += 1, ey += 1, ew -= 2, eh -= 2;
    }
    edges(46, 41);
  } else if (state == kStateDisabled && push) {
    edges(41, 42);
  }
}

void DrawCopThumb(PartPen& pen, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h) {
  VPainter& p = pen.Painter();
  CopLines lines{pen};
  const uLONG pushed = state == kStatePushed ? 1 : 0;
  pen.Fill(51 + pushed);
  p.FillRect(x, y, w, h);
  pen.Line(56);
  p.FrameRect(x, y, w, h);
  lines(50 + pushed, {x + 1, y + 1, x + w - 3, y + 1, x + 1, y + 1, x + 1, y + h - 3});
  lines(52 + pushed, {x + 2, y + h - 2, x + w - 2, y + h - 2, x + w - 2, y + 2, x + w - 2, y + h - 2});
  // A thumb too narrow for them has no grip lines.
  if (w < 10) return;
  const sLONG gx = x + w / 2 - 4, gy = y + h / 2 - 4;
  for (sLONG k = 0; k < 4; ++k) {
    if (part == kPartScrollThumbV) {
      lines(50 + pushed, {gx + 1, gy + 2 * k, gx + 6, gy + 2 * k});
      lines(53 + pushed, {gx + 1, gy + 2 * k + 1, gx + 7, gy + 2 * k + 1});
      lines.Point(49 + pushed, gx, gy + 2 * k);
    } else {
      lines(50 + pushed, {gx + 2 * k, gy + 1, gx + 2 * k, gy + 6});
      lines(53 + pushed, {gx + 2 * k + 1, gy + 1, gx + 2 * k + 1, gy + 7});
      lines.Point(49 + pushed, gx + 2 * k, gy);
    }
  }
}

void DrawCopArrow(PartPen& pen, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h) {
  if (state == kStateInactive) return;
  VPainter& p = pen.Painter();
  CopLines lines{pen};
  const sLONG pushed = state == kStatePushed ? 1 : 0;
  pen.Fill(pushed ? 44 : 38);
  p.FillRect(x, y, w, h);
  const bool disabled = IsDisabled(state);
  if (!disabled) {
    lines(pushed ? 46 : 0, {x + 1, y + 1, x + w - 3, y + 1, x + 1, y + 1, x + 1, y + h - 3});
    lines(uLONG(41 + pushed), {x + 2, y + h - 2, x + w - 2, y + h - 2, x + w - 2, y + 2, x + w - 2, y + h - 2});
  }
  const uLONG c = disabled ? 44 : 10;
  if (part == kPartArrowLeft || part == kPartArrowRight) {
    lines(c, {x + w - 1, y, x + w - 1, y + h, x, y, x, y + h});
    const sLONG x1 = x + w / 2 + 1, y1 = y + h / 2 - 4;
    for (sLONG i = 0; i < 4; ++i) {
      const sLONG col = part == kPartArrowLeft ? x1 - i : x1 - 3 + i;
      lines(c, {col, y1 + i, col, y1 + 7 - i});
    }
  } else {
    lines(c, {x, y + h - 1, x + w, y + h - 1, x, y, x + w, y});
    const sLONG x1 = x + w / 2 - 4, y1 = y + h / 2 + 1;
    for (sLONG i = 0; i < 4; ++i) {
      const sLONG row = part == kPartArrowUp ? y1 - i : y1 - 3 + i;
      lines(c, {x1 + i, row, x1 + 7 - i, row});
    }
  }
}

void DrawCopDropField(PartPen& pen, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h) {
  VPainter& p = pen.Painter();
  CopLines lines{pen};
  const bool disabled = IsDisabled(state);
  const uLONG c = disabled ? 43 : 10;
  pen.Fill(38);
  p.FillRect(x + 1, y + 1, w - 2, h - 2);
  lines(c, {x + 2, y, x + w - 3, y, x + w - 1, y + 2, x + w - 1, y + h - 3, x + 2, y + h - 1, x + w - 3, y + h - 1, x,
            y + 2, x, y + h - 3});
  for (const auto& [px, py] : {std::pair{x + 1, y + 1}, {x + w - 2, y + 1}, {x + w - 2, y + h - 2}, {x + 1, y + h - 2}})
    lines.Point(c, px, py);
  const sLONG r = x + w;
  lines.Point(c, r - 12, y + 4);
  lines(c, {r - 13, y + 5, r - 11, y + 5, r - 14, y + 6, r - 10, y + 6, r - 15, y + 7, r - 9, y + 7, r - 15, y + 10, r - 9,
            y + 10, r - 14, y + 11, r - 10, y + 11, r - 13, y + 12, r - 11, y + 12});
  lines.Point(c, r - 12, y + 13);
  if (disabled) {
    lines(41, {r - 22, y + 1, r - 22, y + h - 2});
    return;
  }
  lines(42, {x + 2, y + h - 2, r - 3, y + h - 2, r - 2, y + 3, r - 2, y + h - 3});
  lines.Point(42, r - 3, y + h - 3);
  const bool wide = w > 25;
  if (wide) lines(0, {x + 2, y + 1, x + 2, y + h - 3, x + 2, y + 1, r - 23, y + 1});
  lines(41, {r - 3, y + 3, r - 3, y + h - 4, r - 21, y + h - 3, r - 4, y + h - 3});
  if (wide) lines(41, {r - 22, y + 2, r - 22, y + h - 2});
  lines(0, {r - 20, y + 2, r - 20, y + h - 4, r - 20, y + 2, r - 4, y + 2});
  if (wide) lines.Point(37, r - 22, y + 1);
}

}  // namespace

bool VCopLookHandler::DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h,
                               const VString* title, VObject* extra) {
  if (!painter) return false;
  VPainter& p = *painter;
  PartPen pen(p, *this);
  pen.Reset();
  CopLines lines{pen};
  const bool disabled = IsDisabled(state);
  switch (part) {
    case kPartFace:
      pen.Fill(38);
      p.FillRect(x, y, w, h);
      break;
    case kPartListCell:
      pen.FieldText(state, 0, x, y, w, h, title);
      break;
    case kPartEditField: {
      pen.Fill(38);
      p.FillRect(x, y, w, h);
      if (!disabled) {
        lines(41, {x, y, x + w - 2, y, x, y, x, y + h - 2});
        lines(0, {x + w - 1, y + 1, x + w - 1, y + h, x + 1, y + h - 1, x + w, y + h - 1});
      }
      pen.Line(disabled ? 46 : 10);
      p.FrameRect(x + 1, y + 1, w - 2, h - 2);
      const sLONG inset = h < 18 ? 2 : 3;
      pen.FieldText(state, 0, x + inset, y + inset, w - 2 * inset, h - 2 * inset, title);
      break;
    }
    case kPartMenuTitle:
    case kPartMenuItem:
    case kPartMenuItem2:
      pen.MenuItem(part, state, x, y, w, h, title, 32, part == kPartMenuItem2 ? 1 : 0);
      break;
    case kPartMenuSeparator:
      pen.MenuSeparator(x, y, w, h);
      pen.Line(0);
      p.DrawLinesBy(x, y + 1, {w, h});
      break;
    case kPartPushButton:
    case kPartToolButton:
      DrawCopButton(pen, part, state, x, y, w, h);
      DrawPart(painter, kPartButtonTitle, state, x, y, w, h, title, nullptr);
      break;
    case kPartRadioButton:
    case kPartCheckBox:
      DrawTogglePart(pen, fIcons, "Cop", part, state, x, y, w, h, title);
      break;
    case kPartGripper: {
      if (w > h) h = 6;
      else w = 6;
      const bool odd = (y & 1) != 0;
      p.SetFillPatternBits(odd ? kCopGripA : kCopGripB);
      pen.Fill(0);
      pen.Back(40);
      p.FillRect(x, y, w, h);
      p.SetDrawingMode(1);
      p.SetFillPatternBits(odd ? kCopGripB : kCopGripA);
      pen.Fill(46);
      p.FillRect(x, y, w, h);
      p.SetFillPattern(5);
      p.SetDrawingMode(0);
      break;
    }
    case kPartRaisedFrame:
      pen.Edges(0, 41, x, y, w, h);
      break;
    case kPartSunkenFrame:
      pen.Edges(21, 20, x, y, w, h);
      break;
    case kPartScrollTrackH:
    case kPartScrollTrackV:
      if (state == kStateDisabled || state == kStateInactive) {
        pen.Fill(37);
        p.FillRect(x, y, w, h);
        break;
      }
      pen.Fill(41);
      p.FillRect(x, y, w, h);
      if (part == kPartScrollTrackH) {
        lines(44, {x, y + 1, x + w - 1, y + 1, x, y + 1, x, y + h - 3});
        lines(43, {x + 1, y + 2, x + w - 1, y + 2, x + 1, y + 2, x + 1, y + h - 4});
        lines(39, {x + 1, y + h - 2, x + w - 1, y + h - 2});
        lines(40, {x + 2, y + h - 3, x + w - 1, y + h - 3});
      } else {
        lines(44, {x + 1, y, x + w - 3, y, x + 1, y, x + 1, y + h - 1});
        lines(43, {x + 2, y + 1, x + w - 4, y + 1, x + 2, y + 1, x + 2, y + h - 1});
        lines(39, {x + w - 2, y + 1, x + w - 2, y + h - 1});
        lines(40, {x + w - 3, y + 2, x + w - 3, y + h - 1});
      }
      break;
    case kPartScrollThumbH:
    case kPartScrollThumbV:
      DrawCopThumb(pen, part, state, x, y, w, h);
      break;
    case kPartScrollCorner:
      pen.Line(state == kStateDisabled || state == kStateInactive ? 46 : 10);
      p.FrameRect(x, y, w, h);
      break;
    case kPartRaisedBoxH:
    case kPartRaisedBoxV:
      pen.Fill(state == kStateInactive ? 38 : 46);
      p.FillRect(x, y, w, h);
      if (state != kStateNormal) break;
      if (part == kPartRaisedBoxV) lines(10, {x, y, x + w, y, x, y + h, x + w, y + h});
      else lines(10, {x, y, x, y + h, x + w, y, x + w, y + h});
      break;
    case kPartArrowLeft:
    case kPartArrowRight:
    case kPartArrowUp:
    case kPartArrowDown:
      DrawCopArrow(pen, part, state, x, y, w, h);
      break;
    case kPartDropButton: {
      DrawPart(painter, kPartPushButton, state, x, y - 1, w + 1, h + 2, nullptr, nullptr);
      if (state != kStateNormal && state != kStatePushed && state != kStateDisabled) break;
      VIcon& icon = fIcons.Get("ArrowBottom");
      const sLONG shift = state == kStatePushed ? 1 : 0;
      pen.Icon(icon, x + (w - icon.GetWidth()) / 2 + shift, y + (h - icon.GetHeight()) / 2 + shift,
               state == kStateDisabled);
      break;
    }
    case kPartSelection:
      pen.Fill(47);
      p.FillRect(x, y, w, h);
      break;
    case kPartComboBox:
      DrawCopDropField(pen, state, x, y, w, h);
      break;
    case kPartComboCell:
      DrawPart(painter, kPartMenuItem, state, x, y, w - 22, h, title, nullptr);
      break;
    case kPartComboBox2:
      DrawPart(painter, kPartEditField, state, x, y, w - 24, h, title, nullptr);
      DrawPart(painter, kPartComboBox, state, x + w - 22, y, 22, h, nullptr, nullptr);
      break;
    case kPartComboCell2:
      DrawPart(painter, kPartListCell, state, x, y, w, h, title, nullptr);
      break;
    case 37:
      DrawPart(painter, kPartFace, state, x, y, w, h, nullptr, nullptr);
      DrawPart(painter, kPartRaisedFrame, state, x, y, w, h, nullptr, nullptr);
      break;
    case kPartSeparator:
    case kPartTitledFace:
    case kPartButtonTitle:
    case kPartDivider:
    case kPartEtchedFrame:
      DrawClassicPart(*this, fIcons, painter, part, state, x, y, w, h, title, extra);
      break;
    default:
      DrawPlainPart(p, x, y, w, h);
      break;
  }
  return true;
}

bool VPrintLookHandler::DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h,
                                 const VString* title, VObject* extra) {
  if (!painter) return false;
  if (!DrawFixedLookPart(*this, fIcons, true, *painter, part, state, x, y, w, h, title, extra))
    DrawClassicPart(*this, fIcons, painter, part, state, x, y, w, h, title, extra);
  return true;
}

bool VMacLookHandler::DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h,
                               const VString* title, VObject* extra) {
  if (!painter) return false;
  if (!DrawFixedLookPart(*this, fIcons, false, *painter, part, state, x, y, w, h, title, extra))
    DrawClassicPart(*this, fIcons, painter, part, state, x, y, w, h, title, extra);
  return true;
}

}  // namespace oldbox
