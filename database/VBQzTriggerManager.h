#pragma once
// The application's trigger manager, registered with the engine database of the host database
// while it is open. The engine asks it on the thread that writes a record: in a language process
// the trigger runs there, in place; from any other thread (the SQL server's, the engine's own)
// it is carried into the language process that serves the writer's engine context, and the
// thread waits for it.
#include "platform/fundus/VObject.h"
#include "platform/storex/DBQzInterfaces.h"
#include "runtime/VErrorQz_generic.h"

class VDBLanguageContext;
class VQzDatabase;

class VBQzTriggerManager : public nexa::VObject, public nexa::DBQzTriggerManager {
 public:
  explicit VBQzTriggerManager(VQzDatabase* database) : fDatabase(database) {}

  // The type is the engine's event: 1 saving a new record, 2 saving an existing one, 3
  // deleting; loading (4) never runs a trigger through the manager.
  nexa::VError ExecuteTrigger(nexa::sLONG type, nexa::CDBQzRecord* record, nexa::CDBQzBaseContext* context);
  bool HasTriggerOfType(nexa::sLONG type, nexa::sLONG tableNumber) const;

  // DBQzTriggerManager
  bool HasTrigger(nexa::sLONG tableNumber, nexa::DBQzTriggerEvent event) const override {
    return HasTriggerOfType(event, tableNumber);
  }
  nexa::VError RunTrigger(nexa::CDBQzBaseContext* context, nexa::CDBQzRecord* record,
                          nexa::DBQzTriggerEvent event) override {
    return ExecuteTrigger(event, record, context);
  }

  // The event handed to the language: 1, 2 and 3 as the type, anything else 0.
  static nexa::sLONG TriggerEventOfType(nexa::sLONG type);
  // Runs the trigger of the record's table in the language context's process, whose base
  // context must work with the engine context given ('nexa' 3 otherwise). A refusal n comes
  // back as ('QZRT', n), with the language's error for n on the task's stack.
  static nexa::VError RunTriggerInProcess(VDBLanguageContext* context, nexa::sLONG type, nexa::CDBQzRecord* record,
                                          nexa::CDBQzBaseContext* engineContext);

 private:
  VQzDatabase* fDatabase;  // not retained: the database removes the manager before it goes
};

// A trigger's refusal on the writer's error stack: it names its cause, the table's trigger and the
// number it answered, which is the trigger's own choice and not a language error of that number.
class VTriggerRefusal final : public VErrorQz_generic {
 public:
  VTriggerRefusal(nexa::sWORD answer, const nexa::VString& table, bool deletion)
      : VErrorQz_generic(answer), fTable(table), fDeletion(deletion) {}
  void GetErrorDescription(nexa::VString& out) const override;
  nexa::sLONG GetAnswer() const { return nexa::ErrorCode(GetError()); }
  bool IsDeletion() const { return fDeletion; }

 private:
  nexa::VString fTable;
  bool fDeletion;
};

// Registers a new manager with the database's engine database (the one registered before is
// deleted when it is one of ours), and the trigger services of the application database when
// none are installed. Nothing without an engine database.
void InstallTriggerManager(VQzDatabase& database);
void RemoveTriggerManager(VQzDatabase& database);
