#include "forms/render/VI_BevelInfoBlock.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "forms/render/VIObj.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VRect;
using nexa::VString;

void VI_BevelInfoBlock::Reset() {
  titlePosition = 0;
  style = 1;
  iconStateCount = 1;
  horizontalMargin = verticalMargin = 10;
  iconOffset = 0;
  titleVisible = iconVisible = parsed = multiLine = hyperlink = false;
  popupKind = 0;
  arrowRect = objectRect = VRect();
}

void VI_BevelInfoBlock::ParseParameters(const VString& text, bool& outIconChanged, bool& outBackgroundChanged) {
  outIconChanged = outBackgroundChanged = true;
  std::vector<std::string> f;
  const std::string s = text.ToUTF8();
  for (size_t at = 0;;) {
    const size_t end = s.find(';', at);
    f.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  f.resize(13);
  auto number = [&f](size_t i) { return sWORD(std::strtol(f[i].c_str(), nullptr, 10)); };
  title = VString(f[0].c_str());
  const VString icon(f[1].c_str()), background(f[2].c_str());
  outIconChanged = !(icon == iconReference);
  outBackgroundChanged = !(background == backgroundReference);
  iconReference = icon;
  backgroundReference = background;
  titlePosition = number(3);
  if (titlePosition < 1 || titlePosition > 5) titlePosition = 4;
  titleVisible = number(4) != 0;
  const bool wasVisible = iconVisible;
  iconVisible = number(5) != 0;
  if (iconVisible && !wasVisible) outIconChanged = true;
  style = number(6);
  horizontalMargin = number(7);
  verticalMargin = number(8);
  iconOffset = number(9);
  popupKind = number(10);
  hyperlink = number(11) != 0;
  iconStateCount = number(12);
  if (iconStateCount < 1 || iconStateCount > 4) iconStateCount = 4;
  parsed = true;
}

void VI_BevelInfoBlock::ConvertTitleEscapes(bool forFormObject) {
  multiLine = false;
  if (title.FindRawString(VString("\\")) <= 0) return;
  const std::u16string_view in = title.View();
  VString out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != u'\\') {
      out.AppendUniChar(in[i]);
    } else if (i + 1 < in.size() && in[i + 1] == u'\\') {
      out.AppendUniChar(u'\\');
      ++i;
    } else {
      out.AppendUniChar(forFormObject ? u'\n' : u'\r');
      multiLine = true;
    }
  }
  title = out;
}

VRect VI_BevelInfoBlock::GetIconSourceRect(const VIObj& obj) const {
  if (iconStateCount < 2) return iconRect;
  const sLONG frameHeight = iconPictureHeight / iconStateCount;
  sLONG k = 0;
  if (obj.IsEnabled()) {
    switch (obj.trackState) {
      case kTrackRest:
      case kTrackPressedOutside: k = (obj.objectType == 19 || obj.objectType == 20) && obj.value != 0 ? 1 : 0; break;
      case kTrackHover: k = 2; break;
      case kTrackPressed:
      case kTrackPopupPressed: k = 1; break;
      default: k = 0; break;
    }
  } else {
    k = 3;
  }
  // A picture with fewer frames than the state asks for shows its last one.
  k = std::min<sLONG>(k, iconStateCount - 1);
  VRect source(iconRect.GetX(), iconRect.GetY() - GReal(k * frameHeight), iconPictureWidth, iconPictureHeight);
  source.NormalizeToInt();
  return source;
}

sLONG VI_BevelInfoBlock::HitTestPopup(GReal x, GReal y) const {
  const nexa::VPoint p(x, y);
  switch (popupKind) {
    case 1: return 2;
    case 2: {
      VRect arrow = arrowRect;
      if (arrow.GetWidth() < 11) arrow.Inset(-2, -2);
      return arrow.HitTest(p) ? 2 : 0;
    }
    case 0: return objectRect.HitTest(p) ? 1 : 0;
    default: return 0;
  }
}

bool VI_BevelInfoBlock::IsTracked() const {
  switch (style) {
    case 1966:
    case 1967:
    case 1971:
    case 2000:
    case 2002:
    case 2011:
    case 2020: return false;
    default: return true;
  }
}
