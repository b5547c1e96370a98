#pragma once
// Helpers shared by the engine's tests: a scratch folder and small structures.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/fundus/VProgressManager.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/DBQzErrors.h"

namespace storex_test {

using namespace nexa;

// Stops, as the user would, every activity under way whose outermost step's message begins with
// `message` (every activity when it is empty); how many it stopped.
inline int StopActivities(const std::string& message = std::string()) {
  int stopped = 0;
  for (const auto& activity : VProgressManager::GetAllProgressInfo())
    if (!activity.empty() && activity.front().GetMessage().ToUTF8().rfind(message, 0) == 0)
      stopped += VProgressManager::UserAbort(activity.front().GetUUID()) ? 1 : 0;
  return stopped;
}

// While it lives no file of the process grows past the given size, and a write that would makes
// the call fail (no signal): how a full disk looks to the writer.
class StFileSizeLimit {
 public:
  explicit StFileSizeLimit(rlim_t size) {
    getrlimit(RLIMIT_FSIZE, &fBefore);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &fPrevious);
    struct rlimit limited = fBefore;
    limited.rlim_cur = size;
    fApplied = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~StFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &fBefore);
    sigaction(SIGXFSZ, &fPrevious, nullptr);
  }
  StFileSizeLimit(const StFileSizeLimit&) = delete;
  StFileSizeLimit& operator=(const StFileSizeLimit&) = delete;
  bool IsApplied() const { return fApplied; }

 private:
  struct rlimit fBefore {};
  struct sigaction fPrevious {};
  bool fApplied = false;
};

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzstorexXXXXXX").string();
    fPath = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(fPath); }
  std::string File(const std::string& name) const { return (std::filesystem::path(fPath) / name).string(); }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

inline DBQzFieldDefinition Field(const char* name, DBQzFieldKind kind, sLONG length = 0) {
  DBQzFieldDefinition f;
  f.name = VString(name);
  f.kind = kind;
  f.limitingLength = length;
  return f;
}

inline DBQzTableDefinition Table(const char* name, std::vector<DBQzFieldDefinition> fields) {
  DBQzTableDefinition t;
  t.name = VString(name);
  t.fields = std::move(fields);
  return t;
}

inline VRefPtr<CDBQzBase> CreateBase(const std::string& path) {
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(path, DBQzBaseOptions(), err);
  EXPECT_EQ(err, VE_OK);
  return base;
}

inline VRefPtr<CDBQzBase> OpenBase(const std::string& path, bool writable = true) {
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(path, writable, err);
  EXPECT_EQ(err, VE_OK);
  return base;
}

// Saves a new record with the given values (field 1, 2, ...); answers its record number.
inline sLONG AddRecord(CDBQzTable& table, CDBQzBaseContext* context, std::initializer_list<DBQzValue> values) {
  VError err;
  VRefPtr<CDBQzRecord> record = table.NewRecord(context, err);
  EXPECT_EQ(err, VE_OK);
  sLONG field = 1;
  for (const DBQzValue& v : values) EXPECT_EQ(record->SetFieldValue(field++, v), VE_OK);
  EXPECT_EQ(record->Save(), VE_OK);
  return record->GetRecordNumber();
}

inline DBQzValue Str(const char* utf8) { return DBQzValue::String(VString(utf8)); }
inline DBQzValue Int(sLONG8 v) { return DBQzValue::Integer(v); }

// Calls `row` for each row SQL gives on an open SQLite file.
inline void EachRow(sqlite3* db, const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) row(stmt);
  sqlite3_finalize(stmt);
}

// The data tables of an open data file (t1, t2, ...), in order.
inline std::vector<std::string> DataTables(sqlite3* db) {
  std::vector<std::string> tables;
  EachRow(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 't[0-9]*' ORDER BY name",
          [&](sqlite3_stmt* s) { tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))); });
  return tables;
}

// Every row of every data table in record order, as text: equal texts, equal data; with
// `integrity`, SQLite's own check of the file too.
inline std::string DataRows(const std::string& path, std::string* integrity = nullptr) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string all;
  for (const std::string& table : DataTables(db)) {
    all += table + ":";
    EachRow(db, "SELECT * FROM " + table + " ORDER BY rn", [&](sqlite3_stmt* s) {
      // Appended in place: some tests read a hundred thousand rows several times.
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const void* blob = sqlite3_column_blob(s, c);
        if (blob) all.append(static_cast<const char*>(blob), size_t(sqlite3_column_bytes(s, c)));
        all += '|';
      }
      all += '\n';
    });
  }
  if (integrity)
    EachRow(db, "PRAGMA integrity_check", [&](sqlite3_stmt* s) { *integrity = reinterpret_cast<const char*>(sqlite3_column_text(s, 0)); });
  sqlite3_close(db);
  return all;
}

// The numbers a writer run in a child process reports on a pipe (`writer` takes the pipe's end
// and never returns): read until there are count of them, when the child is killed, then those it
// had reported before it died. Its status, from waitpid; 0 and none when no child could be made.
template <class Writer>
std::vector<sLONG> KillWriterAfter(Writer writer, size_t count, int& status) {
  status = 0;
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {};
  }
  if (child == 0) {
    ::close(fds[0]);
    writer(fds[1]);
    ::_exit(1);
  }
  ::close(fds[1]);
  std::vector<sLONG> reported;
  sLONG n;
  while (reported.size() < count && ::read(fds[0], &n, sizeof n) == sizeof n) reported.push_back(n);
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  while (::read(fds[0], &n, sizeof n) == sizeof n) reported.push_back(n);
  ::close(fds[0]);
  return reported;
}

}  // namespace storex_test
