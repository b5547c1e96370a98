#pragma once
#include "platform/fundus/VNumberValue.h"

namespace nexa {

// A 64-bit signed integer value.
class VLong8 final : public VNumberValue<sLONG8, VK_LONG8> {
 public:
  using VNumberValue::VNumberValue;
  VValue* Clone() const override { return new VLong8(*this); }
};

}  // namespace nexa
