#pragma once
#include "platform/fundus/VObject.h"

namespace nexa {

class VString;
class VStream;
class VTime;
class VDuration;
class VUUID;

enum CompareResult { CR_SMALLER = -1, CR_EQUAL = 0, CR_BIGGER = 1, CR_UNRELEVANT = 2 };

// Kind numbers are shared with callers that store or switch on them: keep them stable.
enum ValueKind : sWORD {
  VK_EMPTY = 0,
  VK_BOOLEAN = 1,
  VK_BYTE = 2,
  VK_WORD = 3,
  VK_LONG = 4,
  VK_LONG8 = 5,
  VK_REAL = 6,
  VK_FLOAT = 7,
  VK_TIME = 8,
  VK_DURATION = 9,
  VK_STRING = 10,
  VK_BLOB = 11,
  VK_IMAGE = 12,         // pictures
  VK_UUID = 13,
  VK_TEXT = 14,          // long texts, held as strings
  VK_SUBTABLE = 15,      // an engine subtable
  VK_SUBTABLE_KEY = 16,  // a 32-bit key, read as a long
  VK_BAG = 17,
  VK_ARRAY = 18,
  VK_OBJECT = 19,
};

// The in-memory form of a value whose size varies, declared at once in its class.
#define QZ_VALUE_MEMORY_FORM_OVERRIDES        \
  VSize GetSpace() const override;            \
  void* WriteToPtr(void* ptr) const override; \
  const void* LoadFromPtr(const void* ptr) override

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

  // In-memory form (native byte order): GetSpace bytes written by WriteToPtr; each answers the
  // position after what it wrote or read.
  virtual VSize GetSpace() const;
  virtual void* WriteToPtr(void* ptr) const;
  virtual const void* LoadFromPtr(const void* ptr);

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
  // Numbers read as milliseconds; texts are parsed.
  virtual void GetTime(VTime& out) const;
  virtual void GetDuration(VDuration& out) const;
  virtual void GetVUUID(VUUID& out) const;
  // The value's XML Schema text; options belong to each kind (see VTime, VDuration).
  virtual void GetXMLString(VString& out, sLONG options = 0) const;

  virtual void FromBoolean(bool v);
  virtual void FromWord(sWORD v);
  virtual void FromLong(sLONG v);
  virtual void FromLong8(sLONG8 v);
  virtual void FromReal(Real v);
  virtual void FromString(const VString& v);
  virtual void FromTime(const VTime& v);
  virtual void FromDuration(const VDuration& v);
  virtual void FromVUUID(const VUUID& v);
  // False, and the value null, when the text is not a valid XML form of the kind.
  virtual bool FromXMLString(const VString& text);

  // Converting assignment from a value of any kind; the null state is copied.
  virtual void FromValue(const VValueSingle& other);
  // Same-kind operations; another kind is refused (false, CR_UNRELEVANT).
  virtual bool FromValueSameKind(const VValue* other);
  virtual bool EqualToSameKind(const VValue* other, bool diacritical = false) const;
  virtual CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const;
  // The kind's zero value.
  virtual void Clear();

  bool IsTextKind() const { return GetValueKind() == VK_STRING || GetValueKind() == VK_TEXT; }

 protected:
  bool IsSameKind(const VValue* other) const { return other && other->GetValueKind() == GetValueKind(); }
};

// The value of no kind: always null.
class VEmpty final : public VValueSingle {
 public:
  VEmpty() { fIsNull = true; }
  ValueKind GetValueKind() const override { return VK_EMPTY; }
  VValue* Clone() const override { return new VEmpty; }
  bool EqualToSameKind(const VValue* other, bool diacritical = false) const override;
  CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
};

// Three-way comparison of two ordered values.
template <class T>
CompareResult CompareValues(const T& a, const T& b) {
  return a < b ? CR_SMALLER : (b < a ? CR_BIGGER : CR_EQUAL);
}

}  // namespace nexa
