#include "platform/fundus/VDuration.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueText.h"

namespace nexa {

namespace {

constexpr sLONG8 kMax = std::numeric_limits<sLONG8>::max();
constexpr sLONG8 kMin = std::numeric_limits<sLONG8>::min();
constexpr sLONG8 kMsPerSecond = 1000, kMsPerMinute = 60000, kMsPerHour = 3600000, kMsPerDay = 86400000;

sLONG8 SaturatingAdd(sLONG8 a, sLONG8 b) {
  sLONG8 r;
  if (__builtin_add_overflow(a, b, &r)) return b < 0 ? kMin : kMax;
  return r;
}

sLONG8 SaturatingMul(sLONG8 a, sLONG8 b) {
  sLONG8 r;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? kMin : kMax;
  return r;
}

// Seconds with the milliseconds as a fraction without trailing zeros ("4", "4.5", "4.025").
void AppendSeconds(std::string& out, uLONG8 milliseconds) {
  out += std::to_string(milliseconds / 1000);
  uLONG8 fraction = milliseconds % 1000;
  if (fraction == 0) return;
  std::string digits = std::to_string(fraction + 1000).substr(1);
  digits.erase(digits.find_last_not_of('0') + 1);
  out += '.' + digits;
}

using Wide = __int128;
constexpr Wide kWideLimit = Wide(1) << 64;  // far past any duration, far inside Wide

// Reads digits, then an optional fraction, into milliseconds of `unit`; false on no digits or
// past kWideLimit. A fraction is taken only when `allowFraction`; its digits past the
// millisecond are dropped.
bool ReadAmount(std::string_view s, size_t& pos, sLONG8 unit, bool allowFraction, Wide& outMs) {
  size_t start = pos;
  Wide whole = 0;
  for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) {
    whole = whole * 10 + (s[pos] - '0');
    if (whole > kWideLimit) return false;
  }
  if (pos == start) return false;
  outMs = whole * unit;
  if (outMs > kWideLimit) return false;
  if (!allowFraction || pos >= s.size() || s[pos] != '.') return true;
  size_t fracStart = ++pos;
  sLONG8 fraction = 0, scale = 1;
  for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos) {
    if (scale < 1000) {
      fraction = fraction * 10 + (s[pos] - '0');
      scale *= 10;
    }
  }
  if (pos == fracStart) return false;
  outMs += fraction * (unit / scale);
  return true;
}

// A magnitude with its sign, when it fits in 64 bits.
bool Signed(Wide magnitude, bool negative, sLONG8& out) {
  if (magnitude > (negative ? -Wide(kMin) : Wide(kMax))) return false;
  out = sLONG8(negative ? -magnitude : magnitude);
  return true;
}

// xs:duration: -?P(nY)?(nM)?(nD)?(T(nH)?(nM)?(n(.n)?S)?)?, at least one part, no empty T.
bool ParseXMLDuration(std::string_view s, sLONG8& outMs) {
  size_t pos = 0;
  bool negative = pos < s.size() && s[pos] == '-';
  if (negative) ++pos;
  if (pos >= s.size() || s[pos] != 'P') return false;
  ++pos;
  static constexpr char kDateUnits[] = "YMD";
  static constexpr char kTimeUnits[] = "HMS";
  static constexpr sLONG8 kDateMs[] = {365 * kMsPerDay, 30 * kMsPerDay, kMsPerDay};
  static constexpr sLONG8 kTimeMs[] = {kMsPerHour, kMsPerMinute, kMsPerSecond};
  bool inTime = false, any = false, timeAny = false;
  int next = 0;  // first unit still allowed in the current part
  Wide total = 0;
  while (pos < s.size()) {
    if (s[pos] == 'T') {
      if (inTime) return false;
      inTime = true;
      next = 0;
      ++pos;
      continue;
    }
    // The unit letter follows the number and decides its scale.
    size_t letter = s.find_first_not_of("0123456789.", pos);
    if (letter == std::string_view::npos) return false;
    const char* units = inTime ? kTimeUnits : kDateUnits;
    const char* found = std::strchr(units, s[letter]);
    int unit = found && *found ? int(found - units) : -1;
    if (unit < next) return false;
    Wide amount = 0;
    bool isSeconds = inTime && unit == 2;
    if (!ReadAmount(s, pos, inTime ? kTimeMs[unit] : kDateMs[unit], isSeconds, amount) || pos != letter) return false;
    ++pos;
    total += amount;
    if (total > kWideLimit) return false;
    next = unit + 1;
    any = true;
    if (inTime) timeAny = true;
  }
  if (!any || (inTime && !timeAny)) return false;
  return Signed(total, negative, outMs);
}

// A plain number of seconds with an optional sign and fraction.
bool ParseSeconds(std::string_view s, sLONG8& outMs) {
  size_t pos = 0;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '-' || s[pos] == '+')) negative = s[pos++] == '-';
  Wide ms = 0;
  return ReadAmount(s, pos, kMsPerSecond, true, ms) && pos == s.size() && Signed(ms, negative, outMs);
}

// [-]h:mm[:ss[.fff]]
bool ParseClock(std::string_view s, sLONG8& outMs) {
  size_t pos = 0;
  bool negative = pos < s.size() && s[pos] == '-';
  if (negative) ++pos;
  Wide total = 0, seconds = 0;
  sLONG minutes = 0;
  if (!ReadAmount(s, pos, kMsPerHour, false, total)) return false;
  if (pos >= s.size() || s[pos++] != ':' || !valuetext::ReadDigits(s, pos, 2, minutes) || minutes > 59) return false;
  total += minutes * kMsPerMinute;
  if (pos < s.size()) {
    size_t start = ++pos;
    if (s[start - 1] != ':' || !ReadAmount(s, pos, kMsPerSecond, true, seconds)) return false;
    bool twoDigits = s.size() >= start + 2 && (start + 2 == s.size() || s[start + 2] == '.');
    if (!twoDigits || pos != s.size() || seconds >= kMsPerMinute) return false;
    total += seconds;
  }
  return Signed(total, negative, outMs);
}

}  // namespace

void VDuration::FromNbMilliseconds(sLONG8 milliseconds) { Set(milliseconds); }
void VDuration::FromNbSeconds(sLONG8 seconds) { FromNbMilliseconds(SaturatingMul(seconds, kMsPerSecond)); }
void VDuration::FromNbMinutes(sLONG8 minutes) { FromNbMilliseconds(SaturatingMul(minutes, kMsPerMinute)); }
void VDuration::FromNbHours(sLONG8 hours) { FromNbMilliseconds(SaturatingMul(hours, kMsPerHour)); }
void VDuration::FromNbDays(sLONG8 days) { FromNbMilliseconds(SaturatingMul(days, kMsPerDay)); }

void VDuration::FromTimeParts(sLONG8 days, sLONG8 hours, sLONG8 minutes, sLONG8 seconds, sLONG8 milliseconds) {
  sLONG8 total = milliseconds;
  total = SaturatingAdd(total, SaturatingMul(seconds, kMsPerSecond));
  total = SaturatingAdd(total, SaturatingMul(minutes, kMsPerMinute));
  total = SaturatingAdd(total, SaturatingMul(hours, kMsPerHour));
  total = SaturatingAdd(total, SaturatingMul(days, kMsPerDay));
  FromNbMilliseconds(total);
}

void VDuration::GetTimeParts(sLONG8& days, sLONG& hours, sLONG& minutes, sLONG& seconds,
                             sLONG& milliseconds) const {
  sLONG8 ms = fValue;
  days = ms / kMsPerDay;
  ms %= kMsPerDay;
  hours = sLONG(ms / kMsPerHour);
  ms %= kMsPerHour;
  minutes = sLONG(ms / kMsPerMinute);
  ms %= kMsPerMinute;
  seconds = sLONG(ms / kMsPerSecond);
  milliseconds = sLONG(ms % kMsPerSecond);
}

VDuration& VDuration::operator+=(const VDuration& other) {
  fValue = SaturatingAdd(fValue, other.fValue);
  return *this;
}

VDuration& VDuration::operator-=(const VDuration& other) {
  sLONG8 r;
  if (__builtin_sub_overflow(fValue, other.fValue, &r)) r = other.fValue < 0 ? kMax : kMin;
  fValue = r;
  return *this;
}

VDuration VDuration::operator+(const VDuration& other) const { return VDuration(*this) += other; }
VDuration VDuration::operator-(const VDuration& other) const { return VDuration(*this) -= other; }
VDuration VDuration::operator-() const { return VDuration(fValue == kMin ? kMax : -fValue); }

void VDuration::GetString(VString& out) const { GetXMLString(out, kXMLDuration_Default); }

void VDuration::GetXMLString(VString& out, sLONG options) const {
  std::string text;
  uLONG8 magnitude = fValue < 0 ? uLONG8(0) - uLONG8(fValue) : uLONG8(fValue);
  if (fValue < 0) text += '-';
  if (options & kXMLDuration_Seconds) {
    AppendSeconds(text, magnitude);
  } else {
    text += 'P';
    uLONG8 days = magnitude / kMsPerDay, rest = magnitude % kMsPerDay;
    if (days) text += std::to_string(days) + 'D';
    if (rest || !days) {
      text += 'T';
      uLONG8 hours = rest / kMsPerHour, minutes = rest % kMsPerHour / kMsPerMinute, ms = rest % kMsPerMinute;
      if (hours) text += std::to_string(hours) + 'H';
      if (minutes) text += std::to_string(minutes) + 'M';
      if (ms || (!hours && !minutes)) {
        AppendSeconds(text, ms);
        text += 'S';
      }
    }
  }
  out.FromUTF8(text);
}

void VDuration::FromString(const VString& v) {
  std::string s = valuetext::TrimmedUTF8(v);
  if (s.find(':') == std::string::npos) {
    FromXMLString(v);
    return;
  }
  sLONG8 ms = 0;
  if (ParseClock(s, ms))
    FromNbMilliseconds(ms);
  else
    SetNull(true);
}

bool VDuration::FromXMLString(const VString& text) {
  std::string s = valuetext::TrimmedUTF8(text);
  sLONG8 ms = 0;
  bool ok = (!s.empty() && (s[0] == 'P' || s.compare(0, 2, "-P") == 0)) ? ParseXMLDuration(s, ms) : ParseSeconds(s, ms);
  if (!ok) {
    SetNull(true);
    return false;
  }
  FromNbMilliseconds(ms);
  return true;
}

}  // namespace nexa
