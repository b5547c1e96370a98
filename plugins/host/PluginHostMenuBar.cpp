#include "plugins/host/PluginHostMenuBar.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostPopupMenus.h"

using namespace nexa;

namespace {

constexpr int32_t kMostTitles = 32;

// One plug-in's bar as the host copied it; it is the delegate of its items.
class PluginBar : public IMenuDelegate {
 public:
  sLONG fPlugin = 0;
  std::vector<VRefPtr<VMenu>> fMenus;  // the bar's own first, then their sub-menus
  size_t fTitleCount = 0;
  void (*fChoose)(void*, int32_t, int32_t) = nullptr;
  void* fContext = nullptr;

  void DoMenuItemChosen(VMenuItem* item) override;
};

struct BarState {
  std::vector<std::unique_ptr<PluginBar>> bars;
  // Bars replaced while one of their choices runs: freed once no choice runs.
  std::vector<std::unique_ptr<PluginBar>> retired;
  int choosing = 0;
  std::function<void()> listener;
};

// Never destroyed: a bar left at exit must not release its menus after the toolkit is gone.
BarState& State() {
  static auto* state = new BarState;
  return *state;
}

void Tell() {
  if (State().listener) State().listener();
}

void PluginBar::DoMenuItemChosen(VMenuItem* item) {
  int menu = 0, number = 0;
  if (!item || std::sscanf(item->GetCommandID().ToUTF8().c_str(), "%d:%d", &menu, &number) != 2) return;
  BarState& state = State();
  ++state.choosing;
  {
    VQzPluginContext context(fPlugin, nullptr, nullptr);
    fChoose(fContext, menu, number);
  }
  if (--state.choosing == 0) state.retired.clear();
}

// The calling plug-in's bar goes from the list (kept alive while a choice of it runs).
void Remove(sLONG plugin) {
  BarState& state = State();
  for (auto it = state.bars.begin(); it != state.bars.end(); ++it) {
    if ((*it)->fPlugin != plugin) continue;
    if (state.choosing > 0) state.retired.push_back(std::move(*it));
    state.bars.erase(it);
    return;
  }
}

void SetBar(QzHostCallBlock& b) {
  const VQzPluginContext* calling = VQzPluginContext::GetCurrent();
  const sLONG plugin = calling ? calling->GetPluginIndex() : 0;
  const auto* given = static_cast<const QzMenuBar*>(b.handle);
  if (!given) {
    Remove(plugin);
    Tell();
    return;
  }
  auto bar = std::make_unique<PluginBar>();
  bar->fPlugin = plugin;
  bar->fChoose = given->choose;
  bar->fContext = given->context;
  const bool described = given->titleCount >= 1 && given->titleCount <= kMostTitles && given->titles &&
                         given->choose && given->titleCount <= given->menus.menuCount &&
                         BuildPluginMenus(given->menus, bar->fMenus, bar.get());
  if (!described) {
    b.error = -1;
    return;
  }
  bar->fTitleCount = size_t(given->titleCount);
  for (size_t m = 0; m < bar->fTitleCount; ++m)
    bar->fMenus[m]->SetTitle(VString(given->titles[m] ? given->titles[m] : ""));
  Remove(plugin);
  State().bars.push_back(std::move(bar));
  Tell();
}

}  // namespace

bool DispatchMenuBarSelector(int16_t selector, QzHostCallBlock* block) {
  if (selector != QZ_HOST_MENU_BAR || !block) return false;
  SetBar(*block);
  return true;
}

bool HasPluginMenuBars() { return !State().bars.empty(); }

void AppendPluginBarMenus(VMenuBar& bar) {
  for (const auto& each : State().bars)
    for (size_t m = 0; m < each->fTitleCount; ++m) bar.AppendMenu(each->fMenus[m].Get());
}

void SetPluginMenuBarListener(std::function<void()> listener) { State().listener = std::move(listener); }

void ClearPluginMenuBars() {
  BarState& state = State();
  for (auto& bar : state.bars)
    if (state.choosing > 0) state.retired.push_back(std::move(bar));
  state.bars.clear();
}
