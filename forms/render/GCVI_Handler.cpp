#include "forms/render/GCVI_Handler.h"

#include <algorithm>
#include <cmath>

#include "forms/render/ControlText.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Manager.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

const VColor kFaceGrey(221, 221, 221);
const VColor kPressedGrey(187, 187, 187);
const VColor kShadowGrey(136, 136, 136);
const VColor kDisabledGrey(136, 136, 136);
const VColor kBlack(0, 0, 0);
const VColor kWhite(255, 255, 255);
const VColor kHighlight(0, 120, 215);

GCVI_Handler* gScreenPainter = nullptr;

// The box of a check box or radio button: 13 pixels, at the left, centred vertically.
VRect MarkBox(const VRect& bounds) {
  GReal side = std::min<GReal>(13, std::min(bounds.GetWidth(), bounds.GetHeight()));
  return VRect(bounds.GetLeft() + 1, bounds.GetTop() + (bounds.GetHeight() - side) / 2, side, side);
}

bool Pressed(const VIObj& obj) { return obj.trackState == kTrackPressed; }

const VColor kDarkShadow(96, 96, 96);

// One pixel ring just inside the rectangle: the top and left edges in one colour, the bottom and
// right ones in the other. Filled strips, so that the pixels land where probes expect them.
void BevelRing(VGraphicContext* context, const VRect& r, const VColor& topLeft, const VColor& bottomRight) {
  const GReal l = std::round(r.GetLeft()), t = std::round(r.GetTop());
  const GReal w = std::round(r.GetWidth()), h = std::round(r.GetHeight());
  if (w < 1 || h < 1) return;
  context->SetFillColor(topLeft);
  context->FillRect(VRect(l, t, w, 1));
  context->FillRect(VRect(l, t, 1, h));
  context->SetFillColor(bottomRight);
  context->FillRect(VRect(l, t + h - 1, w, 1));
  context->FillRect(VRect(l + w - 1, t, 1, h));
}

// The rings of a themed border style from the outermost inwards, in the flat look: raised (3) lit
// from the top left, sunken (4) the other way, double (5) two grey lines a pixel apart, system (6)
// the single grey line of the look's fields. Answers how many pixels the rings take.
sLONG DrawBorderRings(VGraphicContext* context, VRect r, sLONG style) {
  switch (style) {
    case 3:
    case 4: {
      const bool raised = style == 3;
      BevelRing(context, r, raised ? kWhite : kShadowGrey, raised ? kDarkShadow : kWhite);
      r.Inset(1, 1);
      BevelRing(context, r, raised ? kFaceGrey : kDarkShadow, raised ? kShadowGrey : kFaceGrey);
      return 2;
    }
    case 5:
      BevelRing(context, r, kShadowGrey, kShadowGrey);
      r.Inset(2, 2);
      BevelRing(context, r, kShadowGrey, kShadowGrey);
      return 3;
    case 6: BevelRing(context, r, kShadowGrey, kShadowGrey); return 1;
    default: return 0;
  }
}

bool IsThemedBorder(sLONG style) { return style >= 3 && style <= 6; }

// The outline of an oval or a rounded rectangle in the two colours of a style, the outer one
// first; the inner outline a pixel in.
void DrawCurvedRings(VGraphicContext* context, VRect r, sLONG style, bool oval) {
  VColor outer = kShadowGrey, inner = kShadowGrey;
  if (style == 3) {
    outer = kWhite;
    inner = kShadowGrey;
  } else if (style == 4) {
    outer = kShadowGrey;
    inner = kWhite;
  }
  const sLONG rings = style == 6 ? 1 : 2;
  context->SetLineWidth(1);
  for (sLONG i = 0; i < rings; ++i) {
    context->SetLineColor(i == 0 ? outer : inner);
    if (oval)
      context->QDFrameOval(r);
    else
      context->QDFrameRoundRect(r, 10, 10);
    r.Inset(style == 5 ? 2 : 1, style == 5 ? 2 : 1);
  }
}

}  // namespace

GCVI_Handler* GCVI_Handler::GetBasePainter() {
  static GCVI_Handler painter;
  return &painter;
}

GCVI_Handler* GCVI_Handler::GetScreenPainter() {
  // The painter manager installs the screen's painter (the look the settings ask for) when it
  // is first needed.
  static bool creating = false;
  if (!gScreenPainter && !creating) {
    creating = true;
    CreateVIManager();
    creating = false;
  }
  return gScreenPainter ? gScreenPainter : GetBasePainter();
}

void GCVI_Handler::SetScreenPainter(GCVI_Handler* painter) { gScreenPainter = painter; }

bool GCVI_Handler::GetSystemColor(sLONG index, VColor& out) const {
  if (index != -16) return false;
  out = VColor(255, 255, 255, 0);
  return true;
}

void GCVI_Handler::BlendSelectionColor(VColor& out, sLONG weight) {
  // The Windows highlight and button face colours of the default scheme.
  const VColor a = kHighlight, b(240, 240, 240);
  auto mix = [weight](int x, int y) { return nexa::uBYTE(double(weight) * x / 255 + (255.0 - weight) / 255 * y); };
  out = VColor(mix(a.GetRed(), b.GetRed()), mix(a.GetGreen(), b.GetGreen()), mix(a.GetBlue(), b.GetBlue()), 255);
}

void GCVI_Handler::ResolveColor(const VQzColor& color, VColor& out) const {
  const sLONG i = color.GetPaletteIndex();
  if (i == 0) {
    out = VColor(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
    return;
  }
  if (GetSystemColor(i, out)) return;
  switch (i) {
    case -52: BlendSelectionColor(out, 45); return;
    case -51: BlendSelectionColor(out, 130); return;
    case -50: BlendSelectionColor(out, 75); return;
    default: out = kBlack; return;
  }
}

VColor GCVI_Handler::ResolveColor(const VQzColor& color) {
  VColor out;
  GetScreenPainter()->ResolveColor(color, out);
  return out;
}

bool GCVI_Handler::BuildDashPattern(sLONG style, std::vector<double>& out) {
  out.clear();
  switch (style) {
    case 1: out = {1, 7}; break;
    case 2: out = {1, 3}; break;
    case 3: out = {2, 6}; break;
    case 4: out = {2, 2}; break;
    case 5: out = {6, 2}; break;
    case 6: out = {3, 5}; break;
    case 7: out = {1, 1, 1, 1, 1, 1}; break;
    case 8:
    case 9:
    case 10: out = {1, 2}; break;
    default: return false;
  }
  return true;
}

bool GCVI_Handler::IsCheckOrRadio(const VIObj& obj) const {
  return obj.drawKind == kDrawPushButton || obj.drawKind == kDrawRadioButton || obj.drawKind == kDrawCheckBox ||
         obj.drawKind == kDrawBooleanField;
}

void GCVI_Handler::GetColors(const VIObj& obj, VColor& outFore, VColor& outBack) const {
  if (obj.foreColor.GetPaletteIndex() == -1) {
    bool plain = obj.drawKind <= kDrawPushButton || obj.drawKind == kDrawOval || obj.drawKind == kDrawRoundRectangle;
    outFore = plain || (obj.state & kVIEnabled) ? kBlack : kDisabledGrey;
  } else {
    ResolveColor(obj.foreColor, outFore);
  }
  if (obj.backColor.GetPaletteIndex() == -2) {
    bool field = (obj.drawKind == kDrawFrame && (obj.objectType == 0 || obj.objectType == 1 || obj.objectType == 6 ||
                                                  obj.objectType == 23 || obj.objectType == 25 || obj.objectType == 255)) ||
                 (obj.drawKind == kDrawComboBox && obj.objectType == 25);
    outBack = field ? kWhite : kFaceGrey;
  } else {
    ResolveColor(obj.backColor, outBack);
  }
}

void GCVI_Handler::DrawControl(VGraphicContext* context, VIObj& obj) {
  if (!context) return;
  context->SaveContext();
  ApplyFont(context, obj);
  VColor fore, back;
  GetColors(obj, fore, back);
  context->SetTextColor(fore);
  context->SetLineColor(fore);
  context->SetFillColor(back);
  context->SetLineWidth(1);
  DrawControlContent(context, obj);
  context->RestoreContext();
}

void GCVI_Handler::DrawControlContent(VGraphicContext* context, VIObj& obj) {
  switch (obj.drawKind) {
    case kDrawBackground: DrawBackground(context, obj); break;
    case kDrawLine: DrawLine(context, obj); break;
    case kDrawRectangle: DrawRectangle(context, obj); break;
    case kDrawPushButton: DrawPushButton(context, obj); break;
    case kDrawCheckBox:
    case kDrawRadioButton: DrawCheckRadio(context, obj); break;
    case kDrawBooleanField: DrawBooleanField(context, obj); break;
    case kDrawFrame: DrawFrame(context, obj); break;
    case kDrawOval: DrawOval(context, obj); break;
    case kDrawRoundRectangle: DrawRoundRectangle(context, obj); break;
    case kDrawThermometer: DrawThermometer(context, obj); break;
    case kDrawRuler: DrawRuler(context, obj); break;
    case kDrawButtonGrid: DrawButtonGrid(context, obj); break;
    case kDrawSplitter: DrawSplitter(context, obj); break;
    case kDrawScrollBar: DrawScrollBar(context, obj); break;
    case kDrawHighlightButton: DrawHighlightButton(context, obj); break;
    case kDrawRadioPicture: DrawRadioPicture(context, obj); break;
    case kDrawStepper: DrawStepper(context, obj); break;
    case kDrawGroupBox: DrawGroupBox(context, obj); break;
    case kDrawPopup:
    case kDrawPopupMenu: DrawPopup(context, obj); break;
    case kDrawComboBox: DrawComboBox(context, obj); break;
    case kDrawTabControl: DrawTabControl(context, obj); break;
    case kDrawDial: DrawDial(context, obj); break;
    case kDrawBevelButton: DrawBevelButton(context, obj); break;
    default: break;  // kinds of the other looks only
  }
}

sLONG GCVI_Handler::GetBorderStyle(const VIObj& obj) const { return obj.borderStyle; }

void GCVI_Handler::GetPopupTextRect(const VIObj& obj, VRect& out) const {
  out = obj.GetBounds();
  out.Inset(2, 2);
  out.SetWidth(std::max<GReal>(out.GetWidth() - 17, 0));
}

void GCVI_Handler::DrawBackground(VGraphicContext* context, VIObj& obj) { context->FillRect(obj.GetBounds()); }

void GCVI_Handler::DrawLine(VGraphicContext* context, VIObj& obj) {
  const VRect& b = obj.GetBounds();
  if (!IsThemedBorder(obj.borderStyle)) {
    context->SetLineWidth(std::max<sLONG>(obj.lineWidth, 1));
    context->DrawLine(b.GetLeft(), b.GetTop(), b.GetRight(), b.GetBottom());
    return;
  }
  // A ridge (raised), a groove (sunken), two parallel lines (double) or the plain grey line: the
  // second line a pixel right of a vertical line, a pixel below any other.
  const bool vertical = std::fabs(b.GetWidth()) < 0.000001;
  const GReal dx = vertical ? 1 : 0, dy = vertical ? 0 : 1;
  const GReal startY = obj.shapeOption ? b.GetBottom() : b.GetTop(), endY = obj.shapeOption ? b.GetTop() : b.GetBottom();
  const bool straight = vertical || std::fabs(b.GetHeight()) < 0.000001;
  context->SaveContext();
  context->SetAntiAliasing(!straight);
  context->SetLineWidth(1);
  const VColor first = obj.borderStyle == 3 ? kWhite : kShadowGrey, second = obj.borderStyle == 4 ? kWhite : kShadowGrey;
  context->SetLineColor(first);
  context->QDDrawLine(b.GetLeft(), startY, b.GetRight(), endY);
  if (obj.borderStyle != 6) {
    const GReal gap = obj.borderStyle == 5 ? 2 : 1;
    context->SetLineColor(second);
    context->QDDrawLine(b.GetLeft() + dx * gap, startY + dy * gap, b.GetRight() + dx * gap, endY + dy * gap);
  }
  context->RestoreContext();
}

void GCVI_Handler::DrawRectangle(VGraphicContext* context, VIObj& obj) {
  if (IsThemedBorder(obj.borderStyle)) {
    // The rings inside the bounds; the shape's own body goes inside them.
    context->SaveContext();
    context->SetAntiAliasing(false);
    const sLONG taken = DrawBorderRings(context, obj.GetBounds(), obj.borderStyle);
    context->RestoreContext();
    obj.InsetBounds(taken, taken);
    return;
  }
  context->FillRect(obj.GetBounds());
  context->QDFrameRect(obj.GetBounds());
}

void GCVI_Handler::DrawOval(VGraphicContext* context, VIObj& obj) {
  context->FillOval(obj.GetBounds());
  if (IsThemedBorder(obj.borderStyle))
    DrawCurvedRings(context, obj.GetBounds(), obj.borderStyle, true);
  else
    context->QDFrameOval(obj.GetBounds());
}

void GCVI_Handler::DrawRoundRectangle(VGraphicContext* context, VIObj& obj) {
  if (IsThemedBorder(obj.borderStyle)) {
    context->FillRoundRect(obj.GetBounds(), 10, 10);
    DrawCurvedRings(context, obj.GetBounds(), obj.borderStyle, false);
    return;
  }
  context->FillRoundRect(obj.GetBounds(), 6, 6);
  context->QDFrameRoundRect(obj.GetBounds(), 6, 6);
}

void GCVI_Handler::DrawPushButton(VGraphicContext* context, VIObj& obj) {
  VRect face = obj.GetBounds();
  if (obj.state & kVIDefaultButton) {
    context->SetLineColor(kBlack);
    context->QDFrameRect(face);
    face.Inset(1, 1);
  }
  context->SetFillColor(Pressed(obj) ? kPressedGrey : kFaceGrey);
  context->FillRect(face);
  context->SetLineColor(kShadowGrey);
  context->QDFrameRect(face);
  VColor fore, back;
  GetColors(obj, fore, back);
  context->SetTextColor(fore);
  DrawText(context, obj, obj.title, face, nexa::AL_CENTER);
}

void GCVI_Handler::DrawCheckRadio(VGraphicContext* context, VIObj& obj) {
  VRect box = MarkBox(obj.GetBounds());
  context->SetFillColor(Pressed(obj) ? kFaceGrey : kWhite);
  context->SetLineColor(obj.state & kVIEnabled ? kShadowGrey : kFaceGrey);
  bool radio = obj.drawKind == kDrawRadioButton;
  if (radio) {
    context->FillOval(box);
    context->QDFrameOval(box);
  } else {
    context->FillRect(box);
    context->QDFrameRect(box);
  }
  VColor fore, back;
  GetColors(obj, fore, back);
  context->SetFillColor(fore);
  context->SetLineColor(fore);
  if (radio && obj.value != 0) {
    VRect dot = box;
    dot.Inset(3.5, 3.5);
    context->FillOval(dot);
  } else if (!radio && obj.value == 1) {
    context->SetLineWidth(2);
    GReal l = box.GetLeft(), t = box.GetTop(), s = box.GetWidth();
    context->DrawLine(l + s * 0.2, t + s * 0.5, l + s * 0.42, t + s * 0.75);
    context->DrawLine(l + s * 0.42, t + s * 0.75, l + s * 0.8, t + s * 0.25);
    context->SetLineWidth(1);
  } else if (!radio && obj.value == 2) {
    VRect mixed = box;
    mixed.Inset(3, 3);
    context->FillRect(mixed);
  }
  VRect label = obj.GetBounds();
  label.SetLeft(box.GetRight() + 4);
  DrawText(context, obj, obj.title, label, nexa::AL_LEFT);
}

void GCVI_Handler::DrawFrame(VGraphicContext* context, VIObj& obj) {
  VRect frame = obj.GetBounds();
  bool highlighted = obj.state & (kVIFocusRing | kVIDropHighlight);
  const sLONG style = GetBorderStyle(obj);
  if (IsThemedBorder(style)) {
    // Around the object, within the outset its display bounds keep for the style (3 pixels, 4
    // for the double line), a pixel clear of the object; the focus and drop rings stay inside.
    VRect around = frame;
    const GReal outset = style == 5 ? 4 : style == 6 ? 2 : 3;
    around.Inset(-outset, -outset);
    context->SaveContext();
    context->SetAntiAliasing(false);
    DrawBorderRings(context, around, style);
    context->RestoreContext();
    if (!highlighted) return;
  }
  context->SetLineColor(highlighted ? kHighlight : kShadowGrey);
  context->QDFrameRect(frame);
  if (highlighted) {
    frame.Inset(1, 1);
    context->QDFrameRect(frame);
  }
}

void GCVI_Handler::DrawButtonGrid(VGraphicContext* context, VIObj& obj) {
  double c, r;
  obj.GetFormatNumbers(c, r);
  const sLONG columns = std::max<sLONG>(sLONG(c), 1), rows = std::max<sLONG>(sLONG(r), 1);
  const VRect& b = obj.GetBounds();
  GReal w = b.GetWidth() / columns, h = b.GetHeight() / rows;
  context->SetLineColor(kShadowGrey);
  for (sLONG cell = 1; cell <= columns * rows; ++cell) {
    VRect face(b.GetLeft() + w * ((cell - 1) % columns), b.GetTop() + h * ((cell - 1) / columns), w, h);
    context->SetFillColor(cell == obj.value ? kPressedGrey : kFaceGrey);
    context->FillRect(face);
    context->QDFrameRect(face);
  }
}

void GCVI_Handler::DrawSplitter(VGraphicContext* context, VIObj& obj) {
  context->SetFillColor(kFaceGrey);
  context->FillRect(obj.GetBounds());
  context->SetLineColor(kShadowGrey);
  const VRect& b = obj.GetBounds();
  if (b.GetHeight() > b.GetWidth())
    context->DrawLine(b.GetCenter().GetX(), b.GetTop(), b.GetCenter().GetX(), b.GetBottom());
  else
    context->DrawLine(b.GetLeft(), b.GetCenter().GetY(), b.GetRight(), b.GetCenter().GetY());
}

void GCVI_Handler::DrawStepper(VGraphicContext* context, VIObj& obj) {
  // Two halves, the upper one stepping up: each a button face with its arrow.
  const VRect& b = obj.GetBounds();
  const GReal half = std::floor(b.GetHeight() / 2);
  const VRect upper(b.GetLeft(), b.GetTop(), b.GetWidth(), half);
  const VRect lower(b.GetLeft(), b.GetTop() + half, b.GetWidth(), b.GetHeight() - half);
  const bool enabled = obj.state & kVIEnabled;
  for (int i = 0; i < 2; ++i) {
    const VRect& face = i == 0 ? upper : lower;
    const bool pressed = obj.trackState == (i == 0 ? kTrackFirstArrow : kTrackSecondArrow);
    context->SetFillColor(pressed ? kPressedGrey : kFaceGrey);
    context->FillRect(face);
    context->SetLineColor(kShadowGrey);
    context->QDFrameRect(face);
    const sLONG n = face.GetWidth() > 16 ? 9 : 5;
    context->SaveContext();
    context->SetAntiAliasing(false);
    context->SetLineColor(enabled ? kBlack : kDisabledGrey);
    const GReal cx = std::floor(face.GetLeft() + face.GetWidth() / 2), cy = std::floor(face.GetTop() + face.GetHeight() / 2);
    const GReal first = cy + GReal((n / 2 + 1) / 2) * (i == 0 ? 1 : -1);
    for (sLONG k = 0, w = n; w >= 1; ++k, w -= 2) {
      const GReal y = first + (i == 0 ? -k : k) + 0.5;
      const GReal x = cx - GReal(n / 2) + k;
      context->DrawLine(x, y, x + w, y);
    }
    context->RestoreContext();
  }
}

void GCVI_Handler::DrawHighlightButton(VGraphicContext* context, VIObj& obj) {
  if ((obj.state & kVIEnabled) && obj.trackState != kTrackPressed) return;
  VColor colour = kBlack;
  if (obj.state & kVIEnabled) GetSystemColor(-7, colour);
  colour.SetAlpha(125);
  context->SetFillColor(colour);
  context->FillRect(obj.GetBounds());
}

void GCVI_Handler::DrawRadioPicture(VGraphicContext* context, VIObj& obj) {
  if (obj.state & kVIEnabled) {
    const bool draws = obj.trackState == kTrackPressed ||
                       ((obj.trackState == kTrackRest || obj.trackState == kTrackHover) && obj.value != 0);
    if (!draws) return;
  }
  VColor colour = kBlack;
  GetSystemColor(-7, colour);
  colour.SetAlpha(125);
  context->SetFillColor(colour);
  context->FillRect(obj.GetBounds());
}

sLONG GCVI_Handler::HitTestPart(const VIObj& obj, GReal x, GReal y, VRect* outRect) const {
  const VRect& b = obj.GetBounds();
  if (!obj.Contains(x, y)) {
    if (outRect) *outRect = VRect();
    return 0;
  }
  if (obj.drawKind == kDrawBooleanField) {
    VString falseText, trueText;
    if (!obj.GetBooleanTexts(falseText, trueText)) {
      if (outRect) *outRect = b;
      return 1;
    }
    // The true label's area is its width and 40 more; the false label's follows it.
    GReal w = 32, h = 0;
    nexa::VRefPtr<VGraphicContext> scratch =
        nexa::VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(1, 1));
    if (scratch) {
      scratch->BeginUsingContext();
      ApplyFont(scratch.Get(), obj);
      MeasureTextInContext(scratch.Get(), trueText, w, h, kTextComputedCentring);
      scratch->EndUsingContext();
    }
    const VRect first(b.GetLeft(), b.GetTop(), w + 40, b.GetHeight());
    VRect second = b;
    second.Offset(w + 40, 0);
    const nexa::VPoint point(x, y);
    if (second.HitTest(point)) {
      if (outRect) *outRect = second;
      return 9;
    }
    if (first.HitTest(point)) {
      if (outRect) *outRect = first;
      return 8;
    }
    if (outRect) *outRect = VRect();
    return 0;
  }
  if (obj.drawKind == kDrawStepper) {
    // The upper half steps up (part 3), the lower one down (part 4).
    const GReal half = std::floor(b.GetHeight() / 2);
    const bool upper = y < b.GetTop() + half;
    if (outRect)
      *outRect = upper ? VRect(b.GetLeft(), b.GetTop(), b.GetWidth(), half)
                       : VRect(b.GetLeft(), b.GetTop() + half, b.GetWidth(), b.GetHeight() - half);
    return upper ? 3 : 4;
  }
  if (outRect) *outRect = b;
  return 1;
}

void GCVI_Handler::ApplyFont(VGraphicContext* context, const VIObj& obj) const {
  // The legacy style bits (1 bold, 2 italic, 4 underline) as the toolbox's face.
  nexa::uLONG face = (obj.fontStyle & 1 ? nexa::uLONG(nexa::KFS_BOLD) : 0u) |
                     (obj.fontStyle & 2 ? nexa::uLONG(nexa::KFS_ITALIC) : 0u) |
                     (obj.fontStyle & 4 ? nexa::uLONG(nexa::KFS_UNDERLINE) : 0u);
  nexa::VFont* font = RetainObjectFont(obj, face);
  if (!font) return;
  context->SetFont(font);
  font->Release();
}

nexa::VFont* GCVI_Handler::RetainObjectFont(const VIObj& obj, nexa::uLONG face) {
  if (!obj.fontName.IsEmpty()) return nexa::VFont::RetainFont(obj.fontName, face, obj.fontSize);
  // A size given without a name applies to the standard family, with the object's face.
  nexa::VFont* standard = nexa::VFont::RetainStdFont(2);
  if (!standard) return nullptr;
  const GReal size = obj.fontSize > 0 ? GReal(obj.fontSize) : standard->GetSize();
  if (size == standard->GetSize() && face == standard->GetFace()) return standard;
  nexa::VFont* derived = nexa::VFont::RetainFont(standard->GetName(), face, size);
  standard->Release();
  return derived;
}

void GCVI_Handler::DrawText(VGraphicContext* context, const VIObj&, const VString& text, const VRect& rect,
                            sLONG horizontalAlign, sLONG verticalAlign, uLONG flags, sLONG angle, const VColor* color) {
  DrawControlText(context, text, rect, horizontalAlign, verticalAlign, flags, angle, color, true);
}

void GCVI_Handler::MeasureText(VGraphicContext* context, const VIObj& obj, const VString& text, GReal& outWidth,
                               GReal& outHeight, uLONG flags) {
  MeasureTextInContext(context, text, outWidth, outHeight, flags);
  if ((flags & kTextWidenItalic) && !text.IsEmpty() && (obj.fontStyle & 2)) {
    GReal w, h;
    MeasureTextInContext(context, VString("A"), w, h, flags);
    outWidth += GReal(sLONG(w) / 3);
  }
}

void GCVI_Handler::DrawText(VGraphicContext* context, const VIObj& obj, const VString& text, const VRect& rect,
                            sLONG horizontalAlign, bool wrap) {
  if (text.IsEmpty() || rect.IsEmpty()) return;
  ApplyFont(context, obj);
  // Between words only, as GDI's boxes break: "Thm" on a narrow button stays whole.
  context->DrawTextBox(text, nexa::AlignStyle(horizontalAlign), nexa::AL_CENTER, rect,
                       wrap ? nexa::TLM_WORDS_ONLY : nexa::TLM_DONT_WRAP);
}

bool GCVI_Handler::GetGridCellRect(const VRect& rect, sLONG cell, sLONG columns, sLONG rows, VRect& out) {
  if (columns < 1 || rows < 1 || cell < 1 || cell > columns * rows) return false;
  const sLONG column = (cell - 1) % columns, row = (cell - 1) / columns;
  auto edges = [](GReal start, GReal end, sLONG index, sLONG count, GReal& from, GReal& to) {
    from = start;
    for (sLONG i = 0; i < index; ++i) from += std::floor((end - from) / GReal(count - i));
    to = std::floor(from + (end - from) / GReal(count - index));
  };
  GReal left, right, top, bottom;
  edges(rect.GetLeft(), rect.GetRight(), column, columns, left, right);
  edges(rect.GetTop(), rect.GetBottom(), row, rows, top, bottom);
  out = VRect::FromEdges(left, top, right, bottom);
  return true;
}

sLONG GCVI_Handler::GetGridCellAt(const VRect& rect, sLONG columns, sLONG rows, sLONG initialCell, GReal x, GReal y) {
  if (columns < 1 || rows < 1 || x < rect.GetLeft() || x >= rect.GetRight() || y < rect.GetTop() || y >= rect.GetBottom())
    return initialCell;
  sLONG cell = 1;
  GReal edge = rect.GetTop();
  for (sLONG i = 0; i < rows - 1; ++i) {
    edge += std::floor((rect.GetBottom() - edge) / GReal(rows - i));
    if (sLONG(edge) <= y) cell += columns;
  }
  edge = rect.GetLeft();
  for (sLONG i = 0; i < columns - 1; ++i) {
    edge += std::floor((rect.GetRight() - edge) / GReal(columns - i));
    if (sLONG(edge) <= x) ++cell;
  }
  return cell;
}

void GCVI_Handler::DrawArrowTriangle(VGraphicContext* context, const VRect& rect, sLONG n, bool grip) {
  if (rect.IsEmpty()) return;
  context->SaveContext();
  context->SetLineWidth(1);
  if (n <= 5) context->SetAntiAliasing(false);
  if (grip) {
    const GReal x = rect.GetX(), y = rect.GetY(), right = rect.GetRight(), bottom = rect.GetBottom();
    for (sLONG i = 0; i < sLONG(rect.GetWidth()); ++i) context->DrawLine(x + i, bottom, right, y + i);
  } else {
    GReal x = std::floor(rect.GetX() + rect.GetWidth() / 2) - GReal(n / 2);
    GReal y = std::floor(rect.GetY() + rect.GetHeight() / 2) - GReal((n / 2 + 1) / 2);
    for (sLONG w = n; w >= 1; w -= 2, x += 1, y += 1) context->DrawLine(x, y + 0.5, x + w, y + 0.5);
  }
  context->RestoreContext();
}

void GCVI_Handler::DrawGridCellBevel(VGraphicContext* context, const VRect& rect, sLONG cell, sLONG columns,
                                     sLONG rows, bool pressed) {
  VRect r;
  if (!GetGridCellRect(rect, cell, columns, rows, r)) return;
  const GReal l = r.GetLeft(), t = r.GetTop(), right = r.GetRight() - 1, bottom = r.GetBottom() - 1;
  context->SaveContext();
  context->SetLineWidth(1);
  context->SetLineColor(pressed ? kBlack : kWhite);
  context->QDDrawLine(l, t, right, t);
  context->QDDrawLine(l, t, l, bottom);
  if (!pressed) {
    context->QDDrawLine(l + 1, t + 1, right - 1, t + 1);
    context->QDDrawLine(l + 1, t + 1, l + 1, bottom - 1);
  }
  context->SetLineColor(pressed ? kWhite : kBlack);
  context->QDDrawLine(right, t, right, bottom);
  context->QDDrawLine(l, bottom, right, bottom);
  context->RestoreContext();
}

bool GCVI_Handler::IsBangPopup(VGraphicContext* context, const VIObj& obj) {
  if ((obj.objectType != 5 && obj.objectType != 26) || !obj.IsBangFormat()) return false;
  if (obj.designMode && context) {
    context->SaveContext();
    context->SetFillColor(VColor(0, 0, 0, 125));
    context->FillRect(obj.GetBounds());
    context->SetLineColor(kBlack);
    context->SetLineWidth(1);
    context->SetLineStdPattern(nexa::PAT_LINE_DOT_MEDIUM);
    context->QDFrameRect(obj.GetBounds());
    context->RestoreContext();
  }
  return true;
}

void GCVI_Handler::DrawScrollBarPreview(VGraphicContext* context, const VRect& rect) {
  VIObj sample;
  sample.SetBounds(rect);
  sample.drawKind = kDrawScrollBar;
  sample.format = sample.title = VString("0;100;0;0;0");
  sample.designMode = true;
  DrawControl(context, sample);
}

void GCVI_Handler::GetSystemColorFor(VColor& out, sLONG index, const GCVI_Handler* painter) {
  out = VColor();
  (painter ? painter : GetScreenPainter())->GetSystemColor(index, out);
}

sLONG GCVI_Handler::HitTestPartLegacy(const VIObj& obj, uLONG packedPoint, nexa::sWORD* outRect) const {
  const GReal y = GReal(nexa::sWORD(packedPoint & 0xFFFF)), x = GReal(nexa::sWORD(packedPoint >> 16));
  VRect part;
  const sLONG code = HitTestPart(obj, x, y, &part);
  if (outRect) {
    outRect[0] = nexa::sWORD(part.GetY());
    outRect[1] = nexa::sWORD(part.GetX());
    outRect[2] = nexa::sWORD(part.GetBottom());
    outRect[3] = nexa::sWORD(part.GetRight());
  }
  return code;
}

sLONG GCVI_Handler::GetBaselineOffset(const VIObj& obj) const { return sLONG(obj.GetBounds().GetHeight()) / 2; }

void GCVI_Handler::DrawFocusRing(VGraphicContext* context, VIObj& obj) {
  if (!(obj.state & kVIFocusRing)) return;
  VRect ring = obj.GetBounds();
  ring.Inset(-3, -3);
  context->SaveContext();
  context->SetLineColor(kBlack);
  context->SetLineWidth(1);
  context->SetLineStdPattern(nexa::PAT_LINE_DOT_LARGE);
  context->QDFrameRect(ring);
  context->RestoreContext();
}

sLONG GCVI_Handler::FontHeight(VGraphicContext* context, bool withLeading) {
  nexa::VFont* font = context->RetainFont();
  if (!font) return 14;
  sLONG height;
  {
    nexa::VFontMetrics metrics(font, context);
    height = sLONG(withLeading ? metrics.GetTextHeight() : metrics.GetLineHeight());
  }
  font->Release();
  return height;
}

void GCVI_Handler::DrawBooleanField(VGraphicContext* context, VIObj& obj) {
  VString falseText, trueText;
  if (obj.GetBooleanTexts(falseText, trueText)) {
    const VRect saved = obj.GetBounds();
    const uLONG savedTrack = obj.trackState, savedState = obj.state;
    const sLONG savedValue = obj.value;
    const VString savedTitle = obj.title, savedFormat = obj.format;
    const GReal c = std::floor(saved.GetHeight() / 2), lineHeight = GReal(FontHeight(context, false));
    GReal left = saved.GetLeft();
    for (int i = 0; i < 2; ++i) {
      const VString& label = i == 0 ? trueText : falseText;
      const sLONG value = i == 0 ? savedValue : (savedValue == 0 ? 1 : 0);
      GReal w = 0, h = 0;
      MeasureText(context, obj, label, w, h, kTextComputedCentring);
      GReal top = saved.GetTop() + c - 6, bottom = saved.GetTop() + c + 6;
      if (bottom - top < lineHeight) {
        const GReal grow = std::floor((lineHeight - (bottom - top) + 2) / 2);
        top -= grow;
        bottom += grow;
      }
      obj.SetBounds(VRect::FromEdges(left, top, left + w + 40, bottom));
      obj.drawKind = kDrawRadioButton;
      obj.format = obj.title = label;
      obj.value = value;
      obj.state = value != 0 ? savedState : savedState & ~uLONG(kVIFocused | kVIFocusRing);
      const uLONG first = i == 0 ? kTrackTrueLabel : kTrackFalseLabel;
      obj.trackState = savedTrack == first ? 1 : savedTrack == first + 1 ? 2 : savedTrack == first + 2 ? 3 : 0;
      DrawCheckRadio(context, obj);
      left += w + 40;
    }
    obj.SetBounds(saved);
    obj.value = savedValue;
    obj.trackState = savedTrack;
    obj.state = savedState;
    obj.title = savedTitle;
    obj.format = savedFormat;
  } else {
    obj.drawKind = kDrawCheckBox;
    obj.title = trueText;
    DrawCheckRadio(context, obj);
  }
  obj.drawKind = kDrawBooleanField;
}

bool GCVI_Handler::GetStepperIdealSize(GReal& outWidth, GReal& outHeight) {
  outWidth = 17;
  outHeight = 23;
  return true;
}

bool GCVI_Handler::GetBooleanFieldIdealSize(VGraphicContext* context, VIObj& obj, GReal& outWidth, GReal& outHeight,
                                            sLONG maxWidth) {
  VString falseText, trueText;
  if (obj.GetBooleanTexts(falseText, trueText)) {
    obj.drawKind = kDrawRadioButton;
    GReal w1 = 0, h = 0, w2 = 0, h2 = 0;
    obj.title = trueText;
    GetIdealSize(context, obj, w1, h, 0);
    obj.title = falseText;
    GetIdealSize(context, obj, w2, h2, 0);
    outWidth = w1 + w2 + 25;
    if (maxWidth > 0) outWidth = std::min<GReal>(outWidth, maxWidth);
    outHeight = h;
  } else {
    obj.drawKind = kDrawCheckBox;
    obj.title = trueText;
    GetIdealSize(context, obj, outWidth, outHeight, maxWidth);
  }
  return true;
}
