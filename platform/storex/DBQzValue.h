#pragma once
#include <new>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/DBQzTypes.h"

namespace nexa {

// A date with an optional time of day. The empty date is 0/0/0. Stored as one integer whose
// decimal digits are yyyy mm dd and the milliseconds of the day, so that stored dates order as
// integers and the empty date is 0.
struct DBQzDate {
  sWORD year = 0;
  sWORD month = 0;
  sWORD day = 0;
  sLONG milliseconds = 0;  // 0 .. 86 399 999

  sLONG8 Pack() const;
  static DBQzDate Unpack(sLONG8 packed);
  bool IsEmpty() const { return year == 0 && month == 0 && day == 0 && milliseconds == 0; }
  bool operator==(const DBQzDate& o) const = default;
};

// One field value as records and queries carry it. The kind is the storage kind; the field's
// own kind (alpha or text, long or word) is known from the field.
class DBQzValue {
 public:
  enum Kind : uBYTE { kNull, kBoolean, kInteger, kReal, kDate, kDuration, kString, kBytes };

  DBQzValue() {}
  DBQzValue(const DBQzValue& o);
  DBQzValue(DBQzValue&& o) noexcept;
  DBQzValue& operator=(const DBQzValue& o);
  DBQzValue& operator=(DBQzValue&& o) noexcept;
  ~DBQzValue() {
    if (fKind == kString) fString.~VString();
    else if (fKind == kBytes) fBytes.~vector();
  }
  static DBQzValue Boolean(bool v);
  static DBQzValue Integer(sLONG8 v) {
    DBQzValue r;
    r.fKind = kInteger;
    r.fInt = v;
    return r;
  }
  static DBQzValue FromReal(Real v) {
    DBQzValue r;
    r.fKind = kReal;
    r.fReal = v;
    return r;
  }
  static DBQzValue Date(const DBQzDate& v);
  static DBQzValue Duration(sLONG8 milliseconds);
  static DBQzValue String(const VString& v);
  static DBQzValue String(VString&& v);
  static DBQzValue Bytes(std::vector<uBYTE> v);
  static DBQzValue EmptyOfKind(DBQzFieldKind kind);  // the value a new record holds
  static Kind StorageKindOf(DBQzFieldKind kind) {
    switch (kind) {
      case DB_BOOLEAN: return kBoolean;
      case DB_BYTE: case DB_WORD: case DB_LONG: case DB_LONG8: case DB_SUBTABLE_KEY: return kInteger;
      case DB_REAL: case DB_FLOAT: return kReal;
      case DB_TIME: return kDate;
      case DB_DURATION: return kDuration;
      case DB_STRING: case DB_TEXT: return kString;
      case DB_PICTURE: case DB_BLOB: case DB_UUID: return kBytes;
      default: return kNull;
    }
  }
  // An integer as a field of that kind keeps it: the low bits of the field's width (Booleans: 0
  // or 1); the number itself for the other kinds.
  static sLONG8 NarrowTo(DBQzFieldKind kind, sLONG8 v) {
    switch (kind) {
      case DB_BOOLEAN: return v != 0;
      case DB_BYTE: return sBYTE(v);
      case DB_WORD: return sWORD(v);
      case DB_LONG: case DB_SUBTABLE_KEY: return sLONG(v);
      default: return v;
    }
  }

  Kind GetKind() const { return fKind; }
  bool IsNull() const { return fKind == kNull; }
  bool IsEmpty() const;  // null or the empty value of its kind

  bool GetBoolean() const;
  sLONG8 GetInteger() const;
  Real GetReal() const;
  DBQzDate GetDate() const;
  sLONG8 GetDuration() const { return fKind == kDuration ? fInt : GetInteger(); }
  const VString& GetString() const { return fKind == kString ? fString : EmptyString(); }
  const std::vector<uBYTE>& GetBytes() const { return fKind == kBytes ? fBytes : EmptyBytes(); }
  VString GetText() const;  // any kind as text

  // The value in the storage form of a field kind: numbers are narrowed to the field's width,
  // text is parsed for numbers and dates. False when the value has no form in that kind.
  bool ConvertTo(DBQzFieldKind kind, DBQzValue& out) const;

  // Same kind and same content (strings compared code unit by code unit).
  bool operator==(const DBQzValue& o) const;
  bool operator!=(const DBQzValue& o) const { return !(*this == o); }

  // The same as assigning Integer(v) or a copy of a value of a kind without text or bytes, without
  // the temporary value.
  void AssignInteger(sLONG8 v) {
    if (!IsScalar()) *this = DBQzValue();
    fKind = kInteger;
    fInt = v;
    fReal = 0;
  }
  void AssignScalar(const DBQzValue& v) {
    if (!IsScalar()) *this = DBQzValue();
    fKind = v.fKind;
    fInt = v.fInt;
    fReal = v.fReal;
  }
  bool IsScalar() const { return fKind != kString && fKind != kBytes; }

  // Internal storage access for the SQLite layer.
  sLONG8 RawInteger() const { return fInt; }
  Real RawReal() const { return fReal; }

 private:
  Kind fKind = kNull;
  sLONG8 fInt = 0;  // booleans, integers, packed dates, durations
  Real fReal = 0;
  static const VString& EmptyString();
  static const std::vector<uBYTE>& EmptyBytes();
  void DropPayload();  // the text or bytes, leaving a null value
  void CopyPayload(const DBQzValue& o);  // over a null value: o's text or bytes and kind
  void MovePayload(DBQzValue& o) noexcept;
  // The text lives only in a text value and the bytes only in a bytes value: the other kinds,
  // the most common in records, make and drop neither.
  union {
    VString fString;
    std::vector<uBYTE> fBytes;
  };
};

}  // namespace nexa
