#include "legacy/toolbox/system/VSystem.h"

#include <unicode/ucal.h>

#include <ctime>
#include <string>

#include "legacy/toolbox/core/VDateValues.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VSystem.h"
#include "platform/winlook/XWinSystem.h"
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

namespace oldbox {

namespace {
sLONG gSystemVersionOverride = 0;
}

void VSystem::SetSystemVersionOverride(sLONG code) { gSystemVersionOverride = code; }

sLONG VSystem::GetSystemVersion() {
  if (gSystemVersionOverride) return gSystemVersionOverride;
  switch (nexa::XWinSystem::GetVersion()) {
    case nexa::kWindowsXP: return 7;
    case nexa::kWindowsVista: return 8;
    case nexa::kWindows7: return 10;
    default: return 11;
  }
}

uLONG VSystem::GetTicks() { return nexa::VSystem::GetTickCount() * 6u / 100u; }

sLONG VSystem::CountClicks(const VClick& click) {
  if (!click.down) return 0;
  if (click.x == fLastClickX && click.y == fLastClickY && click.ticks == fLastClickTicks) return fClickCount + 1;
  const sLONG dx = click.x > fLastClickX ? click.x - fLastClickX : fLastClickX - click.x;
  const sLONG dy = click.y > fLastClickY ? click.y - fLastClickY : fLastClickY - click.y;
  const bool continues = dx < kDoubleClickWidth && dy < kDoubleClickHeight && click.ticks - fLastClickTicks < kDoubleClickTicks;
  fClickCount = continues ? fClickCount + 1 : 0;
  fLastClickX = click.x;
  fLastClickY = click.y;
  fLastClickTicks = click.ticks;
  return fClickCount + 1;
}

bool VSystem::IsCharOfClass(uBYTE c, sLONG charClass) {
  const bool digit = c >= '0' && c <= '9';
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  const bool macLetter = (c >= 128 && c <= 159) || c == 174 || c == 190 || (c >= 203 && c <= 207);
  switch (charClass) {
    case 0: return c == 9 || c == 13 || (c >= 32 && c != 127);
    case 1: return digit || letter || macLetter;
    case 2: return letter || macLetter;
    case 3: return digit || letter;
    case 4: return letter;
    case 5: return digit;
    default: return false;
  }
}

sLONG VSystem::GetLocalSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  sLONG year = local.tm_year + 1900, month = local.tm_mon + 1;
  sLONG days = (year * 1461 - 2878169) / 4 + (local.tm_mday - 1);
  if (month > 2) {
    days += year % 4 == 0 ? 60 : 59;
    month -= 2;
  }
  days += (month * 3917 - 3865) / 128;
  return days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void VSystem::NormalizeExtension(uLONG* code) {
  char c[4] = {char(*code >> 24), char(*code >> 16), char(*code >> 8), char(*code)};
  for (int i = 3; i >= 0 && c[i] == ' '; --i) c[i] = 0;
  if (c[0] == '.') c[0] = c[1], c[1] = c[2], c[2] = c[3], c[3] = 0;
  bool plain = true;
  for (int i = 0; i < 4 && c[i]; ++i) plain = plain && ((c[i] >= '0' && c[i] <= '9') || (c[i] >= 'A' && c[i] <= 'Z'));
  if (!plain)
    for (char& ch : c)
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  *code = MakeFourCharCode(c[0], c[1], c[2], c[3]);
}

uLONG VSystem::ExtensionOfName(const VString& name) {
  const sLONG length = name.GetLength();
  for (sLONG at = length - 5 < 1 ? 1 : length - 5; at <= length - 1; ++at) {
    if (name.GetCharAt(at) != '.') continue;
    char c[4] = {0, 0, 0, 0};
    for (sLONG i = 0; i < 4 && at + 1 + i <= length; ++i) {
      UniChar unit = name.GetCharAt(at + 1 + i);
      c[i] = unit < 128 ? char(unit) : '?';
    }
    uLONG code = MakeFourCharCode(c[0], c[1], c[2], c[3]);
    NormalizeExtension(&code);
    return code;
  }
  return 0;
}

}  // namespace oldbox
