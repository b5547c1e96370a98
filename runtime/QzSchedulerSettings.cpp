#include "runtime/QzSchedulerSettings.h"

#include "app/base/QzIni.h"
#include "platform/fundus/VSystem.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uLONG;
using nexa::uLONG8;

namespace {

struct Preset {
  sLONG packed;
  sWORD ticksBetween, minTime, maxTime;
};
constexpr Preset kPresets[3] = {{-3, 0, 256, 4096}, {-2, 0, 0, 2048}, {-1, 5, 0, 256}};

// Whole ticks of a setting as the packed form keeps them: 7 bits, at most 100.
sLONG PackTicks(sWORD time) {
  sLONG ticks = (sLONG(time) >> 8) & 127;
  return ticks >= 100 ? 100 : ticks;
}

sWORD UnpackTicks(sLONG packed, int shift) {
  sLONG ticks = (packed >> shift) & 0x7F;
  return sWORD((ticks > 100 ? 100 : ticks) * 256);
}

struct Accounting {
  sLONG depth = 1;
  bool on = false;
  sLONG category = 0;
  uLONG counts[6] = {};
  uLONG sums[6] = {};
  uLONG8 lastEnter = 0, lastLeave = 0, lastSummary = 0;
  uLONG publishedCounts[6] = {};
  uLONG publishedSums[6] = {};
};
Accounting gAccounting;

}  // namespace

QzSchedulerSettings ReadSchedulerSettingsFromIni() {
  QzSchedulerSettings s;
  s.maxTime = sWORD(ReadIniInt("MAXTIME", s.maxTime));
  s.minTime = sWORD(ReadIniInt("MINTIME", s.minTime));
  s.ticksBetween = sWORD(ReadIniInt("TICKSBETWEEN", s.ticksBetween));
  s.stepTime = sWORD(ReadIniInt("STEPTIME", s.stepTime));
  return s;
}

void GetSchedulerSettings(sWORD& ticksBetween, sWORD& minTime, sWORD& maxTime) {
  QzSchedulerSettings defaults;
  VQzScheduler* s = VQzScheduler::Get();
  ticksBetween = s ? s->ticksBetween : defaults.ticksBetween;
  minTime = s ? s->minTime : defaults.minTime;
  maxTime = s ? s->maxTime : defaults.maxTime;
}

void SetSchedulerSettings(sWORD ticksBetween, sWORD minTime, sWORD maxTime) {
  if (VQzScheduler* s = VQzScheduler::Get()) {
    s->ticksBetween = ticksBetween;
    s->minTime = minTime;
    s->maxTime = maxTime;
  }
}

void GetSchedulerPreset(sLONG kind, sWORD& ticksBetween, sWORD& minTime, sWORD& maxTime) {
  ticksBetween = minTime = maxTime = 0;
  if (kind < 0 || kind > 2) return;
  ticksBetween = kPresets[kind].ticksBetween;
  minTime = kPresets[kind].minTime;
  maxTime = kPresets[kind].maxTime;
}

sLONG FindSchedulerPreset(sWORD ticksBetween, sWORD minTime, sWORD maxTime) {
  for (sLONG i = 0; i < 3; ++i) {
    const Preset& p = kPresets[i];
    if (p.ticksBetween == ticksBetween && p.minTime == minTime && p.maxTime == maxTime) return i;
  }
  return 3;
}

sLONG PackSchedulerSettings(sWORD ticksBetween, sWORD minTime, sWORD maxTime) {
  sLONG preset = FindSchedulerPreset(ticksBetween, minTime, maxTime);
  if (preset < 3) return kPresets[preset].packed;
  sLONG between = ticksBetween > 20 ? 20 : ticksBetween;  // a negative one stays sign-extended
  sLONG packed = between | (PackTicks(maxTime) << 8) | (PackTicks(minTime) << 16);
  if (packed < 0 && packed != -1 && packed != -2 && packed != -3) packed = -2;
  return packed;
}

void UnpackSchedulerSettings(sLONG packed, sWORD& ticksBetween, sWORD& minTime, sWORD& maxTime) {
  if (packed >= -3 && packed <= -1) {
    GetSchedulerPreset(packed + 3, ticksBetween, minTime, maxTime);
    return;
  }
  sLONG between = packed & 0x7F;
  ticksBetween = sWORD(between > 20 ? 20 : between);
  maxTime = UnpackTicks(packed, 8);
  minTime = UnpackTicks(packed, 16);
  if (maxTime < minTime) {
    sWORD unused = 0;
    GetSchedulerSettings(unused, minTime, unused);
  }
}

void EnterAccountedSection(sLONG category) {
  Accounting& a = gAccounting;
  --a.depth;
  a.category = category;
  if (!a.on) return;
  uLONG8 now = nexa::VSystem::GetMicroseconds();
  a.sums[0] += uLONG(now - a.lastLeave);
  ++a.counts[0];
  a.lastEnter = now;
  if (now - a.lastSummary > 3000000) {
    for (int i = 0; i < 6; ++i) {
      a.publishedCounts[i] = a.counts[i];
      a.publishedSums[i] = a.sums[i];
      a.counts[i] = a.sums[i] = 0;
    }
    a.lastSummary = now;
  }
}

sLONG LeaveAccountedSection() {
  Accounting& a = gAccounting;
  ++a.depth;
  sLONG category = a.category;
  a.category = 0;
  if (a.on && category >= 0 && category < 6) {
    uLONG8 now = nexa::VSystem::GetMicroseconds();
    a.sums[category] += uLONG(now - a.lastEnter);
    ++a.counts[category];
    a.lastLeave = now;
  }
  return category;
}

void RelabelAccountedSection(sLONG category) { gAccounting.category = category; }

sLONG GetMainTaskSectionDepth() { return gAccounting.depth; }

void ResetTimeAccounting() {
  bool on = gAccounting.on;
  gAccounting = Accounting();
  gAccounting.on = on;
  uLONG8 now = nexa::VSystem::GetMicroseconds();
  gAccounting.lastEnter = gAccounting.lastLeave = gAccounting.lastSummary = now;
}

void SetTimeAccountingOn(bool on) { gAccounting.on = on; }
bool IsTimeAccountingOn() { return gAccounting.on; }

void GetTimeAccountingSummary(uLONG counts[6], uLONG sums[6]) {
  for (int i = 0; i < 6; ++i) {
    counts[i] = gAccounting.publishedCounts[i];
    sums[i] = gAccounting.publishedSums[i];
  }
}
