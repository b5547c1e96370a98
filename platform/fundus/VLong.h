#pragma once
#include "platform/fundus/VNumberValue.h"

namespace nexa {

// A 32-bit signed integer value.
class VLong final : public VNumberValue<sLONG, VK_LONG> {
 public:
  using VNumberValue::VNumberValue;
  VValue* Clone() const override { return new VLong(*this); }
};

}  // namespace nexa
