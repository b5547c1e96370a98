#pragma once
#include "platform/fundus/VValue.h"

namespace nexa {

class VLong : public VValueSingle {
 public:
  VLong() = default;
  explicit VLong(sLONG v) : fValue(v) {}
  ValueKind GetValueKind() const override { return VK_LONG; }
  VValue* Clone() const override { return new VLong(*this); }

  sLONG GetLong() const override { return fValue; }
  sLONG8 GetLong8() const override { return fValue; }
  Real GetReal() const override { return fValue; }
  void FromLong(sLONG v) override {
    fValue = v;
    fIsNull = false;
  }
  void FromLong8(sLONG8 v) override { FromLong(sLONG(v)); }
  void FromReal(Real v) override;  // rounded toward zero, kept within 32 bits
  void GetString(VString& out) const override;

 private:
  sLONG fValue = 0;
};

}  // namespace nexa
