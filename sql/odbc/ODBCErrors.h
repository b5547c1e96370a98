#pragma once
// Errors of the ODBC commands: the language error numbers, and their report with the
// connection's diagnostics gathered first, so that the driver's SQLSTATE and message stand on
// the error stack under the command's own error.
#include "platform/fundus/VString.h"

class VODBCConnection;

enum : nexa::sLONG {
  kODBCErrDiagnostic = 9900,      // the last-error command's answer when a diagnostic exists
  kODBCErrNoConnection = 9901,    // no connection, or no statement where one is needed
  kODBCErrOptionWhileOpen = 9902,
  kODBCErrBadOption = 9903,
  kODBCErrBadTarget = 9904,       // neither a variable nor a field
  kODBCErrStatementOpen = 9905,
  kODBCErrNotExecuted = 9906,
  kODBCErrRowCounts = 9907,       // array parameters of different sizes
  kODBCErrTablesMixed = 9909,
  kODBCErrKindsMixed = 9910,
  kODBCErrNoRows = 9912,
  kODBCErrMemory = 9914,
  kODBCErrNoPicture = 9915,
  kODBCErrPreprocess = 9916,
  kODBCErrInterrupted = 9919,
  kODBCErrConnection = 9921,
  kODBCErrStatement = 9922,
};

// The connection's diagnostics (when given) onto the error stack and its error flag set, then
// the command error with its message from string list 49.
// A source that could not be connected is named in the error, with its last diagnostic.
void ReportODBCCommandError(nexa::sLONG number, VODBCConnection* connection, const nexa::VString* source = nullptr);
