#pragma once
#include "platform/fundus/VDuration.h"

namespace nexa {

// Options of VTime::GetXMLString (combinable: a zone choice with a part choice).
enum XMLTimeOptions : sLONG {
  kXMLTime_LocalWithOffset = 0,  // "2010-05-03T09:08:09+02:00"
  kXMLTime_UTC = 1,              // "2010-05-03T07:08:09Z"
  kXMLTime_LocalNoZone = 2,      // "2010-05-03T09:08:09"
  kXMLTime_DateOnly = 8,         // "2010-05-03+02:00", "2010-05-03Z", "2010-05-03"
  kXMLTime_TimeOnly = 16,        // "09:08:09+02:00", "07:08:09Z", "09:08:09"
};

// A date and time to the millisecond, kept as a UTC stamp: milliseconds since
// 0001-01-01T00:00:00Z on the proleptic Gregorian calendar. Local forms use the system's time
// zone (TZ) at the instant concerned.
//
// Stamp 0, the zero time, stands for "no date": its parts read back as all zeros, parts of all
// zeros give it, and its XML form is "0000-00-00T00:00:00Z".
class VTime final : public VNumberValue<sLONG8, VK_TIME> {
 public:
  VTime() = default;
  explicit VTime(sLONG8 stamp) : VNumberValue(stamp) {}

  static void Now(VTime& out);
  void FromSystemTime();

  VValue* Clone() const override { return new VTime(*this); }

  sLONG8 GetStamp() const { return fValue; }
  void FromStamp(sLONG8 stamp) { Set(stamp); }
  sLONG8 GetMilliseconds() const { return fValue; }
  // Milliseconds since 1970-01-01T00:00:00Z (file systems, databases, JavaScript).
  sLONG8 GetUnixMilliseconds() const;
  void FromUnixMilliseconds(sLONG8 milliseconds);

  // Out-of-range parts carry over (month 13 is January of the next year, hour 24 the next day).
  void FromUTCTime(sLONG year, sLONG month, sLONG day, sLONG hour = 0, sLONG minute = 0, sLONG second = 0,
                   sLONG millisecond = 0);
  void GetUTCTime(sWORD& year, sWORD& month, sWORD& day, sWORD& hour, sWORD& minute, sWORD& second,
                  sWORD& millisecond) const;
  void FromLocalTime(sLONG year, sLONG month, sLONG day, sLONG hour = 0, sLONG minute = 0, sLONG second = 0,
                     sLONG millisecond = 0);
  void GetLocalTime(sWORD& year, sWORD& month, sWORD& day, sWORD& hour, sWORD& minute, sWORD& second,
                    sWORD& millisecond) const;
  // 0 Sunday to 6 Saturday.
  sWORD GetUTCDayOfWeek() const;
  // Local time minus UTC at this instant, in milliseconds.
  sLONG8 GetLocalOffset() const;

  void AddMilliseconds(sLONG8 milliseconds);
  void AddDays(sLONG8 days);
  VTime& operator+=(const VDuration& duration);
  VTime& operator-=(const VDuration& duration);
  VTime operator+(const VDuration& duration) const;
  VTime operator-(const VDuration& duration) const;
  VDuration operator-(const VTime& other) const;
  bool operator==(const VTime& other) const { return fValue == other.fValue; }
  auto operator<=>(const VTime& other) const { return fValue <=> other.fValue; }

  // Text forms. Readers answer false, and leave the time null, for a text they refuse.
  // XML Schema dateTime, date or time (XMLTimeOptions); milliseconds appear when not 0.
  void GetXMLString(VString& out, sLONG options = kXMLTime_UTC) const override;
  // dateTime, date or time with or without a zone; no zone means local time.
  bool FromXMLString(const VString& text) override;
  // "Sun, 06 Nov 1994 08:49:37 GMT".
  void GetRfc822String(VString& out) const;
  // Day name optional; 2- or 4-digit year; seconds optional; zone GMT, UT, UTC, Z, the North
  // American names (EST...PDT) or +hhmm/-hhmm.
  bool FromRfc822String(const VString& text);
  // "1994-11-06T08:49:37.250Z" in UTC, or with the local offset.
  void GetRfc3339String(VString& out, bool local = false) const;
  // Date, 'T' (or 't', or a space), time with any fraction, then 'Z' or +hh:mm/-hh:mm.
  bool FromRfc3339String(const VString& text);
  // JSON dates as JavaScript writes them: UTC with milliseconds, "1994-11-06T08:49:37.000Z".
  void GetJSONString(VString& out) const;
  // As JavaScript reads them: a date alone is UTC midnight; a date-time without zone is local.
  bool FromJSONString(const VString& text);
  // The XML form in local time without zone.
  void GetStringLocalTime(VString& out) const;

  // VValueSingle: numbers are the stamp; text is the XML form in UTC.
  void GetString(VString& out) const override;
  void GetTime(VTime& out) const override { out = *this; }
  // The XML forms, else RFC 822.
  void FromString(const VString& v) override;
  void FromTime(const VTime& v) override { *this = v; }

 private:
  bool Accept(sLONG8 stamp);
  bool Refuse();
};

}  // namespace nexa
