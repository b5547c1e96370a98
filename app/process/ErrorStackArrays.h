#pragma once
// The error stack arrays of the runtime error dialog: eleven process arrays of a language
// context, re-created empty and then given one element per error, first to last.
#include "platform/fundus/VErrorContext.h"
#include "runtime/IQzLanguageErrorContext.h"

// "Error_errorComponent" (fixed strings of 4), "Error_errorCode", "Error_errorNativeCode",
// "Error_errorString", "Error_errorDescription", "Error_actionDescription", "Error_location",
// "Error_taskName", "Error_taskID", "Error_procID" (the process number of a language process
// task, else 0), "Error_dump". 0, or the first array's failure (the arrays may then be short);
// -1 when the context keeps no process variables.
nexa::sWORD FillErrorStackArrays(IQzLanguageErrorContext& context, const nexa::VErrorContext& errors);

// Makes the runtime error dialog fill them.
void InstallErrorStackArrays();
