// Dock views, tool bars, the status bar, floating bars and their dragging, plug-in views and the
// events of their host's area, and the layout packages that keep the bars between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/resources/VMacResFile.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/docking/VAreaHostBridge.h"
#include "legacy/toolbox/docking/VBarItems.h"
#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/docking/VLayoutPackage.h"
#include "legacy/toolbox/docking/VMenuToolBar.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/docking/VPlugInAreaHost.h"
#include "forms/objects/controls/PluginAreaEvents.h"
#include "legacy/toolbox/docking/VStatusBar.h"
#include "legacy/toolbox/docking/VToolBar.h"
#include "legacy/toolbox/docking/VToolBarWindow.h"
#include "legacy/toolbox/docking/VToolbarDragger.h"
#include "legacy/toolbox/docking/VToolbarsUserDialog.h"
#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"
#include "legacy/toolbox/views/VFocusMgr.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/views/VViewScroller.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/events/VShortcut.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VMenu.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VFocusMgr.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VRedrawNowParam.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/Events.h"
#include "platform/vuzorere/PortDevices.h"
#include "platform/vuzorere/Windows.h"
#include "platform/win32/Menus.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using namespace oldbox;

namespace {

constexpr uLONG Code(const char (&t)[5]) { return MakeFourCharCode(t[0], t[1], t[2], t[3]); }

// Big-endian record bytes, handed out in host order as a stored resource file does.
struct Record {
  std::vector<uBYTE> data;
  Record& Long(sLONG v) {
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(uBYTE(uLONG(v) >> shift));
    return *this;
  }
  Record& Word(sLONG v) {
    data.push_back(uBYTE(v >> 8));
    data.push_back(uBYTE(v));
    return *this;
  }
  Record& Byte(uBYTE b) {
    data.push_back(b);
    return *this;
  }
  Record& Text(const char* text, size_t field) {
    const size_t n = std::strlen(text);
    data.push_back(uBYTE(n));
    for (size_t i = 0; i + 1 < field; ++i) data.push_back(i < n ? uBYTE(text[i]) : 0);
    return *this;
  }
  Record& Kind(const char (&t)[5]) { return Long(sLONG(Code(t))); }
  std::vector<uBYTE> Loaded(uLONG type) const {
    std::vector<uBYTE> copy = data;
    FlipResource(1, type, sLONG(copy.size()), copy.data());
    return copy;
  }
};

struct Item {
  const char* kind;
  sWORD number;
};

// Bar flags.
constexpr uBYTE kVisible = 0x80, kGrip = 0x20, kStretch = 0x10;

class DockingTest : public ToolboxTest {
 protected:
  void SetUp() override {
    // The layer's default port, made on first use and kept for the process.
    vuzorere::GetCurrentPortDC();
    ToolboxTest::SetUp();
    fFileOwned = std::make_unique<FakeResourceFile>();
    CreateLookHandlers();
    fWindow = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
    fWindow->SetPosition(100, 100, 0);
    fWindow->SetSize(500, 400, 0);
    fWindow->SetVisible(true);
  }
  void TearDown() override {
    delete fWindow;
    fFileOwned.reset();
    nexa::VWindowMgr::Get()->CloseAll();
    DeleteLookHandlers();
    ToolboxTest::TearDown();
  }
  // A button record of that size (no title, no command).
  void Button(sWORD number, sLONG width, sLONG height) {
    Record r;
    r.Long(0).Long(0).Long(0).Long(width).Long(height).Text("", 32).Word(0).Word(0).Byte(0);
    File().Put(Code("XBUT"), number, r.Loaded(Code("XBUT")));
  }
  void Bar(sWORD number, uBYTE side, uBYTE flags, sLONG x, sLONG y, const std::vector<Item>& items,
           const char* title = "") {
    Record r;
    r.Byte(side).Byte(flags).Long(x).Long(y).Text(title, 32).Word(sLONG(items.size()));
    for (const Item& item : items) r.Kind(reinterpret_cast<const char(&)[5]>(*item.kind)).Word(item.number);
    File().Put(Code("XBAR"), number, r.Loaded(Code("XBAR")));
  }
  VDockView* Dock(sLONG width = 400, sLONG height = 300) {
    auto* dock = new VDockView(fWindow);
    dock->SetSize(width, height, 0);
    return dock;
  }
  VToolBar* MakeBar(VDockView* dock, sWORD number) { return new VToolBar(dock, nullptr, &File(), number); }

  nexa::VHeadlessWindowServer fServer{1024, 768};
  StWindowServer fInstalled{&fServer};
  // Made after the count of live blocks is taken and dropped before it is checked.
  std::unique_ptr<FakeResourceFile> fFileOwned;
  FakeResourceFile& File() { return *fFileOwned; }
  VWindow* fWindow = nullptr;
};

}  // namespace

// ---- Dock views

TEST_F(DockingTest, TopBarExactlyAsWideAsTheSpaceLeftGoesToTheNextRow) {
  Button(1, 100, 20);
  Button(2, 60, 20);
  Bar(10, kDockTop, kVisible, 0, 0, {{"XBUT", 1}});
  Bar(11, kDockTop, kVisible, 0, 0, {{"XBUT", 2}});
  VDockView* dock = Dock();
  VToolBar* first = MakeBar(dock, 10);
  VToolBar* second = MakeBar(dock, 11);
  ASSERT_EQ(first->GetWidth(), 104) << "4 plus the button";
  ASSERT_EQ(second->GetWidth(), 64);
  // The second bar would end exactly at the dock's right edge.
  for (const auto& [width, row] : {std::pair{first->GetWidth() + 1 + second->GetWidth(), 1},
                                   std::pair{first->GetWidth() + 2 + second->GetWidth(), 0}}) {
    dock->SetSize(width, 300, 0);
    EXPECT_EQ(second->GetY(), row * first->GetHeight()) << "dock width " << width;
    EXPECT_EQ(second->GetX(), row ? 0 : first->GetWidth() + 1) << "dock width " << width;
  }
}

TEST_F(DockingTest, ButtonsWiderThanAnyScreenFloatInABarOfBoundedShape) {
  // Three items of a billion pixels: their sums would leave the 32-bit range, and the search for
  // a floating shape would step through the width five pixels at a time.
  Button(1, 1000000000, 20);
  Button(2, 30, 1000000000);
  Bar(10, kDockFloating, kVisible, 0, 0, {{"XBUT", 1}, {"XBUT", 1}, {"XBUT", 2}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  ASSERT_EQ(bar->CountChildren(), 4) << "the grip and the three buttons";
  for (VFrame* item : bar->GetChildren()) {
    EXPECT_LE(item->GetWidth(), 32767);
    EXPECT_LE(item->GetHeight(), 32767);
  }
  EXPECT_EQ(bar->GetDockSide(), kDockFloating);
  // Its window keeps to the screen (1024 x 768), however large the bar.
  ASSERT_NE(bar->GetFloatingWindow(), nullptr);
  EXPECT_LE(bar->GetFloatingWindow()->GetWidth(), 1024);
  EXPECT_LE(bar->GetFloatingWindow()->GetHeight(), 768);
}

TEST_F(DockingTest, StretchingBarBetweenTwoTopBarsMakesThreeRows) {
  Button(1, 50, 20);
  Button(2, 30, 30);
  Bar(10, kDockTop, kVisible, 0, 0, {{"XBUT", 1}});
  Bar(11, kDockTop, kVisible | kStretch, 0, 0, {{"XBUT", 2}});
  Bar(12, kDockTop, kVisible, 0, 0, {{"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* a = MakeBar(dock, 10);
  VToolBar* s = MakeBar(dock, 11);
  VToolBar* c = MakeBar(dock, 12);
  dock->LayoutBars();
  EXPECT_EQ(a->GetY(), 0);
  EXPECT_EQ(s->GetY(), a->GetHeight());
  EXPECT_EQ(s->GetX(), 0);
  EXPECT_EQ(s->GetWidth(), 400) << "a stretching bar spans the dock";
  EXPECT_EQ(c->GetY(), a->GetHeight() + s->GetHeight());
  EXPECT_EQ(c->GetX(), 0);
  sLONG top = 0, left = 0, bottom = 0, right = 0;
  dock->GetBands(top, left, bottom, right);
  EXPECT_EQ(top, c->GetY() + c->GetHeight());
}

TEST_F(DockingTest, LeftBarsOverlappingByFifteenStackAndBySixteenSitSideBySide) {
  Button(1, 20, 60);
  struct Case {
    sLONG overlap;
    bool below;
  };
  for (const Case& c : {Case{15, true}, Case{16, false}}) {
    File().RemoveResources(Code("XBAR"));
    Bar(10, kDockLeft, kVisible, 0, 40, {{"XBUT", 1}});
    VDockView* dock = Dock();
    VToolBar* upper = MakeBar(dock, 10);
    dock->LayoutBars();
    const sLONG upperBottom = upper->GetY() + upper->GetHeight();
    Bar(11, kDockLeft, kVisible, 0, upperBottom - c.overlap, {{"XBUT", 1}});
    VToolBar* lower = MakeBar(dock, 11);
    dock->LayoutBars();
    if (c.below) {
      EXPECT_EQ(lower->GetY(), upperBottom + 1) << "overlap " << c.overlap;
      EXPECT_EQ(lower->GetX(), 0);
    } else {
      EXPECT_EQ(lower->GetY(), upperBottom - c.overlap) << "overlap " << c.overlap;
      EXPECT_EQ(lower->GetX(), upper->GetX() + upper->GetWidth());
    }
    delete dock;
  }
}

TEST_F(DockingTest, SideBarNeverComesCloserThanThirtyPixelsToTheBottomBand) {
  Button(1, 20, 40);
  Bar(10, kDockLeft, kVisible, 0, 290, {{"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  dock->LayoutBars();
  EXPECT_EQ(bar->GetY(), 300 - 30);
}

TEST_F(DockingTest, RightBarKeepsClearOfTheSizeBoxOfAResizableWindowAndHiddenDocksLayOutWhenShown) {
  Button(1, 20, 60);
  Bar(10, kDockRight, kVisible, 0, 250, {{"XBUT", 1}});
  auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, true, false, true);
  window->SetSize(400, 300, 0);
  auto* dock = new VDockView(window);
  dock->SetSize(400, 300, 0);
  VToolBar* bar = MakeBar(dock, 10);
  dock->LayoutBars();
  EXPECT_EQ(bar->GetY() + bar->GetHeight(), 300 - 17) << "the size box's 17 pixels stay free";
  EXPECT_EQ(bar->GetX(), 400 - bar->GetWidth());
  dock->SetVisible(false);
  dock->SetSize(500, 300, 0);
  EXPECT_EQ(bar->GetX(), 400 - bar->GetWidth()) << "a hidden dock lays out later";
  dock->SetVisible(true);
  EXPECT_EQ(bar->GetX(), 500 - bar->GetWidth()) << "and does once shown";
  delete window;
}

TEST_F(DockingTest, FloatingDropAtANegativeXLandsAtFive) {
  Button(1, 40, 20);
  Bar(10, kDockTop, kVisible | kGrip, 0, 0, {{"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  dock->DropBar(bar, kDockFloating, -40, 200);
  ASSERT_EQ(bar->GetDockSide(), kDockFloating);
  ASSERT_NE(bar->GetFloatingWindow(), nullptr);
  EXPECT_EQ(bar->GetFloatingWindow()->GetX(), 5);
  EXPECT_EQ(bar->GetFloatingWindow()->GetY(), 200 + 14) << "below the window's title";
  EXPECT_EQ(dock->GetBars(kDockFloating).size(), 1u);
  EXPECT_TRUE(dock->GetBars(kDockTop).empty());
}

// ---- Tool bars

TEST_F(DockingTest, SpacerAtARowsStartGoesOutOfSightAndTakesNoRoom) {
  Button(1, 40, 20);
  Bar(10, kDockTop, kVisible, 0, 0, {{"XTSP", 0}, {"XBUT", 1}, {"XSPC", 0}, {"XSPC", 0}, {"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  const std::vector<VFrame*>& children = bar->GetChildren();
  ASSERT_EQ(children.size(), 6u) << "the grip and five items";
  EXPECT_EQ(children[1]->GetX(), 1000);
  EXPECT_EQ(children[1]->GetY(), 1000);
  EXPECT_EQ(children[2]->GetX(), 2);
  EXPECT_EQ(children[3]->GetX(), 42);
  EXPECT_EQ(children[4]->GetX(), 50) << "two separators take 8 pixels each";
  EXPECT_EQ(children[5]->GetX(), 58);
  EXPECT_EQ(bar->GetWidth(), 4 + 40 + 8 + 8 + 40);
}

TEST_F(DockingTest, DockedColumnIsAtLeast24WideAndRowAtLeast16High) {
  Bar(10, kDockLeft, kVisible, 0, 0, {});
  Bar(11, kDockTop, kVisible, 0, 0, {});
  VDockView* dock = Dock();
  VToolBar* column = MakeBar(dock, 10);
  VToolBar* row = MakeBar(dock, 11);
  EXPECT_EQ(column->GetWidth(), 24);
  EXPECT_EQ(row->GetHeight(), 16);
  Bar(12, kDockTop, kVisible, 0, 0, {});
  File().RemoveResource(Code("XBAR"), 12);
  VToolBar* missing = MakeBar(dock, 12);
  EXPECT_TRUE(missing->GetChildren().empty()) << "no record: no items";
  EXPECT_EQ(dock->FindBar(12), nullptr) << "and not docked";
}

TEST_F(DockingTest, GroupEntryBeforePushButtonsGroupsThemAndBeforeACheckBoxNone) {
  Button(1, 20, 20);
  File().Put(Code("XCHK"), 2, std::vector<uBYTE>(60, 0));
  Bar(10, kDockTop, kVisible, 0, 0, {{"XGRP", 70}, {"XBUT", 1}, {"XBUT", 1}, {"XBUT", 1}, {"XGRP", 71}, {"XCHK", 2}, {"XBUT", 1}});
  VDockView* dock = new VPlugIn(nullptr, VStr<40>(), nullptr);
  auto* plugIn = static_cast<VPlugIn*>(dock);
  plugIn->AddCommand(70, "Tools");
  plugIn->AddCommand(71, "Other");
  VToolBar* bar = MakeBar(dock, 10);
  const std::vector<VFrame*>& c = bar->GetChildren();
  ASSERT_EQ(c.size(), 6u);
  for (size_t i = 1; i <= 3; ++i) {
    auto* button = dynamic_cast<VPushButton*>(c[i]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetGroupCommandID(), 70) << "button " << i;
  }
  auto* after = dynamic_cast<VPushButton*>(c[5]);
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(after->HasGroupCommand()) << "a group that starts with a check box ends at once";
  delete dock;
}

TEST_F(DockingTest, FloatingBarsSecondRowSitsTwoPixelsBelowAFirstRowOf22) {
  Button(1, 50, 22);
  Button(2, 50, 16);
  Bar(10, kDockTop, kVisible, 0, 0, {{"XBUT", 1}, {"XBUT", 2}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  bar->SetDockSide(kDockFloating);
  bar->SetSize(60, 60, 0);
  const std::vector<VFrame*>& c = bar->GetChildren();
  EXPECT_EQ(c[0]->GetX(), 1000) << "a floating bar's grip is out of sight";
  EXPECT_EQ(c[1]->GetY(), 2);
  EXPECT_EQ(c[2]->GetX(), 2);
  EXPECT_EQ(c[2]->GetY(), 26);
}

TEST_F(DockingTest, FloatingLayoutOfManyMoreRowsThanItsTableHeldPlacesEveryRow) {
  Button(1, 50, 10);
  std::vector<Item> items(100, Item{"XBUT", 1});
  Bar(10, kDockTop, kVisible, 0, 0, items);
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  bar->SetDockSide(kDockFloating);
  bar->SetSize(60, 2000, 0);
  const std::vector<VFrame*>& c = bar->GetChildren();
  ASSERT_EQ(c.size(), 101u);
  for (size_t i = 1; i <= 100; ++i) EXPECT_EQ(c[i]->GetY(), 2 + sLONG(i - 1) * 12) << "row " << i;
}

// As many entries as the record can count, docked in a column with spacers between them and then
// floated: the bar takes a row's worth of them, and each measure and layout walks the items a
// bounded number of times.
TEST_F(DockingTest, ABarOfAsManyItemsAsItsRecordCountsLaysOutAndFloats) {
  Button(1, 24, 22);
  std::vector<Item> items;
  for (int i = 0; i < 32767; ++i) items.push_back(i % 2 ? Item{"XSPC", 0} : Item{"XBUT", 1});
  Bar(10, kDockLeft, kVisible, 0, 0, items);
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  ASSERT_EQ(bar->CountChildren(), 1 + 4096) << "the grip and as many items as a row holds of spacers";
  EXPECT_EQ(bar->GetWidth(), 28) << "the widest button and its margin";
  sLONG w = 0, h = 0;
  bar->BestFloatingShape(w, h);
  EXPECT_GE(w, bar->MaxItemWidth());
  EXPECT_LE(w, bar->RowLength());
  EXPECT_EQ(h, bar->HeightForWidth(w));
  bar->SetDockSide(kDockFloating);
  bar->SetSize(0, 0, 0);
  EXPECT_EQ(bar->GetWidth(), w);
}

TEST_F(DockingTest, BestFloatingShapeKeepsARowAlreadyClosestToTheRatio) {
  Button(1, 30, 24);
  Bar(10, kDockTop, kVisible, 0, 0, {{"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  sLONG w = 0, h = 0;
  bar->BestFloatingShape(w, h);
  EXPECT_EQ(w, bar->RowLength()) << "one row";
  EXPECT_EQ(h, bar->HeightForWidth(w));
}

TEST_F(DockingTest, HideAndDockMessagesFromAFloatingWindowDockTheBarBackHiddenAndShown) {
  Button(1, 40, 20);
  Bar(10, kDockTop, kVisible | kGrip, 30, 0, {{"XBUT", 1}});
  struct Case {
    sLONG message;
    bool shown;
  };
  for (const Case& c : {Case{kCommandHideBar, false}, Case{kCommandDockBar, true}, Case{kMsgCloseRequest, false}}) {
    VDockView* dock = Dock();
    VToolBar* bar = MakeBar(dock, 10);
    dock->LayoutBars();
    bar->Float(300, 300);
    ASSERT_EQ(bar->GetDockSide(), kDockFloating);
    VToolBarWindow* window = bar->GetFloatingWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->CountChildren(), 1);
    EXPECT_FALSE(dynamic_cast<VToolBar*>(window->GetChild(1))->HasGrip()) << "the floating copy has no grip";
    window->Notify(window->GetChild(1), c.message, nullptr);
    EXPECT_EQ(bar->GetDockSide(), kDockFloating) << "nothing before the bar's idle time";
    dock->IdleAll(false);
    EXPECT_EQ(bar->GetFloatingWindow(), nullptr) << c.message;
    EXPECT_EQ(bar->GetDockSide(), kDockTop) << c.message;
    EXPECT_EQ(bar->IsVisible(), c.shown) << c.message;
    EXPECT_EQ(dock->GetBars(kDockTop).size(), 1u);
    EXPECT_TRUE(dock->GetBars(kDockFloating).empty());
    delete dock;
  }
}

TEST_F(DockingTest, FloatingABarThatFloatsOrHasNoDockDoesNothing) {
  Button(1, 40, 20);
  Bar(10, kDockTop, kVisible, 0, 0, {{"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  bar->Float(10, 10);
  VToolBarWindow* window = bar->GetFloatingWindow();
  bar->Float(50, 50);
  EXPECT_EQ(bar->GetFloatingWindow(), window);
  EXPECT_EQ(window->GetX(), 10);
}

TEST_F(DockingTest, OutlinePenIsOneWideOverAZoneAndFourOutsideAll) {
  Button(1, 40, 20);
  Bar(10, kDockTop, kVisible | kGrip, 0, 0, {{"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  dock->LayoutBars();
  VToolbarDragger dragger(dock, VClic(3, 3), bar);
  dragger.SetOutlines(VRect(0, 0, 60, 50), VRect(0, 0, 80, 24), VRect(0, 0, 24, 80));
  dragger.AddZone(VRect(0, 30, 40, 240));
  dragger.AddZone(VRect(0, 0, 400, 40));
  DragDropInfo info(0, false);
  dragger.SetTarget(dock, 200, 10);
  dragger.TrackTo(nullptr, dock, 0, 0, info);
  EXPECT_EQ(dragger.GetCurrentZone(), 2);
  EXPECT_EQ(dragger.GetLastPenWidth(), 1.0);
  EXPECT_EQ(dragger.GetOutline().GetWidth(), 80) << "a zone wider than high takes the row";
  dragger.SetTarget(dock, 10, 100);
  dragger.TrackTo(nullptr, dock, 0, 0, info);
  EXPECT_EQ(dragger.GetCurrentZone(), 1);
  EXPECT_EQ(dragger.GetOutline().GetHeight(), 80) << "the column";
  dragger.SetTarget(dock, 200, 200);
  dragger.TrackTo(nullptr, dock, 5, 7, info);
  EXPECT_EQ(dragger.GetCurrentZone(), 0);
  EXPECT_EQ(dragger.GetLastPenWidth(), 4.0);
  EXPECT_EQ(dragger.GetOutline().GetWidth(), 60);
  EXPECT_EQ(dragger.GetOutline().GetLeft(), bar->GetX() - 2 + 5);
}

TEST_F(DockingTest, HideChoiceOnADockedBarHidesItAndLaysTheDockOut) {
  Button(1, 40, 20);
  Bar(10, kDockTop, kVisible | kGrip, 0, 0, {{"XBUT", 1}});
  Bar(11, kDockTop, kVisible | kGrip, 0, 0, {{"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* first = MakeBar(dock, 10);
  VToolBar* second = MakeBar(dock, 11);
  dock->LayoutBars();
  ASSERT_EQ(second->GetX(), first->GetWidth() + 1);
  EXPECT_TRUE(first->Notify(first, kCommandHideBar, nullptr));
  EXPECT_FALSE(first->IsVisible());
  EXPECT_FALSE(first->IsDisplayed());
  EXPECT_EQ(second->GetX(), 0);
}

// ---- Status bar

TEST_F(DockingTest, StatusBarHeightFollowsItsTallestItemAndClicksReachNoItem) {
  VDockView* dock = Dock();
  auto* empty = new VStatusBar(dock, nullptr, &File(), 30);
  EXPECT_EQ(empty->GetHeight(), 26);
  Button(1, 40, 16);
  Button(2, 40, 11);
  Bar(31, 0, kVisible, 0, 0, {{"XBUT", 1}, {"XTAB", 0}, {"XBUT", 2}});
  auto* status = new VStatusBar(dock, nullptr, &File(), 31);
  EXPECT_EQ(dock->GetStatusBar(), status) << "it replaces the one before";
  EXPECT_EQ(status->GetHeight(), 21);
  ASSERT_EQ(status->GetLeftItems().size(), 1u);
  ASSERT_EQ(status->GetRightItems().size(), 1u);
  EXPECT_EQ(status->GetLeftItems()[0]->GetY(), 3);
  EXPECT_EQ(status->GetLeftItems()[0]->GetX(), 4);
  EXPECT_EQ(status->GetRightItems()[0]->GetY(), 5) << "5 pixels shorter sits 2 lower";
  EXPECT_EQ(status->GetRightItems()[0]->GetX(), 400 - 4 - 40);
  EXPECT_EQ(status->GetY(), 300 - 21);
  VClic click(10, 10);
  EXPECT_TRUE(status->DispatchClick(click));
}

// ---- Plug-in views and their area events

namespace {

// A frame that counts what reaches it.
class Probe : public VFrame {
 public:
  Probe(VView* parent, sLONG x, sLONG y, sLONG w, sLONG h) : VFrame(parent, x, y, w, h) { fEnabled = true; }
  void Draw(VPainter&) override { ++draws; }
  void MouseOver(VClic& click, bool entered) override {
    ++overs;
    (void)click, (void)entered;
  }
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override {
    if (message >= 1 && message <= 7) {
      commands.push_back(message);
      return 1;
    }
    return VFrame::Notify(sender, message, data);
  }
  uLONG GetEditState() override { return editState; }
  sLONG KeyDown(VKeySwitch& key) override {
    keys.push_back(key.GetCharacter());
    modifiers.push_back(key.GetModifiers());
    return 0;
  }
  std::vector<uBYTE> modifiers;
  sLONG draws = 0, overs = 0;
  std::vector<sLONG> commands;
  std::vector<UniChar> keys;
  uLONG editState = 0;
};

class TestPlugIn : public VPlugIn {
 public:
  using VPlugIn::VPlugIn;
  bool CanDeinit(bool asked) override {
    ++deinitAsks;
    (void)asked;
    return allowDeinit;
  }
  void DeinitArea() override { ++deinits; }
  UniChar GetNativeCharacter() const override { return native; }
  void HandleAreaEvent(VAreaRecord& area) override {
    messageData = area.messageData;
    VPlugIn::HandleAreaEvent(area);
  }
  void PrepareDrop(VDragger& dragger, void* record) override {
    ++drops;
    dropText.clear();
    auto* drag = dynamic_cast<VDragDropDragger*>(&dragger);
    VText text;
    if (drag && drag->GetScrap()->GetTextInto(text)) {
      const auto* units = static_cast<const char16_t*>(text.LockData());
      dropText.assign(units, units + text.GetLength());
      text.UnlockData();
    }
    std::memcpy(&dropV, static_cast<const uBYTE*>(record) + kAreaDragPointV, 2);
    std::memcpy(&dropH, static_cast<const uBYTE*>(record) + kAreaDragPointH, 2);
  }
  void DragEnded(VDragger&) override { ++dragsEnded; }
  bool DispatchClick(VClic& click) override {
    clicks.push_back({click.fButtonUp, click.fRightButton, click.fContext});
    return VPlugIn::DispatchClick(click);
  }
  struct Click {
    bool up, right, context;
    bool operator==(const Click&) const = default;
  };
  std::vector<Click> clicks;
  sLONG drops = 0, dragsEnded = 0;
  sWORD dropV = 0, dropH = 0;
  std::u16string dropText;
  void* messageData = nullptr;
  bool allowDeinit = true;
  sLONG deinitAsks = 0, deinits = 0;
  UniChar native = 0;
};

// One event of the area, through a record of its own.
struct AreaCall {
  VAreaEvent event;
  sWORD bounds[4] = {10, 20, 110, 220};
  sLONG reference = 77;
  void* messageData = nullptr;
  VAreaRecord Record() {
    VAreaRecord area;
    area.event = &event;
    area.bounds = bounds;
    area.reference = &reference;
    area.messageData = messageData;
    return area;
  }
};

uLONG Send(VPlugIn& plugIn, uWORD what, uLONG message = 0, uLONG when = 0, sWORD h = 0, sWORD v = 0,
           uWORD modifiers = 0, void* data = nullptr) {
  AreaCall call;
  call.event.what = what;
  call.event.message = message;
  call.event.when = when;
  call.event.h = h;
  call.event.v = v;
  call.event.modifiers = modifiers;
  call.messageData = data;
  VAreaRecord area = call.Record();
  plugIn.HandleAreaEvent(area);
  return call.event.message;
}

struct VersionDelegate : IEngineDelegate {
  explicit VersionDelegate(sLONG version) : fVersion(version) {}
  VResourceFile* GetResourceFile() override { return nullptr; }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  sLONG GetVersion() override { return fVersion; }
  sLONG fVersion;
};

// The host's answers to the plug-ins' requests.
struct FakeAreaHost {
  static inline sLONG acceptsDrag = 0;
  static inline sLONG shortcuts = 0;
  static inline std::string prefsPath;
  static inline std::vector<sWORD> selectors;
  // The area named by each area request, and whether a redraw was asked at once.
  static inline std::vector<intptr_t> areas;
  static inline std::vector<sLONG> atOnce;
  // The drag contexts the toolbox asked the scrap of.
  static inline std::vector<intptr_t> drags;
  static int32_t Entry(int16_t selector, QzHostCallBlockUni* block) {
    selectors.push_back(selector);
    if (selector == kHostRedrawArea || selector == kHostPassAreaReference || selector == kHostAcceptsDrag)
      areas.push_back(reinterpret_cast<intptr_t>(block->legacy.handle));
    if (selector == kHostRedrawArea) atOnce.push_back(block->legacy.long1);
    if (selector == -631) drags.push_back(reinterpret_cast<intptr_t>(block->objects[1]));
    switch (selector) {
      case kHostAcceptsDrag: block->legacy.longValue = acceptsDrag; break;
      case kHostPassesShortcuts: block->legacy.longValue = shortcuts; break;
      case kHostPrefsFile:
        if (block->legacy.param1 == 1)
          for (size_t i = 0; i <= prefsPath.size(); ++i) block->string[i] = i < prefsPath.size() ? uint16_t(prefsPath[i]) : 0;
        break;
      default: break;
    }
    return 0;
  }
};

class StAreaHost {
 public:
  StAreaHost() : fBefore(VEngine::GetEntryPoint()) {
    FakeAreaHost::selectors.clear();
    FakeAreaHost::areas.clear();
    FakeAreaHost::atOnce.clear();
    FakeAreaHost::drags.clear();
    VEngine::SetEntryPoint(&FakeAreaHost::Entry);
  }
  ~StAreaHost() {
    VEngine::SetEntryPoint(fBefore);
    FakeAreaHost::prefsPath.clear();
  }
  StAreaHost(const StAreaHost&) = delete;
  StAreaHost& operator=(const StAreaHost&) = delete;

 private:
  EngineEntryPointProc fBefore;
};

}  // namespace

TEST_F(DockingTest, UpdateWithANonZeroWhenAnswers112AndDrawsNothing) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  auto* probe = new Probe(&plugIn, 0, 0, 50, 50);
  EXPECT_EQ(Send(plugIn, kAreaUpdate, 0, 1), kAreaNotHandled);
  EXPECT_EQ(probe->draws, 0);
}

TEST_F(DockingTest, InitWithAnOwnerSetsLookThreeAndWithoutOneTheHostsLook) {
  VObject owner;
  TestPlugIn owned(&owner, VStr<40>(), nullptr);
  Send(owned, kAreaInit);
  EXPECT_EQ(owned.GetLookKind(), 3);
  TestPlugIn hosted(nullptr, VStr<40>(), nullptr);
  hosted.SetStandalone(false);
  AreaCall call;
  call.event.what = kAreaInit;
  VAreaRecord area = call.Record();
  hosted.HandleAreaEvent(area);
  EXPECT_EQ(hosted.GetLookKind(), -1);
  EXPECT_TRUE(hosted.HasArea());
  EXPECT_EQ(call.reference, hosted.GetAreaReference());
}

TEST_F(DockingTest, DeinitWith130RunsEvenWhenRefusedAndARefusalOtherwiseAnswers122) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  new Probe(&plugIn, 0, 0, 10, 10);
  plugIn.allowDeinit = false;
  EXPECT_EQ(Send(plugIn, kAreaDeinit, 0), kAreaDeinitRefused);
  EXPECT_EQ(plugIn.deinits, 0);
  EXPECT_FALSE(plugIn.IsDeinitDone());
  EXPECT_EQ(plugIn.CountChildren(), 1);
  Send(plugIn, kAreaDeinit, kAreaDeinitForced);
  EXPECT_EQ(plugIn.deinits, 1);
  EXPECT_TRUE(plugIn.IsDeinitDone());
  EXPECT_EQ(plugIn.CountChildren(), 0) << "the children are closed and deleted";
}

TEST_F(DockingTest, SelectRequestAnswers256Or357WithTheEnabledFlag) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  EXPECT_EQ(Send(plugIn, kAreaSelectRequest), 256u);
  plugIn.SetEnabled(true);
  EXPECT_EQ(Send(plugIn, kAreaSelectRequest), 357u);
}

TEST_F(DockingTest, DragOverNeedsHostVersion1649AndAnswersOkOrNo) {
  StAreaHost host;
  sLONG record[10] = {5};
  for (const sLONG version : {1648, 1649}) {
    struct StForget {
      ~StForget() { VEngine::SetEngineDelegate(nullptr); }
    } forget;
    VersionDelegate delegate(version);
    VToolboxInitRecord init;
    init.entryPoint = &FakeAreaHost::Entry;
    VEngine engine(init, &delegate);
    TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
    for (const sLONG accepts : {1, 0}) {
      FakeAreaHost::acceptsDrag = accepts;
      AreaCall call;
      call.event.what = kAreaDragOver;
      call.event.modifiers = 7;
      call.event.message = 9;
      call.messageData = record;
      VAreaRecord area = call.Record();
      plugIn.HandleAreaEvent(area);
      if (version == 1648) {
        EXPECT_EQ(uWORD(call.event.modifiers), 7) << "nothing below 1649";
        EXPECT_EQ(uLONG(call.event.message), 9u);
      } else {
        EXPECT_EQ(uWORD(call.event.modifiers), accepts ? kAreaDragAccepted : kAreaDragRefused);
      }
    }
  }
}

TEST_F(DockingTest, DropNeedsHostVersion1792AndDragEndedOneAbove2303) {
  StAreaHost host;
  sLONG record[10] = {5};
  struct Case {
    sLONG version;
    sLONG drops, ended;
  };
  for (const Case& c : {Case{1791, 0, 0}, Case{1792, 1, 0}, Case{2303, 1, 0}, Case{2304, 1, 1}}) {
    struct StForget {
      ~StForget() { VEngine::SetEngineDelegate(nullptr); }
    } forget;
    VersionDelegate delegate(c.version);
    VToolboxInitRecord init;
    init.entryPoint = &FakeAreaHost::Entry;
    VEngine engine(init, &delegate);
    TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
    Send(plugIn, kAreaDrop, 0, 0, 0, 0, 0, record);
    Send(plugIn, kAreaDragEnded, 0, 0, 0, 0, 0, record);
    Send(plugIn, kAreaDragEnded, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(plugIn.drops, c.drops) << c.version;
    EXPECT_EQ(plugIn.dragsEnded, c.ended) << c.version << ": a drag event without a record does nothing";
  }
}

TEST_F(DockingTest, TwoCursorEventsAtOnePointActOnce) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  auto* probe = new Probe(&plugIn, 10, 10, 50, 50);
  Send(plugIn, kAreaCursor, 0, 0, 20, 20);
  EXPECT_EQ(probe->overs, 1);
  EXPECT_EQ(plugIn.GetHoveredFrame(), probe);
  Send(plugIn, kAreaCursor, 0, 0, 20, 20);
  EXPECT_EQ(probe->overs, 1);
  Send(plugIn, kAreaCursor, 0, 0, 21, 20);
  EXPECT_EQ(probe->overs, 2);
  Send(plugIn, kAreaCursor, 0, 0, 250, 250);
  EXPECT_EQ(plugIn.GetHoveredFrame(), nullptr);
}

TEST_F(DockingTest, CommaKeyStaysACommaWhateverTheNativeEventCarries) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  auto* probe = new Probe(&plugIn, 0, 0, 50, 50);
  plugIn.Notify(probe, kMsgTakeFocus, nullptr);
  plugIn.native = 0x00E9;
  EXPECT_EQ(Send(plugIn, kAreaKeyDown, 44), kAreaHandled);
  EXPECT_EQ(Send(plugIn, kAreaKeyDown, 'e'), kAreaHandled);
  EXPECT_EQ(probe->keys, (std::vector<UniChar>{44, 0x00E9}));
  EXPECT_EQ(plugIn.GetLastKey().GetCharacter(), 0x00E9);
}

TEST_F(DockingTest, KeyWithControlReachesTheFocusedFrameWithCtrl) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  auto* probe = new Probe(&plugIn, 0, 0, 50, 50);
  plugIn.Notify(probe, kMsgTakeFocus, nullptr);
  Send(plugIn, kAreaKeyDown, 'k', 0, 0, 0, vuzorere::controlKey | vuzorere::shiftKey);
  VKeySwitch plain('K', 'K', false, false, true);
  EXPECT_TRUE(plugIn.GetLastKey().Matches(plain)) << "shortcuts compare keys as before";
  Send(plugIn, kAreaKeyDown, 'k', 0, 0, 0, vuzorere::shiftKey);
  ASSERT_EQ(probe->modifiers.size(), 2u);
  EXPECT_EQ(probe->modifiers[0], kAreaKeyControlBit | VKeySwitch::kShiftBit);
  EXPECT_EQ(probe->modifiers[1], VKeySwitch::kShiftBit) << "no Ctrl without the control key";
}

TEST_F(DockingTest, ShortcutOfADisabledCommandPassesOnlyWhenTheHostAnswersTwo) {
  StAreaHost host;
  struct ShortcutPlugIn : TestPlugIn {
    using TestPlugIn::TestPlugIn;
    bool PassShortcut(sLONG command) override {
      passed.push_back(command);
      return true;
    }
    std::vector<sLONG> passed;
  } plugIn(nullptr, VStr<40>(), nullptr);
  plugIn.AddCommand(8, "Bold");
  plugIn.AddShortcut(new VShortcut(8, 'B', true, false, false, 0));
  // A focused frame that leaves the key to the plug-in.
  struct Refuser : Probe {
    using Probe::Probe;
    sLONG KeyDown(VKeySwitch&) override { return 1; }
  };
  auto* refuser = new Refuser(&plugIn, 0, 0, 50, 50);
  plugIn.Notify(refuser, kMsgTakeFocus, nullptr);
  EXPECT_EQ(Send(plugIn, kAreaKeyDown, 'b', 0, 0, 0, vuzorere::cmdKey), kAreaHandled) << "an enabled command takes it";
  EXPECT_TRUE(plugIn.passed.empty());
  plugIn.GetCommands().GetCommand(8)->SetEnabled(false, 0);
  FakeAreaHost::shortcuts = 0;
  EXPECT_EQ(Send(plugIn, kAreaKeyDown, 'b', 0, 0, 0, vuzorere::cmdKey), kAreaHandled) << "consumed";
  EXPECT_TRUE(plugIn.passed.empty());
  FakeAreaHost::shortcuts = 2;
  EXPECT_EQ(Send(plugIn, kAreaKeyDown, 'b', 0, 0, 0, vuzorere::cmdKey), kAreaNotHandled) << "the host's";
  EXPECT_EQ(plugIn.passed, std::vector<sLONG>{8});
  FakeAreaHost::shortcuts = 0;
}

TEST_F(DockingTest, UndoWithNoFocusedFrameAndNoEditActionsSendsNothing) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  auto* probe = new Probe(&plugIn, 0, 0, 50, 50);
  for (sLONG n = 1; n <= 7; ++n) plugIn.AddCommand(n, "edit");
  Send(plugIn, kAreaUndo);
  Send(plugIn, kAreaCut);
  EXPECT_TRUE(probe->commands.empty());
  EXPECT_EQ(plugIn.GetFlushDeadline(), 0u);
  plugIn.Notify(probe, kMsgTakeFocus, nullptr);
  Send(plugIn, kAreaUndo);
  EXPECT_TRUE(probe->commands.empty()) << "the focused frame keeps no edit actions";
  Send(plugIn, kAreaCut);
  Send(plugIn, kAreaSelectAll);
  EXPECT_EQ(probe->commands, (std::vector<sLONG>{3, 7}));
  plugIn.GetCommands().GetCommand(4)->SetEnabled(false, 0);
  Send(plugIn, kAreaCopy);
  EXPECT_EQ(probe->commands.size(), 2u) << "a disabled command does nothing";
}

TEST_F(DockingTest, EditCommandOfBitCMinusOneIsEnabledAndTheStateQueryCarriesTheFlags) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  auto* probe = new Probe(&plugIn, 0, 0, 50, 50);
  for (sLONG n = 1; n <= 7; ++n) plugIn.AddCommand(n, "edit");
  plugIn.Notify(probe, kMsgTakeFocus, nullptr);
  plugIn.TakeFocus();
  probe->editState = (1u << 2) | (1u << 3) | (1u << 6);  // cut, copy, select all
  AreaCall call;
  call.event.what = kAreaEditState;
  VAreaRecord area = call.Record();
  plugIn.HandleAreaEvent(area);
  EXPECT_EQ(uLONG(call.event.when), probe->editState);
  for (sLONG n = 1; n <= 7; ++n)
    EXPECT_EQ(plugIn.GetCommands().GetCommand(n)->IsEnabled(), bool(probe->editState & (1u << (n - 1)))) << n;
}

TEST_F(DockingTest, InvalidationsWaitForAnIdleTwoTicksLater) {
  TestPlugIn plugIn(nullptr, VStr<40>(), nullptr);
  plugIn.InvalidateLaterRect(VRect(5, 5, 10, 10));
  EXPECT_FALSE(plugIn.GetPendingRegion().IsEmpty());
  EXPECT_NE(plugIn.GetFlushDeadline(), 0u);
  VPainter* first = plugIn.GetPainter();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(plugIn.GetPainter(), nullptr) << "one user of the painter at a time";
  plugIn.ReleasePainter();
}

TEST_F(DockingTest, DestroyingTheLastPlugInSharingAFocusManagerDeletesIt) {
  auto* first = new TestPlugIn(nullptr, VStr<40>(), nullptr);
  VFocusMgr* shared = first->GetFocusManager();
  shared->HandleNotify(first, kMsgFocusUsers, MessageData(1));
  EXPECT_EQ(shared->GetUserCount(), 2);
  delete first;  // would be a use after free if the manager had gone
  EXPECT_EQ(shared->GetUserCount(), 1);
  delete shared;
}

// ---- Layout packages

namespace {

// An application's resources for an editor of profile 5: a tool bar 10 at the top, a second
// bar 11 at the top, the 'XDOK' list and a profile stamped with the version given.
class LayoutTest : public DockingTest {
 protected:
  void SetUp() override {
    DockingTest::SetUp();
    Button(1, 40, 20);
    Bar(10, kDockTop, kVisible | kGrip, 0, 0, {{"XBUT", 1}}, "Main");
    Bar(11, kDockTop, kVisible | kGrip, 0, 0, {{"XBUT", 1}}, "Second");
    Record dock;
    dock.Word(0).Word(0).Word(2).Word(10).Word(11);
    File().Put(Code("XDOK"), 5, dock.Loaded(Code("XDOK")));
    Profile(7);
    SetHostResourceFile(&File());
    FakeAreaHost::prefsPath = fFolder / "prefs.RSR";
    fName.SetCString("Editor", kCharSetAnsi);
  }
  void TearDown() override {
    SetHostResourceFile(nullptr);
    DockingTest::TearDown();
  }
  void Profile(sLONG stamp) {
    Record profile;
    profile.Long(stamp).Word(4);
    for (const char* type : {"XBAR", "XBUT", "XDOK", "XCOM"}) profile.Kind(reinterpret_cast<const char(&)[5]>(*type)).Word(-1).Word(0);
    File().Put(Code("XPRF"), 5, profile.Loaded(Code("XPRF")));
  }
  std::unique_ptr<TestPlugIn> Editor() {
    auto editor = std::make_unique<TestPlugIn>(nullptr, VStr<40>(), nullptr);
    editor->SetID(5);
    Send(*editor, kAreaInit);
    editor->SetSize(400, 300, 0);
    return editor;
  }
  // The stamp of the stored package of that name, -1 without one.
  sLONG StoredStamp(const char* name, sLONG* count = nullptr) {
    VMacResFile_mac prefs(Utf8ToPathText(FakeAreaHost::prefsPath), false);
    if (count) *count = prefs.IsOpen() ? prefs.CountResources(kTypeLayoutPackage) : 0;
    VHandle stored = prefs.IsOpen() ? prefs.GetNamedResource(kTypeLayoutPackage, name, nullptr) : nullptr;
    if (!stored) return -1;
    VMemoryMgr* memory = VMemoryMgr::Get();
    VHandle copy = memory->NewHandleFromData(prefs.LockResource(stored), prefs.GetResourceSize(stored));
    prefs.UnlockResource(stored);
    prefs.ReleaseResource(stored);
    sLONG stamp = -1;
    {
      VMemResFile package(copy, false);
      uLONG value = 0;
      if (ReadResourceStamp(&package, kTypePackageStamp, 0, value)) stamp = sLONG(value);
    }
    memory->DisposeHandle(copy);
    return stamp;
  }

  ToolboxTestFolder fFolder{"qzlayout"};
  StAreaHost fHost;
  VStr<40> fName;
};

}  // namespace

TEST_F(LayoutTest, ProfileEntryFromMinusOneCopiesEveryIdAndARangeOnlyItsIds) {
  Bar(100, kDockTop, kVisible, 0, 0, {});
  Bar(200, kDockTop, kVisible, 0, 0, {});
  struct Case {
    sWORD first, last;
    std::vector<sWORD> copied, left;
  };
  for (const Case& c : {Case{-1, 0, {10, 11, 100, 200}, {}}, Case{100, 100, {100}, {10, 11, 200}}}) {
    Record profile;
    profile.Long(3).Word(1).Kind("XBAR").Word(c.first).Word(c.last);
    File().Put(Code("XPRF"), 6, profile.Loaded(Code("XPRF")));
    VHandle package = BuildLayoutPackage(&File(), fName, 6);
    ASSERT_NE(package, nullptr);
    {
      VMemResFile file(package, false);
      for (sWORD id : c.copied) EXPECT_TRUE(file.ResourceExists(Code("XBAR"), id)) << id;
      for (sWORD id : c.left) EXPECT_FALSE(file.ResourceExists(Code("XBAR"), id)) << id;
      EXPECT_FALSE(file.ResourceExists(Code("XBUT"), 1)) << "only the profile's types";
      uLONG stamp = 0;
      EXPECT_TRUE(ReadResourceStamp(&file, kTypePackageStamp, 0, stamp));
      EXPECT_EQ(stamp, 3u);
    }
    VMemoryMgr::Get()->DisposeHandle(package);
  }
}

TEST_F(LayoutTest, AChangedProfileStampRebuildsThePackageUnderTheSameName) {
  Editor()->LoadLayout(fName);
  sLONG count = 0;
  EXPECT_EQ(StoredStamp("Editor", &count), 7);
  EXPECT_EQ(count, 1);
  Profile(8);
  auto second = Editor();
  second->LoadLayout(fName);
  EXPECT_EQ(StoredStamp("Editor", &count), 8);
  EXPECT_EQ(count, 1) << "replaced, not added";
  EXPECT_NE(second->FindBar(10), nullptr);
}

TEST_F(LayoutTest, SaveThenLoadRestoresSidesPositionsAndVisibility) {
  {
    auto editor = Editor();
    editor->LoadLayout(fName);
    VToolBar* main = editor->FindBar(10);
    VToolBar* second = editor->FindBar(11);
    ASSERT_TRUE(main && second);
    EXPECT_EQ(main->GetDockSide(), kDockTop);
    editor->RemoveBar(main, true);
    editor->AddBar(main, kDockLeft, 0, 80, true);
    second->Notify(second, kCommandHideBar, nullptr);
    editor->SaveLayout(fName);
  }
  auto editor = Editor();
  editor->LoadLayout(fName);
  VToolBar* main = editor->FindBar(10);
  VToolBar* second = editor->FindBar(11);
  ASSERT_TRUE(main && second);
  EXPECT_EQ(main->GetDockSide(), kDockLeft);
  EXPECT_EQ(main->GetY(), 80);
  EXPECT_FALSE(second->IsVisible());
  EXPECT_FALSE(editor->IsBarDisplayed(11));
  EXPECT_TRUE(editor->IsBarDisplayed(10));
}

TEST_F(LayoutTest, AHostedPlugInLoadsNothing) {
  auto editor = std::make_unique<TestPlugIn>(nullptr, VStr<40>(), nullptr);
  editor->SetID(5);
  editor->SetStandalone(false);
  editor->LoadLayout(fName);
  EXPECT_EQ(editor->GetLayoutPackage(), nullptr);
  EXPECT_EQ(editor->FindBar(10), nullptr);
  EXPECT_TRUE(FakeAreaHost::selectors.empty()) << "the preference file is not even opened";
}

TEST_F(LayoutTest, AStoredPackageThatDoesNotReadIsRebuiltWithOneLineInTheLog) {
  {
    auto editor = Editor();
    editor->LoadLayout(fName);
    VToolBar* main = editor->FindBar(10);
    editor->RemoveBar(main, true);
    editor->AddBar(main, kDockLeft, 0, 80, true);
    editor->SaveLayout(fName);
  }
  {
    // A record that says it is longer than the package.
    VMacResFile_mac prefs(Utf8ToPathText(FakeAreaHost::prefsPath), false);
    VHandle stored = prefs.GetNamedResource(kTypeLayoutPackage, "Editor", nullptr);
    ASSERT_NE(stored, nullptr);
    char* bytes = prefs.LockResource(stored);
    const uLONG huge = 0x7FFFFF;
    std::memcpy(bytes + VMemResFile::kHeaderSize + 40, &huge, 4);
    prefs.UnlockResource(stored);
    prefs.ChangedResource(stored);
    prefs.ReleaseResource(stored);
    prefs.Flush();
  }
  const size_t before = GetLayoutPackageLog().size();
  auto editor = Editor();
  editor->LoadLayout(fName);
  ASSERT_NE(editor->FindBar(10), nullptr);
  EXPECT_EQ(editor->FindBar(10)->GetDockSide(), kDockTop) << "the default layout";
  ASSERT_EQ(GetLayoutPackageLog().size(), before + 1);
  EXPECT_NE(GetLayoutPackageLog().back().find("Editor"), std::string::npos);
  EXPECT_EQ(StoredStamp("Editor"), 7) << "a sound package is stored again";
}

// ---- Menu tool bar

namespace {

// Shows no menu: records each one asked for and, for the first, slides onto a point of the
// screen as the mouse would while it is open.
class SlidingTracker : public win32::IMenuTracker {
 public:
  win32::UINT Track(win32::HMENU menu, win32::UINT, int x, int y, win32::IMenuOwner*) override {
    shown.push_back(menu);
    points.emplace_back(x, y);
    if (shown.size() == 1) switched = VMenuToolBar::RequestSwitchAt(slideX, slideY);
    return 0;
  }
  std::vector<win32::HMENU> shown;
  std::vector<std::pair<int, int>> points;
  sLONG slideX = 0, slideY = 0;
  bool switched = false;
};

}  // namespace

TEST_F(DockingTest, MenuToolBarOpensTheNextButtonsMenuWhenTheMouseSlidesOntoIt) {
  for (sWORD n : {1, 2}) {
    Record button;
    button.Long(0).Long(0).Long(0).Long(0).Long(0).Text(n == 1 ? "File" : "Edit", 32).Word(0).Word(0).Kind("HCOL").Word(0);
    File().Put(Code("XMBU"), n, button.Loaded(Code("XMBU")));
  }
  Record bar;
  bar.Byte(kDockTop).Byte(kVisible | 0x10).Long(0).Long(0).Text("Menus", 32).Text("", 32).Text("", 32).Word(2);
  bar.Kind("XMBU").Word(1).Kind("XMBU").Word(2);
  File().Put(Code("XMBA"), 20, bar.Loaded(Code("XMBA")));
  VDockView* dock = Dock();
  VComputingPainter measuring;
  auto* menus = new VMenuToolBar(dock, &measuring, &File(), 20);
  dock->LayoutBars();
  EXPECT_EQ(menus->GetKind(), kKindMenuToolBar);
  EXPECT_EQ(menus->GetWidth(), 400) << "at the top it spans the dock";
  VFrame* overflow = menus->GetOverflowButton();
  ASSERT_NE(overflow, nullptr);
  EXPECT_EQ(overflow->GetX() + overflow->GetWidth(), menus->GetWidth() - 4);
  EXPECT_EQ(overflow->GetY(), 3);
  const std::vector<VFrame*>& c = menus->GetChildren();
  ASSERT_EQ(c.size(), 4u) << "grip, two menu buttons, the overflow button";
  VFrame* file = c[1];
  VFrame* edit = c[2];
  ASSERT_EQ(file->GetKind(), kKindMenuButton);
  SlidingTracker tracker;
  edit->GetScreenPosition(tracker.slideX, tracker.slideY);
  tracker.slideX += 2, tracker.slideY += 2;
  win32::IMenuTracker* before = win32::GetMenuTracker();
  win32::SetMenuTracker(&tracker);
  VClic press(file->GetX() + 2, file->GetY() + 2);
  menus->DispatchClick(press);
  win32::SetMenuTracker(before);
  EXPECT_TRUE(tracker.switched);
  ASSERT_EQ(tracker.shown.size(), 2u) << "the first menu, then the one slid onto";
  // Each menu is made as it opens and freed once closed: the second may reuse the first's
  // address, so the two are told apart by the button they open under.
  sLONG fx = 0, fy = 0, ex = 0, ey = 0;
  file->GetScreenPosition(fx, fy);
  edit->GetScreenPosition(ex, ey);
  EXPECT_EQ(tracker.points[0].first, fx);
  EXPECT_EQ(tracker.points[1].first, ex);
  EXPECT_EQ(tracker.points[1].second, ey + edit->GetHeight() - 1) << "below the button at the top";
  EXPECT_EQ(VMenuToolBar::GetTracking(), nullptr);
  menus->SetDockSide(kDockLeft);
  EXPECT_FALSE(overflow->IsVisible()) << "at the left the overflow button is hidden";
}

// ---- The tool bars dialog

TEST_F(DockingTest, ToolbarsDialogMakesACheckListOnlyForItsArea) {
  VArrayBoolean flags(2);
  flags.FromBoolean(true, 1);
  VArrayString names;
  VStr<40> text;
  text.SetCString("Main", kCharSetAnsi);
  names.AppendString(text, false);
  text.SetCString("Align", kCharSetAnsi);
  names.AppendString(text, false);
  VToolbarsUserDialog dialog(&flags, &names);
  VStr<40> other;
  other.SetCString("vOther", kCharSetAnsi);
  EXPECT_EQ(dialog.CreateAreaView(other, nullptr), nullptr);
  VStr<40> area;
  area.SetCString("vCheckList", kCharSetAnsi);
  std::unique_ptr<VView> view(dialog.CreateAreaView(area, nullptr));
  auto* plugIn = dynamic_cast<VPlugIn*>(view.get());
  ASSERT_NE(plugIn, nullptr);
  EXPECT_EQ(plugIn->GetOwner(), &dialog) << "owned by the dialog";
  auto* scroller = dynamic_cast<VViewScroller*>(plugIn->GetContentView());
  ASSERT_NE(scroller, nullptr);
}

TEST_F(DockingTest, ToolbarsMessageWithoutADialogChangesNoBar) {
  Button(1, 40, 20);
  Bar(10, kDockTop, kVisible | kGrip, 0, 0, {{"XBUT", 1}});
  VDockView* dock = Dock();
  VToolBar* bar = MakeBar(dock, 10);
  dock->LayoutBars();
  EXPECT_TRUE(dock->Notify(bar, kCommandToolbarsDialog, nullptr));
  EXPECT_TRUE(bar->IsVisible()) << "no host to run the dialog: nothing confirmed";
}

// ---- The host of plug-in views in forms' areas

namespace {

// The port current while the last probe view was made.
vuzorere::GrafPtr gProbeMadeInPort = nullptr;

VPlugIn* NewProbeView(VAreaRecord& area) {
  vuzorere::GetPort(&gProbeMadeInPort);
  VStr<40> name;
  name.SetCString("vProbe", kCharSetAnsi);
  auto* view = new TestPlugIn(nullptr, name, &area);
  view->SetStandalone(false);
  return view;
}

// One call of the area command, as a form object makes it.
uint32_t Command(uint16_t what, int32_t& reference, const char* variable, void* block = nullptr, uint16_t* modifiers = nullptr,
                 uint32_t message = 0) {
  QzAreaCommandEvent event{};
  event.what = what;
  event.message = message;
  QzAreaCommandRect rect{20, 30, 60, 90};
  // Sized at once: growing a one-byte vector makes the optimiser warn of a copy out of bounds.
  const size_t length = std::strlen(variable);
  std::vector<uint8_t> name(length + 1, uint8_t(length));
  std::memcpy(name.data() + 1, variable, length);
  int32_t second = 0;
  void* parameters[7] = {&event, &rect, name.data(), &reference, &second, name.data(), block};
  VPlugInAreaHost::HandleAreaCommand(parameters);
  if (modifiers) *modifiers = event.modifiers;
  return event.message;
}

}  // namespace

TEST_F(DockingTest, AreaHostMakesTheRegisteredViewAndDrawsItIntoTheFormsOffscreen) {
  VPlugInAreaHost::RegisterClass("vProbe", &NewProbeView);
  int32_t unknown = 0;
  EXPECT_EQ(Command(QZ_AREA_CMD_INIT, unknown, "vNobody"), kAreaNotHandled) << "no class of that name";
  VAreaRecord none{};
  EXPECT_EQ(VPlugInAreaHost::MakeView("vNobody", none), nullptr);
  {
    VWindow window(static_cast<VFrame*>(nullptr), 5, false, false, false);
    vuzorere::ForgoHostWindow(window.GetToolboxWindow());
    vuzorere::GrafPtr before = nullptr, after = nullptr;
    vuzorere::GetPort(&before);
    std::unique_ptr<VPlugIn> made(VPlugInAreaHost::MakeView("vProbe", none, &window));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gProbeMadeInPort, &window.GetToolboxWindow()->port) << "made with the window's port current";
    vuzorere::GetPort(&after);
    EXPECT_EQ(after, before) << "the caller's port again";
  }
  EXPECT_EQ(VPlugInAreaHost::CountViews(), 0);
  int32_t reference = 0;
  Command(QZ_AREA_CMD_INIT, reference, "vProbe");
  ASSERT_NE(reference, 0) << "the area keeps the host's number";
  VPlugIn* view = VPlugInAreaHost::FindView(reference);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetLookKind(), -1) << "a form's area: the host's look";
  EXPECT_EQ(view->GetX(), 30);
  EXPECT_EQ(view->GetY(), 20);
  EXPECT_EQ(view->GetWidth(), 60);
  EXPECT_EQ(Command(QZ_AREA_CMD_AFTER_INIT, reference, "vProbe"), kAreaSelectable);
  std::vector<uint32_t> pixels(60 * 40, QZ_AREA_CMD_KEY_COLOUR);
  QzAreaCommandOffscreen offscreen{pixels.data(), 60, 20, 30, 60, 90};
  view->SetDrawsBackground(false);
  Command(QZ_AREA_CMD_DRAW, reference, "vProbe", &offscreen);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), QZ_AREA_CMD_KEY_COLOUR), 0) << "the whole area drawn";
  uint16_t modifiers = 0;
  Command(QZ_AREA_CMD_DRAG_PHASE, reference, "vProbe", nullptr, &modifiers);
  EXPECT_EQ(modifiers, 0) << "a drag without a record does nothing";
  Command(QZ_AREA_CMD_DEINIT, reference, "vProbe");
  EXPECT_EQ(VPlugInAreaHost::FindView(reference), nullptr);
  EXPECT_EQ(VPlugInAreaHost::CountViews(), 0);
  VPlugInAreaHost::UnregisterClass("vProbe");
}

TEST_F(DockingTest, AreaHostHandsAFormsDropToTheViewInARecordOfItsOwn) {
  StAreaHost host;
  struct StForget {
    ~StForget() { VEngine::SetEngineDelegate(nullptr); }
  } forget;
  VersionDelegate delegate(2304);
  VToolboxInitRecord init;
  init.entryPoint = &FakeAreaHost::Entry;
  VEngine engine(init, &delegate);
  VPlugInAreaHost::RegisterClass("vProbe", &NewProbeView);
  int32_t reference = 0;
  Command(QZ_AREA_CMD_INIT, reference, "vProbe");
  auto* view = static_cast<TestPlugIn*>(VPlugInAreaHost::FindView(reference));
  ASSERT_NE(view, nullptr);
  // The form's block is 16 bytes; the view reads its drop point 32 bytes on.
  const char text[] = "dropped";
  QzAreaCommandDrag drag{text, 7, 41, 52, 0};
  Command(QZ_AREA_CMD_DROP, reference, "vProbe", &drag);
  EXPECT_EQ(view->drops, 1);
  EXPECT_EQ(view->dropV, 41);
  EXPECT_EQ(view->dropH, 52);
  EXPECT_EQ(view->dropText, u"dropped") << "the view's drag carries the form's text";
  EXPECT_NE(view->messageData, nullptr);
  EXPECT_EQ(std::count(FakeAreaHost::selectors.begin(), FakeAreaHost::selectors.end(), -631), 0);
  // A drag the host handles is read from the host's scrap for it, named by its reference.
  drag.dragReference = 77;
  Command(QZ_AREA_CMD_DROP, reference, "vProbe", &drag);
  EXPECT_EQ(view->drops, 2);
  EXPECT_EQ(std::count(FakeAreaHost::selectors.begin(), FakeAreaHost::selectors.end(), -631), 1);
  EXPECT_EQ(FakeAreaHost::drags, std::vector<intptr_t>{77});
  EXPECT_EQ(view->dropText, u"") << "this host has no scrap for it: the form's text is not taken instead";
  // A block handed with another event is no drag record: the view must not read one from it.
  Command(QZ_AREA_CMD_IDLE, reference, "vProbe", &drag);
  EXPECT_EQ(view->messageData, nullptr) << "other events carry no drag";
  Command(QZ_AREA_CMD_DEINIT, reference, "vProbe");
  VPlugInAreaHost::UnregisterClass("vProbe");
}

// A form's press of the right button reaches the view as a click of that button; Control makes
// the toolbox's context click, as before.
TEST_F(DockingTest, AreaHostTellsTheViewWhichButtonAndModifierPressed) {
  StAreaHost host;
  VPlugInAreaHost::RegisterClass("vProbe", &NewProbeView);
  int32_t reference = 0;
  Command(QZ_AREA_CMD_INIT, reference, "vProbe");
  auto* view = static_cast<TestPlugIn*>(VPlugInAreaHost::FindView(reference));
  ASSERT_NE(view, nullptr);
  const auto press = [&](uint16_t what, uint16_t modifiers) {
    QzAreaCommandEvent event{};
    event.what = what;
    event.v = 30;
    event.h = 40;
    event.modifiers = modifiers;
    QzAreaCommandRect rect{20, 30, 60, 90};
    const uint8_t name[] = {6, 'v', 'P', 'r', 'o', 'b', 'e'};
    int32_t second = 0;
    void* parameters[7] = {&event, &rect, const_cast<uint8_t*>(name), &reference, &second, const_cast<uint8_t*>(name), nullptr};
    VPlugInAreaHost::HandleAreaCommand(parameters);
  };
  press(QZ_AREA_CMD_MOUSE_DOWN, QZ_AREA_CMD_MOD_RIGHT_BUTTON);
  press(QZ_AREA_CMD_MOUSE_UP, 0);
  press(QZ_AREA_CMD_MOUSE_DOWN, QZ_AREA_CMD_MOD_CONTROL);
  press(QZ_AREA_CMD_MOUSE_DOWN, 0);
  using Click = TestPlugIn::Click;
  EXPECT_EQ(view->clicks, (std::vector<Click>{{false, true, false}, {true, false, false}, {false, false, true},
                                              {false, false, false}}));
  Command(QZ_AREA_CMD_DEINIT, reference, "vProbe");
  VPlugInAreaHost::UnregisterClass("vProbe");
}

TEST_F(DockingTest, AreaHostAsksTheHostToRedrawWhatTheViewMadeInvalidUnderTheAreasReference) {
  StAreaHost host;
  VPlugInAreaHost::RegisterClass("vProbe", &NewProbeView);
  int32_t reference = 0;
  Command(QZ_AREA_CMD_INIT, reference, "vProbe");
  VPlugIn* view = VPlugInAreaHost::FindView(reference);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetAreaReference(), reference) << "the view names its area as the form knows it";
  std::vector<uint32_t> pixels(60 * 40, QZ_AREA_CMD_KEY_COLOUR);
  QzAreaCommandOffscreen offscreen{pixels.data(), 60, 20, 30, 60, 90};
  Command(QZ_AREA_CMD_DRAW, reference, "vProbe", &offscreen);
  FakeAreaHost::selectors.clear();
  FakeAreaHost::areas.clear();
  Command(QZ_AREA_CMD_IDLE, reference, "vProbe");
  EXPECT_EQ(std::count(FakeAreaHost::selectors.begin(), FakeAreaHost::selectors.end(), kHostRedrawArea), 0)
      << "drawn, nothing is invalid";
  // Made invalid between two events (a timer, a method): the next event tells the host.
  auto* probe = new Probe(view, 5, 6, 20, 10);
  probe->Invalidate(1);
  Command(QZ_AREA_CMD_IDLE, reference, "vProbe");
  ASSERT_EQ(std::count(FakeAreaHost::selectors.begin(), FakeAreaHost::selectors.end(), kHostRedrawArea), 1);
  EXPECT_EQ(FakeAreaHost::areas.back(), reference);
  Command(QZ_AREA_CMD_IDLE, reference, "vProbe");
  EXPECT_EQ(std::count(FakeAreaHost::selectors.begin(), FakeAreaHost::selectors.end(), kHostRedrawArea), 1)
      << "asked once";
  Command(QZ_AREA_CMD_DEINIT, reference, "vProbe");
  VPlugInAreaHost::UnregisterClass("vProbe");
}

namespace {

// A hosted view whose content is a text frame holding "ab", the caret between the two letters.
VFrameTextEdit* gNoteText = nullptr;

VPlugIn* NewNoteView(VAreaRecord& area) {
  VStr<40> name;
  name.SetCString("vNote", kCharSetAnsi);
  auto* view = new TestPlugIn(nullptr, name, &area);
  view->SetStandalone(false);
  gNoteText = new VFrameTextEdit(view, 0x200000 | 0x1 | 0x20000 | 0x40000, 2, 2, 50, 30);
  gNoteText->SetText(u"ab");
  gNoteText->SetSelection(1, 1);
  return view;
}

std::u16string NoteText() {
  std::u16string text;
  gNoteText->GetText(text);
  return text;
}

uint32_t Compose(int32_t reference, const char* text, int32_t caret) {
  QzAreaCommandComposition composition{text, int32_t(std::strlen(text)), caret};
  return Command(QZ_AREA_CMD_COMPOSITION, reference, "vNote", &composition);
}

}  // namespace

TEST_F(DockingTest, AreaHostShowsACompositionInTheFocusedTextFrameUntilItEnds) {
  StAreaHost host;
  VPlugInAreaHost::RegisterClass("vNote", &NewNoteView);
  int32_t reference = 0;
  Command(QZ_AREA_CMD_INIT, reference, "vNote");
  ASSERT_NE(VPlugInAreaHost::FindView(reference), nullptr);
  EXPECT_EQ(Compose(reference, "k", 1), kAreaNotHandled) << "no text frame has the focus";
  EXPECT_EQ(NoteText(), u"ab");
  gNoteText->TakeFocus();
  ASSERT_EQ(VPlugInAreaHost::FindView(reference)->GetFocusManager()->GetFocus(), gNoteText);
  FakeAreaHost::selectors.clear();
  EXPECT_NE(Compose(reference, "k", 1), kAreaNotHandled);
  EXPECT_EQ(NoteText(), u"akb");
  EXPECT_GE(std::count(FakeAreaHost::selectors.begin(), FakeAreaHost::selectors.end(), kHostRedrawArea), 1)
      << "the form draws the composition";
  // Each change replaces the provisional text; the caret is where the input method puts it.
  EXPECT_NE(Compose(reference, "\xE3\x81\x8B\xF0\x9F\x99\x82", 1), kAreaNotHandled);
  EXPECT_EQ(NoteText(), u"a\u304B\U0001F642b");
  sLONG start = 0, end = 0;
  gNoteText->GetSelection(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 2);
  // Ended: the provisional text goes, the selection is the one before; the result comes as keys.
  EXPECT_NE(Compose(reference, "", 0), kAreaNotHandled);
  EXPECT_EQ(NoteText(), u"ab");
  gNoteText->GetSelection(start, end);
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 1);
  // A key while composing ends the composition before the key acts.
  Compose(reference, "x", 1);
  QzAreaCommandEvent key{};
  int32_t second = 0;
  QzAreaCommandRect rect{20, 30, 60, 90};
  const uint8_t name[] = {5, 'v', 'N', 'o', 't', 'e'};
  key.what = QZ_AREA_CMD_KEY_DOWN;
  key.message = 'z' | 0x80000000u;
  void* parameters[7] = {&key, &rect, const_cast<uint8_t*>(name), &reference, &second, const_cast<uint8_t*>(name), nullptr};
  VPlugInAreaHost::HandleAreaCommand(parameters);
  EXPECT_EQ(NoteText(), u"azb");
  {
    std::vector<uint32_t> pixels(60 * 40, QZ_AREA_CMD_KEY_COLOUR);
    QzAreaCommandOffscreen offscreen{pixels.data(), 60, 20, 30, 60, 90};
    Command(QZ_AREA_CMD_DRAW, reference, "vNote", &offscreen);
    const auto dark = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFF) < 0x80 && p != QZ_AREA_CMD_KEY_COLOUR; });
    EXPECT_GT(dark, 10) << "the typed text drawn into the form's offscreen";
  }
  // The text's undo never brings the provisional text back.
  gNoteText->Undo();
  EXPECT_EQ(NoteText(), u"ab");
  gNoteText->Undo();
  EXPECT_EQ(NoteText(), u"ab");
  Command(QZ_AREA_CMD_DEINIT, reference, "vNote");
  gNoteText = nullptr;
  VPlugInAreaHost::UnregisterClass("vNote");
}

// ---- The tool bars' pop-up menus

namespace {

// Chooses the item of that text from the menu shown, as a user can: only when it is not greyed.
// Keeps the texts it showed.
class ChoosingTracker : public win32::IMenuTracker {
 public:
  explicit ChoosingTracker(std::string choice) : fChoice(std::move(choice)) {}
  win32::UINT Track(win32::HMENU menu, win32::UINT, int, int, win32::IMenuOwner*) override {
    win32::UINT chosen = 0;
    for (int i = 0; i < win32::GetMenuItemCount(menu); ++i) {
      texts.push_back(win32::GetMenuItemText(menu, win32::UINT(i)));
      win32::MENUITEMINFOA info;
      info.fMask = win32::MIIM_ID | win32::MIIM_STATE;
      if (texts.back() == fChoice && win32::GetMenuItemInfoA(menu, win32::UINT(i), true, &info) &&
          (info.fState & win32::MFS_GRAYED) != win32::MFS_GRAYED)
        chosen = info.wID;
    }
    return chosen;
  }
  std::vector<std::string> texts;

 private:
  std::string fChoice;
};

}  // namespace

TEST_F(DockingTest, GripMenuOfADockedBarHidesItAndOneWithoutAGripShowsNoMenu) {
  OpenToolboxResources();
  Button(1, 40, 20);
  Bar(10, kDockTop, kVisible | kGrip, 0, 0, {{"XBUT", 1}});
  Bar(11, kDockTop, kVisible, 0, 0, {{"XBUT", 1}});
  auto* plugIn = new VPlugIn(nullptr, VStr<40>(), nullptr);
  plugIn->SetParent(fWindow);
  plugIn->SetSize(400, 300, 0);
  for (sLONG n : {31, 32, 33}) plugIn->AddCommand(n, "bar");
  VToolBar* gripped = MakeBar(plugIn, 10);
  VToolBar* plain = MakeBar(plugIn, 11);
  plugIn->LayoutBars();
  ChoosingTracker tracker("Hide");
  win32::IMenuTracker* before = win32::GetMenuTracker();
  win32::SetMenuTracker(&tracker);
  VClic right(plain->GetWidth() - 2, 5);
  right.fRightButton = true;
  EXPECT_TRUE(plain->DispatchClick(right));
  EXPECT_TRUE(tracker.texts.empty()) << "no grip: no menu";
  VClic onGripped(gripped->GetWidth() - 2, 5);
  onGripped.fRightButton = true;
  // The menu has no command of its own: each item is as its command allows.
  plugIn->FindCommand(31)->SetEnabled(false, 1);
  VClic first = onGripped;
  gripped->DispatchClick(first);
  EXPECT_TRUE(gripped->IsVisible()) << "a disabled command's item cannot be chosen";
  plugIn->FindCommand(31)->SetEnabled(true, 1);
  tracker.texts.clear();
  gripped->DispatchClick(onGripped);
  win32::SetMenuTracker(before);
  EXPECT_EQ(tracker.texts, (std::vector<std::string>{"Hide", "Tool bars..."}));
  EXPECT_FALSE(gripped->IsVisible()) << "hidden from its menu";
  EXPECT_TRUE(plain->IsVisible());
  CloseToolboxResources();
}

// ---- What plug-in views ask of their host

namespace {

// The clock and the mouse as a test sets them.
class StillTracker : public VMouseTracker {
 public:
  StillTracker() { Install(this); }
  ~StillTracker() override { Install(nullptr); }
  StillTracker(const StillTracker&) = delete;
  StillTracker& operator=(const StillTracker&) = delete;
  bool IsButtonDown() override { return false; }
  void GetMouse(sLONG& x, sLONG& y) override { x = y = 0; }
  uLONG GetTicks() override { return ticks; }
  void Pass() override {}
  uLONG ticks = 100;
};

}  // namespace

TEST_F(DockingTest, RedrawAndReferenceRequestsReachTheHostWithTheAreasReference) {
  StAreaHost host;
  AreaCall call;
  call.event.what = kAreaInit;
  call.reference = 4242;
  VAreaRecord area = call.Record();
  vuzorere::SetPort(&fWindow->GetToolboxWindow()->port);
  TestPlugIn plugIn(nullptr, VStr<40>(), &area);
  EXPECT_EQ(plugIn.GetAreaReference(), 4242);
  EXPECT_EQ(plugIn.GetWindowFrame(), fWindow) << "the window of the current port";
  EXPECT_EQ(plugIn.GetX(), 20);
  EXPECT_EQ(plugIn.GetHeight(), 100);
  VRedrawNowParam redraw(1);
  VRect part(3, 4, 5, 6);
  redraw.SetRect(&part);
  FakeAreaHost::selectors.clear();
  plugIn.Notify(&plugIn, kMsgRedrawNow, &redraw);
  plugIn.Notify(&plugIn, -961, nullptr);
  plugIn.Notify(&plugIn, -996, nullptr);
  EXPECT_EQ(FakeAreaHost::selectors, (std::vector<sWORD>{kHostRedrawArea, kHostPassAreaReference, kHostSelectArea}));
  // In the handle field, where the host's area selectors look for it.
  EXPECT_EQ(FakeAreaHost::areas, (std::vector<intptr_t>{4242, 4242}));
  EXPECT_EQ(FakeAreaHost::atOnce, (std::vector<sLONG>{1}));
  plugIn.TakeFocus();
  FakeAreaHost::selectors.clear();
  plugIn.Notify(&plugIn, -996, nullptr);
  EXPECT_TRUE(FakeAreaHost::selectors.empty()) << "a focused area is not selected again";
}

TEST_F(DockingTest, APlugInInAWindowNotDrawnYetStillGivesAPainterThatMeasures) {
  // A window without a window server's: its port has no device until it is drawn into.
  auto window = std::make_unique<VWindow>(static_cast<VFrame*>(nullptr), 5, false, false, false);
  vuzorere::ForgoHostWindow(window->GetToolboxWindow());
  auto* port = &window->GetToolboxWindow()->port;
  ASSERT_EQ(vuzorere::GetPortDC(port), nullptr);
  vuzorere::SetPort(port);
  AreaCall call;
  call.event.what = kAreaInit;
  VAreaRecord area = call.Record();
  {
    TestPlugIn plugIn(nullptr, VStr<40>(), &area);
    ASSERT_EQ(plugIn.GetWindowFrame(), window.get());
    VPainter* painter = plugIn.GetPainter();
    ASSERT_NE(painter, nullptr) << "bars built with the layout measure their titles";
    VStr<31> title;
    title.SetCString("File", kCharSetMac);
    EXPECT_GT(painter->GetStringWidth(title), 0);
    EXPECT_GT(painter->GetLineHeight(), 0);
    EXPECT_EQ(plugIn.GetPainter(), nullptr) << "one user at a time";
    plugIn.ReleasePainter();
  }
  vuzorere::SetPort(&fWindow->GetToolboxWindow()->port);
}

TEST_F(DockingTest, APlugInOfANegativeKindDrawsIntoItsWindowOnceTheWindowHasADevice) {
  auto window = std::make_unique<VWindow>(static_cast<VFrame*>(nullptr), 5, false, false, false);
  vuzorere::ForgoHostWindow(window->GetToolboxWindow());
  auto* port = &window->GetToolboxWindow()->port;
  vuzorere::SetPort(port);
  AreaCall call;
  call.event.what = kAreaInit;
  call.event.when = 0xFFFE;  // kind -2: its painter is kept between uses
  VAreaRecord area = call.Record();
  nexa::VDrawSurface* surface = nexa::VDrawSurface::Create(240, 120);
  ASSERT_NE(surface, nullptr);
  {
    TestPlugIn plugIn(nullptr, VStr<40>(), &area);
    ASSERT_NE(plugIn.GetPainter(), nullptr) << "the stand-in before the window is drawn";
    plugIn.ReleasePainter();
    ASSERT_EQ(vuzorere::OpenPortOnSurface(port, surface), 0);
    VPainter* painter = plugIn.GetPainter();
    ASSERT_NE(painter, nullptr);
    painter->SetBackRGB3(255, 0, 0);
    painter->EraseRect(0, 0, 10, 10);
    plugIn.ReleasePainter();
  }
  // The view sits at (20, 10) of the window.
  const auto* row = reinterpret_cast<const uint32_t*>(surface->GetPixels() + 12 * size_t(surface->GetStride()));
  EXPECT_EQ(row[22] & 0x00FFFFFFu, 0x00FF0000u) << "the drawing reaches the window's device";
  vuzorere::ForgetPortDevice(port);
  surface->Release();
  vuzorere::SetPort(&fWindow->GetToolboxWindow()->port);
}

TEST_F(DockingTest, PendingInvalidationsReachTheWindowAtTheFirstIdleTwoTicksOn) {
  StillTracker clock;
  AreaCall call;
  call.event.what = kAreaInit;
  VAreaRecord area = call.Record();
  vuzorere::SetPort(&fWindow->GetToolboxWindow()->port);
  TestPlugIn plugIn(nullptr, VStr<40>(), &area);
  auto* native = static_cast<vuzorere::NativeWindow*>(fWindow->GetNativeWindow());
  ASSERT_NE(native, nullptr);
  vuzorere::ValidateNative(native, nullptr);
  plugIn.InvalidateLaterRect(VRect(40, 30, 10, 10));
  EXPECT_EQ(plugIn.GetFlushDeadline(), 102u);
  EXPECT_TRUE(native->update.IsEmpty()) << "batched";
  clock.ticks = 101;
  Send(plugIn, kAreaIdle);
  EXPECT_TRUE(native->update.IsEmpty()) << "not yet";
  clock.ticks = 102;
  Send(plugIn, kAreaIdle);
  EXPECT_FALSE(native->update.IsEmpty());
  EXPECT_EQ(native->update.left, 40);
  EXPECT_EQ(native->update.top, 30);
  EXPECT_EQ(plugIn.GetFlushDeadline(), 0u);
  EXPECT_TRUE(plugIn.GetPendingRegion().IsEmpty());
}

TEST_F(DockingTest, AHostedTextFrameMovesItsCaretForKeysThatTypeNothing) {
  StAreaHost host;
  VPlugInAreaHost::RegisterClass("vNote", &NewNoteView);
  int32_t reference = 0;
  Command(QZ_AREA_CMD_INIT, reference, "vNote");
  ASSERT_NE(VPlugInAreaHost::FindView(reference), nullptr);
  gNoteText->TakeFocus();
  gNoteText->SetSelection(2, 2);
  constexpr uint32_t kMarked = 0x80000000u;
  // As the form's area sends them, the character byte marked: Left, F5 (the function-key
  // character, the key above it), then a typed "x".
  static const uint32_t kKeys[] = {kMarked | 28u, kMarked | (116u << 8) | 16u, kMarked | 'x'};
  for (const uint32_t message : kKeys) Command(QZ_AREA_CMD_KEY_DOWN, reference, "vNote", nullptr, nullptr, message);
  EXPECT_EQ(NoteText(), u"axb") << "Left moved the caret; F5 typed nothing";
  Command(QZ_AREA_CMD_DEINIT, reference, "vNote");
  VPlugInAreaHost::UnregisterClass("vNote");
}
