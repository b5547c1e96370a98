#include "language/interpreter/DebugHooks.h"

constinit std::atomic<int> gDebugAttention{0};

namespace {
DebuggerFactory gDebuggerFactory = nullptr;
bool gTraceNextNewProcess = false;
}  // namespace

void SetTraceNextNewProcess(bool on) { gTraceNextNewProcess = on; }

bool TakeTraceNextNewProcess() {
  const bool taken = gTraceNextNewProcess;
  gTraceNextNewProcess = false;
  return taken;
}

void SetDebuggerFactory(DebuggerFactory factory) { gDebuggerFactory = factory; }

VDebugger* NewDebuggerFor(IQzLanguageDatabase* database) {
  return gDebuggerFactory ? gDebuggerFactory(database) : nullptr;
}
