#include "platform/components/sqls/VSQLCatalog.h"

#include <sqlite3.h>

#include <cstring>

#include "platform/components/sqls/SQLTokenizer.h"
#include "platform/components/sqls/SQLValueText.h"
#include "platform/components/sqls/VSQLMethodCall.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/storex/DBQzUUID.h"
#include "platform/storex/DBQzValue.h"

namespace nexa {

namespace {

bool SameIdentifier(const std::string& a, const char* b) { return sqlite3_stricmp(a.c_str(), b) == 0; }

void DateFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER) {
    sqlite3_result_value(context, argv[0]);
    return;
  }
  const sLONG8 packed = sqlite3_value_int64(argv[0]);
  if (packed == 0) {
    sqlite3_result_null(context);
    return;
  }
  sqlite3_result_text(context, SQLDateText(DBQzDate::Unpack(packed)).c_str(), -1, SQLITE_TRANSIENT);
}

void TimeFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER) {
    sqlite3_result_value(context, argv[0]);
    return;
  }
  sqlite3_result_text(context, SQLTimeText(sqlite3_value_int64(argv[0])).c_str(), -1, SQLITE_TRANSIENT);
}

void UUIDFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) != SQLITE_BLOB || sqlite3_value_bytes(argv[0]) != 16) {
    sqlite3_result_value(context, argv[0]);
    return;
  }
  DBQzUUID id;
  id.FromBytes(sqlite3_value_blob(argv[0]));
  sqlite3_result_text(context, id.ToText().c_str(), -1, SQLITE_TRANSIENT);
}

std::string ColumnExpression(const CDBQzField& field, bool caseSensitive) {
  const std::string column = DataColumnName(field.GetNumber());
  switch (field.GetKind()) {
    case DB_TIME: return "qz_sql_date(" + column + ")";
    case DB_DURATION: return "qz_sql_time(" + column + ")";
    case DB_UUID: return "qz_sql_uuid(" + column + ")";
    case DB_STRING:
    case DB_TEXT: return caseSensitive ? column : column + " COLLATE qz";
    default: return column;
  }
}

VError ExecOn(sqlite3* db, const std::string& sql) {
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? VE_OK : DBQzErrorFromSQLite(rc);
}

}  // namespace

bool IsReservedSQLTableName(const std::string& name) {
  if (sqlite3_strnicmp(name.c_str(), "sqlite_", 7) == 0 || sqlite3_strnicmp(name.c_str(), "qz_", 3) == 0) return true;
  if (name.size() < 2 || (name[0] != 't' && name[0] != 'T')) return false;
  for (size_t i = 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

std::string VSQLCatalog::MakeKey(const CDBQzBase& base, bool caseSensitive) {
  return base.GetUUID().ToText() + ":" + std::to_string(base.GetStructureStamp()) + (caseSensitive ? ":cs" : ":ci");
}

std::shared_ptr<const VSQLCatalog> VSQLCatalog::Make(const CDBQzBase& base, bool caseSensitive) {
  auto catalog = std::make_shared<VSQLCatalog>();
  catalog->fKey = MakeKey(base, caseSensitive);
  for (sLONG n = 1; n <= base.CountTables(); ++n) {
    VRefPtr<CDBQzTable> table = base.RetainTable(n);
    if (!table || table->IsDeleted()) continue;
    Table entry{table->GetName().ToUTF8(), n, {}};
    // A table outside the default schema names its schema in its extra properties.
    if (VRefPtr<DBQzBag> extra = table->RetainExtraProperties()) {
      sLONG schema = 0;
      if (extra->GetLong("schema_id", schema) && schema > 0) entry.schema = schema;
    }
    if (IsReservedSQLTableName(entry.name) || catalog->FindTable(entry.name)) continue;
    for (sLONG f = 1; f <= table->CountFields(); ++f) {
      VRefPtr<CDBQzField> field = table->RetainField(f);
      if (!field || field->GetKind() == DB_SUBTABLE || field->GetKind() == DB_SUBTABLE_KEY) continue;
      Column column{field->GetName().ToUTF8(), f, field->GetKind(), ColumnExpression(*field, caseSensitive)};
      if (FindColumn(entry, column.name) || SameIdentifier(column.name, kRecordColumn)) continue;
      entry.columns.push_back(std::move(column));
    }
    if (!entry.columns.empty()) catalog->fTables.push_back(std::move(entry));
  }
  return catalog;
}

std::shared_ptr<const VSQLCatalog> VSQLCatalog::FromTables(std::vector<Table> tables) {
  auto catalog = std::make_shared<VSQLCatalog>();
  catalog->fKey = "described";
  for (Table& table : tables) {
    if (IsReservedSQLTableName(table.name) || catalog->FindTable(table.name) || table.columns.empty()) continue;
    for (Column& column : table.columns)
      if (column.expression.empty()) column.expression = DataColumnName(column.field);
    catalog->fTables.push_back(std::move(table));
  }
  return catalog;
}

const VSQLCatalog::Table* VSQLCatalog::FindTable(const std::string& name) const {
  for (const Table& table : fTables)
    if (SameIdentifier(table.name, name.c_str())) return &table;
  return nullptr;
}

const VSQLCatalog::Table* VSQLCatalog::GetTable(sLONG number) const {
  for (const Table& table : fTables)
    if (table.number == number) return &table;
  return nullptr;
}

const VSQLCatalog::Column* VSQLCatalog::FindColumn(const Table& table, const std::string& name) {
  for (const Column& column : table.columns)
    if (SameIdentifier(column.name, name.c_str())) return &column;
  return nullptr;
}

std::string VSQLCatalog::RowSource(const Table& table) {
  std::string sql = "SELECT rn";
  for (const Column& column : table.columns) sql += ", " + column.expression;
  return sql + " FROM main." + DataTableName(table.number);
}

std::string VSQLCatalog::RecordCTE(const Table& table) {
  std::string sql = QuoteSQLIdentifier(table.name) + "(" + kRecordColumn;
  for (const Column& column : table.columns) sql += ", " + QuoteSQLIdentifier(column.name);
  return sql + ") AS (" + RowSource(table) + ")";
}

VError VSQLCatalog::InstallViews(sqlite3* db) const {
  sqlite3_stmt* stmt = nullptr;
  bool current = false;
  if (sqlite3_prepare_v2(db, "SELECT key FROM temp.qz_sql_catalog", -1, &stmt, nullptr) == SQLITE_OK) {
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      current = key && fKey == key;
    }
  }
  sqlite3_finalize(stmt);
  if (current) return VE_OK;

  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  sqlite3_create_function_v2(db, "qz_sql_date", 1, flags, nullptr, DateFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "qz_sql_time", 1, flags, nullptr, TimeFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "qz_sql_uuid", 1, flags, nullptr, UUIDFunction, nullptr, nullptr, nullptr);
  InstallSQLMethodCall(db);

  std::vector<std::string> old;
  if (sqlite3_prepare_v2(db, "SELECT name FROM temp.sqlite_master WHERE type = 'view'", -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) old.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  sqlite3_finalize(stmt);
  std::string sql;
  for (const std::string& name : old) sql += "DROP VIEW IF EXISTS temp." + QuoteSQLIdentifier(name) + ";";
  sql += "CREATE TEMP TABLE IF NOT EXISTS qz_sql_catalog(key TEXT); DELETE FROM temp.qz_sql_catalog;";
  for (const Table& table : fTables) {
    sql += "CREATE TEMP VIEW " + QuoteSQLIdentifier(table.name) + "(";
    std::string select = "SELECT ";
    for (size_t i = 0; i < table.columns.size(); ++i) {
      sql += (i ? ", " : "") + QuoteSQLIdentifier(table.columns[i].name);
      select += (i ? ", " : "") + table.columns[i].expression;
    }
    sql += ") AS " + select + " FROM main." + DataTableName(table.number) + ";";
  }
  VError err = ExecOn(db, sql);
  if (err != VE_OK) return err;
  stmt = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO temp.qz_sql_catalog(key) VALUES(?1)", -1, &stmt, nullptr) != SQLITE_OK)
    return MakeDBError(kDBErr_Internal);
  sqlite3_bind_text(stmt, 1, fKey.c_str(), int(fKey.size()), SQLITE_STATIC);
  int rc = sqlite3_step(stmt);
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? VE_OK : DBQzErrorFromSQLite(rc);
}

bool VSQLCatalog::IsTableReadAllowed(const char* table, const char* column, const char* view) const {
  if (!table || (table[0] != 't' && table[0] != 'T') || !table[1]) return false;
  sLONG number = 0;
  for (const char* p = table + 1; *p; ++p) {
    if (*p < '0' || *p > '9' || number > 100000) return false;
    number = number * 10 + (*p - '0');
  }
  const Table* entry = GetTable(number);
  if (!entry) return false;
  // SQLite asks for no column at all when a query only counts rows: that reads no value.
  if (column && !*column) return true;
  return view && SameIdentifier(entry->name, view);
}

}  // namespace nexa
