#pragma once
// The variables one run of a method has found. Each variable of the decoded code has a slot; the
// first use looks the variable up by name in its table and the slot keeps the record for the
// rest of the call, as long as the table removes nothing (its generation stays).
#include <cstdint>

#include "language/interpreter/BoundVariable.h"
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
  // Without a record: the table searched in vain, and its names' stamp then
  // (VQzVariables::NamesStampCounter); the search is not made again while the stamp stays.
  const uint64_t* namesStamp = nullptr;
  uint64_t missedAt = 0;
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
      if (!entry.record && entry.namesStamp && *entry.namesStamp == entry.missedAt) {
        *outTable = entry.table;
        return nullptr;
      }
    }
  }
  return FindSlotVariableByName(state, context, slot, outTable);
}
// The slot keeps the record the running call just made in the table its search named, so that
// the variable's next use finds it without a search.
void BindSlotVariable(InterpreterState* state, uint16_t slot, VQzVariables* table, Handle record);
inline VariableRecord* SlotRecord(Handle record) { return reinterpret_cast<VariableRecord*>(*record); }

// A command's variable reference block (CommandCall.h) made by the running call for a variable
// of its own frame carries the record that call's slot found, past the token's bytes: the command
// then reads and writes the variable without looking its name up again. The block lives for one
// command call of that run only, so the record belongs to the frame the command runs in; the
// table's generation tells whether it still holds it (the variable was not cleared meanwhile).
constexpr size_t kBoundVariableFlagOffset = 44;
constexpr size_t kBoundVariableOffset = 48;
void BindCommandVariable(uint8_t* block, const BoundCommandVariable& bound);
// The record the block carries, when it still is its table's; false otherwise (go by name).
bool FindBoundCommandVariable(const uint8_t* block, BoundCommandVariable* out);
