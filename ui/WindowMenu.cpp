#include "ui/WindowMenu.h"

#include <algorithm>

#include "app/base/VQzMenuBar.h"
#include "platform/fundus/VValue.h"

using nexa::sLONG;
using nexa::uLONG;
using nexa::VString;
namespace vz = vuzorere;

sLONG WindowMenuKindRank(uLONG tag) {
  static const struct {
    uLONG tag;
    sLONG rank;
  } kRanks[] = {{WindowTag("NSTR"), 1}, {WindowTag("EXPL"), 2}, {WindowTag("TlKt"), 3}, {WindowTag("CmpW"), 4},
                {WindowTag("RtEx"), 5}, {WindowTag("USER"), 6}, {WindowTag("CLIP"), 7}, {WindowTag("ABOU"), 8},
                {WindowTag("FORM"), 9}, {WindowTag("PROC"), 10}, {WindowTag("ObjL"), 11}, {WindowTag("SRCH"), 12}};
  for (const auto& r : kRanks)
    if (r.tag == tag) return r.rank;
  return 13;
}

bool IsWindowMenuCandidate(uLONG tag, bool visible, bool listedDialog) {
  if (tag == 0 || tag == WindowTag("TABL") || !visible) return false;
  return tag != WindowTag("DLQZ") || listedDialog;
}

bool VWindowMenuInfo::IsBefore(const VWindowMenuInfo& other) const {
  const sLONG a = WindowMenuKindRank(fTag), b = WindowMenuKindRank(other.fTag);
  if (a != b) return a < b;
  return fTitle.CompareTo(other.fTitle) == nexa::CR_SMALLER;
}

VWindowMenu::VWindowMenu() : fMenu(NewLegacyMenu(kWindowMenuID, VString("Window"))) {
  AppendLegacyMenuItems(fMenu, VString("Minimize;Minimize All;(-;Bring All to Front;Arrange in Front"));
}

VWindowMenu::~VWindowMenu() {
  if (fOwned) vz::DisposeMenu(fMenu);
}

void VWindowMenu::Rebuild(std::vector<VWindowMenuInfo> entries, bool databaseOpen) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const VWindowMenuInfo& a, const VWindowMenuInfo& b) { return a.IsBefore(b); });
  for (sLONG i = vz::CountMenuItems(fMenu); i > kWindowMenuFixedItems; --i) vz::DeleteMenuItem(fMenu, i);
  fTable.clear();
  if (!entries.empty()) vz::AppendMenu(fMenu, "(-");
  // The windows of the design tools follow one another; documents, methods, object libraries and
  // search results each start a group of their own.
  static const uLONG kGroupStarts[] = {WindowTag("USER"), WindowTag("FORM"), WindowTag("PROC"), WindowTag("ObjL"),
                                       WindowTag("SRCH")};
  for (size_t k = 0; k < entries.size(); ++k) {
    const uLONG tag = entries[k].GetTag();
    if (k > 0 && tag != entries[k - 1].GetTag() &&
        std::find(std::begin(kGroupStarts), std::end(kGroupStarts), tag) != std::end(kGroupStarts)) {
      vz::AppendMenu(fMenu, "(-");
      fTable.push_back(0);
    }
    // A placeholder first, so that no meta-character of the title is read.
    vz::AppendMenu(fMenu, "a");
    SetLegacyMenuItemText(fMenu, vz::CountMenuItems(fMenu), entries[k].GetTitle());
    fTable.push_back(entries[k].GetWindowIndex());
  }
  const bool usable = !entries.empty() && databaseOpen;
  for (sLONG item : {1, 2, 4, 5}) usable ? vz::EnableMenuItem(fMenu, item) : vz::DisableMenuItem(fMenu, item);
}

sLONG VWindowMenu::GetWindowIndexOfItem(sLONG item) const {
  const sLONG k = item - (kWindowMenuFixedItems + 2);
  return k >= 0 && k < sLONG(fTable.size()) ? fTable[size_t(k)] : 0;
}

sLONG VWindowMenu::GetItemOfWindow(sLONG windowIndex) const {
  if (windowIndex == 0) return 0;
  auto it = std::find(fTable.begin(), fTable.end(), windowIndex);
  return it == fTable.end() ? 0 : sLONG(it - fTable.begin()) + kWindowMenuFixedItems + 2;
}

void VWindowMenu::CheckWindowItem(sLONG windowIndex, bool checked) {
  if (sLONG item = GetItemOfWindow(windowIndex)) vz::CheckMenuItem(fMenu, item, checked);
}

void VWindowMenu::UpdateWindowItemTitle(sLONG windowIndex, const VString& title) {
  if (sLONG item = GetItemOfWindow(windowIndex)) SetLegacyMenuItemText(fMenu, item, title);
}

bool VWindowMenu::Update(sLONG changeCount, sLONG frontIndex, std::vector<VWindowMenuInfo> entries, bool databaseOpen) {
  if (changeCount == fChangeCount && frontIndex == fFront) return false;
  fChangeCount = changeCount;
  fFront = frontIndex;
  Rebuild(std::move(entries), databaseOpen);
  CheckWindowItem(frontIndex, true);
  return true;
}

uLONG VWindowMenuWindows::ListedTag(const nexa::VWindow& window) const {
  const uLONG tag = fTagOf && !window.IsNull() ? fTagOf(window) : 0;
  return IsWindowMenuCandidate(tag, true, false) ? tag : 0;
}

std::vector<nexa::VWindow> VWindowMenuWindows::GetListedWindows() {
  std::erase_if(fMinimized, [](nexa::WindowID id) {
    nexa::VWindow w = nexa::VWindow::FindByNativeWindow(id);
    return w.IsNull() || w.IsVisible();
  });
  std::vector<nexa::VWindow> windows, out;
  if (nexa::VWindowMgr* mgr = nexa::VWindowMgr::Get()) mgr->GetWindows(windows);
  for (const nexa::VWindow& w : windows)
    if (w.IsVisible() && ListedTag(w) != 0) out.push_back(w);
  for (nexa::WindowID id : fMinimized)
    if (nexa::VWindow w = nexa::VWindow::FindByNativeWindow(id); ListedTag(w) != 0) out.push_back(w);
  return out;
}

uLONG VWindowMenuWindows::Rebuild(VWindowMenu& menu, bool databaseOpen) {
  const std::vector<nexa::VWindow> windows = GetListedWindows();
  std::vector<VWindowMenuInfo> entries;
  for (const nexa::VWindow& w : windows) entries.emplace_back(sLONG(w.GetNativeWindow()), w.GetTitle(), ListedTag(w));
  menu.Rebuild(entries, databaseOpen);
  if (windows.empty() || !windows.front().IsVisible()) return 0;
  menu.CheckWindowItem(sLONG(windows.front().GetNativeWindow()), true);
  return ListedTag(windows.front());
}

void VWindowMenuWindows::BringToFront(nexa::VWindow window) {
  std::erase(fMinimized, window.GetNativeWindow());
  window.Show();
  window.Raise();
}

void VWindowMenuWindows::Choose(const VWindowMenu& menu, sLONG item) {
  std::vector<nexa::VWindow> windows = GetListedWindows();
  auto minimize = [this](nexa::VWindow w) {
    if (!w.IsVisible()) return;
    w.Hide();
    fMinimized.push_back(w.GetNativeWindow());
  };
  switch (item) {
    case 1:
      if (!windows.empty()) minimize(windows.front());
      break;
    case 2:
      for (const nexa::VWindow& w : windows) minimize(w);
      break;
    case 4:
    case 5:  // back to front, so that the front window ends in front
      for (auto it = windows.rbegin(); it != windows.rend(); ++it) BringToFront(*it);
      break;
    default:
      if (sLONG index = menu.GetWindowIndexOfItem(item))
        if (nexa::VWindow w = nexa::VWindow::FindByNativeWindow(nexa::WindowID(index)); ListedTag(w) != 0)
          BringToFront(w);
      break;
  }
}
