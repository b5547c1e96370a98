#pragma once
#include "platform/fundus/VValue.h"

namespace nexa {

// Shared body of the values kept as one number: VByte, VWord, VLong, VLong8, VReal, VFloat, and
// (with their own texts) VTime and VDuration.
// Narrowing between integers wraps as the machine does; a real read as an integer is truncated
// toward zero and saturates at that integer's bounds (NaN gives 0). Reals order NaN first and
// equal to itself, so that sorting stays total.
template <class T, ValueKind K>
class VNumberValue : public VValueSingle {
 public:
  VNumberValue() : fValue(0) {}
  explicit VNumberValue(T value) : fValue(value) {}

  T Get() const { return fValue; }
  void Set(T value) {
    fValue = value;
    fIsNull = false;
  }

  ValueKind GetValueKind() const override { return K; }
  bool GetBoolean() const override;
  sWORD GetWord() const override;
  sLONG GetLong() const override;
  sLONG8 GetLong8() const override;
  Real GetReal() const override;
  void GetString(VString& out) const override;
  void GetXMLString(VString& out, sLONG options = 0) const override;

  void FromBoolean(bool v) override;
  void FromWord(sWORD v) override;
  void FromLong(sLONG v) override;
  void FromLong8(sLONG8 v) override;
  void FromReal(Real v) override;
  // Leading blanks are skipped and the number read from the start; no number gives 0.
  void FromString(const VString& v) override;
  // The whole text must be a number (for reals also INF, -INF, NaN).
  bool FromXMLString(const VString& text) override;

  bool FromValueSameKind(const VValue* other) override;
  CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
  void Clear() override;

  QZ_VALUE_MEMORY_FORM_OVERRIDES;

 protected:
  T fValue;
};

extern template class VNumberValue<sBYTE, VK_BYTE>;
extern template class VNumberValue<sWORD, VK_WORD>;
extern template class VNumberValue<sLONG, VK_LONG>;
extern template class VNumberValue<sLONG8, VK_LONG8>;
extern template class VNumberValue<Real, VK_REAL>;
extern template class VNumberValue<float, VK_FLOAT>;
extern template class VNumberValue<sLONG8, VK_TIME>;
extern template class VNumberValue<sLONG8, VK_DURATION>;

}  // namespace nexa
