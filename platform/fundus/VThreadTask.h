#pragma once
#include "platform/fundus/Kernel.h"

namespace nexa {

// Tells the task manager what the calling thread does (a listener, a worker of a pool), so that
// the list of the program's tasks shows it: the thread's own task takes the kind and the name,
// and its processor time is read from the thread's clock from now on. When the thread ends, its
// task is dead and leaves the list. Nothing for a fiber, whose task is not the thread's.
void DescribeCurrentThread(OsType kind, const char* name);

}  // namespace nexa
