#pragma once
#include "platform/fundus/VNumberValue.h"

namespace nexa {

// A 8-bit signed integer value.
class VByte final : public VNumberValue<sBYTE, VK_BYTE> {
 public:
  using VNumberValue::VNumberValue;
  VValue* Clone() const override { return new VByte(*this); }
};

}  // namespace nexa
