#pragma once
// The variables one run of a method has found. Each variable of the decoded code has a slot; the
// first use looks the variable up by name in its table and the slot keeps the record for the
// rest of the call, as long as the table removes nothing (its generation stays).
#include <cstdint>

#include "platform/fundus/Kernel.h"
#include "language/interpreter/calcblock.h"
#include "runtime/LegacyHandles.h"

class IInterpreterContext;
class VQzVariables;
struct VariableRecord;

struct VariableSlot {
  VQzVariables* table = nullptr;
  Handle record = nullptr;
  nexa::uLONG generation = 0;
  const nexa::uLONG* tableGeneration = nullptr;  // where the table counts (VQzVariables::GetGeneration)
};

// The record of the slot's variable for the running call, and its table. Null when the run has
// no slots, the context keeps no variable tables, or the variable does not exist yet: the
// caller then goes by name. A null record with a table means the table was searched and does not
// hold the variable.
Handle FindSlotVariableByName(InterpreterState* state, IInterpreterContext* context, uint16_t slot,
                              VQzVariables** outTable);
// A variable the run found already is answered here, without a call.
inline Handle FindSlotVariable(InterpreterState* state, IInterpreterContext* context, uint16_t slot,
                               VQzVariables** outTable) {
  if (state && context) {
    if (slot < state->slotCount) {
      const VariableSlot& entry = state->slots[slot];
      if (entry.record && *entry.tableGeneration == entry.generation) {
        *outTable = entry.table;
        return entry.record;
      }
    }
  }
  return FindSlotVariableByName(state, context, slot, outTable);
}
inline VariableRecord* SlotRecord(Handle record) { return reinterpret_cast<VariableRecord*>(*record); }
