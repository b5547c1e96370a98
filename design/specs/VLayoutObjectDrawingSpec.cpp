#include "design/specs/VLayoutObjectDrawingSpec.h"

#include <utility>

#include "forms/themes/LegacyPatterns.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

// An attribute that equals its key's default is left out of the bag.
void SetWordWithDefault(VValueBag& bag, const char* key, sWORD value, sWORD def) {
  if (value == def)
    bag.RemoveAttribute(VString(key));
  else
    bag.SetWord(VString(key), value);
}

sWORD GetWordWithDefault(const VValueBag& bag, const char* key, sWORD def) {
  sWORD value = def;
  bag.GetWord(VString(key), value);
  return value;
}

void SaveColor(VValueBag& bag, const char* key, const VQzColor& color) {
  VValueBag* element = bag.AddElement(VString(key));
  color.SaveToBag(*element);
}

void LoadColor(const VValueBag& bag, const char* key, VQzColor& color, const VQzColor& missing) {
  if (const VValueBag* element = bag.GetElement(VString(key)))
    color.LoadFromBag(*element);
  else
    color = missing;
}

}  // namespace

void VLayoutObjectDrawingSpec::Reset() {
  *this = VLayoutObjectDrawingSpec{};
  dashIndex = 0;
}

bool VLayoutObjectDrawingSpec::Equals(const VLayoutObjectDrawingSpec& o) const {
  return lineWidth == o.lineWidth && hairline == o.hairline && dashIndex == o.dashIndex &&
         lineColor.Equals(o.lineColor) && lineMode == o.lineMode && fillColor.Equals(o.fillColor) &&
         fillMode == o.fillMode;
}

void VLayoutObjectDrawingSpec::SetLineWidth(sWORD width) {
  hairline = false;
  lineWidth = width < 1 ? 1 : width;
}

void VLayoutObjectDrawingSpec::LoadFromBag(const VValueBag& bag) {
  lineWidth = GetWordWithDefault(bag, "line_width", 1);
  bool hair = false;
  bag.GetBool(VString("line_hairlined"), hair);
  hairline = hair;
  dashIndex = GetWordWithDefault(bag, "line_dashindex", 0);
  lineMode = GetWordWithDefault(bag, "line_mode", 1);
  fillMode = GetWordWithDefault(bag, "fill_mode", 1);
  LoadColor(bag, "line_color", lineColor, VQzColor());
  LoadColor(bag, "fill_color", fillColor, VQzColor(255, 255, 255));
}

VString VLayoutObjectDrawingSpec::SaveToBag(VValueBag& bag) const {
  bag.RemoveAttribute(VString("version"));
  SetWordWithDefault(bag, "line_width", lineWidth, 1);
  if (hairline)
    bag.SetBool(VString("line_hairlined"), true);
  else
    bag.RemoveAttribute(VString("line_hairlined"));
  SetWordWithDefault(bag, "line_dashindex", dashIndex, 0);
  SetWordWithDefault(bag, "line_mode", sWORD(lineMode), 1);
  bag.RemoveElements(VString("line_color"));
  SaveColor(bag, "line_color", lineColor);
  SetWordWithDefault(bag, "fill_mode", sWORD(fillMode), 1);
  bag.RemoveElements(VString("fill_color"));
  SaveColor(bag, "fill_color", fillColor);
  return VString("LayoutObjectDrawingSpec");
}

// --- the reader's running drawing ------------------------------------------------------------------

void VLayoutObjectDrawingSpec_Reader::LoadFromBag(const VValueBag& bag) {
  VLayoutObjectDrawingSpec::LoadFromBag(bag);
  alternate = *this;
  alternate.lineMode = 1;
  alternate.fillMode = 1;
}

bool VLayoutObjectDrawingSpec_Reader::Convert(const LegacyPenRecord& r, bool plain, bool isAlternate,
                                             VLayoutObjectDrawingSpec& into) const {
  bool blend = false;
  into.dashIndex = 0;
  if (isAlternate || (r.penFlag && plain)) {
    into.lineMode = 1;
  } else if (!r.penFlag) {
    into.lineMode = 0;
  } else if (IsSolidPattern(r.penPattern)) {
    into.lineMode = 1;
  } else if (IsEmptyPattern(r.penPattern)) {
    into.lineMode = 2;
  } else {
    into.lineMode = 3;
    into.dashIndex = GetPatternDashIndex(r.penPattern);
  }
  into.lineWidth = r.penSize > 0 ? r.penSize : 1;
  into.hairline = false;
  into.lineColor.SetFromLong(r.foreColor);
  into.fillColor.SetFromLong(r.backColor);
  if (isAlternate) {
    into.fillMode = 1;
  } else if (!r.fillFlag) {
    into.fillMode = 0;
  } else if (plain) {
    into.fillMode = 1;
    if (IsSolidPattern(r.fillPattern)) into.fillMode = into.lineMode = 2;
  } else if (IsSolidPattern(r.fillPattern)) {
    into.fillMode = 2;
  } else if (IsEmptyPattern(r.fillPattern)) {
    into.fillMode = 1;
  } else if (into.fillColor.GetIndex() != 0 || into.lineColor.GetIndex() != 0) {
    into.fillMode = 1;
    blend = true;
  } else {
    VQzColor mixed;
    MixColorsByPattern(r.fillPattern, into.lineColor, into.fillColor, mixed);
    into.fillColor = mixed;
    into.fillMode = 1;
  }
  into.hairline = r.hairlineFlag;
  if (into.hairline) into.lineWidth = 1;
  return blend;
}

void VLayoutObjectDrawingSpec_Reader::ReadLegacyRecord(const LegacyPenRecord& record, bool plain) {
  needsBlend = Convert(record, plain, false, *this);
  Convert(record, plain, true, alternate);
  blendWeight = needsBlend ? GetPatternPercent(record.fillPattern) : 0;
}

void VLayoutObjectDrawingSpec_Reader::ApplyTo(VLayoutObjectDrawingSpec& target, bool useAlternate) const {
  if (useAlternate) {
    target = alternate;
    return;
  }
  target = static_cast<const VLayoutObjectDrawingSpec&>(*this);
  if (needsBlend) MixColorsByPercent(blendWeight, lineColor.Resolve(), fillColor.Resolve(), target.fillColor);
  bool fillOpaque = target.fillColor.GetIndex() != -16;
  bool lineOpaque = target.lineColor.GetIndex() != -16;
  if (fillOpaque && target.fillMode == 2) {
    if (lineOpaque && target.lineMode == 2) {
      std::swap(target.lineColor, target.fillColor);
      target.lineMode = target.fillMode = 1;
    } else {
      target.fillColor = target.lineColor;
      target.fillMode = 1;
    }
    return;
  }
  if (lineOpaque && target.lineMode == 2) {
    target.lineColor = fillColor;
    target.lineMode = 1;
  }
}

std::vector<double> GetLegacyDashLengths(nexa::sLONG index) {
  switch (index) {
    case 1: return {1, 7};
    case 2: return {1, 3};
    case 3: return {2, 6};
    case 4: return {2, 2};
    case 5: return {6, 2};
    case 6: return {3, 5};
    case 7: return {1, 1, 1, 1, 1, 1};
    case 8:
    case 9:
    case 10: return {1, 2};
    default: return {};
  }
}
