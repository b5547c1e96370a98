#pragma once
// The host's variable services for plug-ins: a process or interprocess variable read by name
// (answered as a field's value is, its kind at long1) and retyped by name.
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchVariableSelector(int16_t selector, QzHostCallBlock* block, const QzHostCallBlockUni* unicode,
                              calcblock* calc);
