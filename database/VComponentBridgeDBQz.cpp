#include "database/VComponentBridgeDBQz.h"

#include "database/BridgeErrors.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueConversions.h"
#include "language/values/VLanguageParameterList.h"
#include "resources/VPictureFormatServices.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VString;

namespace {

constexpr sLONG kBridgeRESTAuthenticationMethod = 16;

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
  VSecurityManager* security = database->GetSecurityManager();
  if (restGroup != 0 && security) {
    const sLONG id = security->FindUserByNameAndPassword(user, password, nullptr);
    return id != 0 && security->IsUserInGroup(restGroup, id);
  }
  return false;
}
