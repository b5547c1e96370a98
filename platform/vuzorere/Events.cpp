#include "platform/vuzorere/Events.h"

#include <algorithm>
#include <deque>

#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"

namespace vuzorere {

namespace {
std::deque<EventRecord>& Queue() {
  static auto* queue = new std::deque<EventRecord>;
  return *queue;
}
bool InMask(int16_t what, uint16_t mask) { return what >= 0 && what < 16 && (mask & (1u << what)); }
}  // namespace

void PostEvent(const EventRecord& event) { Queue().push_back(event); }

bool GetNextEvent(uint16_t mask, EventRecord* outEvent) {
  auto& queue = Queue();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!InMask(it->what, mask) && !(it->what == wheelEvt && (mask & (1u << mouseDown)))) continue;
    if (outEvent) *outEvent = *it;
    queue.erase(it);
    return true;
  }
  if (outEvent) *outEvent = EventRecord{};
  return false;
}

void FlushEvents(uint16_t mask) {
  auto& queue = Queue();
  queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const EventRecord& e) { return InMask(e.what, mask); }),
              queue.end());
}

void FlushWindowEvents(const WindowRecord* window) {
  auto& queue = Queue();
  queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const EventRecord& e) { return e.window == window; }),
              queue.end());
}

int32_t CountEvents() { return int32_t(Queue().size()); }

int16_t ToolboxKeyCode(uint32_t key) {
  switch (key) {
    case nexa::kKeyHome: return 138;
    case nexa::kKeyEnd: return 139;
    case nexa::kKeyPageUp: return 140;
    case nexa::kKeyPageDown: return 141;
    case nexa::kKeyLeft: return 142;
    case nexa::kKeyRight: return 143;
    case nexa::kKeyUp: return 144;
    case nexa::kKeyDown: return 145;
    case nexa::kKeyBackspace: return 149;
    case nexa::kKeyDelete: return 150;
    case nexa::kKeyEnter: return 152;
    case nexa::kKeyEscape: return 153;
    case nexa::kKeyHelp: return 154;
    case nexa::kKeyTab: return 9;
    case nexa::kKeyReturn: return 13;
    case nexa::kKeySpace: return 32;
    default: return 0;
  }
}

uint16_t ToolboxModifiers(uint32_t m, bool buttonDown) {
  uint16_t out = buttonDown ? btnState : 0;
  if (m & nexa::kWSModShift) out |= shiftKey;
  if (m & nexa::kWSModControl) out |= cmdKey | controlKey;
  if (m & nexa::kWSModAlt) out |= optionKey;
  return out;
}

}  // namespace vuzorere
