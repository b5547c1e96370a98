#pragma once
// The interpreter's view of a database language context: variables routed to their owner,
// project methods through the context's method calls, and its per-process state.
#include <memory>

#include "language/interpreter/IInterpreterContext.h"

class VDBLanguageContext;

std::unique_ptr<IInterpreterContext> NewDBInterpreterContext(VDBLanguageContext* context);
