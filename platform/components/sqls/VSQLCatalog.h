#pragma once
// The application's tables and fields as SQL sees them. Each table is a temporary view named
// after the table, whose columns are named after its fields, over the data file's t<N> table
// and its f<N> columns, on the connection of the engine context that runs the statement, so
// that SQL reads what that context sees, its uncommitted changes included. Dates read as ISO
// texts ("2024-03-01", null for the empty date), times as "hh:mm:ss", UUIDs as hexadecimal
// texts; the other kinds read as they are stored. Tables whose names SQLite or the engine keep
// for themselves (t12, qz_..., sqlite_...) have no view.
#include <memory>
#include <string>
#include <vector>

#include "platform/storex/DBQzTypes.h"
#include "platform/fundus/VString.h"

struct sqlite3;

namespace nexa {

class CDBQzBase;

class VSQLCatalog {
 public:
  struct Column {
    std::string name;        // the field's name, UTF-8
    sLONG field;
    DBQzFieldKind kind;
    std::string expression;  // over the data table's columns
  };
  struct Table {
    std::string name;
    sLONG number;
    std::vector<Column> columns;
    sLONG schema = kDefaultSchema;  // the SQL schema the table belongs to
  };
  static constexpr sLONG kDefaultSchema = 1;

  // caseSensitive: texts compare code unit by code unit; otherwise with the engine's collation,
  // which ignores case and diacritics.
  static std::shared_ptr<const VSQLCatalog> Make(const CDBQzBase& base, bool caseSensitive);
  // From a description of the tables; columns without an expression read their field as stored.
  static std::shared_ptr<const VSQLCatalog> FromTables(std::vector<Table> tables);

  // What the views depend on: the base, its structure stamp and the comparison mode.
  static std::string MakeKey(const CDBQzBase& base, bool caseSensitive);
  const std::string& GetKey() const { return fKey; }

  const std::vector<Table>& GetTables() const { return fTables; }
  // By name, ASCII letters compared without case as SQLite compares identifiers.
  const Table* FindTable(const std::string& name) const;
  const Table* GetTable(sLONG number) const;
  static const Column* FindColumn(const Table& table, const std::string& name);

  // "SELECT rn, <columns> FROM main.t<N>": the table's rows with their record numbers first.
  static std::string RowSource(const Table& table);
  // The same as a common table expression named after the table, its first column "__qz_rn".
  static std::string RecordCTE(const Table& table);
  static constexpr const char* kRecordColumn = "__qz_rn";

  // Makes the views on the connection unless they are there for this catalog already.
  VError InstallViews(sqlite3* db) const;
  // Whether SQL may read a column of main.t<N> for `view`: only through the view (or a common
  // table expression) named after table N.
  bool IsTableReadAllowed(const char* table, const char* column, const char* view) const;

 private:
  std::vector<Table> fTables;
  std::string fKey;  // the structure stamp and the comparison mode the views were made for
};

// Whether SQLite or the engine keeps the name for itself.
bool IsReservedSQLTableName(const std::string& name);

}  // namespace nexa
