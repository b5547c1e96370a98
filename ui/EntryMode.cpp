#include "ui/EntryMode.h"

namespace {
// Language processes run one at a time on the main thread.
int gEntryDepth = 0;
}  // namespace

void EnterEntryMode() { ++gEntryDepth; }

void LeaveEntryMode() {
  if (gEntryDepth > 0) --gEntryDepth;
}

bool IsInEntryMode() { return gEntryDepth > 0; }
