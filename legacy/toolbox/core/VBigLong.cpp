#include "legacy/toolbox/core/VBigLong.h"

#include <cmath>
#include <cstring>
#include <new>

#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

VBigLongInMem::VBigLongInMem(sLONG width, uBYTE* address, bool) : fWidth(width), fData(address) {}

VValue* VBigLongInMem::Clone() const {
  auto* copy = new (std::nothrow) VBigLong(fWidth, 0);
  if (copy) copy->Assign(*this);
  return copy;
}

sLONG VBigLongInMem::GetLong(sLONG) const { return sLONG(uLONG(uLONG8(GetLong8()))); }

sLONG8 VBigLongInMem::GetLong8(sLONG) const {
  uLONG8 value = 0;
  for (sLONG i = 7; i >= 0; --i) value = (value << 8) | ByteAt(i);
  return sLONG8(value);
}

double VBigLongInMem::GetReal(sLONG) const {
  // Every byte counts, so a value beyond 64 bits keeps its magnitude.
  VBigLong magnitude(fWidth, 0);
  magnitude.Assign(*this);
  bool negative = IsNegative();
  if (negative) magnitude.Negate();
  double value = 0.0;
  for (sLONG i = fWidth - 1; i >= 0; --i) value = value * 256.0 + magnitude.ByteAt(i);
  return negative ? -value : value;
}

void VBigLongInMem::GetBigLong(VValue& target, sLONG) const {
  if (auto* big = dynamic_cast<VBigLongInMem*>(&target)) big->Assign(*this);
  else target.FromBigLong(*this);
}

void VBigLongInMem::GetString(VString& target, const VValue*, sLONG) const {
  // Digits come from repeated division of the magnitude by ten, read as unsigned bytes, so the
  // most negative value (its own negation) gets its digits too.
  uBYTE magnitude[kMaxWidth] = {};
  bool negative = IsNegative();
  VBigLong working(fWidth, 0);
  working.Assign(*this);
  if (negative) working.Negate();
  std::memcpy(magnitude, working.GetBytes(), size_t(fWidth));
  char text[64];
  sLONG at = sLONG(sizeof text) - 1;
  text[at] = 0;
  bool digits = false;
  for (;;) {
    bool zero = true;
    for (sLONG i = 0; i < fWidth; ++i) zero = zero && magnitude[i] == 0;
    if (zero || at <= 1) break;
    unsigned remainder = 0;
    for (sLONG i = fWidth - 1; i >= 0; --i) {
      unsigned part = (remainder << 8) | magnitude[i];
      magnitude[i] = uBYTE(part / 10);
      remainder = part % 10;
    }
    text[--at] = char('0' + remainder);
    digits = true;
  }
  if (negative) text[--at] = '-';
  else if (!digits) text[--at] = '0';
  target.SetCString(text + at, kCharSetAnsi);
}

void VBigLongInMem::FromLong8(sLONG8 value, sLONG) {
  std::memset(fData, value < 0 ? 0xFF : 0, size_t(fWidth));
  for (sLONG i = 0; i < 8 && i < fWidth; ++i) fData[i] = uBYTE(uLONG8(value) >> (8 * i));
}

void VBigLongInMem::FromReal(double value, sLONG) {
  if (std::isnan(value)) {
    FromLong8(0);
    return;
  }
  double whole = std::trunc(value);
  if (std::fabs(whole) < 9223372036854775808.0) {
    FromLong8(sLONG8(whole));
    return;
  }
  std::memset(fData, 0, size_t(fWidth));
  if (std::isinf(whole)) return;
  // |whole| = mantissa * 2^(exponent - 53) with a 53-bit mantissa; exponent is at least 64 here.
  int exponent = 0;
  double fraction = std::frexp(std::fabs(whole), &exponent);
  uLONG8 mantissa = uLONG8(std::ldexp(fraction, 53));
  VBigLong result(kMaxWidth, 0);
  result.FromLong8(sLONG8(mantissa));
  result.Assign(result.ShiftedLeft(exponent - 53));
  if (value < 0) result.Negate();
  Assign(result);
}

void VBigLongInMem::FromBigLong(const VValue& value, sLONG) {
  fNull = value.IsNull();
  if (fNull) return;
  if (auto* big = dynamic_cast<const VBigLongInMem*>(&value)) Assign(*big);
  else value.GetBigLong(*this);
}

void VBigLongInMem::FromString(const VString& text, sLONG) {
  fNull = text.IsNull();
  if (fNull) return;
  std::memset(fData, 0, size_t(fWidth));
  bool negative = false;
  VBigLong ten(fWidth, 10), digit(fWidth, 0);
  sLONG length = text.GetLength();
  for (sLONG i = 1; i <= length; ++i) {
    UniChar unit = text.GetCharAt(i);
    if (unit == '-') {
      negative = true;
    } else if (unit >= '0' && unit <= '9') {
      MultiplyBy(ten);
      digit.FromLong(unit - '0');
      AddInPlace(digit);
    }
  }
  if (negative) Negate();
}

sLONG VBigLongInMem::CompareTo(const VValue& other, bool, sLONG) const {
  VLong16 theirs;
  other.GetBigLong(theirs);
  if (Equals(theirs)) return 0;
  return IsGreater(theirs) ? 1 : -1;
}

const void* VBigLongInMem::ReadFromBuffer(const void* address, sLONG) {
  std::memcpy(fData, address, size_t(fWidth));
  return static_cast<const uBYTE*>(address) + fWidth;
}

void* VBigLongInMem::WriteToBuffer(void* address, sLONG) const {
  std::memcpy(address, fData, size_t(fWidth));
  return static_cast<uBYTE*>(address) + fWidth;
}

void VBigLongInMem::FromUnsignedLong(uLONG value) {
  if (value & 0x80000000u) FromReal(double(value));
  else FromLong(sLONG(value));
}

void VBigLongInMem::FromUnsignedLong8(uLONG8 value) {
  if (value & (uLONG8(1) << 63)) {
    // A double would round the low bits away; the bytes are set directly.
    std::memset(fData, 0, size_t(fWidth));
    for (sLONG i = 0; i < 8 && i < fWidth; ++i) fData[i] = uBYTE(value >> (8 * i));
  } else {
    FromLong8(sLONG8(value));
  }
}

void VBigLongInMem::Assign(const VBigLongInMem& other) {
  if (other.fWidth < fWidth) {
    std::memset(fData, 0, size_t(fWidth));
    std::memcpy(fData, other.fData, size_t(other.fWidth));
  } else {
    std::memmove(fData, other.fData, size_t(fWidth));
  }
}

bool VBigLongInMem::Equals(const VBigLongInMem& other) const {
  for (sLONG i = 0; i < fWidth; ++i)
    if (fData[i] != other.ByteAt(i)) return false;
  return true;
}

namespace {

// -1, 0 or 1, signed over the first value's width.
sLONG CompareBigLongBytes(const VBigLongInMem& a, const VBigLongInMem& b) {
  sLONG width = a.GetWidth();
  bool aNegative = a.IsNegative();
  bool bNegative = width > 0 && (b.ByteAt(width - 1) & 0x80) != 0;
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  // Two's complement bytes of equal sign order the same way as unsigned bytes.
  for (sLONG i = width - 1; i >= 0; --i)
    if (a.ByteAt(i) != b.ByteAt(i)) return a.ByteAt(i) > b.ByteAt(i) ? 1 : -1;
  return 0;
}

}  // namespace

bool VBigLongInMem::IsGreater(const VBigLongInMem& other) const { return CompareBigLongBytes(*this, other) > 0; }
bool VBigLongInMem::IsLess(const VBigLongInMem& other) const { return CompareBigLongBytes(*this, other) < 0; }

VBigLong VBigLongInMem::Add(const VBigLongInMem& other) const {
  sLONG width = fWidth > other.fWidth ? fWidth : other.fWidth;
  VBigLong result(width, 0);
  unsigned carry = 0;
  for (sLONG i = 0; i < width; ++i) {
    unsigned sum = unsigned(ByteAt(i)) + other.ByteAt(i) + carry;
    result.fData[i] = uBYTE(sum);
    carry = sum >> 8;
  }
  return result;
}

VBigLong VBigLongInMem::Subtract(const VBigLongInMem& other) const {
  sLONG width = fWidth > other.fWidth ? fWidth : other.fWidth;
  VBigLong result(width, 0);
  int borrow = 0;
  for (sLONG i = 0; i < width; ++i) {
    int difference = int(ByteAt(i)) - other.ByteAt(i) - borrow;
    borrow = difference < 0;
    result.fData[i] = uBYTE(difference + (borrow ? 256 : 0));
  }
  return result;
}

VBigLong VBigLongInMem::Multiply(const VBigLongInMem& other) const {
  sLONG width = fWidth > other.fWidth ? fWidth : other.fWidth;
  VBigLong result(width, 0);
  for (sLONG i = 0; i < fWidth; ++i) {
    unsigned carry = 0;
    for (sLONG j = 0; i + j < fWidth; ++j) {
      unsigned part = unsigned(other.ByteAt(i)) * ByteAt(j) + result.fData[i + j] + carry;
      result.fData[i + j] = uBYTE(part);
      carry = part >> 8;
    }
  }
  return result;
}

VBigLong VBigLongInMem::Divide(const VBigLongInMem& other) const {
  sLONG width = fWidth > other.fWidth ? fWidth : other.fWidth;
  bool dividendNegative = IsNegative(), divisorNegative = other.IsNegative();
  VBigLong dividend(width, 0), divisor(width, 0);
  dividend.Assign(*this);
  if (dividendNegative) dividend.Assign(Negated());
  divisor.Assign(other);
  if (divisorNegative) divisor.Assign(other.Negated());
  VBigLong quotient(width, 0), remainder(width, 0);
  if (divisor.Equals(VBigLong(width, 0))) {
    // Every bit set: -1, or 1 for a negative dividend.
    quotient.FromLong(-1);
    if (dividendNegative) quotient.Negate();
    return quotient;
  }
  for (sLONG bit = fWidth * 8 - 1; bit >= 0; --bit) {
    remainder.Assign(remainder.ShiftedLeft(1));
    if (dividend.fData[bit / 8] & (1u << (bit % 8))) remainder.fData[0] |= 1;
    VBigLong difference = remainder.Subtract(divisor);
    if (!difference.IsNegative()) {
      remainder.Assign(difference);
      quotient.fData[bit / 8] |= uBYTE(1u << (bit % 8));
    }
  }
  if (dividendNegative != divisorNegative) quotient.Negate();
  return quotient;
}

VBigLong VBigLongInMem::Negated() const {
  VBigLong result(fWidth, 0);
  result.Assign(*this);
  result.Negate();
  return result;
}

void VBigLongInMem::Negate() {
  unsigned carry = 1;
  for (sLONG i = 0; i < fWidth; ++i) {
    unsigned value = unsigned(uBYTE(~fData[i])) + carry;
    fData[i] = uBYTE(value);
    carry = value >> 8;
  }
}

VBigLong VBigLongInMem::ShiftedLeft(sLONG count) const {
  VBigLong result(fWidth, 0);
  result.Assign(*this);
  for (sLONG n = 0; n < count; ++n) {
    unsigned carry = 0;
    for (sLONG i = 0; i < fWidth; ++i) {
      unsigned value = (unsigned(result.fData[i]) << 1) | carry;
      result.fData[i] = uBYTE(value);
      carry = value >> 8;
    }
  }
  return result;
}

void VBigLongInMem::AddInPlace(const VBigLongInMem& other) { Assign(Add(other)); }
void VBigLongInMem::SubtractInPlace(const VBigLongInMem& other) { Assign(Subtract(other)); }
void VBigLongInMem::MultiplyBy(const VBigLongInMem& other) { Assign(Multiply(other)); }
void VBigLongInMem::DivideBy(const VBigLongInMem& other) { Assign(Divide(other)); }

VBigLong::VBigLong(sLONG width, sLONG value) : VBigLongInMem(width > kMaxWidth ? kMaxWidth : width, fOwn, false) {
  FromLong(value);
  fNull = false;
}

VBigLong::VBigLong(const VBigLongInMem& other) : VBigLongInMem(other.GetStorageSize(), fOwn, false) {
  if (fWidth > kMaxWidth) fWidth = kMaxWidth;
  FromBigLong(other);
}

VBigLong::VBigLong(const VBigLong& other) : VBigLongInMem(other) {
  fData = fOwn;
  std::memcpy(fOwn, other.fOwn, sizeof fOwn);
}

VLong12::VLong12() : VBigLongInMem(12, fOwn, false) { fNull = false; }
VLong12::VLong12(sLONG value) : VLong12() { FromLong(value); }
VLong12::VLong12(sLONG8 value) : VLong12() { FromLong8(value); }
VLong12::VLong12(const VBigLongInMem& other) : VLong12() { FromBigLong(other); }

VLong16::VLong16() : VBigLongInMem(16, fOwn, false) { fNull = false; }
VLong16::VLong16(const VBigLongInMem& other) : VLong16() { FromBigLong(other); }

VMoney::VMoney() { fNull = false; }

VMoney::VMoney(const VBigLongInMem& units) {
  fAmount.Assign(units.Multiply(VBigLong(units.GetWidth(), 10000)));
  fNull = false;
}

VValue* VMoney::Clone() const {
  auto* copy = new (std::nothrow) VMoney;
  if (copy) copy->fAmount.Assign(fAmount);
  return copy;
}

void VMoney::GetString(VString& target, const VValue* format, sLONG) const { fAmount.GetString(target, format); }

void VMoney::FromLong(sLONG value, sLONG) { fAmount.FromLong8(sLONG8(value) * 10000); }

void VMoney::FromReal(double value, sLONG) {
  sLONG8 whole = std::fabs(value) < 9223372036854775808.0 ? sLONG8(value) : 0;
  fAmount.FromLong8(whole);
}

}  // namespace oldbox
