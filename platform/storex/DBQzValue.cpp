#include "platform/storex/DBQzValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/storex/DBQzUUID.h"

namespace nexa {

sLONG8 DBQzDate::Pack() const {
  return ((sLONG8(year) * 100 + month) * 100 + day) * 1000000000LL + milliseconds;
}

DBQzDate DBQzDate::Unpack(sLONG8 packed) {
  DBQzDate d;
  if (packed < 0) return d;
  d.milliseconds = sLONG(packed % 1000000000LL);
  sLONG8 ymd = packed / 1000000000LL;
  d.day = sWORD(ymd % 100);
  d.month = sWORD((ymd / 100) % 100);
  d.year = sWORD(ymd / 10000);
  return d;
}

DBQzValue DBQzValue::Boolean(bool v) {
  DBQzValue r;
  r.fKind = kBoolean;
  r.fInt = v ? 1 : 0;
  return r;
}

DBQzValue DBQzValue::Date(const DBQzDate& v) {
  DBQzValue r;
  r.fKind = kDate;
  r.fInt = v.Pack();
  return r;
}

DBQzValue DBQzValue::Duration(sLONG8 milliseconds) {
  DBQzValue r;
  r.fKind = kDuration;
  r.fInt = milliseconds;
  return r;
}

DBQzValue::DBQzValue(const DBQzValue& o) : fKind(kNull), fInt(o.fInt), fReal(o.fReal) { CopyPayload(o); }

DBQzValue::DBQzValue(DBQzValue&& o) noexcept : fKind(kNull), fInt(o.fInt), fReal(o.fReal) { MovePayload(o); }

void DBQzValue::DropPayload() {
  if (fKind == kString) fString.~VString();
  else if (fKind == kBytes) fBytes.~vector();
  fKind = kNull;
}

void DBQzValue::CopyPayload(const DBQzValue& o) {
  if (o.fKind == kString) new (&fString) VString(o.fString);
  else if (o.fKind == kBytes) new (&fBytes) std::vector<uBYTE>(o.fBytes);
  fKind = o.fKind;  // after the payload: a copy that throws leaves a null value
}

void DBQzValue::MovePayload(DBQzValue& o) noexcept {
  if (o.fKind == kString) new (&fString) VString(std::move(o.fString));
  else if (o.fKind == kBytes) new (&fBytes) std::vector<uBYTE>(std::move(o.fBytes));
  fKind = o.fKind;
}

DBQzValue& DBQzValue::operator=(const DBQzValue& o) {
  if (this == &o) return *this;
  if (fKind == kString && o.fKind == kString) {
    fString = o.fString;
  } else if (fKind == kBytes && o.fKind == kBytes) {
    fBytes = o.fBytes;
  } else {
    DropPayload();
    CopyPayload(o);
  }
  fKind = o.fKind;
  fInt = o.fInt;
  fReal = o.fReal;
  return *this;
}

DBQzValue& DBQzValue::operator=(DBQzValue&& o) noexcept {
  if (this == &o) return *this;
  if (fKind == kString && o.fKind == kString) {
    fString = std::move(o.fString);
  } else if (fKind == kBytes && o.fKind == kBytes) {
    fBytes = std::move(o.fBytes);
  } else {
    DropPayload();
    MovePayload(o);
  }
  fKind = o.fKind;
  fInt = o.fInt;
  fReal = o.fReal;
  return *this;
}

const std::vector<uBYTE>& DBQzValue::EmptyBytes() {
  static const std::vector<uBYTE> empty;
  return empty;
}

const VString& DBQzValue::EmptyString() {
  static const VString empty;
  return empty;
}

DBQzValue DBQzValue::String(const VString& v) {
  DBQzValue r;
  new (&r.fString) VString(v);
  r.fKind = kString;
  return r;
}

DBQzValue DBQzValue::String(VString&& v) {
  DBQzValue r;
  new (&r.fString) VString(std::move(v));
  r.fKind = kString;
  return r;
}

DBQzValue DBQzValue::Bytes(std::vector<uBYTE> v) {
  DBQzValue r;
  new (&r.fBytes) std::vector<uBYTE>(std::move(v));
  r.fKind = kBytes;
  return r;
}

DBQzValue DBQzValue::EmptyOfKind(DBQzFieldKind kind) {
  DBQzValue r;
  const Kind storage = StorageKindOf(kind);
  if (storage == kString) return String(VString());
  if (storage == kBytes) return Bytes(std::vector<uBYTE>(kind == DB_UUID ? 16 : 0, 0));
  r.fKind = storage;
  return r;
}

bool DBQzValue::IsEmpty() const {
  switch (fKind) {
    case kNull: return true;
    case kBoolean: case kInteger: case kDate: case kDuration: return fInt == 0;
    case kReal: return fReal == 0;
    case kString: return fString.IsEmpty();
    case kBytes: return fBytes.empty();
  }
  return true;
}

bool DBQzValue::GetBoolean() const {
  switch (fKind) {
    case kReal: return fReal != 0;
    case kString: return GetText().ToUTF8() == "true" || fString.GetReal() != 0;
    case kBytes: return !fBytes.empty();
    default: return fInt != 0;
  }
}

sLONG8 DBQzValue::GetInteger() const {
  switch (fKind) {
    case kReal: {
      if (std::isnan(fReal)) return 0;
      if (fReal >= 9.2233720368547758e18) return std::numeric_limits<sLONG8>::max();
      if (fReal <= -9.2233720368547758e18) return std::numeric_limits<sLONG8>::min();
      return sLONG8(fReal);
    }
    case kString: return fString.GetLong8();
    case kBytes: return 0;
    default: return fInt;
  }
}

Real DBQzValue::GetReal() const {
  switch (fKind) {
    case kReal: return fReal;
    case kString: return fString.GetReal();
    case kBytes: return 0;
    default: return Real(fInt);
  }
}

DBQzDate DBQzValue::GetDate() const { return fKind == kDate ? DBQzDate::Unpack(fInt) : DBQzDate(); }

namespace {

// "yyyy-mm-dd" optionally followed by "Thh:mm:ss" or "Thh:mm:ss.mmm".
bool ParseDate(const std::string& s, DBQzDate& out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, ms = 0;
  char tail = 0;
  int n = std::sscanf(s.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d.%3d", &y, &mo, &d, &tail, &h, &mi, &se, &ms);
  if (n < 3 || (n > 3 && tail != 'T' && tail != ' ')) return false;
  if (mo < 0 || mo > 12 || d < 0 || d > 31 || h > 23 || mi > 59 || se > 59) return false;
  out = DBQzDate{sWORD(y), sWORD(mo), sWORD(d), sLONG(((h * 60 + mi) * 60 + se) * 1000 + ms)};
  return true;
}

std::string FormatDate(const DBQzDate& d) {
  char buf[48];
  if (d.milliseconds == 0) {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  } else {
    sLONG ms = d.milliseconds;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year, d.month, d.day,
                  ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60, ms % 1000);
  }
  return buf;
}

bool ParseInteger(const VString& s, sLONG8& out) {
  std::string t = s.ToUTF8();
  size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
  if (b == std::string::npos) {
    out = 0;
    return true;
  }
  t = t.substr(b, e - b + 1);
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return true;
  Real real = 0;
  auto rr = std::from_chars(t.data(), t.data() + t.size(), real);
  // A number that no 64-bit integer holds is not one.
  if (rr.ec != std::errc() || rr.ptr != t.data() + t.size()) return false;
  if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0)) return false;
  out = sLONG8(real);
  return true;
}

}  // namespace

VString DBQzValue::GetText() const {
  switch (fKind) {
    case kNull: return VString();
    case kBoolean: return VString(fInt ? "true" : "false");
    case kInteger: case kDuration: {
      VString s;
      s.AppendLong8(fInt);
      return s;
    }
    case kReal: {
      VString s;
      s.AppendReal(fReal);
      return s;
    }
    case kDate: return VString(FormatDate(GetDate()).c_str());
    case kString: return fString;
    case kBytes: {
      if (fBytes.size() == 16) {
        DBQzUUID id;
        id.FromBytes(fBytes.data());
        return VString(id.ToText().c_str());
      }
      return VString();
    }
  }
  return VString();
}

bool DBQzValue::ConvertTo(DBQzFieldKind kind, DBQzValue& out) const {
  Kind target = StorageKindOf(kind);
  if (target == kNull) return false;
  if (fKind == kNull) {
    out = DBQzValue();
    return true;
  }
  switch (target) {
    case kBoolean:
      if (fKind == kDate || fKind == kBytes) return false;
      out = Boolean(GetBoolean());
      return true;
    case kInteger: {
      sLONG8 v;
      if (fKind == kString) {
        if (!ParseInteger(fString, v)) return false;
      } else if (fKind == kBytes || fKind == kDate) {
        return false;
      } else {
        v = GetInteger();
      }
      out = Integer(NarrowTo(kind, v));
      return true;
    }
    case kReal:
      if (fKind == kDate || fKind == kBytes) return false;
      if (fKind == kString) {
        std::string t = fString.ToUTF8();
        Real r = 0;
        if (!t.empty()) {
          auto res = std::from_chars(t.data(), t.data() + t.size(), r);
          if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
        }
        out = FromReal(r);
        return true;
      }
      out = FromReal(GetReal());
      return true;
    case kDate: {
      if (fKind == kDate) {
        out = *this;
        return true;
      }
      if (fKind == kString) {
        DBQzDate d;
        if (fString.IsEmpty()) {
          out = Date(d);
          return true;
        }
        if (!ParseDate(fString.ToUTF8(), d)) return false;
        out = Date(d);
        return true;
      }
      return false;
    }
    case kDuration:
      if (fKind == kDuration || fKind == kInteger) {
        out = Duration(fInt);
        return true;
      }
      if (fKind == kReal) {
        out = Duration(GetInteger());
        return true;
      }
      return false;
    case kString:
      out = String(GetText());
      return true;
    case kBytes:
      if (fKind == kBytes) {
        out = *this;
        return true;
      }
      if (kind == DB_UUID && fKind == kString) {
        DBQzUUID id;
        if (!DBQzUUID::FromText(fString.ToUTF8(), id)) return false;
        out = Bytes(std::vector<uBYTE>(id.GetBytes(), id.GetBytes() + 16));
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool DBQzValue::operator==(const DBQzValue& o) const {
  if (fKind != o.fKind) return false;
  switch (fKind) {
    case kNull: return true;
    case kReal: return fReal == o.fReal;
    case kString: return fString == o.fString;
    case kBytes: return fBytes == o.fBytes;
    default: return fInt == o.fInt;
  }
}

}  // namespace nexa
