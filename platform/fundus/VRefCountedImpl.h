#pragma once
#include <atomic>

#include "platform/fundus/VObject.h"

namespace nexa {

// Gives a class whose interface brings IRefCountable (IFiberScheduler, ILocalizer...) the
// usual thread-safe count: the object deletes itself when the count reaches 0.
template <class Interface>
class VRefCountedImpl : public VObject, public Interface {
 public:
  sLONG Retain(const char* = nullptr) const override { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  sLONG Release(const char* = nullptr) const override {
    sLONG n = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
  }
  sLONG GetRefCount() const { return fRefCount.load(std::memory_order_relaxed); }

 protected:
  ~VRefCountedImpl() override = default;

 private:
  mutable std::atomic<sLONG> fRefCount{1};
};

}  // namespace nexa
