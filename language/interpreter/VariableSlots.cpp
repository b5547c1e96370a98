#include "language/interpreter/VariableSlots.h"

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
  VQzVariables* table = context->GetVariableTable(variable.scope);
  Handle record = table ? table->FindVariableHandle(context->GetVariableCollator(), variable.name) : nullptr;
  *outTable = table;
  if (!record) return nullptr;
  entry = VariableSlot{table, record, table->GetGeneration(), table->GenerationCounter()};
  *outTable = table;
  return record;
}
