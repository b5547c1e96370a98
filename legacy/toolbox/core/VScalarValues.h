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

class VBoolInMem : public VScalarInMem<uBYTE> {
 public:
  VBoolInMem(uBYTE* address, bool clear) : VScalarInMem(address, clear) {}
  VValue* Clone() const override;
  sLONG GetValueKind() const override { return kValueBoolean; }
  bool GetBoolean(sLONG = -1) const override { return *fData != 0; }
  sWORD GetWord(sLONG = -1) const override { return *fData; }
  sLONG GetLong(sLONG = -1) const override { return *fData; }
  sLONG8 GetLong8(sLONG = -1) const override { return *fData; }
  sLONG GetTime(sLONG = -1) const override { return *fData; }
  double GetReal(sLONG = -1) const override { return *fData; }
  void GetBigLong(VValue& target, sLONG = -1) const override { target.FromBoolean(*fData != 0); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void GetValue(VValue& target, sLONG = -1) const override { target.FromBoolean(*fData != 0); }
  // Stores the byte as given.
  void FromBoolean(bool value, sLONG = -1) override { Store(value); }
  void FromByte(uBYTE value) { Store(value); }
  void FromWord(sWORD value, sLONG = -1) override { Store(value != 0); }
  void FromLong(sLONG value, sLONG = -1) override { Store(value != 0); }
  void FromLong8(sLONG8 value, sLONG = -1) override { Store(value != 0); }
  void FromTime(sLONG value, sLONG = -1) override { Store(value != 0); }
  void FromReal(double value, sLONG = -1) override { Store(value != 0.0); }
  void FromBigLong(const VValue& value, sLONG = -1) override;
  void FromString(const VString& text, sLONG = -1) override;
  void FromValue(const VValue& value, sLONG = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
};

class VBoolean : public VBoolInMem {
 public:
  explicit VBoolean(uBYTE value = 0) : VBoolInMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  uBYTE fOwn;
};

class VWordInMem : public VScalarInMem<sWORD> {
 public:
  VWordInMem(sWORD* address, bool clear) : VScalarInMem(address, clear) {}
  VValue* Clone() const override;
  bool IsNumeric() const override { return true; }
  sLONG GetValueKind() const override { return kValueWord; }
  bool GetBoolean(sLONG = -1) const override { return *fData != 0; }
  sWORD GetWord(sLONG = -1) const override { return *fData; }
  sLONG GetLong(sLONG = -1) const override { return *fData; }
  sLONG8 GetLong8(sLONG = -1) const override { return *fData; }
  sLONG GetTime(sLONG = -1) const override { return *fData; }
  double GetReal(sLONG = -1) const override { return *fData; }
  void GetBigLong(VValue& target, sLONG = -1) const override { target.FromWord(*fData); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void GetValue(VValue& target, sLONG = -1) const override { target.FromWord(*fData); }
  void FromBoolean(bool value, sLONG = -1) override { Store(sWORD(uBYTE(value))); }
  void FromWord(sWORD value, sLONG = -1) override { Store(value); }
  void FromLong(sLONG value, sLONG = -1) override { Store(sWORD(value)); }
  void FromLong8(sLONG8 value, sLONG = -1) override { Store(sWORD(value)); }
  void FromTime(sLONG value, sLONG = -1) override { Store(sWORD(value)); }
  void FromReal(double value, sLONG = -1) override;
  void FromBigLong(const VValue& value, sLONG = -1) override;
  void FromString(const VString& text, sLONG = -1) override;
  void FromValue(const VValue& value, sLONG = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
};

class VWord : public VWordInMem {
 public:
  explicit VWord(sWORD value = 0) : VWordInMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  sWORD fOwn;
};

class VLongInMem : public VScalarInMem<sLONG> {
 public:
  VLongInMem(sLONG* address, bool clear) : VScalarInMem(address, clear) {}
  VValue* Clone() const override;
  bool IsNumeric() const override { return true; }
  sLONG GetValueKind() const override { return kValueLong; }
  bool GetBoolean(sLONG = -1) const override { return *fData != 0; }
  sWORD GetWord(sLONG = -1) const override { return sWORD(*fData); }
  sLONG GetLong(sLONG = -1) const override { return *fData; }
  sLONG8 GetLong8(sLONG = -1) const override { return *fData; }
  sLONG GetTime(sLONG = -1) const override { return *fData; }
  double GetReal(sLONG = -1) const override { return *fData; }
  void GetBigLong(VValue& target, sLONG = -1) const override { target.FromLong(*fData); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void GetValue(VValue& target, sLONG = -1) const override { target.FromLong(*fData); }
  void FromBoolean(bool value, sLONG = -1) override { Store(uBYTE(value)); }
  void FromWord(sWORD value, sLONG = -1) override { Store(value); }
  void FromLong(sLONG value, sLONG = -1) override { Store(value); }
  void FromLong8(sLONG8 value, sLONG = -1) override { Store(sLONG(value)); }
  void FromTime(sLONG value, sLONG = -1) override { Store(value); }
  void FromReal(double value, sLONG = -1) override;
  void FromBigLong(const VValue& value, sLONG = -1) override;
  void FromString(const VString& text, sLONG = -1) override;
  void FromValue(const VValue& value, sLONG = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
};

class VLong : public VLongInMem {
 public:
  explicit VLong(sLONG value = 0) : VLongInMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  sLONG fOwn;
};

class VLong8InMem : public VScalarInMem<sLONG8> {
 public:
  VLong8InMem(sLONG8* address, bool clear) : VScalarInMem(address, clear) {}
  VValue* Clone() const override;
  bool IsNumeric() const override { return true; }
  sLONG GetValueKind() const override { return kValueLong8; }
  bool GetBoolean(sLONG = -1) const override { return *fData != 0; }
  sWORD GetWord(sLONG = -1) const override { return sWORD(*fData); }
  sLONG GetLong(sLONG = -1) const override { return sLONG(*fData); }
  sLONG8 GetLong8(sLONG = -1) const override { return *fData; }
  sLONG GetTime(sLONG = -1) const override { return sLONG(*fData); }
  double GetReal(sLONG = -1) const override { return double(*fData); }
  void GetBigLong(VValue& target, sLONG = -1) const override { target.FromLong8(*fData); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void GetValue(VValue& target, sLONG = -1) const override { target.FromLong8(*fData); }
  void FromBoolean(bool value, sLONG = -1) override { Store(uBYTE(value)); }
  void FromWord(sWORD value, sLONG = -1) override { Store(value); }
  void FromLong(sLONG value, sLONG = -1) override { Store(value); }
  void FromLong8(sLONG8 value, sLONG = -1) override { Store(value); }
  void FromTime(sLONG value, sLONG = -1) override { Store(value); }
  void FromReal(double value, sLONG = -1) override;
  void FromBigLong(const VValue& value, sLONG = -1) override;
  void FromString(const VString& text, sLONG = -1) override;
  void FromValue(const VValue& value, sLONG = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
};

class VLong8 : public VLong8InMem {
 public:
  explicit VLong8(sLONG8 value = 0) : VLong8InMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  sLONG8 fOwn;
};

class VRealInMem : public VScalarInMem<double> {
 public:
  VRealInMem(double* address, bool clear) : VScalarInMem(address, clear) {}
  VValue* Clone() const override;
  bool IsNumeric() const override { return true; }
  sLONG GetValueKind() const override { return kValueReal; }
  // A NaN counts as true.
  bool GetBoolean(sLONG = -1) const override { return !(*fData == 0.0); }
  sWORD GetWord(sLONG = -1) const override;
  sLONG GetLong(sLONG = -1) const override;
  sLONG8 GetLong8(sLONG = -1) const override;
  sLONG GetTime(sLONG index = -1) const override { return GetLong(index); }
  double GetReal(sLONG = -1) const override { return *fData; }
  void GetBigLong(VValue& target, sLONG = -1) const override { target.FromReal(*fData); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void GetValue(VValue& target, sLONG = -1) const override { target.FromReal(*fData); }
  void FromBoolean(bool value, sLONG = -1) override { Store(uBYTE(value)); }
  void FromWord(sWORD value, sLONG = -1) override { Store(value); }
  void FromLong(sLONG value, sLONG = -1) override { Store(value); }
  void FromLong8(sLONG8 value, sLONG = -1) override { Store(double(value)); }
  void FromTime(sLONG value, sLONG = -1) override { Store(value); }
  void FromReal(double value, sLONG = -1) override { Store(value); }
  void FromBigLong(const VValue& value, sLONG = -1) override;
  void FromString(const VString& text, sLONG = -1) override;
  void FromValue(const VValue& value, sLONG = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
};

class VReal : public VRealInMem {
 public:
  explicit VReal(double value = 0.0) : VRealInMem(&fOwn, false), fOwn(value) { fNull = false; }

 private:
  double fOwn;
};

// Truncation toward zero into a width; a real outside the width (or a NaN) gives 0 rather than
// the undefined result of a plain cast.
sLONG TruncateRealToLong(double value);
sLONG8 TruncateRealToLong8(double value);

}  // namespace oldbox
