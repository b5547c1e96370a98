#include "database/VBQzTriggerManager.h"

#include "app/base/taskuser.h"
#include "database/BridgeErrors.h"
#include "database/VCooperativeExecutor.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VDBTriggerServices.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzTable.h"
#include "runtime/VErrorQz_generic.h"

using nexa::sLONG;
using nexa::VError;

namespace {

// The trigger carried into the language process of the writer's engine context.
class CarriedTriggerAction final : public ICooperativeAction {
 public:
  CarriedTriggerAction(sLONG type, nexa::CDBQzRecord* record, nexa::CDBQzBaseContext* context)
      : fType(type), fRecord(record), fContext(context) {}
  VError Execute() override {
    taskuser* record = GetCurrentTaskUser();
    return VBQzTriggerManager::RunTriggerInProcess(record ? record->GetLanguageContext() : nullptr, fType, fRecord,
                                                   fContext);
  }

 private:
  sLONG fType;
  nexa::CDBQzRecord* fRecord;
  nexa::CDBQzBaseContext* fContext;
};

bool IsHostTriggerActive(VQzDatabase* application, VDBQzTableProxy* table, sLONG event) {
  VQzDatabase_application_impl* host = application ? application->GetApplicationDatabase() : nullptr;
  return host && host->IsTriggerActive(table, event);
}

nexa::sWORD RunHostTrigger(VQzDatabase* application, VDBLanguageContext* context, VDBQzTableProxy* table,
                                  sLONG event, sLONG count, ValueCell* result) {
  VQzDatabase_application_impl* host = application ? application->GetApplicationDatabase() : nullptr;
  return host ? host->RunTrigger(context, table, event, count, result) : 0;
}

}  // namespace

void VTriggerRefusal::GetErrorDescription(nexa::VString& out) const {
  out = nexa::VString("The trigger of table ");
  out.AppendString(fTable).AppendCString(fDeletion ? " refused the deletion" : " refused the save");
  out.AppendCString(", answering ").AppendLong(GetAnswer()).AppendCString(".");
}

sLONG VBQzTriggerManager::TriggerEventOfType(sLONG type) { return type >= 1 && type <= 3 ? type : 0; }

bool VBQzTriggerManager::HasTriggerOfType(sLONG type, sLONG tableNumber) const {
  VDBQzTableProxy* proxy = fDatabase ? fDatabase->GetTableProxy(tableNumber) : nullptr;
  sLONG event = TriggerEventOfType(type);
  if (!proxy || event == 0 || !proxy->HasTrigger(int(event - 1))) return false;
  // A flag without a trigger method runs nothing: the writer need not be carried anywhere.
  VQzDatabase_application_impl* host = fDatabase->GetApplicationDatabase();
  return !host || host->GetTriggerMethodId(proxy) != 0;
}

VError VBQzTriggerManager::ExecuteTrigger(sLONG type, nexa::CDBQzRecord* record,
                                          nexa::CDBQzBaseContext* context) {
  // The current process is the language thread's alone: other threads have none.
  taskuser* process = GetCurrentTaskUser();
  if (process && process->GetLanguageContext())
    return RunTriggerInProcess(process->GetLanguageContext(), type, record, context);
  // The main task runs the language processes: it cannot wait for one of them.
  nexa::VTask* main = nexa::VTask::GetMain();
  if (main && main->GetThreadKey() == nexa::VTask::GetCurrent()->GetThreadKey())
    return MakeBridgeError(kBridgeErr_NoContext);
  // A trigger is never skipped: with no process to run it, the write fails.
  CarriedTriggerAction action(type, record, context);
  return VCooperativeExecutor::Get().RunAction(&action, context);
}

VError VBQzTriggerManager::RunTriggerInProcess(VDBLanguageContext* context, sLONG type, nexa::CDBQzRecord* record,
                                               nexa::CDBQzBaseContext* engineContext) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  if (!base || !record || !record->GetTable() || base->GetEngineContext() != engineContext)
    return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  VDBTableContext* table = base->GetTableContextByNumber(record->GetTable()->GetNumber(), true);
  if (!table) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  auto wrapper = nexa::VRefPtr<VDBRecord_dbqz>::Adopt(new VDBRecord_dbqz(table, record));
  nexa::sWORD answer = base->RunTrigger(context, wrapper.Get(), TriggerEventOfType(type));
  wrapper = nullptr;
  if (answer == 0) return nexa::VE_OK;
  // A trigger stopped by an error of its own was reported where the error was met, and its
  // process is aborting: the writer stops with it, without a second report.
  if (!context->IsAborting())
    nexa::VTask::GetCurrent()->PushRetainedError(
        new VTriggerRefusal(answer, record->GetTable()->GetName(), TriggerEventOfType(type) == 3));
  return nexa::MakeVError(kQzRuntimeComponent, answer);
}

void InstallTriggerManager(VQzDatabase& database) {
  nexa::CDBQzBase* engine = database.GetEngineDatabase();
  if (!engine) return;
  VDBTriggerServices& services = GetDBTriggerServices();
  if (!services.isTriggerActive && !services.runTrigger) {
    services.isTriggerActive = &IsHostTriggerActive;
    services.runTrigger = &RunHostTrigger;
  }
  nexa::DBQzTriggerManager* previous = engine->GetTriggerManager();
  engine->SetTriggerManager(new VBQzTriggerManager(&database));
  delete dynamic_cast<VBQzTriggerManager*>(previous);
}

void RemoveTriggerManager(VQzDatabase& database) {
  nexa::CDBQzBase* engine = database.GetEngineDatabase();
  if (!engine) return;
  nexa::DBQzTriggerManager* previous = engine->GetTriggerManager();
  engine->SetTriggerManager(nullptr);
  delete dynamic_cast<VBQzTriggerManager*>(previous);
}
