#include "forms/render/VI_ScrollBarInfoBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "forms/render/IVIControl.h"
#include "forms/render/VIObj.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;

namespace {
// The thumb never gets shorter than this, so that it can still be taken.
constexpr GReal kMinimumThumb = 8;
}  // namespace

VI_ScrollBarInfoBlock::VI_ScrollBarInfoBlock(IVIControl* c) : control(c) {
  if (!control) return;
  ParseParameters(control->GetControlParameters());
  currentValue = sLONG(control->GetControlValue());
  bounds = control->GetControlRect();
  vertical = bounds.GetHeight() > bounds.GetWidth();
}

VI_ScrollBarInfoBlock::VI_ScrollBarInfoBlock(const VIObj& obj) : control(obj.control) {
  ParseParameters(obj.title);
  currentValue = sLONG(obj.realValue);
  bounds = obj.GetBounds();
  vertical = bounds.GetWidth() < bounds.GetHeight();
}

void VI_ScrollBarInfoBlock::ParseParameters(const nexa::VString& text) {
  const std::string s = text.ToUTF8();
  sLONG* fields[] = {&minimum, &maximum, &lineStep, &pageStep, &pageSize};
  size_t at = 0;
  for (size_t i = 0; i < 6 && at <= s.size(); ++i) {
    size_t end = s.find(';', at);
    if (end == std::string::npos) end = s.size();
    const std::string field = s.substr(at, end - at);
    if (!field.empty()) {
      const sLONG value = sLONG(std::strtol(field.c_str(), nullptr, 10));
      if (i < 5)
        *fields[i] = value;
      else
        live = value != 0;
    }
    at = end + 1;
  }
}

sLONG VI_ScrollBarInfoBlock::GetValue() const { return control ? sLONG(control->GetControlValue()) : currentValue; }

sLONG VI_ScrollBarInfoBlock::GetRange() const {
  if (maximum <= minimum) return 0;
  return std::max<sLONG>(maximum - std::max<sLONG>(pageSize, 0) - minimum, 0);
}

VRect VI_ScrollBarInfoBlock::GetPartRect(sLONG part) {
  const GReal length = vertical ? bounds.GetHeight() : bounds.GetWidth();
  const GReal arrow = std::min(vertical ? bounds.GetWidth() : bounds.GetHeight(), length / 3);
  const GReal start = (vertical ? bounds.GetTop() : bounds.GetLeft()) + arrow;
  const GReal track = std::max<GReal>(length - 2 * arrow, 0);
  const sLONG span = maximum - minimum, range = GetRange();
  GReal thumb = span > 0 && pageSize > 0 ? track * pageSize / span : arrow;
  thumb = std::min(track, std::max(thumb, kMinimumThumb));
  trackLength = sLONG(track - thumb);
  const sLONG value = std::clamp(GetValue(), minimum, minimum + range);
  const GReal thumbAt = start + (range > 0 ? (track - thumb) * (value - minimum) / range : 0);
  const GReal origin = vertical ? bounds.GetTop() : bounds.GetLeft();
  GReal from = 0, to = 0;
  switch (part) {
    case kPartFirstArrow: from = origin, to = start; break;
    case kPartSecondArrow: from = start + track, to = origin + length; break;
    case kPartPageBefore: from = start, to = thumbAt; break;
    case kPartPageAfter: from = thumbAt + thumb, to = start + track; break;
    case kPartThumb: from = thumbAt, to = thumbAt + thumb; break;
    default: return VRect();
  }
  if (vertical) return VRect(bounds.GetLeft(), from, bounds.GetWidth(), to - from);
  return VRect(from, bounds.GetTop(), to - from, bounds.GetHeight());
}

sLONG VI_ScrollBarInfoBlock::GetPartAt(GReal x, GReal y) {
  // The thumb first: it lies over the page areas' edges.
  for (sLONG part : {kPartThumb, kPartFirstArrow, kPartSecondArrow, kPartPageBefore, kPartPageAfter}) {
    const VRect r = GetPartRect(part);
    if (r.GetWidth() > 0 && r.GetHeight() > 0 && r.HitTest(nexa::VPoint(x, y))) return part;
  }
  return kPartNone;
}
