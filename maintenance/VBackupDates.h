#pragma once
// Dates and times of the backups as the dialogs and the restore information show them: in the
// user's formats, or a fixed yyyy-mm-dd and hh:mm:ss where no international settings exist.
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"

nexa::VString FormatBackupDate(nexa::sWORD year, nexa::sWORD month, nexa::sWORD day);
nexa::VString FormatBackupTimeOfDay(nexa::sLONG seconds);
// The local date and time of day of an instant.
void FormatDateAndTime(const nexa::VTime& time, nexa::VString& date, nexa::VString& clock);
