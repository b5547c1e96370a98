#pragma once
// Design locks between users: a method, a form, a list of forms, a comment... is locked before an
// editor opens it for writing, so that two editors (two clients of one server, or two processes
// of one client) never change it at once. Every database has one manager: the local kind keeps
// the table in memory (a database opened here, and the server's own); a client of a server gets
// the proxy kind, which asks the server (network/transport/VQzUserLockManager_proxy.h).
//
// A request is a value bag: one "object" element per design object ("object_kind", "object_id"
// left out when 0), one "locker" element naming the requester, and "object_name" for messages.
// An object's lock path is "kind/" or "kind/id/": a path covers every path it begins, so
// method/ covers method/12/ while method/12/ and method/123/ are apart.
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"

class VQzDatabase;
class VQzUserLock;

// Lock flags: show "alreadyedit" on a refusal; wait and try again.
enum : nexa::sLONG { kQzLockFlag_Dialog = 1, kQzLockFlag_Wait = 2 };

class VQzUserLockManager : public nexa::VRefCountable {
 public:
  explicit VQzUserLockManager(VQzDatabase* database) : fDatabase(database) {}

  // Granted: true and the lock id out. Refused: false; the holder's "locker" element when the
  // refusal names one (else null) and the id of the conflicting lock.
  virtual bool TryLock(nexa::VValueBag& request, nexa::VRefPtr<nexa::VValueBag>& outHolder,
                       nexa::VUUID& outLockID) = 0;
  virtual bool Unlock(const nexa::VUUID& lockID) = 0;
  // As TryLock, but nothing is taken: true when every object is free.
  virtual bool TestLock(nexa::VValueBag& request, nexa::VRefPtr<nexa::VValueBag>& outHolder,
                        nexa::VUUID& outLockID) = 0;
  virtual void DebugDump(nexa::VString& out) const;

  // Every id of the set; the server frees a client connection's locks so when it ends.
  void UnlockAll(const std::set<nexa::VUUID>& ids);

  VQzDatabase* GetDatabase() const { return fDatabase; }

  // --- locking as editors do it ---
  // A new lock (one reference, the caller's) or null. The "locker" element is added to the
  // request here, and "object_name" when the name is not empty.
  VQzUserLock* AcquireLock(nexa::VValueBag& request, const char* messageKey, const char* explanationKey,
                           const nexa::VString& objectName, nexa::sLONG flags, void* parentWindow);
  // A held lock that covers (kind, id) is returned with one more reference; else one request.
  VQzUserLock* LockObject(const char* kind, nexa::sLONG id, VQzUserLock* held, const char* messageKey,
                          const char* explanationKey, const nexa::VString& objectName, nexa::sLONG flags,
                          void* parentWindow);
  // One request for every (kind, id); an empty list gives null without asking.
  VQzUserLock* LockObjectList(const char* messageKey, const char* explanationKey, const nexa::VString& objectName,
                              nexa::sLONG flags, void* parentWindow,
                              const std::vector<std::pair<nexa::VString, nexa::sLONG>>& objects);

  VQzUserLock* LockPictureLibrary(nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockPicture(nexa::sLONG id, const nexa::VString& name, nexa::sLONG flags, void* window,
                           VQzUserLock* held);
  VQzUserLock* LockGroupManager(nexa::sLONG flags, void* window, VQzUserLock* held);
  // A method by its code id; the name is its descriptor's description.
  VQzUserLock* LockMethod(nexa::sLONG codeID, const nexa::VString& description, const char* explanationKey,
                          nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockProjectMethodList(nexa::sLONG id, nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockDatabaseMethodList(nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockDatabaseSettings(nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockCompiler(nexa::sLONG flags, void* window, VQzUserLock* held);
  // The name: the method's full name, empty when it is not found ("id N" is shown then).
  VQzUserLock* LockMethodComment(nexa::sLONG id, const nexa::VString& name, nexa::sLONG flags, void* window,
                                 VQzUserLock* held);
  VQzUserLock* LockGroupComment(nexa::sLONG id, const nexa::VString& name, nexa::sLONG flags, void* window,
                                VQzUserLock* held);
  VQzUserLock* LockAutomaticComment(nexa::sLONG id, nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockForm(nexa::sLONG formID, const nexa::VString& fullName, const char* explanationKey,
                        nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockFormList(nexa::sLONG id, nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockFormComment(nexa::sLONG id, const nexa::VString& name, nexa::sLONG flags, void* window,
                               VQzUserLock* held);
  VQzUserLock* LockLists(nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockFilters(nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockStyleSheets(nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockMenus(nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockUsersAndGroups(nexa::sLONG flags, void* window, VQzUserLock* held);
  VQzUserLock* LockTips(nexa::sLONG flags, void* window, VQzUserLock* held);

 protected:
  ~VQzUserLockManager() override = default;

 private:
  VQzDatabase* fDatabase;  // borrowed: the database outlives its manager's use
};

// A granted lock, shared by reference count; the last release gives it back.
class VQzUserLock : public nexa::VRefCountable {
 public:
  VQzUserLock(VQzUserLockManager* manager, nexa::VValueBag* request, const nexa::VUUID& lockID);
  const nexa::VUUID& GetLockID() const { return fLockID; }
  const nexa::VValueBag* GetRequest() const { return fRequest.Get(); }
  // One of the lock's objects has the kind (US-ASCII compare) and no id, or that id.
  bool Covers(const char* kind, nexa::sLONG id) const;

 protected:
  ~VQzUserLock() override;

 private:
  nexa::VUUID fLockID;
  nexa::VRefPtr<VQzUserLockManager> fManager;
  nexa::VRefPtr<nexa::VValueBag> fRequest;
};

// The table of a database opened here, and of the server, whose client connections reach it from
// their own threads: every walk is under the mutex.
class VQzUserLockManager_local final : public VQzUserLockManager {
 public:
  using VQzUserLockManager::VQzUserLockManager;
  bool TryLock(nexa::VValueBag& request, nexa::VRefPtr<nexa::VValueBag>& outHolder, nexa::VUUID& outLockID) override;
  bool Unlock(const nexa::VUUID& lockID) override;
  bool TestLock(nexa::VValueBag& request, nexa::VRefPtr<nexa::VValueBag>& outHolder, nexa::VUUID& outLockID) override;
  void DebugDump(nexa::VString& out) const override;
  size_t CountLocks() const;

 private:
  struct VQzUserLockInfo {
    nexa::VString path;
    nexa::VRefPtr<nexa::VValueBag> object, locker;
  };
  bool LockOrTest(nexa::VValueBag& request, nexa::VRefPtr<nexa::VValueBag>& outHolder, nexa::VUUID& outLockID,
                  bool take);

  mutable std::mutex fMutex;
  std::map<nexa::VUUID, VQzUserLockInfo> fLocks;
  std::map<nexa::VUUID, std::vector<nexa::VUUID>> fGroups;
};

// "kind/" or "kind/id/".
nexa::VString MakeLockPath(const nexa::VValueBag& object);
// The requester: "userQz_name", "user_name", "host_name", "task_name", "task_id", each left out
// when empty or 0.
nexa::VRefPtr<nexa::VValueBag> BuildLockerBag();
// The platform's user name of this program (the one logged in to the server, or the designer).
void SetLockerUserName(const nexa::VString& name);

// The manager of a database, made on first use: by the installed factory (the proxy kind for a
// client of a server), else local. UnregisterUserLockManager forgets it when the database closes.
using UserLockManagerFactory = VQzUserLockManager* (*)(VQzDatabase* database);
void SetUserLockManagerFactory(UserLockManagerFactory factory);
VQzUserLockManager* GetUserLockManager(VQzDatabase* database);
void UnregisterUserLockManager(VQzDatabase* database);

// The "alreadyedit" dialog, shown by the layer that has dialogs. mess0 is the message's text
// formatted with the request's attributes then the holder's, mess1 the explanation's text.
class IQzLockedDialog {
 public:
  virtual ~IQzLockedDialog() = default;
  virtual void RunEventsOnce() = 0;
  virtual bool IsFinished() const = 0;  // accepted or cancelled
  virtual bool GetRetryFlag() const = 0;  // set once "bRetry" was clicked
};
using LockedDialogFactory = IQzLockedDialog* (*)(nexa::VValueBag& request, const nexa::VValueBag* holder,
                                                 const nexa::VString& message, const nexa::VString& explanation,
                                                 void* parentWindow, bool retryVisible);
void SetLockedDialogFactory(LockedDialogFactory factory);
// Null when no dialog can be shown. Also for refusals that come from the engine's own locks.
IQzLockedDialog* ShowLockedDialog(nexa::VValueBag& request, const nexa::VValueBag* holder, const char* messageKey,
                                  const char* explanationKey, void* parentWindow, bool retryVisible);
// The texts of mess0 and mess1: the localized key's text (":xliff:KEY" when none), the message
// formatted with "{name}" of the request's attributes, then of the holder's.
nexa::VString FormatLockMessage(const char* key, const nexa::VValueBag* request, const nexa::VValueBag* holder);

// How AcquireLock waits between attempts (the yielding sleep of the task); tests count the waits.
using LockWaitFunction = void (*)(nexa::sLONG milliseconds);
LockWaitFunction SetLockWaitFunction(LockWaitFunction wait);
