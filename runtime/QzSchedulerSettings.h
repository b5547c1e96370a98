#pragma once
#include "platform/fundus/Kernel.h"

// The scheduler's time-slice settings, in 1/256 tick except TICKSBETWEEN (ticks).
struct QzSchedulerSettings {
  nexa::sWORD ticksBetween = 0;  // TICKSBETWEEN
  nexa::sWORD minTime = 0;       // MINTIME
  nexa::sWORD maxTime = 2048;    // MAXTIME
  nexa::sWORD stepTime = 128;    // STEPTIME
};

// The defaults overridden by section "Qz" of QZ.INI (read in the order MAXTIME, MINTIME,
// TICKSBETWEEN, STEPTIME).
QzSchedulerSettings ReadSchedulerSettingsFromIni();

// The installed scheduler's settings (the defaults without one).
void GetSchedulerSettings(nexa::sWORD& ticksBetween, nexa::sWORD& minTime, nexa::sWORD& maxTime);
void SetSchedulerSettings(nexa::sWORD ticksBetween, nexa::sWORD minTime, nexa::sWORD maxTime);

// Presets 0, 1, 2; any other kind gives 0, 0, 0.
void GetSchedulerPreset(nexa::sLONG kind, nexa::sWORD& ticksBetween, nexa::sWORD& minTime, nexa::sWORD& maxTime);
// The first preset with exactly these settings, else 3.
nexa::sLONG FindSchedulerPreset(nexa::sWORD ticksBetween, nexa::sWORD minTime, nexa::sWORD maxTime);

// The packed form a database stores: -3, -2, -1 for the presets; otherwise TICKSBETWEEN in bits
// 0-7, MAXTIME in whole ticks in bits 8-15, MINTIME in whole ticks in bits 16-23.
nexa::sLONG PackSchedulerSettings(nexa::sWORD ticksBetween, nexa::sWORD minTime, nexa::sWORD maxTime);
void UnpackSchedulerSettings(nexa::sLONG packed, nexa::sWORD& ticksBetween, nexa::sWORD& minTime, nexa::sWORD& maxTime);

// The main task's accounted sections. Categories: 0 the main task's own work, 1 running a
// process, 2 events and task messages, 3 the activity check, 5 waiting for a system event.
// The depth starts at 1 and is 0 inside a section; it moves whether or not time is measured.
void EnterAccountedSection(nexa::sLONG category);
nexa::sLONG LeaveAccountedSection();  // the category it closes
void RelabelAccountedSection(nexa::sLONG category);
nexa::sLONG GetMainTaskSectionDepth();
void ResetTimeAccounting();
void SetTimeAccountingOn(bool on);
bool IsTimeAccountingOn();
// The last published summary (every 3 seconds): calls and microseconds per category 0..5.
void GetTimeAccountingSummary(nexa::uLONG counts[6], nexa::uLONG sums[6]);
