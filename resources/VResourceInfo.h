#pragma once
// The name and time of a pseudo-resource, and the seconds-since-1904 form the stores keep.
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

class VResourceInfo : public nexa::VObject {
 public:
  VResourceInfo(const nexa::VString& name, const nexa::VTime& time) : fName(name), fTime(time) {}
  // Empty name and zero time; with fill, a null name and the current time.
  explicit VResourceInfo(bool fill = false);

  const nexa::VString& GetName() const { return fName; }
  void SetName(const nexa::VString& name) { fName = name; }
  const nexa::VTime& GetTime() const { return fTime; }
  void SetTime(const nexa::VTime& time) { fTime = time; }

 private:
  nexa::VString fName;
  nexa::VTime fTime;
};

// Seconds since 1904-01-01 00:00:00; local reads them as the local wall clock.
nexa::VTime SecondsToTime(nexa::uLONG seconds, bool local);
nexa::uLONG TimeToSeconds(const nexa::VTime& time);
// The seconds of the info's time, or of now without info.
nexa::uLONG StampOfInfo(const VResourceInfo* info);
