#include "platform/vuzorere/MacSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/fundus/VSystem.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/MacScript.h"

using namespace vuzorere;

TEST(MacPointerBlocks, KeepTheirSizeAndAreCountedWhileAlive) {
  Size before = GetLiveBlockCount();
  Ptr p = NewPtr(10);
  Ptr z = NewPtrClear(33);
  ASSERT_TRUE(p && z);
  EXPECT_EQ(GetLiveBlockCount(), before + 2);
  EXPECT_EQ(GetPtrSize(p), 10);
  EXPECT_EQ(GetPtrSize(z), 33);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(z[i], 0) << i;
  Handle h = NewHandle(4);
  EXPECT_EQ(GetLiveBlockCount(), before + 3);
  DisposeHandle(h);
  DisposePtr(p);
  EXPECT_EQ(MemError(), noErr);
  DisposePtr(z);
  EXPECT_EQ(GetLiveBlockCount(), before);
  DisposePtr(nullptr);
  EXPECT_EQ(MemError(), nilHandleErr);
  EXPECT_EQ(NewPtr(-1), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  char notABlock[32] = {};
  DisposePtr(notABlock + 16);  // a foreign address is refused, not freed
  EXPECT_EQ(MemError(), memWZErr);
}

TEST(MacPointerBlocks, BlockMoveIsOverlapSafe) {
  char text[] = "abcdefgh";
  BlockMove(text, text + 2, 5);
  EXPECT_STREQ(text, "ababcdeh");
  BlockMove(text + 2, text, 5);
  EXPECT_STREQ(text, "abcdedeh");
  BlockMove(nullptr, text, 0);
  EXPECT_EQ(MemError(), noErr);
}

TEST(MacPointerBlocks, AZoneLimitRefusesThemToo) {
  StZoneLimit limit(100);
  EXPECT_EQ(NewPtr(1000), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  Ptr small = NewPtr(50);
  EXPECT_NE(small, nullptr);
  DisposePtr(small);
}

TEST(MacSystem, TicksFollowTheSystemClock) {
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installed(&clock);
  uint32_t start = TickCount();
  clock.AdvanceTicks(90);
  EXPECT_EQ(TickCount() - start, 90u);
  clock.AdvanceMilliseconds(1000);
  EXPECT_EQ(TickCount() - start, 150u);
}

TEST(MacSystem, IntervalsAreInTicks) {
  EXPECT_GT(GetDblTime(), 0u);
  EXPECT_GT(GetIdleInterval(), 0u);
  uint32_t saved = GetDblTime();
  SetDblTime(12);
  EXPECT_EQ(GetDblTime(), 12u);
  SetDblTime(saved);
}

TEST(MacSystem, RandomNumbersRepeatFromTheSameSeed) {
  SetRandomSeed(1);
  int16_t first = Random();
  EXPECT_EQ(first, int16_t(16807));  // 16807 fits in the low 16 bits
  EXPECT_EQ(GetRandomSeed(), 16807);
  int16_t second = Random();
  EXPECT_EQ(second, int16_t(uint16_t((16807LL * 16807 % 0x7FFFFFFF) & 0xFFFF)));
  SetRandomSeed(1);
  EXPECT_EQ(Random(), first);
  EXPECT_EQ(Random(), second);
  SetRandomSeed(0);  // a zero seed would stick at zero
  EXPECT_EQ(GetRandomSeed(), 1);
  SetRandomSeed(0x7FFFFFFF);
  EXPECT_EQ(GetRandomSeed(), 1);
  std::set<int16_t> seen;
  for (int i = 0; i < 10000; ++i) {
    int16_t r = Random();
    EXPECT_NE(r, -32768);
    seen.insert(r);
  }
  EXPECT_GT(seen.size(), 9000u);
}

TEST(MacSystem, BeepsAndDebuggerMessagesAreCountedNotShown) {
  uint32_t beeps = GetBeepCount();
  SysBeep(30);
  SysBeep(1);
  EXPECT_EQ(GetBeepCount(), beeps + 2);
  uint32_t messages = GetDebugMessageCount();
  const unsigned char text[] = "\x05hello world";
  DebugStr(text);
  EXPECT_EQ(GetDebugMessageCount(), messages + 1);
  EXPECT_EQ(GetLastDebugMessage(), "hello");
}

TEST(MacSystem, SystemSettingsAnswerTheOldValueWhenSet) {
  EXPECT_EQ(SystemSetting(4711, false), 0);
  EXPECT_EQ(SystemSetting(4711, true, 17), 0);
  EXPECT_EQ(SystemSetting(4711, true, 18), 17);
  EXPECT_EQ(SystemSetting(4711, false), 18);
  EXPECT_EQ(SystemSetting(4712, false), 0);
}

TEST(MacScript, ByteTypesComeFromAWalkFromTheStart) {
  // Shift-JIS: 0x82 0xA0 is one character; 0x41 is 'A'; 0x82 0x82: lead then its trail.
  const uint8_t text[] = {0x41, 0x82, 0xA0, 0x82, 0x82, 0x41, 0x82};
  const int16_t expected[] = {0, -1, 1, -1, 1, 0, -1};
  for (int16_t i = 0; i < 7; ++i) EXPECT_EQ(CharacterByteType(text, i, smJapanese), expected[i]) << i;
  for (int16_t i = 0; i < 7; ++i) EXPECT_EQ(CharacterByteType(text, i, 0), 0) << i;  // Roman
  EXPECT_EQ(CharacterByteType(text, -1, smJapanese), 0);
  EXPECT_TRUE(IsScriptLeadByte(0xE0, smJapanese));
  EXPECT_FALSE(IsScriptLeadByte(0xA0, smJapanese));
  EXPECT_TRUE(IsScriptLeadByte(0xA0, smKorean));
  EXPECT_FALSE(IsScriptLeadByte(0x80, smSimpChinese));
}
