#pragma once
// The SQL of methods: a Begin SQL ... End SQL block's text run statement by statement on the
// SQL server of this machine (command 947), one statement with its bindings (input rows in,
// results out to variables, arrays or new records), EXECUTE IMMEDIATE, and query by SQL.
#include <functional>
#include <memory>
#include <vector>

#include "platform/fundus/VString.h"

struct CommandCall;
class VODBC_SQL_BindingsForExecute;
class VSQLCompiledStatementInfo;
namespace nexa {
class VSQLResult;
class VSQLServer;
class VValue;
}

// Command 947: the block's text; with `star` (compiled code) the command prepares and ends the
// block itself. Sets OK.
void RunEmbeddedSQL(const CommandCall& call, const nexa::VString& text, bool star);

// Statement `index` of the session with its bindings; 0 or the error, with a message. `latest`:
// the reference that receives a REPLICATE's last stamp (empty: none).
nexa::VError ExecuteStatementLocally(const CommandCall& call, nexa::VSQLServer& server, nexa::sLONG8 session,
                                     nexa::sLONG index, nexa::sLONG kind, const std::vector<nexa::VString>& inputs,
                                     const std::vector<nexa::VString>& outputs, nexa::VString& message,
                                     const VSQLCompiledStatementInfo* compiled,
                                     const nexa::VString& latest = nexa::VString());
// Calls `run` with the values of each input row: the input arrays' rows, the records of the
// input table's selection (each made current in turn), or one row; stops at the first error.
using SQLInputRowRunner = std::function<nexa::VError(std::vector<std::unique_ptr<nexa::VValue>>& values)>;
nexa::VError ForEachInputRow(const CommandCall& call, VODBC_SQL_BindingsForExecute& inputs,
                             const std::vector<nexa::VString>& names, const VSQLCompiledStatementInfo* compiled,
                             const SQLInputRowRunner& run);
// Runs statement `index` once per input row (the input arrays' size, the records of the input
// table's selection, or once), yielding every 10 rows.
nexa::VError RunStatementRows(const CommandCall& call, nexa::VSQLServer& server, nexa::sLONG8 session,
                              nexa::sLONG index, VODBC_SQL_BindingsForExecute& inputs,
                              const std::vector<nexa::VString>& names, nexa::VString& message,
                              const VSQLCompiledStatementInfo* compiled);
// Statement `index` (EXECUTE IMMEDIATE) gives way to the statements of its variable's text;
// outCount tells how many.
nexa::VError ExecuteImmediate(const CommandCall& call, nexa::VSQLServer& server, nexa::sLONG8 session,
                              nexa::sLONG index, const std::vector<nexa::VString>& inputs, nexa::sLONG& outCount,
                              nexa::VString& message, nexa::sLONG& outStart, nexa::sLONG& outEnd,
                              const VSQLCompiledStatementInfo* compiled);

// The process's current record of a table that the statement updated or deleted is read again,
// so that the method sees what SQL wrote; one the method has changed and not saved is its own.
void RefreshWrittenRecords(const CommandCall& call, const nexa::VSQLResult* result);

// Command 942: the records of the table that the condition selects become its current
// selection (an empty condition selects them all). Sets OK.
void RunQueryBySQL(const CommandCall& call, nexa::sLONG table, const nexa::VString& condition);
