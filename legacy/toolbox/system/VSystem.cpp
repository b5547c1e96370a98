#include "legacy/toolbox/system/VSystem.h"

#include <unicode/ucal.h>

#include <ctime>
#include <string>

#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/vuzorere/MacSystem.h"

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

sLONG VSystem::Random(sLONG low, sLONG high) {
  const sLONG8 r = vuzorere::Random();
  const sLONG8 span = high > low ? sLONG8(high) - low : sLONG8(low) - high;
  const sLONG8 step = ((r + 32768) * span) >> 16;
  return sLONG(uLONG(low) + uLONG(step));
}

void VSystem::Reset() {
  SetSeparators('.', ',', '/', ':');
  fDateOrder = 0;
  fTwelveHourClock = true;
  fFirstDayOfWeek = 1;
  SetWords("", "", "AM", "PM");
}

const VString& VSystem::GetTrueWord() const {
  if (fFalse.GetLength() == 0) {
    VResourceFile* host = GetHostResourceFile();
    if (host) {
      host->GetIndString(fFalse, 9003, 1);
      host->GetIndString(fTrue, 9003, 2);
    }
    if (fFalse.GetLength() == 0 || fTrue.GetLength() == 0) {
      fTrue.SetAnsiCString("True");
      fFalse.SetAnsiCString("False");
    }
  }
  return fTrue;
}

const VString& VSystem::GetFalseWord() const {
  GetTrueWord();
  return fFalse;
}

namespace {

// The first character of a separator the locale gives, the default when it gives none.
UniChar VSystemLocaleSeparator(const nexa::VString& text, UniChar fallback) {
  return text.GetLength() > 0 ? UniChar(text[0]) : fallback;
}

// Replaces the word (FromUniCString alone would append to it); the word's capacity clips.
void VSystemLocaleWord(const nexa::VString& text, VStr<31>& word) {
  if (text.GetLength() == 0) return;
  word.SetUniCString(reinterpret_cast<const UniChar*>(text.GetCPointer()));
}

}  // namespace

bool VSystem::ReadLocaleSettings(const char* posixLocale) {
  nexa::DialectCode dialect =
      posixLocale ? nexa::VIntlMgr::DialectFromPOSIXLocale(posixLocale) : nexa::VIntlMgr::GetSystemDefaultDialectCode();
  if (dialect == nexa::DC_NONE) {
    // Only the C locale (and its codeset variants) is English without a language of its own.
    const std::string name = posixLocale ? posixLocale : "C";
    if (name != "C" && name != "POSIX" && name.rfind("C.", 0) != 0) return false;
    dialect = nexa::DC_ENGLISH_US;
  }
  nexa::VIntlMgr* locale = nexa::VIntlMgr::Create(dialect);
  if (!locale) return false;
  bool read = ReadLocaleSettings(*locale);
  locale->Release();
  return read;
}

bool VSystem::ReadLocaleSettings(const nexa::VIntlMgr& locale) {
  nexa::VString text;
  locale.GetDecimalSeparator(text);
  fDecimalSeparator = VSystemLocaleSeparator(text, fDecimalSeparator);
  locale.GetThousandsSeparator(text);
  fThousandsSeparator = VSystemLocaleSeparator(text, fThousandsSeparator);
  locale.GetDateSeparator(text);
  fDateSeparator = VSystemLocaleSeparator(text, fDateSeparator);
  locale.GetTimeSeparator(text);
  fTimeSeparator = VSystemLocaleSeparator(text, fTimeSeparator);
  fDateOrder = sLONG(locale.GetDateOrder());
  fTwelveHourClock = locale.UseAmPm();
  locale.GetAMString(text);
  VSystemLocaleWord(text, fBeforeNoon);
  locale.GetPMString(text);
  VSystemLocaleWord(text, fAfterNoon);
  UErrorCode err = U_ZERO_ERROR;
  UCalendar* calendar = ucal_open(nullptr, 0, locale.GetICULocale().c_str(), UCAL_GREGORIAN, &err);
  if (U_SUCCESS(err)) {
    const int32_t first = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
    if (first >= 1 && first <= 7) fFirstDayOfWeek = first;
  }
  if (calendar) ucal_close(calendar);
  return true;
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
