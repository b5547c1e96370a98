#pragma once
// Points in time and lengths of time. A time counts milliseconds from 1 January 1970 UTC in the
// proleptic Gregorian calendar; local time is the process's time zone (TZ).
#include "platform/fundus/VValue.h"

namespace nexa {

class VString;

// Options of VTime::GetXMLString.
enum EXMLStringOptions : sLONG {
  XSO_Default = 0,          // local time with its offset ("+02:00")
  XSO_Time_UTC = 1,         // UTC with "Z"
  XSO_Time_NoTimezone = 2,  // local time, no zone
};

class VTime : public VValueSingle {
 public:
  VTime() { fIsNull = true; }
  ValueKind GetValueKind() const override { return VK_TIME; }
  VValue* Clone() const override { return new VTime(*this); }

  // Milliseconds since 1970-01-01 UTC; 0 for a null time.
  sLONG8 GetMilliseconds() const { return fIsNull ? 0 : fMilliseconds; }
  void FromMilliseconds(sLONG8 ms);
  void AddMilliseconds(sLONG8 ms);
  void FromSystemTime();  // now

  // Calendar fields; out-of-range months, days and times carry over as a calendar would.
  // A null time reads as all zeros.
  void FromUTCTime(sLONG year, sLONG month, sLONG day, sLONG hour = 0, sLONG minute = 0, sLONG second = 0,
                   sLONG millisecond = 0);
  void GetUTCTime(sLONG& year, sLONG& month, sLONG& day, sLONG& hour, sLONG& minute, sLONG& second,
                  sLONG& millisecond) const;
  void FromLocalTime(sLONG year, sLONG month, sLONG day, sLONG hour = 0, sLONG minute = 0, sLONG second = 0,
                     sLONG millisecond = 0);
  void GetLocalTime(sLONG& year, sLONG& month, sLONG& day, sLONG& hour, sLONG& minute, sLONG& second,
                    sLONG& millisecond) const;

  // "2010-05-03T07:08:09Z", "2010-05-03t07:08:09.250+02:00", "2010-05-03 07:08:09-05:00": the
  // zone suffix is required. False (time unchanged) for any other text.
  bool FromRfc3339String(const VString& text);
  // "2010-05-03T07:08:09" with ".mmm" when there are milliseconds, and the zone the options ask.
  void GetXMLString(VString& out, sLONG options) const;
  // "Mon, 03 May 2010 07:08:09 GMT".
  void GetRfc822String(VString& out) const;

  Real GetReal() const override { return Real(GetMilliseconds()); }
  sLONG8 GetLong8() const override { return GetMilliseconds(); }
  void FromReal(Real v) override { FromMilliseconds(sLONG8(v)); }
  void FromLong8(sLONG8 v) override { FromMilliseconds(v); }
  void GetString(VString& out) const override;

 private:
  sLONG8 fMilliseconds = 0;
};

// A length of time in milliseconds.
class VDuration : public VValueSingle {
 public:
  VDuration() = default;
  explicit VDuration(sLONG8 ms) : fMilliseconds(ms) {}
  ValueKind GetValueKind() const override { return VK_DURATION; }
  VValue* Clone() const override { return new VDuration(*this); }

  sLONG8 GetMilliseconds() const { return fMilliseconds; }
  void FromMilliseconds(sLONG8 ms) {
    fMilliseconds = ms;
    fIsNull = false;
  }
  void FromNbSeconds(sLONG8 seconds) { FromMilliseconds(seconds * 1000); }
  bool IsZero() const { return fMilliseconds == 0; }

  Real GetReal() const override { return Real(fMilliseconds); }
  sLONG8 GetLong8() const override { return fMilliseconds; }
  void FromReal(Real v) override { FromMilliseconds(sLONG8(v)); }
  void FromLong8(sLONG8 v) override { FromMilliseconds(v); }

 private:
  sLONG8 fMilliseconds = 0;
};

}  // namespace nexa
