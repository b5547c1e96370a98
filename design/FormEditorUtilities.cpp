#include "design/FormEditorUtilities.h"

#include <algorithm>

#include "design/LayoutDrawingSupport.h"
#include "design/LayoutObject.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fenestra/VFrame.h"

using namespace nexa;

namespace {

std::vector<std::array<uWORD, 3>>& ProgramColorList() {
  static std::vector<std::array<uWORD, 3>> colors;
  return colors;
}

sLONG FEColorValue(sLONG red, sLONG green, sLONG blue) { return red + green * 256 + blue * 65536; }

// A legacy decimal number: an optional sign and digits, spaces around ignored.
bool FEReadNumber(std::u16string_view text, sLONG& out) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  sLONG8 value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = std::min<sLONG8>(value * 10 + (c - u'0'), 0x7FFFFFFF);
  }
  out = sLONG(negative ? -value : value);
  return true;
}

}  // namespace

bool GetEventProperty(uLONG8 mask, sLONG id, PropertyDisplayer& holder) {
  if (id < kFirstEventProperty || id > kLastEventProperty) return false;
  holder.SetNumber((mask >> (id - kFirstEventProperty)) & 1 ? 1 : 0);
  return true;
}

bool SetEventProperty(const LayoutObject& object, uLONG8& mask, sLONG id, PropertyDisplayer& holder,
                      bool allApplicable, bool& changed) {
  if (id < kFirstEventProperty || id > kLastEventProperty) return false;
  const bool on = holder.GetNumber() == 1;
  const uLONG8 before = mask;
  for (sLONG p = kFirstEventProperty; p <= kLastEventProperty; ++p) {
    if (allApplicable ? object.IsPropertyApplicable(p) != 1 : p != id) continue;
    const uLONG8 bit = uLONG8(1) << (p - kFirstEventProperty);
    mask = on ? mask | bit : mask & ~bit;
  }
  changed = allApplicable || mask != before;
  return true;
}

VString EventMaskToText(uLONG8 mask) {
  std::u16string text(64, u'0');
  for (size_t i = 0; i < 64; ++i)
    if ((mask >> i) & 1) text[i] = u'1';
  return VString(std::u16string_view(text));
}

void EventMaskFromText(const VString& text, uLONG8& mask) {
  const std::u16string_view v = text.View();
  for (size_t i = 0; i < v.size() && i < 64; ++i) {
    const uLONG8 bit = uLONG8(1) << i;
    if (v[i] == u'1') mask |= bit;
    if (v[i] == u'0') mask &= ~bit;
  }
}

sLONG ColorFromLegacyIndex(sLONG index, bool invert) {
  static const uBYTE kTable[8][3] = {{0, 0, 0},     {255, 255, 255}, {221, 8, 6},   {0, 128, 17},
                                     {0, 0, 212},   {2, 171, 234},   {242, 8, 132}, {252, 243, 5}};
  if (index == 0 || index == 1) index ^= invert ? 1 : 0;
  if (index >= 0 && index <= 7) return FEColorValue(kTable[index][0], kTable[index][1], kTable[index][2]);
  if (index == 1000) return -1;
  if (index == 1001) return -2;
  const auto& list = ProgramColorList();
  if (list.empty()) return 0;
  // Entries from 256 (the first one for anything below), the last for anything beyond.
  const sLONG at = std::clamp<sLONG>(index - 256, 0, sLONG(list.size()) - 1);
  const auto& c = list[size_t(at)];
  return FEColorValue(c[0] >> 8, c[1] >> 8, c[2] >> 8);
}

void SetProgramColorList(std::vector<std::array<uWORD, 3>> colors) { ProgramColorList() = std::move(colors); }

bool ParsePointText(const VString& text, sLONG& outH, sLONG& outV) {
  const std::u16string_view v = text.View();
  if (v.empty() || v.front() != u':') return false;
  const size_t comma = v.find(u',');
  if (comma == std::u16string_view::npos) return false;
  return FEReadNumber(v.substr(1, comma - 1), outH) && FEReadNumber(v.substr(comma + 1), outV);
}

// --- the redraw accumulator --------------------------------------------------------------------------

void VRedrawAccumulator::Begin(VFrame* v) {
  view = v;
  hasArea = false;
  area = LegacyRect{};
  dh = dv = 0;
}

void VRedrawAccumulator::AddRect(const LegacyRect& r) {
  LegacyRect n = r.Normalized();
  n = LegacyRect{sWORD(n.top + dv - 5), sWORD(n.left + dh - 5), sWORD(n.bottom + dv + 5), sWORD(n.right + dh + 5)};
  if (!hasArea) {
    area = n;
    hasArea = true;
    return;
  }
  area.top = std::min(area.top, n.top);
  area.left = std::min(area.left, n.left);
  area.bottom = std::max(area.bottom, n.bottom);
  area.right = std::max(area.right, n.right);
}

void VRedrawAccumulator::AddObject(const LayoutObject& object) { AddRect(object.GetBounds()); }

void VRedrawAccumulator::Flush() {
  if (!hasArea || !view) return;
  const LegacyRect grown{sWORD(area.top - 16), sWORD(area.left - 16), sWORD(area.bottom + 16), sWORD(area.right + 16)};
  view->InvalidateRect(LegacyToDrawingRect(grown, 0, 0));
}

// --- numbered names ----------------------------------------------------------------------------------

void AppendNameCounter(VString& name, sLONG counter) {
  sLONG end = name.GetLength();
  while (end > 0 && name[end - 1] >= u'0' && name[end - 1] <= u'9') --end;
  name.Truncate(end);
  VString digits;
  digits.AppendLong(sWORD(counter));
  if (name.GetLength() + digits.GetLength() >= 32) name.Truncate(31 - digits.GetLength());
  name.AppendString(digits);
}

void AppendNameCounterPascal(uBYTE* name32, sLONG counter) {
  VString text;
  MacStringToVString(name32 + 1, name32[0] < 31 ? name32[0] : 31, text);
  AppendNameCounter(text, counter);
  VStringToMacString(text, name32, 32);
}

bool IsEditorWindowRecord(OsType type, sLONG size) { return (uLONG(type) >> 24) == 0x66 && size == 24; }

// --- forms by name -------------------------------------------------------------------------------

void FormsByName::Clear() {
  for (auto& e : entries)
    if (e.second) e.second->Release();
  entries.clear();
}

void ListFormsByName(VQzDatabase* database, FormsByName& out, sWORD formKind, bool includeComponents) {
  FormsByName found;
  auto take = [&](VQzDatabase* db, bool component) {
    VFormList* list = db ? db->GetProjectFormList() : nullptr;
    if (!list) return;
    for (sLONG i = 1; i <= list->CountForms(); ++i) {
      VFormInfo* info = list->NewFormInfoByIndex(i);
      if (!info) continue;
      const sWORD kind = info->GetFormKind();
      // A component shares the forms whose descriptor says so.
      const bool wanted = info->IsDescriptorFlagClear() && (formKind == 0 || kind == 0 || kind == formKind) &&
                          (!component || (info->GetDescriptor()[222] & 1) != 0);
      const VString name = info->GetName();
      auto at = std::lower_bound(found.entries.begin(), found.entries.end(), name,
                                 [](const auto& e, const VString& n) { return e.first.CompareTo(n) == CR_SMALLER; });
      if (!wanted || (at != found.entries.end() && at->first.CompareTo(name) == CR_EQUAL)) {
        info->Release();
        continue;
      }
      found.entries.insert(at, {name, info});
    }
  };
  take(database, false);
  if (includeComponents && database)
    for (sLONG n = 1; n <= database->CountSubDatabases(); ++n) take(database->GetSubDatabase(n), true);
  out.Clear();
  out.entries.swap(found.entries);
}
