#pragma once

#include <cstdint>

#include "platform/fundus/Kernel.h"

// One state of a command's compiled syntax (12 bytes from offset 4 + 12 * (n - 1)), read by the
// interpreter's parameter matching and by the build's parameter count check alike.
struct SyntaxState {
  uint8_t kind;
  nexa::sWORD failure;
  bool optional;
  uint8_t mode;
  bool separator;
  nexa::sWORD next;
  nexa::sWORD alternative;
};

SyntaxState ReadSyntaxState(const uint8_t* syntax, nexa::sLONG n);

// The state the walk goes on with after `st` (state number `state`) took its parameter.
inline nexa::sLONG StateAfterAccepted(const SyntaxState& st, nexa::sLONG state) {
  if (st.mode == 1 && st.next == -1) return state;  // the same state takes the next one too
  return (st.mode == 2 || st.mode == 3) ? st.alternative : st.next;
}

// After `st` did not take it: the state to try next (outside the states: the walk ends),
// kSyntaxMayEnd where an optional state ends the syntax (the list may end there), or
// kSyntaxRefused where the parameter fits nowhere. Neither is a state number.
constexpr nexa::sLONG kSyntaxMayEnd = 0x10000;
constexpr nexa::sLONG kSyntaxRefused = 0x10001;
inline nexa::sLONG StateAfterRefused(const SyntaxState& st, nexa::sLONG state) {
  if (st.failure != -1) return st.failure;
  if (st.optional) {
    const nexa::sLONG following = st.mode == 3 ? state + 1 : (st.mode == 2 ? st.alternative : st.next);
    return following == -1 ? kSyntaxMayEnd : following;
  }
  switch (st.mode) {
    case 1: return st.alternative;
    case 2: return st.next;
    case 3: return state + 1;
    default: return kSyntaxRefused;
  }
}
