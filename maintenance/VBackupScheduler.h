#pragma once
// When the next scheduled backup is due. Times are wall-clock milliseconds (local time counted as
// if it were UTC, so that every day has the same length); times of day in the settings are
// seconds; weekdays run Monday to Sunday.
#include "maintenance/VBackupSettings.h"

// The next backup after `reference` (the start of the last successful backup), `failures`
// scheduled backups having failed since; 0 when the frequency is never.
nexa::sLONG8 ComputeNextBackupTime(const VBackupSettings& settings, nexa::sLONG8 reference, nexa::sLONG failures);

// Wall-clock milliseconds of a civil date and time, and the date back.
nexa::sLONG8 WallClockMilliseconds(nexa::sLONG year, nexa::sLONG month, nexa::sLONG day, nexa::sLONG hour = 0,
                              nexa::sLONG minute = 0, nexa::sLONG second = 0);
void WallClockParts(nexa::sLONG8 milliseconds, nexa::sLONG& year, nexa::sLONG& month, nexa::sLONG& day);
