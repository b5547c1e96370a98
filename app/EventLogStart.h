#pragma once
// The program's one event logger, started once a run when the localized strings are there.
#include <cstdint>

#include "platform/fundus/Kernel.h"

// Creates the program-wide logger, registers the source (length-prefixed Mac strings; the message
// file name stands for the texts of the program's message ids, there being no message files
// here) and opens it. 0 when the source opened, -1 otherwise; callers may ignore it.
nexa::sLONG StartEventLog(const uint8_t* sourceName, const uint8_t* messageFileName);

// At start-up: the source named by the program's localized string list 33, item 5, with the
// message file "QZMSG.DLL".
nexa::sLONG StartProgramEventLog();
