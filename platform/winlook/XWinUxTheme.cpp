#include "platform/winlook/XWinUxTheme.h"

#include <algorithm>

#include "platform/pictor/VGraphicContext.h"
#include "platform/winlook/XWinLookRecorder.h"
#include "platform/winlook/XWinSystem.h"

namespace nexa {

namespace {

sLONG gOpenCount = 0;

enum Glyph { kNoGlyph, kCheck, kMixed, kDot, kUp, kDown, kLeft, kRight, kPlus, kMinus };

// How a part looks in a state: an optional fill and one-pixel frame, a mark inside, round or
// square, and the colour of its text.
struct PartLook {
  bool fill = false, frame = false, round = false, doubleFrame = false;
  VColor fillColor, frameColor, glyphColor{51, 51, 51}, textColor{0, 0, 0};
  Glyph glyph = kNoGlyph;
  sLONG glyphSize = 7;
};

const VColor kDisabledText(131, 131, 131);

PartLook Filled(const VColor& fill, const VColor& frame) {
  PartLook look;
  look.fill = look.frame = true;
  look.fillColor = fill;
  look.frameColor = frame;
  return look;
}

PartLook FillOnly(const VColor& fill) {
  PartLook look;
  look.fill = true;
  look.fillColor = fill;
  return look;
}

// Normal, hot, pressed, disabled, as a push-like face.
PartLook Face(sLONG state) {
  switch (state) {
    case 2: return Filled(VColor(229, 241, 251), VColor(0, 120, 215));
    case 3: return Filled(VColor(204, 228, 247), VColor(0, 84, 153));
    case 4: {
      PartLook look = Filled(VColor(204, 204, 204), VColor(191, 191, 191));
      look.textColor = kDisabledText;
      look.glyphColor = VColor(191, 191, 191);
      return look;
    }
    default: return Filled(VColor(225, 225, 225), VColor(173, 173, 173));
  }
}

bool LookOf(sLONG cls, sLONG part, sLONG state, PartLook& out) {
  switch (cls) {
    case kThemeButton:
      if (part == 1) {
        out = Face(state == 5 ? 1 : state);
        if (state == 5) {
          out.frameColor = VColor(0, 120, 215);
          out.doubleFrame = true;
        }
        return true;
      }
      if (part == 2 || part == 3) {
        // Groups of four states: unchecked, checked, mixed; each normal, hot, pressed, disabled.
        const sLONG group = (std::max<sLONG>(state, 1) - 1) / 4, sub = (std::max<sLONG>(state, 1) - 1) % 4;
        static const VColor kMarks[4] = {VColor(51, 51, 51), VColor(0, 120, 215), VColor(0, 84, 153),
                                         VColor(204, 204, 204)};
        out = Filled(sub == 2 ? VColor(204, 228, 247) : VColor(255, 255, 255), kMarks[sub]);
        out.glyphColor = kMarks[sub];
        out.round = part == 2;
        if (sub == 3) out.textColor = kDisabledText;
        if (group == 1) out.glyph = part == 2 ? kDot : kCheck;
        if (group == 2) out.glyph = part == 2 ? kDot : kMixed;
        return true;
      }
      if (part == 4) {
        out = PartLook();
        out.frame = true;
        out.frameColor = VColor(220, 220, 220);
        if (state == 2) out.textColor = kDisabledText;
        return true;
      }
      return false;
    case kThemeToolbar: {
      switch (state) {
        case 2: out = Filled(VColor(229, 243, 255), VColor(204, 232, 255)); break;
        case 3:
        case 5: out = Filled(VColor(204, 232, 255), VColor(153, 209, 255)); break;
        case 6: out = Filled(VColor(204, 232, 255), VColor(0, 120, 215)); break;
        default: out = PartLook(); break;
      }
      if (state == 4) out.glyphColor = VColor(191, 191, 191);
      if (part == 2 || part == 4) {
        out.glyph = kDown;
        out.glyphSize = 5;
      }
      return part >= 1 && part <= 4;
    }
    case kThemeHeader:
      out = state == 2 ? Filled(VColor(217, 235, 249), VColor(229, 229, 229))
            : state == 3 ? Filled(VColor(188, 220, 244), VColor(229, 229, 229))
                         : Filled(VColor(255, 255, 255), VColor(229, 229, 229));
      return true;
    case kThemeTab:
      if (part == 9) {
        out = Filled(VColor(255, 255, 255), VColor(217, 217, 217));
        return true;
      }
      out = state == 3 ? Filled(VColor(255, 255, 255), VColor(217, 217, 217))
            : state == 2 ? Filled(VColor(216, 234, 249), VColor(60, 127, 177))
                         : Filled(VColor(240, 240, 240), VColor(217, 217, 217));
      if (state == 4) out.textColor = kDisabledText;
      return part >= 1 && part <= 8;
    case kThemeScrollBar:
      if (part == 1) {
        const sLONG direction = (std::max<sLONG>(state, 1) - 1) / 4, sub = (std::max<sLONG>(state, 1) - 1) % 4;
        static const VColor kFills[4] = {VColor(240, 240, 240), VColor(218, 218, 218), VColor(96, 96, 96),
                                         VColor(240, 240, 240)};
        static const VColor kGlyphs[4] = {VColor(96, 96, 96), VColor(0, 0, 0), VColor(255, 255, 255),
                                          VColor(191, 191, 191)};
        out = FillOnly(kFills[sub]);
        out.glyphColor = kGlyphs[sub];
        static const Glyph kArrows[4] = {kUp, kDown, kLeft, kRight};
        out.glyph = kArrows[std::min<sLONG>(direction, 3)];
        return true;
      }
      if (part == 2 || part == 3) {
        out = FillOnly(state == 2 ? VColor(166, 166, 166) : state == 3 ? VColor(96, 96, 96) : VColor(205, 205, 205));
        return true;
      }
      if (part >= 4 && part <= 7) {
        out = FillOnly(state == 3 ? VColor(218, 218, 218) : VColor(240, 240, 240));
        return true;
      }
      out = PartLook();  // grippers: none in this look
      return part == 8 || part == 9;
    case kThemeTrackBar:
      if (part == 1 || part == 2) {
        out = Filled(VColor(231, 234, 234), VColor(214, 214, 214));
        return true;
      }
      out = FillOnly(state == 2 ? VColor(23, 23, 23) : state == 3 || state == 5 ? VColor(204, 204, 204)
                                                                                 : VColor(0, 120, 215));
      return part >= 3 && part <= 8;
    case kThemeProgress:
    case kThemeProgressOverlay:
      if (part == 1 || part == 2 || part == 11) {
        out = Filled(VColor(230, 230, 230), VColor(188, 188, 188));
        return true;
      }
      if (part == 3 || part == 4) {
        out = FillOnly(VColor(6, 176, 37));
        return true;
      }
      if (part == 8) {
        out = FillOnly(VColor(96, 214, 110));
        return true;
      }
      return false;
    case kThemeEdit:
      out = state == 2 ? Filled(VColor(255, 255, 255), VColor(23, 23, 23))
            : state == 3 ? Filled(VColor(255, 255, 255), VColor(0, 120, 215))
            : state == 4 ? Filled(VColor(240, 240, 240), VColor(204, 204, 204))
                         : Filled(VColor(255, 255, 255), VColor(122, 122, 122));
      if (state == 4) out.textColor = kDisabledText;
      return part == 1 || part == 6;
    case kThemeComboBox:
      if (part == 1 || part == 6) {
        out = state == 2 ? FillOnly(VColor(229, 241, 251)) : state == 3 ? FillOnly(VColor(204, 228, 247)) : PartLook();
        out.glyph = kDown;
        out.glyphSize = 7;
        out.glyphColor = state == 4 ? VColor(191, 191, 191) : VColor(96, 96, 96);
        return true;
      }
      if (part == 4) {
        out = state == 2 ? Filled(VColor(255, 255, 255), VColor(23, 23, 23))
              : state == 3 ? Filled(VColor(255, 255, 255), VColor(0, 120, 215))
              : state == 4 ? Filled(VColor(240, 240, 240), VColor(204, 204, 204))
                           : Filled(VColor(255, 255, 255), VColor(122, 122, 122));
        if (state == 4) out.textColor = kDisabledText;
        return true;
      }
      if (part == 5) {
        out = Face(state);
        return true;
      }
      return false;
    case kThemeTreeView:
      if (part == 2) {
        out = Filled(VColor(255, 255, 255), VColor(145, 145, 145));
        out.glyph = state == 2 ? kMinus : kPlus;
        out.glyphColor = VColor(51, 51, 51);
        return true;
      }
      out = PartLook();
      return true;
    case kThemeExplorerBar:
      switch (part) {
        case 1:
        case 5: out = FillOnly(VColor(214, 223, 247)); break;
        case 9: out = FillOnly(VColor(221, 231, 255)); break;
        case 8: out = Filled(VColor(255, 255, 255), VColor(198, 211, 247)); out.textColor = VColor(33, 93, 198); break;
        case 12: out = FillOnly(VColor(33, 93, 198)); out.textColor = VColor(255, 255, 255); break;
        case 6:
        case 7:
        case 10:
        case 11:
          out = Filled(VColor(255, 255, 255), VColor(198, 211, 247));
          out.round = true;
          out.glyph = part == 6 || part == 10 ? kUp : kDown;
          out.glyphSize = 5;
          out.glyphColor = VColor(33, 93, 198);
          break;
        default: out = PartLook(); break;
      }
      if (state == 2 && (part == 8 || part == 12)) out.textColor = VColor(66, 142, 255);
      return true;
    case kThemeSpin: {
      out = state == 4 ? Filled(VColor(240, 240, 240), VColor(204, 204, 204)) : Face(state);
      static const Glyph kArrows[5] = {kNoGlyph, kUp, kDown, kRight, kLeft};
      out.glyph = kArrows[std::clamp<sLONG>(part, 0, 4)];
      out.glyphSize = 5;
      out.glyphColor = state == 4 ? VColor(191, 191, 191) : VColor(51, 51, 51);
      return part >= 1 && part <= 4;
    }
    default: return false;
  }
}

// Content margins of a part: left, top, right, bottom.
void MarginsOf(sLONG cls, sLONG part, sLONG& l, sLONG& t, sLONG& r, sLONG& b) {
  l = t = r = b = 0;
  auto set = [&](sLONG a, sLONG c, sLONG d, sLONG e) { l = a; t = c; r = d; b = e; };
  switch (cls) {
    case kThemeButton:
      if (part == 1) set(4, 3, 4, 3);
      if (part == 4) set(2, 2, 2, 2);
      break;
    case kThemeToolbar:
    case kThemeHeader: set(3, 3, 3, 3); break;
    case kThemeComboBox:
      if (part == 4) set(1, 1, 1, 1);
      if (part == 5) set(3, 2, 3, 2);
      break;
    case kThemeEdit:
    case kThemeProgress:
    case kThemeProgressOverlay:
    case kThemeTreeView:
    case kThemeSpin: set(1, 1, 1, 1); break;
    case kThemeExplorerBar:
      if (part == 8 || part == 12) set(10, 0, 6, 0);
      break;
    default: break;
  }
}

}  // namespace

XWinUxTheme::~XWinUxTheme() {
  gOpenCount -= sLONG(fOpen.size());
}

bool XWinUxTheme::IsAppThemed() { return XWinSystem::IsAppThemed(); }

const char* XWinUxTheme::GetClassName(sLONG nameID) {
  switch (nameID) {
    case kThemeButton: return "BUTTON";
    case kThemeToolbar: return "TOOLBAR";
    case kThemeHeader: return "HEADER";
    case kThemeTab: return "TAB";
    case kThemeScrollBar: return "SCROLLBAR";
    case kThemeTrackBar: return "TRACKBAR";
    case kThemeProgress: return "PROGRESS";
    case kThemeEdit: return "EDIT";
    case kThemeComboBox: return "COMBOBOX";
    case kThemeGlobals: return "GLOBALS";
    case kThemeTreeView: return "TREEVIEW";
    case kThemeExplorerBar: return "EXPLORERBAR";
    case kThemeSpin: return "SPIN";
    case kThemeProgressOverlay: return "INDETERMINATEBAR";
    default: return "";
  }
}

sLONG XWinUxTheme::GetOpenCount() { return gOpenCount; }

std::string XWinUxTheme::Name() const { return GetClassName(GetThemeNameID()); }

bool XWinUxTheme::Open(sLONG nameID) {
  const std::string name = GetClassName(nameID);
  XWinLookRecorder::Log("Open " + (name.empty() ? std::to_string(nameID) : name));
  if (name.empty()) return false;
  fOpen.push_back(nameID);
  ++gOpenCount;
  return true;
}

void XWinUxTheme::Close() {
  XWinLookRecorder::Log("Close " + Name());
  if (fOpen.empty()) return;
  fOpen.pop_back();
  --gOpenCount;
}

bool XWinUxTheme::DrawBackground(XWinNativeDC& dc, sLONG part, sLONG state, const XWinRect& rect, const XWinRect* clip,
                                 bool omitContent) {
  XWinLookRecorder::Log("DrawBackground " + Name() + " " + std::to_string(part) + " " + std::to_string(state) + " " +
                        rect.ToText() + (omitContent ? " border" : ""));
  PartLook look;
  if (!IsOpen() || rect.IsEmpty() || !LookOf(GetThemeNameID(), part, state, look)) return false;
  VGraphicContext* context = dc.GetContext();
  if (!context) return false;
  context->SaveClip();
  if (clip) context->ClipRect(clip->ToRect());
  const VRect r = rect.ToRect();
  if (look.round) {
    context->SetAntiAliasing(true);
    if (look.frame) {
      context->SetFillColor(look.frameColor);
      context->FillOval(r);
    }
    VRect in = r;
    in.Inset(1, 1);
    context->SetFillColor(look.fill ? look.fillColor : VColor(255, 255, 255));
    if (look.fill && !omitContent) context->FillOval(in);
  } else {
    if (look.fill && !omitContent) dc.Pixels(rect.left, rect.top, rect.right, rect.bottom, look.fillColor);
    if (look.frame) {
      dc.Bevel(rect, look.frameColor, look.frameColor);
      if (look.doubleFrame) {
        XWinRect in = rect;
        in.Inset(1, 1);
        dc.Bevel(in, look.frameColor, look.frameColor);
      }
    }
  }
  XWinRect g = rect;
  switch (look.glyph) {
    case kCheck: dc.CheckMark(g.left + (g.Width() - 7) / 2, g.top + (g.Height() - 7) / 2 + 1, look.glyphColor); break;
    case kMixed: g.Inset(3, 3); dc.Pixels(g.left, g.top, g.right, g.bottom, look.glyphColor); break;
    case kDot:
      context->SetAntiAliasing(true);
      context->SetFillColor(look.glyphColor);
      context->FillOval(VRect(g.left + g.Width() / 2.0 - 3, g.top + g.Height() / 2.0 - 3, 6, 6));
      break;
    case kUp: dc.Arrow(g, 0, look.glyphSize, look.glyphColor); break;
    case kDown: dc.Arrow(g, 1, look.glyphSize, look.glyphColor); break;
    case kLeft: dc.Arrow(g, 2, look.glyphSize, look.glyphColor); break;
    case kRight: dc.Arrow(g, 3, look.glyphSize, look.glyphColor); break;
    case kPlus:
    case kMinus: {
      const sLONG cx = g.left + g.Width() / 2, cy = g.top + g.Height() / 2;
      dc.Pixels(cx - 2, cy, cx + 3, cy + 1, look.glyphColor);
      if (look.glyph == kPlus) dc.Pixels(cx, cy - 2, cx + 1, cy + 3, look.glyphColor);
      break;
    }
    default: break;
  }
  context->RestoreClip();
  return true;
}

bool XWinUxTheme::DrawEdge(XWinNativeDC& dc, sLONG part, sLONG state, const XWinRect& rect, uLONG edge, uLONG flags) {
  XWinLookRecorder::Log("DrawThemeEdge " + Name() + " " + std::to_string(part) + " " + std::to_string(state) + " " +
                        rect.ToText() + " " + std::to_string(edge) + " " + std::to_string(flags));
  if (!IsOpen() || rect.IsEmpty()) return false;
  // One light line per edge bit: flat, as the theme draws edges.
  XWinRect r = rect;
  const VColor light(255, 255, 255), dark(130, 130, 130);
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    const bool raised = edge & BDR_RAISEDOUTER;
    dc.Bevel(r, raised ? light : dark, raised ? dark : light);
    r.Inset(1, 1);
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    const bool raised = edge & BDR_RAISEDINNER;
    const VColor mid(227, 227, 227), lo(160, 160, 160);
    dc.Bevel(r, raised ? mid : lo, raised ? lo : mid);
  }
  return true;
}

bool XWinUxTheme::GetPartSize(sLONG part, sLONG state, const XWinRect* rect, sLONG sizeKind, sLONG& outWidth,
                              sLONG& outHeight) const {
  XWinLookRecorder::Log("GetPartSize " + Name() + " " + std::to_string(part) + " " + std::to_string(state) + " " +
                        std::to_string(sizeKind));
  outWidth = outHeight = 0;
  if (!IsOpen()) return false;
  auto set = [&](sLONG w, sLONG h) {
    outWidth = w;
    outHeight = h;
  };
  switch (GetThemeNameID()) {
    case kThemeButton:
      if (part == 2 || part == 3) set(13, 13);
      break;
    case kThemeToolbar:
      if (part == 4) set(13, 22);
      break;
    case kThemeScrollBar: set(17, 17); break;
    case kThemeTrackBar:
      if (part == 1) set(4, 4);
      if (part == 2) set(4, 4);
      if (part == 3 || part == 4 || part == 5) set(11, 21);
      if (part == 6 || part == 7 || part == 8) set(21, 11);
      break;
    case kThemeComboBox:
      if (part == 1 || part == 6) set(17, 20);
      break;
    case kThemeProgressOverlay:
      if (part == 8) set(40, 10);
      break;
    case kThemeTreeView:
      if (part == 2) set(9, 9);
      break;
    case kThemeExplorerBar:
      if (part == 6 || part == 7 || part == 10 || part == 11) set(16, 16);
      break;
    case kThemeSpin: set(15, 11); break;
    default: break;
  }
  // The draw size of a part that stretches is the rectangle's.
  if (sizeKind == TS_DRAW && rect && outWidth == 0) set(rect->Width(), rect->Height());
  (void)state;
  return true;
}

bool XWinUxTheme::GetBackgroundContentRect(sLONG part, sLONG state, const XWinRect& bounds, XWinRect& out) const {
  XWinLookRecorder::Log("GetBackgroundContentRect " + Name() + " " + std::to_string(part) + " " +
                        std::to_string(state) + " " + bounds.ToText());
  out = bounds;
  if (!IsOpen()) return false;
  sLONG l, t, r, b;
  MarginsOf(GetThemeNameID(), part, l, t, r, b);
  out = XWinRect(bounds.left + l, bounds.top + t, bounds.right - r, bounds.bottom - b);
  return true;
}

bool XWinUxTheme::GetBackgroundExtent(sLONG part, sLONG state, const XWinRect& content, XWinRect& out) const {
  XWinLookRecorder::Log("GetBackgroundExtent " + Name() + " " + std::to_string(part) + " " + std::to_string(state) +
                        " " + content.ToText());
  out = content;
  if (!IsOpen()) return false;
  sLONG l, t, r, b;
  MarginsOf(GetThemeNameID(), part, l, t, r, b);
  out = XWinRect(content.left - l, content.top - t, content.right + r, content.bottom + b);
  return true;
}

bool XWinUxTheme::GetColor(sLONG part, sLONG state, sLONG property, VColor& out) const {
  XWinLookRecorder::Log("GetColor " + Name() + " " + std::to_string(part) + " " + std::to_string(state) + " " +
                        std::to_string(property));
  PartLook look;
  if (!IsOpen() || !LookOf(GetThemeNameID(), part, state, look)) return false;
  switch (property) {
    case TMT_TEXTCOLOR: out = look.textColor; return true;
    case TMT_BORDERCOLOR:
      if (!look.frame) return false;
      out = look.frameColor;
      return true;
    case TMT_FILLCOLOR:
      if (!look.fill) return false;
      out = look.fillColor;
      return true;
    default: return false;
  }
}

bool XWinUxTheme::GetInt(sLONG part, sLONG state, sLONG property, sLONG& out) const {
  XWinLookRecorder::Log("GetInt " + Name() + " " + std::to_string(part) + " " + std::to_string(state) + " " +
                        std::to_string(property));
  if (!IsOpen()) return false;
  if (GetThemeNameID() == kThemeProgress && property == TMT_PROGRESSCHUNKSIZE) {
    out = 6;
    return true;
  }
  if (GetThemeNameID() == kThemeProgress && property == TMT_PROGRESSSPACESIZE) {
    out = 2;
    return true;
  }
  return false;
}

bool XWinUxTheme::GetMargins(sLONG part, sLONG state, sLONG property, XWinMargins& out) const {
  XWinLookRecorder::Log("GetMargins " + Name() + " " + std::to_string(part) + " " + std::to_string(state) + " " +
                        std::to_string(property));
  out = XWinMargins();
  if (!IsOpen() || property != TMT_CONTENTMARGINS) return false;
  // Tab items report no margins, as the system's own theme does: callers bring defaults.
  if (GetThemeNameID() == kThemeTab) return true;
  sLONG l, t, r, b;
  MarginsOf(GetThemeNameID(), part, l, t, r, b);
  out.left = l;
  out.top = t;
  out.right = r;
  out.bottom = b;
  return true;
}

}  // namespace nexa
