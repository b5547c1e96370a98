#pragma once
// What the interpreter asks of the debugger, which lives above it: a run stops for it before a
// line whose marker word is set (a break point's number, or -3 where a step out ends) and, while
// something asks for its attention (a process tracing or stepping over a line, catch conditions),
// before every line. Otherwise a line costs one 16-bit read and one test of the flag below.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/fundus/Kernel.h"
#include "runtime/LegacyHandles.h"

class IQzLanguageDatabase;
class VDebugger;
struct InterpreterState;

// Non-zero while any process may need the hooks before every line. A count: each reason takes
// one and gives it back.
extern constinit std::atomic<int> gDebugAttention;
inline bool IsDebugAttentionAsked() { return gDebugAttention.load(std::memory_order_relaxed) != 0; }
inline void TakeDebugAttention() { gDebugAttention.fetch_add(1, std::memory_order_relaxed); }
inline void GiveBackDebugAttention() { gDebugAttention.fetch_sub(1, std::memory_order_relaxed); }

// The marker word of a token line's bytes (host order; it is never stored).
[[gnu::always_inline]] inline nexa::sWORD ReadLineMarker(const uint8_t* bytes) {
  nexa::sWORD marker;
  std::memcpy(&marker, bytes, sizeof marker);
  return marker;
}
inline nexa::sWORD ReadLineMarker(Handle line) {
  return line && *line ? ReadLineMarker(reinterpret_cast<const uint8_t*>(*line)) : nexa::sWORD(0);
}

// Stop markers besides break point numbers.
constexpr nexa::sWORD kMarkerStepOut = -3;
constexpr nexa::sWORD kMarkerReserved = -4;
// The caller's line after its call, when the user chose the line it goes on with.
constexpr nexa::sWORD kMarkerNextStatement = -5;

// Set by the debugger's step into process; read and cleared by the start of the next new process,
// which then traces from its first line.
void SetTraceNextNewProcess(bool on);
bool TakeTraceNextNewProcess();

// The debugger of a database's interpreted code, made by the debugger when it is linked in
// (SetDebuggerFactory); null without one.
using DebuggerFactory = VDebugger* (*)(IQzLanguageDatabase* database);
void SetDebuggerFactory(DebuggerFactory factory);
VDebugger* NewDebuggerFor(IQzLanguageDatabase* database);

// The break and trace hooks for the state's current line (its marker `marker`), in the run's
// interpreted context. False when the run is to stop (an error is pending: -1000 after an
// abort). The debugger may have moved the current line (set next statement).
bool RunDebugHooks(InterpreterState& state, nexa::sWORD marker);
