#pragma once
// Form parameters of the form commands: an optional table, then a form name.
#include "language/interpreter/CommandCall.h"

class VCurrentForm;

// Reads the table from `index` (the default table when left out; with `required`, none raises
// 5) and the form name after it; the table's form of that name goes into `out`, which names no
// form when the table has none of that name. Answers the index after the name.
nexa::sLONG ReadFormParameter(const CommandCall& call, nexa::sLONG index, bool required, VCurrentForm* out);
