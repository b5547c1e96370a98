#include "design/formwizard/AStyleSet.h"

#include <algorithm>
#include <iterator>

#include "design/formwizard/WizardResources.h"
#include "platform/pictor/VFont.h"
#include "resources/VLegacyConversions.h"

using namespace nexa;

namespace {

constexpr OsType kSSType = MakeOsType('S', 't', 'y', 'S');
constexpr size_t kSSHeader = 6, kSSFixed = 20;

}  // namespace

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
