#include "resources/VResourceInfo.h"

using namespace nexa;

namespace {
// 1904-01-01T00:00:00Z on the stamp scale of VTime.
sLONG8 Epoch1904() {
  VTime t;
  t.FromUTCTime(1904, 1, 1);
  return t.GetStamp();
}
}  // namespace

VResourceInfo::VResourceInfo(bool fill) {
  if (fill) {
    fName.SetNull(true);
    VTime::Now(fTime);
  }
}

VTime SecondsToTime(uLONG seconds, bool local) {
  VTime t(Epoch1904() + sLONG8(seconds) * 1000);
  if (local) t.AddMilliseconds(-t.GetLocalOffset());
  return t;
}

uLONG TimeToSeconds(const VTime& time) {
  sLONG8 s = (time.GetStamp() - Epoch1904()) / 1000;
  return s < 0 ? 0 : uLONG(s);
}

uLONG StampOfInfo(const VResourceInfo* info) {
  if (info) return TimeToSeconds(info->GetTime());
  VTime now;
  VTime::Now(now);
  return TimeToSeconds(now);
}
