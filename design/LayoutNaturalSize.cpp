#include "design/LayoutNaturalSize.h"

#include <algorithm>
#include <cmath>

#include "design/ImageObject.h"
#include "design/LayoutObject.h"
#include "design/TextObject.h"
#include "design/VarObject.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VPicture.h"

using namespace nexa;

namespace {

// Room a text is drawn with inside its bounds, and a titled control's frame around its title.
constexpr sWORD kNSTextMargin = 4, kNSButtonMargin = 20, kNSButtonFrame = 8;
constexpr sWORD kNSDefaultPicture = 32;

sWORD NSClamp(GReal value) { return sWORD(std::clamp<GReal>(std::ceil(value), 1, 32767)); }

// The text's lines (CR, LF or CR LF end a line); one empty line for an empty text.
std::vector<VString> NSLines(const VString& text) {
  std::vector<VString> lines;
  std::u16string_view v = text.View();
  size_t start = 0;
  for (size_t i = 0; i <= v.size(); ++i) {
    if (i == v.size() || v[i] == u'\r' || v[i] == u'\n') {
      lines.emplace_back(v.substr(start, i - start));
      if (i + 1 < v.size() && v[i] == u'\r' && v[i + 1] == u'\n') ++i;
      start = i + 1;
    }
  }
  return lines;
}

// Widest line and line height of a text in the object's font.
void NSMeasureText(const LayoutObject& object, const VString& text, GReal& outWidth, sLONG& outLines,
                   sLONG& outLineHeight) {
  const std::vector<VString> lines = NSLines(text);
  outLines = sLONG(lines.size());
  outWidth = 0;
  outLineHeight = GetStandardLineHeight();
  VFont* font = object.RetainFontFor(0);
  if (!font) return;
  {
    VFontMetrics metrics(font);
    outLineHeight = metrics.GetNormalizedTextHeight() + 1;
    for (const VString& line : lines) outWidth = std::max(outWidth, metrics.GetTextWidth(line));
  }
  font->Release();
}

bool NSPictureSize(const ImageObject& image, sWORD& outWidth, sWORD& outHeight) {
  if (!image.picture || image.picture->empty()) return false;
  VPicture shown;
  shown.FromMacHandle(image.picture->data(), image.picture->size());
  if (shown.IsEmpty()) return false;
  outWidth = NSClamp(shown.GetWidth());
  outHeight = NSClamp(shown.GetHeight());
  return true;
}

}  // namespace

sWORD MeasureTextWidth(const LayoutObject& object, const VString& text) {
  GReal width = 0;
  sLONG lines = 0, lineHeight = 0;
  NSMeasureText(object, text, width, lines, lineHeight);
  return sWORD(std::clamp<GReal>(std::ceil(width), 0, 32767));
}

sWORD MeasureLineHeight(const LayoutObject& object) {
  GReal width = 0;
  sLONG lines = 0, lineHeight = 0;
  NSMeasureText(object, VString(), width, lines, lineHeight);
  return sWORD(std::max<sLONG>(lineHeight, 1));
}

void GetNaturalSize(const LayoutObject& object, sWORD& outWidth, sWORD& outHeight) {
  outWidth = sWORD(std::max(1, object.bounds.right - object.bounds.left));
  outHeight = sWORD(std::max(1, object.bounds.bottom - object.bounds.top));
  GReal width = 0;
  sLONG lines = 0, lineHeight = 0;
  if (const auto* text = dynamic_cast<const TextObject*>(&object)) {
    NSMeasureText(object, text->GetText(), width, lines, lineHeight);
    outWidth = NSClamp(width + kNSTextMargin);
    outHeight = NSClamp(GReal(lines * lineHeight));
    // A group box's title sits in its top edge: the box holds it and a line below.
    if (object.GetObjectType() == kObjectGroupBox) outHeight = NSClamp(GReal(lineHeight * 2 + kNSTextMargin));
    return;
  }
  if (const auto* image = dynamic_cast<const ImageObject*>(&object)) {
    if (NSPictureSize(*image, outWidth, outHeight)) return;
    if (object.bounds.right <= object.bounds.left || object.bounds.bottom <= object.bounds.top)
      outWidth = outHeight = kNSDefaultPicture;
    return;
  }
  if (const auto* variable = dynamic_cast<const VarObject*>(&object)) {
    switch (variable->displayType) {
      case 2:   // button
      case 3:   // check box
      case 4:   // radio button
      case 28:  // pop-up button
      {
        NSMeasureText(object, variable->GetFormatString(), width, lines, lineHeight);
        const bool box = variable->displayType == 3 || variable->displayType == 4;
        outWidth = NSClamp(width + (box ? lineHeight + kNSTextMargin * 2 : kNSButtonMargin));
        outHeight = NSClamp(GReal(lineHeight + (box ? kNSTextMargin : kNSButtonFrame)));
        return;
      }
      case 18:  // highlight button: a picture, its title below when it has one
      case 27:  // picture button
        if (object.bounds.right <= object.bounds.left || object.bounds.bottom <= object.bounds.top)
          outWidth = outHeight = kNSDefaultPicture;
        return;
      default:
        if (variable->displayType == 0 || variable->displayType == 1) outHeight = MeasureLineHeight(object);
        return;
    }
  }
}

void SetToNaturalSize(LayoutObject& object) {
  sWORD width = 0, height = 0;
  GetNaturalSize(object, width, height);
  LegacyRect r = object.bounds;
  r.right = sWORD(r.left + width);
  r.bottom = sWORD(r.top + height);
  object.SetBounds(r);
}
