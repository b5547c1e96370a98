#pragma once
// Dates (day, month, year records, normalised through seconds since 1 January of year 0) and
// times of day (seconds since midnight, not limited to one day), each with its in-memory twin.
#include "legacy/toolbox/core/VScalarValues.h"

namespace oldbox {

// Year, then month, then day: -1, 0 or 1.
sLONG CompareDateRecords(const VDateRecord& a, const VDateRecord& b);

class VDateInMem : public VValueSingle {
 public:
  VDateInMem(VDateRecord* address, bool clear);
  VValue* Clone() const override;
  bool IsSingle() const override { return true; }
  void Clear() override;
  sLONG GetValueKind() const override { return kValueDate; }
  void GetDate(VDateRecord& out, sLONG = -1) const override { out = *fData; }
  void GetValue(VValue& target, sLONG = -1) const override { target.FromDate(*fData); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void FromDate(const VDateRecord& date, sLONG = -1) override;
  void FromValue(const VValue& value, sLONG = -1) override;
  void FromString(const VString& text, sLONG = -1) override;
  // Year, then month, then day; neither side is normalised first.
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  const void* ReadFromBuffer(const void* address, sLONG = -1) override;
  void* WriteToBuffer(void* address, sLONG = -1) const override;
  sLONG GetStorageSize() const override { return 6; }
  // Year, month, day in this order (the buffer holds day first).
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

  const VDateRecord& GetRecord() const { return *fData; }
  sLONG ToDayNumber() const;
  void FromDayNumber(sLONG dayNumber);
  // Seconds since 1 January of year 0; the zero record counts as 0.
  sLONG8 ToSeconds() const;
  void FromSeconds(sLONG8 seconds);
  void Normalize() { FromSeconds(ToSeconds()); }
  void AddToDate(sLONG years, sLONG months, sLONG days);
  sLONG8 SecondsBetween(const VDateInMem& other) const { return ToSeconds() - other.ToSeconds(); }
  void FromSecondsSinceYear(sLONG8 seconds, sLONG year);
  bool IsValid() const;
  // 0 (Sunday) to 6 by the local calendar; 0 when the conversion fails.
  sLONG GetDayOfWeek() const;
  void SetToday();
  // "yyyy-mm-ddT00:00:00".
  void ToISOText(VString& target) const;
  // An invalid date gives the zero record.
  void FromISOText(const VString& source);

 protected:
  VDateRecord* fData;
};

class VDate : public VDateInMem {
 public:
  VDate() : VDateInMem(&fOwn, true) {}
  // As given, not normalised.
  explicit VDate(const VDateRecord& date) : VDateInMem(&fOwn, false), fOwn(date) { fNull = false; }

 private:
  VDateRecord fOwn;
};

class VHourInMem : public VScalarInMem<sLONG> {
 public:
  VHourInMem(sLONG* address, bool clear) : VScalarInMem(address, clear) {}
  VValue* Clone() const override;
  sLONG GetValueKind() const override { return kValueTime; }
  sWORD GetWord(sLONG = -1) const override { return sWORD(*fData); }
  sLONG GetLong(sLONG = -1) const override { return *fData; }
  sLONG8 GetLong8(sLONG = -1) const override { return *fData; }
  sLONG GetTime(sLONG = -1) const override { return *fData; }
  double GetReal(sLONG = -1) const override { return *fData; }
  void GetValue(VValue& target, sLONG = -1) const override { target.FromTime(*fData); }
  void GetBigLong(VValue& target, sLONG = -1) const override { target.FromLong(*fData); }
  void GetString(VString& target, const VValue* format = nullptr, sLONG = -1) const override;
  void FromWord(sWORD value, sLONG = -1) override { Store(value); }
  void FromLong(sLONG value, sLONG = -1) override { Store(value); }
  void FromLong8(sLONG8 value, sLONG = -1) override { Store(sLONG(value)); }
  void FromTime(sLONG value, sLONG = -1) override { Store(value); }
  void FromReal(double value, sLONG = -1) override;
  void FromValue(const VValue& value, sLONG = -1) override;
  void FromBigLong(const VValue& value, sLONG = -1) override;
  // The text read as a number of seconds.
  void FromString(const VString& text, sLONG = -1) override;
  sLONG CompareTo(const VValue& other, bool flag, sLONG = -1) const override;
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  sLONG WriteToStream(VStream* stream, uLONG tag) override;

  sWORD GetHours() const { return sWORD(*fData / 3600); }
  sWORD GetMinutes() const { return sWORD((*fData / 60) % 60); }
  sWORD GetSeconds() const { return sWORD(*fData % 60); }
  void SetHours(sLONG hours) { *fData = hours * 3600 + GetMinutes() * 60 + GetSeconds(); }
  void SetMinutes(sLONG minutes) { *fData = GetHours() * 3600 + minutes * 60 + GetSeconds(); }
  void SetSeconds(sLONG seconds) { *fData = GetHours() * 3600 + GetMinutes() * 60 + seconds; }
  // Half away from zero.
  void FromRealRounded(double value);
  void SetToNow();
  // "0000-00-00Thh:mm:ss".
  void ToISOText(VString& target) const;
  void FromISOText(const VString& source);
};

class VHour : public VHourInMem {
 public:
  explicit VHour(sLONG seconds = 0) : VHourInMem(&fOwn, false), fOwn(seconds) { fNull = false; }
  // The host reads the text as a time; never null afterwards.
  void FromString(const VString& text, sLONG = -1) override;

 private:
  sLONG fOwn;
};

}  // namespace oldbox
