#pragma once
// The abstract legacy value: one datum (or several, in the multiple values), a null flag, and
// one fixed set of conversions to and from every other kind. Each operation after Clear, other
// than GetValueKind and GetStorageSize, takes a trailing element index that only the arrays
// read (1-based, -1 the current element); callers of single values pass -1.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VString;

class VValue : public VObject {
 public:
  VValue() = default;
  VValue(const VValue& other) : VObject(other), fNull(other.fNull) {}
  VValue& operator=(const VValue&) = delete;

  // The caller owns the copy.
  virtual VValue* Clone() const = 0;
  virtual bool IsSingle() const = 0;
  virtual bool IsArray() const { return false; }
  virtual bool IsNumeric() const { return false; }
  virtual void SetModified(bool) {}
  virtual bool IsModified() const { return false; }
  virtual void SetNull(bool null, sLONG index = -1);
  virtual bool IsNull(sLONG index = -1) const;
  virtual void Clear() {}
  virtual sLONG GetValueKind() const = 0;
  virtual bool GetBoolean(sLONG index = -1) const;
  virtual sWORD GetWord(sLONG index = -1) const;
  virtual sLONG GetLong(sLONG index = -1) const;
  virtual sLONG8 GetLong8(sLONG index = -1) const;
  virtual sLONG GetTime(sLONG index = -1) const;
  virtual double GetReal(sLONG index = -1) const;
  virtual void GetBigLong(VValue& target, sLONG index = -1) const;
  virtual void GetDate(VDateRecord& out, sLONG index = -1) const;
  virtual void GetString(VString& target, const VValue* format = nullptr, sLONG index = -1) const;
  virtual void GetValue(VValue& target, sLONG index = -1) const;
  virtual void FromBoolean(bool value, sLONG index = -1);
  virtual void FromWord(sWORD value, sLONG index = -1);
  virtual void FromLong(sLONG value, sLONG index = -1);
  virtual void FromLong8(sLONG8 value, sLONG index = -1);
  virtual void FromTime(sLONG seconds, sLONG index = -1);
  virtual void FromReal(double value, sLONG index = -1);
  virtual void FromBigLong(const VValue& value, sLONG index = -1);
  virtual void FromDate(const VDateRecord& date, sLONG index = -1);
  virtual void FromString(const VString& text, sLONG index = -1);
  virtual void FromValue(const VValue& value, sLONG index = -1);
  // -1, 0 or 1; kNotComparable when the two cannot be compared.
  virtual sLONG CompareTo(const VValue& other, bool flag, sLONG index = -1) const = 0;
  virtual const void* ReadFromBuffer(const void* address, sLONG index = -1);
  virtual void* WriteToBuffer(void* address, sLONG index = -1) const;
  virtual sLONG GetStorageSize() const { return 0; }

 protected:
  bool fNull = false;
};

// Marks a single (scalar) value.
class VValueSingle : public VValue {
 public:
  VValueSingle() = default;
  VValueSingle(const VValueSingle& other) = default;
};

// The value that holds nothing: always null, never comparable.
class VEmpty : public VValueSingle {
 public:
  VEmpty() { fNull = true; }
  VEmpty(const VEmpty&) : VValueSingle() { fNull = true; }
  VValue* Clone() const override;
  bool IsSingle() const override { return false; }
  sLONG GetValueKind() const override { return kValueEmpty; }
  void SetNull(bool, sLONG = -1) override {}
  sLONG CompareTo(const VValue&, bool, sLONG = -1) const override { return kNotComparable; }
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
};

// A new value of the kind (the caller owns it), null when memory runs out: kinds 1 to 8 a
// non-null zero (a time holds -1, strings are an empty VStr<255>, big integers 16 bytes); the
// typed arrays 100-102 and 104-107 and 109 empty; every other kind a null empty value.
VValue* NewValueOfKind(sLONG kind);
sLONG ArrayKindToElementKind(sLONG kind);
sLONG ElementKindToArrayKind(sLONG kind);

}  // namespace oldbox
