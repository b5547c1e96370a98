#pragma once
#include "platform/fundus/VObject.h"

namespace nexa {

class VString;
class VStream;

enum ValueKind : sWORD {
  VK_EMPTY = 0,
  VK_BOOLEAN,
  VK_BYTE,
  VK_WORD,
  VK_LONG,
  VK_LONG8,
  VK_REAL,
  VK_FLOAT,
  VK_TIME,
  VK_DURATION,
  VK_STRING,
  VK_BLOB,
  VK_UUID,
  VK_IMAGE,
  VK_BAG,
  VK_ARRAY,
  VK_OBJECT,
};

// Root of the toolbox's values. Subclasses answer every accessor with a sensible conversion.
class VValue : public VObject {
 public:
  ~VValue() override;
  virtual ValueKind GetValueKind() const = 0;
  virtual VValue* Clone() const = 0;
  bool IsNull() const { return fIsNull; }
  void SetNull(bool null) { fIsNull = null; }

  virtual VError WriteToStream(VStream* stream, sLONG param = 0) const;
  virtual VError ReadFromStream(VStream* stream, sLONG param = 0);

 protected:
  bool fIsNull = false;
};

// A value that holds one scalar: numbers, booleans, strings, times, UUIDs, blobs.
class VValueSingle : public VValue {
 public:
  ~VValueSingle() override;
  virtual bool GetBoolean() const;
  virtual sWORD GetWord() const;
  virtual sLONG GetLong() const;
  virtual sLONG8 GetLong8() const;
  virtual Real GetReal() const;
  virtual void GetString(VString& out) const;

  virtual void FromBoolean(bool v);
  virtual void FromWord(sWORD v);
  virtual void FromLong(sLONG v);
  virtual void FromLong8(sLONG8 v);
  virtual void FromReal(Real v);
  virtual void FromString(const VString& v);
};

}  // namespace nexa
