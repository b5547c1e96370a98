// A string read as a value and values written as text, with the system's separators and words.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

namespace {

VRuntimeFormatters gRuntimeFormatters;

// The number text: at most 79 bytes in the ANSI set.
struct ConversionNumberText {
  char bytes[80];
  size_t length;
  explicit ConversionNumberText(const VString& text) {
    text.ToCString(bytes, sLONG(sizeof bytes), kCharSetAnsi);
    length = std::strlen(bytes);
  }
};

char ConversionSeparatorByte(UniChar separator) { return separator < 128 ? char(separator) : '\0'; }

bool ConversionIsDigit(char c) { return c >= '0' && c <= '9'; }

void ConversionAssignAnsi(VString& target, const char* text) {
  uBYTE pstring[256];
  size_t length = std::strlen(text);
  if (length > 255) length = 255;
  pstring[0] = uBYTE(length);
  std::memcpy(pstring + 1, text, length);
  target.SetEmpty(false);
  target.FromPString(pstring, kCharSetAnsi);
}

}  // namespace

void InstallRuntimeFormatters(const VRuntimeFormatters& formatters) { gRuntimeFormatters = formatters; }
const VRuntimeFormatters& GetRuntimeFormatters() { return gRuntimeFormatters; }

bool VString::GetBoolean(sLONG) const {
  return Compare(VSystem::Get().GetTrueWord(), false) == 0 || CompareWithCString("1", kCharSetAnsi, false) == 0 ||
         CompareWithCString("true", kCharSetAnsi, false) == 0;
}

sLONG VString::GetLong(sLONG) const {
  ConversionNumberText text(*this);
  const char separator = ConversionSeparatorByte(VSystem::Get().GetDecimalSeparator());
  double value = 0;
  bool negative = false;
  size_t i = 0;
  bool exponent = false;
  for (; i < text.length; ++i) {
    char c = text.bytes[i];
    if (c == '-' && value == 0) {
      negative = true;
    } else if (separator && c == separator) {
      // The fraction is skipped up to an exponent.
      for (++i; i < text.length && text.bytes[i] != 'e' && text.bytes[i] != 'E'; ++i) {
      }
      exponent = i < text.length;
      break;
    } else if (c == 'e' || c == 'E') {
      exponent = true;
      break;
    } else if (ConversionIsDigit(c)) {
      value = value * 10 + (c - '0');
    }
  }
  if (exponent) {
    sLONG e = 0;
    bool negativeExponent = false;
    for (++i; i < text.length; ++i) {
      char c = text.bytes[i];
      if (ConversionIsDigit(c) && e < 10000) e = e * 10 + (c - '0');
      if (c == '-') negativeExponent = true;
    }
    value = std::trunc(value * std::pow(10.0, negativeExponent ? -e : e));
  }
  sLONG result = TruncateRealToLong(value);
  return negative ? -result : result;
}

sLONG8 VString::GetLong8(sLONG) const {
  ConversionNumberText text(*this);
  const char separator = ConversionSeparatorByte(VSystem::Get().GetDecimalSeparator());
  uLONG8 value = 0;
  bool negative = false;
  for (size_t i = 0; i < text.length; ++i) {
    char c = text.bytes[i];
    if (c == '-' && value == 0)
      negative = true;
    else if (separator && c == separator)
      break;
    else if (ConversionIsDigit(c))
      value = value * 10 + uLONG8(c - '0');
  }
  return negative ? sLONG8(0 - value) : sLONG8(value);
}

double VString::GetReal(sLONG) const {
  ConversionNumberText text(*this);
  const char separator = ConversionSeparatorByte(VSystem::Get().GetDecimalSeparator());
  double sign = 1;
  double value = 0;
  size_t i = 0;
  enum { kInteger, kFraction, kExponent } part = kInteger;
  for (; i < text.length && part == kInteger; ++i) {
    char c = text.bytes[i];
    if (c == '-')
      sign = -1;
    else if (separator && c == separator)
      part = kFraction;
    else if (c == 'e' || c == 'E')
      part = kExponent;
    else if (ConversionIsDigit(c))
      value = value * 10 + (c - '0');
  }
  if (part == kFraction) {
    double fraction = 0;
    double scale = 1;
    for (; i < text.length; ++i) {
      char c = text.bytes[i];
      if (c == separator) break;
      if (c == 'e' || c == 'E') {
        part = kExponent;
        ++i;
        break;
      }
      if (ConversionIsDigit(c)) {
        fraction = fraction * 10 + (c - '0');
        scale *= 10;
      }
    }
    value += fraction / scale;
  }
  if (part == kExponent) {
    sLONG e = 0;
    bool negativeExponent = false;
    for (; i < text.length; ++i) {
      char c = text.bytes[i];
      if (ConversionIsDigit(c) && e < 10000) e = e * 10 + (c - '0');
      if (c == '-') negativeExponent = true;
    }
    value *= std::pow(10.0, negativeExponent ? -e : e);
  }
  return sign * value;
}

sLONG VString::GetTime(sLONG) const {
  const VSystem& system = VSystem::Get();
  sLONG n = GetLength();
  sLONG offset = 0;
  bool dayHalf = false;
  const VString* words[2] = {&system.GetBeforeNoonWord(), &system.GetAfterNoonWord()};
  const sLONG offsets[2] = {1, 13};
  for (int w = 0; w < 2 && !dayHalf; ++w) {
    sLONG wordLength = words[w]->GetLength();
    if (wordLength == 0 || n - wordLength + 1 <= 0) continue;
    sLONG p = Find(*words[w], n - wordLength + 1, false);
    if (p > 0) {
      n = p - 1;
      offset = offsets[w];
      dayHalf = true;
    }
  }
  if (dayHalf)
    while (n > 0 && GetCharAt(n) == ' ') --n;
  sLONG numbers[3] = {0, 0, 0};
  int current = 0;
  bool separatorSeen = false;
  sLONG sign = 1;
  sLONG position = 1;
  for (; position <= n; ++position) {
    UniChar c = GetCharAt(position);
    if (c == '-' && position == 1) {
      sign = -1;
    } else if (c == system.GetTimeSeparator() && position > 1) {
      separatorSeen = true;
      if (++current > 2) break;
    } else if (c >= '0' && c <= '9') {
      if (numbers[current] < 100000000) numbers[current] = numbers[current] * 10 + (c - '0');
    } else {
      break;
    }
  }
  if (position <= n || (!separatorSeen && !dayHalf)) return kInvalidTime;
  sLONG hours = numbers[0] + (dayHalf ? offset - 1 : 0);
  sLONG minutes = separatorSeen ? numbers[1] : 0;
  sLONG seconds = numbers[2];
  if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) return kInvalidTime;
  sLONG8 total = sLONG8(hours) * 3600 + minutes * 60 + seconds;
  if (total > 0x7FFFFFFF) return kInvalidTime;
  return sign * sLONG(total);
}

void VString::GetDate(VDateRecord& out, sLONG) const {
  out = VDateRecord{};
  const VSystem& system = VSystem::Get();
  sLONG numbers[3] = {0, 0, 0};
  bool set[3] = {false, false, false};
  int current = 0;
  bool separatorSeen = false;
  bool early = false;
  sLONG sign = 1;
  bool signPending = false;
  sLONG length = GetLength();
  for (sLONG position = 1; position <= length; ++position) {
    UniChar c = GetCharAt(position);
    if (c == '-' && !set[current] && !signPending) {
      sign = -1;
      signPending = true;
    } else if (c == system.GetDateSeparator() && position > 1) {
      separatorSeen = true;
      if (++current > 2) {
        early = true;
        break;
      }
    } else if (c < '0' || c > '9') {
      early = true;
      break;
    } else if (!set[current]) {
      numbers[current] = sign * (c - '0');
      set[current] = true;
      sign = 1;
      signPending = false;
    } else if (numbers[current] < 100000 && numbers[current] > -100000) {
      numbers[current] = numbers[current] * 10 + (numbers[current] < 0 ? -(c - '0') : (c - '0'));
    }
  }
  if (early || !separatorSeen) return;
  sLONG day, month, year;
  switch (system.GetDateOrder()) {
    case 0: month = numbers[0], day = numbers[1], year = numbers[2]; break;
    case 1: day = numbers[0], month = numbers[1], year = numbers[2]; break;
    case 2: year = numbers[0], month = numbers[1], day = numbers[2]; break;
    case 3: month = numbers[0], year = numbers[1], day = numbers[2]; break;
    case 4: day = numbers[0], year = numbers[1], month = numbers[2]; break;
    case 5: year = numbers[0], day = numbers[1], month = numbers[2]; break;
    default: return;
  }
  if (year >= 0 && year <= 99) {
    sLONG pivot = 0, century = 0;
    VEngine::GetCenturySettings(&pivot, &century);
    if (pivot != 0) {
      year += (year < pivot ? century + 1 : century) * 100;
    } else {
      std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      year += (local.tm_year + 1900) / 100 * 100;
    }
  }
  if (day > 0 && month > 0 && year >= 0 && day < 32768 && month < 32768 && year < 32768) {
    out.fDay = sWORD(day);
    out.fMonth = sWORD(month);
    out.fYear = sWORD(year);
  }
}

void VString::FromBoolean(bool value, sLONG) {
  VSystem::Get().FormatBoolean(value, *this);
  SetNull(false);
}

void VString::FromBigLong(const VValue& value, sLONG) {
  SetNull(value.IsNull());
  if (!value.IsNull()) value.GetString(*this);
}

void VString::FromValue(const VValue& value, sLONG) {
  if (value.IsNull()) {
    SetNull(true);
    return;
  }
  value.GetString(*this);
  SetNull(false);
}

void VString::FromTimeFormatted(sLONG seconds, sLONG format) {
  Clear();
  uBYTE text[82] = {0};
  if (gRuntimeFormatters.fFormatTimeToPString) gRuntimeFormatters.fFormatTimeToPString(seconds, text, format);
  SetEmpty(false);
  FromPString(text, kCharSetMac);
  SetNull(false);
}

void VString::FromDateFormatted(const VDateRecord& date, sLONG format) {
  Clear();
  uBYTE text[82] = {0};
  if (gRuntimeFormatters.fFormatDateToPString) gRuntimeFormatters.fFormatDateToPString(date, text, format);
  SetEmpty(false);
  FromPString(text, kCharSetMac);
  SetNull(false);
}

namespace {

// Hexadecimal of the low digits (all significant ones when width is 0), upper case.
void ConversionHex(uLONG8 value, int width, char* out) {
  static const char kHex[] = "0123456789ABCDEF";
  char digits[17];
  int n = 0;
  do {
    digits[n++] = kHex[value & 15];
    value >>= 4;
  } while (value && n < 16);
  if (width > 0) {
    while (n < width) digits[n++] = '0';
    n = width;
  }
  for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  out[n] = '\0';
}

// The codes every integer form shares; false for the decimal code, which the caller writes.
bool ConversionFormatCode(VString& target, uLONG8 bits, sLONG code, double asReal, sLONG digits) {
  char text[40];
  switch (code) {
    case 1:
    case 2:
    case 3: target.FormatReal(asReal, code, '.', digits); return true;
    case 16: {
      uLONG v = uLONG(bits);
      text[0] = char(v >> 24), text[1] = char(v >> 16), text[2] = char(v >> 8), text[3] = char(v);
      uBYTE pstring[5] = {4, uBYTE(text[0]), uBYTE(text[1]), uBYTE(text[2]), uBYTE(text[3])};
      target.SetEmpty(false);
      target.FromPString(pstring, kCharSetMac);
      return true;
    }
    case 17: ConversionHex(uLONG(bits), 0, text); break;
    case 18: ConversionHex(uLONG(bits), 2, text); break;
    case 19: ConversionHex(uLONG(bits), 4, text); break;
    case 20: ConversionHex(uLONG(bits), 8, text); break;
    case 21: ConversionHex(uLONG8(uLONG(bits)), 16, text); break;
    default: return false;
  }
  ConversionAssignAnsi(target, text);
  return true;
}

}  // namespace

void VString::FormatLong(sLONG value, sLONG code, sLONG digits) {
  if (ConversionFormatCode(*this, uLONG8(uLONG(value)), code, value, digits)) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(value));
  ConversionAssignAnsi(*this, text);
}

void VString::FormatULong(uLONG value, sLONG code, sLONG digits) {
  if (ConversionFormatCode(*this, value, code, value, digits)) return;
  char text[16];
  std::snprintf(text, sizeof text, "%u", unsigned(value));
  ConversionAssignAnsi(*this, text);
}

void VString::FormatLong8(sLONG8 value, sLONG code, sLONG digits) {
  if (ConversionFormatCode(*this, uLONG8(value), code, double(value), digits)) return;
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  ConversionAssignAnsi(*this, text);
}

void VString::FormatULong8(uLONG8 value, sLONG code, sLONG digits) {
  if (ConversionFormatCode(*this, value, code, double(value), digits)) return;
  char text[24];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  ConversionAssignAnsi(*this, text);
}

void VString::FormatReal(double value, sLONG code, UniChar separator, sLONG digits) {
  if (code > 3) {
    FormatLong(TruncateRealToLong(value), code, digits);
    return;
  }
  if (std::isnan(value)) {
    ConversionAssignAnsi(*this, "NAN");
    return;
  }
  if (std::isinf(value)) {
    SetEmpty(false);
    FromUniChar(value < 0 ? UniChar('-') : UniChar('+'));
    InsertChar(0x221E, GetLength() + 1);
    return;
  }
  char text[400];
  if (code == 0) {
    double whole = std::trunc(value);
    if (whole >= -2147483648.0 && whole <= 2147483647.0) {
      FormatLong(sLONG(whole), 0);
      return;
    }
    std::snprintf(text, sizeof text, "%.0f", whole);
  } else {
    char pattern[16];
    const char conversion = code == 1 ? 'f' : code == 2 ? 'E' : 'G';
    if (code == 2)
      std::snprintf(pattern, sizeof pattern, "%%%c", conversion);
    else
      std::snprintf(pattern, sizeof pattern, "%%.%d%c", int(digits == -1 ? 14 : digits < 0 ? 0 : digits > 60 ? 60 : digits),
                    conversion);
    std::snprintf(text, sizeof text, pattern, value);
    if (separator != '.' && separator < 128)
      if (char* dot = std::strchr(text, '.')) *dot = char(separator);
  }
  ConversionAssignAnsi(*this, text);
}

void VString::SetLong(sLONG value, sLONG code) {
  SetEmpty(false);
  FormatLong(value, code);
  SetNull(false);
}

void VString::SetULong(uLONG value, sLONG code) {
  SetEmpty(false);
  FormatULong(value, code);
  SetNull(false);
}

void VString::SetLong8(sLONG8 value, sLONG code) {
  SetEmpty(false);
  FormatLong8(value, code);
  SetNull(false);
}

void VString::SetReal(double value, sLONG code, sLONG digits) {
  SetEmpty(false);
  FormatReal(value, code, VSystem::Get().GetDecimalSeparator(), digits);
  SetNull(false);
}

void VString::ApplyDisplayFormat(const VString& format) {
  if (format.GetLength() == 0) return;
  uBYTE text[256];
  uBYTE pattern[256];
  ToPString(text, 255, kCharSetMac);
  format.ToPString(pattern, 255, kCharSetMac);
  if (gRuntimeFormatters.fApplyFormatToPString) gRuntimeFormatters.fApplyFormatToPString(text, pattern);
  SetMacPString(text);
}

void VString::ReduceToMacPString(const VString& format) {
  if (format.GetLength() == 0) return;
  uBYTE text[256];
  ToPString(text, 255, kCharSetMac);
  SetMacPString(text);
}

void VString::ApplyValueFormat(const VValue* format, bool asNumber) {
  if (!format || format->GetValueKind() != kValueString) return;
  const auto& text = static_cast<const VString&>(*format);
  if (asNumber)
    ApplyDisplayFormat(text);
  else
    ReduceToMacPString(text);
}

VValue* VString::ToBestValue(bool clone) {
  sLONG length = GetLength();
  if (length == 0) return clone ? Clone() : this;
  const VSystem& system = VSystem::Get();
  const UniChar dateSeparator = system.GetDateSeparator();
  const UniChar decimalSeparator = system.GetDecimalSeparator();
  const bool sameSeparator = dateSeparator == decimalSeparator;
  sLONG dateSeparators = 0, decimalSeparators = 0, digitCount = 0, exponentMarks = 0, exponentSigns = 0;
  bool afterDigit = false, afterExponent = false;
  sLONG position = 1;
  for (; position <= length; ++position) {
    UniChar c = GetCharAt(position);
    bool counted = false;
    if (position == 1 && (c == '+' || c == '-')) {
      counted = true;
    }
    if (c == dateSeparator) {
      ++dateSeparators;
      counted = true;
    }
    if (c == decimalSeparator) {
      ++decimalSeparators;
      counted = true;
    }
    if (counted) continue;
    if (position >= 2 && c == system.GetThousandsSeparator()) continue;
    if (c >= '0' && c <= '9') {
      ++digitCount;
      afterDigit = true;
      continue;
    }
    if (position >= 2 && afterDigit && c == ' ') continue;
    if (position >= 2 && afterDigit && (c == 'e' || c == 'E')) {
      ++exponentMarks;
      afterExponent = true;
      continue;
    }
    if (position >= 2 && afterExponent && (c == '+' || c == '-')) {
      ++exponentSigns;
      continue;
    }
    break;
  }
  const bool reachedEnd = position > length;
  if (digitCount > 0 && dateSeparators < 3 && exponentMarks == 0 && (decimalSeparators == 0 || sameSeparator)) {
    VDateRecord record;
    GetDate(record);
    VDate date(record);
    if (record.fYear != 0 || record.fMonth != 0 || record.fDay != 0) {
      if (date.IsValid()) return new (std::nothrow) VDate(record);
    }
  }
  UniChar last = GetCharAt(length);
  if (reachedEnd && digitCount > 0 && exponentMarks <= 1 && exponentSigns <= 1 && decimalSeparators <= 1 &&
      last != 'e' && last != 'E' && (dateSeparators == 0 || sameSeparator)) {
    if (decimalSeparators > 0 || exponentMarks > 0 || length > 8) {
      auto* real = new (std::nothrow) VReal(0.0);
      if (real) real->FromString(*this);
      return real;
    }
    auto* number = new (std::nothrow) VLong(0);
    if (number) number->FromString(*this);
    return number;
  }
  sLONG time = GetTime();
  if (time != kInvalidTime) return new (std::nothrow) VHour(time);
  if (Compare(system.GetTrueWord(), false) == 0) return new (std::nothrow) VBoolean(1);
  if (Compare(system.GetFalseWord(), false) == 0) return new (std::nothrow) VBoolean(0);
  return clone ? Clone() : this;
}

}  // namespace oldbox
