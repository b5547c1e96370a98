#include "listbox/VGridEventRecorder.h"

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;

VGridEventRecorder::~VGridEventRecorder() = default;

void VGridEventRecorder::StoreEvent(VMouseEvent* event) { fEvent = VRefPtr<VMouseEvent>(event); }

void VGridEventRecorder::StoreExtra(VRefCountable* extra) { fExtra = VRefPtr<VRefCountable>(extra); }

bool VGridEventRecorder::NoButtonDown() const {
  return !VEventMgr::IsButtonDown(VMouseEvent::kMainButton) && !VEventMgr::IsButtonDown(VMouseEvent::kRightButton);
}

bool VGridEventRecorder::DoubleClickTimeElapsed() const {
  // Ticks are sixtieths of a second.
  const uLONG8 doubleClickTicks = (VEventMgr::GetDoubleClickTime() * 60 + 999) / 1000;
  return uLONG(VSystem::GetCurrentTicks() - fTicks) > doubleClickTicks;
}

void VGridEventRecorder::Clear() {
  fEvent = nullptr;
  fExtra = nullptr;
  fRow = fCol = -1;
  fPane = nullptr;
}
