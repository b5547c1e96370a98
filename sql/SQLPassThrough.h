#pragma once
// Blocks that run as written on the process's ODBC connection: the ODBC layer, built above this
// one, gives the SQL blocks its two services here when it is linked in.
#include "platform/fundus/VString.h"

struct CommandCall;
class VDBLanguageContext;

struct SQLPassThroughServices {
  // The data source of the process's ODBC connection when it was made with "*"; false when none.
  bool (*starSource)(VDBLanguageContext* context, nexa::VString& outName) = nullptr;
  // The block's text, statement by statement, on the process's ODBC connection; the error of an
  // INTO reference that names nothing, with a message (the statements' own failures are ODBC
  // errors, already reported).
  nexa::VError (*run)(const CommandCall& call, const nexa::VString& text, nexa::VString& outMessage) = nullptr;
};

void SetSQLPassThroughServices(const SQLPassThroughServices& services);
const SQLPassThroughServices& GetSQLPassThroughServices();
