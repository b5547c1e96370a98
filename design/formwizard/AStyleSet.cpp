#include "design/formwizard/AStyleSet.h"

#include <algorithm>
#include <iterator>

#include "design/EditableObject.h"
#include "design/FormEditorUtilities.h"
#include "design/LayoutObject.h"
#include "design/TextObject.h"
#include "design/formwizard/WizardResources.h"
#include "forms/themes/VQzColor.h"
#include "platform/pictor/VFont.h"
#include "resources/VLegacyConversions.h"

using namespace nexa;

namespace {

constexpr OsType kSSType = MakeOsType('S', 't', 'y', 'S');
constexpr size_t kSSHeader = 6, kSSFixed = 20;

// The 256-colour system palette: a 6 x 6 x 6 cube from white, ramps of red, green, blue and
// grey, then black.
VQzColor SSSystemPaletteColor(sLONG n) {
  static const uBYTE kCube[6] = {0xFF, 0xCC, 0x99, 0x66, 0x33, 0x00};
  static const uBYTE kRamp[10] = {0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11};
  n = std::clamp<sLONG>(n, 0, 255);
  if (n < 215) return VQzColor(kCube[n / 36], kCube[(n / 6) % 6], kCube[n % 6]);
  if (n == 255) return VQzColor(0, 0, 0);
  const uBYTE v = kRamp[(n - 215) % 10];
  switch ((n - 215) / 10) {
    case 0: return VQzColor(v, 0, 0);
    case 1: return VQzColor(0, v, 0);
    case 2: return VQzColor(0, 0, v);
    default: return VQzColor(v, v, v);
  }
}

}  // namespace

VQzColor WizardColor(sWORD code, bool background) {
  if (code == 1000 || code == 1001) return VQzColor(sWORD(code == 1000 ? -1 : -2));
  if (code >= 256 && ColorFromLegacyIndex(256, false) == 0 && ColorFromLegacyIndex(257, false) == 0)
    return SSSystemPaletteColor(code - 256);
  const sLONG value = ColorFromLegacyIndex(code < 0 ? 0 : code, background);
  return VQzColor(uint8_t(value & 0xFF), uint8_t((value >> 8) & 0xFF), uint8_t((value >> 16) & 0xFF));
}

bool ParseStyleSetRecord(const std::vector<uBYTE>& data, std::vector<size_t>& outOffsets) {
  outOffsets.clear();
  if (data.size() < kSSHeader || GetRecordWord(data, 0) != 1) return false;
  const sWORD count = GetRecordWord(data, 4);
  if (count < 0) return false;
  size_t at = kSSHeader;
  for (sWORD i = 0; i < count; ++i) {
    if (at + kSSFixed + 1 > data.size()) return false;
    const size_t length = data[at + kSSFixed];
    const size_t size = kSSFixed + 1 + length + (length % 2 == 0 ? 1 : 0);
    // The padding of the last style may be missing; its name may not.
    if (at + kSSFixed + 1 + length > data.size()) return false;
    outOffsets.push_back(at);
    at += size;
  }
  return true;
}

AStyle ReadStyleEntry(const std::vector<uBYTE>& data, size_t at) {
  AStyle s;
  sWORD* fields[] = {&s.number, &s.fontSource, &s.fontNumber, &s.face,       &s.size,
                     &s.justification, &s.look, &s.border,     &s.foreground, &s.background};
  for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = GetRecordWord(data, at + 2 * i);
  GetRecordString(data, at + kSSFixed, 256, s.fontName);
  return s;
}

void AppendStyleEntry(std::vector<uBYTE>& data, const AStyle& style) {
  if (data.size() % 2 != 0) data.push_back(0);
  const size_t at = data.size();
  const sWORD fields[] = {style.number,        style.fontSource, style.fontNumber, style.face,       style.size,
                          style.justification, style.look,       style.border,     style.foreground, style.background};
  for (size_t i = 0; i < std::size(fields); ++i) SetRecordWord(data, at + 2 * i, fields[i]);
  SetRecordString(data, at + kSSFixed, 256, style.fontName);
  data.resize(at + kSSFixed + 1 + data[at + kSSFixed]);
  if (data[at + kSSFixed] % 2 == 0) data.push_back(0);
}

AStyleSet::AStyleSet(std::vector<uBYTE> data, sWORD id) : fData(std::move(data)), fID(id) {
  SetRecordWord(fData, 2, id);
  Reparse();
}

void AStyleSet::Reparse() { ParseStyleSetRecord(fData, fOffsets); }

bool AStyleSet::FindOffset(sWORD number, size_t& out) const {
  if (fOffsets.size() < 2) return false;
  for (size_t at : fOffsets)
    if (GetRecordWord(fData, at) == number) {
      out = at;
      return true;
    }
  return false;
}

bool AStyleSet::Has(sWORD number) const {
  size_t at = 0;
  return FindOffset(number, at);
}

bool AStyleSet::Find(sWORD number, AStyle& out) const {
  size_t at = 0;
  const bool data = number < 1000 && number % 2 != 0;
  if (!FindOffset(number, at) && !FindOffset(sWORD(data ? fDefaultDataStyle : fDefaultDataStyle + 1), at)) return false;
  out = ReadStyleEntry(fData, at);
  return true;
}

VFont* AStyleSet::RetainFontOf(sWORD number) const {
  AStyle style;
  if (Find(number, style) && style.fontSource == -1) {
    VString name;
    GetFontName(style.fontNumber, name);
    if (VFont* font = VFont::RetainFont(name, uLONG(style.face & 0xFF), style.size > 0 ? style.size : 12)) return font;
  }
  return VFont::RetainStdFont(2);
}

void AStyleSet::Apply(LayoutObject& object, sWORD number) const {
  AStyle style;
  if (!Find(number, style)) return;
  object.styleVariant = style.border;
  if (style.look == 0 || style.look == 6 || style.look == 7)
    object.rendererKind = style.look;
  else
    object.SetRendererKindChecked(style.look);
  auto* editable = dynamic_cast<EditableObject*>(&object);
  const bool font = !editable || editable->ApplicabilityForDataKind(230) == 1;
  if (VLayoutObjectFontSpec* spec = object.GetFontSpec(); spec && font) {
    if (style.fontSource == -1) {
      VString name;
      GetFontName(style.fontNumber, name);
      if (editable) {
        editable->SetFont(name, style.justification, style.size > 0 ? style.size : kAutomaticFontSize, uWORD(style.face & 0xFF));
      } else {
        spec->fontName = name;
        spec->size = style.size > 0 ? style.size : kAutomaticFontSize;
        spec->style = uWORD(style.face & 0xFF);
        spec->justification = style.justification;
        spec->automatic = false;
        spec->styleSheet = -1;
        spec->fontNumber = style.fontNumber;
      }
    } else {
      spec->justification = style.justification;
      if (editable) editable->RefreshLineHeight();
    }
  }
  object.drawingSpec.lineColor = WizardColor(style.foreground, false);
  auto* text = dynamic_cast<TextObject*>(&object);
  if (style.background == kStyleTransparent || (editable && !editable->GetBooleanProperty(270))) {
    object.drawingSpec.fillColor = WizardColor(1001, true);
    object.drawingSpec.fillMode = 0;
    if (text) text->SetTransparent(true);
    if (editable) editable->transparent = 1;
  } else {
    object.drawingSpec.fillColor = WizardColor(style.background, true);
    object.drawingSpec.fillMode = 1;
    if (text) text->SetTransparent(false);
    if (editable) editable->transparent = 0;
  }
}

bool AStyleSet::EnsureStyle(sWORD number) {
  AStyle style;
  if (!Find(number, style)) return false;
  if (!fEditing) {
    fSaved = fData;
    fEditing = true;
  }
  if (style.number == number) return true;
  style.number = number;
  if (style.fontNumber != 0) style.fontName.Clear();  // the number names the font
  // After the last style: bytes a record holds beyond its styles are not one of them.
  const size_t last = fOffsets.back();
  const size_t length = fData[last + kSSFixed];
  fData.resize(std::min(fData.size(), last + kSSFixed + 1 + length + (length % 2 == 0 ? 1 : 0)));
  AppendStyleEntry(fData, style);
  SetRecordWord(fData, 4, sWORD(GetRecordWord(fData, 4) + 1));
  Reparse();
  return true;
}

bool AStyleSet::SetStyle(const AStyle& style) {
  size_t at = 0;
  if (!fEditing || !FindOffset(style.number, at)) return false;
  // Rebuilt whole: a new font name may change the entry's length.
  std::vector<uBYTE> rebuilt(fData.begin(), fData.begin() + long(kSSHeader));
  for (size_t offset : fOffsets) AppendStyleEntry(rebuilt, offset == at ? style : ReadStyleEntry(fData, offset));
  fData = std::move(rebuilt);
  Reparse();
  return true;
}

void AStyleSet::EndEdit(bool keep) {
  if (!fEditing) return;
  fEditing = false;
  if (keep) {
    fChanged = true;
  } else {
    fData = std::move(fSaved);
    Reparse();
  }
  fSaved.clear();
}

sWORD AStyleSet::Save(bool force, sWORD& outID) {
  outID = fID;
  if (!fChanged && !force) return 0;
  if (fID > 0 || force) {
    const sLONG id = UniqueUserResourceID(kSSType);
    if (id <= 0 || id > 32767) return -1;
    std::vector<uBYTE> stored = fData;
    SetRecordWord(stored, 2, sWORD(-id));
    if (sWORD err = PutUserResource(kSSType, id, stored); err != 0) return err;
    fID = sWORD(-id);
    fData = std::move(stored);
    fChanged = false;
    outID = fID;
    return 0;
  }
  if (sWORD err = PutUserResource(kSSType, -fID, fData); err != 0) return err;
  fChanged = false;
  return 0;
}

void AStyleSet::ForgetSave(sWORD id, bool changed) {
  fID = id;
  fChanged = changed;
  SetRecordWord(fData, 2, id);
}

AStyleSet* LoadStyleSet(sWORD id) {
  std::vector<uBYTE> data;
  const bool found = id <= 0 ? GetUserResource(kSSType, -id, data) : GetBuiltInResource(kSSType, id, data);
  std::vector<size_t> offsets;
  if (!found || !ParseStyleSetRecord(data, offsets)) return nullptr;
  for (size_t at : offsets)
    if (GetRecordWord(data, at + 4) == -1) {
      VString name;
      GetRecordString(data, at + kSSFixed, 256, name);
      SetRecordWord(data, at + 4, GetFontNumber(name));
    }
  return new AStyleSet(std::move(data), id);
}
