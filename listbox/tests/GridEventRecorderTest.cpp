// A click the list box keeps until it knows it is not the first of a double click, on the
// virtual clock.
#include <gtest/gtest.h>

#include "listbox/VGridEventRecorder.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace {

class ClockScope {
 public:
  ClockScope() : fPrevious(VSystem::SetClock(&fClock)) {}
  ~ClockScope() { VSystem::SetClock(fPrevious); }
  VVirtualClock& Clock() { return fClock; }

 private:
  VVirtualClock fClock;
  IClock* fPrevious;
};

TEST(VGridEventRecorder, AClickIsSingleOnceTheDoubleClickTimeHasPassed) {
  ClockScope scope;
  VGridEventRecorder recorder;
  EXPECT_FALSE(recorder.SingleClickDue()) << "nothing recorded";
  VRefPtr<VMouseEvent> click =
      VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(0, VPoint(5, 5), VMouseEvent::kMainButton, 0, 1));
  recorder.StoreEvent(click.Get());
  recorder.SetCell(4, 2);
  recorder.SetTicks(VSystem::GetCurrentTicks());
  EXPECT_FALSE(recorder.DoubleClickTimeElapsed());
  const uLONG8 doubleClickMs = VEventMgr::GetDoubleClickTime();
  scope.Clock().AdvanceMilliseconds(doubleClickMs / 2);
  EXPECT_FALSE(recorder.DoubleClickTimeElapsed());
  scope.Clock().AdvanceMilliseconds(doubleClickMs);
  EXPECT_TRUE(recorder.DoubleClickTimeElapsed());
  EXPECT_EQ(recorder.SingleClickDue(), recorder.NoButtonDown());
  EXPECT_EQ(recorder.GetRow(), 4);
  EXPECT_EQ(recorder.GetCol(), 2);
  recorder.Clear();
  EXPECT_EQ(recorder.GetEvent(), nullptr);
  EXPECT_FALSE(recorder.SingleClickDue());
}

}  // namespace
