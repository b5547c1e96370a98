#include "plugins/host/PluginHostPopupMenus.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VString.h"

using namespace nexa;

namespace {

constexpr int32_t kMostMenus = 64, kMostItems = 1000;

// The menus of the block, sub-menus attached; false for a block that does not describe menus.
bool BuildMenus(const QzPopupMenu& p, std::vector<VRefPtr<VMenu>>& menus) {
  if (p.menuCount < 1 || p.menuCount > kMostMenus || !p.itemCounts || !p.items) return false;
  for (int32_t m = 0; m < p.menuCount; ++m) menus.push_back(VRefPtr<VMenu>::Adopt(new VMenu));
  // Later menus first, so that a sub-menu is whole when it is attached.
  for (int32_t m = p.menuCount - 1; m >= 0; --m) {
    const int32_t count = p.itemCounts[m];
    if (count < 0 || count > kMostItems || (count > 0 && !p.items[m])) return false;
    for (int32_t i = 0; i < count; ++i) {
      const QzPopupItem& item = p.items[m][i];
      const char* text = item.text ? item.text : "";
      if (std::strcmp(text, "-") == 0) {
        menus[size_t(m)]->AppendSeparator();
        continue;
      }
      char id[24];
      std::snprintf(id, sizeof id, "%d:%d", m + 1, i + 1);
      VMenuItem* shown = menus[size_t(m)]->AppendItem(VString(text), VString(id));
      shown->SetEnabled(item.enabled != 0);
      shown->SetChecked(item.mark != 0);
      // Only a later menu: a menu never holds itself or one that holds it.
      if (item.submenu > m + 1 && item.submenu <= p.menuCount) shown->SetSubMenu(menus[size_t(item.submenu - 1)].Get());
    }
  }
  return true;
}

}  // namespace

bool DispatchPopupSelector(int16_t selector, QzHostCallBlock* block) {
  if (selector != QZ_HOST_POPUP_MENU) return false;
  QzHostCallBlock& b = *block;
  b.longValue = 0;
  const auto* popup = static_cast<const QzPopupMenu*>(b.handle);
  std::vector<VRefPtr<VMenu>> menus;
  if (!popup || !BuildMenus(*popup, menus)) {
    b.error = -1;
    return true;
  }
  const VWindow window = VWindowMgr::Get()->GetFrontWindow();
  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(menus.front().Get()));
  if (window.IsNull() || !menu->Show(window, VPoint(b.long2, b.long1))) return true;
  int level = 0, item = 0;
  if (std::sscanf(menu->GetChosenCommandID().ToUTF8().c_str(), "%d:%d", &level, &item) == 2)
    b.longValue = (int32_t(level) << 16) | int32_t(item);
  return true;
}
