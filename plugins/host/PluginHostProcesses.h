#pragma once
// The host's process and application services for plug-ins: semaphores of the calling
// database, the plug-in list, the users and groups, value sizes, new UUIDs, pausing, resuming,
// delaying and raising a process, and whether the current process must stop (414).
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchProcessSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock* calc);

// 158 from the legacy toolbox only (it names code to run): a language process of kind -9 that
// calls the routine in objects[0], named by the UTF-16 name ("$" first for a local one), with the
// stack size given negated in legacy.long1. Its number in legacy.longValue; error -1 and 0 when
// none is made.
void StartToolboxProcess(QzHostCallBlockUni& block);
