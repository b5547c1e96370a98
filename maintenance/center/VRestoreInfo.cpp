#include "maintenance/center/VRestoreInfo.h"

#include "database/IQzRemoteEngine.h"
#include "maintenance/VBackupDates.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "platform/fundus/VStream.h"

using namespace nexa;

namespace {

constexpr sLONG8 kDay = 86400000;

// Stamps count milliseconds from a midnight UTC: the day and the time of day split there.
sLONG8 DayOf(const VTime& time) { return time.GetStamp() - time.GetStamp() % kDay; }
sLONG8 TimeOfDayOf(const VTime& time) { return time.GetStamp() % kDay; }

}  // namespace

void VRestoreInfo::GetDate(sWORD& day, sWORD& month, sWORD& year) const {
  day = month = year = 0;
  if (!IsKnown()) return;
  sWORD hour, minute, second, millisecond;
  fTime.GetLocalTime(year, month, day, hour, minute, second, millisecond);
}

sLONG VRestoreInfo::GetTimeOfDay() const {
  if (!IsKnown()) return 0;
  sWORD year, month, day, hour, minute, second, millisecond;
  fTime.GetLocalTime(year, month, day, hour, minute, second, millisecond);
  return hour * 3600 + minute * 60 + second;
}

VString VRestoreInfo::GetDateText() const {
  if (!IsKnown()) return VString();
  sWORD day, month, year;
  GetDate(day, month, year);
  return FormatBackupDate(year, month, day);
}

VString VRestoreInfo::GetTimeText() const { return IsKnown() ? FormatBackupTimeOfDay(GetTimeOfDay()) : VString(); }

void VRestoreInfo::SetDateFrom(const VTime& time) { fTime.FromStamp(DayOf(time) + TimeOfDayOf(fTime)); }

void VRestoreInfo::SetTimeOfDayFrom(const VTime& time) { fTime.FromStamp(DayOf(fTime) + TimeOfDayOf(time)); }

void VRestoreInfo::CopyTimeOfDayTo(VTime& target) const { target.FromStamp(DayOf(target) + TimeOfDayOf(fTime)); }

void VRestoreInfo::CopyDateTo(VTime& target) const { target.FromStamp(DayOf(fTime) + TimeOfDayOf(target)); }

VError VRestoreInfo::WriteToStream(VStream* stream) const {
  return stream ? stream->PutLong8(fTime.GetStamp()) : VE_INVALID_PARAMETER;
}

VError VRestoreInfo::ReadFromStream(VStream* stream) {
  if (!stream) return VE_INVALID_PARAMETER;
  sLONG8 stamp = 0;
  if (VError err = stream->GetLong8(stamp); err != VE_OK) return err;
  if (stamp < 0) return VE_STREAM_BAD_DATA;
  fTime.FromStamp(stamp);
  return VE_OK;
}

VRestoreInfo& GetRestoreInfo() {
  static VRestoreInfo info;
  return info;
}

void NoteJournalIntegratedAtOpen() {
  VTime now;
  VTime::Now(now);
  VRestoreInfo& info = GetRestoreInfo();
  info.SetDateFrom(now);
  info.SetTimeOfDayFrom(now);
}

VError FetchRestoreInfo(IQzRemoteEngine& server) {
  VRestoreInfo fetched;
  VError read = VE_STREAM_BAD_DATA;
  sWORD status = 0;
  VError err = server.Request(kQzRequest_RestoreInfo, nullptr, [&](VStream* in) { read = fetched.ReadFromStream(in); }, &status);
  if (err == VE_OK && status != 0) err = VE_STREAM_BAD_DATA;
  if (err == VE_OK) err = read;
  if (err == VE_OK) GetRestoreInfo() = fetched;
  return err;
}
