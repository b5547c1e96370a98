#pragma once
// The semaphores of a database root: each belongs to the process that took it; processes that
// want one another holds wait on the holder's event, which its release signals. Every operation
// holds the list's lock while it reads or changes the map; a waiter gives the lock up while it
// waits. Time-outs are in milliseconds of the toolbox's tick count.
#include <map>
#include <vector>
#include <string>

#include "platform/fundus/VCriticalSection.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VSyncEvent.h"

class VDBLanguageContext;

class VQzSemaphore : public nexa::VRefCountable {
 public:
  explicit VQzSemaphore(nexa::sLONG owner);
  nexa::sLONG GetOwner() const { return fOwner; }
  // Unlocked when the semaphore is released.
  nexa::VSyncEvent* GetEvent() const { return fEvent.Get(); }

  // The language's semaphores, for a process of the context's database. A name that begins with
  // "$" is the local semaphore of the name without it. The others are global: a client of a
  // server will ask the server for them once the client/server layer exists; until then they
  // are kept in the local list too. An empty name is refused.
  static bool Try(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG process);
  static bool Wait(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG process,
                   nexa::sLONG timeoutMilliseconds);
  // Whether it is held, and by which process.
  static bool Test(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG* outOwner);
  static bool Clear(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG process);

 protected:
  ~VQzSemaphore() override;

 private:
  nexa::sLONG fOwner;
  nexa::VRefPtr<nexa::VSyncEvent> fEvent;
};

class VQzSemaphoreList : public nexa::VRefCountable {
 public:
  VQzSemaphoreList();
  using nexa::VRefCountable::Release;

  // Whether a semaphore of that name exists, and its owner process (-1 when none).
  bool Test(const nexa::VString& name, nexa::sLONG* outOwner);
  // Takes the semaphore for the owner when it is free; true also when the owner holds it.
  bool TryAcquire(const nexa::VString& name, nexa::sLONG owner);
  // As TryAcquire, waiting while another owner holds it; false when the time runs out (at most
  // one try when the time-out is 0 or below).
  bool Acquire(const nexa::VString& name, nexa::sLONG owner, nexa::sLONG timeoutMilliseconds);
  // False when the owner does not hold it.
  bool Release(const nexa::VString& name, nexa::sLONG owner);
  // Releases every semaphore of the process (the end of a language process).
  void ReleaseAllOf(nexa::sLONG process);

  nexa::sLONG GetCount();
  // The names of the semaphores that exist, in name order.
  void GetNames(std::vector<nexa::VString>& out);
  // Advanced by every creation and release.
  nexa::sLONG GetChangeCount();
  VQzSemaphore* GetLastReleased();

 protected:
  ~VQzSemaphoreList() override;

 private:
  // Under the lock: the semaphore taken (or held) by the owner, else the other holder's.
  bool TryAcquireLocked(const std::u16string& key, nexa::sLONG owner, nexa::VRefPtr<VQzSemaphore>* holder);

  std::map<std::u16string, nexa::VRefPtr<VQzSemaphore>> fSemaphores;
  nexa::VRefPtr<VQzSemaphore> fLastReleased;
  nexa::VCriticalSection fLock;
  nexa::sLONG fChangeCount = 0;
};
