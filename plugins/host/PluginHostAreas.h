#pragma once
// The host's services for plug-in areas: change notifiers attached to an area, and redrawing
// and measuring an area of the calling form. An area is named by the 32-bit reference the
// host gave it, in the handle field.
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchAreaSelector(int16_t selector, QzHostCallBlock* block, calcblock* calc);
