#pragma once
// Time, chance and the user's attention in the toolbox compatibility layer: the tick count, the
// click and idle intervals, the toolbox's 16-bit random generator, the beep, the debugger
// message and the numbered system settings.
#include <cstdint>
#include <string>

namespace vuzorere {

// Ticks (1/60 s) of nexa::VSystem's clock, so that a virtual clock drives them in tests.
uint32_t TickCount();

// Longest gap between the clicks of a double click, and the idle period after which the
// toolbox gives idle time, both in ticks.
uint32_t GetDblTime();
uint32_t GetIdleInterval();
void SetDblTime(uint32_t ticks);

// The toolbox generator: the seed steps as seed * 16807 mod (2^31 - 1) and each number is the
// low 16 bits of the new seed, -32768 replaced by 0, so numbers range over -32767..32767.
int16_t Random();
int32_t GetRandomSeed();
// A seed of 0 would keep the generator at 0 for ever: it becomes 1.
void SetRandomSeed(int32_t seed);

// No sound on this system: beeps are counted.
void SysBeep(int16_t duration);
uint32_t GetBeepCount();

// Messages meant for a debugger: counted and kept (the last one), never printed. The text is a
// length-prefixed string.
void DebugStr(const unsigned char* pstring);
uint32_t GetDebugMessageCount();
std::string GetLastDebugMessage();

// Numbered system settings, 0 for one never set. `set` stores the value and answers the old
// one; otherwise the current value is answered.
int32_t SystemSetting(int16_t number, bool set, int32_t value = 0);
// 1 while legacy code opens or creates a resource file; kept, not acted on by this layer.
constexpr int16_t kSettingOpeningResources = 107;

}  // namespace vuzorere
