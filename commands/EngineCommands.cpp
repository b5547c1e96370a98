// Requests passed to the database engine, the external storage of field values, the SQL export
// of records and the database information objects.
#include <sqlite3.h>

#include <filesystem>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/DocumentParameters.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "maintenance/SQLDataExport.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/DBQzSQLite.h"
#include "runtime/QzFileDialog.h"
#include "runtime/VQzLegacyGlobals.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr uint8_t kObjectType = 38;

CDBQzBaseContext* EngineContext(const CommandCall& call) {
  VDBBaseContext* base = GetCallBaseContext(call);
  return base ? base->GetEngineContext() : nullptr;
}

void SetObjectResult(CommandCall& call, VJSONObject* object) {
  ValueCell cell{};
  InitValueCell(VT_OBJECT, 0, &cell);
  cell.u.object = object;  // the cell owns the reference
  SetValueResult(call, &cell, kObjectType);
}

VJSONValue Number(sLONG8 value) { return VJSONValue(value); }

sLONG8 PragmaNumber(DBQzConnection& connection, const char* pragma) {
  VError err = VE_OK;
  sqlite3_stmt* stmt = connection.PrepareUncached(std::string("PRAGMA ") + pragma, err);
  StStatementFinalize finalize(stmt);
  return stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
}

sLONG8 CountRows(DBQzConnection& connection, sLONG table) {
  VError err = VE_OK;
  sqlite3_stmt* stmt = connection.PrepareUncached("SELECT count(*) FROM " + DataTableName(table), err);
  StStatementFinalize finalize(stmt);
  return stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
}

// The database as the engine sees it: its files, the storage of the data file and, per table,
// the records; counts are of what the context's connection sees (its own transaction included).
VJSONObject* NewDatabaseInformation(CDBQzBase& engine, CDBQzBaseContext* context) {
  auto* info = new VJSONObject;
  info->SetProperty(VString("engine"), VJSONValue("SQLite"));
  info->SetProperty(VString("engineVersion"), VJSONValue(sqlite3_libversion()));
  info->SetProperty(VString("structureFile"), VJSONValue(engine.GetStructurePath().c_str()));
  info->SetProperty(VString("dataFile"), VJSONValue(engine.GetDataPath().c_str()));
  info->SetProperty(VString("journalFile"), VJSONValue(engine.GetJournalPath().c_str()));
  info->SetProperty(VString("dataWritable"), VJSONValue(engine.IsDataWritable()));
  info->SetProperty(VString("indexCount"), Number(sLONG8(engine.GetIndexes().size())));
  VError err = VE_OK;
  DBQzConnection* connection = context && engine.HasDataFile() ? context->GetConnection(err) : nullptr;
  if (connection) {
    const sLONG8 pageSize = PragmaNumber(*connection, "page_size"), pages = PragmaNumber(*connection, "page_count");
    info->SetProperty(VString("pageSize"), Number(pageSize));
    info->SetProperty(VString("pageCount"), Number(pages));
    info->SetProperty(VString("freePageCount"), Number(PragmaNumber(*connection, "freelist_count")));
    info->SetProperty(VString("dataFileSize"), Number(pageSize * pages));
  }
  auto* tables = new VJSONArray;
  for (sLONG n = 1; n <= engine.CountTables(); ++n) {
    VRefPtr<CDBQzTable> table = engine.RetainTable(n);
    if (!table || table->IsDeleted()) continue;
    auto* entry = new VJSONObject;
    entry->SetProperty(VString("number"), Number(n));
    entry->SetProperty(VString("name"), VJSONValue(table->GetName()));
    entry->SetProperty(VString("records"), Number(connection ? CountRows(*connection, n) : 0));
    entry->SetProperty(VString("indexes"), Number(sLONG8(table->GetIndexes().size())));
    tables->Push(VJSONValue(entry));
    entry->Release();
  }
  info->SetProperty(VString("tables"), VJSONValue(tables));
  tables->Release();
  return info;
}

// The field of parameter 1 and its value's record in the current record of its table; false
// (an error raised) when there is none.
bool ReadFieldOfCurrentRecord(CommandCall& call, VDBRecord** outRecord, sLONG* outField) {
  VDBQzTableProxy* proxy = nullptr;
  if (!ReadFieldReferenceParameter(call, 1, &proxy, outField, true) || !proxy) return false;
  VDBBaseContext* base = GetCallBaseContext(call);
  VDBTableContext* table = base ? base->GetTableContext(proxy, true) : nullptr;
  *outRecord = table ? table->GetCurrentRecord() : nullptr;
  return true;
}

// The folder of an export: a dialog for an empty text (false when cancelled), else the path.
bool ReadExportFolder(CommandCall& call, sLONG n, std::string& outFolder) {
  VString text;
  GetTextParameter(call, n, text);
  if (GetPendingLanguageErrorCode() != 0) return false;
  VFilePath folder;
  if (text.IsEmpty()) {
    if (!ShowFolderDialog(VFilePath(), VString(), folder, 0)) return false;
  } else if (!ResolvePath(call, text, folder)) {
    folder = VFilePath(text);
  }
  outFolder = folder.GetPosixPathUTF8();
  while (outFolder.size() > 1 && outFolder.back() == '/') outFolder.pop_back();
  return !outFolder.empty();
}

// Count, size in kilobytes and limit, in turn from parameter n on.
SQLExportOptions ReadExportOptions(CommandCall& call, sLONG n) {
  SQLExportOptions options;
  sLONG value = 0;
  if (call.parameterCount >= n && TryGetLongParameter(call, n, &value)) options.count = value;
  if (call.parameterCount >= n + 1 && TryGetLongParameter(call, n + 1, &value)) options.size = sLONG8(value) * 1024;
  if (call.parameterCount >= n + 2 && TryGetLongParameter(call, n + 2, &value)) options.limit = value;
  return options;
}

void RunExport(CommandCall& call, const std::string& folder, sLONG table, const std::vector<sLONG>* records) {
  CDBQzBaseContext* context = EngineContext(call);
  SetDocumentVariable(call, VString(folder.c_str()));
  if (!context) return SetOKVariable(call, false);
  StProgressActivity activity(VString("Exporting as SQL"));
  SQLDataExport exporter(*context, folder, ReadExportOptions(call, table > 0 ? 3 : 2));
  exporter.SetActivity(activity.GetActivity());
  const VError err = table > 0 ? exporter.ExportTable(table, records) : exporter.ExportDatabase();
  SetOKVariable(call, err == VE_OK);
}

}  // namespace

// External data path: this engine keeps every value in the data file, so no value has one.
void Command_1133(CommandCall& call, sLONG) {
  VDBRecord* record = nullptr;
  sLONG field = 0;
  if (!ReadFieldOfCurrentRecord(call, &record, &field)) return;
  SetTextResult(call, VString());
}

// Set external storage: 0 (or an empty path) keeps the value in the data file, which is where
// this engine keeps every value; a file path or 1 (a file the engine names) asks for storage
// outside that the engine does not have, so OK is 0 and the value stays where it is.
void Command_1134(CommandCall& call, sLONG) {
  VDBRecord* record = nullptr;
  sLONG field = 0;
  if (!ReadFieldOfCurrentRecord(call, &record, &field)) return;
  bool inside = false;
  if (IsNumericParameter(call, 2)) {
    const sLONG value = GetLongParameter(call, 2);
    if (value != 0 && value != 1) return RaiseCallError(48, call);
    inside = value == 0;
  } else {
    VString text;
    GetTextParameter(call, 2, text);
    if (GetPendingLanguageErrorCode() != 0) return;
    VFilePath path;
    if (!text.IsEmpty() && !ResolvePath(call, text, path)) path = VFilePath(text);
    std::error_code ec;
    if (!text.IsEmpty() && fs::is_directory(path.GetPosixPathUTF8(), ec))
      return RaiseCallErrorWithText(-37, call, text);
    inside = text.IsEmpty();
  }
  if (inside && record) record->TouchField(field);
  SetOKVariable(call, inside && record != nullptr);
}

// Reload external data: no value lives outside the data file, so there is nothing to reload.
void Command_1135(CommandCall& call, sLONG) {
  VDBRecord* record = nullptr;
  sLONG field = 0;
  if (!ReadFieldOfCurrentRecord(call, &record, &field)) return;
  SetOKVariable(call, false);
}

// Engine database command, engine file pair, engine command and the engine context's switch:
// requests for the engine's own diagnostics, which this engine does not take. OK 0 says so.
void Command_1126(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  SetOKVariable(call, false);
}

void Command_1128(CommandCall& call, sLONG) {
  VString first, second;
  GetTextParameter(call, 1, first);
  GetTextParameter(call, 2, second);
  SetOKVariable(call, false);
}

void Command_933(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  SetOKVariable(call, false);
}

void Command_1044(CommandCall& call, sLONG) {
  GetBooleanParameter(call, 1);
  SetOKVariable(call, false);
}

// Engine context information and details: the context has no numbered entries to tell.
void Command_1045(CommandCall& call, sLONG) {
  GetLongParameter(call, 1);
  SetTextResult(call, VString());
  SetOKVariable(call, false);
}

void Command_1046(CommandCall& call, sLONG) { Command_1045(call, 0); }

// Database information: the calling process's database as its engine sees it.
void Command_1308(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  CDBQzBaseContext* context = base ? base->GetEngineContext() : nullptr;
  CDBQzBase* engine = context ? context->GetBase() : nullptr;
  SetObjectResult(call, engine ? NewDatabaseInformation(*engine, context) : new VJSONObject);
}

// Process database information: the database information with the process's own state.
void Command_1309(CommandCall& call, sLONG) {
  CDBQzBaseContext* context = EngineContext(call);
  CDBQzBase* engine = context ? context->GetBase() : nullptr;
  VJSONObject* info = engine ? NewDatabaseInformation(*engine, context) : new VJSONObject;
  if (context) {
    info->SetProperty(VString("transactionLevel"), Number(context->GetTransactionLevel()));
    VError err = VE_OK;
    DBQzConnection* connection = engine && engine->HasDataFile() ? context->GetConnection(err) : nullptr;
    info->SetProperty(VString("inTransaction"), VJSONValue(connection && connection->InTransaction()));
  }
  SetObjectResult(call, info);
}

// Export table as SQL: the table's current selection, in its order.
void Command_1064(CommandCall& call, sLONG) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
  if (GetPendingLanguageErrorCode() != 0 || table <= 0) return;
  std::string folder;
  if (!ReadExportFolder(call, 2, folder)) return SetOKVariable(call, false);
  VDBBaseContext* base = GetCallBaseContext(call);
  VDBTableContext* tableContext = base ? base->GetTableContextByNumber(table, true) : nullptr;
  CDBQzSelection* selection = tableContext ? tableContext->GetCurrentSelection() : nullptr;
  std::vector<sLONG> records = selection ? selection->GetRecords() : std::vector<sLONG>();
  RunExport(call, folder, table, &records);
}

// Export database as SQL: every table, all records.
void Command_1065(CommandCall& call, sLONG) {
  std::string folder;
  if (!ReadExportFolder(call, 1, folder)) return SetOKVariable(call, false);
  RunExport(call, folder, 0, nullptr);
}
