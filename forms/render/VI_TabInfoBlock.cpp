#include "forms/render/VI_TabInfoBlock.h"

#include <algorithm>

#include "forms/render/IVIControl.h"

using nexa::sLONG;
using nexa::sWORD;

VI_TabInfoBlock::VI_TabInfoBlock(sLONG count) : tabCount(sWORD(count)), tabs(size_t(std::max<sLONG>(count, 0))) {}

VI_TabInfoBlock::VI_TabInfoBlock(const IVIControl& control, bool enabled, sLONG firstVisible) {
  const sLONG count = std::max<sLONG>(control.GetArraySize(), 0);
  tabCount = sWORD(count);
  tabs.resize(size_t(count));
  // A selection of 0 or beyond the last element still makes a tab current: the first, the last.
  const sLONG selected = std::clamp<sLONG>(control.GetArraySelection(), 1, std::max<sLONG>(count, 1));
  for (sLONG i = 1; i <= count; ++i) SetTab(i - 1, control.GetArrayElementText(i), i == selected, enabled);
  currentTab = count > 0 ? sWORD(selected - 1) : 0;
  firstVisibleTab = sWORD(std::clamp<sLONG>(firstVisible, 1, std::max<sLONG>(count, 1)) - 1);
}

void VI_TabInfoBlock::SetTab(sLONG index, const nexa::VString& label, bool current, bool enabled) {
  if (index < 0 || index >= sLONG(tabs.size())) return;
  VI_TabItemBLock& tab = tabs[size_t(index)];
  tab.label = label;
  tab.current = current;
  tab.enabled = enabled;
}

const VI_TabItemBLock* VI_TabInfoBlock::GetTab(sLONG index) const {
  if (index >= 0 && index < sLONG(tabs.size())) return &tabs[size_t(index)];
  if (index == -1 && currentTab >= 0 && currentTab < sLONG(tabs.size())) return &tabs[size_t(currentTab)];
  return nullptr;
}

bool VI_TabInfoBlock::ScrollBack() {
  if (firstVisibleTab <= 0) return false;
  --firstVisibleTab;
  return true;
}

bool VI_TabInfoBlock::ScrollForward() {
  if (lastVisibleTab >= tabCount - 1) return false;
  ++firstVisibleTab;
  return true;
}

void VI_TabInfoBlock::GetLargestPictureSize(sLONG& outWidth, sLONG& outHeight) const {
  outWidth = outHeight = 0;
  for (const VI_TabItemBLock& tab : tabs) {
    if (tab.picture.IsEmpty()) continue;
    outWidth = std::max<sLONG>(outWidth, sLONG(tab.picture.GetWidth()));
    outHeight = std::max<sLONG>(outHeight, sLONG(tab.picture.GetHeight()));
  }
}

sLONG VI_TabInfoBlock::CountPictures() const {
  return sLONG(std::count_if(tabs.begin(), tabs.end(), [](const VI_TabItemBLock& tab) { return !tab.picture.IsEmpty(); }));
}

nexa::VRect VI_TabInfoBlock::GetMenuArrowRect() const {
  const VI_TabItemBLock* shown = tabMenu ? GetTab(firstVisibleTab) : nullptr;
  if (!shown || shown->rect.IsEmpty()) return nexa::VRect();
  const nexa::VRect& r = shown->rect;
  const nexa::GReal length = std::min<nexa::GReal>(kMenuArrowLength, stripSide <= 1 ? r.GetWidth() : r.GetHeight());
  if (stripSide <= 1) return nexa::VRect(r.GetRight() - length, r.GetY(), length, r.GetHeight());
  return nexa::VRect(r.GetX(), r.GetBottom() - length, r.GetWidth(), length);
}
