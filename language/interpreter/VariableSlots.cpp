#include "language/interpreter/VariableSlots.h"

#include <cstring>

#include "language/interpreter/DecodedCode.h"
#include "language/interpreter/IInterpreterContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VQzVariables.h"

Handle FindSlotVariableByName(InterpreterState* state, IInterpreterContext* context, uint16_t slot,
                              VQzVariables** outTable) {
  if (!state || slot >= state->slotCount || !context) return nullptr;
  VariableSlot& entry = state->slots[slot];
  if (entry.record && entry.table->GetGeneration() == entry.generation) {
    *outTable = entry.table;
    return entry.record;
  }
  const DecodedVariable& variable = state->decoded->GetVariable(slot);
  VQzVariables* table = context->GetVariableTable(variable.scope, variable.name);
  Handle record = table ? table->FindVariableHandle(context->GetVariableCollator(), variable.name) : nullptr;
  *outTable = table;
  if (!record) {
    entry = VariableSlot{};
    if (table) {
      entry.table = table;
      entry.namesStamp = table->NamesStampCounter();
      entry.missedAt = *entry.namesStamp;
    }
    return nullptr;
  }
  BindSlotVariable(state, slot, table, record);
  return record;
}

void BindSlotVariable(InterpreterState* state, uint16_t slot, VQzVariables* table, Handle record) {
  if (!state || slot >= state->slotCount || !table || !record) return;
  state->slots[slot] = VariableSlot{table, record, table->GetGeneration(), table->GenerationCounter()};
}

static_assert(kBoundVariableOffset + sizeof(BoundCommandVariable) <= 262, "inside a reference block");

void BindCommandVariable(uint8_t* block, const BoundCommandVariable& bound) {
  std::memcpy(block + kBoundVariableOffset, &bound, sizeof bound);
  block[kBoundVariableFlagOffset] = 1;
}

bool FindBoundCommandVariable(const uint8_t* block, BoundCommandVariable* out) {
  if (!block || block[kBoundVariableFlagOffset] != 1) return false;
  std::memcpy(out, block + kBoundVariableOffset, sizeof *out);
  return out->Holds();
}
