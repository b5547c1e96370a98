#include "platform/vuzorere/MacSystem.h"

#include <map>

#include "platform/fundus/VSystem.h"

namespace vuzorere {

namespace {

// One GUI thread uses the layer; these are its globals, as the toolbox's low memory was.
struct MacSystemState {
  uint32_t doubleClickTicks = 30;  // half a second
  uint32_t idleTicks = 6;
  int32_t randomSeed = 1;
  uint32_t beeps = 0;
  uint32_t debugMessages = 0;
  std::string lastDebugMessage;
  std::map<int16_t, int32_t> settings;
};

MacSystemState& State() {
  static MacSystemState state;
  return state;
}

}  // namespace

uint32_t TickCount() { return nexa::VSystem::GetCurrentTicks(); }

uint32_t GetDblTime() { return State().doubleClickTicks; }
uint32_t GetIdleInterval() { return State().idleTicks; }
void SetDblTime(uint32_t ticks) { State().doubleClickTicks = ticks; }

int16_t Random() {
  MacSystemState& s = State();
  int64_t next = (int64_t(s.randomSeed) * 16807) % 0x7FFFFFFF;
  if (next <= 0) next += 0x7FFFFFFF;
  s.randomSeed = int32_t(next);
  auto value = int16_t(uint16_t(next & 0xFFFF));
  return value == -32768 ? 0 : value;
}

int32_t GetRandomSeed() { return State().randomSeed; }

void SetRandomSeed(int32_t seed) {
  int64_t reduced = int64_t(seed) % 0x7FFFFFFF;
  if (reduced < 0) reduced += 0x7FFFFFFF;
  State().randomSeed = reduced == 0 ? 1 : int32_t(reduced);
}

void SysBeep(int16_t) { ++State().beeps; }
uint32_t GetBeepCount() { return State().beeps; }

void DebugStr(const unsigned char* pstring) {
  MacSystemState& s = State();
  ++s.debugMessages;
  s.lastDebugMessage = pstring ? std::string(reinterpret_cast<const char*>(pstring + 1), pstring[0]) : std::string();
}

uint32_t GetDebugMessageCount() { return State().debugMessages; }
std::string GetLastDebugMessage() { return State().lastDebugMessage; }

int32_t SystemSetting(int16_t number, bool set, int32_t value) {
  auto& settings = State().settings;
  auto it = settings.find(number);
  int32_t old = it == settings.end() ? 0 : it->second;
  if (set) settings[number] = value;
  return old;
}

}  // namespace vuzorere
