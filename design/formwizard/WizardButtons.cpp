#include "design/formwizard/WizardButtons.h"

#include <algorithm>

#include "design/formwizard/AButtonFamily.h"
#include "design/formwizard/WizardResources.h"

using namespace nexa;

namespace {

constexpr size_t kWBCountAt = 4, kWBPlacementAt = 2, kWBTitleAt = 4;
constexpr sLONG kWBTitleLength = 63;

sLONG WBCount(const std::vector<uBYTE>& layout) {
  const sLONG stored = GetRecordWord(layout, kWBCountAt);
  const sLONG present = layout.size() < kButtonLayoutHeader ? 0 : sLONG((layout.size() - kButtonLayoutHeader) / kButtonLayoutEntrySize);
  return std::clamp<sLONG>(stored, 0, present);
}

size_t WBEntryAt(sLONG index) { return kButtonLayoutHeader + size_t(index) * kButtonLayoutEntrySize; }

// The layout with a header and exactly its counted entries: a damaged count is not carried on.
void WBNormalize(std::vector<uBYTE>& layout) {
  if (layout.size() < kButtonLayoutHeader) layout.resize(kButtonLayoutHeader, 0);
  const sLONG count = WBCount(layout);
  layout.resize(WBEntryAt(count));
  SetRecordWord(layout, kWBCountAt, sWORD(count));
}

}  // namespace

void ListOfferedActions(sLONG kind, bool projectForm, std::vector<sWORD>& outActions, std::vector<VString>& outTitles) {
  outActions.clear();
  outTitles.clear();
  AcquireActionList();
  for (const AActionEntry& e : GetAcquiredActions())
    if (e.OfferedFor(kind, projectForm)) {
      outActions.push_back(e.action);
      outTitles.push_back(e.title);
    }
  ReleaseActionList();
}

sLONG FindLayoutAction(const std::vector<uBYTE>& layout, sWORD action) {
  for (sLONG i = 0; i < WBCount(layout); ++i)
    if (GetRecordWord(layout, WBEntryAt(i)) == action) return i;
  return -1;
}

sLONG AddLayoutAction(std::vector<uBYTE>& layout, sWORD action, sLONG position) {
  WBNormalize(layout);
  if (const sLONG at = FindLayoutAction(layout, action); at >= 0) return at;
  const sLONG count = WBCount(layout);
  if (position < 0 || position > count) position = count;
  std::vector<uBYTE> entry(kButtonLayoutEntrySize, 0);
  SetRecordWord(entry, 0, action);
  layout.insert(layout.begin() + long(WBEntryAt(position)), entry.begin(), entry.end());
  SetRecordWord(layout, kWBCountAt, sWORD(count + 1));
  return position;
}

void RemoveLayoutEntry(std::vector<uBYTE>& layout, sLONG index) {
  WBNormalize(layout);
  const sLONG count = WBCount(layout);
  if (index < 0 || index >= count) return;
  layout.erase(layout.begin() + long(WBEntryAt(index)), layout.begin() + long(WBEntryAt(index + 1)));
  SetRecordWord(layout, kWBCountAt, sWORD(count - 1));
}

void ClearLayoutEntries(std::vector<uBYTE>& layout) {
  WBNormalize(layout);
  layout.resize(kButtonLayoutHeader);
  SetRecordWord(layout, kWBCountAt, 0);
}

void SetLayoutEntryTitle(std::vector<uBYTE>& layout, sLONG index, const VString& title) {
  WBNormalize(layout);
  if (index < 0 || index >= WBCount(layout)) return;
  VString kept = title;
  if (kept.GetLength() > kWBTitleLength) kept.Truncate(kWBTitleLength);
  SetRecordWord(layout, WBEntryAt(index) + 2, 1);
  SetRecordString(layout, WBEntryAt(index) + kWBTitleAt, kButtonLayoutEntrySize - kWBTitleAt, kept);
}

void SetLayoutPlacement(std::vector<uBYTE>& layout, sWORD placement) {
  WBNormalize(layout);
  if (placement >= 1 && placement <= 12) SetRecordWord(layout, kWBPlacementAt, placement);
}
