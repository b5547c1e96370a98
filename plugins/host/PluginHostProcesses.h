#pragma once
// The host's process and application services for plug-ins: semaphores of the calling
// database, the plug-in list, the users and groups, value sizes and new UUIDs.
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchProcessSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock* calc);
