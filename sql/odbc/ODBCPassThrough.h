#pragma once
// SQL blocks on the process's ODBC connection: each statement of the block as the data source
// reads it, its INTO references taken out and made the targets of its rows, all loaded.
#include "platform/fundus/VString.h"

struct CommandCall;
class VDBLanguageContext;

// The statements of the text in order. An INTO reference that names no variable or field stops
// the list with its error ('SQLS' 1413, 1101, 1102) and a message; a statement that fails on
// the data source is reported as an ODBC error and the next one still runs.
nexa::VError ExecutePassThrough(const CommandCall& call, const nexa::VString& text, nexa::VString& outMessage);
// The data source of the process's ODBC connection made with "*"; false when there is none.
bool GetODBCStarSource(VDBLanguageContext* context, nexa::VString& outName);
