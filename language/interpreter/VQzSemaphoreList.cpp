#include "language/interpreter/VQzSemaphoreList.h"

#include <vector>

#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "platform/fundus/VSystem.h"

using nexa::sLONG;
using nexa::StCriticalSectionLocker;
using nexa::VString;

VQzSemaphore::VQzSemaphore(sLONG owner) : fOwner(owner), fEvent(nexa::VRefPtr<nexa::VSyncEvent>::Adopt(new nexa::VSyncEvent)) {}

VQzSemaphore::~VQzSemaphore() = default;

namespace {

// The list a name belongs to and the name it has there; null for an empty name.
VQzSemaphoreList* ListFor(VDBLanguageContext* context, const VString& name, VString& key) {
  key = name;
  if (key.GetLength() > 0 && key[0] == u'$') key.Remove(1, 1);
  if (key.IsEmpty() || !context) return nullptr;
  return context->GetRoot()->GetSemaphoreList();
}

}  // namespace

bool VQzSemaphore::Try(VDBLanguageContext* context, const VString& name, sLONG process) {
  VString key;
  VQzSemaphoreList* list = ListFor(context, name, key);
  return list && list->TryAcquire(key, process);
}

bool VQzSemaphore::Wait(VDBLanguageContext* context, const VString& name, sLONG process, sLONG timeoutMilliseconds) {
  VString key;
  VQzSemaphoreList* list = ListFor(context, name, key);
  return list && list->Acquire(key, process, timeoutMilliseconds);
}

bool VQzSemaphore::Test(VDBLanguageContext* context, const VString& name, sLONG* outOwner) {
  VString key;
  VQzSemaphoreList* list = ListFor(context, name, key);
  if (!list) {
    if (outOwner) *outOwner = -1;
    return false;
  }
  return list->Test(key, outOwner);
}

bool VQzSemaphore::Clear(VDBLanguageContext* context, const VString& name, sLONG process) {
  VString key;
  VQzSemaphoreList* list = ListFor(context, name, key);
  return list && list->Release(key, process);
}

VQzSemaphoreList::VQzSemaphoreList() = default;

VQzSemaphoreList::~VQzSemaphoreList() = default;

bool VQzSemaphoreList::Test(const VString& name, sLONG* outOwner) {
  StCriticalSectionLocker locker(fLock);
  auto it = fSemaphores.find(name.ToU16());
  if (outOwner) *outOwner = it == fSemaphores.end() ? -1 : it->second->GetOwner();
  return it != fSemaphores.end();
}

bool VQzSemaphoreList::TryAcquireLocked(const std::u16string& key, sLONG owner, nexa::VRefPtr<VQzSemaphore>* holder) {
  auto it = fSemaphores.find(key);
  if (it == fSemaphores.end()) {
    fSemaphores.emplace(key, nexa::VRefPtr<VQzSemaphore>::Adopt(new VQzSemaphore(owner)));
    ++fChangeCount;
    return true;
  }
  if (it->second->GetOwner() == owner) return true;
  if (holder) *holder = it->second;
  return false;
}

bool VQzSemaphoreList::TryAcquire(const VString& name, sLONG owner) {
  StCriticalSectionLocker locker(fLock);
  return TryAcquireLocked(name.ToU16(), owner, nullptr);
}

bool VQzSemaphoreList::Acquire(const VString& name, sLONG owner, sLONG timeoutMilliseconds) {
  std::u16string key = name.ToU16();
  nexa::uLONG start = nexa::VSystem::GetTickCount();
  for (;;) {
    nexa::VRefPtr<VQzSemaphore> holder;
    {
      StCriticalSectionLocker locker(fLock);
      if (TryAcquireLocked(key, owner, &holder)) return true;
    }
    nexa::uLONG elapsed = nexa::VSystem::GetTickCount() - start;
    if (timeoutMilliseconds <= 0 || elapsed >= nexa::uLONG(timeoutMilliseconds)) return false;
    // The holder's event opens when it lets the semaphore go; the list is free meanwhile.
    holder->GetEvent()->Lock(timeoutMilliseconds - sLONG(elapsed));
  }
}

bool VQzSemaphoreList::Release(const VString& name, sLONG owner) {
  nexa::VRefPtr<VQzSemaphore> released;
  {
    StCriticalSectionLocker locker(fLock);
    auto it = fSemaphores.find(name.ToU16());
    if (it == fSemaphores.end() || it->second->GetOwner() != owner) return false;
    released = it->second;
    fSemaphores.erase(it);
    fLastReleased = released;
    ++fChangeCount;
  }
  released->GetEvent()->Unlock();
  return true;
}

void VQzSemaphoreList::ReleaseAllOf(sLONG process) {
  std::vector<VString> held;
  {
    StCriticalSectionLocker locker(fLock);
    for (auto& [key, semaphore] : fSemaphores) {
      if (semaphore->GetOwner() == process) held.emplace_back(std::u16string_view(key));
    }
  }
  for (const VString& name : held) Release(name, process);
}

sLONG VQzSemaphoreList::GetCount() {
  StCriticalSectionLocker locker(fLock);
  return sLONG(fSemaphores.size());
}

void VQzSemaphoreList::GetNames(std::vector<VString>& out) {
  StCriticalSectionLocker locker(fLock);
  out.clear();
  for (const auto& entry : fSemaphores) out.emplace_back(std::u16string_view(entry.first));
}

sLONG VQzSemaphoreList::GetChangeCount() {
  StCriticalSectionLocker locker(fLock);
  return fChangeCount;
}

VQzSemaphore* VQzSemaphoreList::GetLastReleased() {
  StCriticalSectionLocker locker(fLock);
  return fLastReleased.Get();
}
