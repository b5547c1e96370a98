// SQL of methods: the commands of SQL blocks (the interpreter runs 948, then 947 with the
// block's text, then 949), query by SQL, and the SQL server's start and stop.
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "sql/EmbeddedSQL.h"
#include "sql/SQLBlockCommands.h"

using nexa::sLONG;

// Execute SQL block: the text; "*" when the command brackets the block itself.
void Command_947(CommandCall& call, sLONG) {
  nexa::VString text;
  GetTextParameter(call, 1, text);
  RunEmbeddedSQL(call, text, IsStarParameter(call, 2));
}

void Command_948(CommandCall& call, sLONG) { PrepareSQLBlock(call); }

void Command_949(CommandCall& call, sLONG) { EndSQLBlock(call); }

// Query by SQL: optional table (the default table otherwise), the condition.
void Command_942(CommandCall& call, sLONG) {
  sLONG table = 0;
  const sLONG n = ReadTableParameter(call, 1, &table, false);
  nexa::VString condition;
  GetTextParameter(call, n, condition);
  RunQueryBySQL(call, table, condition);
}

void Command_962(CommandCall& call, sLONG) { StartSQLServer(call); }

void Command_963(CommandCall& call, sLONG) { StopSQLServer(call); }

// SQL text check: kept for old methods; it checks nothing and answers an empty text.
void Command_934(CommandCall& call, sLONG) {
  nexa::VString text;
  GetTextParameter(call, 1, text);
  if (VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr) context->SetOK(true);
  SetTextResult(call, nexa::VString());
}
