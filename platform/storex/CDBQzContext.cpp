#include "platform/storex/CDBQzContext.h"

#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"

namespace nexa {

namespace {

void FillLockOwnerBag(DBQzBag& bag, const CDBQzContext::LockOwner& owner) {
  bag.SetLong("task_id", owner.taskID);
  bag.SetString("user_name", owner.userName);
  bag.SetString("host_name", owner.hostName);
  bag.SetString("task_name", owner.taskName);
  bag.SetBool("is_remote_context", owner.remoteContext);
}

}  // namespace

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
  FillLockOwnerBag(*description, *fOwner);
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

void CDBQzContext::UpdateLockOwner(const LockOwner& owner) {
  std::lock_guard<std::mutex> lock(fMutex);
  // The held bag is never handed out (readers get copies), so it is written in place.
  if (fOwnerDescription) FillLockOwnerBag(*fOwnerDescription, owner);
  else fOwner = owner;
}

bool CDBQzContext::HasLockOwnerDescription() const {
  std::lock_guard<std::mutex> lock(fMutex);
  return fOwnerDescription || fOwner;
}

}  // namespace nexa
