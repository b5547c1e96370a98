#pragma once
// How SQL failures reach the language: as SQL errors on the task's error stack, seen by the
// method's error handler or the runtime error dialog, with the statement and the place in it
// when there is one; the OK variable follows.
#include "platform/fundus/VString.h"

struct CommandCall;
class calcblock;
class VODBC_SQL_BindingsForExecute;

// Language error numbers of the SQL commands.
enum : nexa::sLONG { kSQLErrGeneric = 9918, kSQLErrODBCConnection = 9921 };

// An error of the SQL session: kept as the login's last error when a login record is given;
// without a message, the error's own text.
void ReportEngineSQLError(calcblock* block, nexa::sLONG languageError, nexa::VError error,
                          VODBC_SQL_BindingsForExecute* login, const nexa::VString* message);
// An error that ends an SQL block's command: reported, OK set to 0, the SQL server's session
// closed when one is given, and the block ended when asked (command 949).
void ReportBlockError(const CommandCall& call, nexa::VError code, const nexa::VString& text, nexa::sLONG8 sessionID,
                      bool endBlock);
// An error of one statement of a block, with the statement and the range start..end of its
// text: without text, the description of the first error on the task's stack, else the
// fallback. Closes the SQL server's session; with detach, empties the block session slot.
void ReportStatementError(const CommandCall& call, nexa::VError code, const nexa::VString& text, const char* fallback,
                          nexa::sLONG8 sessionID, const nexa::VString& statement, nexa::sLONG start, nexa::sLONG end,
                          bool detach);
void SetCallOK(const CommandCall& call, bool ok);
// Hands the errors a command reported to the running code's error check at once: the method's
// error handler sees them with the language error 9918, or the runtime error dialog shows them.
void CheckSQLErrors(calcblock* block);
