#include <string>
#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VDropDown.h"
#include "platform/fenestra/VToolTipsManager.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

// Writes down what the list tells.
class Listener : public IDropDownListener {
 public:
  explicit Listener(VWindow window) : fWindow(window) {}
  void DropDownClosed() override { heard.push_back("closed"); }
  void DropDownItemSelected(sLONG index) override { heard.push_back("chose " + std::to_string(index)); }
  void GetDropDownWindow(VWindow& out) override { out = fWindow; }
  std::vector<std::string> heard;

 private:
  VWindow fWindow;
};

std::vector<VString> Items(int count) {
  std::vector<VString> items;
  const char* names[] = {"Apple", "Banana", "Cherry", "Date", "Elder", "Fig"};
  for (int i = 0; i < count; ++i) items.push_back(VString((std::string(names[i % 6]) + std::to_string(i)).c_str()));
  return items;
}

// A window at 100,100; the box of a list at 20,30 in it, 120 wide and 20 high.
class DropDownTest : public HeadlessWindowsTest {
 protected:
  void SetUp() override { fWindow = OpenWindow(VRect(100, 100, 400, 300), "Form"); }
  std::unique_ptr<VDropDown> Make(int count, const char* current = "") {
    return std::make_unique<VDropDown>(&fListener, Items(count), VString(current), VRect(120, 130, 120, 20), true, true);
  }
  // Clicks the item, as shown, in the list window.
  void ClickItem(VDropDown& list, sLONG index) {
    const VRect r = list.GetItemBounds(index);
    ASSERT_FALSE(r.IsEmpty());
    Click(list.GetWindow(), sLONG(r.GetX() + 10), sLONG(r.GetY() + 5));
  }
  size_t CountWindows() {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    return windows.size();
  }
  VWindow fWindow;
  Listener fListener{VWindow()};
};

TEST_F(DropDownTest, ItDropsBelowItsBoxAndAClickChoosesAnItem) {
  auto list = Make(4, "Cherry2");
  EXPECT_EQ(list->GetCurrentIndex(), 2);
  ASSERT_TRUE(list->Show(VPoint(), list->GetCurrentIndex()));
  PumpUntilIdle();
  EXPECT_TRUE(list->IsDropped());
  EXPECT_EQ(list->GetWindow().GetBounds(), VRect(120, 150, 120, 4 * VDropDown::kRowHeight + 2));
  EXPECT_PIXEL(*list->GetWindow().GetBackSurface(), 100, sLONG(2 * VDropDown::kRowHeight + 5), VColor(51, 120, 214));
  EXPECT_FALSE(list->Show(VPoint(), 0)) << "already dropped";
  ClickItem(*list, 1);
  EXPECT_EQ(fListener.heard, std::vector<std::string>{"chose 1"});
  EXPECT_FALSE(list->IsDropped());
  EXPECT_EQ(list->GetCurrentIndex(), 1);
  EXPECT_EQ(CountWindows(), 1u);
  EXPECT_EQ(VApplication::GetEventDispatcher(), nullptr);
}

TEST_F(DropDownTest, KeysMoveAndChooseAndEscapeOrAPressOutsideCloses) {
  auto list = Make(30);
  ASSERT_TRUE(list->Show(VPoint(), -1));
  PumpUntilIdle();
  auto key = [&](uLONG code, const char* text = "") {
    VRefPtr<VKeyEvent> e = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, code, VString(text), 0));
    return list->HandleKey(e.Get());
  };
  EXPECT_TRUE(key(kKeyDown));
  EXPECT_EQ(list->GetCurrentIndex(), 0);
  EXPECT_TRUE(key(kKeyEnd));
  EXPECT_EQ(list->GetCurrentIndex(), 29);
  EXPECT_EQ(list->GetFirstVisible(), 30 - VDropDown::kMaxVisibleRows) << "the current item is kept in view";
  EXPECT_TRUE(key(kKeyPageUp));
  EXPECT_EQ(list->GetCurrentIndex(), 29 - (VDropDown::kMaxVisibleRows - 1));
  EXPECT_TRUE(key(0, "c"));
  EXPECT_EQ(list->GetFirstVisible() <= list->GetCurrentIndex(), true);
  EXPECT_EQ(Items(30)[size_t(list->GetCurrentIndex())].ToUTF8()[0], 'C');
  EXPECT_FALSE(key(kKeyTab)) << "keys it does not use are the owner's";
  // Keys typed at the window reach it first.
  fServer.InjectKey(kKeyHome, 0);
  PumpUntilIdle();
  EXPECT_EQ(list->GetCurrentIndex(), 0);
  fServer.InjectKey(kKeyReturn, 0);
  PumpUntilIdle();
  EXPECT_EQ(fListener.heard, std::vector<std::string>{"chose 0"});

  ASSERT_TRUE(list->Show(VPoint(), 3));
  PumpUntilIdle();
  EXPECT_TRUE(key(kKeyEscape));
  EXPECT_FALSE(list->IsDropped());
  ASSERT_TRUE(list->Show(VPoint(), 3));
  PumpUntilIdle();
  Click(fWindow, 350, 250);
  EXPECT_FALSE(list->IsDropped());
  EXPECT_EQ(fListener.heard, (std::vector<std::string>{"chose 0", "closed", "closed"}));
  EXPECT_EQ(CountWindows(), 1u);
}

TEST_F(DropDownTest, TheWheelScrollsALongListAndTheScreenEndSendsItAbove) {
  auto list = std::make_unique<VDropDown>(&fListener, Items(40), VString(), VRect(120, 700, 120, 20), true, true);
  std::vector<VRect> screens;
  fServer.GetScreenBounds(screens);
  list->SetBounds(VRect(120, screens.front().GetBottom() - 30, 120, 20));
  ASSERT_TRUE(list->Show(VPoint(), -1));
  PumpUntilIdle();
  const VRect bounds = list->GetWindow().GetBounds();
  EXPECT_EQ(bounds.GetBottom(), screens.front().GetBottom() - 30) << "above the box";
  fServer.InjectWheel(list->GetWindow().GetNativeWindow(), 20, 20, 2);
  PumpUntilIdle();
  EXPECT_EQ(list->GetFirstVisible(), 6);
  EXPECT_TRUE(list->GetItemBounds(0).IsEmpty());
  ClickItem(*list, 7);
  EXPECT_EQ(fListener.heard, std::vector<std::string>{"chose 7"});
  // Replaced items: the current one past the end goes.
  list->SetValueList(Items(3));
  EXPECT_EQ(list->GetCurrentIndex(), -1);
  list->SetCurrentValue(VString("Banana1"));
  EXPECT_EQ(list->GetCurrentIndex(), 1);
  // An empty list does not show.
  list->SetValueList({});
  EXPECT_FALSE(list->Show(VPoint(), 0));
}

TEST_F(DropDownTest, ItClosesWhenItsWindowGoesBehindAnother) {
  Listener owned(fWindow);
  VDropDown list(&owned, Items(3), VString(), VRect(120, 130, 120, 20), true, false);
  ASSERT_TRUE(list.Show(VPoint(), 0));
  PumpUntilIdle();
  list.ProcessIdle();
  EXPECT_TRUE(list.IsDropped());
  OpenWindow(VRect(300, 300, 100, 100), "Other");
  list.ProcessIdle();
  EXPECT_FALSE(list.IsDropped());
  EXPECT_EQ(owned.heard, std::vector<std::string>{"closed"});
}

class ToolTipTest : public HeadlessWindowsTest {
 protected:
  void SetUp() override { fWindow = OpenWindow(VRect(100, 100, 400, 300), "Form"); }
  void MoveTo(sLONG x, sLONG y) {
    fServer.InjectMouseMove(fWindow.GetNativeWindow(), x, y);
    PumpUntilIdle();
  }
  VWindow fWindow;
};

TEST_F(ToolTipTest, ATipShowsBelowTheMouseAndClosesWhenTheMouseLeavesItsArea) {
  MoveTo(50, 60);
  VToolTipsManager::CreateTip(fWindow, VString("name: bOK\ntop: 10"), VRect(40, 50, 30, 30), true, 0, 0);
  PumpUntilIdle();
  ASSERT_TRUE(VToolTipsManager::IsTipShown());
  const VRect tip = VToolTipsManager::GetTipWindow().GetBounds();
  EXPECT_EQ(tip.GetTopLeft(), VPoint(150, 160 + VToolTipsManager::kOffsetBelowMouse));
  EXPECT_GT(tip.GetHeight(), 2 * 15) << "two lines";
  EXPECT_PIXEL(*VToolTipsManager::GetTipWindow().GetBackSurface(), 2, 2, VColor(255, 255, 225));
  MoveTo(60, 70);
  EXPECT_TRUE(VToolTipsManager::IsTipShown()) << "still in the area";
  MoveTo(90, 70);
  EXPECT_FALSE(VToolTipsManager::IsTipShown());
  // At a point; a key closes it; so does time.
  VToolTipsManager::CreateTip(fWindow, VString("at a point"), VRect(0, 0, 400, 300), false, 10, 20);
  EXPECT_EQ(VToolTipsManager::GetTipWindow().GetBounds().GetTopLeft(), VPoint(110, 120));
  fServer.InjectKey(kKeyA, 0);
  PumpUntilIdle();
  EXPECT_FALSE(VToolTipsManager::IsTipShown());
  VToolTipsManager::CreateTipWithGlobalCoords(fWindow, VString("timed"), VRect(0, 0, 2000, 2000), false, 5, 5);
  fClock.AdvanceMilliseconds(VToolTipsManager::kAutoCloseMs - 1);
  PumpUntilIdle();
  EXPECT_TRUE(VToolTipsManager::IsTipShown());
  fClock.AdvanceMilliseconds(1);
  VApplication::ProcessWindowEvents(0);
  EXPECT_FALSE(VToolTipsManager::IsTipShown());
  // A new tip replaces the one shown; an empty text shows none.
  VToolTipsManager::CreateTip(fWindow, VString("one"), VRect(0, 0, 400, 300), true, 0, 0);
  VToolTipsManager::CreateTip(fWindow, VString("two"), VRect(0, 0, 400, 300), true, 0, 0);
  EXPECT_EQ(VToolTipsManager::GetTipText().ToUTF8(), "two");
  PumpUntilIdle();
  std::vector<VWindow> windows;
  VWindowMgr::Get()->GetWindows(windows);
  EXPECT_EQ(windows.size(), 2u);
  VToolTipsManager::CreateTip(fWindow, VString(), VRect(0, 0, 400, 300), true, 0, 0);
  EXPECT_FALSE(VToolTipsManager::IsTipShown());
}

TEST_F(ToolTipTest, ATipNearTheScreenEdgeStaysOnIt) {
  std::vector<VRect> screens;
  fServer.GetScreenBounds(screens);
  const VRect screen = screens.front();
  VToolTipsManager::CreateTipWithGlobalCoords(fWindow, VString("a tip with some length to it"), screen, false,
                                              sLONG(screen.GetRight() - 3), sLONG(screen.GetBottom() - 3));
  const VRect tip = VToolTipsManager::GetTipWindow().GetBounds();
  EXPECT_LE(tip.GetRight(), screen.GetRight());
  EXPECT_LE(tip.GetBottom(), screen.GetBottom());
  VToolTipsManager::CloseTip();
}

}  // namespace
}  // namespace nexa
