#pragma once
#include "platform/fundus/VValue.h"

namespace nexa {

// A true or false value; numbers read it as 1 or 0.
class VBoolean final : public VValueSingle {
 public:
  VBoolean() = default;
  explicit VBoolean(bool value) : fValue(value) {}

  bool Get() const { return fValue; }
  void Set(bool value) {
    fValue = value;
    fIsNull = false;
  }

  ValueKind GetValueKind() const override { return VK_BOOLEAN; }
  VValue* Clone() const override { return new VBoolean(*this); }
  bool GetBoolean() const override { return fValue; }
  sLONG8 GetLong8() const override { return fValue ? 1 : 0; }
  Real GetReal() const override { return fValue ? 1 : 0; }
  void GetString(VString& out) const override;  // "true" or "false"

  void FromLong8(sLONG8 v) override { Set(v != 0); }
  void FromReal(Real v) override { Set(v != 0); }
  // "true" and "false" in any case; other texts by their number (0 is false).
  void FromString(const VString& v) override;
  // XML Schema booleans: "true", "false", "1", "0".
  bool FromXMLString(const VString& text) override;

  bool FromValueSameKind(const VValue* other) override;
  CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;

  VSize GetSpace() const override { return 1; }
  void* WriteToPtr(void* ptr) const override;
  const void* LoadFromPtr(const void* ptr) override;

 private:
  bool fValue = false;
};

}  // namespace nexa
