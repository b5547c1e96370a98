#pragma once
// The host's process and application services for plug-ins: semaphores of the calling
// database, the plug-in list, the users and groups, value sizes, new UUIDs, pausing, resuming,
// delaying and raising a process, and whether the current process must stop (414).
#include "plugins/sdk/QzPluginInterface.h"

class calcblock;

// True when the selector is one of these services (the block then holds the answer).
bool DispatchProcessSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock* calc);

// Whether code lies in the library of a plug-in whose entry point is `entry`, the code a plug-in
// may start a process on. A plug-in built into the program has its entry in the program, where
// every routine of the host lies too: none of it is.
bool IsCodeOfPluginLibrary(const void* code, const void* entry);

// 158 from the legacy toolbox only (it names code to run): a language process of kind -9 that
// calls the routine in objects[0], named by the UTF-16 name ("$" first for a local one), with the
// stack size given negated in legacy.long1. Its number in legacy.longValue; error -1 and 0 when
// none is made.
void StartToolboxProcess(QzHostCallBlockUni& block);

// 361 from the legacy toolbox only (it names memory to write): waits at most long2 ticks for the
// next event of the calling process that the process's queue does not handle itself, and writes
// it as a 16-byte Mac event record (what, message, when, where v and h, modifiers) where the
// handle points; flag 1. A wait that ends without an event answers a null event; a caller that
// is no process answers error -1 (flag 0).
void WaitToolboxEvent(QzHostCallBlock& block);
// 360 from the toolbox: the event 361 answered last is offered to its own handler; flag 1 when it
// took it.
void OfferToolboxEvent(QzHostCallBlock& block);
