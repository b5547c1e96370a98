#include "platform/fundus/VObject.h"

namespace nexa {

VObject::~VObject() = default;

sLONG VRefCountable::Retain(const char*) const { return fRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

sLONG VRefCountable::Release(const char*) const {
  sLONG n = fRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) DoOnRefCountZero();
  return n;
}

void VRefCountable::DoOnRefCountZero() const { delete this; }

}  // namespace nexa
