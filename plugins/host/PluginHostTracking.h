#pragma once
// What a plug-in needs to follow the mouse itself inside one of its area's events: the cursor by
// id (QZ_HOST_SET_CURSOR) and the tracking pass (QZ_HOST_TRACK_PASS), which shows the pixels the
// plug-in drew, gives the window server one turn and answers the mouse, the keys and the clock.
#include "plugins/sdk/QzPluginInterface.h"

// True when the selector is one of these services (the block then holds the answer).
bool DispatchTrackingSelector(int16_t selector, QzHostCallBlock* block);

// The character code a key event carries to a plug-in: its text's first character, else the
// control key's own code (Home 1, Enter 3, End 4, backspace 8, page up 11 and down 12, delete
// 127, the arrows 28 to 31), a function key as QZ_AREA_FUNCTION_KEY_MESSAGE; 0 for none.
int32_t PluginKeyCharacter(uint32_t keyCode, uint32_t firstCharacter);
// The window server's modifier keys as an area sees them.
uint16_t PluginModifiers(uint32_t modifiers);
