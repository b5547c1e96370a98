#pragma once
// Project methods called from statements. The statement text writes {FN Name(parameters) AS
// type}; parsing turns it into qz_call('Name', kind, parameters...), a function of every
// connection whose views the catalog installed. It runs the method through the caller that the
// statement's run was given (the application's, which carries it into a language process), and
// refuses it when the run has none.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValue.h"

struct sqlite3;
struct sqlite3_context;

namespace nexa {

constexpr const char* kSQLMethodCallFunction = "qz_call";

// Runs a project method for a statement: its name, the kind of value wanted (a ValueKind), the
// parameters (a null entry stands for SQL's NULL). The result, or null with the error and a text
// that says what went wrong.
using SQLMethodCaller = std::function<std::unique_ptr<VValue>(const VString& method, uWORD resultKind,
                                                              const std::vector<const VValue*>& parameters,
                                                              VError& outError, VString& outMessage)>;

// The ValueKind of the result for a type written after AS (upper case, words joined by one
// blank); false when it names none.
bool SQLMethodResultKind(const std::string& type, uWORD& outKind);

// Makes qz_call known to the connection.
void InstallSQLMethodCall(sqlite3* db);

// While it lives, the method calls of the statements run on the connection go to the caller
// (null: every call is refused). Scopes nest: a method may run statements of its own.
class StSQLMethodCaller {
 public:
  StSQLMethodCaller(sqlite3* db, const SQLMethodCaller* caller);
  ~StSQLMethodCaller();
  StSQLMethodCaller(const StSQLMethodCaller&) = delete;
  StSQLMethodCaller& operator=(const StSQLMethodCaller&) = delete;

 private:
  void* fSlot;
  const SQLMethodCaller* fPrevious = nullptr;
};

// The error of the last method call that failed on the connection, taken (0 when none): a
// failing call stops its statement with that error rather than SQLite's.
VError TakeSQLMethodCallError(sqlite3* db);

// The function's result from a value as a bound input of that value would be; false for a kind
// of value SQL cannot take.
bool SetSQLFunctionResult(sqlite3_context* context, const VValue* value);

}  // namespace nexa
