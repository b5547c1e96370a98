#include <cstring>
#include <filesystem>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/DBQzSQLite.h"
#include "runtime/VQzLegacyGlobals.h"

using namespace nexa;

namespace {

CDBQzBase* HostEngine() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  return database ? database->GetEngineDatabase() : nullptr;
}

// The indexes whose first field is the field, in the structure's order.
std::vector<VRefPtr<CDBQzIndex>> IndexesOfField(CDBQzBase& engine, sLONG table, sLONG field) {
  std::vector<VRefPtr<CDBQzIndex>> out;
  for (const auto& index : engine.GetIndexes())
    if (!index->GetFields().empty() && index->GetFields().front() == std::make_pair(table, field)) out.push_back(index);
  return out;
}

VError CreateFieldIndex(CDBQzBase& engine, sLONG table, sLONG field, bool keywords, sLONG kind) {
  VRefPtr<CDBQzTable> t = engine.RetainTable(table);
  VRefPtr<CDBQzField> f = t ? t->RetainField(field) : nullptr;
  if (!f) return MakeDBError(kDBErr_NoSuchField);
  DBQzIndexDefinition def;
  def.name = t->GetName();
  def.name.AppendCString(".").AppendString(f->GetName());
  def.kind = VString(keywords ? "keywords" : "regular");
  def.type = keywords ? 0 : kind;
  def.unique = f->IsUnique();
  def.fields = {{table, field}};
  return engine.CreateIndex(def, nullptr);
}

VError DropFieldIndexes(CDBQzBase& engine, sLONG table, sLONG field, bool keywords) {
  VError err = VE_OK;
  for (const auto& index : IndexesOfField(engine, table, field))
    if ((index->GetKind() == VString("keywords")) == keywords && index->GetFields().size() == 1)
      if (VError e = engine.DeleteIndex(index->GetUUID(), nullptr); e != VE_OK) err = e;
  return err;
}

}  // namespace

// Journal file path: the full path of the journal the data file writes; OK when there is one.
void Command_928(CommandCall& call, sLONG) {
  CDBQzBase* engine = HostEngine();
  const std::string path = engine ? engine->GetJournalPath() : std::string();
  SetTextResult(call, VString(path.c_str()));
  SetOKVariable(call, !path.empty());
}

// Flush buffers: what the engine holds goes to the files.
void Command_297(CommandCall&, sLONG) {
  if (CDBQzBase* engine = HostEngine()) engine->Flush();
}

// Set index: builds (true, or a kind: -1 keywords, 0 the default 7) or drops the field's index.
// The engine builds an index before it answers, so "*" (do not wait) changes nothing.
void Command_344(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, true)) return;
  bool build = true, keywords = false;
  sLONG kind = 7;
  if (IsNumericParameter(call, 2)) {
    sLONG value = GetLongParameter(call, 2);
    if (value < -1) return SetOKVariable(call, false);
    keywords = value == -1;
    if (value > 0) kind = value;
  } else {
    build = GetBooleanParameter(call, 2);
  }
  CDBQzBase* engine = HostEngine();
  if (!engine || !proxy) return SetOKVariable(call, false);
  const sLONG table = proxy->GetTableNumber();
  VError err = build ? (IndexesOfField(*engine, table, field).empty() ? CreateFieldIndex(*engine, table, field, keywords, kind) : VE_OK)
                     : DropFieldIndexes(*engine, table, field, false);
  SetOKVariable(call, err == VE_OK);
}

// Create index: of the kind (-1 keywords, on one field only; 0 the default 7) on the fields the
// pointers designate, in array order. The engine builds an index before it answers, so "*" (do
// not wait) changes nothing.
void Command_966(CommandCall& call, sLONG) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
  if (GetPendingLanguageErrorCode() != 0) return;
  ValueCell pointers{};
  CopyParameterValue(call, 2, &pointers);
  const bool isArray = pointers.type == VT_ARRAY_POINTER;
  std::vector<std::pair<sLONG, sLONG>> fields;
  bool allFields = isArray;
  for (sLONG i = 1; isArray && i <= GetArrayValueCount(&pointers); ++i) {
    ValueCell pointer{};
    bool owned = false;
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = 0;
    VariableReference reference{};
    if (GetArrayElementCell(&pointers, i, -1, &pointer, &owned) == 0 && pointer.type == VT_POINTER && pointer.u.pointer)
      std::memcpy(&reference, *pointer.u.pointer, sizeof reference);
    if (ResolveFieldPointer(call, reference, &proxy, &field) && proxy && field > 0)
      fields.emplace_back(proxy->GetTableNumber(), field);
    else
      allFields = false;
    if (owned) ClearValueCell(&pointer);
  }
  ClearValueCell(&pointers);
  if (!isArray) RaiseCallError(kCmdErrNotAPointerArray, call);
  const sLONG kind = GetLongParameter(call, 3);
  VString name;
  GetTextParameter(call, 4, name);
  CDBQzBase* engine = HostEngine();
  const size_t count = fields.size();
  const bool shapeOK = kind == -1 ? count == 1 : kind >= 0 && count >= 1;
  if (GetPendingLanguageErrorCode() != 0 || !engine || table <= 0 || !allFields || !shapeOK)
    return SetOKVariable(call, false);
  VRefPtr<CDBQzTable> t = engine->RetainTable(fields.front().first);
  VRefPtr<CDBQzField> first = t ? t->RetainField(fields.front().second) : nullptr;
  if (!first) return SetOKVariable(call, false);
  DBQzIndexDefinition def;
  def.name = name;
  def.kind = VString(kind == -1 ? "keywords" : "regular");
  def.type = kind == -1 ? 0 : kind == 0 ? 7 : kind;
  def.unique = count == 1 && first->IsUnique();
  def.fields = fields;
  SetOKVariable(call, engine->CreateIndex(def, nullptr) == VE_OK);
}

// Drop table cache: the engine keeps no objects of a table aside, so there is nothing to let go.
void Command_1294(CommandCall& call, sLONG) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
}

// Delete index: by its name, or the indexes of a field (its index, then its keyword index).
void Command_967(CommandCall& call, sLONG) {
  CDBQzBase* engine = HostEngine();
  if (!engine) return SetOKVariable(call, false);
  if (IsTextParameter(call, 1)) {
    VString name;
    GetTextParameter(call, 1, name);
    for (const auto& index : engine->GetIndexes())
      if (index->GetName() == name) return SetOKVariable(call, engine->DeleteIndex(index->GetUUID(), nullptr) == VE_OK);
    return SetOKVariable(call, false);
  }
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  if (!ReadFieldReferenceParameter(call, 1, &proxy, &field, true) || !proxy) return SetOKVariable(call, false);
  const bool plain = DropFieldIndexes(*engine, proxy->GetTableNumber(), field, false) == VE_OK;
  const bool words = DropFieldIndexes(*engine, proxy->GetTableNumber(), field, true) == VE_OK;
  SetOKVariable(call, plain && words);
}

// Data file index list: the names of the data file's indexes, in the engine's order.
void Command_1125(CommandCall& call, sLONG) {
  std::vector<VString> names;
  if (CDBQzBase* engine = HostEngine())
    for (const auto& index : engine->GetIndexes()) names.push_back(index->GetName());
  SetTextArrayParameter(call, 1, names);
}

// Table fragmentation: of the bytes of the table's pages, the share that holds nothing, in
// percent; 0 for a table without records.
void Command_1127(CommandCall& call, sLONG) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
  CDBQzBase* engine = HostEngine();
  double percent = 0;
  DBQzConnection connection;
  if (engine && table > 0 && engine->HasDataFile() && connection.Open(engine->GetDataPath(), SQLITE_OPEN_READONLY) == VE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const std::string name = DataTableName(table);
    const std::string sql = "SELECT (SELECT count(*) FROM " + name + "), sum(pgsize), sum(unused) FROM dbstat WHERE name = '" +
                            name + "'";
    if (sqlite3_prepare_v2(connection.Get(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      const sLONG8 records = sqlite3_column_int64(stmt, 0), bytes = sqlite3_column_int64(stmt, 1),
                   unused = sqlite3_column_int64(stmt, 2);
      if (records > 0 && bytes > 0) percent = double(unused) / double(bytes) * 100.0;
    }
    sqlite3_finalize(stmt);
  }
  SetRealResult(call, percent);
}
