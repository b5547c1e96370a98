#include "design/LayoutDrawingSupport.h"

#include <algorithm>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#include "database/VQzDatabase.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VObjectResizeKnob.h"
#include "platform/fundus/VFilePath.h"
#include "platform/pictor/SurfacePicture.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "forms/render/GCVI_Handler.h"
#include "forms/render/VIObj.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPolygon.h"
#include "resources/CPseudoResContainer.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"

using namespace nexa;

VColor GetFormEditorAccentColor() { return VColor(0, 120, 215); }

LegacyRect GrowByScrollBars(LegacyRect r, bool vertical, bool horizontal) {
  if (vertical) r.right = sWORD(std::min<sLONG>(r.right + kLayoutScrollBarWidth, 32767));
  if (horizontal) r.bottom = sWORD(std::min<sLONG>(r.bottom + kLayoutScrollBarWidth, 32767));
  return r;
}

VRect LegacyToDrawingRect(const LegacyRect& r, sWORD dh, sWORD dv) {
  const LegacyRect n = r.Normalized();
  return VRect(GReal(n.left) + dh, GReal(n.top) + dv, GReal(n.right - n.left), GReal(n.bottom - n.top));
}

VString LayoutTextLines(const VString& text) {
  std::u16string lines;
  const std::u16string_view v = text.View();
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == u'\r') {
      lines.push_back(u'\n');
      if (i + 1 < v.size() && v[i + 1] == u'\n') ++i;
    } else {
      lines.push_back(v[i]);
    }
  }
  return VString(std::u16string_view(lines));
}

void DrawLayoutPlaceholder(VGraphicContext& context, const VRect& rect, const VString& caption, const char* picture) {
  context.SaveContext();
  context.SetFillColor(VColor(255, 255, 255));
  context.FillRect(rect);
  if (const VPicture* shown = picture ? GetFormEditorPicture(picture) : nullptr) {
    // Scaled to fit, its proportions kept, from the top left.
    VPictureDrawSettings settings(shown);
    settings.SetScaleMode(PM_SCALE_EVEN);
    shown->Draw(&context, rect, &settings);
  }
  context.SetLineColor(VColor(128, 128, 128));
  context.SetLineWidth(1);
  context.QDFrameRect(rect);
  if (!caption.IsEmpty()) {
    VIObj info;
    GCVI_Handler* painter = GCVI_Handler::GetBasePainter();
    painter->ApplyFont(&context, info);
    context.SetTextColor(VColor(64, 64, 64));
    context.SaveClip();
    context.ClipRect(rect);
    painter->DrawText(&context, info, caption, rect, 1, 1, kTextSingleLine, 0, nullptr);
    context.RestoreClip();
  }
  context.RestoreContext();
}

void DrawPictureNumberPlaceholder(VGraphicContext& context, sLONG number, const VString& caption, const VRect& rect) {
  const std::string path = "Images/FormEditor/Pictures/" + std::to_string(number) + ".png";
  DrawLayoutPlaceholder(context, rect, caption, path.c_str());
}

bool FindLayoutLibraryPicture(const VLayoutDocument* document, sLONG number, VPicture& out) {
  if (number < 0) {
    const VPicture* builtIn = GetFormEditorPicture("Images/Buttons/Common/PICT_" + std::to_string(-number) + ".png");
    if (!builtIn || builtIn->IsEmpty()) return false;
    out = *builtIn;
    return true;
  }
  if (number <= 0 || !document) return false;
  VQzDatabase* database = document->database;
  VQzPictureManager* manager = database ? database->GetPictureLibrary() : nullptr;
  if (VPictureLibrary* library = manager ? manager->GetPictureLibrary() : nullptr)
    return library->CopyPicture(number, out) && !out.IsEmpty();
  // A structure opened without its database (qzbuild): the library's picture among the form's
  // resources, stored as the library stores it.
  std::vector<uBYTE> stored;
  return document->formStore &&
         document->formStore->GetResource(MakeOsType('Q', 'P', 'C', 'T'), number, stored) == 0 &&
         out.ReadFromBlob(stored.data(), VSize(stored.size())) == VE_OK && !out.IsEmpty();
}

bool FindLayoutPicture(const VLayoutDocument* document, const VString& reference, VPicture& out) {
  const std::string text = reference.ToUTF8();
  auto number = [&](size_t from) { return sLONG(std::strtol(text.c_str() + from, nullptr, 10)); };
  if (text.size() > 1 && text[0] == '?') return FindLayoutLibraryPicture(document, number(1), out);
  if (text.rfind("pictlib:", 0) == 0) return FindLayoutLibraryPicture(document, number(8), out);
  if (text.size() > 1 && text[0] == ':') return number(1) > 0 && FindLayoutLibraryPicture(document, -number(1), out);
  if (text.size() > 1 && text[0] == '#') {
    const VPicture* file = GetFormEditorPicture(text.substr(1));
    if (!file || file->IsEmpty()) return false;
    out = *file;
    return true;
  }
  return false;
}

bool DrawLayoutPictureCell(VGraphicContext& context, const VLayoutDocument* document, const VString& format,
                           const VRect& rect) {
  std::vector<VString> parts;
  format.GetSubStrings(u';', parts, true);
  VPicture picture;
  if (parts.size() < 3 || !FindLayoutPicture(document, parts[2], picture)) return false;
  const GReal columns = std::max<sLONG>(1, parts[0].GetLong()), rows = std::max<sLONG>(1, parts[1].GetLong());
  // The whole picture stretched so that one cell covers the rectangle, shown through it.
  VPictureDrawSettings settings(&picture);
  settings.SetScaleMode(PM_SCALE_TO_FIT);
  context.SaveClip();
  context.ClipRect(rect);
  picture.Draw(&context, VRect(rect.GetLeft(), rect.GetTop(), rect.GetWidth() * columns, rect.GetHeight() * rows),
               &settings);
  context.RestoreClip();
  return true;
}

void DrawLayoutEntryArea(VGraphicContext& context, const LayoutObject& object, const VRect& rect,
                         const VString& caption, sLONG rotation) {
  VIObj info;
  object.PrepareRenderInfo(info, kDrawFrame, rect, nullptr, &caption);
  GCVI_Handler* painter = info.painter;
  painter->ApplyFont(&context, info);
  context.SaveClip();
  context.ClipRect(rect);
  VRect inside = rect;
  inside.Inset(2, 1);
  const sLONG angle = rotation == 90 || rotation == 270 ? rotation : 0;
  painter->DrawText(&context, info, LayoutTextLines(caption), inside, info.textAlign, angle == 0 ? 0 : 1,
                    angle == 0 ? nexa::uLONG(kTextSingleLine) : 0, angle, nullptr);
  context.RestoreClip();
  info.Draw(&context, painter);
  if (info.drawStatus == 1) context.QDFrameRect(rect);
}

void DrawLayoutPopupFace(VGraphicContext& context, VIObj& info) {
  if (info.painter->DrawsKind(info.drawKind)) {
    info.Draw(&context, info.painter);
    return;
  }
  constexpr GReal kArrowWidth = 16;
  VIObj face = info;
  face.SetKind(kDrawPushButton, true);
  face.title = VString();
  face.Draw(&context, face.painter);
  const VRect& b = info.GetBounds();
  VRect text = b;
  text.SetLeft(b.GetLeft() + 4);
  text.SetRight(b.GetRight() - kArrowWidth);
  VColor fore, back;
  info.painter->GetColors(info, fore, back);
  context.SaveContext();
  info.painter->ApplyFont(&context, info);
  context.SetTextColor(fore);
  info.painter->DrawText(&context, info, info.title, text, 0);
  const GReal cx = b.GetRight() - kArrowWidth / 2, cy = b.GetY() + b.GetHeight() / 2;
  VPolygon arrow;
  arrow.AddPoint(cx - 4, cy - 2);
  arrow.AddPoint(cx + 4, cy - 2);
  arrow.AddPoint(cx, cy + 2);
  arrow.Close();
  context.SetFillColor(fore);
  context.FillPolygon(arrow);
  context.RestoreContext();
}

VRect DrawLayoutOuterScrollBars(VGraphicContext& context, const LayoutObject& object, const VRect& rect, bool vertical,
                                bool horizontal, GCVI_Handler* painter) {
  const GReal w = kLayoutScrollBarWidth;
  VRect framed = rect;
  if (vertical) {
    DrawLayoutScrollBar(context, object, VRect(rect.GetRight(), rect.GetTop(), w, rect.GetHeight()), true, painter);
    framed.SetWidth(framed.GetWidth() + w);
  }
  if (horizontal) {
    DrawLayoutScrollBar(context, object, VRect(rect.GetLeft(), rect.GetBottom(), rect.GetWidth(), w), false, painter);
    framed.SetHeight(framed.GetHeight() + w);
  }
  return framed;
}

void DrawLayoutScrollBar(VGraphicContext& context, const LayoutObject& object, const VRect& rect, bool vertical,
                         GCVI_Handler* painter) {
  VIObj info;
  object.PrepareRenderInfo(info, kDrawScrollBar, rect, nullptr, nullptr);
  if (painter) info.painter = painter;
  if (info.painter->DrawsKind(kDrawScrollBar)) {
    info.Draw(&context, info.painter);
    return;
  }
  // The flat look's scroll bars are the toolbox's own, not a painter's: a grey track with its
  // two arrow boxes stands for them.
  context.SaveContext();
  context.SetFillColor(VColor(230, 230, 230));
  context.FillRect(rect);
  context.SetLineColor(VColor(128, 128, 128));
  context.SetLineWidth(1);
  context.QDFrameRect(rect);
  const GReal side = vertical ? rect.GetWidth() : rect.GetHeight();
  if (vertical) {
    context.QDFrameRect(VRect(rect.GetLeft(), rect.GetTop(), side, side));
    context.QDFrameRect(VRect(rect.GetLeft(), rect.GetBottom() - side, side, side));
  } else {
    context.QDFrameRect(VRect(rect.GetLeft(), rect.GetTop(), side, side));
    context.QDFrameRect(VRect(rect.GetRight() - side, rect.GetTop(), side, side));
  }
  context.RestoreContext();
}
