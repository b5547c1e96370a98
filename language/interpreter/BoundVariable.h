#pragma once
// A variable's record found earlier in its table, with the table's generation at the time: the
// record is still the variable's while the table's generation stays (VQzVariables).
#include "platform/fundus/Kernel.h"
#include "runtime/LegacyHandles.h"

class VQzVariables;

struct BoundCommandVariable {
  VQzVariables* table = nullptr;
  Handle record = nullptr;
  nexa::uLONG generation = 0;
  const nexa::uLONG* tableGeneration = nullptr;
  bool Holds() const { return record && *tableGeneration == generation; }
};
