#include "maintenance/VBackupDates.h"

#include <cstdio>

#include "platform/fundus/VIntlMgr.h"

using namespace nexa;

VString FormatBackupDate(sWORD year, sWORD month, sWORD day) {
  VString text;
  if (VIntlMgr* intl = VIntlMgr::GetCurrentMgr()) {
    intl->FormatDate(year, month, day, eOS_SHORT_FORMAT, text);
  } else {
    char fixed[48];
    std::snprintf(fixed, sizeof fixed, "%04d-%02d-%02d", int(year), int(month), int(day));
    text = VString(fixed);
  }
  return text;
}

VString FormatBackupTimeOfDay(sLONG seconds) {
  VString text;
  if (VIntlMgr* intl = VIntlMgr::GetCurrentMgr()) {
    intl->FormatTime(seconds / 3600, seconds / 60 % 60, seconds % 60, eOS_MEDIUM_FORMAT, text);
  } else {
    char fixed[48];
    std::snprintf(fixed, sizeof fixed, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    text = VString(fixed);
  }
  return text;
}

void FormatDateAndTime(const VTime& time, VString& date, VString& clock) {
  sWORD year, month, day, hour, minute, second, millisecond;
  time.GetLocalTime(year, month, day, hour, minute, second, millisecond);
  date = FormatBackupDate(year, month, day);
  clock = FormatBackupTimeOfDay(hour * 3600 + minute * 60 + second);
}
