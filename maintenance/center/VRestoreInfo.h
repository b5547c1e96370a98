#pragma once
// When the journal was last integrated while a data file was being opened: one value for the
// whole program, read by the language (restore information) and sent to a server's clients.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

namespace nexa {
class VStream;
}
class IQzRemoteEngine;

class VRestoreInfo : public nexa::VObject {
 public:
  VRestoreInfo() = default;

  const nexa::VTime& GetTime() const { return fTime; }
  bool IsKnown() const { return fTime.GetStamp() != 0; }
  void Clear() { fTime = nexa::VTime(); }
  // Local date and time of day (seconds since midnight); zeros when none is known.
  void GetDate(nexa::sWORD& day, nexa::sWORD& month, nexa::sWORD& year) const;
  nexa::sLONG GetTimeOfDay() const;
  // The date (short form) and the time (with seconds) in the user's date and time formats; empty
  // when none is known.
  nexa::VString GetDateText() const;
  nexa::VString GetTimeText() const;
  // The date part from another time's date (UTC), keeping this one's time of day; the time of day
  // from another time's (UTC), keeping this one's date.
  void SetDateFrom(const nexa::VTime& time);
  void SetTimeOfDayFrom(const nexa::VTime& time);
  // This one's UTC time of day, or date, put into another time (its other part kept).
  void CopyTimeOfDayTo(nexa::VTime& target) const;
  void CopyDateTo(nexa::VTime& target) const;
  // The stamp, 8 bytes in the stream's byte order.
  nexa::VError WriteToStream(nexa::VStream* stream) const;
  nexa::VError ReadFromStream(nexa::VStream* stream);

 private:
  nexa::VTime fTime;
};

VRestoreInfo& GetRestoreInfo();
// A journal was integrated into a data file being opened: the restore information becomes now.
void NoteJournalIntegratedAtOpen();
// On a client: the restore information becomes the server's (unchanged when it cannot be read).
nexa::VError FetchRestoreInfo(IQzRemoteEngine& server);
