#pragma once
// The menu bars plug-ins put in the application's menu bar (host selector QZ_HOST_MENU_BAR): the
// host keeps a copy of each plug-in's bar, the application's bar shows their menus after its own,
// and a choice goes back to the plug-in that owns the bar.
#include <functional>

#include "plugins/sdk/QzPluginInterface.h"

namespace nexa {
class VMenuBar;
}

// True when the selector is this service (the block then holds the answer).
bool DispatchMenuBarSelector(int16_t selector, QzHostCallBlock* block);
bool HasPluginMenuBars();
// Appends the menus of the plug-ins' bars to the bar, in the order the bars came.
void AppendPluginBarMenus(nexa::VMenuBar& bar);
// Told whenever a plug-in's bar comes, changes or goes; null: nobody.
void SetPluginMenuBarListener(std::function<void()> listener);
// Every plug-in's bar goes (the plug-ins unloaded): its items choose nothing any more, even where
// still shown, and the listener is told.
void ClearPluginMenuBars();
