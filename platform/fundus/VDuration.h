#pragma once
#include "platform/fundus/VNumberValue.h"

namespace nexa {

// Options of VDuration::GetXMLString.
enum XMLDurationOptions : sLONG {
  kXMLDuration_Default = 0,  // xs:duration, e.g. "P1DT2H3M4.5S", "-PT1M", "PT0S"
  kXMLDuration_Seconds = 1,  // the number of seconds, e.g. "93784.5"
};

// A signed length of time in milliseconds. Numbers read it as milliseconds. Results that do not
// fit in 64 bits saturate.
class VDuration final : public VNumberValue<sLONG8, VK_DURATION> {
 public:
  VDuration() = default;
  explicit VDuration(sLONG8 milliseconds) : VNumberValue(milliseconds) {}

  VValue* Clone() const override { return new VDuration(*this); }

  void FromNbMilliseconds(sLONG8 milliseconds);
  void FromNbSeconds(sLONG8 seconds);
  void FromNbMinutes(sLONG8 minutes);
  void FromNbHours(sLONG8 hours);
  void FromNbDays(sLONG8 days);
  void FromTimeParts(sLONG8 days, sLONG8 hours, sLONG8 minutes, sLONG8 seconds, sLONG8 milliseconds);
  // Whole units, truncated toward zero.
  sLONG8 ConvertToMilliseconds() const { return fValue; }
  sLONG8 ConvertToSeconds() const { return fValue / 1000; }
  sLONG8 ConvertToMinutes() const { return fValue / 60000; }
  sLONG8 ConvertToHours() const { return fValue / 3600000; }
  sLONG8 ConvertToDays() const { return fValue / 86400000; }
  // Each part carries the sign of the duration.
  void GetTimeParts(sLONG8& days, sLONG& hours, sLONG& minutes, sLONG& seconds, sLONG& milliseconds) const;

  VDuration& operator+=(const VDuration& other);
  VDuration& operator-=(const VDuration& other);
  VDuration operator+(const VDuration& other) const;
  VDuration operator-(const VDuration& other) const;
  VDuration operator-() const;
  bool operator==(const VDuration& other) const { return fValue == other.fValue; }
  auto operator<=>(const VDuration& other) const { return fValue <=> other.fValue; }

  // VValueSingle
  void GetString(VString& out) const override;  // the xs:duration form
  void GetDuration(VDuration& out) const override { out = *this; }
  void GetXMLString(VString& out, sLONG options = kXMLDuration_Default) const override;
  // The XML forms, or hours:minutes[:seconds[.fraction]] with an optional sign.
  void FromString(const VString& v) override;
  void FromDuration(const VDuration& v) override { *this = v; }
  // An xs:duration, or a plain number of seconds (what kXMLDuration_Seconds writes). Years count
  // 365 days and months 30 days.
  bool FromXMLString(const VString& text) override;
};

}  // namespace nexa
