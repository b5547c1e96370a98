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

// The kinds' own rules, shared by the interpreter's parse and compiled code's check of a command's
// parameters so that the two take and refuse the same.
// A value kind (1 to 11): whether a value of this type converts to it.
bool ValueTypeFitsKind(uint8_t kind, uint8_t type);

// What a parameter designates, as the reference kinds (12 to 20) see it.
struct SyntaxReference {
  bool variable = false;        // a whole variable
  bool row = false;             // a row of a two-dimensional array
  bool field = false;           // a field (its number not 0)
  bool table = false;           // a field reference that names a table
  bool fieldReference = false;  // any field reference
  bool blobElement = false;     // an element of a BLOB array: a BLOB, as a variable of its own is
};
// The reference kinds a row of a two-dimensional array passes for (an array variable of its own).
inline bool ReferenceKindTakesRow(uint8_t kind) { return kind == 12 || kind == 14 || kind == 19; }
inline bool ReferenceFitsKind(uint8_t kind, const SyntaxReference& r) {
  switch (kind) {
    case 12: return r.variable || r.row;
    case 13: return r.field;
    case 14: case 19: return r.variable || r.row || r.field || r.blobElement;
    case 15: return r.table;
    case 16: return r.table && !r.field;
    case 17: case 20: return r.variable;
    case 18: return r.fieldReference;
    default: return false;
  }
}

// An operator kind (21 to 31, 33): whether the operator token of this code is it.
inline bool OperatorFitsKind(uint8_t kind, uint8_t code) {
  static constexpr uint8_t kOperatorCodes[] = {3, 5, 4, 12, 11, 7, 8, 9, 6, 13};
  if (kind >= 21 && kind <= 30) return code == kOperatorCodes[kind - 21];
  if (kind == 31) return code == 5 || code == 4;
  return kind == 33 && code == 17;
}
