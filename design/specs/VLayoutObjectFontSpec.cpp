#include "design/specs/VLayoutObjectFontSpec.h"

#include <cstring>
#include <iterator>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

struct LegacyFont {
  sWORD number;
  const char* name;
};

// The classic numbering; 0 and 1 stand for the system and application fonts.
constexpr LegacyFont kLegacyFonts[] = {
    {0, "Chicago"}, {1, "Geneva"}, {2, "New York"}, {3, "Geneva"},    {4, "Monaco"},   {5, "Venice"},
    {6, "London"},  {7, "Athens"}, {8, "San Francisco"}, {9, "Toronto"}, {11, "Cairo"}, {12, "Los Angeles"},
    {20, "Times"},  {21, "Helvetica"}, {22, "Courier"}, {23, "Symbol"}, {24, "Mobile"},
};

void SetFontWordWithDefault(VValueBag& bag, const char* key, sWORD value, sWORD def) {
  if (value == def)
    bag.RemoveAttribute(VString(key));
  else
    bag.SetWord(VString(key), value);
}

}  // namespace

VString GetLegacyFontName(sWORD number) {
  for (const LegacyFont& f : kLegacyFonts)
    if (f.number == number) return VString(f.name);
  return VString(kLegacyFonts[1].name);
}

sWORD GetLegacyFontNumber(const VString& name) {
  for (const LegacyFont& f : kLegacyFonts)
    if (f.number >= 2 && name.EqualToString(VString(f.name), false)) return f.number;
  return 1;
}

sWORD GetStandardLineHeight() { return 12; }

VString GetAutomaticFontLabel() { return VString("Automatic"); }

VLayoutObjectFontSpec::VLayoutObjectFontSpec(const VString& name, sWORD size_, uWORD style_, sWORD justification_,
                                             sLONG styleSheet_, bool automatic_)
    : fontName(name), size(size_), style(style_), justification(justification_), styleSheet(styleSheet_),
      automatic(automatic_) {}

bool VLayoutObjectFontSpec::Equals(const VLayoutObjectFontSpec& o) const {
  return automatic == o.automatic && styleSheet == o.styleSheet && fontName == o.fontName &&
         size == o.size && justification == o.justification && style == o.style && lineHeight == o.lineHeight;
}

void VLayoutObjectFontSpec::SetStyleSheet(sLONG id) {
  styleSheet = id;
  automatic = false;
}

void VLayoutObjectFontSpec::SetAutomatic(bool flag) {
  automatic = flag;
  styleSheet = -1;
}

void VLayoutObjectFontSpec::ReadLegacyRecord(const sWORD record[6]) {
  fontNumber = record[0];
  fontName = GetLegacyFontName(record[0]);
  size = record[1];
  justification = record[2] == 10 ? 0 : record[2];
  style = uWORD(record[3]);
  styleSheet = record[4];
  lineHeight = record[5];
  automatic = false;
  if (size <= 0 && styleSheet == -1) size = kAutomaticFontSize;
}

void VLayoutObjectFontSpec::LoadFromBag(const VValueBag* bag) {
  sWORD fontSize = kAutomaticFontSize, face = 0, fontID = 1, just = 0, sheet = -1, height = 0;
  bool isAutomatic = false;
  VString name;
  bool hasName = false;
  if (bag) {
    bag->GetWord(VString("font_size"), fontSize);
    bag->GetWord(VString("font_face"), face);
    hasName = bag->GetString(VString("font_name"), name);
    bag->GetWord(VString("font_id"), fontID);
    bag->GetWord(VString("font_just"), just);
    bag->GetWord(VString("font_stylesheet"), sheet);
    bag->GetWord(VString("font_height"), height);
    bag->GetBool(VString("font_automatic"), isAutomatic);
  }
  size = fontSize;
  style = uWORD(face);
  fontName = hasName ? name : GetLegacyFontName(fontID);
  justification = just;
  styleSheet = sheet;
  lineHeight = height;
  automatic = isAutomatic;
}

VString VLayoutObjectFontSpec::SaveToBag(VValueBag& bag) const {
  bag.SetLong(VString("version"), 2);
  if (styleSheet == -1 && !automatic) {
    bag.SetString(VString("font_name"), fontName);
    SetFontWordWithDefault(bag, "font_size", size, kAutomaticFontSize);
    SetFontWordWithDefault(bag, "font_id", GetLegacyFontNumber(fontName), 1);
  } else {
    for (const char* key : {"font_name", "font_size", "font_id"}) bag.RemoveAttribute(VString(key));
  }
  SetFontWordWithDefault(bag, "font_stylesheet", sWORD(styleSheet), -1);
  SetFontWordWithDefault(bag, "font_face", sWORD(style), 0);
  SetFontWordWithDefault(bag, "font_height", lineHeight, 0);
  SetFontWordWithDefault(bag, "font_just", justification, 0);
  if (automatic)
    bag.SetBool(VString("font_automatic"), true);
  else
    bag.RemoveAttribute(VString("font_automatic"));
  return VString("LayoutObjectFontSpec");
}

// --- legacy font table -----------------------------------------------------------------------------

bool LegacyFontTable::LoadFromBytes(const uBYTE* data, size_t size, bool swapped) {
  fEntries.clear();
  auto word = [&](size_t at) {
    uWORD w;
    std::memcpy(&w, data + at, 2);
    return sWORD(swapped ? ByteSwapWord(w) : w);
  };
  if (!data || size < 2) return size == 0;
  sWORD count = word(0);
  size_t at = 2;
  for (sWORD i = 0; i < count; ++i) {
    if (at + 3 > size) {
      fEntries.clear();
      return false;
    }
    size_t length = data[at + 2];
    size_t entry = (length + 4) & ~size_t(1);
    if (at + 3 + length > size) {
      fEntries.clear();
      return false;
    }
    Entry e{word(at), VString()};
    MacStringToVString(data + at + 3, sLONG(length), e.name);
    fEntries.push_back(e);
    at += entry;
  }
  return true;
}

std::vector<uBYTE> LegacyFontTable::SaveToBytes() const {
  std::vector<uBYTE> out(2);
  sWORD count = sWORD(fEntries.size());
  std::memcpy(out.data(), &count, 2);
  for (const Entry& e : fEntries) {
    uBYTE name[256];
    VStringToMacString(e.name, name, sizeof name);
    size_t start = out.size();
    out.resize(start + ((name[0] + 4u) & ~1u), 0);
    std::memcpy(out.data() + start, &e.number, 2);
    std::memcpy(out.data() + start + 2, name, name[0] + 1u);
  }
  return out;
}

const VString* LegacyFontTable::Find(sWORD number) const {
  for (const Entry& e : fEntries)
    if (e.number == number) return &e.name;
  return nullptr;
}

void LegacyFontTable::ApplyTo(VLayoutObjectFontSpec& spec) const {
  if (!spec.IsExplicitFont() || spec.fontNumber == 0 || spec.fontNumber == 1) return;
  if (const VString* name = Find(spec.fontNumber)) spec.fontName = *name;
}
