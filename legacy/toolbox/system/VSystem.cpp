#include "legacy/toolbox/system/VSystem.h"

#include <ctime>

#include "legacy/toolbox/core/VDateValues.h"

namespace oldbox {

VSystem& VSystem::Get() {
  static VSystem* system = new VSystem;  // kept to the end: values read it while the program ends
  return *system;
}

void VSystem::SetSeparators(UniChar decimal, UniChar thousands, UniChar date, UniChar time) {
  fDecimalSeparator = decimal;
  fThousandsSeparator = thousands;
  fDateSeparator = date;
  fTimeSeparator = time;
}

void VSystem::SetWords(const char* trueWord, const char* falseWord, const char* beforeNoon, const char* afterNoon) {
  fTrue.SetAnsiCString(trueWord);
  fFalse.SetAnsiCString(falseWord);
  fBeforeNoon.SetAnsiCString(beforeNoon);
  fAfterNoon.SetAnsiCString(afterNoon);
}

void VSystem::Reset() {
  SetSeparators('.', ',', '/', ':');
  fDateOrder = 0;
  SetWords("True", "False", "AM", "PM");
}

sLONG VSystem::GetTimeZoneOffset() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return 0;
  return sLONG(local.tm_gmtoff);
}

void VSystem::AdjustDateTime(VDateInMem& date, VHourInMem& time, const VHourInMem& offset, bool add) const {
  const VDateRecord& record = date.GetRecord();
  std::tm calendar{};
  calendar.tm_year = record.fYear - 1900;
  calendar.tm_mon = record.fMonth - 1;
  calendar.tm_mday = record.fDay;
  calendar.tm_hour = time.GetHours();
  calendar.tm_min = time.GetMinutes();
  calendar.tm_sec = time.GetSeconds();
  calendar.tm_isdst = 0;
  std::time_t stamp = std::mktime(&calendar);
  sLONG8 delta = sLONG8(offset.GetHours()) * 3600 + offset.GetMinutes() * 60 + offset.GetSeconds();
  stamp += std::time_t(add ? delta : -delta);
  std::tm back{};
  if (!localtime_r(&stamp, &back) || back.tm_year + 1900 > 32767 || back.tm_year + 1900 < -32768) return;
  date.FromDate(VDateRecord{sWORD(back.tm_mday), sWORD(back.tm_mon + 1), sWORD(back.tm_year + 1900)});
  time.SetHours(back.tm_hour);
  time.SetMinutes(back.tm_min);
  time.SetSeconds(back.tm_sec);
}

void VSystem::LocalToGMT(VDateInMem& date, VHourInMem& time, const VHourInMem* offset) const {
  if (offset) {
    AdjustDateTime(date, time, *offset, false);
    return;
  }
  VHour distance(GetTimeZoneOffset());
  AdjustDateTime(date, time, distance, false);
}

void VSystem::GMTToLocal(VDateInMem& date, VHourInMem& time, const VHourInMem* offset) const {
  if (offset) {
    AdjustDateTime(date, time, *offset, true);
    return;
  }
  VHour distance(GetTimeZoneOffset());
  AdjustDateTime(date, time, distance, true);
}

}  // namespace oldbox
