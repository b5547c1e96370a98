#include "platform/components/sqls/VSQLExecutor.h"
#include "platform/components/sqls/VSQLStatementCache.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLTokenizer.h"
#include "platform/components/sqls/SQLValueText.h"
#include "platform/components/sqls/VSQLMethodCall.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VDuration.h"
#include "platform/fundus/VTime.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/storex/DBQzUUID.h"
#include "platform/storex/DBQzValue.h"

namespace nexa {

namespace {

int AuthorizerCallback(void* self, int action, const char* a, const char* b, const char* database, const char* view) {
  return static_cast<const VSQLExecutor*>(self)->Authorize(action, a, b, database, view);
}

// Sets the authorizer for the prepares of one statement and removes it afterwards, so that the
// engine's own statements on the connection are never checked.
class StAuthorizer {
 public:
  StAuthorizer(sqlite3* db, const VSQLExecutor* executor) : fDB(db) {
    sqlite3_set_authorizer(db, AuthorizerCallback, const_cast<VSQLExecutor*>(executor));
  }
  ~StAuthorizer() { sqlite3_set_authorizer(fDB, nullptr, nullptr); }

 private:
  sqlite3* fDB;
};

class StFinalize {
 public:
  explicit StFinalize(sqlite3_stmt* stmt) : fStmt(stmt) {}
  ~StFinalize() { sqlite3_finalize(fStmt); }

 private:
  sqlite3_stmt* fStmt;
};

// A statement of the cache is reset at the end of its use, so that it holds no read lock; one
// of the caller's own is finalized.
class StKeptStatement {
 public:
  StKeptStatement(sqlite3_stmt* stmt, bool owned) : fStmt(stmt), fOwned(owned) {}
  ~StKeptStatement() {
    if (fOwned) {
      sqlite3_finalize(fStmt);
    } else if (fStmt) {
      sqlite3_reset(fStmt);
      sqlite3_clear_bindings(fStmt);
    }
  }
  StKeptStatement(const StKeptStatement&) = delete;
  StKeptStatement& operator=(const StKeptStatement&) = delete;

 private:
  sqlite3_stmt* fStmt;
  bool fOwned;
};

VError EngineError(VError err, VString& outMessage) {
  if ((err >> 32) == kCOMPONENT_DBMG) outMessage = VString(GetDBErrorText(sLONG(err & 0xFFFFFFFF)));
  return err;
}

// A write's error: a refusal of the table's trigger (the language's component) says so, with the
// number the trigger answered; the engine's errors as EngineError gives them.
VError WriteError(VError err, const std::string& table, VString& outMessage) {
  if ((err >> 32) == MakeOsType('Q', 'Z', 'R', 'T')) {
    outMessage = VString(("the trigger of table " + table + " refused the write, answering " +
                          std::to_string(sLONG(err & 0xFFFFFFFF)))
                             .c_str());
    return err;
  }
  return EngineError(err, outMessage);
}

bool TextIsTrue(const VString& text, bool& out) {
  const std::string t = text.ToUTF8();
  if (t == "1" || sqlite3_stricmp(t.c_str(), "true") == 0) {
    out = true;
    return true;
  }
  out = false;
  return t == "0" || t.empty() || sqlite3_stricmp(t.c_str(), "false") == 0;
}

// A cell as the conversion for a field reads it: its SQLite type, the number it gives (reals
// truncated for the integer) and its text or bytes.
struct SQLFieldCell {
  SQLCellType type = kSQLNull;
  sLONG8 integer = 0;
  Real real = 0;
  VString text;
  const std::vector<uBYTE>* bytes = nullptr;
};

// The cell as the value of its own kind (null for a null cell).
DBQzValue PlainValueOf(const SQLFieldCell& cell) {
  switch (cell.type) {
    case kSQLInteger: return DBQzValue::Integer(cell.integer);
    case kSQLReal: return DBQzValue::FromReal(cell.real);
    case kSQLText: return DBQzValue::String(cell.text);
    case kSQLBytes: return DBQzValue::Bytes(*cell.bytes);
    default: return DBQzValue();
  }
}

bool ConvertFieldCell(const SQLFieldCell& cell, DBQzFieldKind kind, DBQzValue& out) {
  if (cell.type == kSQLNull) {
    out = DBQzValue();
    return true;
  }
  switch (kind) {
    case DB_DURATION: {
      // Numbers count seconds, as the language's times do; one of more milliseconds than 64
      // bits hold is no time.
      sLONG8 ms = 0;
      if (cell.type == kSQLInteger) {
        if (__builtin_mul_overflow(cell.integer, sLONG8(1000), &ms)) return false;
      } else if (cell.type == kSQLReal) {
        if (!RealFitsInteger(cell.real * 1000)) return false;
        ms = std::llround(cell.real * 1000);
      } else if (cell.type != kSQLText || !ParseSQLTimeText(cell.text.ToUTF8(), ms)) {
        return false;
      }
      out = DBQzValue::Duration(ms);
      return true;
    }
    case DB_BOOLEAN: {
      bool value = false;
      if (cell.type == kSQLInteger || cell.type == kSQLReal) value = cell.real != 0;
      else if (cell.type != kSQLText || !TextIsTrue(cell.text, value)) return false;
      out = DBQzValue::Boolean(value);
      return true;
    }
    default: break;
  }
  DBQzValue value = PlainValueOf(cell);
  // A value already of the field's storage keeps its text without a copy.
  if (value.GetKind() == DBQzValue::kString && DBQzValue::StorageKindOf(kind) == DBQzValue::kString) {
    out = std::move(value);
    return true;
  }
  return value.ConvertTo(kind, out);
}

// A number beyond an integer field's width is refused: the record would keep its low bits,
// another number (or, beyond 64 bits, the nearest end). `value` is the number as given, before
// any narrowing.
VError CheckIntegerRange(const DBQzValue& value, const VSQLCatalog::Table& table, const VSQLCatalog::Column& target,
                         VString& outMessage) {
  if (DBQzValue::StorageKindOf(target.kind) != DBQzValue::kInteger || value.IsNull())
    return VE_OK;
  const int bits = target.kind == DB_BYTE ? 8 : target.kind == DB_WORD ? 16 : target.kind == DB_LONG8 ? 64 : 32;
  const auto refuse = [&](const std::string& number) {
    const std::string lowest = bits == 64 ? std::to_string(std::numeric_limits<sLONG8>::min())
                                          : std::to_string(-(sLONG8(1) << (bits - 1)));
    const std::string highest = bits == 64 ? std::to_string(std::numeric_limits<sLONG8>::max())
                                           : std::to_string((sLONG8(1) << (bits - 1)) - 1);
    outMessage = VString(("the number " + number + " is out of range for " + table.name + "." + target.name +
                          ", which takes " + lowest + " to " + highest)
                             .c_str());
    return MakeSQLSError(kSQLSErr_Conversion);
  };
  const DBQzValue::Kind given = value.GetKind();
  if (given == DBQzValue::kReal && !RealFitsInteger(value.GetReal())) return refuse(value.GetText().ToUTF8());
  if (bits == 64) return VE_OK;
  sLONG8 number = 0;
  if (given == DBQzValue::kString || given == DBQzValue::kBytes || given == DBQzValue::kDate) {
    DBQzValue wide;
    if (!value.ConvertTo(DB_LONG8, wide)) return VE_OK;
    number = wide.GetInteger();
  } else {
    number = value.GetInteger();  // what the conversion to a long integer gives, without its copy
  }
  if (DBQzValue::NarrowTo(target.kind, number) == number) return VE_OK;
  return refuse(std::to_string(number));
}

// A converted value into a field of the record.
VError StoreFieldValue(const DBQzValue& value, const VSQLCatalog::Table& table, const VSQLCatalog::Column& target,
                       CDBQzRecord& record, VString& outMessage) {
  // An alpha field takes at most its length; SQL refuses a longer text rather than store part of it.
  if (target.kind == DB_STRING && value.GetKind() == DBQzValue::StorageKindOf(DB_STRING)) {
    const sLONG limit = record.GetAlphaLimit(target.field);
    const VString& text = value.GetString();
    if (limit > 0 && text.GetLength() > limit) {
      // The length is counted in UTF-16 units: a character beyond them takes two. The message
      // counts characters, and names the units when they differ.
      const UniChar* units = text.GetCPointer();
      sLONG characters = text.GetLength();
      for (sLONG i = 0; i + 1 < text.GetLength(); ++i)
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
          --characters;
          ++i;
        }
      std::string length = std::to_string(characters) + " characters", takes = std::to_string(limit);
      if (characters != text.GetLength()) {
        length += " (" + std::to_string(text.GetLength()) + " UTF-16 units)";
        takes += " UTF-16 units";
      }
      outMessage = VString(("a text of " + length + " is too long for " + table.name + "." + target.name + ", which takes " + takes)
                               .c_str());
      return MakeSQLSError(kSQLSErr_Conversion);
    }
  }
  if (VError err = CheckIntegerRange(value, table, target, outMessage); err != VE_OK) return err;
  return record.SetFieldValue(target.field, value);
}

// One input of a one-row INSERT into its field, converted once, by the record; false when the
// field cannot take it (nothing stored), for a refusal that names the value as a row shows it.
bool StoreInputCell(const SQLFieldCell& cell, const VSQLCatalog::Table& table, const VSQLCatalog::Column& target,
                    CDBQzRecord& record, VString& outMessage, VError& outErr) {
  DBQzValue value;
  // Times and Booleans read numbers and texts their own way, and a number for a text field is
  // measured against its length once written.
  const bool asIs = target.kind != DB_DURATION && target.kind != DB_BOOLEAN &&
                    (DBQzValue::StorageKindOf(target.kind) != DBQzValue::kString || cell.type == kSQLText ||
                     cell.type == kSQLNull);
  if (!asIs) {
    if (!ConvertFieldCell(cell, target.kind, value)) return false;
    outErr = StoreFieldValue(value, table, target, record, outMessage);
    return true;
  }
  value = PlainValueOf(cell);
  outErr = StoreFieldValue(value, table, target, record, outMessage);
  if (outErr != MakeDBError(kDBErr_ValueConversion)) return true;
  outErr = VE_OK;
  return false;
}

// One cell of the computed rows into a field of the record.
VError StoreCell(const VSQLResult& rows, sLONG8 row, sLONG column, const VSQLCatalog::Table& table,
                 const VSQLCatalog::Column& target, CDBQzRecord& record, VString& outMessage) {
  DBQzValue value;
  // The number as computed, before the field's kind narrows it (a real as it is: 64 bits may
  // not hold it).
  if (DBQzValue::StorageKindOf(target.kind) == DBQzValue::kInteger) {
    DBQzValue wide;
    const bool real = rows.GetType(row, column) == kSQLReal;
    if (real) wide = DBQzValue::FromReal(rows.GetReal(row, column));
    if (real || ConvertSQLCellForField(rows, row, column, DB_LONG8, wide))
      if (VError err = CheckIntegerRange(wide, table, target, outMessage); err != VE_OK) return err;
  }
  if (!ConvertSQLCellForField(rows, row, column, target.kind, value)) {
    outMessage = VString(("the value " + rows.GetCellText(row, column).ToUTF8() + " cannot be stored in " + table.name +
                          "." + target.name).c_str());
    return MakeSQLSError(kSQLSErr_Conversion);
  }
  return StoreFieldValue(value, table, target, record, outMessage);
}

}  // namespace

bool ConvertSQLCellForField(const VSQLResult& rows, sLONG8 row, sLONG column, DBQzFieldKind kind, DBQzValue& out) {
  SQLFieldCell cell;
  cell.type = rows.GetType(row, column);
  switch (cell.type) {
    case kSQLInteger:
    case kSQLReal:
      cell.integer = rows.GetInteger(row, column);
      cell.real = rows.GetReal(row, column);
      break;
    case kSQLText: cell.text = rows.GetText(row, column); break;
    case kSQLBytes: cell.bytes = &rows.GetBytes(row, column); break;
    default: break;
  }
  return ConvertFieldCell(cell, kind, out);
}

VSQLExecutor::VSQLExecutor(CDBQzBaseContext* context, std::shared_ptr<const VSQLCatalog> catalog)
    : fContext(context), fCatalog(std::move(catalog)) {}

VSQLExecutor::VSQLExecutor(sqlite3* db, std::shared_ptr<const VSQLCatalog> catalog)
    : fContext(nullptr), fCatalog(std::move(catalog)), fDB(db) {}

VSQLTextChecker::VSQLTextChecker(std::shared_ptr<const VSQLCatalog> catalog) : fCatalog(std::move(catalog)) {
  if (sqlite3_open_v2(":memory:", &fDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
    sqlite3_close(fDB);
    fDB = nullptr;
    return;
  }
  std::string sql;
  for (const VSQLCatalog::Table& table : fCatalog->GetTables()) {
    sql += "CREATE TABLE main." + DataTableName(table.number) + "(rn INTEGER PRIMARY KEY, st";
    for (const VSQLCatalog::Column& column : table.columns) sql += ", " + DataColumnName(column.field);
    sql += ");";
  }
  if (sqlite3_exec(fDB, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK || fCatalog->InstallViews(fDB) != VE_OK) {
    sqlite3_close(fDB);
    fDB = nullptr;
  }
}

VSQLTextChecker::~VSQLTextChecker() { sqlite3_close(fDB); }

VError VSQLTextChecker::Check(const VString& text, VString& outMessage, sLONG& outStart, sLONG& outEnd,
                              std::vector<VSQLStatement>* outStatements) {
  std::vector<VSQLStatement> read;
  std::vector<VSQLStatement>& statements = outStatements ? *outStatements : read;
  statements.clear();
  VError err = ParseSQLText(text, statements, outMessage, outStart, outEnd);
  if (err != VE_OK) return err;
  if (!fDB) return VE_OK;  // nothing to check against
  VSQLExecutor executor(fDB, fCatalog);
  for (const VSQLStatement& statement : statements) {
    if ((err = executor.Check(statement, outMessage)) != VE_OK) {
      outStart = statement.textStart;
      outEnd = statement.textStart + statement.text.GetLength();
      return err;
    }
    if (statement.kind == kSQLKindStructure) break;  // what follows may use what it makes
  }
  return VE_OK;
}

int VSQLExecutor::Authorize(int action, const char* a, const char* b, const char* database, const char* view) const {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_READ:
      if (fReadsStamps && database && std::strcmp(database, "main") == 0 && a &&
          (std::strcmp(a, kRecordStampsTable) == 0 || std::strcmp(a, kRecordStampSequenceTable) == 0))
        return SQLITE_OK;
      if (database && std::strcmp(database, "temp") == 0) {
        const VSQLCatalog::Table* table = a ? fCatalog->FindTable(a) : nullptr;
        if (table && fTablesRead) fTablesRead->insert(table->number);
        return table ? SQLITE_OK : SQLITE_DENY;
      }
      if (database && std::strcmp(database, "main") == 0) {
        if (!fCatalog->IsTableReadAllowed(a, b, view)) return SQLITE_DENY;
        if (const VSQLCatalog::Table* table = view && fTablesRead ? fCatalog->FindTable(view) : nullptr)
          fTablesRead->insert(table->number);
        return SQLITE_OK;
      }
      return SQLITE_DENY;
    case SQLITE_FUNCTION:
      for (const char* refused : {"load_extension", "fts3_tokenizer", "qz_inset", "qz_pos"})
        if (b && sqlite3_stricmp(b, refused) == 0) return SQLITE_DENY;
      return SQLITE_OK;
    default: return SQLITE_DENY;
  }
}

VError VSQLExecutor::Connect(VString& outMessage) {
  if (fDB) return VE_OK;
  if (!fContext) return MakeSQLSError(kSQLSErr_NoSuchSession);
  VError err;
  DBQzConnection* connection = fContext->GetConnection(err);
  if (!connection) return EngineError(err, outMessage);
  if (fCache && ViewsAreCurrent(connection->Get())) {
    fDB = connection->Get();
    return VE_OK;
  }
  if ((err = fCatalog->InstallViews(connection->Get())) != VE_OK) {
    outMessage = VString(sqlite3_errmsg(connection->Get()));
    return err;
  }
  fDB = connection->Get();
  return VE_OK;
}

// The views of the connection are the catalog's: asked each time (a cancelled transaction takes
// back the views made inside it), with the question kept prepared.
bool VSQLExecutor::ViewsAreCurrent(sqlite3* db) {
  const std::string& key = fCatalog->GetKey();
  static const std::string probe = "SELECT key FROM temp.qz_sql_catalog";
  sqlite3_stmt* stmt = fCache->FindPrepared(db, key, probe);
  bool owned = false;
  if (!stmt) {
    if (sqlite3_prepare_v2(db, probe.c_str(), int(probe.size()), &stmt, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return false;
    }
    owned = !fCache->KeepPrepared(db, key, probe, stmt);
  }
  StKeptStatement kept(stmt, owned);
  if (sqlite3_step(stmt) != SQLITE_ROW) return false;
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  return text && key == text;
}

VError VSQLExecutor::PrepareKept(const std::string& sql, sqlite3_stmt** out, bool& outOwned, VString& outMessage) {
  outOwned = true;
  if (!fCache) return Prepare(sql, out, outMessage);
  VError err = Connect(outMessage);
  if (err != VE_OK) return err;
  if ((*out = fCache->FindPrepared(fDB, fCatalog->GetKey(), sql)) != nullptr) {
    outOwned = false;
    return VE_OK;
  }
  if ((err = Prepare(sql, out, outMessage)) != VE_OK) return err;
  outOwned = !fCache->KeepPrepared(fDB, fCatalog->GetKey(), sql, *out);
  return VE_OK;
}

VError VSQLExecutor::Prepare(const std::string& sql, sqlite3_stmt** out, VString& outMessage) {
  *out = nullptr;
  VError err = Connect(outMessage);
  if (err != VE_OK) return err;
  int rc;
  {
    StAuthorizer authorizer(fDB, this);
    rc = sqlite3_prepare_v2(fDB, sql.c_str(), int(sql.size()), out, nullptr);
  }
  if (rc != SQLITE_OK) {
    outMessage = VString(sqlite3_errmsg(fDB));
    sqlite3_finalize(*out);
    *out = nullptr;
    return MakeSQLSError(kSQLSErr_Parse);
  }
  if (!*out) {
    outMessage = "the statement is empty";
    return MakeSQLSError(kSQLSErr_Parse);
  }
  return VE_OK;
}

namespace {

// An input value as SQLite keeps it once bound: its storage class and content.
struct SQLInputCell {
  int type = SQLITE_NULL;
  sLONG8 integer = 0;
  Real real = 0;
  VString text;       // SQLITE_TEXT from a text value
  std::string ascii;  // SQLITE_TEXT from a date or a time (when text is empty)
  std::vector<uBYTE> bytes;
};

// The value as a single value: the usual classes without the cost of a cross cast.
const VValueSingle* SingleOfSQLInput(const VValue* value) {
  if (!value) return nullptr;
  const std::type_info& type = typeid(*value);
  if (type == typeid(VString) || type == typeid(VReal) || type == typeid(VLong) || type == typeid(VLong8) ||
      type == typeid(VBoolean))
    return static_cast<const VValueSingle*>(value);
  return dynamic_cast<const VValueSingle*>(value);
}

// False for a kind of value SQL cannot take.
bool ReadSQLInput(const VValue* value, SQLInputCell& out) {
  const VValueSingle* single = SingleOfSQLInput(value);
  out.type = SQLITE_NULL;
  if (!single || single->IsNull()) return true;
  switch (single->GetValueKind()) {
    case VK_EMPTY: return true;
    case VK_BOOLEAN:
      out.type = SQLITE_INTEGER;
      out.integer = single->GetBoolean() ? 1 : 0;
      return true;
    case VK_BYTE:
    case VK_WORD:
    case VK_LONG:
    case VK_LONG8:
    case VK_SUBTABLE_KEY:
      out.type = SQLITE_INTEGER;
      out.integer = single->GetLong8();
      return true;
    case VK_REAL:
    case VK_FLOAT:
      out.type = SQLITE_FLOAT;
      out.real = single->GetReal();
      return true;
    case VK_TIME: {
      const auto* time = static_cast<const VTime*>(single);
      if (time->GetStamp() == 0) return true;
      out.type = SQLITE_TEXT;
      out.ascii = SQLDateText(*time);
      return true;
    }
    case VK_DURATION: {
      VDuration d;
      single->GetDuration(d);
      out.type = SQLITE_TEXT;
      out.ascii = SQLTimeText(d.ConvertToMilliseconds());
      return true;
    }
    case VK_STRING:
    case VK_TEXT:
    case VK_UUID:
      out.type = SQLITE_TEXT;
      single->GetString(out.text);
      return true;
    case VK_BLOB: {
      const auto* blob = static_cast<const VBlob*>(single);
      out.type = SQLITE_BLOB;
      out.bytes.resize(size_t(blob->GetSize()));
      if (!out.bytes.empty()) blob->GetData(out.bytes.data(), VSize(out.bytes.size()));
      return true;
    }
    default: return false;
  }
}

// The one switch over what an input holds: the sink takes it in its own form (a bound parameter,
// a function's result, a cell of a row) and says what came of it.
template <class Sink>
auto PassSQLInput(const SQLInputCell& cell, Sink&& sink) {
  switch (cell.type) {
    case SQLITE_INTEGER: return sink.Integer(cell.integer);
    case SQLITE_FLOAT: return sink.Real(cell.real);
    case SQLITE_TEXT:
      return cell.ascii.empty() ? sink.Text(cell.text.GetCPointer(), cell.text.GetLength())
                                : sink.Text(VString(std::string_view(cell.ascii)).GetCPointer(), sLONG(cell.ascii.size()));
    case SQLITE_BLOB: return sink.Bytes(cell.bytes.data(), cell.bytes.size());
    default: return sink.Null();
  }
}

// The input values of a one-row INSERT as the row SQLite would give back, read for their
// fields without the row; false when one is bytes or a value SQL cannot take (the row is made).
bool ReadInputFieldCells(const std::vector<sLONG>& numbers, const std::vector<const VValue*>& inputs,
                         std::vector<SQLFieldCell>& out) {
  out.assign(numbers.size(), SQLFieldCell());
  struct {
    SQLFieldCell* cell;
    bool Integer(sLONG8 n) {
      cell->type = kSQLInteger;
      cell->integer = n;
      cell->real = double(n);
      return true;
    }
    bool Real(double r) {
      // A NaN bound to SQLite reads back as NULL.
      if (std::isnan(r)) return true;
      cell->type = kSQLReal;
      cell->integer = IntegerOfReal(r);
      cell->real = r;
      return true;
    }
    bool Text(const UniChar* text, sLONG length) {
      cell->type = kSQLText;
      cell->text = VString(text, length);
      return true;
    }
    bool Bytes(const uBYTE*, size_t) { return false; }
    bool Null() { return true; }
  } field{nullptr};
  SQLInputCell input;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const sLONG number = numbers[i];
    const VValue* value = size_t(number) <= inputs.size() ? inputs[size_t(number - 1)] : nullptr;
    if (!ReadSQLInput(value, input)) return false;
    field.cell = &out[i];
    if (!PassSQLInput(input, field)) return false;
    input.ascii.clear();
  }
  return true;
}

VError UnsupportedInputError(int number, VString& outMessage) {
  outMessage = VString::Printf("parameter %d has a kind of value that SQL cannot take", number);
  return MakeSQLSError(kSQLSErr_Conversion);
}

}  // namespace

bool SetSQLFunctionResult(sqlite3_context* context, const VValue* value) {
  SQLInputCell cell;
  if (!ReadSQLInput(value, cell)) return false;
  struct {
    sqlite3_context* context;
    void Integer(sLONG8 n) { sqlite3_result_int64(context, n); }
    void Real(double r) { sqlite3_result_double(context, r); }
    void Text(const UniChar* text, sLONG length) { sqlite3_result_text16(context, text, int(length) * 2, SQLITE_TRANSIENT); }
    void Bytes(const uBYTE* bytes, size_t size) { sqlite3_result_blob64(context, bytes, size, SQLITE_TRANSIENT); }
    void Null() { sqlite3_result_null(context); }
  } result{context};
  PassSQLInput(cell, result);
  return true;
}

VError VSQLExecutor::Bind(sqlite3_stmt* stmt, const std::vector<const VValue*>& inputs, VString& outMessage) {
  const int count = sqlite3_bind_parameter_count(stmt);
  SQLInputCell cell;
  struct {
    sqlite3_stmt* stmt;
    int i;
    int Integer(sLONG8 n) { return sqlite3_bind_int64(stmt, i, n); }
    int Real(double r) { return sqlite3_bind_double(stmt, i, r); }
    int Text(const UniChar* text, sLONG length) { return sqlite3_bind_text16(stmt, i, text, int(length) * 2, SQLITE_TRANSIENT); }
    int Bytes(const uBYTE* bytes, size_t size) { return sqlite3_bind_blob64(stmt, i, bytes, size, SQLITE_TRANSIENT); }
    int Null() { return sqlite3_bind_null(stmt, i); }
  } parameter{stmt, 0};
  for (int i = 1; i <= count; ++i) {
    const VValue* value = size_t(i) <= inputs.size() ? inputs[size_t(i - 1)] : nullptr;
    if (!ReadSQLInput(value, cell)) return UnsupportedInputError(i, outMessage);
    parameter.i = i;
    const int rc = PassSQLInput(cell, parameter);
    cell.ascii.clear();
    if (rc != SQLITE_OK) return StepError(rc, outMessage);
  }
  return VE_OK;
}

VError VSQLExecutor::InputRow(const std::vector<sLONG>& numbers, const std::vector<const VValue*>& inputs, VSQLResult& out,
                              VString& outMessage) {
  out.SetColumnNames(std::vector<VString>(numbers.size()));
  SQLInputCell cell;
  struct {
    VSQLResult& out;
    void Integer(sLONG8 n) { out.AppendInteger(n); }
    // A NaN bound to SQLite reads back as NULL.
    void Real(double r) { std::isnan(r) ? out.AppendNull() : out.AppendReal(r); }
    void Text(const UniChar* text, sLONG length) { out.AppendText(text, length); }
    void Bytes(const uBYTE* bytes, size_t size) { out.AppendBytes(bytes, size); }
    void Null() { out.AppendNull(); }
  } row{out};
  for (sLONG number : numbers) {
    const VValue* value = size_t(number) <= inputs.size() ? inputs[size_t(number - 1)] : nullptr;
    if (!ReadSQLInput(value, cell)) return UnsupportedInputError(int(number), outMessage);
    PassSQLInput(cell, row);
    cell.ascii.clear();
  }
  return VE_OK;
}

VError VSQLExecutor::StepError(int rc, VString& outMessage) {
  outMessage = VString(fDB ? sqlite3_errmsg(fDB) : sqlite3_errstr(rc));
  if (VError err = TakeSQLMethodCallError(fDB); err != VE_OK) return err;
  if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) return MakeDBError(kDBErr_Busy);
  return MakeSQLSError(kSQLSErr_Execution);
}

VError VSQLExecutor::Collect(sqlite3_stmt* stmt, VSQLResult& out, bool recordNumbersFirst, VString& outMessage) {
  const int count = sqlite3_column_count(stmt);
  const int first = recordNumbersFirst ? 1 : 0;
  std::vector<VString> names;
  for (int c = first; c < count; ++c) {
    const char* name = sqlite3_column_name(stmt, c);
    names.emplace_back(name ? name : "");
  }
  out.SetColumnNames(std::move(names));
  std::vector<sLONG> records;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (recordNumbersFirst) records.push_back(sLONG(sqlite3_column_int64(stmt, 0)));
    for (int c = first; c < count; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: out.AppendInteger(sqlite3_column_int64(stmt, c)); break;
        case SQLITE_FLOAT: out.AppendReal(sqlite3_column_double(stmt, c)); break;
        case SQLITE_TEXT: {
          const void* text = sqlite3_column_text16(stmt, c);
          const int bytes = sqlite3_column_bytes16(stmt, c);
          out.AppendText(static_cast<const UniChar*>(text), bytes / 2);
          break;
        }
        case SQLITE_BLOB: out.AppendBytes(sqlite3_column_blob(stmt, c), size_t(sqlite3_column_bytes(stmt, c))); break;
        default: out.AppendNull(); break;
      }
    }
  }
  if (rc != SQLITE_DONE) return StepError(rc, outMessage);
  if (recordNumbersFirst) out.SetSelection(out.GetSelectionTable(), std::move(records));
  return VE_OK;
}

VError VSQLExecutor::Check(const VSQLStatement& statement, VString& outMessage) {
  VError err = Connect(outMessage);
  if (err != VE_OK) return err;
  sqlite3_stmt* stmt = nullptr;
  const VSQLCatalog::Table* table = nullptr;
  std::vector<const VSQLCatalog::Column*> columns;
  switch (statement.verb) {
    case kSQLSelect: err = Prepare(statement.sql, &stmt, outMessage); break;
    case kSQLInsert:
      if ((err = TargetOf(statement, table, columns, outMessage)) != VE_OK || statement.source.empty()) break;
      err = Prepare(WithPrefix(statement, *table) + statement.source, &stmt, outMessage);
      if (err == VE_OK && size_t(sqlite3_column_count(stmt)) != columns.size()) {
        outMessage = VString::Printf("table %s has %d columns but %d values were supplied", table->name.c_str(),
                                     int(columns.size()), sqlite3_column_count(stmt));
        err = MakeSQLSError(kSQLSErr_Parse);
      }
      break;
    case kSQLUpdate:
    case kSQLDelete:
      if ((err = TargetOf(statement, table, columns, outMessage)) != VE_OK) break;
      err = Prepare(RecordQuery(statement, *table, statement.expressions), &stmt, outMessage);
      break;
    case kSQLCreateTable:
    case kSQLAddColumn:
      for (const VSQLColumnDefinition& column : statement.definitions) {
        DBQzFieldKind kind;
        if (!FieldKindOfSQLType(column.type, kind)) {
          outMessage = VString(("unknown column type " + column.type).c_str());
          err = MakeSQLSError(kSQLSErr_Parse);
        }
      }
      if (err == VE_OK && statement.verb == kSQLAddColumn && !fCatalog->FindTable(statement.table)) {
        outMessage = VString(("no such table: " + statement.table).c_str());
        err = MakeSQLSError(kSQLSErr_NoSuchTable);
      }
      break;
    case kSQLReplicate: {
      // Without a data file the stamps are not there to read: the names are checked.
      std::string sql;
      err = ReplicationQuery(statement, table, sql, outMessage);
      break;
    }
    default: break;
  }
  sqlite3_finalize(stmt);
  return err;
}

VError VSQLExecutor::CheckPrivileges(const VSQLStatement& statement, VString& outMessage) {
  if (!fPrivilegeCheck) return VE_OK;
  // What the statement reads is what its prepares read: found by checking it first.
  std::set<sLONG> tablesRead;
  fTablesRead = &tablesRead;
  VError err = Check(statement, outMessage);
  fTablesRead = nullptr;
  if (err != VE_OK) return err;
  std::set<sLONG> read, write, all;
  for (sLONG number : tablesRead)
    if (const VSQLCatalog::Table* table = fCatalog->GetTable(number)) read.insert(table->schema);
  const VSQLCatalog::Table* target = statement.table.empty() ? nullptr : fCatalog->FindTable(statement.table);
  switch (statement.verb) {
    case kSQLInsert:
    case kSQLUpdate:
    case kSQLDelete:
      if (target) write.insert(target->schema);
      break;
    case kSQLCreateTable:
      // A new table goes into the default schema.
      all.insert(target ? target->schema : VSQLCatalog::kDefaultSchema);
      break;
    case kSQLAddColumn:
      if (target) all.insert(target->schema);
      break;
    case kSQLReplicate:
      if (target) read.insert(target->schema);
      break;
    default:
      break;
  }
  if (fPrivilegeCheck(read, write, all)) return VE_OK;
  outMessage = "The user has no privilege for this statement on its tables.";
  return MakeSQLSError(kSQLSErr_Privilege);
}

VError VSQLExecutor::Execute(const VSQLStatement& statement, const std::vector<const VValue*>& inputs, VSQLResult& out,
                             VString& outMessage) {
  if (VError err = CheckPrivileges(statement, outMessage); err != VE_OK) return err;
  // The methods the statement calls go through this run's caller, on its connection.
  const bool calls = !statement.methodCalls.empty();
  if (calls)
    if (VError err = Connect(outMessage); err != VE_OK) return err;
  StSQLMethodCaller methods(calls ? fDB : nullptr, fMethodCaller ? &fMethodCaller : nullptr);
  if (calls) TakeSQLMethodCallError(fDB);
  switch (statement.verb) {
    case kSQLSelect: return Query(statement, inputs, out, outMessage);
    case kSQLInsert: return Insert(statement, inputs, out, outMessage);
    case kSQLUpdate:
    case kSQLDelete: return UpdateOrDelete(statement, inputs, out, outMessage);
    case kSQLBegin:
    case kSQLCommit:
    case kSQLRollback: return Transaction(statement, outMessage);
    case kSQLReplicate: return Replicate(statement, inputs, out, outMessage);
    case kSQLCreateTable:
    case kSQLAddColumn: return ChangeStructure(statement, outMessage);
    default:
      outMessage = "EXECUTE IMMEDIATE runs through the statements of its session";
      return MakeSQLSError(kSQLSErr_Unsupported);
  }
}

VError VSQLExecutor::Query(const VSQLStatement& statement, const std::vector<const VValue*>& inputs, VSQLResult& out,
                           VString& outMessage) {
  VError err = Connect(outMessage);
  if (err != VE_OK) return err;
  std::string sql = statement.sql;
  const VSQLCatalog::Table* selection =
      statement.selectionTable.empty() ? nullptr : fCatalog->FindTable(statement.selectionTable);
  if (selection) sql = "WITH " + VSQLCatalog::RecordCTE(*selection) + " " + sql;
  sqlite3_stmt* stmt = nullptr;
  bool owned = true;
  if ((err = PrepareKept(sql, &stmt, owned, outMessage)) != VE_OK) return err;
  StKeptStatement kept(stmt, owned);
  if ((err = Bind(stmt, inputs, outMessage)) != VE_OK) return err;
  if (selection) out.SetSelection(selection->number, {});
  return Collect(stmt, out, selection != nullptr, outMessage);
}

VError VSQLExecutor::TargetOf(const VSQLStatement& statement, const VSQLCatalog::Table*& outTable,
                              std::vector<const VSQLCatalog::Column*>& outColumns, VString& outMessage) const {
  outTable = fCatalog->FindTable(statement.table);
  if (!outTable) {
    outMessage = VString(("no such table: " + statement.table).c_str());
    return MakeSQLSError(kSQLSErr_NoSuchTable);
  }
  outColumns.clear();
  outColumns.reserve(statement.columns.empty() ? outTable->columns.size() : statement.columns.size());
  if (statement.verb == kSQLInsert && statement.columns.empty()) {
    for (const VSQLCatalog::Column& column : outTable->columns) outColumns.push_back(&column);
    return VE_OK;
  }
  for (const std::string& name : statement.columns) {
    const VSQLCatalog::Column* column = VSQLCatalog::FindColumn(*outTable, name);
    if (!column) {
      outMessage = VString(("table " + outTable->name + " has no column named " + name).c_str());
      return MakeSQLSError(kSQLSErr_NoSuchField);
    }
    outColumns.push_back(column);
  }
  return VE_OK;
}

std::string VSQLExecutor::WithPrefix(const VSQLStatement& statement, const VSQLCatalog::Table&) const {
  if (statement.with.empty()) return std::string();
  return std::string("WITH ") + (statement.recursive ? "RECURSIVE " : "") + statement.with + " ";
}

std::string VSQLExecutor::RecordQuery(const VSQLStatement& statement, const VSQLCatalog::Table& table,
                                      const std::vector<std::string>& expressions) const {
  std::string sql = std::string("WITH ") + (statement.recursive ? "RECURSIVE " : "");
  if (!statement.with.empty()) sql += statement.with + ", ";
  sql += VSQLCatalog::RecordCTE(table);
  const std::string qualifier = statement.alias.empty() ? QuoteSQLIdentifier(table.name) : statement.alias;
  sql += " SELECT " + qualifier + "." + VSQLCatalog::kRecordColumn;
  for (const std::string& expression : expressions) sql += ", " + expression;
  sql += " FROM " + QuoteSQLIdentifier(table.name);
  if (!statement.alias.empty()) sql += " AS " + statement.alias;
  if (!statement.where.empty()) sql += " WHERE " + statement.where;
  return sql;
}

VError VSQLExecutor::Insert(const VSQLStatement& statement, const std::vector<const VValue*>& inputs, VSQLResult& out,
                            VString& outMessage) {
  const VSQLCatalog::Table* target = nullptr;
  std::vector<const VSQLCatalog::Column*> columns;
  VError err = TargetOf(statement, target, columns, outMessage);
  if (err != VE_OK) return err;
  VSQLResult rows;
  // One row of inputs only: the row is the inputs as SQLite would give them back, read for the
  // fields directly when they can be.
  std::vector<SQLFieldCell> direct;
  bool isDirect = false;
  if (!statement.valueInputs.empty()) {
    if (statement.valueInputs.size() != columns.size()) {
      outMessage = VString::Printf("table %s has %d columns but %d values were supplied", target->name.c_str(),
                                   int(columns.size()), int(statement.valueInputs.size()));
      return MakeSQLSError(kSQLSErr_Execution);
    }
    isDirect = ReadInputFieldCells(statement.valueInputs, inputs, direct);
    if (!isDirect && (err = InputRow(statement.valueInputs, inputs, rows, outMessage)) != VE_OK) return err;
  } else if (!statement.source.empty()) {
    sqlite3_stmt* stmt = nullptr;
    bool owned = true;
    if ((err = PrepareKept(WithPrefix(statement, *target) + statement.source, &stmt, owned, outMessage)) != VE_OK)
      return err;
    StKeptStatement kept(stmt, owned);
    if (size_t(sqlite3_column_count(stmt)) != columns.size()) {
      outMessage = VString::Printf("table %s has %d columns but %d values were supplied", target->name.c_str(),
                                   int(columns.size()), sqlite3_column_count(stmt));
      return MakeSQLSError(kSQLSErr_Execution);
    }
    if ((err = Bind(stmt, inputs, outMessage)) != VE_OK) return err;
    if ((err = Collect(stmt, rows, false, outMessage)) != VE_OK) return err;
  }
  const sLONG8 count = statement.source.empty() || isDirect ? 1 : rows.GetRowCount();
  CDBQzBase* base = fContext->GetBase();
  VRefPtr<CDBQzTable> table = base ? base->RetainTable(target->number) : nullptr;
  if (!table) return EngineError(MakeDBError(kDBErr_NoSuchTable), outMessage);
  // Inside a transaction one record's save is one SQLite statement, kept whole or not at all: a
  // savepoint of its own matters only when a trigger may write beside it.
  DBQzTriggerManager* triggers = base->GetTriggerManager();
  const bool savepoint = count != 1 || fContext->GetTransactionLevel() == 0 ||
                         (triggers && triggers->HasTrigger(target->number, DB_TriggerSaveNew));
  if (savepoint && (err = fContext->StartTransaction()) != VE_OK) return EngineError(err, outMessage);
  for (sLONG8 r = 0; r < count && err == VE_OK; ++r) {
    VRefPtr<CDBQzRecord> record = table->NewRecord(fContext, err);
    for (size_t c = 0; record && c < columns.size() && err == VE_OK; ++c) {
      if (!isDirect) {
        err = StoreCell(rows, r, sLONG(c), *target, *columns[c], *record, outMessage);
      } else if (!StoreInputCell(direct[c], *target, *columns[c], *record, outMessage, err) &&
                 (err = InputRow(statement.valueInputs, inputs, rows, outMessage)) == VE_OK) {
        // The refusal names the value as the row shows it.
        err = StoreCell(rows, 0, sLONG(c), *target, *columns[c], *record, outMessage);
      }
    }
    if (record && err == VE_OK) err = record->Save();
  }
  if (err != VE_OK) {
    if (savepoint) fContext->CancelTransaction();
    return outMessage.IsEmpty() ? WriteError(err, target->name, outMessage) : err;
  }
  if (savepoint && (err = fContext->ValidateTransaction()) != VE_OK) return EngineError(err, outMessage);
  out.SetChangeCount(count);
  return VE_OK;
}

VError VSQLExecutor::UpdateOrDelete(const VSQLStatement& statement, const std::vector<const VValue*>& inputs,
                                    VSQLResult& out, VString& outMessage) {
  const VSQLCatalog::Table* target = nullptr;
  std::vector<const VSQLCatalog::Column*> columns;
  VError err = TargetOf(statement, target, columns, outMessage);
  if (err != VE_OK) return err;
  VSQLResult rows;
  {
    sqlite3_stmt* stmt = nullptr;
    if ((err = Prepare(RecordQuery(statement, *target, statement.expressions), &stmt, outMessage)) != VE_OK) return err;
    StFinalize finalize(stmt);
    if ((err = Bind(stmt, inputs, outMessage)) != VE_OK) return err;
    if ((err = Collect(stmt, rows, false, outMessage)) != VE_OK) return err;
  }
  CDBQzBase* base = fContext->GetBase();
  VRefPtr<CDBQzTable> table = base ? base->RetainTable(target->number) : nullptr;
  if (!table) return EngineError(MakeDBError(kDBErr_NoSuchTable), outMessage);
  if ((err = fContext->StartTransaction()) != VE_OK) return EngineError(err, outMessage);
  sLONG8 changes = 0;
  std::vector<sLONG> written;
  for (sLONG8 r = 0; r < rows.GetRowCount() && err == VE_OK; ++r) {
    const sLONG recordNumber = sLONG(rows.GetInteger(r, 0));
    written.push_back(recordNumber);
    if (statement.verb == kSQLDelete) {
      err = table->DeleteRecord(recordNumber, fContext);
      ++changes;
      continue;
    }
    VRefPtr<CDBQzRecord> record = table->LoadRecord(recordNumber, true, fContext, err);
    if (!record) continue;  // deleted since the rows were read
    if (record->IsReadOnly()) {
      err = MakeDBError(kDBErr_RecordLocked);
      break;
    }
    for (size_t c = 0; c < columns.size() && err == VE_OK; ++c) {
      err = StoreCell(rows, r, sLONG(c + 1), *target, *columns[c], *record, outMessage);
    }
    if (err == VE_OK) err = record->Save();
    ++changes;
  }
  if (err != VE_OK) {
    fContext->CancelTransaction();
    return outMessage.IsEmpty() ? WriteError(err, target->name, outMessage) : err;
  }
  if ((err = fContext->ValidateTransaction()) != VE_OK) return EngineError(err, outMessage);
  out.SetChangeCount(changes);
  out.SetWritten(target->number, std::move(written));
  return VE_OK;
}

VError VSQLExecutor::Transaction(const VSQLStatement& statement, VString& outMessage) {
  VError err;
  switch (statement.verb) {
    case kSQLBegin: err = fContext->StartTransaction(); break;
    case kSQLCommit: err = fContext->ValidateTransaction(); break;
    default: err = fContext->CancelTransaction(); break;
  }
  return err == VE_OK ? VE_OK : EngineError(err, outMessage);
}

bool FieldKindOfSQLType(const std::string& type, DBQzFieldKind& outKind) {
  static const struct {
    const char* type;
    DBQzFieldKind kind;
  } kinds[] = {
      {"INT", DB_LONG},          {"INTEGER", DB_LONG},      {"INT32", DB_LONG},        {"SMALLINT", DB_WORD},
      {"INT16", DB_WORD},        {"BIGINT", DB_LONG8},      {"INT64", DB_LONG8},       {"REAL", DB_REAL},
      {"FLOAT", DB_REAL},        {"DOUBLE", DB_REAL},       {"DOUBLE PRECISION", DB_REAL},
      {"NUMERIC", DB_REAL},      {"DECIMAL", DB_REAL},      {"VARCHAR", DB_STRING},    {"CHAR", DB_STRING},
      {"CHARACTER", DB_STRING},  {"CHARACTER VARYING", DB_STRING},                     {"TEXT", DB_TEXT},
      {"CLOB", DB_TEXT},         {"BOOLEAN", DB_BOOLEAN},   {"BOOL", DB_BOOLEAN},      {"DATE", DB_TIME},
      {"TIMESTAMP", DB_TIME},    {"TIME", DB_DURATION},     {"DURATION", DB_DURATION}, {"BLOB", DB_BLOB},
      {"BYTES", DB_BLOB},        {"PICTURE", DB_PICTURE},   {"UUID", DB_UUID},
  };
  for (const auto& k : kinds)
    if (type == k.type) {
      outKind = k.kind;
      return true;
    }
  return false;
}

VError VSQLExecutor::ChangeStructure(const VSQLStatement& statement, VString& outMessage) {
  CDBQzBase* base = fContext ? fContext->GetBase() : nullptr;
  if (!base) return MakeSQLSError(kSQLSErr_NoSuchSession);
  // The structure is written on connections of its own, which would wait for this context's
  // open transaction for ever.
  if (fContext->GetTransactionLevel() > 0) {
    outMessage = "the structure does not change inside a transaction";
    return MakeSQLSError(kSQLSErr_Execution);
  }
  std::vector<DBQzFieldDefinition> fields;
  for (const VSQLColumnDefinition& column : statement.definitions) {
    DBQzFieldDefinition field;
    field.name = VString(std::string_view(column.name));
    if (!FieldKindOfSQLType(column.type, field.kind)) {
      outMessage = VString(("unknown column type " + column.type).c_str());
      return MakeSQLSError(kSQLSErr_Parse);
    }
    if (field.kind == DB_STRING) field.limitingLength = column.length;
    field.neverNull = column.notNull;
    field.unique = column.unique;
    fields.push_back(std::move(field));
  }
  VError err;
  if (statement.verb == kSQLCreateTable) {
    // The engine would make it, but no statement could reach it: the name is its data's.
    if (IsReservedSQLTableName(statement.table)) {
      outMessage = VString(("the name " + statement.table + " is kept for the data file's own tables").c_str());
      return MakeSQLSError(kSQLSErr_Execution);
    }
    if (fCatalog->FindTable(statement.table)) {
      if (statement.ifNotExists) return VE_OK;
      outMessage = VString(("table " + statement.table + " already exists").c_str());
      return MakeSQLSError(kSQLSErr_Execution);
    }
    DBQzTableDefinition table;
    table.name = VString(std::string_view(statement.table));
    table.fields = std::move(fields);
    err = base->CreateTable(table, fContext);
    // Made meanwhile by another session (or holding no column this catalog shows).
    if (err == MakeDBError(kDBErr_DuplicateTableName) && statement.ifNotExists) return VE_OK;
  } else {
    const VSQLCatalog::Table* target = fCatalog->FindTable(statement.table);
    VRefPtr<CDBQzTable> table = target ? base->RetainTable(target->number) : nullptr;
    if (!table) {
      outMessage = VString(("no such table: " + statement.table).c_str());
      return MakeSQLSError(kSQLSErr_NoSuchTable);
    }
    err = table->AddField(fields.front(), fContext);
  }
  return err == VE_OK ? VE_OK : EngineError(err, outMessage);
}

VError VSQLExecutor::ReplicationQuery(const VSQLStatement& statement, const VSQLCatalog::Table*& outTable,
                                      std::string& outSQL, VString& outMessage) const {
  outTable = fCatalog->FindTable(statement.table);
  if (!outTable) {
    outMessage = VString(("no such table: " + statement.table).c_str());
    return MakeSQLSError(kSQLSErr_NoSuchTable);
  }
  const std::string table = QuoteSQLIdentifier(outTable->name);
  std::string columns;
  auto add = [&](const std::string& expression, const std::string& name) {
    if (!columns.empty()) columns += ", ";
    columns += expression + " AS " + QuoteSQLIdentifier(name);
  };
  for (const std::string& name : statement.columns) {
    if (name == "*") {
      for (const VSQLCatalog::Column& column : outTable->columns)
        add(table + "." + QuoteSQLIdentifier(column.name), column.name);
    } else if (const VSQLCatalog::Column* column = VSQLCatalog::FindColumn(*outTable, name)) {
      add(table + "." + QuoteSQLIdentifier(column->name), column->name);
    } else if (sqlite3_stricmp(name.c_str(), kSQLReplicateAction) == 0) {
      add("CASE WHEN qz_s.qz_deleted THEN " + std::to_string(kSQLChangeDeleted) + " ELSE " +
              std::to_string(kSQLChangeSaved) + " END",
          kSQLReplicateAction);
    } else if (sqlite3_stricmp(name.c_str(), kSQLReplicateStamp) == 0) {
      add("qz_s.qz_stamp", kSQLReplicateStamp);
    } else if (sqlite3_stricmp(name.c_str(), kSQLReplicateRecord) == 0) {
      add("qz_s.qz_rn", kSQLReplicateRecord);
    } else {
      outMessage = VString(("table " + outTable->name + " has no column named " + name).c_str());
      return MakeSQLSError(kSQLSErr_NoSuchField);
    }
  }
  // The stamps come first under names of their own, so that no field of the table hides them;
  // a deleted record has no row left for the condition to read.
  const std::string n = std::to_string(outTable->number);
  outSQL = "WITH " + VSQLCatalog::RecordCTE(*outTable) + " SELECT " + columns +
           " FROM (SELECT rn AS qz_rn, stamp AS qz_stamp, deleted AS qz_deleted FROM main." + kRecordStampsTable +
           " WHERE tbl = " + n + " AND stamp >= (" + statement.source + ")) AS qz_s LEFT JOIN " + table + " ON " +
           table + "." + VSQLCatalog::kRecordColumn + " = qz_s.qz_rn";
  if (!statement.where.empty()) outSQL += " WHERE qz_s.qz_deleted OR (" + statement.where + ")";
  outSQL += " ORDER BY qz_s.qz_stamp";
  if (!statement.limit.empty()) outSQL += " LIMIT " + statement.limit;
  if (!statement.offset.empty()) outSQL += " OFFSET " + statement.offset;
  return VE_OK;
}

VError VSQLExecutor::Replicate(const VSQLStatement& statement, const std::vector<const VValue*>& inputs,
                               VSQLResult& out, VString& outMessage) {
  VError err = Connect(outMessage);
  if (err != VE_OK) return err;
  const VSQLCatalog::Table* target = nullptr;
  std::string sql;
  if ((err = ReplicationQuery(statement, target, sql, outMessage)) != VE_OK) return err;
  CDBQzBase* base = fContext ? fContext->GetBase() : nullptr;
  VRefPtr<CDBQzTable> table = base ? base->RetainTable(target->number) : nullptr;
  if (!table || !table->KeepsRecordStamps()) {
    outMessage = VString(("table " + target->name + " keeps no change stamps: replication is not enabled").c_str());
    return MakeSQLSError(kSQLSErr_Replication);
  }
  // The last stamp and the rows are read in one snapshot of the data.
  const bool own = sqlite3_get_autocommit(fDB) != 0;
  if (own && sqlite3_exec(fDB, "SAVEPOINT qz_replicate", nullptr, nullptr, nullptr) != SQLITE_OK)
    return StepError(sqlite3_errcode(fDB), outMessage);
  struct Release {
    sqlite3* db;
    bool own;
    ~Release() {
      if (own) sqlite3_exec(db, "RELEASE qz_replicate", nullptr, nullptr, nullptr);
    }
  } release{fDB, own};
  fReadsStamps = true;
  sqlite3_stmt* latest = nullptr;
  err = Prepare("SELECT coalesce((SELECT last FROM main." + std::string(kRecordStampSequenceTable) +
                    " WHERE tbl = " + std::to_string(target->number) + "), 0)",
                &latest, outMessage);
  sqlite3_stmt* rows = nullptr;
  if (err == VE_OK) err = Prepare(sql, &rows, outMessage);
  fReadsStamps = false;
  StFinalize finalizeLatest(latest), finalizeRows(rows);
  if (err != VE_OK) return err;
  const int rc = sqlite3_step(latest);
  if (rc != SQLITE_ROW) return StepError(rc, outMessage);
  const sLONG8 last = sqlite3_column_int64(latest, 0);
  if ((err = Bind(rows, inputs, outMessage)) != VE_OK) return err;
  if ((err = Collect(rows, out, false, outMessage)) != VE_OK) return err;
  out.SetLatestStamp(last);
  return VE_OK;
}

}  // namespace nexa
