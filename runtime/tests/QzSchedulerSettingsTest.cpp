#include "runtime/QzSchedulerSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/fundus/VSystem.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::sWORD;

TEST(SchedulerSettings, PackingKeepsPresetsAndWholeTicks) {
  struct Case {
    sWORD ticksBetween, minTime, maxTime;
    sLONG packed;
  } cases[] = {
      {0, 256, 4096, -3},
      {0, 0, 2048, -2},
      {5, 0, 256, -1},
      {10, 512, 1024, 132106},  // 10 + 4 * 256 + 2 * 65536
      {30, 0, 30000, 20 + 100 * 256},  // TICKSBETWEEN at most 20, 117 ticks become 100
      {0, 0, -256, 100 * 256},         // -1 masked to 127, then 100
      {-1, 0, 1024, -1},
      {-3, 512, 512, -3},
      {-7, 0, 1024, -2},  // other negative values fall back on the default preset
  };
  for (const Case& c : cases)
    EXPECT_EQ(PackSchedulerSettings(c.ticksBetween, c.minTime, c.maxTime), c.packed)
        << c.ticksBetween << "," << c.minTime << "," << c.maxTime;
}

TEST(SchedulerSettings, UnpackingGivesBackWholeTicksAndPresets) {
  sWORD tb = 0, minT = 0, maxT = 0;
  UnpackSchedulerSettings(132106, tb, minT, maxT);
  EXPECT_EQ(tb, 10);
  EXPECT_EQ(minT, 512);
  EXPECT_EQ(maxT, 1024);
  UnpackSchedulerSettings(-3, tb, minT, maxT);
  EXPECT_EQ(tb, 0);
  EXPECT_EQ(minT, 256);
  EXPECT_EQ(maxT, 4096);
  UnpackSchedulerSettings(0x7F | (0x7F << 8), tb, minT, maxT);
  EXPECT_EQ(tb, 20);
  EXPECT_EQ(maxT, 100 * 256);

  // A maximum below the minimum keeps the scheduler's current minimum.
  InstallScheduler();
  VQzScheduler::Get()->minTime = 128;
  UnpackSchedulerSettings(2 | (1 << 8) | (4 << 16), tb, minT, maxT);
  EXPECT_EQ(maxT, 256);
  EXPECT_EQ(minT, 128);
  SetSchedulerSettings(3, 0, 512);
  GetSchedulerSettings(tb, minT, maxT);
  EXPECT_EQ(tb, 3);
  EXPECT_EQ(maxT, 512);
  UninstallScheduler();
}

TEST(SchedulerSettings, PresetsAreFoundByTheirExactSettings) {
  sWORD tb = 1, minT = 1, maxT = 1;
  GetSchedulerPreset(2, tb, minT, maxT);
  EXPECT_EQ(FindSchedulerPreset(tb, minT, maxT), 2);
  GetSchedulerPreset(7, tb, minT, maxT);
  EXPECT_EQ(tb + minT + maxT, 0);
  EXPECT_EQ(FindSchedulerPreset(0, 0, 2049), 3);
}

TEST(SchedulerSettings, TheIniFileOverridesTheDefaults) {
  std::string path = (std::filesystem::temp_directory_path() / "qz_runtime_settings_QZ.INI").string();
  std::ofstream(path) << "[Qz]\nMAXTIME=4096\nSTEPTIME=64\n";
  const char* previous = std::getenv("QZ_INI");
  std::string saved = previous ? previous : "";
  setenv("QZ_INI", path.c_str(), 1);
  InstallScheduler();
  VQzScheduler* s = VQzScheduler::Get();
  EXPECT_EQ(s->maxTime, 4096);
  EXPECT_EQ(s->stepTime, 64);
  EXPECT_EQ(s->minTime, 0);
  EXPECT_EQ(s->ticksBetween, 0);
  UninstallScheduler();
  setenv("QZ_INI", saved.c_str(), 1);
  std::filesystem::remove(path);
}

TEST(SchedulerSettings, SectionsMoveTheDepthWhetherOrNotTimeIsMeasured) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller install(&clock);
  ResetTimeAccounting();
  SetTimeAccountingOn(false);
  EXPECT_EQ(GetMainTaskSectionDepth(), 1);
  EnterAccountedSection(2);
  EXPECT_EQ(GetMainTaskSectionDepth(), 0);
  RelabelAccountedSection(5);
  EXPECT_EQ(LeaveAccountedSection(), 5);
  EXPECT_EQ(GetMainTaskSectionDepth(), 1);

  SetTimeAccountingOn(true);
  clock.AdvanceMilliseconds(10);  // main task's own work
  EnterAccountedSection(1);
  clock.AdvanceMilliseconds(30);  // running a process
  EXPECT_EQ(LeaveAccountedSection(), 1);
  clock.AdvanceMilliseconds(3000);
  EnterAccountedSection(3);  // more than 3 s since the last summary: publishes
  LeaveAccountedSection();
  nexa::uLONG counts[6], sums[6];
  GetTimeAccountingSummary(counts, sums);
  EXPECT_EQ(counts[1], 1u);
  EXPECT_EQ(sums[1], 30000u);
  EXPECT_EQ(counts[0], 2u);
  EXPECT_EQ(sums[0], 3010000u);
  SetTimeAccountingOn(false);
}
