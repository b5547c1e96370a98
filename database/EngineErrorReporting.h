#pragma once
// Engine errors on the current task's error stack, where the language's error path finds them.
#include <initializer_list>

#include "platform/fundus/Kernel.h"

// Pushes the error unless it is 0 or an engine error ('dbmg') of one of the filtered numbers,
// which the caller handles by its answer; a damaged page (kDBErr_PageChecksum) as the runtime's
// error of the same number, which the language sees. Returns the error.
nexa::VError PushEngineError(nexa::VError err, std::initializer_list<nexa::sLONG> filtered = {});
// The same for the engine's run of the language's code (a query's or a sort's formula, a
// trigger on a save or a deletion): its own error ('QZRT') comes back as the run's error, but it
// was reported where it was met (a trigger's refusal by the trigger manager), so it is not pushed
// again. Returns the error.
nexa::VError PushEngineFormulaError(nexa::VError err, std::initializer_list<nexa::sLONG> filtered = {});
