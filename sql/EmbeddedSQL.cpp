#include "sql/EmbeddedSQL.h"

#include <algorithm>
#include <optional>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "platform/components/sqls/CSQLQzConnection.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLTokenizer.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/VSQLStatement.h"
#include "platform/components/sqls/VSQLStatementCache.h"
#include "platform/fundus/VValue.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzSelection.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "sql/SQLBlockCommands.h"
#include "sql/SQLErrors.h"
#include "sql/SQLPassThrough.h"
#include "sql/SQLValues.h"
#include "sql/VBeginEndSQLSession.h"
#include "sql/VMessage_CheckForStructureUpdate.h"
#include "sql/VODBC_SQL_BindingsForExecute.h"
#include "sql/VSQLProcessState.h"
#include "sql/VSQLCompiledStatementInfo.h"

using nexa::IsSQLSError;
using nexa::MakeSQLSError;
using nexa::sLONG;
using nexa::sLONG8;
using nexa::VError;
using nexa::VRefPtr;
using nexa::VSQLServer;
using nexa::VString;

namespace {

VDBLanguageContext* LanguageOf(const CommandCall& call) { return call.block ? call.block->GetLanguageContext() : nullptr; }

nexa::CDBQzBaseContext* EngineContextOf(const CommandCall& call) {
  VDBLanguageContext* context = LanguageOf(call);
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  return base ? base->GetEngineContext() : nullptr;
}

// EXECUTE IMMEDIATE of a text that is itself an EXECUTE IMMEDIATE: the chain ends here, so that a
// text that names itself does not run for ever.
constexpr sLONG kMaxImmediateChain = 32;

bool IsWarning(VError err) {
  return IsSQLSError(err, nexa::kSQLSErr_EmptyText) || IsSQLSError(err, nexa::kSQLSErr_Warning);
}

void AppendLine(VString& message, const char* text) {
  if (!message.IsEmpty()) message.AppendCString(" ");
  message.AppendCString(text);
}

// The result's rows into the outputs that CheckReferences read into `out`: records of their
// table, arrays, or the first row into plain variables.
VError DeliverOutputs(const CommandCall& call, VODBC_SQL_BindingsForExecute& out, const std::vector<VString>& outputs,
                      nexa::VSQLResult* result) {
  const sLONG outputTable = out.fInputTable;
  const bool arrays = out.fArraySize >= 0;
  VError err = PrepareOutputBindings(out, outputs, outputTable, call, arrays);
  if (err != nexa::VE_OK || outputs.empty() || !result) return err;
  out.fRowCount = result->GetRowCount();
  out.fColumnCount = result->GetColumnCount();
  if (outputTable != -1) return FetchRowsIntoRecords(call, out, *result, true);
  if (arrays) return LoadResultIntoArrays(call, out, *result);
  return FetchSessionRow(call, out, *result);
}

}  // namespace

void RefreshWrittenRecords(const CommandCall& call, const nexa::VSQLResult* result) {
  if (!result || result->GetWrittenTable() < 1 || result->GetWrittenRecords().empty()) return;
  VDBLanguageContext* context = LanguageOf(call);
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* table = base ? base->GetTableContextByNumber(result->GetWrittenTable(), false) : nullptr;
  if (!table) return;
  const sLONG current = table->GetLoadedRecordNumber();
  const std::vector<sLONG>& written = result->GetWrittenRecords();
  if (current < 0 || std::find(written.begin(), written.end(), current) == written.end() ||
      table->IsCurrentRecordModified(false))
    return;
  const sLONG index = table->GetSelectedRecordIndex();
  table->UnloadRecord(true);
  // A deleted record stays unloaded, without an error.
  if (index >= 0 && table->GetSelectedRecordNumber(index) == current)
    table->GotoSelectedRecord(index, kLoad_Quiet);
  else
    table->GotoRecordNumber(current, kLoad_Quiet);
}

namespace {

// A REPLICATE reads no rows per input row, and its rows go to arrays or records.
VError CheckReplicateBindings(const VODBC_SQL_BindingsForExecute& in, const VODBC_SQL_BindingsForExecute& out,
                              bool hasOutputs, VString& message) {
  if (in.fArraySize >= 0 || in.fInputTable > 0) {
    message = "REPLICATE takes neither arrays nor fields as its inputs.";
    return MakeSQLSError(nexa::kSQLSErr_IntoWithColumns);
  }
  if (hasOutputs && out.fArraySize < 0 && out.fInputTable <= 0) {
    message = "REPLICATE gives its rows to arrays or to the fields of a table.";
    return MakeSQLSError(nexa::kSQLSErr_MixedBindings);
  }
  return nexa::VE_OK;
}

// The table's last stamp that a REPLICATE read, into the variable after LATEST STAMP.
VError AssignLatestStamp(const CommandCall& call, const VString& reference, const nexa::VSQLResult* result,
                         VString& message) {
  if (reference.IsEmpty() || !result || result->GetLatestStamp() < 0) return nexa::VE_OK;
  VODBC_SQL_BindingsForExecute out(LanguageOf(call));
  const std::vector<VString> names{reference};
  VError err = CheckReferences(call, 6, names, out, -1, &message, nullptr, true);
  if (err != nexa::VE_OK) return err;
  if (out.fArraySize >= 0 || out.fInputTable > 0) {
    message = "LATEST STAMP takes a variable that is not an array nor a field.";
    return MakeSQLSError(nexa::kSQLSErr_MixedBindings);
  }
  nexa::VSQLResult stamp;
  stamp.SetColumnNames({VString("latest")});
  stamp.AppendInteger(result->GetLatestStamp());
  return DeliverOutputs(call, out, names, &stamp);
}

VError RunRemoteStatement(const CommandCall& call, nexa::CSQLQzConnection& connection,
                          const nexa::VSQLStatement& statement, VString& message, sLONG depth);

// The statements of a text, one by one, on another application's SQL server.
VError RunRemoteText(const CommandCall& call, nexa::CSQLQzConnection& connection, const VString& text,
                     VString& message, VString& failed, sLONG& start, sLONG& end, sLONG depth) {
  std::vector<nexa::VSQLStatement> statements;
  VError err = nexa::ParseSQLText(text, statements, message, start, end);
  if (err != nexa::VE_OK) {
    failed = text;
    return err;
  }
  for (const nexa::VSQLStatement& statement : statements) {
    start = end = -1;
    if ((err = RunRemoteStatement(call, connection, statement, message, depth)) != nexa::VE_OK) {
      if (failed.IsEmpty()) failed = statement.text;
      return err;
    }
  }
  return nexa::VE_OK;
}

VError RunRemoteStatement(const CommandCall& call, nexa::CSQLQzConnection& connection,
                          const nexa::VSQLStatement& statement, VString& message, sLONG depth) {
  VDBLanguageContext* context = LanguageOf(call);
  VODBC_SQL_BindingsForExecute in(context), out(context);
  VError err = nexa::VE_OK;
  if (!statement.inputs.empty() &&
      (err = CheckReferences(call, statement.kind, statement.inputs, in, -1, &message, nullptr, false)) != nexa::VE_OK)
    return err;
  if (statement.kind == nexa::kSQLKindExecuteImmediate) {
    // The text is read here, so that its own INTO references reach this process's variables.
    if (depth >= kMaxImmediateChain) {
      message = "EXECUTE IMMEDIATE runs a text that runs EXECUTE IMMEDIATE again, too many times.";
      return MakeSQLSError(nexa::kSQLSErr_Execution);
    }
    sLONG start = -1, end = -1;
    VString immediate;
    if (in.fArraySize >= 0 || in.fInputTable > 0) return MakeSQLSError(nexa::kSQLSErr_ImmediateArray);
    SQLValueList values;
    if ((err = ComputeInputValues(call, statement.inputs, in, values, 0, nullptr, false)) != nexa::VE_OK) return err;
    if (!values.empty())
      if (const auto* single = dynamic_cast<const nexa::VValueSingle*>(values.front().get())) single->GetString(immediate);
    VString failed;
    return RunRemoteText(call, connection, immediate, message, failed, start, end, depth + 1);
  }
  if (!statement.outputs.empty() &&
      (err = CheckReferences(call, statement.kind, statement.outputs, out, -1, &message, nullptr, true)) != nexa::VE_OK)
    return err;
  if (statement.kind == nexa::kSQLKindReplicate &&
      (err = CheckReplicateBindings(in, out, !statement.outputs.empty(), message)) != nexa::VE_OK)
    return err;
  VRefPtr<nexa::VSQLResult> result;
  err = ForEachInputRow(call, in, statement.inputs, nullptr, [&](SQLValueList& values) {
    nexa::SQLNamedValues named;
    for (size_t i = 0; i < values.size() && i < statement.inputs.size(); ++i)
      named.emplace_back(statement.inputs[i], values[i].get());
    return connection.Execute(statement.text, named, result, message);
  });
  if (err != nexa::VE_OK) return err;
  if ((err = DeliverOutputs(call, out, statement.outputs, result.Get())) != nexa::VE_OK) return err;
  return AssignLatestStamp(call, statement.latestOutput, result.Get(), message);
}

// A block on the SQL server of the process's SQL login to another application.
void RunRemoteBlock(const CommandCall& call, nexa::CSQLQzConnection& connection, const VString& text) {
  VString message, failed;
  sLONG start = -1, end = -1;
  const VError err = RunRemoteText(call, connection, text, message, failed, start, end, 0);
  if (err == nexa::VE_OK) return;
  const bool parse = IsSQLSError(err, nexa::kSQLSErr_Parse);
  ReportStatementError(call, err, message, parse ? "Parsing failed." : "Execution failed.", -1,
                       failed.IsEmpty() ? text : failed, start, end, false);
  SetCallOK(call, false);
}

}  // namespace

VError ForEachInputRow(const CommandCall& call, VODBC_SQL_BindingsForExecute& inputs, const std::vector<VString>& names,
                       const VSQLCompiledStatementInfo* compiled, const SQLInputRowRunner& run) {
  VDBLanguageContext* context = LanguageOf(call);
  VDBTableContext* table = nullptr;
  sLONG8 rows = 1;
  if (inputs.fArraySize >= 0) {
    rows = inputs.fArraySize;
  } else if (inputs.fInputTable > 0) {
    VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
    table = base ? base->GetTableContextByNumber(inputs.fInputTable, true) : nullptr;
    if (!table) return MakeSQLSError(nexa::kSQLSErr_NoSuchTable);
    rows = table->GetSelectionCount();
  }
  VError err = nexa::VE_OK;
  for (sLONG8 r = 0; r < rows && err == nexa::VE_OK; ++r) {
    if (table && !table->GotoSelectedRecord(sLONG(r), 0)) {
      err = MakeSQLSError(nexa::kSQLSErr_Unsupported);
      break;
    }
    // The last row's values, filled again in place where the kinds match.
    SQLValueList values = std::move(inputs.fInputValues);
    if ((err = ComputeInputValues(call, names, inputs, values, r, compiled, false)) != nexa::VE_OK) break;
    err = run(values);
    inputs.fInputValues = std::move(values);
    if (r % 10 == 0) YieldToSchedulerIfDue();
  }
  if (table && rows > 0) table->GotoFirstSelectedRecord(0);
  return err;
}

VError RunStatementRows(const CommandCall& call, VSQLServer& server, sLONG8 session, sLONG index,
                        VODBC_SQL_BindingsForExecute& inputs, const std::vector<VString>& names, VString& message,
                        const VSQLCompiledStatementInfo* compiled) {
  // One reference for the runner: small enough to be held without an allocation.
  struct {
    VSQLServer& server;
    sLONG8 session;
    sLONG index;
    VODBC_SQL_BindingsForExecute& inputs;
    VString& message;
  } row{server, session, index, inputs, message};
  return ForEachInputRow(call, inputs, names, compiled, [&row](SQLValueList& values) {
    std::vector<const nexa::VValue*>& bound = row.inputs.fBoundValues;
    bound.clear();
    for (const auto& value : values) bound.push_back(value.get());
    sLONG8 resultRows = 0, resultColumns = 0;
    const VError err = row.server.ExecuteStatement(row.session, row.index, bound, resultRows, resultColumns,
                                                   row.message, &row.inputs.fResult);
    row.inputs.fRowCount = resultRows;
    row.inputs.fColumnCount = resultColumns;
    return err;
  });
}

namespace {

// The input side of a statement: the process's spare one when no other statement holds it, given
// back at the end for the next statement.
class StInputSide {
 public:
  explicit StInputSide(VDBLanguageContext* context) : fState(VSQLProcessState::Get(context, true)) {
    if (fState && fState->fSpareInputs) {
      fSide = std::move(fState->fSpareInputs);
      fSide->Clear(true);
      fSide->SetOwner(context);
    } else {
      fSide = std::make_unique<VODBC_SQL_BindingsForExecute>(context);
    }
  }
  ~StInputSide() {
    if (fState && !fState->fSpareInputs) {
      fSide->Clear(true);
      fState->fSpareInputs = std::move(fSide);
    }
  }
  StInputSide(const StInputSide&) = delete;
  StInputSide& operator=(const StInputSide&) = delete;
  VODBC_SQL_BindingsForExecute& Get() { return *fSide; }

 private:
  VRefPtr<VSQLProcessState> fState;
  std::unique_ptr<VODBC_SQL_BindingsForExecute> fSide;
};

}  // namespace

VError ExecuteStatementLocally(const CommandCall& call, VSQLServer& server, sLONG8 session, sLONG index, sLONG kind,
                               const std::vector<VString>& inputs, const std::vector<VString>& outputs,
                               VString& message, const VSQLCompiledStatementInfo* compiled, const VString& latest) {
  VDBLanguageContext* context = LanguageOf(call);
  StInputSide side(context);
  VODBC_SQL_BindingsForExecute& in = side.Get();
  // Most statements give nothing back to the method: their output side is made only for outputs.
  std::optional<VODBC_SQL_BindingsForExecute> out;
  if (!outputs.empty() || kind == nexa::kSQLKindReplicate) out.emplace(context);
  VError err = nexa::VE_OK;
  if (!inputs.empty() && (err = CheckReferences(call, kind, inputs, in, -1, &message, compiled, false)) != nexa::VE_OK)
    return err;
  if (!outputs.empty() && (err = CheckReferences(call, kind, outputs, *out, -1, &message, compiled, true)) != nexa::VE_OK)
    return err;
  if (kind == nexa::kSQLKindReplicate && (err = CheckReplicateBindings(in, *out, !outputs.empty(), message)) != nexa::VE_OK)
    return err;
  if ((err = RunStatementRows(call, server, session, index, in, inputs, message, compiled)) != nexa::VE_OK) return err;
  // The result of the statement's last row. Without an input row (an empty array or selection)
  // it ran nothing: its targets get no row, and not the rows of the session's statement before.
  VRefPtr<nexa::VSQLResult> result = in.fResult;
  if (!result) result = VRefPtr<nexa::VSQLResult>::Adopt(new nexa::VSQLResult);
  RefreshWrittenRecords(call, result.Get());
  if (out && (err = DeliverOutputs(call, *out, outputs, result.Get())) != nexa::VE_OK) return err;
  return AssignLatestStamp(call, latest, result.Get(), message);
}

VError ExecuteImmediate(const CommandCall& call, VSQLServer& server, sLONG8 session, sLONG index,
                        const std::vector<VString>& inputs, sLONG& outCount, VString& message, sLONG& outStart,
                        sLONG& outEnd, const VSQLCompiledStatementInfo* compiled) {
  outCount = 0;
  VODBC_SQL_BindingsForExecute in(LanguageOf(call));
  VError err = CheckReferences(call, 0, inputs, in, -1, nullptr, compiled, false);
  if (err != nexa::VE_OK) {
    AppendLine(message, "Failed to validate EXECUTE IMMEDIATE parameter.");
    return err;
  }
  if (in.fArraySize >= 0) {
    AppendLine(message, "Array variable is not allowed as EXECUTE IMMEDIATE parameter.");
    return MakeSQLSError(nexa::kSQLSErr_ImmediateArray);
  }
  if (in.fInputTable > 0) {
    AppendLine(message, "Column reference is not allowed as EXECUTE IMMEDIATE parameter.");
    return MakeSQLSError(nexa::kSQLSErr_ImmediateColumn);
  }
  SQLValueList values;
  if ((err = ComputeInputValues(call, inputs, in, values, 0, compiled, false)) != nexa::VE_OK || values.empty()) {
    AppendLine(message, "Failed to calculate EXECUTE IMMEDIATE parameter.");
    return err != nexa::VE_OK ? err : MakeSQLSError(nexa::kSQLSErr_BadReference);
  }
  VString text;
  if (const auto* single = dynamic_cast<const nexa::VValueSingle*>(values.front().get())) single->GetString(text);
  err = server.ReplaceStatement(session, index, text, outCount, message, outStart, outEnd);
  return IsWarning(err) ? nexa::VE_OK : err;
}

void RunEmbeddedSQL(const CommandCall& call, const VString& text, bool star) {
  VDBLanguageContext* context = LanguageOf(call);
  if (star) PrepareSQLBlock(call);
  VRefPtr<VBeginEndSQLSession> session = GetBlockSQLSession(context);
  SetCallOK(call, true);
  if (nexa::CSQLQzConnection* remote = session ? session->GetRemoteConnection() : nullptr) {
    RunRemoteBlock(call, *remote, text);
    if (star) EndSQLBlock(call);
    return;
  }
  if (session && !session->GetSourceName().IsEmpty()) {
    // The block goes as written to the process's ODBC data source.
    const SQLPassThroughServices& services = GetSQLPassThroughServices();
    VString message;
    const VError err = services.run ? services.run(call, text, message) : MakeSQLSError(nexa::kSQLSErr_Unsupported);
    if (err != nexa::VE_OK)
      ReportBlockError(call, err, message.IsEmpty() ? VString("Failed to execute pass-through statement.") : message, -1,
                       star);
    else if (star)
      EndSQLBlock(call);
    return;
  }
  if (session && IsSQLSError(session->GetLastError(), nexa::kSQLSErr_NestedBlock)) {
    SetCallOK(call, false);
    return;
  }
  VRefPtr<VSQLServer> server = VSQLServer::RetainComponent();
  if (!server) {
    ReportBlockError(call, MakeSQLSError(nexa::kSQLSErr_NoSQLServer), VString("SQL Server is not available."), -1, star);
    return;
  }
  if (!session || !session->HasServerSession()) {
    sLONG8 id = -1;
    std::shared_ptr<nexa::VSQLStatementCache> cache;
    VSQLProcessState* state = VSQLProcessState::Get(context);
    if (state) {
      if (!state->fStatementCache) state->fStatementCache = std::make_shared<nexa::VSQLStatementCache>();
      cache = state->fStatementCache;
    }
    nexa::CDBQzBaseContext* engine = EngineContextOf(call);
    // The session the process's last block left open serves this block as a new one would; one
    // the server no longer has, or of another context, closes as it goes.
    if (!session && state && state->fSpareBlockSession) {
      VRefPtr<VBeginEndSQLSession> spare = std::move(state->fSpareBlockSession);
      if (server->ReuseSession(spare->GetSessionID(), engine, cache.get())) {
        session = spare;
        SetBlockSQLSession(context, session.Get());
      }
    }
    if (!session || !session->HasServerSession()) {
      VError err = server->CreateSession(engine, 0, id, false, cache);
      if (err != nexa::VE_OK) {
        ReportBlockError(call, err, VString("Failed to create SQL session"), -1, star);
        return;
      }
      if (!session) {
        session = VRefPtr<VBeginEndSQLSession>::Adopt(new VBeginEndSQLSession(id));
        SetBlockSQLSession(context, session.Get());
      } else {
        session->SetSessionID(id);
      }
    }
  }
  const sLONG8 id = session->GetSessionID();
  sLONG count = 0, start = -1, end = -1;
  VString message;
  // The statements are read in place; an EXECUTE IMMEDIATE gives the session a new list.
  std::shared_ptr<const std::vector<nexa::VSQLStatement>> statements;
  VError err = server->ParseText(id, text, count, message, start, end, &statements);
  if (err != nexa::VE_OK) {
    if (!IsWarning(err)) {
      ReportStatementError(call, err, message, "Parsing failed.", id, text, start, end, true);
      SetCallOK(call, false);
    }
    if (star) EndSQLBlock(call);
    return;
  }
  std::vector<std::unique_ptr<VSQLCompiledStatementInfo>> compiled;
  if (star) VSQLCompiledStatementInfo::LoadCompiledStatementInfos(call, compiled);
  size_t compiledIndex = 0;
  bool structureChanged = false;
  sLONG skip = 0;
  sLONG immediateChain = 0;
  bool fresh = true;
  const nexa::VSQLStatement* current = nullptr;
  for (sLONG i = 0; i < count && err == nexa::VE_OK; ++i) {
    if (!statements || i < 0 || size_t(i) >= statements->size()) {
      err = MakeSQLSError(nexa::kSQLSErr_NoStatement);
      break;
    }
    current = &(*statements)[size_t(i)];
    const sLONG kind = current->kind;
    const std::vector<VString>& inputs = current->inputs;
    const std::vector<VString>& outputs = current->outputs;
    const VSQLCompiledStatementInfo* info =
        fresh && compiledIndex < compiled.size() ? compiled[compiledIndex].get() : nullptr;
    message.Clear();
    if (kind == 0) {
      if (++immediateChain > kMaxImmediateChain) {
        message = "EXECUTE IMMEDIATE runs a text that runs EXECUTE IMMEDIATE again, too many times.";
        err = MakeSQLSError(nexa::kSQLSErr_Execution);
        break;
      }
      sLONG added = 0;
      if ((err = ExecuteImmediate(call, *server, id, i, inputs, added, message, start, end, info)) != nexa::VE_OK) break;
      statements = server->RetainStatements(id);
      current = nullptr;
      count += added - 1;
      skip += added - 1;
      fresh = false;
      --i;
      continue;
    }
    start = end = -1;
    immediateChain = 0;
    if (kind == nexa::kSQLKindStructure) structureChanged = true;
    if ((err = ExecuteStatementLocally(call, *server, id, i, kind, inputs, outputs, message, info,
                                       current->latestOutput)) != nexa::VE_OK)
      break;
    if (skip > 0) {
      --skip;
    } else {
      ++compiledIndex;
      fresh = true;
    }
  }
  if (err != nexa::VE_OK) {
    const bool parse = IsSQLSError(err, nexa::kSQLSErr_Parse);
    ReportStatementError(call, err, message, parse ? "Parsing failed." : "Execution failed.", id,
                         !current || current->text.IsEmpty() ? text : current->text, start, end, true);
    SetCallOK(call, false);
  }
  if (structureChanged) CheckForStructureUpdateAfterChange();
  if (star) EndSQLBlock(call);
}

void RunQueryBySQL(const CommandCall& call, sLONG table, const VString& condition) {
  VDBLanguageContext* context = LanguageOf(call);
  SetCallOK(call, true);
  VString message;
  auto fail = [&](VError err, const char* fallback) {
    if (message.IsEmpty()) message = VString(fallback);
    ReportSQLErrorMessage(call.block, err, message);
    CheckSQLErrors(call.block);
    SetCallOK(call, false);
  };
  VRefPtr<VSQLServer> server = VSQLServer::RetainComponent();
  if (!server) return fail(MakeSQLSError(nexa::kSQLSErr_NoSQLServer), "SQL Server is not available.");
  if (table < 1) return fail(MakeSQLSError(nexa::kSQLSErr_NoTableReference), "Failed to get table reference.");
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* tableContext = base ? base->GetTableContextByNumber(table, true) : nullptr;
  nexa::CDBQzBaseContext* engine = base ? base->GetEngineContext() : nullptr;
  if (!tableContext || !engine) return fail(MakeSQLSError(nexa::kSQLSErr_NoTableContext), "Failed to get table context.");
  VRefPtr<nexa::CDBQzTable> engineTable = engine->GetBase() ? engine->GetBase()->RetainTable(table) : nullptr;
  if (!engineTable) return fail(MakeSQLSError(nexa::kSQLSErr_NoSuchTable), "Failed to get DBQZ table.");

  // The table's name is quoted: whatever it holds, it stays one identifier.
  VString statement("SELECT * FROM ");
  statement.AppendString(VString(nexa::QuoteSQLIdentifier(engineTable->GetName()).c_str())).AppendCString(" ");
  VString where = condition;
  where.RemoveWhiteSpaces();
  if (!where.IsEmpty()) statement.AppendCString("WHERE ").AppendString(where);

  SetQuerySQLSession(context, nullptr);
  sLONG8 id = -1;
  VError err = server->CreateSession(engine, 0, id);
  if (err != nexa::VE_OK) return fail(err, "Failed to create SQL session.");
  auto session = VRefPtr<VBeginEndSQLSession>::Adopt(new VBeginEndSQLSession(id));
  SetQuerySQLSession(context, session.Get());
  auto finish = [&](VError error, const char* fallback) {
    if (error != nexa::VE_OK) fail(error, fallback);
    server->CloseSession(id);
    session->SetSessionID(VBeginEndSQLSession::kNoSession);
    SetQuerySQLSession(context, nullptr);
  };

  sLONG count = 0, start = -1, end = -1;
  err = server->ParseText(id, statement, count, message, start, end);
  if (err != nexa::VE_OK) return finish(err, "Parsing failed.");
  sLONG kind = 0;
  std::vector<VString> inputs, outputs;
  if (count != 1) return finish(MakeSQLSError(nexa::kSQLSErr_StatementCount), "Parsing failed.");
  if ((err = server->GetStatement(id, 0, kind, inputs, outputs)) != nexa::VE_OK) return finish(err, "Parsing failed.");
  if (kind != 6 || !outputs.empty()) return finish(MakeSQLSError(nexa::kSQLSErr_Outputs), "Parsing failed.");
  VODBC_SQL_BindingsForExecute in(context);
  if ((err = CheckReferences(call, kind, inputs, in, -1, &message, nullptr, false)) != nexa::VE_OK)
    return finish(err, "Input parameter validation failed.");
  if (in.fArraySize >= 0 || in.fInputTable != -1) {
    message = "Columns and arrays as parameters are not allowed.";
    return finish(MakeSQLSError(nexa::kSQLSErr_MixedBindings), "");
  }
  if ((err = RunStatementRows(call, *server, id, 0, in, inputs, message, nullptr)) != nexa::VE_OK)
    return finish(err, "Failed to execute statement.");
  VRefPtr<nexa::CDBQzSelection> selection = server->RetainSelection(id, table);
  if (!selection) return finish(MakeSQLSError(nexa::kSQLSErr_NotASelection), "Result is not a selection.");
  tableContext->SetCurrentSelection(selection.Get());
  if (selection->Count() > 0)
    tableContext->GotoSelectedRecord(0, 0);
  else
    tableContext->UnloadRecord(false);
  finish(nexa::VE_OK, "");
}
