#include "resources/VQzUserLockManager.h"

#include <string>

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VBagFormatValues.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTask.h"

using namespace nexa;

namespace {

const VString kObject("object");
const VString kLocker("locker");
const VString kObjectKind("object_kind");
const VString kObjectID("object_id");
const VString kObjectName("object_name");

std::mutex gRegistryMutex;
std::map<VQzDatabase*, VRefPtr<VQzUserLockManager>>& Registry() {
  static auto* registry = new std::map<VQzDatabase*, VRefPtr<VQzUserLockManager>>();
  return *registry;
}
UserLockManagerFactory gFactory = nullptr;
LockedDialogFactory gDialogFactory = nullptr;
LockWaitFunction gWait = &VTask::Sleep;

VString& LockerUserName() {
  static VString* name = new VString();
  return *name;
}

// A typed key with a default: the default is never stored.
void SetStringUnlessEmpty(VValueBag& bag, const char* key, const VString& value) {
  if (!value.IsEmpty()) bag.SetString(VString(key), value);
}

// A key without a text shows as ":xliff:KEY", so that the missing text is seen.
VString LocalizedKey(const char* key) {
  VString out;
  const VString asked(key);
  GetLocalizedStringByKeyString(asked, out);
  if (out.EqualToStringRaw(asked)) out = VString((std::string(":xliff:") + key).c_str());
  return out;
}

// "id N" stands for an object whose name is not found.
VString NameOrID(const VString& name, sLONG id) {
  return name.IsEmpty() ? VString(("id " + std::to_string(id)).c_str()) : name;
}

}  // namespace

// --- manager ---

void VQzUserLockManager::DebugDump(VString& out) const { out = VString("user lock manager"); }

void VQzUserLockManager::UnlockAll(const std::set<VUUID>& ids) {
  for (const VUUID& id : ids) Unlock(id);
}

VQzUserLock* VQzUserLockManager::AcquireLock(VValueBag& request, const char* messageKey, const char* explanationKey,
                                             const VString& objectName, sLONG flags, void* parentWindow) {
  VRefPtr<VValueBag> locker = BuildLockerBag();
  request.RemoveElements(kLocker);
  request.AddElement(kLocker, locker.Get());
  if (!objectName.IsEmpty()) request.SetString(kObjectName, objectName);

  VRefPtr<VValueBag> holder;
  VUUID lockID;
  bool attempt = true, granted = false;
  sLONG delay = 500;
  IQzLockedDialog* dialog = nullptr;
  const bool wait = (flags & kQzLockFlag_Wait) != 0, withDialog = (flags & kQzLockFlag_Dialog) != 0;
  for (;;) {
    if (attempt) {
      holder = nullptr;
      lockID = VUUID();
      if ((granted = TryLock(request, holder, lockID))) break;
    }
    if (dialog) {
      dialog->RunEventsOnce();
      if (dialog->IsFinished()) break;
      attempt = dialog->GetRetryFlag();
    }
    if (wait) {
      if (withDialog && !dialog) {
        dialog = ShowLockedDialog(request, holder.Get(), messageKey, explanationKey, parentWindow, false);
        if (!dialog) break;
      } else if (!withDialog && !holder) {
        break;
      }
      gWait(delay);
      attempt = true;
      delay = 1000;
    } else {
      if (!withDialog) break;
      if (!dialog) {
        dialog = ShowLockedDialog(request, holder.Get(), messageKey, explanationKey, parentWindow, true);
        if (!dialog) break;
        attempt = false;
      }
    }
  }
  delete dialog;
  if (!granted) return nullptr;
  return new VQzUserLock(this, &request, lockID);
}

VQzUserLock* VQzUserLockManager::LockObject(const char* kind, sLONG id, VQzUserLock* held, const char* messageKey,
                                            const char* explanationKey, const VString& objectName, sLONG flags,
                                            void* parentWindow) {
  if (held && held->Covers(kind, id)) {
    held->Retain();
    return held;
  }
  return LockObjectList(messageKey, explanationKey, objectName, flags, parentWindow, {{VString(kind), id}});
}

VQzUserLock* VQzUserLockManager::LockObjectList(const char* messageKey, const char* explanationKey,
                                                const VString& objectName, sLONG flags, void* parentWindow,
                                                const std::vector<std::pair<VString, sLONG>>& objects) {
  if (objects.empty()) return nullptr;
  auto request = VRefPtr<VValueBag>::Adopt(new VValueBag());
  for (const auto& [kind, id] : objects) {
    VValueBag* object = request->AddElement(kObject);
    object->SetString(kObjectKind, kind);
    if (id != 0) object->SetLong(kObjectID, id);
  }
  return AcquireLock(*request, messageKey, explanationKey, objectName, flags, parentWindow);
}

#define QZ_LOCK_ROW(kind, id, message, explanation, name) \
  LockObject(kind, id, held, message, explanation, name, flags, window)

VQzUserLock* VQzUserLockManager::LockPictureLibrary(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("picture_lib", 128, "LOCKED_CS_PictureList", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockPicture(sLONG id, const VString& name, sLONG flags, void* window,
                                             VQzUserLock* held) {
  return QZ_LOCK_ROW("picture", id, "LOCKED_CS_Picture", "LOCKED_CS_ExplainCantEdit", name);
}
VQzUserLock* VQzUserLockManager::LockGroupManager(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("group_manager", 0, "LOCKED_CS_GroupManager", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockMethod(sLONG codeID, const VString& description, const char* explanationKey,
                                            sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("method", codeID, "LOCKED_CS_Method", explanationKey, description);
}
VQzUserLock* VQzUserLockManager::LockProjectMethodList(sLONG id, sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("method_list", id, "LOCKED_CS_ProjectMethodList", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockDatabaseMethodList(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("database_method_list", 0, "LOCKED_CS_DatabaseMethodList", "LOCKED_CS_ExplainCantEdit",
                     VString());
}
VQzUserLock* VQzUserLockManager::LockDatabaseSettings(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("database_settings", 0, "LOCKED_CS_DatabaseSettings", "LOCKED_CS_ExplainRetryLater", VString());
}
VQzUserLock* VQzUserLockManager::LockCompiler(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("compiler", 0, "LOCKED_CS_Compiler", "LOCKED_CS_ExplainRetryLater", VString());
}
VQzUserLock* VQzUserLockManager::LockMethodComment(sLONG id, const VString& name, sLONG flags, void* window,
                                                   VQzUserLock* held) {
  return QZ_LOCK_ROW("method_comment", id, "LOCKED_CS_MethodComment", "LOCKED_CS_ExplainCantEdit", NameOrID(name, id));
}
VQzUserLock* VQzUserLockManager::LockGroupComment(sLONG id, const VString& name, sLONG flags, void* window,
                                                  VQzUserLock* held) {
  return QZ_LOCK_ROW("group_comment", id, "LOCKED_CS_GroupComment", "LOCKED_CS_ExplainCantEdit", NameOrID(name, id));
}
VQzUserLock* VQzUserLockManager::LockAutomaticComment(sLONG id, sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("automatic_comment", id, "LOCKED_CS_AutoComment", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockForm(sLONG formID, const VString& fullName, const char* explanationKey,
                                          sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("form", formID, "LOCKED_CS_Form", explanationKey, fullName);
}
VQzUserLock* VQzUserLockManager::LockFormList(sLONG id, sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("form_list", id, "LOCKED_CS_FormList", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockFormComment(sLONG id, const VString& name, sLONG flags, void* window,
                                                 VQzUserLock* held) {
  return QZ_LOCK_ROW("form_comment", id, "LOCKED_CS_FormComment", "LOCKED_CS_ExplainCantEdit", NameOrID(name, id));
}
VQzUserLock* VQzUserLockManager::LockLists(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("enumerations", 0, "LOCKED_CS_Lists", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockFilters(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("filters", 0, "LOCKED_CS_Filters", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockStyleSheets(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("style_sheets", 0, "LOCKED_CS_StyleSheets", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockMenus(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("menu", 0, "LOCKED_CS_Menus", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockUsersAndGroups(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("users_groups", 0, "LOCKED_CS_UserGroups", "LOCKED_CS_ExplainCantEdit", VString());
}
VQzUserLock* VQzUserLockManager::LockTips(sLONG flags, void* window, VQzUserLock* held) {
  return QZ_LOCK_ROW("tips", 0, "LOCKED_CS_Tips", "LOCKED_CS_ExplainCantEdit", VString());
}

#undef QZ_LOCK_ROW

// --- lock ---

VQzUserLock::VQzUserLock(VQzUserLockManager* manager, VValueBag* request, const VUUID& lockID)
    : fLockID(lockID), fManager(manager), fRequest(request) {}

VQzUserLock::~VQzUserLock() {
  if (fManager) fManager->Unlock(fLockID);
}

bool VQzUserLock::Covers(const char* kind, sLONG id) const {
  const VBagArray* objects = fRequest ? fRequest->GetElements(kObject) : nullptr;
  if (!objects || !kind) return false;
  for (VIndex i = 1; i <= objects->GetCount(); ++i) {
    const VValueBag* object = objects->GetNth(i);
    VString objectKind;
    sLONG objectID = 0;
    object->GetString(kObjectKind, objectKind);
    object->GetLong(kObjectID, objectID);
    if (objectKind.ToUTF8() == kind && (objectID == 0 || objectID == id)) return true;
  }
  return false;
}

// --- local table ---

bool VQzUserLockManager_local::TryLock(VValueBag& request, VRefPtr<VValueBag>& outHolder, VUUID& outLockID) {
  return LockOrTest(request, outHolder, outLockID, true);
}

bool VQzUserLockManager_local::TestLock(VValueBag& request, VRefPtr<VValueBag>& outHolder, VUUID& outLockID) {
  return LockOrTest(request, outHolder, outLockID, false);
}

bool VQzUserLockManager_local::LockOrTest(VValueBag& request, VRefPtr<VValueBag>& outHolder, VUUID& outLockID,
                                          bool take) {
  std::lock_guard<std::mutex> guard(fMutex);
  outHolder = nullptr;
  bool conflict = false;
  VUUID conflictID;
  std::vector<VUUID> newIDs;
  const VBagArray* objects = request.GetElements(kObject);
  VRefPtr<VValueBag> locker = VRefPtr<VValueBag>::Adopt(
      request.GetElementsCount(kLocker) == 1 ? request.RetainElement(kLocker) : nullptr);
  const bool complete = locker && objects && !objects->IsEmpty();
  if (complete) {
    for (VIndex i = 1; i <= objects->GetCount() && !conflict; ++i) {
      VValueBag* object = const_cast<VBagArray*>(objects)->GetNth(i);
      const VString path = MakeLockPath(*object);
      for (const auto& [id, info] : fLocks) {
        if (info.path.BeginsWith(path) || path.BeginsWith(info.path)) {
          conflict = true;
          conflictID = id;
          outHolder = info.locker;
          break;
        }
      }
      if (take && !conflict) {
        VUUID id(true);
        fLocks[id] = VQzUserLockInfo{path, VRefPtr<VValueBag>(object), locker};
        newIDs.push_back(id);
      }
    }
  }
  if (!take || conflict) {
    outLockID = conflictID;
    for (const VUUID& id : newIDs) fLocks.erase(id);
    return complete && !conflict;
  }
  if (newIDs.empty()) {
    outLockID = VUUID();
    return false;
  }
  if (newIDs.size() == 1) {
    outLockID = newIDs.front();
  } else {
    VUUID group(true);
    fGroups[group] = newIDs;
    outLockID = group;
  }
  return true;
}

bool VQzUserLockManager_local::Unlock(const VUUID& lockID) {
  std::lock_guard<std::mutex> guard(fMutex);
  if (fLocks.erase(lockID) > 0) return true;
  auto group = fGroups.find(lockID);
  if (group == fGroups.end()) return false;
  for (const VUUID& id : group->second) fLocks.erase(id);
  fGroups.erase(group);
  return true;
}

size_t VQzUserLockManager_local::CountLocks() const {
  std::lock_guard<std::mutex> guard(fMutex);
  return fLocks.size();
}

void VQzUserLockManager_local::DebugDump(VString& out) const {
  std::lock_guard<std::mutex> guard(fMutex);
  std::string text;
  for (const auto& entry : fLocks) text += entry.second.path.ToUTF8() + "\n";
  out = VString(text.c_str());
}

// --- helpers ---

VString MakeLockPath(const VValueBag& object) {
  VString kind;
  sLONG id = 0;
  object.GetString(kObjectKind, kind);
  object.GetLong(kObjectID, id);
  std::string path = kind.ToUTF8() + "/";
  if (id != 0) path += std::to_string(id) + "/";
  return VString(path.c_str());
}

void SetLockerUserName(const VString& name) { LockerUserName() = name; }

VRefPtr<VValueBag> BuildLockerBag() {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  VString text;
  SetStringUnlessEmpty(*bag, "userQz_name", LockerUserName());
  VSystem::GetLoginUserName(text);
  SetStringUnlessEmpty(*bag, "user_name", text);
  VSystem::GetHostName(text);
  SetStringUnlessEmpty(*bag, "host_name", text);
  if (VTask* task = VTask::GetCurrent()) {
    task->GetName(text);
    SetStringUnlessEmpty(*bag, "task_name", text);
  }
  if (sLONG id = VTask::GetCurrentID(); id != 0) bag->SetLong(VString("task_id"), id);
  return bag;
}

void SetUserLockManagerFactory(UserLockManagerFactory factory) { gFactory = factory; }

VQzUserLockManager* GetUserLockManager(VQzDatabase* database) {
  std::lock_guard<std::mutex> guard(gRegistryMutex);
  VRefPtr<VQzUserLockManager>& slot = Registry()[database];
  if (!slot) {
    VQzUserLockManager* made = gFactory ? gFactory(database) : nullptr;
    slot = VRefPtr<VQzUserLockManager>::Adopt(made ? made : new VQzUserLockManager_local(database));
  }
  return slot.Get();
}

void UnregisterUserLockManager(VQzDatabase* database) {
  VRefPtr<VQzUserLockManager> gone;
  std::lock_guard<std::mutex> guard(gRegistryMutex);
  auto it = Registry().find(database);
  if (it == Registry().end()) return;
  gone = std::move(it->second);
  Registry().erase(it);
}

void SetLockedDialogFactory(LockedDialogFactory factory) { gDialogFactory = factory; }

VString FormatLockMessage(const char* key, const VValueBag* request, const VValueBag* holder) {
  if (!key || !*key) return VString();
  VString text = LocalizedKey(key);
  if (request) text.Format(VBagFormatValues(*request));
  if (holder) text.Format(VBagFormatValues(*holder));
  return text;
}

IQzLockedDialog* ShowLockedDialog(VValueBag& request, const VValueBag* holder, const char* messageKey,
                                  const char* explanationKey, void* parentWindow, bool retryVisible) {
  if (!gDialogFactory) return nullptr;
  VString message = FormatLockMessage(messageKey, &request, holder);
  VString explanation = explanationKey && *explanationKey ? LocalizedKey(explanationKey) : VString();
  return gDialogFactory(request, holder, message, explanation, parentWindow, retryVisible);
}

LockWaitFunction SetLockWaitFunction(LockWaitFunction wait) {
  LockWaitFunction previous = gWait;
  gWait = wait ? wait : &VTask::Sleep;
  return previous;
}
