#pragma once
// The boolean and numeric single values. Each in-memory class works on a datum at an address
// its creator gives (a field in a record buffer, an array element) and never frees it; the plain
// class derived from it owns the datum.
#include <cstring>

#include "legacy/toolbox/core/VValue.h"

namespace oldbox {

// What every single value over one scalar datum shares: the address, the cleared state and the
// machine-order buffer form.
template <class T>
class VScalarInMem : public VValueSingle {
 public:
  VScalarInMem(T* address, bool clear) : fData(address) {
    if (clear) Clear();
  }
  bool IsSingle() const override { return true; }
  void Clear() override { Store(T{}); }
  sLONG GetStorageSize() const override { return sLONG(sizeof(T)); }
  const void* ReadFromBuffer(const void* address, sLONG = -1) override {
    std::memcpy(fData, address, sizeof(T));
    fNull = false;
    return static_cast<const uBYTE*>(address) + sizeof(T);
  }
  void* WriteToBuffer(void* address, sLONG = -1) const override {
    std::memcpy(address, fData, sizeof(T));
    return static_cast<uBYTE*>(address) + sizeof(T);
  }

 protected:
  void Store(T value) {
    *fData = value;
    fNull = false;
  }
  T* fData;
};

// The boolean and the numbers: every reading and writing, which differ by the datum's type
// alone. `Own` is the class owning its datum that Clone makes.
template <class T, class Own, sLONG Kind>
class VScalarValueInMem : public VScalarInMem<T> {
 public:
  VScalarValueInMem(T* address, bool clear) : VScalarInMem<T>(address, clear) {}
  VValue* Clone() const override;
  bool IsNumeric() const override { return Kind != kValueBoolean; }
  sLONG GetValueKind() const override { return Kind; }
  // A real's NaN counts as true.
  bool GetBoolean(sLONG = -1) const override { return *this->fData != 0; }
  sWORD GetWord(sLONG = -1) const override;
  sLONG GetLong(sLONG = -1) const override;
  sLONG8 GetLong8(sLONG = -1) const override;
  sLONG GetTime(sLONG index = -1) const override { return VScalarValueInMem::GetLong(index); }
  double GetReal(sLONG = -1) const override { return double(*this->fData); }
  void GetBigLong(VValue& target, sLONG index = -1) const override { VScalarValueInMem::GetValue(target, index); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void GetValue(VValue& target, sLONG = -1) const override;
  void FromBoolean(bool value, sLONG = -1) override;
  void FromWord(sWORD value, sLONG = -1) override;
  void FromLong(sLONG value, sLONG = -1) override;
  void FromLong8(sLONG8 value, sLONG = -1) override;
  void FromTime(sLONG value, sLONG index = -1) override { VScalarValueInMem::FromLong(value, index); }
  void FromReal(double value, sLONG = -1) override;
  void FromBigLong(const VValue& value, sLONG = -1) override;
  void FromString(const VString& text, sLONG = -1) override;
  void FromValue(const VValue& value, sLONG = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
};

class VBoolean;
class VBoolInMem : public VScalarValueInMem<uBYTE, VBoolean, kValueBoolean> {
 public:
  VBoolInMem(uBYTE* address, bool clear) : VScalarValueInMem(address, clear) {}
  // Stores the byte as given.
  void FromByte(uBYTE value) { Store(value); }
};

class VBoolean : public VBoolInMem {
 public:
  explicit VBoolean(uBYTE value = 0) : VBoolInMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  uBYTE fOwn;
};

class VWord;
class VWordInMem : public VScalarValueInMem<sWORD, VWord, kValueWord> {
 public:
  VWordInMem(sWORD* address, bool clear) : VScalarValueInMem(address, clear) {}
};

class VWord : public VWordInMem {
 public:
  explicit VWord(sWORD value = 0) : VWordInMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  sWORD fOwn;
};

class VLong;
class VLongInMem : public VScalarValueInMem<sLONG, VLong, kValueLong> {
 public:
  VLongInMem(sLONG* address, bool clear) : VScalarValueInMem(address, clear) {}
};

class VLong : public VLongInMem {
 public:
  explicit VLong(sLONG value = 0) : VLongInMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  sLONG fOwn;
};

class VLong8;
class VLong8InMem : public VScalarValueInMem<sLONG8, VLong8, kValueLong8> {
 public:
  VLong8InMem(sLONG8* address, bool clear) : VScalarValueInMem(address, clear) {}
};

class VLong8 : public VLong8InMem {
 public:
  explicit VLong8(sLONG8 value = 0) : VLong8InMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  sLONG8 fOwn;
};

class VReal;
class VRealInMem : public VScalarValueInMem<double, VReal, kValueReal> {
 public:
  VRealInMem(double* address, bool clear) : VScalarValueInMem(address, clear) {}
};

class VReal : public VRealInMem {
 public:
  explicit VReal(double value = 0.0) : VRealInMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  double fOwn;
};

// The members are made once, in the library.
extern template class VScalarValueInMem<uBYTE, VBoolean, kValueBoolean>;
extern template class VScalarValueInMem<sWORD, VWord, kValueWord>;
extern template class VScalarValueInMem<sLONG, VLong, kValueLong>;
extern template class VScalarValueInMem<sLONG8, VLong8, kValueLong8>;
extern template class VScalarValueInMem<double, VReal, kValueReal>;

// Truncation toward zero into a width; a real outside the width (or a NaN) gives 0 rather than
// the undefined result of a plain cast.
sLONG TruncateRealToLong(double value);
sLONG8 TruncateRealToLong8(double value);

}  // namespace oldbox
