#include "plugins/host/PluginHostMenuBar.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/fenestra/VMenu.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fundus/VString.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostPopupMenus.h"

using namespace nexa;

namespace {

constexpr int32_t kMostTitles = 32, kMostIconSide = 64;

// The item's icon from the plug-in's pixels; nothing for a size out of bounds.
void SetIcon(VMenuItem& item, const QzMenuIcon& icon) {
  if (icon.width < 1 || icon.height < 1 || icon.width > kMostIconSide || icon.height > kMostIconSide || !icon.pixels) return;
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(icon.width, icon.height));
  if (!surface) return;
  uBYTE* rows = surface->GetPixelsForWrite();
  for (int32_t y = 0; y < icon.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(rows + size_t(y) * size_t(surface->GetStride()));
    for (int32_t x = 0; x < icon.width; ++x) {
      // The surface holds premultiplied pixels.
      const uint32_t p = icon.pixels[size_t(y) * size_t(icon.width) + size_t(x)], a = p >> 24;
      auto scaled = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = a << 24 | scaled(p >> 16 & 0xFF) << 16 | scaled(p >> 8 & 0xFF) << 8 | scaled(p & 0xFF);
    }
  }
  surface->MarkDirty();
  auto data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(surface.Get()));
  const VPicture picture(data.Get());
  item.SetIcon(&picture);
}

// One plug-in's bar as the host copied it; it is the delegate of its items.
class PluginBar : public IMenuDelegate {
 public:
  sLONG fPlugin = 0;
  std::vector<VRefPtr<VMenu>> fMenus;  // the bar's own first, then their sub-menus
  size_t fTitleCount = 0;
  void (*fChoose)(void*, int32_t, int32_t) = nullptr;
  void* fContext = nullptr;
  std::string fShape;  // titles, texts and sub-menus: what an update in place keeps
  PluginDrawnMenus fDrawn;

  void DoMenuItemChosen(VMenuItem* item) override;
};

// What the block shows apart from the items' states and icons.
std::string ShapeOf(const QzMenuBar& given, const QzDrawnMenu* const* drawn) {
  std::string shape;
  // A drawn menu's size; its functions and context are taken again by an update in place.
  for (int32_t m = 0; drawn && m < given.menus.menuCount; ++m)
    if (drawn[m]) shape += std::to_string(m) + '=' + std::to_string(drawn[m]->width) + 'x' + std::to_string(drawn[m]->height) + ';';
  for (int32_t t = 0; t < given.titleCount; ++t) shape += std::string(given.titles[t] ? given.titles[t] : "") + '\n';
  for (int32_t m = 0; m < given.menus.menuCount; ++m) {
    shape += '\f';
    for (int32_t i = 0; i < given.menus.itemCounts[m]; ++i) {
      const QzPopupItem& item = given.menus.items[m][i];
      shape += std::string(item.text ? item.text : "") + '\t' + std::to_string(item.submenu) + '\n';
    }
  }
  return shape;
}

// The bar's items take the block's states; false when the block shows another bar.
bool UpdateInPlace(PluginBar& bar, const QzMenuBar& given, const QzDrawnMenu* const* drawn, const std::string& shape) {
  if (shape != bar.fShape) return false;
  // Drawn menus as the block gives them now (their items are not shown); the contents stay, as a
  // menu may be open on them.
  bar.fDrawn.Renew(drawn);
  for (int32_t m = 0; m < given.menus.menuCount; ++m)
    for (int32_t i = 0; i < given.menus.itemCounts[m] && i < bar.fMenus[size_t(m)]->CountItems() && !bar.fDrawn.IsDrawn(m + 1); ++i)
      if (VMenuItem* item = bar.fMenus[size_t(m)]->GetItem(i)) {
        item->SetEnabled(given.menus.items[m][i].enabled != 0);
        item->SetChecked(given.menus.items[m][i].mark != 0);
      }
  bar.fChoose = given.choose;
  bar.fContext = given.context;
  return true;
}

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
  // In a drawn menu, the cell under the pointer; none chooses nothing.
  if (fDrawn.IsDrawn(menu) && (number = fDrawn.CellUnderPointer(menu)) < 1) return;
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

void SetBar(QzHostCallBlock& b, const QzDrawnMenu* const* drawn) {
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
                         BuildPluginMenus(given->menus, bar->fMenus, bar.get()) &&
                         bar->fDrawn.Attach(bar->fMenus, drawn, bar.get());
  if (!described) {
    b.error = -1;
    return;
  }
  bar->fTitleCount = size_t(given->titleCount);
  bar->fShape = ShapeOf(*given, drawn);
  // The same bar with other states (a choice, a command changed) is updated where it is shown:
  // the application's bar is not rebuilt, perhaps under an open menu.
  for (const auto& shown : State().bars)
    if (shown->fPlugin == plugin && UpdateInPlace(*shown, *given, drawn, bar->fShape)) return;
  if (given->icons)
    for (int32_t m = 0; m < given->menus.menuCount; ++m) {
      const QzMenuIcon* icons = given->icons[m];
      if (!icons) continue;
      // The items as the block lists them: the shown menu has the same, separators included.
      for (int32_t i = 0; i < given->menus.itemCounts[m] && i < bar->fMenus[size_t(m)]->CountItems(); ++i)
        if (VMenuItem* item = bar->fMenus[size_t(m)]->GetItem(i)) SetIcon(*item, icons[i]);
    }
  for (size_t m = 0; m < bar->fTitleCount; ++m)
    bar->fMenus[m]->SetTitle(VString(given->titles[m] ? given->titles[m] : ""));
  Remove(plugin);
  State().bars.push_back(std::move(bar));
  Tell();
}

}  // namespace

bool DispatchMenuBarSelector(int16_t selector, QzHostCallBlock* block) {
  if ((selector != QZ_HOST_MENU_BAR && selector != QZ_HOST_DRAWN_MENU_BAR) || !block) return false;
  // The drawn bar's block starts with the plain one.
  const auto* drawn = selector == QZ_HOST_DRAWN_MENU_BAR && block->handle
                          ? static_cast<const QzDrawnMenuBar*>(block->handle)->drawn
                          : nullptr;
  SetBar(*block, drawn);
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
  if (state.bars.empty()) return;
  for (auto& bar : state.bars) {
    // A bar still shown keeps its menus alive: they must never call into the unloaded plug-in.
    for (const auto& menu : bar->fMenus)
      for (sLONG i = 0; i < menu->CountItems(); ++i)
        if (VMenuItem* item = menu->GetItem(i); item && item->GetDelegate() == bar.get()) item->SetDelegate(nullptr);
    if (state.choosing > 0) state.retired.push_back(std::move(bar));
  }
  state.bars.clear();
  Tell();
}
