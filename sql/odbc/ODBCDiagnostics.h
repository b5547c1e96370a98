#pragma once
// The driver's diagnostic records as the program's errors, and the one rule for calls a driver
// may run asynchronously: while it answers "still executing", the process sleeps two ticks and
// lets the others run, then asks again.
#include <functional>

#include "platform/fundus/VString.h"

// Handle types of the diagnostics (those of the ODBC call interface).
enum : nexa::sWORD { kODBCHandleConnection = 2, kODBCHandleStatement = 3 };

// Every record of the handle other than "00000" pushed on the current task's error stack, in
// the driver's order. 0 when none, 1 when the first is a warning (class "01"), -1 otherwise.
nexa::sWORD ReportODBCDiagnostics(void* handle, nexa::sWORD handleType);
// Record 1, texts as the driver gave them; false (outs cleared) when there is none.
bool GetFirstODBCDiagnostic(void* handle, nexa::sWORD handleType, nexa::sLONG* outNative, nexa::VString& outState,
                            nexa::VString& outMessage);
// The text after the last "]" of a driver message, at most 510 characters.
nexa::VString StripODBCMessagePrefixes(const nexa::VString& message);

// Runs the call again while it answers SQL_STILL_EXECUTING, giving way to other processes.
short ODBCCallWaiting(const std::function<short()>& call);
inline bool ODBCSucceeded(short result) { return result == 0 || result == 1; }
