// Thermometer, ruler and scroll bar parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/render/VIObj.h"
#include "forms/render/VI_ScrollBarInfoBlock.h"
#include "forms/render/VI_ThermoRulerInfoBlock.h"
#include "forms/render/ParamStringMerger.h"
#include "forms/render/VI_BevelInfoBlock.h"
#include "forms/render/VI_TabInfoBlock.h"
#include "forms/render/tests/FakeControl.h"

using namespace nexa;

namespace {

VI_ThermoRulerInfoBlock Gauge(const char* parameters, VRect bounds, double value = 0) {
  VIObj obj;
  obj.SetKind(kDrawThermometer, true);
  obj.SetBounds(bounds);
  obj.title = VString(parameters);
  obj.realValue = value;
  return VI_ThermoRulerInfoBlock(obj);
}

}  // namespace

TEST(ThermoRulerBlockTest, GraduationsOfARange) {
  struct Case {
    const char* parameters;
    bool valid;
    double count, pixels;
  } cases[] = {
      {"0;100;10;0;16", true, 10, 20},  // graduations shown
      {"0;100;1;0;16", false, 100, 2},  // 2 pixels apart: too close
      {"0;100;0;0;16", false, 0, 0},    // no step
      {"0;100;0.0000005;0;16", false, 0, 0},
  };
  for (const Case& c : cases) {
    VI_ThermoRulerInfoBlock b = Gauge(c.parameters, VRect(0, 0, 200, 10));
    b.ComputeGraduations();
    EXPECT_EQ(b.graduationsValid, c.valid) << c.parameters;
    EXPECT_DOUBLE_EQ(b.graduationCount, c.count) << c.parameters;
    EXPECT_DOUBLE_EQ(b.pixelsPerGraduation, c.pixels) << c.parameters;
  }
}

TEST(ThermoRulerBlockTest, EmptyRangeOrTrackDividesByNothing) {
  VI_ThermoRulerInfoBlock same = Gauge("50;50;10;1;16", VRect(0, 0, 200, 10), 50);
  same.ComputeGraduations();
  EXPECT_FALSE(same.graduationsValid);
  EXPECT_EQ(same.ComputeIndicator(), 0);
  EXPECT_EQ(same.indicatorPosition, 0);
  EXPECT_FALSE(same.SetValueFromPoint(120, 5));
  EXPECT_EQ(same.currentValue, 50);
  // A thumb as long as the bar leaves no track: the value stays.
  VI_ThermoRulerInfoBlock full = Gauge("0;100;10;1;16", VRect(0, 0, 40, 10), 30);
  full.SetThumbSize(40, 10);
  EXPECT_FALSE(full.graduationsValid);
  EXPECT_FALSE(full.SetValueFromPoint(35, 5));
  EXPECT_EQ(full.currentValue, 30);
}

TEST(ThermoRulerBlockTest, MouseValueOnTheStepGrid) {
  // 0.1 a pixel: 124 pixels mean 12.4, 126 mean 12.6; step 5.
  VI_ThermoRulerInfoBlock b = Gauge("0;126;0;5", VRect(0, 0, 1260, 10));
  EXPECT_TRUE(b.SetValueFromPoint(124, 5));
  EXPECT_DOUBLE_EQ(b.currentValue, 10);
  EXPECT_TRUE(b.SetValueFromPoint(126, 5));
  EXPECT_DOUBLE_EQ(b.currentValue, 15);
  EXPECT_TRUE(b.SetValueFromPoint(5000, 5));
  EXPECT_DOUBLE_EQ(b.currentValue, 126);  // kept within the range
}

TEST(ThermoRulerBlockTest, VerticalBarCountsItsThumbHeight) {
  // 110 high with a thumb 10 high: 100 pixels of track, the value up from the thumb's centre.
  VI_ThermoRulerInfoBlock b = Gauge("0;100;0;0", VRect(0, 0, 20, 110));
  ASSERT_TRUE(b.vertical);
  b.thumbHeight = 10;
  b.SetValueFromPoint(10, 110 - 5 - 50);
  EXPECT_DOUBLE_EQ(b.currentValue, 50);
  b.SetValueFromPoint(10, 0);
  EXPECT_DOUBLE_EQ(b.currentValue, 100);
}

TEST(ThermoRulerBlockTest, DialAnglesGiveTheEndsAndTheMiddle) {
  VIObj obj;
  obj.SetKind(kDrawDial, true);
  obj.SetBounds(VRect(0, 0, 100, 50));
  obj.title = VString("0;100");
  VI_ThermoRulerInfoBlock dial(obj);
  dial.SetValueFromPoint(50, 10);  // straight above the centre
  EXPECT_NEAR(dial.currentValue, 50, 1);
  dial.SetValueFromPoint(5, 50);  // level, on the left
  EXPECT_DOUBLE_EQ(dial.currentValue, 0);
  dial.SetValueFromPoint(95, 50);  // level, on the right
  EXPECT_DOUBLE_EQ(dial.currentValue, 100);
  dial.SetValueFromPoint(90, 80);  // below the centre line on the right
  EXPECT_DOUBLE_EQ(dial.currentValue, 100);
}

TEST(ThermoRulerBlockTest, RulerWithAModeIsAVerticalStepper) {
  FakeControl ruler(VRect(0, 0, 60, 20), "0;10;1;1;0;;1", 3);
  VI_ThermoRulerInfoBlock b(&ruler, 13);
  EXPECT_EQ(b.kind, 24);
  EXPECT_TRUE(b.vertical);
  FakeControl plain(VRect(0, 0, 60, 20), "0;10;1;1;0;;0", 3);
  EXPECT_EQ(VI_ThermoRulerInfoBlock(&plain, 13).kind, 12);
  FakeControl thermo(VRect(0, 0, 60, 20), "0;10", 3);
  EXPECT_EQ(VI_ThermoRulerInfoBlock(&thermo, 12).kind, 11);
}

TEST(ThermoRulerBlockTest, StepsStopAtTheEndsUnlessUnbounded) {
  FakeControl c(VRect(0, 0, 20, 60), "0;10;0;4", 8);
  VI_ThermoRulerInfoBlock b(&c, 13);
  EXPECT_TRUE(b.StepUp(true));
  EXPECT_DOUBLE_EQ(b.currentValue, 10);
  c.value = 10;
  EXPECT_FALSE(b.StepUp(true));
  EXPECT_TRUE(b.StepUp(false));
  EXPECT_DOUBLE_EQ(b.currentValue, 14);
  c.value = 2;
  EXPECT_TRUE(b.StepDown(true));
  EXPECT_DOUBLE_EQ(b.currentValue, 0);
}

TEST(ScrollBarBlockTest, ParametersAndRange) {
  VI_ScrollBarInfoBlock b;
  b.ParseParameters(VString("0;100;1;10;10;1"));
  EXPECT_EQ(b.GetRange(), 90);
  EXPECT_EQ(b.pageStep, 10);
  EXPECT_TRUE(b.IsLive());
  b.ParseParameters(VString("5;5"));
  EXPECT_EQ(b.GetRange(), 0);
  b.ParseParameters(VString("20;10"));  // a maximum below the minimum: nowhere to go
  EXPECT_EQ(b.GetRange(), 0);
}

TEST(ScrollBarBlockTest, PartsAlongTheBar) {
  FakeControl bar(VRect(0, 0, 16, 100), "0;100;1;10;10", 0);
  VI_ScrollBarInfoBlock b(&bar);
  ASSERT_TRUE(b.vertical);
  EXPECT_EQ(b.GetPartAt(8, 4), kPartFirstArrow);
  EXPECT_EQ(b.GetPartAt(8, 96), kPartSecondArrow);
  EXPECT_EQ(b.GetPartAt(8, 17), kPartThumb);  // at the top for the minimum
  EXPECT_EQ(b.GetPartAt(8, 60), kPartPageAfter);
  bar.value = 100;  // beyond the largest value: the thumb at the end
  EXPECT_EQ(b.GetPartAt(8, 80), kPartThumb);
  EXPECT_EQ(b.GetPartAt(8, 40), kPartPageBefore);
  EXPECT_EQ(b.GetPartAt(40, 40), kPartNone);
}

TEST(TabBlockTest, SelectionIsKeptWithinTheTabs) {
  struct Case {
    sLONG selection, current;
  } cases[] = {{0, 0}, {2, 1}, {3, 2}, {7, 2}, {-4, 0}};
  for (const Case& c : cases) {
    FakeControl tabs(VRect(0, 0, 200, 100), "", 0);
    tabs.elements = {"One", "Two", "Three"};
    tabs.selection = c.selection;
    const VI_TabInfoBlock block(tabs, true, 9);
    EXPECT_EQ(block.currentTab, c.current) << c.selection;
    ASSERT_NE(block.GetTab(-1), nullptr);
    EXPECT_TRUE(block.GetTab(-1)->current) << c.selection;
    EXPECT_EQ(block.firstVisibleTab, 2);  // beyond the count: the last
  }
  FakeControl empty(VRect(0, 0, 200, 100), "", 0);
  const VI_TabInfoBlock none(empty, true, 1);
  EXPECT_EQ(none.tabCount, 0);
  EXPECT_EQ(none.GetTab(-1), nullptr);
  EXPECT_EQ(none.GetTab(0), nullptr);
}

TEST(TabBlockTest, ScrollingStopsAtTheEnds) {
  VI_TabInfoBlock block(4);
  block.lastVisibleTab = 3;
  EXPECT_FALSE(block.ScrollForward());
  EXPECT_FALSE(block.ScrollBack());
  block.lastVisibleTab = 2;
  EXPECT_TRUE(block.ScrollForward());
  EXPECT_EQ(block.firstVisibleTab, 1);
  EXPECT_TRUE(block.ScrollBack());
}

TEST(BevelBlockTest, ParameterStringFields) {
  VI_BevelInfoBlock b;
  bool icon, background;
  b.ParseParameters(VString("Go;;;;1"), icon, background);
  EXPECT_TRUE(b.parsed);
  EXPECT_EQ(b.title.ToUTF8(), "Go");
  EXPECT_TRUE(b.titleVisible);
  EXPECT_EQ(b.titlePosition, 4);
  EXPECT_EQ(b.iconStateCount, 4);
  EXPECT_EQ(b.style, 0);
  EXPECT_FALSE(icon);  // the empty reference did not change
  b.ParseParameters(VString("A;pic;;9;0;1;4;3;3;2;2;1;3;extra;fields"), icon, background);
  EXPECT_TRUE(icon);   // a new reference, and the icon turned visible
  EXPECT_EQ(b.titlePosition, 4);
  EXPECT_EQ(b.style, 4);
  EXPECT_EQ(b.popupKind, 2);
  EXPECT_TRUE(b.hyperlink);
  EXPECT_EQ(b.iconStateCount, 3);
}

TEST(BevelBlockTest, TitleEscapes) {
  struct Case {
    const char* given;
    const char* expected;
    bool multiLine;
  } cases[] = {{"a\\b", "a\nb", true}, {"a\\\\b", "a\\b", false}, {"ab\\", "ab\n", true}, {"ab", "ab", false}};
  for (const Case& c : cases) {
    VI_BevelInfoBlock b;
    b.title = VString(c.given);
    b.ConvertTitleEscapes(true);
    EXPECT_EQ(b.title.ToUTF8(), c.expected) << c.given;
    EXPECT_EQ(b.multiLine, c.multiLine) << c.given;
  }
}

TEST(BevelBlockTest, IconFrameForTheStateStaysInThePicture) {
  // Three frames 32 high: disabled asks for the fourth, which the picture lacks: the last shows.
  VI_BevelInfoBlock b;
  b.iconStateCount = 3;
  b.iconPictureWidth = 32;
  b.iconPictureHeight = 96;
  b.iconRect = VRect(10, 10, 32, 32);
  VIObj obj;
  obj.SetKind(kDrawBevelButton, true);
  struct Case {
    bool enabled;
    uLONG state;
    GReal top;
  } cases[] = {{true, kTrackRest, 10}, {true, kTrackPressed, -22}, {true, kTrackHover, -54}, {false, kTrackRest, -54}};
  for (const Case& c : cases) {
    obj.SetKind(kDrawBevelButton, c.enabled);
    obj.trackState = c.state;
    const VRect source = b.GetIconSourceRect(obj);
    EXPECT_EQ(source.GetY(), c.top) << c.enabled << " " << c.state;
    EXPECT_EQ(source.GetHeight(), 96);
  }
  b.iconStateCount = 4;
  b.iconPictureHeight = 128;
  obj.SetKind(kDrawBevelButton, false);
  EXPECT_EQ(b.GetIconSourceRect(obj).GetY(), 10 - 96);
}

TEST(BevelBlockTest, PopupHitTestAndTracking) {
  VI_BevelInfoBlock b;
  b.objectRect = VRect(0, 0, 80, 20);
  b.arrowRect = VRect(69, 0, 11, 20);
  EXPECT_EQ(b.HitTestPopup(10, 10), 1);
  EXPECT_EQ(b.HitTestPopup(100, 10), 0);
  b.popupKind = 2;
  EXPECT_EQ(b.HitTestPopup(75, 10), 2);
  EXPECT_EQ(b.HitTestPopup(10, 10), 0);
  b.popupKind = 1;
  EXPECT_EQ(b.HitTestPopup(500, 500), 2);
  b.style = 2011;
  EXPECT_FALSE(b.IsTracked());
  b.style = 7;
  EXPECT_TRUE(b.IsTracked());
}

TEST(ParamStringMergerTest, OverrideFieldsWinWhereTheyAreNotEmpty) {
  struct Case {
    const char* base;
    const char* override;
    const char* merged;
  } cases[] = {
      {"a;b;c", ";B", "a;B;c"},
      {"a;b;c", "", ""},          // an empty override merges to nothing
      {"a;b", "x;;;z", "x;b;;z"},  // the longer string sets the count
      {"title", "other", "other"},
      {"a;b;", ";;c", "a;b;c"},
      {"", "x", "x"},
  };
  for (const Case& c : cases) {
    VString merged("unchanged");
    ParamStringMerger(VString(c.base), VString(c.override), merged);
    EXPECT_EQ(merged.ToUTF8(), c.merged) << c.base << " + " << c.override;
  }
  // Legacy strings: the result stops at 255 characters.
  std::string longField(200, 'x');
  VString merged;
  ParamStringMerger(VString(longField.c_str()), VString((";" + longField).c_str()), merged);
  EXPECT_EQ(merged.GetLength(), 255);
}
