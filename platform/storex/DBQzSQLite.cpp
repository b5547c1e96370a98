#include "platform/storex/DBQzSQLite.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/fundus/VSystem.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzPageChecksum.h"
#include "platform/storex/DBQzValue.h"

namespace nexa {

const char* const kSetPointerType = "qz_set";
const char* const kPositionPointerType = "qz_positions";

DBQzBusyPolicy& GetBusyPolicy() {
  static DBQzBusyPolicy policy;
  return policy;
}

VError DBQzErrorFromSQLite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return VE_OK;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return MakeDBError(kDBErr_Busy);
    case SQLITE_FULL:
      return MakeDBError(kDBErr_DiskFull);
    case SQLITE_IOERR:
      if (rc == SQLITE_IOERR_DATA) return MakeDBError(kDBErr_PageChecksum);
      // The shared index of the log cannot be written or grow: its file system is full.
      if (rc == SQLITE_IOERR_SHMOPEN || rc == SQLITE_IOERR_SHMSIZE) return MakeDBError(kDBErr_DiskFull);
      return MakeDBError(kDBErr_Internal);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return MakeDBError(kDBErr_DamagedDataFile);
    case SQLITE_READONLY:
      return MakeDBError(kDBErr_DataReadOnly);
    case SQLITE_CANTOPEN:
      return MakeDBError(kDBErr_FileNotFound);
    case SQLITE_INTERRUPT:
      return MakeDBError(kDBErr_Interrupted);
    case SQLITE_CONSTRAINT:
      if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
        return MakeDBError(kDBErr_DuplicateKey);
      return MakeDBError(kDBErr_Internal);
    default:
      return MakeDBError(kDBErr_Internal);
  }
}

void RemoveIdleWriteAheadFiles(const std::string& path, int lockFD) {
  const int fd = lockFD >= 0 ? lockFD : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    std::error_code ec;
    const std::string log = path + "-wal";
    const bool exists = std::filesystem::exists(log, ec);
    if (!ec && (!exists || (std::filesystem::file_size(log, ec) == 0 && !ec))) {
      std::filesystem::remove(log, ec);
      std::filesystem::remove(path + "-shm", ec);
    }
  }
  if (fd != lockFD) ::close(fd);
}

std::string FileURLOf(const std::string& path) {
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += char(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      url += buf;
    }
  }
  return url;
}

std::string DataTableName(sLONG tableNumber) { return "t" + std::to_string(tableNumber); }
std::string DataColumnName(sLONG fieldNumber) { return "f" + std::to_string(fieldNumber); }

namespace {

sLONG NumberNamed(const std::string& name, std::string (*nameOf)(sLONG)) {
  if (name.size() < 2 || name.size() > 11) return 0;
  sLONG number = 0;
  const auto [end, ec] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
  if (ec != std::errc() || end != name.data() + name.size() || number <= 0) return 0;
  return nameOf(number) == name ? number : 0;
}

}  // namespace

sLONG DataTableNumber(const std::string& name) { return NumberNamed(name, DataTableName); }
sLONG DataColumnNumber(const std::string& name) { return NumberNamed(name, DataColumnName); }

// --- SQL functions ----------------------------------------------------------------------------

namespace {

std::u16string_view Text16(sqlite3_value* v) {
  const void* p = sqlite3_value_text16(v);
  int bytes = sqlite3_value_bytes16(v);
  if (!p) return {};
  return {static_cast<const char16_t*>(p), size_t(bytes) / 2};
}

int CollateQz(void* collator, int n1, const void* s1, int n2, const void* s2) {
  return DBQzCollator::Compare(static_cast<UCollator*>(collator),
                               {static_cast<const char16_t*>(s1), size_t(n1) / 2},
                               {static_cast<const char16_t*>(s2), size_t(n2) / 2});
}

void CloseCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

// qz_like(value, pattern): the language's wildcard comparison. A null value reads as empty.
void LikeFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* collator = static_cast<const DBQzCollator*>(sqlite3_user_data(ctx));
  sqlite3_result_int(ctx, collator->Like(Text16(argv[0]), Text16(argv[1])));
}

// qz_keyword(value, pattern): a word of the value matches the pattern.
void KeywordFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* collator = static_cast<const DBQzCollator*>(sqlite3_user_data(ctx));
  sqlite3_result_int(ctx, collator->ContainsKeyword(Text16(argv[0]), Text16(argv[1])));
}

// qz_inset(set, rn): rn is a member of a set bound as a pointer.
void InSetFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* set = static_cast<const CDBQzSet*>(sqlite3_value_pointer(argv[0], kSetPointerType));
  sqlite3_result_int(ctx, set && set->Contains(sLONG(sqlite3_value_int64(argv[1]))));
}

// qz_pos(map, rn): the position of rn in the selection being sorted, to keep equal keys stable.
void PositionFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* map = static_cast<const std::unordered_map<sLONG, sLONG>*>(
      sqlite3_value_pointer(argv[0], kPositionPointerType));
  sLONG pos = 0;
  if (map) {
    auto it = map->find(sLONG(sqlite3_value_int64(argv[1])));
    if (it != map->end()) pos = it->second;
  }
  sqlite3_result_int(ctx, pos);
}

}  // namespace

void DBQzConfigureSQLite() {
  // Nothing reads SQLite's memory statistics, and keeping them takes a global lock at every
  // allocation of every connection.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

// --- connection -------------------------------------------------------------------------------

DBQzConnection::~DBQzConnection() { Close(); }

VError DBQzConnection::Open(const std::string& path, int flags) {
  Close();
  DBQzInstallPageChecksums();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    if (db) sqlite3_close_v2(db);
    return DBQzErrorFromSQLite(rc);
  }
  sqlite3_extended_result_codes(db, 1);
  fDB = db;
  sqlite3_busy_handler(fDB, &DBQzConnection::BusyHandler, this);
  return VE_OK;
}

void DBQzConnection::Close() {
  ClearCache();
  if (fDB) {
    sqlite3_close_v2(fDB);
    fDB = nullptr;
  }
}

void DBQzConnection::InstallFunctions(const DBQzCollator* collator) {
  if (!fDB || !collator) return;
  UCollator* ucol = collator->NewICUCollator();
  sqlite3_create_collation_v2(fDB, "qz", SQLITE_UTF16, ucol, CollateQz, CloseCollator);
  void* user = const_cast<DBQzCollator*>(collator);
  int flags = SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  sqlite3_create_function_v2(fDB, "qz_like", 2, flags, user, LikeFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(fDB, "qz_keyword", 2, flags, user, KeywordFunction, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(fDB, "qz_inset", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, InSetFunction,
                             nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(fDB, "qz_pos", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, PositionFunction,
                             nullptr, nullptr, nullptr);
}

VError DBQzConnection::Exec(const char* sql) {
  if (!fDB) return MakeDBError(kDBErr_NoDataFile);
  int rc = sqlite3_exec(fDB, sql, nullptr, nullptr, nullptr);
  return DBQzErrorFromSQLite(rc);
}

VError DBQzConnection::SetCacheSize(sLONG8 bytes) {
  return Exec("PRAGMA cache_size=-" + std::to_string(std::max<sLONG8>(1, bytes / 1024)));
}

sqlite3_stmt* DBQzConnection::Prepare(const std::string& sql, VError& err) {
  err = VE_OK;
  if (!fDB) {
    err = MakeDBError(kDBErr_NoDataFile);
    return nullptr;
  }
  auto it = fCache.find(sql);
  if (it != fCache.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(fDB, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    err = DBQzErrorFromSQLite(rc);
    return nullptr;
  }
  fCache.emplace(sql, stmt);
  return stmt;
}

VError DBQzConnection::ExecCached(const std::string& sql) {
  VError err;
  sqlite3_stmt* stmt = Prepare(sql, err);
  if (!stmt) return err;
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? VE_OK : DBQzErrorFromSQLite(rc);
}

sqlite3_stmt* DBQzConnection::PrepareUncached(const std::string& sql, VError& err) {
  err = VE_OK;
  sqlite3_stmt* stmt = nullptr;
  int rc = fDB ? sqlite3_prepare_v2(fDB, sql.c_str(), int(sql.size()), &stmt, nullptr) : SQLITE_MISUSE;
  if (rc != SQLITE_OK) err = fDB ? DBQzErrorFromSQLite(rc) : MakeDBError(kDBErr_NoDataFile);
  return stmt;
}

void DBQzConnection::ClearCache() {
  for (auto& [sql, stmt] : fCache) sqlite3_finalize(stmt);
  fCache.clear();
}

int DBQzConnection::BusyHandler(void* self, int count) {
  auto* connection = static_cast<DBQzConnection*>(self);
  const DBQzBusyPolicy& policy = GetBusyPolicy();
  uLONG8 now = VSystem::GetMilliseconds();
  if (count == 0) connection->fBusyStartMs = now;
  if (now - connection->fBusyStartMs >= uLONG8(policy.timeoutMs)) return 0;
  if (policy.yield)
    policy.yield();
  else
    sqlite3_sleep(1);
  return 1;
}

VError CollectRecordNumbers(sqlite3_stmt* stmt, std::vector<sLONG>& out) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) out.push_back(sLONG(sqlite3_column_int64(stmt, 0)));
  return rc == SQLITE_DONE ? VE_OK : DBQzErrorFromSQLite(rc);
}

// --- values -----------------------------------------------------------------------------------

// Values stay alive until the statement is stepped and reset, so SQLite need not copy them.
int BindText(sqlite3_stmt* stmt, int index, const VString& text) {
  return sqlite3_bind_text16(stmt, index, text.GetCPointer(), int(text.GetLength()) * 2, SQLITE_STATIC);
}

int BindValue(sqlite3_stmt* stmt, int index, const DBQzValue& value) {
  switch (value.GetKind()) {
    case DBQzValue::kNull:
      return sqlite3_bind_null(stmt, index);
    case DBQzValue::kReal:
      return sqlite3_bind_double(stmt, index, value.RawReal());
    case DBQzValue::kString:
      return BindText(stmt, index, value.GetString());
    case DBQzValue::kBytes: {
      const auto& b = value.GetBytes();
      return sqlite3_bind_blob(stmt, index, b.empty() ? "" : static_cast<const void*>(b.data()), int(b.size()),
                               SQLITE_STATIC);
    }
    default:
      return sqlite3_bind_int64(stmt, index, value.RawInteger());
  }
}

VString ColumnText(sqlite3_stmt* stmt, int column) {
  const void* p = sqlite3_column_text16(stmt, column);
  int bytes = sqlite3_column_bytes16(stmt, column);
  if (!p) return VString();
  return VString(static_cast<const UniChar*>(p), sLONG(bytes / 2));
}

void ReadColumn(sqlite3_stmt* stmt, int column, sLONG kind, DBQzValue& out) {
  if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
    out = DBQzValue();
    return;
  }
  switch (DBQzValue::StorageKindOf(DBQzFieldKind(kind))) {
    case DBQzValue::kBoolean: out = DBQzValue::Boolean(sqlite3_column_int64(stmt, column) != 0); break;
    case DBQzValue::kInteger: out = DBQzValue::Integer(sqlite3_column_int64(stmt, column)); break;
    case DBQzValue::kReal: out = DBQzValue::FromReal(sqlite3_column_double(stmt, column)); break;
    case DBQzValue::kDate: out = DBQzValue::Date(DBQzDate::Unpack(sqlite3_column_int64(stmt, column))); break;
    case DBQzValue::kDuration: out = DBQzValue::Duration(sqlite3_column_int64(stmt, column)); break;
    case DBQzValue::kString: out = DBQzValue::String(ColumnText(stmt, column)); break;
    case DBQzValue::kBytes: {
      const auto* p = static_cast<const uBYTE*>(sqlite3_column_blob(stmt, column));
      int n = sqlite3_column_bytes(stmt, column);
      out = DBQzValue::Bytes(p ? std::vector<uBYTE>(p, p + n) : std::vector<uBYTE>());
      break;
    }
    default: out = DBQzValue(); break;
  }
}

}  // namespace nexa
