#include "sql/VComponentBridgeSQL.h"

#include <filesystem>

#include "app/base/VQzControllerTask.h"
#include "app/base/taskuser.h"
#include "database/VCooperativeExecutor.h"
#include "database/IQzRemoteEngine.h"
#include "database/VCooperativeMessage.h"
#include "database/VMethodRequest.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/VLanguageParameterList.h"
#include "network/protocol/QzSQLServerControl.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValue.h"
#include "runtime/QzErrorReporting.h"
#include "security/VSecurityManager.h"
#include "sql/SQLAdministrator.h"
#include "sql/SQLErrors.h"
#include "sql/VMessage_CheckForStructureUpdate.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr sLONG kEverybody = 0;
constexpr sLONG kNobody = 1;
constexpr const char* kHookMethodName = "Method81";

}  // namespace

VComponentBridgeSQL& VComponentBridgeSQL::Get() {
  static VComponentBridgeSQL* bridge = new VComponentBridgeSQL;  // the component may call it until the very end
  return *bridge;
}

void VComponentBridgeSQL::SetHost(VQzDatabase* host) {
  std::lock_guard<std::mutex> lock(fMutex);
  fHost = host;
}

VQzDatabase* VComponentBridgeSQL::GetHost() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fHost;
}

VError VComponentBridgeSQL::SetServerObject(nexa::VRefCountable* object) {
  std::lock_guard<std::mutex> lock(fMutex);
  if (object != fServerObject.Get()) fServerObject = VRefPtr<nexa::VRefCountable>(object);
  return nexa::VE_OK;
}

VError VComponentBridgeSQL::Stop() {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fServerObject = nullptr;
  }
  StopCooperativeTasks();
  return nexa::VE_OK;
}

namespace {

// A database method run in the language process of an engine context.
class DBMethodAction final : public ICooperativeAction {
 public:
  explicit DBMethodAction(VMethodRequest* request) : fRequest(request) {}
  VError Execute() override { return fRequest ? ExecuteMethodRequest(fRequest, false) : nexa::VE_OK; }

 private:
  VMethodRequest* fRequest;
};

}  // namespace

std::unique_ptr<nexa::VValue> VComponentBridgeSQL::ExecuteProjectMethod(
    const VString& component, const VString& method, nexa::uWORD resultKind,
    const std::vector<const nexa::VValue*>* parameters, nexa::VRefCountable* owner, const VString& user,
    const VString& password, nexa::uBYTE passwordOption, VError& outError) {
  VMethodRequest request(component, method, resultKind, parameters, owner, user, password, passwordOption);
  return ExecuteProjectMethod(request, outError);
}

std::unique_ptr<nexa::VValue> VComponentBridgeSQL::ExecuteProjectMethod(VMethodRequest& request, VError& outError) {
  outError = RunQueuedMethodRequest(&request);
  return request.TakeResult();
}

std::unique_ptr<nexa::VValue> VComponentBridgeSQL::ExecuteDatabaseMethod(
    const VString& component, nexa::CDBQzBaseContext* context, nexa::sWORD kind, nexa::uWORD resultKind,
    const std::vector<const nexa::VValue*>* parameters, const VString& user, const VString& password,
    nexa::uBYTE passwordOption, VError& outError, sLONG* outUser) {
  outError = nexa::VE_OK;
  VQzDatabase* host = GetHost();
  if (!host || !host->HasDatabaseMethod(kind)) {
    outError = MakeBridgeError(kBridgeErr_MethodNotFound);
    return nullptr;
  }
  VMethodRequest request(component, kind, resultKind, parameters, user, password, passwordOption);
  if (context) {
    DBMethodAction action(&request);
    outError = RunCooperativeAction(&action, context);
  } else if (taskuser* record = GetCurrentTaskUser(); record && record->GetLanguageContext()) {
    outError = ExecuteMethodRequest(&request, false);
  } else {
    outError = MakeBridgeError(kBridgeErr_NoContext);
  }
  if (outUser) *outUser = request.GetCurrentUser();
  return request.TakeResult();
}

std::unique_ptr<nexa::VValue> VComponentBridgeSQL::CallProjectMethod(const VString& method, nexa::uWORD resultKind,
                                                                     const std::vector<const nexa::VValue*>& parameters,
                                                                     sLONG user, VError& outError, VString& outMessage) {
  VMethodRequest request(VString(), method, resultKind, &parameters, nullptr, VString(), VString(), 0);
  // In place the process runs as itself; the bridge's process runs as the session's user.
  taskuser* record = GetCurrentTaskUser();
  if (!record || !record->GetLanguageContext()) request.SetCheckedUser(user);
  std::unique_ptr<nexa::VValue> result = ExecuteProjectMethod(request, outError);
  outMessage.Clear();
  if (outError != nexa::VE_OK) {
    const char* why = nullptr;
    switch (nexa::ErrorComponent(outError) == kBridgeComponent ? nexa::ErrorCode(outError) : 0) {
      case kBridgeErr_MethodNotFound: why = "is no project method"; break;
      case kBridgeErr_NullParameter: why = "cannot take NULL as a parameter"; break;
      case kBridgeErr_NotPublished: why = "is not available through SQL"; break;
      case kBridgeErr_NoContext: why = "finds no language process to run it"; break;
      default: why = "failed"; break;
    }
    outMessage = VString("the method ").AppendString(method).AppendCString(" ").AppendCString(why);
  }
  return result;
}

VError VComponentBridgeSQL::RunCooperativeAction(ICooperativeAction* action, nexa::CDBQzBaseContext* context) {
  if (!action) return nexa::VE_OK;
  return VCooperativeExecutor::Get().RunAction(action, context);
}

VError VComponentBridgeSQL::RunHookMethod() {
  // The method lists' caches belong to the language processes: a thread that is none never reads
  // them.
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
  if (!context) return MakeBridgeError(kBridgeErr_NoContext);
  VQzDatabase* owner = nullptr;
  VRefPtr<VMethodInfo> method = FindProjectMethod(GetHost(), VString(), VString(kHookMethodName), owner);
  if (!method) return nexa::VE_OK;
  VDBLanguageContext* target = context->FindContextForDatabase(owner);
  if (!target) return MakeBridgeError(kBridgeErr_NoContext);
  VLanguageParameterList cells(1, VT_UNDEFINED);
  const nexa::sWORD status =
      VDBLanguageContext::CallProjectMethod(target, method.Get(), 0, cells.GetCells(), nullptr, nullptr, 0, 0);
  return status == 0 && !context->IsAborting() ? nexa::VE_OK : MakeBridgeError(kBridgeErr_MethodFailed);
}

VError VComponentBridgeSQL::ControlRemoteSQLServer(IQzRemoteEngine* server, EQzSQLServerAction action,
                                                   bool* outRunning, nexa::sLONG* outPort) {
  if (outRunning) *outRunning = false;
  if (outPort) *outPort = 0;
  if (!server) return nexa::MakeSQLSError(nexa::kSQLSErr_NoRemoteServer);
  VQzSQLServerState state;
  VError unread = nexa::VE_OK;
  const VError err = server->Request(
      kQzRequest_SQLServerControl, [action](nexa::VStream* out) { out->PutByte(nexa::uBYTE(action)); },
      [&](nexa::VStream* in) { unread = state.ReadFromStream(in); }, nullptr);
  if (err != nexa::VE_OK) return err;
  // A reply cut short says nothing of the server: no success is made of it.
  if (unread != nexa::VE_OK) return unread;
  if (outRunning) *outRunning = state.running;
  if (outPort) *outPort = state.port;
  return state.error;
}

VError VComponentBridgeSQL::StartRemoteSQLServer(IQzRemoteEngine* server, bool* outRunning, nexa::sLONG* outPort) {
  return ControlRemoteSQLServer(server, EQzSQLServerAction::kStart, outRunning, outPort);
}

VError VComponentBridgeSQL::StopRemoteSQLServer(IQzRemoteEngine* server, bool* outRunning, nexa::sLONG* outPort) {
  return ControlRemoteSQLServer(server, EQzSQLServerAction::kStop, outRunning, outPort);
}

VError VComponentBridgeSQL::GetRemoteSQLServerState(IQzRemoteEngine* server, bool& outRunning, nexa::sLONG& outPort) {
  return ControlRemoteSQLServer(server, EQzSQLServerAction::kAsk, &outRunning, &outPort);
}

VRefPtr<nexa::VRefCountable> VComponentBridgeSQL::RetainCoreObject() {
  std::lock_guard<std::mutex> lock(fMutex);
  return VRefPtr<nexa::VRefCountable>(fHost);
}

void VComponentBridgeSQL::StopCooperativeTasks() { VCooperativeExecutor::Get().StopAllTasks(); }

void VComponentBridgeSQL::EndCooperativeTask(nexa::CDBQzBaseContext* context) {
  VCooperativeExecutor::Get().EndTask(context);
}

VRefPtr<nexa::VRefCountable> VComponentBridgeSQL::RetainServerObject() {
  std::lock_guard<std::mutex> lock(fMutex);
  return fServerObject;
}

VError VComponentBridgeSQL::GetResourcesFolderPath(std::string& outPath) {
  VQzDatabase* host = GetHost();
  outPath = host ? host->GetResourcesFolder() : std::string();
  std::error_code ec;
  if (outPath.empty() || !std::filesystem::is_directory(outPath, ec)) {
    outPath.clear();
    return (VError(nexa::MakeOsType('n', 'e', 'x', 'a')) << 32) | 650;
  }
  return nexa::VE_OK;
}

VError VComponentBridgeSQL::GetStructureFilePath(std::string& outPath) {
  VQzDatabase* host = GetHost();
  outPath = host ? host->GetStructureFile().ToUTF8() : std::string();
  return nexa::VE_OK;
}

bool VComponentBridgeSQL::CheckSchemaPrivileges(sLONG user, const std::set<sLONG>& read, const std::set<sLONG>& write,
                                                const std::set<sLONG>& all) {
  VQzDatabase* host = GetHost();
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  return security && security->CheckSchemaAccess(user, read, write, all);
}

VError VComponentBridgeSQL::CheckUser(const VString& name, const VString& password, sLONG& outUser) {
  outUser = 0;
  VQzDatabase* host = GetHost();
  if (!host || password.IsEmpty()) return MakeBridgeError(kBridgeErr_UnknownUser);
  // The Administrator account, when it has a password.
  if (name == VString(kSQLAdministratorName) && HasSQLAdministrator(host->GetPreferences(), host->GetSecurityManager())) {
    if (!CheckSQLAdministratorPassword(host->GetPreferences(), host->GetSecurityManager(), password))
      return MakeBridgeError(kBridgeErr_UnknownUser);
    outUser = 2;
    return nexa::VE_OK;
  }
  // Then the structure's users, read in the main task; a user without a password never logs in
  // from outside.
  auto check = VRefPtr<VCooperativeMessage>::Adopt(new VCooperativeMessage(host->GetSecurityManager(), name, password));
  if (!RunInMainTask(check.Get()) || !check->GetResult()) return MakeBridgeError(kBridgeErr_UnknownUser);
  outUser = check->GetUserID();
  return nexa::VE_OK;
}

VError VComponentBridgeSQL::CreateSchema(const VString& name, sLONG id) {
  VQzDatabase* host = GetHost();
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  if (!security) return MakeBridgeError(kBridgeErr_NoContext);
  if (security->SchemaGranterExistsByName(name)) return MakeBridgeError(kBridgeErr_SchemaExists);
  VError err = security->AddSchemaGranter(id, name);
  if (err == nexa::VE_OK) err = security->SetSchemaGranterGroup(1, id, kEverybody);
  if (err == nexa::VE_OK) err = security->SetSchemaGranterGroup(2, id, kEverybody);
  if (err == nexa::VE_OK) err = security->SetSchemaGranterGroup(3, id, kNobody);
  if (err == nexa::VE_OK) security->SaveModifiedParts();
  return err;
}

VError VComponentBridgeSQL::DropSchema(const VString& name, sLONG id) {
  VQzDatabase* host = GetHost();
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  if (!security || !security->SchemaGranterExistsByName(name)) return MakeBridgeError(kBridgeErr_NoSuchSchema);
  const VError err = security->RemoveSchemaGranter(id);
  if (err == nexa::VE_OK) security->SaveModifiedParts();
  return err;
}

VError VComponentBridgeSQL::RenameSchema(const VString& name, sLONG id, const VString& newName) {
  VQzDatabase* host = GetHost();
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  if (!security || !security->SchemaGranterExistsByName(name)) return MakeBridgeError(kBridgeErr_NoSuchSchema);
  const VError err = security->RenameSchemaGranter(id, newName);
  if (err == nexa::VE_OK) security->SaveModifiedParts();
  return err;
}

VError VComponentBridgeSQL::GrantSchemaAccess(const VString& name, sLONG id, sLONG kind, const VString& group) {
  VQzDatabase* host = GetHost();
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  if (!security || !security->SchemaGranterExistsByName(name)) return MakeBridgeError(kBridgeErr_NoSuchSchema);
  const sLONG groupID = security->GetGroupIDByName(group);
  if (groupID == 0) return MakeBridgeError(kBridgeErr_NoSuchGroup);
  const VError err = security->SetSchemaGranterGroup(kind, id, groupID);
  if (err == nexa::VE_OK) security->SaveModifiedParts();
  return err;
}

VError VComponentBridgeSQL::RevokeSchemaAccess(const VString& name, sLONG id, sLONG kind) {
  VQzDatabase* host = GetHost();
  VSecurityManager* security = host ? host->GetSecurityManager() : nullptr;
  if (!security || !security->SchemaGranterExistsByName(name)) return MakeBridgeError(kBridgeErr_NoSuchSchema);
  const VError err = security->SetSchemaGranterGroup(kind, id, kNobody);
  if (err == nexa::VE_OK) security->SaveModifiedParts();
  return err;
}

void VComponentBridgeSQL::StructureChanged() {
  // Posted to the controller task, else to the main task, whose scheduler runs it between the
  // processes' turns: the application's structure objects are not the server thread's to change.
  VQzControllerTask* controller = VQzControllerTask::Get();
  nexa::VTask* task = controller && controller->GetTask() ? controller->GetTask() : nexa::VTask::GetMain();
  if (!task || !GetHost()) return;
  auto message = VRefPtr<VMessage_CheckForStructureUpdate>::Adopt(new VMessage_CheckForStructureUpdate(controller, 0, nullptr));
  message->PostTo(task);
}

bool VComponentBridgeSQL::ReportSQLError(VError error, const VString& message, const VString* statement, sLONG,
                                         sLONG) {
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
  calcblock* block = context ? context->GetCurrentCalcblock() : nullptr;
  if (!block) return false;
  VString text = message;
  if (statement && !statement->IsEmpty()) text.AppendCString("\n").AppendString(*statement);
  ReportSQLErrorMessage(block, error, text);
  CheckSQLErrors(block);
  return context->IsAborting();
}
