#pragma once
// Interfaces the engine declares and its callers implement.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/storex/DBQzValue.h"

namespace nexa {

class CDBQzBaseContext;
class CDBQzRecord;

// A formula of the language that the engine evaluates per record, in queries (expression lines)
// and sorts. Called in the process that runs the query.
class DBQzLanguageExpression : public IRefCountable {
 public:
  virtual bool EvaluateToBoolean(CDBQzBaseContext* context, CDBQzRecord* record, VError& outErr) = 0;
  virtual DBQzValue EvaluateToValue(CDBQzBaseContext* context, CDBQzRecord* record, VError& outErr) = 0;
  virtual VError GetSourceText(VString& outText) const = 0;

 protected:
  ~DBQzLanguageExpression() override = default;
};

// The events a trigger runs on.
enum DBQzTriggerEvent : sLONG {
  DB_TriggerSaveNew = 1,
  DB_TriggerSaveExisting = 2,
  DB_TriggerDelete = 3,
  DB_TriggerLoad = 4,
};

// The application's triggers, run before the engine writes (never as SQLite triggers). A non-zero
// answer refuses the operation; the engine reports it as the answer itself.
class DBQzTriggerManager {
 public:
  virtual ~DBQzTriggerManager() = default;
  virtual bool HasTrigger(sLONG tableNumber, DBQzTriggerEvent event) const = 0;
  virtual VError RunTrigger(CDBQzBaseContext* context, CDBQzRecord* record, DBQzTriggerEvent event) = 0;
};

}  // namespace nexa
