// SQL of methods: the commands of SQL blocks (the interpreter runs 948, then 947 with the
// block's text, then 949), query by SQL, and the SQL server's start and stop.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "commands/XmlCommandSupport.h"
#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VFile.h"
#include "sql/VXMLSettings.h"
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

// SQL server document: an open document, the operation's number, then name/value pairs of
// options ("SQL_Use_Access_Rights" alone is known).
void Command_1089(CommandCall& call, sLONG) {
  if (!CheckCommandAvailable(call)) return;
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  nexa::VFileDesc* document = GetDocumentOfReference(call, GetLongParameter(call, 1));
  nexa::VFile* file = document ? document->GetParentVFile() : nullptr;
  if (!file || !context) {
    if (context) context->SetOK(false);
    return;
  }
  const sLONG operation = GetLongParameter(call, 2);
  const VXMLSettings& settings = GetXMLSettings(context);
  bool useAccessRights = false;
  for (sLONG n = 3; n + 1 <= call.parameterCount; n += 2) {
    nexa::VString name, value;
    if (!ParameterToXMLText(call, n, name, settings) || !ParameterToXMLText(call, n + 1, value, settings)) break;
    if (name.EqualToString(nexa::VString("SQL_Use_Access_Rights")))
      useAccessRights = value.EqualToString(nexa::VString("True")) || value.EqualToString(nexa::VString("1"));
  }
  nexa::VString path;
  file->GetPath(path);
  RunSQLServerDocument(call, path, operation, useAccessRights);
}

// SQL text check: kept for old methods; it checks nothing and answers an empty text.
void Command_934(CommandCall& call, sLONG) {
  nexa::VString text;
  GetTextParameter(call, 1, text);
  if (VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr) context->SetOK(true);
  SetTextResult(call, nexa::VString());
}
