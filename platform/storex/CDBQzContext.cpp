#include "platform/storex/CDBQzContext.h"

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"

namespace nexa {

VRefPtr<CDBQzContext> CDBQzContext::New() { return VRefPtr<CDBQzContext>::Adopt(new CDBQzContext); }

CDBQzContext::~CDBQzContext() {
  for (auto& [base, context] : fBaseContexts) context->DetachContext();
}

VRefPtr<CDBQzBaseContext> CDBQzContext::RetainBaseContext(CDBQzBase* base) {
  if (!base) return nullptr;
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fBaseContexts.find(base);
  if (it != fBaseContexts.end()) return it->second;
  VRefPtr<CDBQzBaseContext> context = VRefPtr<CDBQzBaseContext>::Adopt(new CDBQzBaseContext(base, this));
  fBaseContexts.emplace(base, context);
  return context;
}

VRefPtr<DBQzBag> CDBQzContext::RetainLockOwnerDescription() const {
  std::lock_guard<std::mutex> lock(fMutex);
  if (fOwnerDescription) return fOwnerDescription->Clone();
  if (!fOwner) return nullptr;
  VRefPtr<DBQzBag> description = DBQzBag::New();
  description->SetLong8("task_id", fOwner->taskID);
  description->SetString("user_name", fOwner->userName);
  description->SetString("host_name", fOwner->hostName);
  description->SetString("task_name", fOwner->taskName);
  description->SetBool("is_remote_context", fOwner->remoteContext);
  return description;
}

void CDBQzContext::SetLockOwnerDescription(const DBQzBag* description) {
  std::lock_guard<std::mutex> lock(fMutex);
  fOwnerDescription = description ? description->Clone() : nullptr;
  fOwner.reset();
}

void CDBQzContext::SetLockOwner(const LockOwner& owner) {
  std::lock_guard<std::mutex> lock(fMutex);
  fOwnerDescription = nullptr;
  fOwner = owner;
}

}  // namespace nexa
