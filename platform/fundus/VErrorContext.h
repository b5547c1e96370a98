#pragma once
#include <atomic>
#include <vector>

#include "platform/fundus/VObject.h"

namespace nexa {

class VErrorBase;

// A stack of errors. A task's errors go to the top context of its error-context stack.
class VErrorContext : public VRefCountable {
 public:
  explicit VErrorContext(bool keepingErrors = true, bool silent = false)
      : fKeepingErrors(keepingErrors), fSilent(silent) {}

  void PushError(VErrorBase* error);          // retains
  void PushRetainedError(VErrorBase* error);  // takes over the caller's reference
  void PushErrorsFrom(const VErrorContext& other);
  VErrorBase* GetLast() const;
  VError GetLastError() const;  // 0 when empty
  VErrorBase* GetFirst() const;
  sLONG GetErrorCount() const { return sLONG(fErrors.size()); }
  VErrorBase* GetErrorAt(sLONG index) const;  // 0-based, first pushed first
  bool IsEmpty() const { return fErrors.empty(); }
  void Flush();

  bool IsKeepingErrors() const { return fKeepingErrors; }
  bool IsSilent() const { return fSilent; }

  // Whether no context of any task holds an error: then every task's last error is VE_OK. The
  // test a caller makes after each of many small steps, for the price of one load.
  static bool NoneHeld() { return sHeld.load(std::memory_order_relaxed) == 0; }

 protected:
  ~VErrorContext() override;

 private:
  std::vector<VErrorBase*> fErrors;
  static std::atomic<long> sHeld;  // the errors all contexts hold
  bool fKeepingErrors;
  bool fSilent;
};

// Installs a fresh error context on the current task for a scope: errors pushed meanwhile are
// captured there. On leaving, a keeping context hands its errors on to the context below;
// otherwise they are dropped. A silent context also keeps them from being shown.
class StErrorContextInstaller {
 public:
  explicit StErrorContextInstaller(bool keepingErrors = true, bool silent = false);
  ~StErrorContextInstaller();
  StErrorContextInstaller(const StErrorContextInstaller&) = delete;
  StErrorContextInstaller& operator=(const StErrorContextInstaller&) = delete;

  VErrorContext* GetContext() const { return fContext; }
  VError GetLastError() const { return fContext->GetLastError(); }
  void Flush() { fContext->Flush(); }

 private:
  VErrorContext* fContext;
};

}  // namespace nexa
