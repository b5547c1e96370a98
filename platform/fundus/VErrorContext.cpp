#include "platform/fundus/VErrorContext.h"

#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VTask.h"

namespace nexa {

std::atomic<long> VErrorContext::sHeld{0};

VErrorContext::~VErrorContext() { Flush(); }

void VErrorContext::PushError(VErrorBase* error) {
  if (!error) return;
  error->Retain();
  fErrors.push_back(error);
  sHeld.fetch_add(1, std::memory_order_relaxed);
}

void VErrorContext::PushRetainedError(VErrorBase* error) {
  if (!error) return;
  fErrors.push_back(error);
  sHeld.fetch_add(1, std::memory_order_relaxed);
}

void VErrorContext::PushErrorsFrom(const VErrorContext& other) {
  if (&other == this) return;
  for (VErrorBase* error : other.fErrors) PushError(error);
}

VErrorBase* VErrorContext::GetLast() const { return fErrors.empty() ? nullptr : fErrors.back(); }
VErrorBase* VErrorContext::GetFirst() const { return fErrors.empty() ? nullptr : fErrors.front(); }

VError VErrorContext::GetLastError() const { return fErrors.empty() ? VE_OK : fErrors.back()->GetError(); }

VErrorBase* VErrorContext::GetErrorAt(sLONG index) const {
  return index >= 0 && index < sLONG(fErrors.size()) ? fErrors[size_t(index)] : nullptr;
}

void VErrorContext::Flush() {
  std::vector<VErrorBase*> errors;
  errors.swap(fErrors);
  sHeld.fetch_sub(long(errors.size()), std::memory_order_relaxed);
  for (VErrorBase* error : errors) error->Release();
}

StErrorContextInstaller::StErrorContextInstaller(bool keepingErrors, bool silent)
    : fContext(new VErrorContext(keepingErrors, silent)) {
  VTask::GetCurrent()->PushErrorContext(fContext);
}

StErrorContextInstaller::~StErrorContextInstaller() {
  VTask* task = VTask::GetCurrent();
  task->PopErrorContext(fContext);
  if (fContext->IsKeepingErrors() && !fContext->IsEmpty()) task->GetErrorContext(true)->PushErrorsFrom(*fContext);
  fContext->Release();
}

}  // namespace nexa
