#include <string>
#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fundus/VLong.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

// Writes down the commands chosen.
class Commands : public IMenuDelegate {
 public:
  void DoMenuItemChosen(VMenuItem* item) override { chosen.push_back(item->GetCommandID().ToUTF8()); }
  void DoMenuWillShow(VMenu* menu) override { shown.push_back(menu->GetTitle().ToUTF8()); }
  std::vector<std::string> chosen, shown;
};

// A window at 100,100 with a menu bar: File (Open, Save disabled, a separator, Recent with a.txt
// and b.txt, Quit ctrl+Q) and Edit (Copy ctrl+C, Paste). While a menu is open, the user's next
// action is played each time the loop has nothing to do.
class MenuTest : public HeadlessWindowsTest {
 protected:
  void SetUp() override {
    fWindow = VWindow::Create(EWindowKind::Document, VRect(100, 100, 400, 300), VString("Menus"));
    fBar = VRefPtr<VMenuBar>::Adopt(new VMenuBar(400));
    fBar->SetDelegate(&fCommands);
    VRefPtr<VMenu> file = VRefPtr<VMenu>::Adopt(new VMenu(VString("File")));
    file->AppendItem(VString("Open"), VString("open"));
    file->AppendItem(VString("Save"), VString("save"))->SetEnabled(false);
    file->AppendSeparator();
    VRefPtr<VMenu> recent = VRefPtr<VMenu>::Adopt(new VMenu(VString("Recent")));
    recent->AppendItem(VString("a.txt"), VString("recent1"));
    recent->AppendItem(VString("b.txt"), VString("recent2"));
    file->AppendSubMenu(VString("Recent"), recent.Get());
    file->AppendItem(VString("Quit"), VString("quit"))->SetShortcut(kKeyA + ('Q' - 'A'), kWSModControl);
    VRefPtr<VMenu> edit = VRefPtr<VMenu>::Adopt(new VMenu(VString("Edit")));
    edit->AppendItem(VString("Copy"), VString("copy"))->SetShortcut(kKeyA + ('C' - 'A'), kWSModControl);
    edit->AppendItem(VString("Paste"), VString("paste"), &fCommands);
    fBar->AppendMenu(file.Get());
    fBar->AppendMenu(edit.Get());
    fWindow.GetContentView()->AddChild(fBar.Get());
    fWindow.Show();
    PumpUntilIdle();
  }

  // Where a title of the bar is, in the window.
  VPoint TitleCenter(sLONG index) { return fBar->GetTitleBounds(index).GetCenter(); }
  void ClickTitle(sLONG index) {
    const VPoint p = TitleCenter(index);
    Click(fWindow, sLONG(p.GetX()), sLONG(p.GetY()));
  }
  // An item of an open level, by title: its window and its centre there.
  bool FindItem(sLONG level, const char* title, WindowID& window, sLONG& x, sLONG& y) {
    VMenuTracker* tracker = VMenuTracker::GetCurrent();
    if (!tracker || level >= tracker->CountLevels()) return false;
    const sLONG index = tracker->GetMenu(level)->FindItemByTitle(VString(title));
    const VRect r = tracker->GetItemBounds(level, index);
    if (r.IsEmpty()) return false;
    window = tracker->GetWindow(level).GetNativeWindow();
    x = sLONG(r.GetX() + 10);
    y = sLONG(r.GetY() + r.GetHeight() / 2);
    return true;
  }
  void Then(std::function<void()> action) { fUser.Then(std::move(action)); }
  // The mouse goes over the item, and clicks it when asked.
  void ThenReachItem(sLONG level, const char* title, bool click) {
    Then([=, this] {
      WindowID w = 0;
      sLONG x = 0, y = 0;
      ASSERT_TRUE(FindItem(level, title, w, x, y)) << title;
      if (click)
        fServer.InjectClick(w, x, y);
      else
        fServer.InjectMouseMove(w, x, y);
    });
  }
  void ThenClickItem(sLONG level, const char* title) { ThenReachItem(level, title, true); }
  void ThenHoverItem(sLONG level, const char* title) { ThenReachItem(level, title, false); }
  void ThenKey(uLONG key) {
    Then([=, this] { fServer.InjectKey(key, 0); });
  }
  // What is open now, one line a level: the menu's title and the item lit.
  std::string OpenLevels() {
    VMenuTracker* tracker = VMenuTracker::GetCurrent();
    std::string out;
    for (sLONG l = 0; tracker && l < tracker->CountLevels(); ++l) {
      const VMenuItem* lit = tracker->GetMenu(l)->GetItem(tracker->GetHighlighted(l));
      out += tracker->GetMenu(l)->GetTitle().ToUTF8() + ":" + (lit ? lit->GetTitle().ToUTF8() : "-") + " ";
    }
    return out;
  }
  void ThenRecord(std::vector<std::string>& into) {
    Then([this, &into] { into.push_back(OpenLevels()); });
  }
  size_t CountWindows() {
    std::vector<VWindow> windows;
    VWindowMgr::Get()->GetWindows(windows);
    return windows.size();
  }

  QueuedUserActions fUser;
  Commands fCommands;
  VWindow fWindow;
  VRefPtr<VMenuBar> fBar;
};

TEST_F(MenuTest, AClickOnATitleOpensItsMenuBelowAndAClickOnAnItemChoosesIt) {
  VRect menuBounds;
  VColor titleColor;
  Then([&] {
    VMenuTracker* tracker = VMenuTracker::GetCurrent();
    ASSERT_NE(tracker, nullptr);
    menuBounds = tracker->GetWindow(0).GetBounds();
    titleColor = fWindow.GetBackSurface()->GetPixelColor(sLONG(TitleCenter(0).GetX()) - 12, 4);
  });
  ThenClickItem(0, "Open");
  ClickTitle(0);
  EXPECT_EQ(fCommands.chosen, std::vector<std::string>{"open"});
  EXPECT_EQ(menuBounds.GetX(), 100 + fBar->GetTitleBounds(0).GetX());
  EXPECT_EQ(menuBounds.GetY(), 100 + VMenuBar::kHeight);
  EXPECT_EQ(titleColor, VColor(51, 120, 214)) << "the open menu's title is lit";
  EXPECT_EQ(VMenuTracker::GetCurrent(), nullptr);
  EXPECT_EQ(CountWindows(), 1u) << "the menu's window is gone";
  EXPECT_EQ(fBar->GetOpenMenu(), -1);
  EXPECT_PIXEL(*fWindow.GetBackSurface(), sLONG(TitleCenter(0).GetX()) - 12, 4, VColor(240, 240, 240));
  EXPECT_EQ(VApplication::GetEventDispatcher(), nullptr);
}

TEST_F(MenuTest, DisabledItemsAndSeparatorsAreNotChosenAndEscapeDismisses) {
  std::vector<std::string> seen;
  ThenClickItem(0, "Save");
  ThenRecord(seen);
  Then([this] {
    // The separator: between Save and Recent.
    VMenuTracker* tracker = VMenuTracker::GetCurrent();
    const VRect r = tracker->GetItemBounds(0, 2);
    EXPECT_EQ(r.GetHeight(), VMenuTracker::kSeparatorHeight);
    fServer.InjectClick(tracker->GetWindow(0).GetNativeWindow(), sLONG(r.GetX() + 10), sLONG(r.GetY() + 4));
  });
  ThenRecord(seen);
  ThenKey(kKeyEscape);
  ClickTitle(0);
  EXPECT_TRUE(fCommands.chosen.empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"File:- ", "File:- "}));
  EXPECT_EQ(CountWindows(), 1u);
}

TEST_F(MenuTest, HoveringASubMenuOpensItBesideItsItem) {
  VRect parent, child;
  ThenHoverItem(0, "Recent");
  Then([&] {
    VMenuTracker* tracker = VMenuTracker::GetCurrent();
    ASSERT_EQ(tracker->CountLevels(), 2);
    parent = tracker->GetWindow(0).GetBounds();
    child = tracker->GetWindow(1).GetBounds();
  });
  ThenHoverItem(0, "Open");  // back on the parent closes it
  ThenHoverItem(0, "Recent");
  ThenClickItem(1, "b.txt");
  ClickTitle(0);
  EXPECT_EQ(fCommands.chosen, std::vector<std::string>{"recent2"});
  EXPECT_EQ(child.GetX(), parent.GetRight() - 2);
  EXPECT_EQ(child.GetY(), parent.GetY() + 2 * VMenuTracker::kItemHeight + VMenuTracker::kSeparatorHeight);
  EXPECT_EQ(CountWindows(), 1u);
}

TEST_F(MenuTest, KeysWalkTheItemsAndTheMenus) {
  std::vector<std::string> seen;
  ThenKey(kKeyDown);
  ThenRecord(seen);
  ThenKey(kKeyDown);  // over the disabled item and the separator
  ThenRecord(seen);
  ThenKey(kKeyRight);
  ThenRecord(seen);
  ThenKey(kKeyLeft);
  ThenRecord(seen);
  ThenKey(kKeyUp);
  ThenKey(kKeyUp);  // wraps to the last
  ThenRecord(seen);
  ThenKey(kKeyRight);  // no sub-menu: the next menu of the bar
  ThenRecord(seen);
  Then([this] { fServer.InjectText("p"); });  // the first item starting with that letter
  ThenRecord(seen);
  ThenKey(kKeyReturn);
  ClickTitle(0);
  EXPECT_EQ(seen, (std::vector<std::string>{"File:Open ", "File:Recent ", "File:Recent Recent:a.txt ", "File:Recent ",
                                            "File:Quit ", "Edit:Copy ", "Edit:Paste "}));
  EXPECT_EQ(fCommands.chosen, std::vector<std::string>{"paste"});
  EXPECT_EQ(fCommands.shown, std::vector<std::string>{"Edit"}) << "the owner of an item hears the menu open";
}

TEST_F(MenuTest, APressOutsideDismissesAndMovingToAnotherTitleSwitches) {
  std::vector<std::string> seen;
  Then([this] {
    const VPoint p = TitleCenter(1);
    fServer.InjectMouseMove(fWindow.GetNativeWindow(), sLONG(p.GetX()), sLONG(p.GetY()));
  });
  ThenRecord(seen);
  Then([this] { fServer.InjectClick(fWindow.GetNativeWindow(), 380, 280); });
  ClickTitle(0);
  EXPECT_EQ(seen, std::vector<std::string>{"Edit:- "});
  EXPECT_TRUE(fCommands.chosen.empty());
  EXPECT_EQ(CountWindows(), 1u);
  EXPECT_EQ(fBar->GetOpenMenu(), -1);
}

TEST_F(MenuTest, PressDragAndReleaseChooses) {
  const VPoint p = TitleCenter(1);
  Then([this] {
    WindowID w = 0;
    sLONG x = 0, y = 0;
    ASSERT_TRUE(FindItem(0, "Copy", w, x, y));
    fServer.InjectMouseMove(w, x, y);
    fServer.InjectMouseButton(w, x, y, kWSButtonLeft, false, 0);
  });
  fServer.InjectMouseButton(fWindow.GetNativeWindow(), sLONG(p.GetX()), sLONG(p.GetY()), kWSButtonLeft, true, 0);
  PumpUntilIdle();
  EXPECT_EQ(fCommands.chosen, std::vector<std::string>{"copy"});
}

// Typed into the window, a shortcut of its bar chooses the item; a hidden bar takes none.
TEST_F(MenuTest, TheWindowsKeysReachTheShortcutsOfItsVisibleBar) {
  fServer.InjectKey(kKeyA + ('Q' - 'A'), kWSModControl);
  PumpUntilIdle();
  EXPECT_EQ(fCommands.chosen, std::vector<std::string>{"quit"});
  fBar->SetVisible(false);
  fServer.InjectKey(kKeyA + ('Q' - 'A'), kWSModControl);
  PumpUntilIdle();
  EXPECT_EQ(fCommands.chosen.size(), 1u);
}

TEST_F(MenuTest, ShortcutsChooseEnabledItems) {
  auto key = [](uLONG code, uLONG mods) {
    return VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, code, VString(), mods));
  };
  EXPECT_TRUE(fBar->DoShortcut(key(kKeyA + ('C' - 'A'), kWSModControl).Get()));
  EXPECT_FALSE(fBar->DoShortcut(key(kKeyA + ('C' - 'A'), 0).Get())) << "no command modifier";
  fBar->GetMenu(1)->EnableCommand(VString("copy"), false);
  EXPECT_FALSE(fBar->DoShortcut(key(kKeyA + ('C' - 'A'), kWSModControl).Get()));
  EXPECT_EQ(fCommands.chosen, std::vector<std::string>{"copy"});
}

TEST_F(MenuTest, TheOpenMenuLooksAsItShould) {
  Then([this] {
    VMenuTracker* tracker = VMenuTracker::GetCurrent();
    tracker->GetMenu(0)->CheckCommand(VString("open"), true);
    fServer.InjectKey(kKeyDown, 0);
  });
  Then([] {
    VWindow menu = VMenuTracker::GetCurrent()->GetWindow(0);
    ExpectMatchesGolden(*menu.GetBackSurface(), QZ_TEST_DATA_DIR, "menu_file", 40, 20);
  });
  ThenKey(kKeyEscape);
  ClickTitle(0);
}

TEST_F(MenuTest, AMenuIsKeptOnTheScreen) {
  VRefPtr<VMenu> menu = VRefPtr<VMenu>::Adopt(new VMenu(VString("Edge")));
  for (int i = 0; i < 5; ++i) menu->AppendItem(VString("Item"), VString("item"));
  VRect bounds;
  Then([&] { bounds = VMenuTracker::GetCurrent()->GetWindow(0).GetBounds(); });
  ThenKey(kKeyEscape);
  std::vector<VRect> screens;
  fServer.GetScreenBounds(screens);
  const VRect screen = screens.front();
  EXPECT_FALSE(menu->TrackPopup(VPoint(screen.GetRight() - 5, screen.GetBottom() - 5), fWindow.GetNativeWindow()));
  EXPECT_EQ(bounds.GetRight(), screen.GetRight());
  EXPECT_EQ(bounds.GetBottom(), screen.GetBottom());
}

TEST_F(MenuTest, AContextualMenuShowsItsTaggedAndKeptItemsAndAnswersTheCommand) {
  VContextualMenu::RegisterDefinition(VString("CMTest"), [] {
    VMenu* m = new VMenu(VString("CMTest"));
    m->AppendItem(VString("Cut"), VString("cut"));
    m->AppendItem(VString("Write"), VString("write"))->SetTag(VString("writable"));
    m->AppendItem(VString("Delete"), VString("delete"));
    m->AppendItem(VString("Insert"), VString("insert"));
    return m;
  });
  std::vector<std::string> seen;
  auto titles = [&] {
    VMenuTracker* tracker = VMenuTracker::GetCurrent();
    std::string out;
    for (sLONG i = 0; i < tracker->GetMenu(0)->CountItems(); ++i)
      if (!tracker->GetItemBounds(0, i).IsEmpty()) out += tracker->GetMenu(0)->GetItem(i)->GetTitle().ToUTF8() + " ";
    seen.push_back(out);
  };
  {
    VRefPtr<VContextualMenu> cm = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(VString("CMTest")));
    cm->ExcludeCommand(VString("delete"));
    VRefPtr<VMenu> commands = VRefPtr<VMenu>::Adopt(new VMenu(VString("commands")));
    commands->AppendItem(VString("ABS"), VString("cmd"))->SetValue(VLong(24));
    EXPECT_TRUE(cm->AttachSubMenu(VString("insert"), commands.Get()));
    EXPECT_FALSE(cm->AttachSubMenu(VString("nothing"), commands.Get()));
    Then(titles);
    ThenHoverItem(0, "Insert");
    ThenClickItem(1, "ABS");
    VRefPtr<VMouseEvent> at = VRefPtr<VMouseEvent>::Adopt(
        VMouseEvent::Create(kEventMouseDown, VPoint(50, 60), VMouseEvent::kRightButton, 0, 1, fWindow.GetNativeWindow()));
    VRect where;
    fUser.First([&] { where = VMenuTracker::GetCurrent()->GetWindow(0).GetBounds(); });
    EXPECT_TRUE(cm->ShowAtEvent(fWindow, at.Get()));
    EXPECT_EQ(cm->GetChosenCommandID().ToUTF8(), "cmd");
    ASSERT_NE(cm->GetChosenItem()->GetValue(), nullptr);
    EXPECT_EQ(where.GetTopLeft(), VPoint(150, 160));
  }
  {
    VRefPtr<VContextualMenu> cm = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(VString("CMTest")));
    cm->AddTag(VString("writable"));
    Then(titles);
    Then([this] { fServer.InjectClick(fWindow.GetNativeWindow(), 390, 290); });  // outside: nothing
    EXPECT_FALSE(cm->Show(fWindow, VPoint(10, 10)));
    EXPECT_TRUE(cm->GetChosenCommandID().IsEmpty());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Cut Insert ", "Cut Write Delete Insert "}));
  VRefPtr<VContextualMenu> none = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(VString("NoSuchMenu")));
  EXPECT_EQ(none->GetMenu()->CountItems(), 0);
  VContextualMenu::UnregisterDefinition(VString("CMTest"));
}

}  // namespace
}  // namespace nexa
