// How the layout objects draw themselves in the form editor and in a form's design picture:
// shapes and texts as they are, fields by their reference, frames, subforms and web areas as
// placeholders that name what they show. Variables draw in VarObjectDrawing.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "design/DrawingObjects.h"
#include "design/EditableObject.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/LayoutDrawingSupport.h"
#include "design/LayoutObject.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutWebView.h"
#include "design/VObjectResizeKnob.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "forms/render/VI_Manager.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/StGraphicContextGuards.h"
#include "platform/pictor/SurfacePicture.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "resources/VStyleSheet.h"

using namespace nexa;

namespace {

constexpr GReal kLODrawCornerRadius = 10;

sLONG LODrawPenWidth(const VLayoutObjectDrawingSpec& spec) {
  return spec.hairline ? 1 : std::max<sLONG>(spec.lineWidth, 1);
}

void LODrawApplyPen(VGraphicContext& context, const VLayoutObjectDrawingSpec& spec) {
  const sLONG width = LODrawPenWidth(spec);
  context.SetLineWidth(width);
  VLineDashPattern dashes;
  if (spec.lineMode == 3) {
    const std::vector<GReal> lengths = GetLegacyDashLengths(spec.dashIndex);
    for (size_t i = 0; i + 1 < lengths.size(); i += 2) dashes.AddDash(lengths[i] * width, lengths[i + 1] * width);
  }
  context.SetLineDashPattern(0, dashes);
}

// Columns from the left, rows from the top: each separator a share of what is left.
void LODrawMatrixSeparators(VGraphicContext& context, const VRect& bounds, sLONG rows, sLONG columns, sLONG width) {
  GReal left = bounds.GetLeft();
  for (sLONG g = 1; g < columns; ++g) {
    left += std::floor((bounds.GetRight() - left) / GReal(columns - g + 1));
    context.QDDrawLine(left, bounds.GetTop(), left, bounds.GetBottom() - width);
  }
  GReal top = bounds.GetTop();
  for (sLONG h = 1; h < rows; ++h) {
    top += std::floor((bounds.GetBottom() - top) / GReal(rows - h + 1));
    context.QDDrawLine(bounds.GetLeft(), top, bounds.GetRight() - width, top);
  }
}

sLONG LODrawHorizontalAlign(sWORD justification) { return justification == 9 ? 2 : justification == 11 ? 1 : 0; }

sWORD LODrawMosaic(uBYTE displayFormat) {
  switch (displayFormat) {
    case 1: return PM_CENTER;
    case 2: return PM_TILE;
    case 3: return PM_TOPLEFT;
    default: return PM_SCALE_TO_FIT;
  }
}

}  // namespace

// --- the base ------------------------------------------------------------------------------------

VRect LayoutObject::GetDrawingRect(sWORD dh, sWORD dv) const {
  return LegacyToDrawingRect(bounds, dh, dv);
}

GCVI_Handler* LayoutObject::GetRenderer() const {
  VI_Manager* manager = VI_Manager::Get();
  if (rendererKind != 0) return manager->GetPainter(rendererKind);
  if (document && document->GetProperties().styleIndex != 0)
    return manager->GetPainter(document->GetProperties().styleIndex);
  return manager->GetScreenPainter();
}

void LayoutObject::PrepareDrawing(VGraphicContext& context) {
  context.SaveContext();
  GCVI_Handler* painter = GetRenderer();
  VColor line, fill;
  painter->ResolveColor(drawingSpec.lineColor.GetPaletteIndex() == -1 ? VQzColor() : drawingSpec.lineColor, line);
  painter->ResolveColor(
      drawingSpec.fillColor.GetPaletteIndex() == -2 ? VQzColor(255, 255, 255) : drawingSpec.fillColor, fill);
  context.SetLineColor(line);
  context.SetFillColor(fill);
  context.SetTextColor(line);
}

void LayoutObject::RestoreDrawingContext(VGraphicContext& context) { context.RestoreContext(); }

void LayoutObject::DrawAsPlaceholder(VGraphicContext& context, sWORD dh, sWORD dv, const VString& caption) {
  PrepareDrawing(context);
  DrawLayoutPlaceholder(context, GetDrawingRect(dh, dv), caption.IsEmpty() ? GetName() : caption);
  RestoreDrawingContext(context);
}

void LayoutObject::DrawContent(VGraphicContext&, sWORD, sWORD, bool) {}

void LayoutObject::PrepareRenderInfo(VIObj& info, sLONG kind, const VRect& rect, const VString* data,
                                     const VString* text) const {
  info.SetKind(kind, true);
  info.foreColor = drawingSpec.lineColor;
  info.backColor = drawingSpec.fillColor;
  info.borderStyle = styleVariant;
  info.layoutFlags |= 1;
  info.SetBounds(rect);
  info.designMode = true;
  if (data) info.format = *data;
  if (text) info.title = *text;
  info.lineWidth = LODrawPenWidth(drawingSpec);
  info.painter = GetRenderer();
  ApplyFontToRenderInfo(info);
}

void LayoutObject::ApplyFontToRenderInfo(VIObj& info) const {
  const VLayoutObjectFontSpec* spec = GetFontSpec();
  if (!spec) return;
  info.textAlign = LODrawHorizontalAlign(spec->justification);
  const ResolvedFont font = ResolveFont(*spec);
  info.fontName = font.name;
  info.fontSize = font.size;
  info.fontStyle = font.style;
}

// --- drawing objects -------------------------------------------------------------------------------

void DrawingObject::PrepareDrawing(VGraphicContext& context) {
  LayoutObject::PrepareDrawing(context);
  context.SetHairline(drawingSpec.hairline);
}

void DrawingObject::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  PrepareDrawing(context);
  const sLONG type = GetObjectType();
  VRect r = GetDrawingRect(dh, dv);
  const bool pen = drawingSpec.GetEffectiveLineMode() > 0;
  const bool fill = drawingSpec.GetEffectiveFillMode() > 0;
  LODrawApplyPen(context, drawingSpec);
  context.SetAntiAliasing(type == kObjectOval || type == kObjectRoundRect);
  switch (type) {
    case kObjectLine: {
      if (!pen) break;
      // From the stored top-left corner to the bottom-right one: the bounds may be inverted. A
      // slanting line as thick as its box is one along its longer side.
      const sLONG width = LODrawPenWidth(drawingSpec);
      GReal x1 = r.GetLeft(), y1 = r.GetTop(), x2 = r.GetRight(), y2 = r.GetBottom();
      const GReal w = x2 - x1, h = y2 - y1;
      if (w != 0 && h != 0) {
        if (w > h && width == h)
          y2 = y1;
        else if (w <= h && width == w)
          x2 = x1;
      }
      context.SetAntiAliasing(x1 != x2 && y1 != y2);
      if (static_cast<const LineObject*>(this)->GetDirection())
        context.QDDrawLine(x1, y2, x2, y1);
      else
        context.QDDrawLine(x1, y1, x2, y2);
      break;
    }
    case kObjectOval:
      if (fill) context.FillOval(r);
      if (pen) context.QDFrameOval(r);
      break;
    case kObjectRoundRect:
      if (fill) context.FillRoundRect(r, kLODrawCornerRadius, kLODrawCornerRadius);
      if (pen) context.QDFrameRoundRect(r, kLODrawCornerRadius, kLODrawCornerRadius);
      break;
    case kObjectMatrix: {
      if (fill) context.FillRect(r);
      context.QDFrameRect(r);
      const auto* matrix = static_cast<const MatrixObject*>(this);
      LODrawMatrixSeparators(context, r, matrix->rowCount, matrix->columnCount, LODrawPenWidth(drawingSpec));
      break;
    }
    default:
      if (fill) context.FillRect(r);
      if (pen) context.QDFrameRect(r);
  }
  RestoreDrawingContext(context);
}

// --- static texts and group boxes -------------------------------------------------------------------

void TextObject::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  PrepareDrawing(context);
  const VRect r = GetDrawingRect(dh, dv);
  if (drawingSpec.GetEffectiveFillMode() != 0 && !IsTransparent()) context.FillRect(r);
  GCVI_Handler* painter = GetRenderer();
  VIObj info;
  PrepareRenderInfo(info, kDrawFrame, r, nullptr, &labelText);
  painter->ApplyFont(&context, info);
  context.SaveClip();
  context.ClipRect(r);
  const sLONG angle = textOrientation == 90 || textOrientation == 270 ? textOrientation : 0;
  // The text's lines from the top (a quarter turn runs them along the height); CR ends a line.
  const VString text = LayoutTextLines(labelText);
  painter->DrawText(&context, info, text, r, LODrawHorizontalAlign(fontSpec.justification), 0, 0, angle, nullptr);
  context.RestoreClip();
  if (showOutline) context.QDFrameRect(r);
  RestoreDrawingContext(context);
}

void GroupBoxObj::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  PrepareDrawing(context);
  VIObj info;
  const VRect r = GetDrawingRect(dh, dv);
  PrepareRenderInfo(info, kDrawGroupBox, r, nullptr, &labelText);
  info.objectType = 21;
  if (info.painter->DrawsKind(kDrawGroupBox)) {
    info.Draw(&context, info.painter);
  } else {
    // The frame below the title's middle, the title over it.
    VRect frame = r;
    frame.SetTop(r.GetTop() + 7);
    context.SetLineColor(VColor(136, 136, 136));
    context.QDFrameRect(frame);
    VRect box = r;
    box.SetHeight(14);
    box.SetLeft(r.GetLeft() + 8);
    info.painter->ApplyFont(&context, info);
    info.painter->DrawText(&context, info, labelText, box, LODrawHorizontalAlign(fontSpec.justification));
  }
  RestoreDrawingContext(context);
}

// --- pictures ------------------------------------------------------------------------------------

namespace {

// A picture in the rectangle, in the object's display format (white transparent when asked).
void LODrawPicture(VGraphicContext& context, const VPicture& shown, const VRect& r, uBYTE format, bool transparent) {
  VPictureDrawSettings settings(&shown);
  if (transparent) settings.SetTransparentColor(VColor(255, 255, 255, 255));
  settings.SetScaleMode(LODrawMosaic(format));
  context.SaveClip();
  context.ClipRect(r);
  shown.Draw(&context, r, &settings);
  context.RestoreClip();
}

}  // namespace

void ImageObject::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  PrepareDrawing(context);
  const VRect r = GetDrawingRect(dh, dv);
  VPicture shown;
  if (picture && !picture->empty()) shown.FromMacHandle(picture->data(), picture->size());
  if (shown.IsEmpty())
    DrawLayoutPlaceholder(context, r, GetName());
  else
    LODrawPicture(context, shown, r, displayFormat, transparent);
  RestoreDrawingContext(context);
}

void LibraryImageObject::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  VPicture shown;
  if (pictureNumber == 0 || !FindLayoutLibraryPicture(document, pictureNumber, shown)) {
    // Not in the library: the placeholder names the picture it refers to.
    VString caption = referenceText;
    if (caption.IsEmpty() && pictureNumber != 0) caption.FromLong(pictureNumber);
    DrawAsPlaceholder(context, dh, dv, caption);
    return;
  }
  PrepareDrawing(context);
  LODrawPicture(context, shown, GetDrawingRect(dh, dv), displayFormat, false);
  RestoreDrawingContext(context);
}

// --- groups, subforms ------------------------------------------------------------------------------

void GroupObject::AttachToView(sLONG page) {
  for (LayoutObject* member = firstChild; member; member = member->GetNext()) member->AttachToView(page);
}

void GroupObject::DetachFromView(sLONG page) {
  for (LayoutObject* member = firstChild; member; member = member->GetNext()) member->DetachFromView(page);
}

void SubFormObject::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  VLayoutDocument* form = LoadShownDocument();
  PrepareDrawing(context);
  const VRect r = GetDrawingRect(dh, dv);
  if (form) {
    context.SaveClip();
    context.ClipRect(r);
    form->editor = document ? document->editor : nullptr;
    form->DrawPage(context, false, 1, true, false, r, sWORD(r.GetX()), sWORD(r.GetY()), 0, nullptr);
    context.RestoreClip();
  } else {
    // No form to show, or one that would show itself: the frame names what it stands for.
    VString caption = listFormName.IsEmpty() ? detailFormName : listFormName;
    if (caption.IsEmpty()) caption = variableName;
    DrawLayoutPlaceholder(context, r, caption.IsEmpty() ? GetName() : caption);
  }
  // The scroll bars stand outside the rectangle, in the look every form starts with.
  const VRect framed = DrawLayoutOuterScrollBars(context, *this, r, subformFlags & 0x200, subformFlags & 0x400,
                                                 VI_Manager::Get()->GetScreenPainter());
  if (styleVariant != 0) {
    VIObj border;
    PrepareRenderInfo(border, kDrawFrame, framed, nullptr, nullptr);
    border.Draw(&context, border.painter);
  }
  DrawDragHighlight(context, r);
  RestoreDrawingContext(context);
}

// --- fields ----------------------------------------------------------------------------------------

void FieldObject::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  PrepareDrawing(context);
  const VRect r = GetDrawingRect(dh, dv);
  if (!transparent) context.FillRect(r);
  VString label = GetFieldReference();
  if (label.IsEmpty() && document) label = document->GetStructureFieldReference(tableNumber, fieldNumber);
  DrawLayoutEntryArea(context, *this, r, label, rotation);
  DrawDragHighlight(context, r);
  RestoreDrawingContext(context);
}

// --- frames and web areas ------------------------------------------------------------------------------

void VLayoutFrame::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  PrepareDrawing(context);
  const VRect r = GetDrawingRect(dh, dv);
  if (!transparent) context.FillRect(r);
  VString caption = GetDataSourceDisplayName();
  DrawLayoutEntryArea(context, *this, r, caption.IsEmpty() ? GetName() : caption, 0);
  RestoreDrawingContext(context);
}

LayoutListBoxDrawer& LODrawListBoxDrawer() {
  static LayoutListBoxDrawer drawer = nullptr;
  return drawer;
}

void SetLayoutListBoxDrawer(LayoutListBoxDrawer drawer) { LODrawListBoxDrawer() = drawer; }

StLayoutListBoxDrawer::StLayoutListBoxDrawer(LayoutListBoxDrawer drawer) : fPrevious(LODrawListBoxDrawer()) {
  LODrawListBoxDrawer() = drawer;
}

StLayoutListBoxDrawer::~StLayoutListBoxDrawer() { LODrawListBoxDrawer() = fPrevious; }

void VLayoutGrid::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool preview) {
  // Open for building, the editor draws the list box through its own view, over this one.
  LayoutListBoxDrawer drawer = LODrawListBoxDrawer();
  if (openForBuilding || !drawer) return VLayoutFrame::DrawContent(context, dh, dv, preview);
  PrepareDrawing(context);
  const VRect r = GetDrawingRect(dh, dv);
  if (!transparent) context.FillRect(r);
  if (!drawer(*this, &context, r, nullptr)) {
    const VString caption = GetDataSourceDisplayName();
    DrawLayoutEntryArea(context, *this, r, caption.IsEmpty() ? GetName() : caption, 0);
  }
  RestoreDrawingContext(context);
}

void VLayoutWebView::DrawContent(VGraphicContext& context, sWORD dh, sWORD dv, bool) {
  VString caption;
  GetDataSourceName(caption);
  DrawAsPlaceholder(context, dh, dv, caption);
}

// --- knobs and badges -----------------------------------------------------------------------------

namespace {

const VPicture* LODrawBadgePicture(sLONG number) {
  if (number < 428 || number > 447) return nullptr;
  return GetFormEditorPicture("Images/FormEditor/Badges/" + std::to_string(number) + ".png");
}

}  // namespace

void LayoutObject::DrawResizeKnobs(VGraphicContext& context, sWORD dh, sWORD dv) const {
  if (!selected) return;
  const LegacyRect n = bounds.Normalized();
  const LegacyRect r{sWORD(n.top + dv), sWORD(n.left + dh), sWORD(n.bottom + dv), sWORD(n.right + dh)};
  (openForBuilding ? GetBuildingKnobs() : GetResizeKnobs()).DrawKnobs(context, r, GetAllowedKnobs());
}

sLONG LayoutObject::HitResizeKnob(sWORD h, sWORD v) const {
  return (openForBuilding ? GetBuildingKnobs() : GetResizeKnobs()).HitTestKnobs(bounds.Normalized(), h, v);
}

sLONG LayoutObject::GetResizingBadgeNumber() const {
  const bool growH = resizeFlags & 1, moveH = resizeFlags & 2, growV = resizeFlags & 4, moveV = resizeFlags & 8;
  const bool h = growH || moveH, v = growV || moveV;
  if (h && v) return growH ? (growV ? 435 : 437) : (growV ? 438 : 436);
  if (h) return growH ? 431 : 433;
  if (v) return growV ? 432 : 434;
  return 0;
}

bool LayoutObject::DrawBadge(VGraphicContext& context, sLONG number, const LegacyRect& r, BadgePosition& position,
                             const VString* label) {
  const VPicture* picture = LODrawBadgePicture(number);
  if (!picture) return false;
  const GReal w = picture->GetWidth(), h = picture->GetHeight();
  const VRect place(r.left + position.h - 12, r.top + position.v - 12, w, h);
  picture->Draw(&context, place);
  if (label) {
    context.SaveContext();
    VIObj info;
    info.fontSize = 9;
    GCVI_Handler* painter = GCVI_Handler::GetBasePainter();
    painter->ApplyFont(&context, info);
    painter->DrawText(&context, info, *label, place, 1, 1, kTextSingleLine, 0, nullptr);
    context.RestoreContext();
  }
  position.h += sLONG(w);
  return true;
}

void LayoutObject::DrawDesignDecorations(VGraphicContext& context, const LegacyRect& r, BadgePosition& position,
                                         uLONG options) {
  if ((options & 0x8) && resizeFlags) DrawBadge(context, GetResizingBadgeNumber(), r, position);
  if (options & 0x10) {
    VString number;
    number.FromLong(level + 1);
    DrawBadge(context, 443, r, position, &number);
  }
  if ((options & 0x100) && localizedTextMark == 1) DrawBadge(context, 429, r, position);
  if ((options & 0x200) && expressionTextMark == 1) DrawBadge(context, 428, r, position);
}

void EditableObject::DrawDesignDecorations(VGraphicContext& context, const LegacyRect& r, BadgePosition& position,
                                           uLONG options) {
  LayoutObject::DrawDesignDecorations(context, r, position, options);
  if ((options & 0x1) && HasObjectMethod()) DrawBadge(context, 440, r, position);
  if ((options & 0x2) && !helpTip.IsEmpty()) DrawBadge(context, 430, r, position);
  if (options & 0x4) DrawEntryOrderBadge(context, r, position);
  if ((options & 0x80) && !entryFilter.IsEmpty()) DrawBadge(context, 442, r, position);
  if ((options & 0x40) && fontSpec.HasStyleSheet()) DrawBadge(context, 439, r, position);
}

namespace {

bool LODrawFooterCalculates(const VLayoutGrid& listBox, sLONG column) {
  const VValueBag* stored = listBox.view ? listBox.view->GetElement(VString("column"), column) : nullptr;
  const VValueBag* footer = stored ? stored->GetElement(VString("footer")) : nullptr;
  sLONG content = 0;
  return footer && footer->GetLong(VString("footercontent"), content) && content != 0;
}

// The picture the first of the part's options asks for, when its condition holds; 0 for none.
sLONG LODrawPartBadge(const VLayoutGrid& listBox, sLONG kind, sLONG column, uLONG options) {
  const VGridSubObject* part = listBox.GetPart(kind, column);
  if (!part) return 0;
  struct Choice {
    uLONG bit;
    sLONG picture;
    bool holds;
  };
  std::vector<Choice> order;
  if (kind == 1) {  // the column's body; its header's tip and design mark stand for it
    const VGridSubObject* header = listBox.GetPart(2, column);
    order = {{0x1, 440, part->HasObjectMethod()},
             {0x2, 430, header && !header->GetHelpTip().IsEmpty()},
             {0x40, 439, part->fontSpec.HasStyleSheet()},
             {0x100, 429, header && header->localizedTextMark == 1},
             {0x80, 442, !part->entryFilter.IsEmpty()}};
  } else if (kind == 2) {
    order = {{0x40, 439, part->fontSpec.HasStyleSheet()}};
  } else {
    order = {{0x20, 441, LODrawFooterCalculates(listBox, column)}, {0x40, 439, part->fontSpec.HasStyleSheet()}};
  }
  for (const Choice& c : order)
    if (options & c.bit) return c.holds ? c.picture : 0;
  return 0;
}

}  // namespace

void VLayoutGrid::DrawDesignDecorations(VGraphicContext& context, const LegacyRect& r, BadgePosition& position,
                                        uLONG options) {
  if (openForBuilding) return;
  VLayoutFrame::DrawDesignDecorations(context, r, position, options);
  LayoutListBoxDrawer drawer = LODrawListBoxDrawer();
  if (!(options & (0x1 | 0x2 | 0x20 | 0x40 | 0x80 | 0x100)) || !drawer) return;
  // The areas are laid out in form units, the decorations drawn over the view's rectangle.
  const LegacyRect n = bounds.Normalized();
  const VRect form(n.left, n.top, n.right - n.left, n.bottom - n.top);
  std::vector<LayoutListBoxPartArea> areas;
  if (form.GetWidth() <= 0 || form.GetHeight() <= 0 || !drawer(*this, nullptr, form, &areas)) return;
  const GReal scaleH = GReal(r.right - r.left) / form.GetWidth(), scaleV = GReal(r.bottom - r.top) / form.GetHeight();
  const VPicture* sizing = LODrawBadgePicture(440);
  const GReal badgeW = sizing ? sizing->GetWidth() : 32767, badgeH = sizing ? sizing->GetHeight() : 32767;
  for (const LayoutListBoxPartArea& part : areas) {
    const VRect a(r.left + (part.area.GetX() - form.GetX()) * scaleH, r.top + (part.area.GetY() - form.GetY()) * scaleV,
                  part.area.GetWidth() * scaleH, part.area.GetHeight() * scaleV);
    if (a.IsEmpty() || a.GetWidth() < badgeW / 2 || a.GetHeight() < badgeH / 2 || a.GetX() + badgeW > a.GetRight())
      continue;
    const sLONG number = LODrawPartBadge(*this, part.kind, part.column, options);
    if (const VPicture* picture = number ? LODrawBadgePicture(number) : nullptr)
      picture->Draw(&context, VRect(a.GetX(), a.GetY(), picture->GetWidth(), picture->GetHeight()));
  }
}

void LayoutObject::DrawEntryOrderBadge(VGraphicContext& context, const LegacyRect& r, BadgePosition& position) const {
  if (!document || !VLayoutDocument::TakesPartInEntryOrder(this)) return;
  const sLONG index = document->EntryOrderIndex(this, true);
  if (index <= 0) return;
  VString number;
  number.FromLong(index);
  // A badge as wide as the number: one, two or three digits.
  DrawBadge(context, 443 + std::min<sLONG>(number.GetLength(), 3), r, position, &number);
}
