#pragma once
#include "platform/fundus/VNumberValue.h"

namespace nexa {

// A 16-bit signed integer value.
class VWord final : public VNumberValue<sWORD, VK_WORD> {
 public:
  using VNumberValue::VNumberValue;
  VValue* Clone() const override { return new VWord(*this); }
};

}  // namespace nexa
