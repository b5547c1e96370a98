#pragma once
// Integers wider than 64 bits, two's complement, least significant byte first, worked on byte by
// byte; and money, an amount in ten-thousandths kept in twelve bytes.
#include "legacy/toolbox/core/VValue.h"

namespace oldbox {

class VBigLong;

class VBigLongInMem : public VValueSingle {
 public:
  // Owning classes hold at most this many bytes.
  static constexpr sLONG kMaxWidth = 16;

  VBigLongInMem(sLONG width, uBYTE* address, bool clear);
  VValue* Clone() const override;
  bool IsSingle() const override { return true; }
  bool IsNumeric() const override { return true; }
  sLONG GetValueKind() const override { return kValueBigLong; }
  bool GetBoolean(sLONG = -1) const override { return GetLong() != 0; }
  sWORD GetWord(sLONG = -1) const override { return sWORD(GetLong()); }
  sLONG GetLong(sLONG = -1) const override;
  sLONG8 GetLong8(sLONG = -1) const override;
  sLONG GetTime(sLONG = -1) const override { return GetLong(); }
  double GetReal(sLONG = -1) const override;
  void GetBigLong(VValue& target, sLONG = -1) const override;
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void FromBoolean(bool value, sLONG = -1) override { FromLong(uBYTE(value)); }
  void FromWord(sWORD value, sLONG = -1) override { FromLong(value); }
  void FromLong(sLONG value, sLONG = -1) override { FromLong8(value); }
  void FromLong8(sLONG8 value, sLONG = -1) override;
  // The real's integer part, exactly; the bits above the width are lost. NaN gives 0.
  void FromReal(double value, sLONG = -1) override;
  void FromBigLong(const VValue& value, sLONG = -1) override;
  // Digits accumulate, a minus sign anywhere makes the number negative, all else is skipped.
  void FromString(const VString& text, sLONG = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  const void* ReadFromBuffer(const void* address, sLONG = -1) override;
  void* WriteToBuffer(void* address, sLONG = -1) const override;
  sLONG GetStorageSize() const override { return fWidth; }
  sLONG ReadFromStream(VStream*, uLONG) override { return kNotSupported; }
  sLONG WriteToStream(VStream*, uLONG) override { return kNotSupported; }

  sLONG GetWidth() const { return fWidth; }
  const uBYTE* GetBytes() const { return fData; }
  // Byte i, zero above the width.
  uBYTE ByteAt(sLONG i) const { return i < fWidth ? fData[i] : 0; }
  bool IsNegative() const { return fWidth > 0 && (fData[fWidth - 1] & 0x80) != 0; }
  void FromUnsignedLong(uLONG value);
  void FromUnsignedLong8(uLONG8 value);

  // A narrower other fills the low bytes and zeros the rest; a wider one gives its low bytes.
  void Assign(const VBigLongInMem& other);
  bool Equals(const VBigLongInMem& other) const;
  bool IsGreater(const VBigLongInMem& other) const;
  bool IsLess(const VBigLongInMem& other) const;
  VBigLong Add(const VBigLongInMem& other) const;
  VBigLong Subtract(const VBigLongInMem& other) const;
  // The product modulo 2 to the power of this value's width in bits.
  VBigLong Multiply(const VBigLongInMem& other) const;
  // Truncates toward zero; a zero divisor gives -1, or 1 for a negative dividend.
  VBigLong Divide(const VBigLongInMem& other) const;
  VBigLong Negated() const;
  void Negate();
  VBigLong ShiftedLeft(sLONG count) const;
  void AddInPlace(const VBigLongInMem& other);
  void SubtractInPlace(const VBigLongInMem& other);
  void MultiplyBy(const VBigLongInMem& other);
  void DivideBy(const VBigLongInMem& other);

 protected:
  sLONG fWidth;
  uBYTE* fData;
};

class VBigLong : public VBigLongInMem {
 public:
  explicit VBigLong(sLONG width = kMaxWidth, sLONG value = 0);
  explicit VBigLong(const VBigLongInMem& other);
  VBigLong(const VBigLong& other);

 private:
  uBYTE fOwn[kMaxWidth] = {};
};

class VLong12 : public VBigLongInMem {
 public:
  VLong12();
  explicit VLong12(sLONG value);
  explicit VLong12(sLONG8 value);
  explicit VLong12(const VBigLongInMem& other);
  VLong12(const VLong12&) = delete;

 private:
  uBYTE fOwn[kMaxWidth] = {};
};

class VLong16 : public VBigLongInMem {
 public:
  VLong16();
  explicit VLong16(const VBigLongInMem& other);
  VLong16(const VLong16&) = delete;

 private:
  uBYTE fOwn[kMaxWidth] = {};
};

class VMoney : public VValueSingle {
 public:
  // The amount in whole units.
  explicit VMoney(const VBigLongInMem& units);
  VMoney();
  VValue* Clone() const override;
  bool IsSingle() const override { return true; }
  bool IsNumeric() const override { return true; }
  sLONG GetValueKind() const override { return kValueMoney; }
  sLONG GetStorageSize() const override { return 12; }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  // Whole units.
  void FromLong(sLONG value, sLONG = -1) override;
  // Ten-thousandths, unscaled.
  void FromLong8(sLONG8 value, sLONG = -1) override { fAmount.FromLong8(value); }
  void FromReal(double value, sLONG = -1) override;
  void FromString(const VString& text, sLONG = -1) override { fAmount.FromString(text); }
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override {
    return fAmount.CompareTo(other, flag);
  }
  sLONG ReadFromStream(VStream*, uLONG) override { return kNotSupported; }
  sLONG WriteToStream(VStream*, uLONG) override { return kNotSupported; }
  const VLong12& GetAmount() const { return fAmount; }

 private:
  VLong12 fAmount;
};

}  // namespace oldbox
