#pragma once
// Pop-up menus for plug-ins (host selector QZ_HOST_POPUP_MENU): the plug-in's items, with their
// marks, enabled states and sub-menus, shown as the toolkit's pop-up menu over the front window.
#include "plugins/sdk/QzPluginInterface.h"

// True when the selector is this service (the block then holds the answer).
bool DispatchPopupSelector(int16_t selector, QzHostCallBlock* block);
