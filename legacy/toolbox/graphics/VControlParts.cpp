// The standard control parts in the classic Windows look: faces, edges, buttons, check boxes
// and radio buttons, scroll parts, arrows, headers and the disclosure box.
#include "legacy/toolbox/graphics/VControlParts.h"

#include <string>

#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"

namespace oldbox {

VLookIcons::VLookIcons() = default;
VLookIcons::~VLookIcons() = default;

VIcon& VLookIcons::Get(const char* name) {
  std::unique_ptr<VIcon>& icon = fIcons[name];
  if (!icon) icon = std::make_unique<VIcon>(nullptr, nullptr, name);
  return *icon;
}

namespace parts {

bool IsPushed(sLONG state) { return state >= kStatePushed && state <= kStatePushedMixed; }
bool IsDisabled(sLONG state) { return state >= kStateDisabled && state <= kStateDisabledMixed; }

const char* ToggleIconSuffix(sLONG state) {
  switch (state) {
    case kStateChecked: return "Checked";
    case kStateMixed: return "Mixed";
    case kStatePushed: return "PushedNormal";
    case kStatePushedChecked: return "PushedChecked";
    case kStatePushedMixed: return "PushedMixed";
    case kStateDisabled: return "DisabledNormal";
    case kStateDisabledChecked: return "DisabledChecked";
    case kStateDisabledMixed: return "DisabledMixed";
    default: return "Normal";
  }
}

const char* ArrowIconName(uLONG part) {
  switch (part) {
    case kPartArrowLeft: return "ArrowLeft";
    case kPartArrowRight: return "ArrowRight";
    case kPartArrowUp: return "ArrowTop";
    default: return "ArrowBottom";
  }
}

void PartPen::Line(uLONG index) { fPainter.SetLineRGB(fHandler.GetColor(index)); }
void PartPen::Fill(uLONG index) { fPainter.SetFillRGB(fHandler.GetColor(index)); }
void PartPen::Back(uLONG index) { fPainter.SetBackRGB(fHandler.GetColor(index)); }
void PartPen::Text(uLONG index) { fPainter.SetTextRGB(fHandler.GetColor(index)); }

void PartPen::TopLeft(sLONG x, sLONG y, sLONG w, sLONG h) { fPainter.DrawTwoLinesBy(x, y + h, 0, -h, w, 0); }
void PartPen::BottomRight(sLONG x, sLONG y, sLONG w, sLONG h) { fPainter.DrawTwoLinesBy(x, y + h, w, 0, 0, -h); }

void PartPen::Edges(uLONG topLeft, uLONG bottomRight, sLONG x, sLONG y, sLONG w, sLONG h) {
  Line(topLeft);
  TopLeft(x, y, w - 1, h - 1);
  Line(bottomRight);
  BottomRight(x, y, w - 1, h - 1);
}

void PartPen::Title(const VString* title, uLONG colour, sWORD horizontal, sWORD vertical, sLONG x, sLONG y, sLONG w,
                    sLONG h, bool truncate) {
  if (!title) return;
  Text(colour);
  fPainter.DrawStringInRect(*title, horizontal, vertical, x, y, w, h, truncate);
}

void PartPen::Reset() {
  fPainter.SetFillPattern(6);
  fPainter.SetLinePattern(6);
  fPainter.SetLineWidth(1);
  fPainter.SetDrawingMode(0);
}

void PartPen::Raised(sLONG x, sLONG y, sLONG w, sLONG h) {
  Fill(17);
  fPainter.FillRect(x, y, w, h);
  const sLONG ew = w - 1, eh = h - 1;
  Line(10);
  BottomRight(x, y, ew, eh);
  Line(20);
  TopLeft(x + 1, y + 1, ew - 2, eh - 2);
  Line(21);
  BottomRight(x + 1, y + 1, ew - 2, eh - 2);
}

void PartPen::MenuSeparator(sLONG x, sLONG y, sLONG w, sLONG h) {
  Fill(33);
  fPainter.FillRect(x, y, w, h);
  Line(29);
  fPainter.DrawLinesBy(x, y, {w, h});
}

void PartPen::ButtonFace(sLONG state, sLONG x, sLONG y, sLONG w, sLONG h) {
  switch (state) {
    case kStateNormal: case kStateHot: case kStateHotChecked: case kStateHotMixed:
    case kStatePushed: case kStatePushedChecked: case kStateDisabled:
      Fill(17);
      fPainter.FillRect(x, y, w, h);
      break;
    case kStateChecked: case kStateMixed: case kStatePushedMixed:
      // A half-tone of the face and white.
      Fill(17);
      Back(0);
      fPainter.SetFillPattern(3);
      if (state == kStateMixed) fPainter.FillRect(x + 1, y + 1, w - 2, h - 2);
      else fPainter.FillRect(x, y, w, h);
      fPainter.SetFillPattern(6);
      break;
    default: break;
  }
}

void PartPen::FieldText(sLONG state, uLONG fill, sLONG x, sLONG y, sLONG w, sLONG h, const VString* title) {
  Fill(IsPushed(state) ? 30 : fill);
  fPainter.FillRect(x, y, w, h);
  Title(title, IsPushed(state) ? 28 : IsDisabled(state) ? 29 : 25, 0, 1, x, y, w, h, true);
}

void PartPen::MenuItem(uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h, const VString* title,
                       uLONG pushedTitle, sWORD align) {
  const bool pushed = IsPushed(state), disabled = IsDisabled(state);
  Fill(pushed ? 34 : 33);
  fPainter.FillRect(x, y, w, h);
  if (!title) return;
  fPainter.SetThemeFont(part == kPartMenuTitle ? 0 : 1);
  if (disabled) Title(title, 20, align, 1, x + 1, y + 1, w + 1, h + 1, false);
  Title(title, pushed ? pushedTitle : disabled ? 29 : 31, align, 1, x, y, w, h, false);
}

void PartPen::Icon(VIcon& icon, sLONG x, sLONG y, bool embossed) {
  icon.SetOrigin(x, y);
  if (embossed) fPainter.DrawIconEmbossed(icon);
  else fPainter.DrawIcon(icon, 0);
}

void PartPen::HeaderMark(sLONG flags, sLONG x, sLONG y, sLONG w, sLONG h, uLONG colour) {
  const bool ascending = (flags & 1) != 0;
  if (!ascending && !(flags & 2)) return;
  fPainter.SetLineColor(colour);
  const sLONG mx = x + w - 12, my = y + (h - 4) / 2;
  for (sLONG row = 0; row < 4; ++row) {
    const sLONG line = ascending ? row : 3 - row;
    fPainter.DrawLine(mx + 3 - row, my + line, mx + 3 + row, my + line);
  }
}

}  // namespace parts

using namespace parts;

namespace {

// Buttons (push, tool-bar, bevel): the face and edge by state, then the title.
void DrawButton(PartPen& pen, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h, const VString* title,
                VLookHandler& handler) {
  VPainter& p = pen.Painter();
  pen.ButtonFace(state, x, y, w, h);
  const bool push = part == kPartPushButton;
  bool raised = false, sunken = false;
  switch (state) {
    case kStateNormal: case kStateDisabled: raised = part != kPartToolButton; break;
    case kStateMixed: case kStateHot: case kStateHotMixed: case kStatePushedMixed: raised = true; break;
    case kStateChecked: case kStateHotChecked: case kStatePushed: case kStatePushedChecked: sunken = true; break;
    default: break;
  }
  sLONG ex = x, ey = y, ew = w - 1, eh = h - 1;
  if (raised || sunken) {
    pen.Line(raised ? 20 : push ? 10 : 21);
    pen.TopLeft(ex, ey, ew, eh);
    if (push) {
      p.SetLineColor(raised ? 10 : 20);
      pen.BottomRight(ex, ey, ew, eh);
      ex += 1, ey += 1, ew -= 2, eh -= 2;
    }
    pen.Line(raised ? 21 : 20);
    pen.BottomRight(ex, ey, ew, eh);
  }
  handler.DrawPart(&p, kPartButtonTitle, state, x, y, w, h, title, nullptr);
}

}  // namespace

void parts::DrawTogglePart(PartPen& pen, VLookIcons& icons, const char* look, uLONG part, sLONG state, sLONG x,
                           sLONG y, sLONG w, sLONG h, const VString* title) {
  std::string name = look;
  name += part == kPartCheckBox ? "Check" : "Radio";
  name += ToggleIconSuffix(state);
  VIcon& icon = icons.Get(name.c_str());
  pen.Icon(icon, x + 4, y + (h - icon.GetHeight()) / 2, false);
  if (!title) return;
  pen.Painter().SetThemeFont(2);
  if (state == kStateDisabled) {
    pen.Title(title, 20, 0, 1, x + 21, y + 1, w - 20, h, false);
    pen.Title(title, 29, 0, 1, x + 20, y, w - 20, h, false);
  } else {
    pen.Title(title, 25, 0, 1, x + 20, y, w - 20, h, false);
  }
}

namespace {

void DrawArrow(PartPen& pen, VLookIcons& icons, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h) {
  VPainter& p = pen.Painter();
  sLONG ax = x, ay = y, aw = w, ah = h;
  if (IsPushed(state)) {
    pen.Fill(17);
    pen.Line(21);
    p.PaintRect(x, y, w, h);
  } else {
    pen.Raised(x, y, w, h);
    ax = x + 1, ay = y + 1, aw = w - 3, ah = h - 3;
  }
  if (state != kStateNormal && state != kStatePushed && state != kStateDisabled) return;
  VIcon& icon = icons.Get(ArrowIconName(part));
  pen.Icon(icon, ax + aw / 2 - icon.GetWidth() / 2, ay + ah / 2 - icon.GetHeight() / 2, state == kStateDisabled);
}

void DrawHeader(PartPen& pen, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h, VObject* extra) {
  VPainter& p = pen.Painter();
  pen.Fill(17);
  p.FillRect(x, y, w, h);
  if (IsPushed(state)) {
    pen.Line(21);
    p.FrameRect(x, y, w, h);
  } else {
    pen.Line(20);
    p.DrawLine(x, y, x + w - 2, y);
    p.DrawLine(x, y, x, y + h - 2);
    pen.Line(22);
    p.DrawLine(x, y + h - 1, x + w - 1, y + h - 1);
    p.DrawLine(x + w - 1, y, x + w - 1, y + h - 1);
    pen.Line(21);
    p.DrawLine(x + 1, y + h - 2, x + w - 2, y + h - 2);
    p.DrawLine(x + w - 2, y + 1, x + w - 2, y + h - 2);
  }
  if (extra) pen.HeaderMark(static_cast<VHeaderPartInfo*>(extra)->flags, x, y, w, h, 21);
}

}  // namespace

namespace parts {

void DrawClassicPart(VLookHandler& handler, VLookIcons& icons, VPainter* painter, uLONG part, sLONG state, sLONG x,
                     sLONG y, sLONG w, sLONG h, const VString* title, VObject* extra) {
  VPainter& p = *painter;
  PartPen pen(p, handler);
  pen.Reset();
  const auto DrawPart = [&handler](VPainter* on, uLONG kind, sLONG st, sLONG px, sLONG py, sLONG pw, sLONG ph,
                                   const VString* t, VObject* e) { handler.DrawPart(on, kind, st, px, py, pw, ph, t, e); };
  const bool pushed = IsPushed(state);
  switch (part) {
    case kPartFace:
      pen.Fill(17);
      p.FillRect(x, y, w, h);
      break;
    case kPartSeparator:
      pen.Line(21);
      if (w == 0) p.DrawLine(x, y, x, y + h);
      else p.DrawLine(x, y, x + w, y);
      pen.Line(20);
      if (w == 0) p.DrawLine(x + 1, y, x + 1, y + h);
      else p.DrawLine(x, y + 1, x + w, y + 1);
      break;
    case kPartTitledFace:
      DrawPart(painter, kPartFace, state, x, y, w, h, nullptr, nullptr);
      DrawPart(painter, kPartSunkenFrame, state, x, y, w, h, nullptr, nullptr);
      if (title) {
        p.SetThemeFont(1);
        pen.Title(title, state == 0 ? 25 : 29, 1, 1, x, y, w, h, false);
      }
      break;
    case kPartListCell:
      pen.FieldText(state, 27, x, y, w, h, title);
      break;
    case kPartEditField: {
      pen.Fill(27);
      p.FillRect(x, y, w, h);
      const sLONG ew = w - 1, eh = h - 1;
      pen.Line(21);
      pen.TopLeft(x, y, ew, eh);
      pen.Line(20);
      pen.BottomRight(x, y, ew, eh);
      pen.Line(10);
      pen.TopLeft(x + 1, y + 1, ew - 2, eh - 2);
      pen.Line(19);
      pen.BottomRight(x + 1, y + 1, ew - 2, eh - 2);
      pen.FieldText(state, 27, x + 3, y + 3, w - 6, h - 6, title);
      break;
    }
    case kPartMenuTitle:
    case kPartMenuItem:
    case kPartMenuItem2:
      pen.MenuItem(part, state, x, y, w, h, title, 32, 1);
      break;
    case kPartMenuSeparator:
      pen.MenuSeparator(x, y, w, h);
      break;
    case kPartPushButton:
    case kPartToolButton:
    case kPartBevelButton:
      DrawButton(pen, part, state, x, y, w, h, title, handler);
      break;
    case kPartButtonTitle:
      if (!title) break;
      if (state == kStateDisabled) {
        pen.Title(title, 20, 1, 1, x + 1, y + 1, w, h, false);
        pen.Title(title, 29, 1, 1, x, y, w, h, false);
      } else if (state == kStateMixed) {
        pen.Title(title, 29, 1, 1, x, y, w, h, false);
      } else if (state == kStatePushed || state == kStateChecked) {
        pen.Title(title, 25, 1, 1, x + 1, y + 1, w, h, false);
      } else {
        pen.Title(title, 25, 1, 1, x, y, w, h, false);
      }
      break;
    case kPartRadioButton:
    case kPartCheckBox:
      DrawTogglePart(pen, icons, "Win", part, state, x, y, w, h, title);
      break;
    case kPartGripper:
      pen.Line(0);
      x += 1, y += 1, w -= 2, h -= 2;
      if (w < h) {
        p.DrawLine(x, y, x + 1, y);
        p.DrawLine(x, y, x, y + h - 2);
        pen.Line(21);
        p.DrawLine(x, y + h - 1, x + 2, y + h - 1);
        p.DrawLine(x + 2, y, x + 2, y + h - 2);
      } else {
        p.DrawLine(x, y, x, y + 1);
        p.DrawLine(x, y, x + w - 2, y);
        pen.Line(21);
        p.DrawLine(x, y + 2, x + w - 1, y + 2);
      }
      break;
    case kPartDivider:
      if (w < h) {
        const sLONG mx = x + w / 2 - 1;
        pen.Line(21);
        p.DrawLine(mx, y, mx, y + h);
        pen.Line(20);
        p.DrawLine(mx + 1, y, mx + 1, y + h);
      } else {
        const sLONG my = y + h / 2 - 1;
        pen.Line(21);
        p.DrawLine(x, my, x + w, my);
        pen.Line(20);
        p.DrawLine(x, my + 1, x + w, my + 1);
      }
      break;
    case kPartRaisedFrame:
    case kPartSunkenFrame: {
      const bool raised = part == kPartRaisedFrame;
      const sLONG ew = w - 1, eh = h - 1;
      // Pushed, the painter's own black and white stand in for the edge colours.
      const auto edge = [&](bool light) {
        if (pushed) p.SetLineColor(light ? 0 : 10);
        else pen.Line(light ? 20 : 21);
      };
      edge(raised);
      pen.TopLeft(x, y, ew, eh);
      edge(!raised);
      pen.BottomRight(x + 1, y + 1, ew - 1, eh - 1);
      break;
    }
    case kPartEtchedFrame:
      pen.Line(20);
      p.FrameRect(x + 1, y + 1, w - 1, h - 1);
      pen.Line(21);
      p.FrameRect(x, y, w - 1, h - 1);
      break;
    case kPartScrollTrackH:
    case kPartScrollTrackV:
      pen.Back(0);
      pen.Fill(pushed ? 22 : 23);
      p.SetFillPattern(3);
      p.FillRect(x, y, w, h);
      p.SetFillPattern(6);
      break;
    case kPartScrollThumbH:
    case kPartScrollThumbV:
    case kPartRaisedBoxH:
    case kPartRaisedBoxV:
      pen.Raised(x, y, w, h);
      break;
    case kPartScrollCorner:
      break;
    case kPartArrowLeft:
    case kPartArrowRight:
    case kPartArrowUp:
    case kPartArrowDown:
    case kPartDropButton:
      DrawArrow(pen, icons, part, state, x, y, w, h);
      break;
    case kPartSelection:
      pen.Fill(34);
      p.FillRect(x, y, w, h);
      break;
    case kPartComboBox:
    case kPartComboBox2:
      DrawPart(painter, kPartEditField, state, x, y, w, h, title, nullptr);
      DrawPart(painter, kPartDropButton, state, x + w - h + 2, y + 2, h - 4, h - 4, nullptr, nullptr);
      break;
    case kPartComboCell:
    case kPartComboCell2:
      DrawPart(painter, kPartListCell, state, x, y, w, h, title, nullptr);
      break;
    case kPartHeader:
    case kPartHeaderLeft:
    case kPartHeaderRight:
      DrawHeader(pen, state, x, y, w, h, extra);
      break;
    case kPartDisclosure: {
      pen.Line(21);
      pen.Fill(0);
      const sLONG bx = x + w / 2 - 4, by = y + h / 2 - 4;
      p.FillRect(bx, by, 9, 9);
      p.FrameRect(bx, by, 9, 9);
      pen.Line(10);
      p.DrawLine(bx + 2, by + 4, bx + 6, by + 4);
      if (!extra) p.DrawLine(bx + 4, by + 2, bx + 4, by + 6);
      break;
    }
    default:
      DrawPlainPart(p, x, y, w, h);
      break;
  }
}

void DrawPlainPart(VPainter& p, sLONG x, sLONG y, sLONG w, sLONG h) {
  p.SetFillColor(0);
  p.SetLineColor(10);
  p.PaintRect(x, y, w, h);
}

}  // namespace parts

bool VWinLookHandler::DrawPart(VPainter* painter, uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h,
                               const VString* title, VObject* extra) {
  if (!painter) return false;
  DrawClassicPart(*this, fIcons, painter, part, state, x, y, w, h, title, extra);
  return true;
}

}  // namespace oldbox
