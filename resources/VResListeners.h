#pragma once
// Resource change notification: listeners by resource type, called back in the language process
// that registered them, from that process's queue of messages.
#include "platform/fundus/Kernel.h"

// Change kinds.
enum : nexa::sWORD {
  kResChange_Data = 1,
  kResChange_Name = 2,
  kResChange_Added = 3,
  kResChange_Removed = 4,
  kResChange_TypeRemoved = 5,  // id 0
};

using ResourceListenerProc = void (*)(nexa::OsType type, nexa::sLONG id, nexa::sWORD kind);

// Registers for the current process; a listener already known for (type, callback) moves to it.
void AddResourceListener(nexa::OsType type, ResourceListenerProc callback);
void RemoveResourceListener(nexa::OsType type, ResourceListenerProc callback);
// Drops the process's queue (and what is still queued) and its listeners; when a process ends.
void RemoveProcessListeners(nexa::sLONG process);
// Queues (callback, type, id, kind) for every listener of the type, in its process.
void NotifyResourceChange(nexa::OsType type, nexa::sLONG id, nexa::sWORD kind);
// Calls back the current process's queued messages, oldest first, until its queue is empty.
void DispatchResourceMessages();
// Messages waiting for a process (tests and diagnostics).
size_t CountResourceMessages(nexa::sLONG process);
