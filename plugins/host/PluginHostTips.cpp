#include "plugins/host/PluginHostTips.h"

#include <atomic>
#include <deque>
#include <mutex>

#include "platform/fenestra/VToolTipsManager.h"
#include "platform/fenestra/VWindow.h"

using nexa::VString;

namespace {

constexpr size_t kKeptTips = 32;
std::atomic<bool> gTipsEnabled{true};

struct TipRecord {
  std::mutex lock;
  std::deque<PluginTip> tips;
};

TipRecord& Record() {
  static TipRecord record;
  return record;
}

bool IsRectangle(const std::array<int32_t, 4>& r) {
  for (int32_t v : r)
    if (v < INT16_MIN || v > INT16_MAX) return false;
  return r[0] < r[2] && r[1] < r[3];
}

}  // namespace

int16_t ShowPluginTip(const VString& text, const std::array<int32_t, 4>& rect) {
  if (text.IsEmpty() || !IsRectangle(rect)) return -1;
  if (!gTipsEnabled) return 0;
  PluginTip tip;
  tip.text = text.GetLength() > kPluginTipMaxLength ? text.GetSubString(1, kPluginTipMaxLength) : text;
  tip.rect = rect;
  // The tip in the front window, below the mouse; a tip already shown gives way to it first so
  // that it is not taken for the front window.
  nexa::VToolTipsManager::CloseTip();
  nexa::VWindow window = nexa::VWindowMgr::Get()->GetFrontWindow();
  if (!window.IsNull()) {
    const nexa::VRect area(rect[1], rect[0], rect[3] - rect[1], rect[2] - rect[0]);
    nexa::VToolTipsManager::CreateTip(window, tip.text, area, true, 0, 0);
    tip.inWindow = nexa::VToolTipsManager::IsTipShown();
  }
  TipRecord& record = Record();
  std::lock_guard<std::mutex> guard(record.lock);
  record.tips.push_back(std::move(tip));
  if (record.tips.size() > kKeptTips) record.tips.pop_front();
  return 0;
}

void SetPluginTipsEnabled(bool enabled) { gTipsEnabled = enabled; }
bool ArePluginTipsEnabled() { return gTipsEnabled; }

std::vector<PluginTip> GetShownPluginTips() {
  TipRecord& record = Record();
  std::lock_guard<std::mutex> guard(record.lock);
  return {record.tips.begin(), record.tips.end()};
}

void ClearShownPluginTips() {
  TipRecord& record = Record();
  std::lock_guard<std::mutex> guard(record.lock);
  record.tips.clear();
}
