// Mouse trackers on a virtual clock, against a fake control.
#include <gtest/gtest.h>

#include <memory>

#include "forms/render/VI_BevelInfoBlock.h"
#include "forms/render/VI_ScrollBarInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "forms/render/VI_Tracker.h"
#include "forms/render/VI_ValueTrackers.h"
#include "forms/render/tests/FakeControl.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;

namespace {

VI_Point At(sWORD h, sWORD v) { return VI_Point{v, h}; }

struct TrackerRelease {
  void operator()(VI_Tracker* t) const { t->Release(); }
};
using TrackerPtr = std::unique_ptr<VI_Tracker, TrackerRelease>;

VIObj StateOf(FakeControl& control, sLONG drawKind) {
  VIObj obj;
  obj.SetKind(drawKind, true);
  obj.SetBounds(control.rect);
  obj.control = &control;
  obj.value = sLONG(control.value);
  obj.realValue = control.value;
  return obj;
}

// After a press inside: the tracker states as the mouse leaves to (200, 15) and comes back.
std::vector<uLONG> InOutIn(VI_Tracker& t) {
  std::vector<uLONG> states{t.GetState().trackState};
  t.TrackMouse(At(200, 15));
  states.push_back(t.GetState().trackState);
  t.TrackMouse(At(30, 15));
  states.push_back(t.GetState().trackState);
  return states;
}

class TrackerTest : public ::testing::Test {
 protected:
  VVirtualClock clock;
  StClockInstaller installed{&clock};
};

}  // namespace

TEST_F(TrackerTest, PushButtonInOutIn) {
  FakeControl button(VRect(10, 10, 80, 20), "", 0);
  TrackerPtr t(VI_NewTracker(StateOf(button, kDrawPushButton)));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetRepeatDelay(), 8u);
  ASSERT_TRUE(t->BeginTracking(At(20, 15), 1, false));
  EXPECT_TRUE(button.captured);
  EXPECT_EQ(InOutIn(*t), (std::vector<uLONG>{1, 2, 1}));
}

TEST_F(TrackerTest, PushButtonReleaseInsideAndOutside) {
  struct Case {
    sWORD h;
    uLONG state;
    sWORD result;
    sLONG hit;
  } cases[] = {{30, 3, 1, 1}, {200, 0, 0, 0}};
  for (const Case& c : cases) {
    FakeControl button(VRect(10, 10, 80, 20), "", 0);
    TrackerPtr t(VI_NewTracker(StateOf(button, kDrawPushButton)));
    ASSERT_TRUE(t->BeginTracking(At(20, 15), 1, false));
    t->TrackMouse(At(c.h, 15));
    t->MouseUp(At(c.h, 15));
    EXPECT_EQ(t->GetState().trackState, c.state) << c.h;
    EXPECT_EQ(t->GetState().trackResult, c.result) << c.h;
    EXPECT_EQ(t->GetState().hitFlag, c.hit) << c.h;
  }
}

TEST_F(TrackerTest, RefusedCaptureCompletesAtOnce) {
  FakeControl button(VRect(10, 10, 80, 20), "", 0);
  button.acceptsCapture = false;
  TrackerPtr t(VI_NewTracker(StateOf(button, kDrawPushButton)));
  EXPECT_FALSE(t->BeginTracking(At(20, 15), 1, false));
  EXPECT_TRUE(t->IsDone());
  EXPECT_TRUE(t->IsCommitNow());
  EXPECT_EQ(t->GetState().trackResult, 1);
}

TEST_F(TrackerTest, StillMouseIsReportedOncePerRepeatDelay) {
  // The scroll bar's second arrow, held, repeats every 2 ticks and stops at the largest value.
  FakeControl bar(VRect(0, 0, 100, 16), "0;100;1;10;10", 85);
  VI_ScrollBarInfoBlock block(&bar);
  VIObj obj = StateOf(bar, kDrawScrollBar);
  obj.infoBlock = &block;
  TrackerPtr t(VI_NewTracker(obj));
  ASSERT_TRUE(t->BeginTracking(At(95, 8), 1, false));
  EXPECT_EQ(t->GetRepeatDelay(), 2u);
  EXPECT_EQ(bar.value, 86);  // the press steps once
  t->TrackMouse(At(95, 8));   // no tick gone: nothing
  EXPECT_EQ(bar.value, 86);
  // A click's release may come late: held less than the first repeat's wait, nothing repeats.
  clock.AdvanceTicks(kScrollBarFirstRepeat - 1);
  t->TrackMouse(At(95, 8));
  EXPECT_EQ(bar.value, 86);
  clock.AdvanceTicks(2);
  t->TrackMouse(At(95, 8));
  EXPECT_EQ(bar.value, 87);
  clock.AdvanceTicks(1);
  t->TrackMouse(At(95, 8));
  EXPECT_EQ(bar.value, 87);
  clock.AdvanceTicks(1);
  t->TrackMouse(At(95, 8));
  EXPECT_EQ(bar.value, 88);
  for (int i = 0; i < 20; ++i) {
    clock.AdvanceTicks(2);
    t->TrackMouse(At(95, 8));
  }
  EXPECT_EQ(bar.value, 90);  // maximum less the page size
  EXPECT_EQ(t->GetState().trackState, uLONG(kTrackSecondArrow));
}

TEST_F(TrackerTest, StepperRepeatsAfterSixtyTicksThenEveryEight) {
  FakeControl stepper(VRect(0, 0, 17, 24), "0;100;0;1;0;;1", 0);
  VI_ThermoRulerInfoBlock block(&stepper, 13);
  ASSERT_EQ(block.kind, 24);
  VIObj obj = StateOf(stepper, kDrawStepper);
  obj.infoBlock = &block;
  TrackerPtr t(VI_NewTracker(obj));
  ASSERT_TRUE(t->BeginTracking(At(8, 4), 1, false));  // the upper half steps up
  EXPECT_EQ(t->GetRepeatDelay(), 60u);
  EXPECT_EQ(stepper.value, 1);
  EXPECT_EQ(t->GetState().trackState, uLONG(kTrackFirstArrow));
  clock.AdvanceTicks(59);
  t->TrackMouse(At(8, 4));
  EXPECT_EQ(stepper.value, 1);
  clock.AdvanceTicks(1);
  t->TrackMouse(At(8, 4));
  EXPECT_EQ(stepper.value, 2);
  EXPECT_EQ(t->GetRepeatDelay(), 8u);
  clock.AdvanceTicks(7);
  t->TrackMouse(At(8, 4));
  EXPECT_EQ(stepper.value, 2);
  clock.AdvanceTicks(1);
  t->TrackMouse(At(8, 4));
  EXPECT_EQ(stepper.value, 3);
  t->MouseUp(At(8, 4));
  EXPECT_EQ(t->GetState().trackResult, 1);
  EXPECT_EQ(t->GetState().trackState, uLONG(kTrackRest));
}

TEST_F(TrackerTest, StepperClampsAtItsEndAndThenRaisesNothing) {
  // 0 to 10 by 2, live (flags 32): at 9 the up arrow gives 10, the next press changes nothing.
  FakeControl stepper(VRect(0, 0, 17, 24), "0;10;0;2;32;;1", 9);
  VI_ThermoRulerInfoBlock block(&stepper, 13);
  VIObj obj = StateOf(stepper, kDrawStepper);
  obj.infoBlock = &block;
  {
    TrackerPtr t(VI_NewTracker(obj));
    ASSERT_TRUE(t->BeginTracking(At(8, 4), 1, false));
    t->MouseUp(At(8, 4));
  }
  EXPECT_EQ(stepper.value, 10);
  EXPECT_EQ(stepper.events, (std::vector<sLONG>{20}));
  {
    TrackerPtr t(VI_NewTracker(obj));
    ASSERT_TRUE(t->BeginTracking(At(8, 4), 1, false));
    t->MouseUp(At(8, 4));
  }
  EXPECT_EQ(stepper.value, 10);
  EXPECT_EQ(stepper.writes, 1);
  EXPECT_EQ(stepper.events.size(), 1u);
  // The lower half steps down.
  TrackerPtr t(VI_NewTracker(obj));
  ASSERT_TRUE(t->BeginTracking(At(8, 20), 1, false));
  EXPECT_EQ(stepper.value, 8);
  EXPECT_EQ(t->GetState().trackState, uLONG(kTrackSecondArrow));
}

TEST_F(TrackerTest, ThumbDragMovesByTheShareOfTheTrack) {
  // 100 across, arrows of 16, a thumb of 10% of the track: the track length is what it moves.
  FakeControl bar(VRect(0, 0, 100, 16), "0;100;1;10;10", 0);
  VI_ScrollBarInfoBlock block(&bar);
  const VRect thumb = block.GetPartRect(kPartThumb);
  ASSERT_GT(block.trackLength, 0);
  VIObj obj = StateOf(bar, kDrawScrollBar);
  obj.infoBlock = &block;
  TrackerPtr t(VI_NewTracker(obj));
  const sWORD grab = sWORD(thumb.GetLeft() + 2);
  ASSERT_TRUE(t->BeginTracking(At(grab, 8), 1, false));
  EXPECT_EQ(t->GetState().trackState, uLONG(kTrackThumb));
  const sWORD quarter = sWORD(block.trackLength / 4);
  t->TrackMouse(At(sWORD(grab + quarter), 40));  // wandering below the bar
  EXPECT_EQ(bar.value, sLONG(90 * quarter / block.trackLength));
  t->TrackMouse(At(1000, 8));
  EXPECT_EQ(bar.value, 90);
  t->TrackMouse(At(-1000, 8));
  EXPECT_EQ(bar.value, 0);
}

TEST_F(TrackerTest, ScaleNotStartingAtZeroReachesBothEnds) {
  FakeControl bar(VRect(0, 0, 120, 16), "10;100;5;30;0", 95);
  VI_ScrollBarInfoBlock block(&bar);
  EXPECT_EQ(block.GetRange(), 90);
  VIObj obj = StateOf(bar, kDrawScrollBar);
  obj.infoBlock = &block;
  TrackerPtr up(VI_NewTracker(obj));
  ASSERT_TRUE(up->BeginTracking(At(115, 8), 1, false));
  EXPECT_EQ(bar.value, 100);
  up->MouseUp(At(115, 8));
  bar.value = 12;
  TrackerPtr down(VI_NewTracker(obj));
  ASSERT_TRUE(down->BeginTracking(At(4, 8), 1, false));
  EXPECT_EQ(bar.value, 10);
}

TEST_F(TrackerTest, ThumbFillingItsBarDoesNotMove) {
  // The page size is the whole range: the thumb fills the track, a drag changes nothing.
  FakeControl bar(VRect(0, 0, 100, 16), "0;100;1;10;100", 0);
  VI_ScrollBarInfoBlock block(&bar);
  const VRect thumb = block.GetPartRect(kPartThumb);
  EXPECT_EQ(block.trackLength, 0);
  VIObj obj = StateOf(bar, kDrawScrollBar);
  obj.infoBlock = &block;
  TrackerPtr t(VI_NewTracker(obj));
  ASSERT_TRUE(t->BeginTracking(At(sWORD(thumb.GetLeft() + 3), 8), 1, false));
  t->TrackMouse(At(90, 8));
  EXPECT_EQ(bar.value, 0);
  EXPECT_EQ(bar.writes, 0);
}

TEST_F(TrackerTest, PressOutsideEveryPartEndsWithoutOutcome) {
  FakeControl bar(VRect(0, 0, 100, 16), "0;100", 0);
  VI_ScrollBarInfoBlock block(&bar);
  VIObj obj = StateOf(bar, kDrawScrollBar);
  obj.infoBlock = &block;
  TrackerPtr t(VI_NewTracker(obj));
  EXPECT_FALSE(t->BeginTracking(At(300, 300), 1, false));
  EXPECT_FALSE(t->IsCommitNow());
  EXPECT_EQ(t->GetState().trackResult, 0);
}

TEST_F(TrackerTest, CheckBoxValuesOnRelease) {
  struct Case {
    bool threeStates;
    sLONG before;
    sLONG after;
  } cases[] = {{false, 0, 1}, {false, 1, 0}, {true, 1, 2}, {true, 2, 0}};
  for (const Case& c : cases) {
    FakeControl box(VRect(0, 0, 80, 16), "", c.before);
    VIObj obj = StateOf(box, kDrawCheckBox);
    if (c.threeStates) obj.state |= kVIThreeStates;
    TrackerPtr t(VI_NewTracker(obj));
    ASSERT_TRUE(t->BeginTracking(At(5, 5), 1, false));
    t->MouseUp(At(5, 5));
    EXPECT_EQ(t->GetState().value, c.after) << c.threeStates << " " << c.before;
    EXPECT_EQ(t->GetState().trackState, uLONG(kTrackHover));
  }
  FakeControl box(VRect(0, 0, 80, 16), "", 1);
  TrackerPtr right(VI_NewTracker(StateOf(box, kDrawCheckBox)));
  EXPECT_FALSE(right->BeginTracking(At(5, 5), 1, true));
  EXPECT_TRUE(right->IsCommitNow());
  EXPECT_EQ(right->GetState().trackResult, 1);
  EXPECT_EQ(right->GetState().value, 1);
}

TEST_F(TrackerTest, HoldEndsTheTrackingAfterTheDoubleClickTime) {
  FakeControl button(VRect(0, 0, 80, 20), "", 0);
  button.options = 0x80;
  TrackerPtr held(VI_NewTracker(StateOf(button, kDrawPushButton)));
  ASSERT_TRUE(held->BeginTracking(At(10, 10), 1, false));
  clock.AdvanceTicks(31);
  held->TrackMouse(At(11, 10));
  EXPECT_TRUE(held->IsDone());
  EXPECT_TRUE(held->IsHoldDetected());
  TrackerPtr moved(VI_NewTracker(StateOf(button, kDrawPushButton)));
  ASSERT_TRUE(moved->BeginTracking(At(10, 10), 1, false));
  moved->TrackMouse(At(20, 10));
  clock.AdvanceTicks(31);
  moved->TrackMouse(At(20, 10));
  EXPECT_FALSE(moved->IsDone());
}

TEST_F(TrackerTest, BevelButtonsFollowThePressAndEndAtAHold) {
  VI_BevelInfoBlock block;
  bool icon, background;
  block.ParseParameters(VString("T;;;;1;;2"), icon, background);
  FakeControl button(VRect(10, 10, 80, 20), "", 0);
  VIObj obj = StateOf(button, kDrawBevelButton);
  obj.objectType = 18;
  obj.infoBlock = &block;
  TrackerPtr t(VI_NewTracker(obj));
  EXPECT_EQ(t->GetRepeatDelay(), 8u);
  ASSERT_TRUE(t->BeginTracking(At(20, 15), 1, false));
  EXPECT_EQ(InOutIn(*t), (std::vector<uLONG>{1, 2, 1}));
  t->MouseUp(At(30, 15));
  EXPECT_EQ(t->GetState().trackState, 3u);
  EXPECT_EQ(t->GetState().trackResult, 1);
  // With hold detection: still inside, not yet at the double-click time, then past it.
  button.options = 0x80;
  TrackerPtr held(VI_NewTracker(obj));
  ASSERT_TRUE(held->BeginTracking(At(20, 15), 1, false));
  clock.AdvanceTicks(10);
  held->TrackMouse(At(21, 15));
  EXPECT_FALSE(held->IsDone());
  clock.AdvanceTicks(21);
  held->TrackMouse(At(21, 16));
  EXPECT_TRUE(held->IsDone());
  EXPECT_TRUE(held->IsHoldDetected());
}

TEST_F(TrackerTest, APictureButtonHeldAdvancesAFrameEachRepeatDelay) {
  FakePictureButton advancing(4, 1, 0x01);
  TrackerPtr t(VI_NewTracker(StateOf(advancing, kDrawPictureButton)));
  ASSERT_TRUE(t->BeginTracking(At(5, 5), 1, false));
  std::vector<sLONG> frames{t->GetState().value};
  for (uLONG ticks : {0u, 7u, 1u, 8u, 8u}) {
    clock.AdvanceTicks(ticks);
    t->TrackMouse(At(5, 5));
    frames.push_back(t->GetState().value);
  }
  // One frame on at the press, another once 8 ticks passed, stopping at the last frame.
  EXPECT_EQ(frames, (std::vector<sLONG>{1, 1, 1, 2, 3, 3}));
  t->TrackMouse(At(60, 60));
  EXPECT_EQ(t->GetState().value, 0);
  t->MouseUp(At(60, 60));
  EXPECT_EQ(t->GetState().trackResult, 0);
  // Without the option a held button keeps showing the one frame after its own.
  FakePictureButton plain(4, 1, 0);
  TrackerPtr still(VI_NewTracker(StateOf(plain, kDrawPictureButton)));
  ASSERT_TRUE(still->BeginTracking(At(5, 5), 1, false));
  clock.AdvanceTicks(40);
  still->TrackMouse(At(5, 5));
  EXPECT_EQ(still->GetState().value, 1);
  still->MouseUp(At(5, 5));
  EXPECT_EQ(still->GetState().trackResult, 1);
}
