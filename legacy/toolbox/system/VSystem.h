#pragma once
// The system settings the legacy values read and write their texts with: separators, the date
// order and the words for true, false and the two halves of the day. The start-up of the
// toolbox fills them from the system; until then they hold the English defaults.
#include "legacy/toolbox/strings/VUniString.h"


namespace oldbox {

class VArrayString;
class VDateInMem;
class VHourInMem;

class VSystem {
 public:
  // The process's settings.
  static VSystem& Get();

  UniChar GetDecimalSeparator() const { return fDecimalSeparator; }
  UniChar GetThousandsSeparator() const { return fThousandsSeparator; }
  UniChar GetDateSeparator() const { return fDateSeparator; }
  UniChar GetTimeSeparator() const { return fTimeSeparator; }
  // 0 month, day, year; 1 day, month, year; 2 year, month, day; 3 month, year, day; 4 day,
  // year, month; 5 year, day, month.
  sLONG GetDateOrder() const { return fDateOrder; }
  const VString& GetTrueWord() const { return fTrue; }
  const VString& GetFalseWord() const { return fFalse; }
  const VString& GetBeforeNoonWord() const { return fBeforeNoon; }
  const VString& GetAfterNoonWord() const { return fAfterNoon; }
  void FormatBoolean(bool value, VString& out) const { out.AssignValue(value ? fTrue : fFalse); }

  void SetSeparators(UniChar decimal, UniChar thousands, UniChar date, UniChar time);
  void SetDateOrder(sLONG order) { fDateOrder = order; }
  void SetWords(const char* trueWord, const char* falseWord, const char* beforeNoon, const char* afterNoon);
  // Back to the English defaults.
  void Reset();

  // The font families installed, each once, sorted: every family, and the outline ones. Held
  // in the memory manager's handles from the toolbox's start to its stop.
  void LoadFontLists();
  void FreeFontLists();
  // Null outside the toolbox's life.
  VArrayString* GetFontList(bool all) const { return all ? fAllFonts : fOutlineFonts; }

  // Seconds east of Greenwich now.
  sLONG GetTimeZoneOffset() const;
  // Moves a local date and time by the offset (forward when adding) through the platform's
  // local calendar, without daylight saving; both stay as they were when that fails.
  void AdjustDateTime(VDateInMem& date, VHourInMem& time, const VHourInMem& offset, bool add) const;
  // Without an offset, the system's distance from Greenwich time.
  void LocalToGMT(VDateInMem& date, VHourInMem& time, const VHourInMem* offset = nullptr) const;
  void GMTToLocal(VDateInMem& date, VHourInMem& time, const VHourInMem* offset = nullptr) const;

 private:
  VSystem() { Reset(); }

  UniChar fDecimalSeparator = '.';
  UniChar fThousandsSeparator = ',';
  UniChar fDateSeparator = '/';
  UniChar fTimeSeparator = ':';
  sLONG fDateOrder = 0;
  VStr<31> fTrue;
  VStr<31> fFalse;
  VStr<31> fBeforeNoon;
  VStr<31> fAfterNoon;
  VArrayString* fAllFonts = nullptr;
  VArrayString* fOutlineFonts = nullptr;
};

}  // namespace oldbox
