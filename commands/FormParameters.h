#pragma once
// Form parameters of the form commands: an optional table, then a form name.
#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VObject.h"

class VCurrentForm;
class VDBTableContext;

// Reads the table from `index` (the default table when left out; with `required`, none raises
// 5) and the form name after it; the table's form of that name goes into `out`, which names no
// form when the table has none of that name. Answers the index after the name.
nexa::sLONG ReadFormParameter(const CommandCall& call, nexa::sLONG index, bool required, VCurrentForm* out);

// The table context's form of a slot (0 input, 1 output): the one chosen for it, else the
// table's default form of that kind, else its first form.
nexa::VRefPtr<VCurrentForm> FormOfSlot(VDBTableContext* context, int slot);
nexa::VRefPtr<VCurrentForm> InputFormOf(VDBTableContext* context);
nexa::VRefPtr<VCurrentForm> OutputFormOf(VDBTableContext* context);
