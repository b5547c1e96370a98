#include "platform/components/sqls/VSQLMethodCall.h"

#include <sqlite3.h>

#include <limits>
#include <map>
#include <mutex>

#include "platform/components/sqls/SQLSErrors.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VReal.h"

namespace nexa {

namespace {

// What a connection's statements call methods through, and the error of its last failed call.
// Per connection, not per thread: language processes share one thread, and one process may run a
// statement while another's is still stepping.
struct SQLMethodCallSlot {
  const SQLMethodCaller* caller = nullptr;
  VError error = VE_OK;
};

std::mutex gSQLMethodCallSlotsMutex;
std::map<sqlite3*, SQLMethodCallSlot*> gSQLMethodCallSlots;

void DestroySQLMethodCallSlot(void* data) {
  auto* slot = static_cast<SQLMethodCallSlot*>(data);
  {
    std::lock_guard<std::mutex> lock(gSQLMethodCallSlotsMutex);
    for (auto it = gSQLMethodCallSlots.begin(); it != gSQLMethodCallSlots.end(); ++it) {
      if (it->second == slot) {
        gSQLMethodCallSlots.erase(it);
        break;
      }
    }
  }
  delete slot;
}

SQLMethodCallSlot* SQLMethodCallSlotOf(sqlite3* db) {
  std::lock_guard<std::mutex> lock(gSQLMethodCallSlotsMutex);
  auto it = db ? gSQLMethodCallSlots.find(db) : gSQLMethodCallSlots.end();
  return it == gSQLMethodCallSlots.end() ? nullptr : it->second;
}

struct SQLMethodResultType {
  const char* name;
  ValueKind kind;
};

constexpr SQLMethodResultType kSQLMethodResultTypes[] = {
    {"BOOLEAN", VK_BOOLEAN},     {"SMALLINT", VK_WORD},         {"INT", VK_LONG},
    {"INTEGER", VK_LONG},        {"INT32", VK_LONG},            {"BIGINT", VK_LONG8},
    {"INT64", VK_LONG8},         {"NUMERIC", VK_REAL},          {"REAL", VK_REAL},
    {"FLOAT", VK_REAL},          {"DOUBLE", VK_REAL},           {"DOUBLE PRECISION", VK_REAL},
    {"TIMESTAMP", VK_TIME},      {"DATE", VK_TIME},             {"DURATION", VK_DURATION},
    {"TIME", VK_DURATION},       {"INTERVAL", VK_DURATION},     {"VARCHAR", VK_STRING},
    {"CHAR", VK_STRING},         {"STRING", VK_STRING},         {"TEXT", VK_TEXT},
    {"CLOB", VK_TEXT},           {"BLOB", VK_BLOB},             {"BYTES", VK_BLOB},
};

void FailSQLMethodCall(sqlite3_context* context, VError error, const std::string& message) {
  static_cast<SQLMethodCallSlot*>(sqlite3_user_data(context))->error = error;
  sqlite3_result_error(context, message.c_str(), int(message.size()));
}

// An argument as a toolbox value: integers a language longint when they fit, a real otherwise.
std::unique_ptr<VValue> SQLMethodArgument(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 n = sqlite3_value_int64(value);
      if (n >= std::numeric_limits<sLONG>::min() && n <= std::numeric_limits<sLONG>::max())
        return std::make_unique<VLong>(sLONG(n));
      return std::make_unique<VReal>(Real(n));
    }
    case SQLITE_FLOAT: return std::make_unique<VReal>(sqlite3_value_double(value));
    case SQLITE_TEXT: {
      const auto* text = static_cast<const UniChar*>(sqlite3_value_text16(value));
      return std::make_unique<VString>(text, sLONG(sqlite3_value_bytes16(value) / 2));
    }
    case SQLITE_BLOB:
      return std::make_unique<VBlobWithPtr>(sqlite3_value_blob(value), VSize(sqlite3_value_bytes(value)));
    default: return nullptr;
  }
}

void SQLMethodCallFunction(sqlite3_context* context, int count, sqlite3_value** values) {
  if (count < 2 || sqlite3_value_type(values[0]) != SQLITE_TEXT || sqlite3_value_type(values[1]) != SQLITE_INTEGER) {
    FailSQLMethodCall(context, MakeSQLSError(kSQLSErr_Execution),
                      "qz_call takes the method's name, the kind of its result and its parameters");
    return;
  }
  const std::string name(reinterpret_cast<const char*>(sqlite3_value_text(values[0])));
  const SQLMethodCaller* caller = static_cast<SQLMethodCallSlot*>(sqlite3_user_data(context))->caller;
  if (!caller || !*caller) {
    FailSQLMethodCall(context, MakeSQLSError(kSQLSErr_Execution),
                      "the method " + name + " cannot be called: no project method runs here");
    return;
  }
  std::vector<std::unique_ptr<VValue>> owned;
  std::vector<const VValue*> parameters;
  for (int i = 2; i < count; ++i) {
    owned.push_back(SQLMethodArgument(values[i]));
    parameters.push_back(owned.back().get());
  }
  VError err = VE_OK;
  VString message;
  const sqlite3_int64 kind = sqlite3_value_int64(values[1]);
  std::unique_ptr<VValue> result =
      (*caller)(VString(name.c_str()), kind > 0 && kind <= 0xFFFF ? uWORD(kind) : uWORD(0), parameters, err, message);
  if (err != VE_OK) {
    FailSQLMethodCall(context, err, message.IsEmpty() ? "the method " + name + " failed" : message.ToUTF8());
    return;
  }
  if (!SetSQLFunctionResult(context, result.get()))
    FailSQLMethodCall(context, MakeSQLSError(kSQLSErr_Conversion),
                      "the result of the method " + name + " is of a kind SQL cannot take");
}

}  // namespace

bool SQLMethodResultKind(const std::string& type, uWORD& outKind) {
  for (const SQLMethodResultType& t : kSQLMethodResultTypes) {
    if (type == t.name) {
      outKind = uWORD(t.kind);
      return true;
    }
  }
  return false;
}

void InstallSQLMethodCall(sqlite3* db) {
  if (!db || SQLMethodCallSlotOf(db)) return;  // once per connection: the slot lives as long
  auto* slot = new SQLMethodCallSlot;
  {
    std::lock_guard<std::mutex> lock(gSQLMethodCallSlotsMutex);
    gSQLMethodCallSlots[db] = slot;
  }
  // Never from the schema's own views or triggers, and never folded as a constant: each call runs.
  // The connection deletes the slot when it closes.
  if (sqlite3_create_function_v2(db, kSQLMethodCallFunction, -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, slot,
                                 SQLMethodCallFunction, nullptr, nullptr, DestroySQLMethodCallSlot) != SQLITE_OK) {
    // SQLite has already given the slot to the destructor.
  }
}

StSQLMethodCaller::StSQLMethodCaller(sqlite3* db, const SQLMethodCaller* caller)
    : fSlot(db ? SQLMethodCallSlotOf(db) : nullptr) {
  if (!fSlot) return;
  auto* slot = static_cast<SQLMethodCallSlot*>(fSlot);
  fPrevious = slot->caller;
  slot->caller = caller;
}

StSQLMethodCaller::~StSQLMethodCaller() {
  if (fSlot) static_cast<SQLMethodCallSlot*>(fSlot)->caller = fPrevious;
}

VError TakeSQLMethodCallError(sqlite3* db) {
  SQLMethodCallSlot* slot = SQLMethodCallSlotOf(db);
  if (!slot) return VE_OK;
  const VError err = slot->error;
  slot->error = VE_OK;
  return err;
}

}  // namespace nexa
