#pragma once
// What crosses between legacy code and the rest of the program besides strings: toolbox error
// codes as the legacy codes the old callers test, and the job part of a legacy print record.
#include "platform/fundus/Kernel.h"
#include "platform/vuzorere/MacMemory.h"

// 0 for no error; the toolbox's stream errors as their legacy numbers; -1 for anything else.
nexa::sLONG ToolboxErrorToLegacyCode(nexa::VError error);

// First page 0, last page 0, one copy, in a legacy print record (a handle of 120 bytes); a
// handle too small for the job part is left alone.
void ResetPrintRecordJob(vuzorere::Handle printRecord);
