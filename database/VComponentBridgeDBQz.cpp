#include "database/VComponentBridgeDBQz.h"

#include <atomic>

#include "database/BridgeErrors.h"
#include "database/TableProxyHelpers.h"
#include "database/VCooperativeMessage.h"
#include "database/VDatabaseServices.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueConversions.h"
#include "language/values/VLanguageParameterList.h"
#include "language/values/ValueCellJSON.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzTable.h"
#include "resources/VPictureFormatServices.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VString;

namespace {

constexpr sLONG kBridgeRESTAuthenticationMethod = 16;

std::atomic<RESTProcessRunner> gRESTProcessRunner{nullptr};

void NameSchemaGroup(VSecurityManager& security, sLONG id, VString& out) {
  out.Clear();
  if (id == 1)
    out = VString("<NOBODY>");
  else if (id == 0)
    out = VString("<EVERYBODY>");
  else
    security.GetGroupName(id, out);
}

}  // namespace

VComponentBridgeDBQz& VComponentBridgeDBQz::Get() {
  static VComponentBridgeDBQz* bridge = new VComponentBridgeDBQz;  // the engine's threads may call it to the end
  return *bridge;
}

void VComponentBridgeDBQz::SetRESTProcessRunner(RESTProcessRunner runner) { gRESTProcessRunner = runner; }

void VComponentBridgeDBQz::Register() {
  nexa::RegisterDBQzGraphicsIntf(&Get());
  nexa::RegisterDBQzApplicationIntf(&Get());
}

VError VComponentBridgeDBQz::EnsurePictureFormat(nexa::VValue* value, const std::vector<VString>& extensions) {
  return SelectPictureFormat(value, extensions);
}

VError VComponentBridgeDBQz::GetSchemaAccessGroups(sLONG schema, sLONG& readOnly, VString& readOnlyName,
                                                   sLONG& readWrite, VString& readWriteName, sLONG& allAccess,
                                                   VString& allAccessName) {
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  SchemaGroups groups;
  groups.readOnlyName = readOnlyName;
  groups.readWriteName = readWriteName;
  groups.allAccessName = allAccessName;
  const VError err = GetSchemaAccessGroups(host ? host->GetSecurityManager() : nullptr, schema, groups);
  readOnly = groups.readOnly;
  readWrite = groups.readWrite;
  allAccess = groups.allAccess;
  readOnlyName = groups.readOnlyName;
  readWriteName = groups.readWriteName;
  allAccessName = groups.allAccessName;
  return err;
}

VError VComponentBridgeDBQz::GetSchemaAccessGroups(VSecurityManager* security, sLONG schema, SchemaGroups& out) {
  out.readOnly = out.readWrite = out.allAccess = 1;
  const VString unavailable("<NOT AVAILABLE>");
  if (!security || !security->SchemaGranterExistsByID(schema)) {
    out.readOnlyName.AppendString(unavailable);
    out.readWriteName.AppendString(unavailable);
    out.allAccessName.AppendString(unavailable);
    return MakeBridgeError(kBridgeErr_NoSuchSchema);
  }
  if (const nexa::sLONG8 err = security->GetSchemaGranterGroups(schema, &out.readOnly, &out.readWrite, &out.allAccess)) {
    out.readOnly = out.readWrite = out.allAccess = 1;
    out.readOnlyName = out.readWriteName = out.allAccessName = unavailable;
    return VError(err);
  }
  NameSchemaGroup(*security, out.readOnly, out.readOnlyName);
  NameSchemaGroup(*security, out.readWrite, out.readWriteName);
  NameSchemaGroup(*security, out.allAccess, out.allAccessName);
  return nexa::VE_OK;
}

bool VComponentBridgeDBQz::RunRESTAuthentication(VDBLanguageContext* context, const VString& user,
                                                 const VString& password, bool passwordOption, sLONG restGroup) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VQzDatabase* database = base ? base->GetDatabase() : nullptr;
  if (!database) return false;
  if (database->HasDatabaseMethod(kBridgeRESTAuthenticationMethod)) {
    VLanguageParameterList cells(4, VT_BOOLEAN);
    cells.SetBoolean(0, false);
    cells.SetString(1, user);
    cells.SetString(2, password);
    cells.SetBoolean(3, passwordOption);
    const nexa::sWORD status = database->RunDatabaseMethod(context, kBridgeRESTAuthenticationMethod, 3, cells.GetCells());
    return status == 0 && cells.GetBoolean(0);
  }
  if (restGroup != 0) {
    VSecurityManager* security = database->GetSecurityManager();
    const sLONG id = security ? security->FindUserByNameAndPassword(user, password, nullptr, passwordOption) : 0;
    return id != 0 && security->IsUserInGroup(restGroup, id);
  }
  // Neither a method nor a group chooses who may log in: nobody is let in unchecked.
  return false;
}

bool VComponentBridgeDBQz::AuthenticateRESTUser(const VString& user, const VString& password, const VString&,
                                                const VString&, bool passwordIsDigest) {
  RESTProcessRunner runner = gRESTProcessRunner;
  bool accepted = false;
  // No REST access group is configured here: the method decides, else nobody is let in.
  const bool ran = runner && runner(std::string(), [&](VDBLanguageContext* context) {
    accepted = RunRESTAuthentication(context, user, password, passwordIsDigest, 0);
  });
  return ran && accepted;
}

nexa::sLONG8 VComponentBridgeDBQz::GetPublicMethods(std::vector<nexa::PublicQzMethodInfo>& list) {
  // The method list is the main task's: the engine's thread waits while it is read there.
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  nexa::sLONG8 result = 1;
  if (!RunFunctionInMainTask([&] { result = CollectPublicMethods(host, list); })) return 1;
  return result;
}

nexa::sLONG8 VComponentBridgeDBQz::CollectPublicMethods(VQzDatabase* database, std::vector<nexa::PublicQzMethodInfo>& list) {
  try {
    list.clear();
    const VDatabaseServices& services = GetDatabaseServices();
    VMethodList* methods = database ? database->GetMethodList() : nullptr;
    if (!methods || !services.collectRestMethods) return 0;
    std::vector<VRestMethod> offered;
    services.collectRestMethods(*methods, *database, offered);
    for (const VRestMethod& method : offered) {
      nexa::PublicQzMethodInfo entry;
      entry.methodName = method.name;
      GetTableName(database->GetTableProxy(method.table), entry.tableName);
      entry.methodKind = nexa::uBYTE(method.scope);
      list.push_back(std::move(entry));
    }
  } catch (...) {
    list.clear();
    return 1;
  }
  return 0;
}

VError VComponentBridgeDBQz::CallRESTMethod(const VString& method, const nexa::VJSONArray* parameters,
                                            nexa::CDBQzTable* table, nexa::CDBQzSelection* selection,
                                            nexa::CDBQzRecord* record, nexa::VJSONValue& result,
                                            nexa::CDBQzContext* context) {
  RESTProcessRunner runner = gRESTProcessRunner;
  if (!runner) return nexa::VE_OK;
  std::string session;
  if (context) {
    VString id;
    context->GetID().GetString(id);
    session = id.ToUTF8();
  }
  VError err = nexa::VE_OK;
  runner(session, [&](VDBLanguageContext* language) {
    err = RunRESTMethod(language, method, parameters, table, selection, record, result);
  });
  return err;
}

nexa::VProgressIndicator* VComponentBridgeDBQz::NewProgressIndicator() { return new nexa::VProgressIndicator; }

VError VComponentBridgeDBQz::RunRESTMethod(VDBLanguageContext* context, const VString& method,
                                           const nexa::VJSONArray* parameters, nexa::CDBQzTable* table,
                                           nexa::CDBQzSelection* selection, nexa::CDBQzRecord* record,
                                           nexa::VJSONValue& result) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VQzDatabase* database = base ? base->GetDatabase() : nullptr;
  if (!database) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 100);
  nexa::StErrorContextInstaller errors(true, true);
  const sLONG count = parameters ? parameters->GetCount() : 0;
  VLanguageParameterList cells(count + 1, VT_UNDEFINED);
  for (sLONG i = 0; i < count; ++i) cells.SetJSONValue(i + 1, parameters->GetNth(i), false);
  if (table) {
    if (VDBTableContext* tableContext = base->GetTableContextByNumber(table->GetNumber(), true)) {
      if (selection) {
        tableContext->SetCurrentSelection(selection);
        tableContext->GotoFirstSelectedRecord(0);
      } else if (record) {
        auto current = nexa::VRefPtr<VDBRecord>::Adopt(new VDBRecord_dbqz(tableContext, record));
        tableContext->SetCurrentRecordObject(current.Get());
        tableContext->SelectCurrentRecordOnly();
      }
    }
  }
  // An unknown method raises -10508 with its name.
  database->RunProjectMethodByName(context, method, count, cells.GetCells());
  const VError err = errors.GetContext()->IsEmpty() ? nexa::VE_OK : errors.GetContext()->GetFirst()->GetError();
  if (err != nexa::VE_OK)
    result = nexa::VJSONValue();
  else
    cells.GetJSONValue(0, result, false);
  return err;
}
