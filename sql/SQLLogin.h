#pragma once
// A process's SQL login: the SQL server of this application (";DBQZ_SQL_LOCAL;") or of another
// one ("IP:", "QZ:") becomes the process's data source; the SQL commands then execute their
// statement there, load its rows into the targets named at execution, test and close its
// selection, and log out. Every command sets OK and reports its failure as SQL error 9918.
#include <vector>

#include "platform/fundus/VString.h"

struct CommandCall;
class VDataSource;

// The login's route to a SQL server (command 817): false, with nothing done, when the source
// names no SQL server, so that the caller takes ODBC. The time-out bounds the connection to
// another application's server (milliseconds).
bool SQLLogin(const CommandCall& call, const nexa::VString& source, const nexa::VString& user,
              const nexa::VString& password, bool star, nexa::sLONG timeoutMs);
// Ends the process's SQL login; false when it has none.
bool LogoutSQLSession(const CommandCall& call);
// Whether the process's SQL goes to its SQL login (the login exists and so does the SQL component).
bool HasSQLLogin(const CommandCall& call);

// Command 820 on the login: one statement, its references bound (arrays run it once per row),
// its columns going to `targets` (variables, arrays or fields of one table) or, without any, to
// the statement's own INTO references, when the rows are loaded.
void ExecuteOnSQLLogin(const CommandCall& call, const nexa::VString& text, const std::vector<VDataSource*>& targets);
// Command 822 on the login: `rows` rows (-1 all that remain; other negatives are refused by the
// caller) into the targets: arrays sized to the rows loaded, plain variables holding the last
// one, fields one new record per row.
void LoadRecordsOnSQLLogin(const CommandCall& call, nexa::sLONG rows);
// Command 821 on the login: whether every row was loaded.
bool EndOfSelectionOnSQLLogin(const CommandCall& call);
// Command 824 on the login: the statement is closed, its rows dropped.
void CloseSelectionOnSQLLogin(const CommandCall& call);
