// Users and groups of the host database: the current user and its password, the properties of
// users and groups, lists, membership, password checks, and the users and groups as a BLOB.
// A password given to these commands goes no further than its digest.
#include <set>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/calcblock.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VSystem.h"
#include "plugins/host/VQzPluginList.h"
#include "runtime/DateRecord.h"
#include "runtime/LegacyHandles.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessEvents.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/QzProcessAPI.h"
#include "security/VLoginThrottle.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;

namespace {

constexpr sWORD kErrNotAllowed = -9937;
constexpr sWORD kErrNotFirstUsers = -9949;
constexpr sWORD kErrLoginRefused = -9978;
constexpr sWORD kErrNoSuchUser = -9979;
constexpr sWORD kErrRefusedInComponent = -10511;
constexpr sWORD kErrOnlyFirstUsersDelete = -10520;
constexpr sWORD kErrMemory = -108;
constexpr sLONG kMsgChange = 106;
constexpr sLONG kMsgUnknown = 107;
constexpr sLONG kMsgExport = 108;

VQzDatabase* HostOf(const CommandCall& call) {
  VQzDatabase* database = GetCallDatabase(call);
  // The program's own dialogs (the toolbox's users page) edit the users of the open application.
  if (database && database->IsInternalDialogDatabase() && VQzDatabase::GetCurrentDatabase())
    return VQzDatabase::GetCurrentDatabase();
  return database && database->IsComponent() ? database->GetHostDatabase() : database;
}

VSecurityManager* SecurityOf(const CommandCall& call) {
  VQzDatabase* host = HostOf(call);
  return host ? host->GetSecurityManager() : nullptr;
}

bool RefusedInComponent(const CommandCall& call, const char* name) {
  VQzDatabase* database = GetCallDatabase(call);
  if (!database || !database->IsComponent()) return false;
  RaiseCallErrorWithText(kErrRefusedInComponent, call, VString(name));
  return true;
}

void Report(const CommandCall& call, sLONG index, sWORD code) { ReportIndexedLanguageError(call.block, index, code); }

// The current user; a process without one runs as the designer.
sLONG CurrentUser(VSecurityManager& security) {
  const sLONG id = security.GetCurrentUserID();
  return id == 0 ? 1 : id;
}
bool CurrentIsFirst(VSecurityManager& security) { return CurrentUser(security) == 1; }
bool CurrentIsFirstOrSecond(VSecurityManager& security) {
  const sLONG id = CurrentUser(security);
  return id == 1 || id == 2;
}

// A failed password check of the language: the third within ten seconds holds the process
// back ten seconds.
void CountFailedLogin() {
  if (!VLoginThrottle::Shared().RecordFailure(nexa::VSystem::GetCurrentTicks())) return;
  const sLONG process = CurrentProcessNumber();
  if (process > 0) {
    DelayProcess(process, sLONG(VLoginThrottle::kDelayTicks));
    YieldToScheduler();
  }
}

// The user of parameter N: a number is its id, a text its name; 0 when unknown.
sLONG UserParameter(const CommandCall& call, sLONG n, VSecurityManager& security, bool* outTyped = nullptr) {
  if (outTyped) *outTyped = true;
  if (IsTextValueType(GetParameterType(call, n))) {
    VString name;
    GetTextParameter(call, n, name);
    return security.GetUserIDByName(name);
  }
  uint8_t type = GetParameterType(call, n);
  if (type != VT_LONGINT && type != VT_REAL && type != VT_INTEGER && type != VT_LONG8) {
    if (outTyped) *outTyped = false;
    return 0;
  }
  const sLONG id = GetLongParameter(call, n);
  return id != 0 && security.GetProviderForID(id)->Users().Exists(id) ? id : 0;
}

// A longint array parameter's elements; false when the parameter is not a longint array.
bool ReadIdArray(const CommandCall& call, sLONG n, std::vector<sLONG>& out) {
  out.clear();
  if (GetParameterType(call, n) != VT_ARRAY_LONGINT) {
    RaiseCallError(kCmdErrNotANumberArray, call);
    return false;
  }
  DataSourceRef source(GetParameterDataSource(call, n, true));
  nexa::VJSONValue values;
  if (!source || source->GetJSONValue(values) != 0 || !values.IsArray()) return false;
  const nexa::VJSONArray* array = values.GetArray();
  for (sLONG i = 0; i < array->GetCount(); ++i) out.push_back(array->GetNth(i).GetLongInRange());
  return true;
}

bool WriteIdArray(const CommandCall& call, sLONG n, const std::vector<sLONG>& ids) {
  auto* array = new nexa::VJSONArray;
  for (sLONG id : ids) array->Push(nexa::VJSONValue(double(id)));
  const bool done = SetArrayParameterFromJSON(call, n, VT_ARRAY_LONGINT, array);
  array->Release();
  return done;
}

void WriteNamesAndIds(const CommandCall& call, const std::vector<std::pair<sLONG, VString>>& items) {
  // A longint array in place of the names would be retyped and its numbers lost.
  const auto namesType = GetParameterType(call, 1);
  const bool namesAreText = namesType == VT_ARRAY_TEXT || namesType == VT_ARRAY_STRING || namesType == VT_ARRAY_UNITEXT;
  if (!namesAreText || GetParameterType(call, 2) != VT_ARRAY_LONGINT) {
    RaiseCallError(namesAreText ? kCmdErrNotANumberArray : kCmdErrNotAnArray, call);
    return;
  }
  std::vector<VString> names;
  std::vector<sLONG> ids;
  for (const auto& [id, name] : items) {
    names.push_back(name);
    ids.push_back(id);
  }
  if (SetTextArrayParameter(call, 1, names)) WriteIdArray(call, 2, ids);
}

}  // namespace

// 182: the current user's name.
void Command_182(CommandCall& call, sLONG) {
  VString name;
  if (VSecurityManager* security = SecurityOf(call)) security->GetUserName(CurrentUser(*security), name);
  SetTextResult(call, name);
}

// 186: a new password for the current user.
void Command_186(CommandCall& call, sLONG) {
  VString password;
  GetTextParameter(call, 1, password);
  if (IsLanguageErrorPending() || RefusedInComponent(call, "Set user password")) return;
  VSecurityManager* security = SecurityOf(call);
  bool done = false;
  if (security) {
    done = security->SetUserPassword(CurrentUser(*security), password, VString());
    if (done) security->SaveModifiedParts();
  }
  SetOKVariable(call, done);
}

// 289: another user becomes the current user, given its password.
void Command_289(CommandCall& call, sLONG) {
  VSecurityManager* security = SecurityOf(call);
  if (!security || call.parameterCount != 2) {
    SetOKVariable(call, false);
    return;
  }
  bool typed = true;
  const sLONG user = UserParameter(call, 1, *security, &typed);
  VString password;
  GetTextParameter(call, 2, password);
  if (IsLanguageErrorPending()) return;
  const bool accepted = typed && user != 0 &&
                        security->CheckUserPassword(user, password, false) &&
                        security->SetProcessUser(user);
  if (!accepted) {
    CountFailedLogin();
    Report(call, kMsgChange, kErrLoginRefused);
    SetOKVariable(call, false);
    return;
  }
  security->SaveModifiedParts();
  SetOKVariable(call, true);
}

// 338: whether the user belongs to the group, directly or through other groups.
void Command_338(CommandCall& call, sLONG) {
  VString userName, groupName;
  GetTextParameter(call, 1, userName);
  GetTextParameter(call, 2, groupName);
  if (IsLanguageErrorPending()) return;
  VSecurityManager* security = SecurityOf(call);
  bool member = false;
  if (security) {
    const sLONG user = security->GetUserIDByName(userName), group = security->GetGroupIDByName(groupName);
    member = user != 0 && group != 0 && security->IsUserInGroup(group, user);
  }
  SetBooleanResult(call, member);
}

// 609 and 610: the users, or the groups, of both parts: names and ids.
void Command_609(CommandCall& call, sLONG) {
  VSecurityManager* security = SecurityOf(call);
  if (security) security->ReloadChangedParts();
  WriteNamesAndIds(call, security ? security->GetUsersOrGroups(0) : std::vector<std::pair<sLONG, VString>>());
}

void Command_610(CommandCall& call, sLONG) {
  VSecurityManager* security = SecurityOf(call);
  WriteNamesAndIds(call, security ? security->GetUsersOrGroups(1) : std::vector<std::pair<sLONG, VString>>());
}

// 611: a user's properties; never its password.
void Command_611(CommandCall& call, sLONG) {
  const sLONG id = GetLongParameter(call, 1);
  if (IsLanguageErrorPending()) return;
  VSecurityManager* security = SecurityOf(call);
  VSecurityManager::UserProperties properties;
  sLONG owner = 0;
  std::vector<sLONG> groups;
  const bool found = security && id != 0 && security->GetUserProperties(id, properties, &owner, &groups);
  SetTextParameter(call, 2, properties.name);
  SetTextParameter(call, 3, properties.startupMethod);
  SetTextParameter(call, 4, VString());
  SetLongParameter(call, 5, properties.useCount);
  SetDateParameter(call, 6, DateRecord{properties.lastUse[0], properties.lastUse[1], properties.lastUse[2]});
  if (call.parameterCount >= 7) WriteIdArray(call, 7, groups);
  if (call.parameterCount >= 8) SetLongParameter(call, 8, owner);
  if (!found) Report(call, kMsgUnknown, kErrNoSuchUser);
}

// 612: creates (id -1: part 0, -2: part 1) or changes a user; its id, 0 after an error.
void Command_612(CommandCall& call, sLONG) {
  sLONG id = GetLongParameter(call, 1);
  VSecurityManager::UserProperties p;
  GetTextParameter(call, 2, p.name);
  GetTextParameter(call, 3, p.startupMethod);
  VString password;
  if (!IsStarParameter(call, 4)) {
    GetTextParameter(call, 4, password);
    p.password = &password;
  }
  p.useCount = GetLongParameter(call, 5);
  DateRecord date{};
  GetDateParameter(call, 6, date);
  p.lastUse[0] = date.day, p.lastUse[1] = date.month, p.lastUse[2] = date.year;
  std::vector<sLONG> groups;
  if (call.parameterCount >= 7 && ReadIdArray(call, 7, groups)) p.groups = &groups;
  sLONG owner = 0;
  if (call.parameterCount >= 8) {
    owner = GetLongParameter(call, 8);
    p.defaultOwner = &owner;
  }
  SetLongResult(call, 0);
  if (IsLanguageErrorPending() || RefusedInComponent(call, "Set user properties")) return;
  VSecurityManager* security = SecurityOf(call);
  if (!security) return;
  const sLONG current = CurrentUser(*security);
  const bool allowed = current == 1 || (id != 1 && (current == 2)) || id == current;
  if (!allowed) {
    Report(call, kMsgChange, kErrNotAllowed);
    return;
  }
  if (id == -1 || id == -2) {
    id = security->GetGroupIDByName(p.name) != 0 ? 0 : security->CreateUser(id == -2, p.name);
    if (id == 0) {
      Report(call, kMsgChange, kErrNoSuchUser);
      return;
    }
  }
  if (!security->SetUserProperties(id, p)) {
    Report(call, kMsgChange, kErrNoSuchUser);
    return;
  }
  security->SaveModifiedParts();
  SetLongResult(call, id);
}

// 613: the name and owner of a user or group, and the groups it belongs to.
void Command_613(CommandCall& call, sLONG) {
  const sLONG id = GetLongParameter(call, 1);
  if (IsLanguageErrorPending()) return;
  VSecurityManager* security = SecurityOf(call);
  VString name;
  sLONG owner = 0;
  std::vector<sLONG> groups;
  bool found = false;
  if (security && id != 0) {
    if (IsUserID(id)) {
      found = security->GetUserName(id, name);
      if (nexa::VRefPtr<VUser> user = security->RetainUser(id)) owner = user->GetOwner();
    } else {
      found = security->GetGroupName(id, name);
      owner = security->GetGroupOwner(id);
    }
    if (found) groups = security->GetGroupsOfMember(id);
  }
  SetTextParameter(call, 2, name);
  SetLongParameter(call, 3, owner);
  if (call.parameterCount >= 4) WriteIdArray(call, 4, groups);
  if (!found) Report(call, kMsgExport, kErrNoSuchUser);
}

// 614: creates (id -1: part 0, -2: part 1) or changes a group; its id, 0 after an error.
void Command_614(CommandCall& call, sLONG) {
  sLONG id = GetLongParameter(call, 1);
  VString name;
  GetTextParameter(call, 2, name);
  const sLONG owner = GetLongParameter(call, 3);
  SetLongResult(call, 0);
  if (IsLanguageErrorPending() || RefusedInComponent(call, "Set group properties")) return;
  std::vector<sLONG> members;
  const bool withMembers = call.parameterCount >= 4 && ReadIdArray(call, 4, members);
  // Members that are not a longint array raise their error; the group is written all the same.
  VSecurityManager* security = SecurityOf(call);
  if (!security) return;
  if (!CurrentIsFirstOrSecond(*security)) {
    Report(call, kMsgChange, kErrNotAllowed);
    return;
  }
  if (id == -1 || id == -2) {
    id = security->CreateGroup(id == -2, name);
    if (id == 0) {
      Report(call, kMsgChange, kErrNoSuchUser);
      return;
    }
  }
  if (!security->SetGroupProperties(id, name, owner, withMembers ? &members : nullptr)) {
    Report(call, kMsgChange, kErrNoSuchUser);
    return;
  }
  security->SaveModifiedParts();
  SetLongResult(call, id);
}

// 615: deletes a user (users 1 and 2 stay).
void Command_615(CommandCall& call, sLONG) {
  const sLONG id = GetLongParameter(call, 1);
  if (IsLanguageErrorPending()) return;
  VSecurityManager* security = SecurityOf(call);
  if (!security) return;
  if (!CurrentIsFirstOrSecond(*security)) return Report(call, kMsgChange, kErrOnlyFirstUsersDelete);
  if (RefusedInComponent(call, "Delete user")) return;
  if (id == 1 || id == 2) return Report(call, kMsgChange, kErrNotAllowed);
  if (id == 0 || !security->ItemExists(id)) return Report(call, kMsgChange, kErrNoSuchUser);
  if (id > 0 && !CurrentIsFirst(*security)) return Report(call, kMsgChange, kErrNotAllowed);
  security->DeleteUserOrGroup(id);
  security->SaveModifiedParts();
}

// 616: whether no user or group has the id.
void Command_616(CommandCall& call, sLONG) {
  const sLONG id = GetLongParameter(call, 1);
  if (IsLanguageErrorPending()) return;
  VSecurityManager* security = SecurityOf(call);
  SetBooleanResult(call, !security || id == 0 || !security->ItemExists(id));
}

// 638: whether the password (or, with the flag, its digest) is the user's.
void Command_638(CommandCall& call, sLONG) {
  VString password;
  GetTextParameter(call, 2, password);
  const bool digest = call.parameterCount >= 3 && GetBooleanParameter(call, 3);
  if (IsLanguageErrorPending()) return;
  VSecurityManager* security = SecurityOf(call);
  const sLONG user = security ? UserParameter(call, 1, *security) : 0;
  if (IsLanguageErrorPending()) return;
  // A digest given stands for the password only where the structure still keeps that form (an
  // older one), or as the key a login keeps (VSecurityManager::MakeRememberedLogin).
  const bool valid = user != 0 && security->CheckUserPassword(user, password, digest);
  if (!valid) CountFailedLogin();
  SetBooleanResult(call, valid);
}

// 826: the default user, 0 when none (or it no longer exists).
void Command_826(CommandCall& call, sLONG) {
  VQzDatabase* database = GetCallDatabase(call);
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  SetLongResult(call, security ? security->GetDefaultUser() : 0);
}

// 849: the users and groups of part 1 into a BLOB, for users 1 and 2 only.
void Command_849(CommandCall& call, sLONG) {
  VSecurityManager* security = SecurityOf(call);
  if (!security || !CurrentIsFirstOrSecond(*security)) {
    Report(call, kMsgExport, kErrNotFirstUsers);
    SetOKVariable(call, false);
    return;
  }
  const std::vector<uBYTE> block = security->ExportUsers(false);
  if (block.empty()) {
    Report(call, kMsgExport, kErrMemory);
    SetOKVariable(call, false);
    return;
  }
  SetOKVariable(call, SetBlobParameter(call, 1, std::string(block.begin(), block.end())));
}

// 850: the users and groups of part 1 replaced by those of a BLOB.
void Command_850(CommandCall& call, sLONG) {
  if (RefusedInComponent(call, "BLOB to users")) return;
  VSecurityManager* security = SecurityOf(call);
  if (!security || !CurrentIsFirstOrSecond(*security)) {
    Report(call, kMsgExport, kErrNotFirstUsers);
    SetOKVariable(call, false);
    return;
  }
  std::vector<uBYTE> bytes;
  if (VDataSource* source = GetParameterDataSource(call, 1, true)) {
    Handle block = nullptr;
    if (source->GetBlobHandleCopy(&block) == 0 && block) {
      const nexa::sLONG8 size = GetHandleSizeOrZero(block);
      LockHandle(block);
      bytes.assign(reinterpret_cast<uBYTE*>(*block), reinterpret_cast<uBYTE*>(*block) + size);
      DisposeHandleChecked(block);
    }
    source->Release();
  }
  SetOKVariable(call, security->ImportUsers(bytes.data(), bytes.size()));
}

namespace {
void (*gEditAccessRunner)() = nullptr;
}  // namespace

void SetEditAccessRunner(void (*runner)()) { gEditAccessRunner = runner; }

// 281: the toolbox, run modally from page 1 until its window is closed.
void Command_281(CommandCall& call, sLONG) {
  if (RefusedInComponent(call, "Edit access")) return;
  if (gEditAccessRunner) gEditAccessRunner();
  SetOKVariable(call, true);
}

// 637: the front process is asked to show the users and groups, when the designer or the
// administrator asks.
void Command_637(CommandCall& call, sLONG) {
  if (RefusedInComponent(call, "Edit users and groups")) return;
  VQzDatabase* host = HostOf(call);
  VSecurityManager* security = SecurityOf(call);
  if (!host || host->IsRemote() || !security || !CurrentIsFirstOrSecond(*security)) return;
  PostCommandToProcess(-1, nexa::MakeOsType('f', 'D', 'U', 'p'), 0, 0);
}

// 845: the group (by name; empty for none) that may use a plug-in. OK 0 for an unknown plug-in
// or group.
void Command_845(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  VString groupName;
  GetTextParameter(call, 2, groupName);
  if (IsLanguageErrorPending() || RefusedInComponent(call, "Set plugin access")) return;
  VQzPluginList* plugins = GetHostPluginList();
  VQzPlugin* plugin = plugins ? plugins->FindById(number) : nullptr;
  VSecurityManager* security = SecurityOf(call);
  if (!plugin || !security) return SetOKVariable(call, false);
  const sLONG group = groupName.IsEmpty() ? 0 : security->GetGroupIDByName(groupName);
  if (!groupName.IsEmpty() && group == 0) return SetOKVariable(call, false);
  security->SetAccessGranterGroup(plugin->fID, group, &plugin->fName);
  security->SaveModifiedParts();
  SetOKVariable(call, true);
}

// 846: the name of the group (or user) that may use a plug-in; OK 0 for an unknown plug-in.
void Command_846(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  if (IsLanguageErrorPending()) return;
  VQzPluginList* plugins = GetHostPluginList();
  VQzPlugin* plugin = plugins ? plugins->FindById(number) : nullptr;
  VSecurityManager* security = SecurityOf(call);
  if (!plugin || !security) return SetOKVariable(call, false);
  const sLONG owner = security->GetAccessGranterGroup(plugin->fID, &plugin->fName);
  VString name;
  if (owner != 0 && !security->GetGroupName(owner, name)) security->GetUserName(owner, name);
  SetOKVariable(call, true);
  SetTextResult(call, name);
}

// 847: the numbers and names of the plug-ins that are loaded, in list order.
void Command_847(CommandCall& call, sLONG) {
  if (VSecurityManager* security = SecurityOf(call)) security->ReloadChangedParts();
  std::vector<sLONG> numbers;
  std::vector<VString> names;
  if (VQzPluginList* plugins = GetHostPluginList()) {
    for (sLONG i = 1; i <= plugins->CountPlugins(); ++i) {
      const VQzPlugin* plugin = plugins->GetPlugin(i);
      if (!plugin || plugin->fStatus != VQzPlugin::kStatusLoaded) continue;
      numbers.push_back(plugin->fID);
      names.push_back(plugin->fName);
    }
  }
  if (WriteIdArray(call, 1, numbers)) SetTextArrayParameter(call, 2, names);
}
