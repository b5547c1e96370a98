// The legacy menus over the native menu layer: identifiers, columns, item sizes and marks, menu
// resources, the self-drawn grids tracked through the pop-up's idle rounds, and menu bars on the
// main window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VCustomMenu.h"
#include "legacy/toolbox/menus/VFontMenu.h"
#include "legacy/toolbox/menus/VMenuBar.h"
#include "legacy/toolbox/menus/VMenuItem.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/tests/StoredResourceBytes.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "legacy/toolbox/views/VView.h"

using namespace oldbox;

namespace {

// A view that owns commands and records the choices that reach it.
class CommandOwner : public VView {
 public:
  CommandOwner() : VView(nullptr), fCommands(300) {}
  VCommand* FindCommand(sLONG number) override { return fCommands.GetCommand(number); }
  VShortcut* FindShortcut(sLONG number) override { return fCommands.FindShortcut(number); }
  intptr_t Notify(VFrame*, sLONG message, void* data) override {
    fChoices.emplace_back(message, MessageValue(data));
    fSenders.push_back(StMenuNotifier::Current());
    return 1;
  }
  VCommand* Add(sLONG number, const char* text = "") { return fCommands.AddCommand(number, text); }

  VCommandMgr fCommands;
  std::vector<std::pair<sLONG, sLONG>> fChoices;
  std::vector<VMenu*> fSenders;
};

// A text of the test's, as a legacy string.
class Txt : public VStr<255> {
 public:
  explicit Txt(const char* s) { SetCString(s, kCharSetAnsi); }
};

// Resource bytes of the menus' records.
struct Bytes : StoredResourceBytes<Bytes> {
  // One 48-byte menu item.
  Bytes& Item(const char* text, sLONG icon, sLONG command, const char* kind, uBYTE flags, sLONG tag) {
    return Text(text, 32).Word(icon).Word(0).Long(command).Code(kind).Byte(flags).Byte(0).Word(tag);
  }
};

// Plays a pop-up: the items are measured as the system does, the pointer rests at each point for
// one idle round, and the identifier given (0 for none) is the choice.
class ScriptedMenuTracker : public win32::IMenuTracker {
 public:
  ScriptedMenuTracker() { win32::SetMenuTracker(this); }
  ~ScriptedMenuTracker() override { win32::SetMenuTracker(nullptr); }
  win32::UINT Track(win32::HMENU menu, win32::UINT, int x, int y, win32::IMenuOwner* owner) override {
    ++fTracked;
    fShownAt = {x, y};
    fMenu = menu;
    int width = 0, height = 0;
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_TYPE | win32::MIIM_DATA;
    if (owner && win32::GetMenuItemInfoA(menu, 0, true, &info) && (info.fType & win32::MFT_OWNERDRAW))
      owner->MeasureItem(info.dwItemData, width, height);
    width += win32::GetSystemMetrics(win32::SM_CXMENUCHECK);
    for (auto [px, py] : fPoints)
      if (owner) owner->EnterIdle(menu, nullptr, width, height, px, py, px >= 0 && py >= 0 && px < width && py < height);
    return fChoice;
  }
  std::vector<std::pair<int, int>> fPoints;
  win32::UINT fChoice = 0;
  int fTracked = 0;
  std::pair<int, int> fShownAt{0, 0};
  win32::HMENU fMenu = nullptr;
};

class MenusTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    InitMenuLines();
  }
  void TearDown() override {
    SetMenuScreenHeight(0);
    ShutdownMenus();
    ToolboxTest::TearDown();
  }
  // A menu of n text items bound to commands 1..n.
  std::unique_ptr<VTextMenu> TextMenu(sLONG n) {
    auto menu = std::make_unique<VTextMenu>(&fOwner, nullptr, 0, nullptr, 0);
    for (sLONG i = 1; i <= n; ++i) {
      if (!fOwner.FindCommand(i)) fOwner.Add(i, "item");
      new VMenuItemText(menu.get(), i, VStr<255>(), nullptr);
    }
    return menu;
  }
  static std::vector<int> ColumnHeads(win32::HMENU menu) {
    std::vector<int> heads;
    for (int p = 0; p < win32::GetMenuItemCount(menu); ++p) {
      win32::MENUITEMINFOA info;
      info.fMask = win32::MIIM_TYPE;
      win32::GetMenuItemInfoA(menu, win32::UINT(p), true, &info);
      if (info.fType & win32::MFT_MENUBARBREAK) heads.push_back(p);
    }
    return heads;
  }

  CommandOwner fOwner;
};

}  // namespace

TEST_F(MenusTest, FiftyItemsOnTwentyRowsMakeColumnsOfSeventeenSeventeenAndSixteen) {
  SetMenuScreenHeight(20 * win32::GetSystemMetrics(win32::SM_CYMENU));
  auto menu = TextMenu(50);
  menu->BuildNativeMenu(nullptr, true, false);
  ASSERT_EQ(win32::GetMenuItemCount(menu->GetNativeMenu()), 50);
  EXPECT_EQ(ColumnHeads(menu->GetNativeMenu()), (std::vector<int>{17, 34})) << "columns of 17, 17 and 16";
}

TEST_F(MenusTest, SeparatorAtAColumnsHeadDoesNotStartTheColumn) {
  SetMenuScreenHeight(20 * win32::GetSystemMetrics(win32::SM_CYMENU));
  auto menu = TextMenu(17);
  new VMenuItemLine(menu.get(), nullptr);
  for (sLONG i = 19; i <= 50; ++i) {
    fOwner.Add(i);
    new VMenuItemText(menu.get(), i, VStr<255>(), nullptr);
  }
  menu->BuildNativeMenu(nullptr, true, false);
  // The separator ends the first column; the items after it go on in the same column.
  EXPECT_EQ(ColumnHeads(menu->GetNativeMenu()), (std::vector<int>{34}));
}

TEST_F(MenusTest, ItemHeightsFollowIconsAndSeparatorsAreHalfARow) {
  VComputingPainter painter;
  auto menu = TextMenu(0);
  fOwner.Add(1, "Open");
  auto* icon = new VIcon(nullptr, nullptr, sWORD(1));
  icon->SetSize(32, 32);
  auto* withIcon = new VMenuItemText(menu.get(), 1, VStr<255>(), icon);
  sWORD check = 0, text = 0, modifier = 0, key = 0;
  EXPECT_EQ(withIcon->Measure(painter, 16, check, text, modifier, key), 34);
  auto* line = new VMenuItemLine(menu.get(), nullptr);
  EXPECT_EQ(line->Measure(painter, 17, check, text, modifier, key), 8);
  EXPECT_EQ(line->GetHeight(), 8);
}

TEST_F(MenusTest, ToggleAtTwoAndRadioGroupAtMinus97ShowTheMixedMark) {
  VCommand* toggle = fOwner.Add(1);
  VCommand* group = fOwner.Add(10);
  VCommand* a = fOwner.Add(11);
  VCommand* b = fOwner.Add(12);
  group->SetGroupMembers({a, b});
  auto menu = std::make_unique<VTextMenu>(&fOwner, nullptr, 1, nullptr, 0);
  auto* t = new VMenuItemText(menu.get(), nullptr, 1, nullptr, nullptr, 0, true);
  auto* ra = new VMenuItemText(menu.get(), nullptr, 11, nullptr, nullptr, 0, false);
  toggle->SetLongValue(nullptr, 2, 0);
  EXPECT_EQ(t->GetMarkKind(toggle->GetValue(), nullptr, 1), kMarkMixed);
  VLong mixed(-97);
  group->SetValue(nullptr, &mixed, false, 0);
  EXPECT_EQ(ra->GetMarkKind(a->GetValue(), group->GetValue(), 11), kMarkMixed);
  EXPECT_EQ(b->GetLongValue(), 2) << "every member of the group is mixed";
  // A plain check for the member the group names.
  VLong second(12);
  group->SetValue(nullptr, &second, false, 0);
  EXPECT_EQ(ra->GetMarkKind(a->GetValue(), group->GetValue(), 11), kMarkNone);
  EXPECT_EQ(ra->GetMarkKind(b->GetValue(), group->GetValue(), 12), kMarkCheck);
  // The native menu shows the toggle's mixed state with the mixed-state image.
  toggle->SetLongValue(nullptr, 2, 0);
  menu->BuildNativeMenu(nullptr, true, false);
  win32::MENUITEMINFOA info;
  info.fMask = win32::MIIM_STATE | win32::MIIM_CHECKMARKS;
  ASSERT_TRUE(win32::GetMenuItemInfoA(menu->GetNativeMenu(), 0, true, &info));
  EXPECT_TRUE(info.fState & win32::MFS_CHECKED);
  EXPECT_EQ(info.hbmpChecked, GetMixedStateBitmap());
}

TEST_F(MenusTest, MarkIconsComeFromTheToolboxsOwnFile) {
  for (sWORD mark : {kMarkCheck, kMarkBullet, kMarkMixed}) {
    VIcon* icon = GetMarkIcon(mark);
    ASSERT_NE(icon, nullptr) << mark;
    EXPECT_TRUE(icon->HasData()) << mark;
    EXPECT_EQ(icon->GetWidth(), 12);
    EXPECT_EQ(icon->GetHeight(), 12);
    EXPECT_EQ(GetMarkIcon(mark), icon) << "loaded once";
  }
  EXPECT_EQ(GetMarkIcon(kMarkNone), nullptr);
}

TEST_F(MenusTest, MenuResourceOfThreeItemsLoadsEveryField) {
  FakeResourceFile file;
  fOwner.Add(100);
  fOwner.Add(1);
  fOwner.Add(2);
  Bytes bytes;
  bytes.Text("Edit", 32).Long(100).Word(3);
  bytes.Item("Cut", 0, 1, "TEXT", 0, 7).Item("", 0, 0, "LINE", 0, 0).Item("Bold", 0, 2, "TEXT", 0x80, 9);
  ASSERT_EQ(bytes.data.size(), 38u + 3 * 48);
  file.Put(MakeFourCharCode('X', 'M', 'N', 'U'), 500, bytes.Loaded("XMNU"));
  VTextMenu menu(&fOwner, nullptr, 0, &file, 500);
  VStr<255> text;
  text.SetCString("Edit", kCharSetAnsi);
  EXPECT_EQ(menu.GetTitle().Compare(text, true), 0);
  EXPECT_EQ(menu.GetCommandNumber(), 100);
  ASSERT_EQ(menu.CountItems(), 3);
  menu.GetItem(1)->GetText(text);
  char ansi[64];
  text.ToCString(ansi, sizeof ansi, kCharSetAnsi);
  EXPECT_STREQ(ansi, "Cut");
  EXPECT_EQ(menu.GetItem(1)->GetCommandNumber(), 1);
  EXPECT_EQ(menu.GetItem(1)->GetTag(), 7);
  EXPECT_FALSE(menu.GetItem(1)->IsToggle());
  EXPECT_TRUE(menu.GetItem(2)->IsSeparator());
  EXPECT_EQ(menu.GetItem(3)->GetCommandNumber(), 2);
  EXPECT_TRUE(menu.GetItem(3)->IsToggle());
  EXPECT_EQ(menu.GetItem(3)->GetTag(), 9);
}

TEST_F(MenusTest, MenuResourceWhoseCountPassesItsBytesLoadsWhatItHolds) {
  FakeResourceFile file;
  fOwner.Add(1);
  Bytes bytes;
  bytes.Text("Short", 32).Long(0).Word(40);
  bytes.Item("One", 0, 1, "TEXT", 0, 1).Item("Two", 0, 1, "TEXT", 0, 2);
  // Half of a third record.
  bytes.Text("Three", 24);
  file.Put(MakeFourCharCode('X', 'M', 'N', 'U'), 501, bytes.Loaded("XMNU"));
  VTextMenu menu(&fOwner, nullptr, 0, &file, 501);
  ASSERT_EQ(menu.CountItems(), 2);
  EXPECT_EQ(menu.GetItem(2)->GetTag(), 2);
  // A record cut inside the header gives an empty menu.
  bytes.data.resize(37);
  file.Put(MakeFourCharCode('X', 'M', 'N', 'U'), 502, bytes.Loaded("XMNU"));
  VTextMenu empty(&fOwner, nullptr, 0, &file, 502);
  EXPECT_EQ(empty.CountItems(), 0);
}

TEST_F(MenusTest, FullIdentifierTableGivesNoMoreItemsAndFreedIdentifiersComeBackLowestFirst) {
  std::vector<std::unique_ptr<WinMenuLine>> lines;
  for (sLONG i = 0; i < WinMenuLine::kMaxIdentifiers; ++i) lines.emplace_back(new WinMenuLine(nullptr, 1));
  EXPECT_EQ(lines.back()->GetID(), WinMenuLine::kMaxIdentifiers);
  WinMenuLine extra(nullptr, 1);
  EXPECT_EQ(extra.GetID(), 0) << "no identifier that a live item holds";
  auto menu = TextMenu(3);
  menu->BuildNativeMenu(nullptr, true, false);
  EXPECT_EQ(win32::GetMenuItemCount(menu->GetNativeMenu()), 0);
  menu->DisposeNativeMenu(true);
  lines[9].reset();
  lines[4].reset();
  WinMenuLine reused(nullptr, 1);
  EXPECT_EQ(reused.GetID(), 5);
  EXPECT_EQ(WinMenuLine::Find(5), &reused);
  lines.clear();
}

TEST_F(MenusTest, PopUpChoosesTheItemTrackedAndToggles) {
  ScriptedMenuTracker tracker;
  VCommand* bold = fOwner.Add(1, "Bold");
  auto menu = std::make_unique<VTextMenu>(&fOwner, nullptr, 0, nullptr, 0);
  new VMenuItemText(menu.get(), nullptr, 1, nullptr, nullptr, 0, true);
  bold->SetStringValue(nullptr, VStr<255>(), 0);
  // The tracker picks the first item by its identifier.
  menu->BuildNativeMenu(nullptr, true, false);
  win32::MENUITEMINFOA info;
  info.fMask = win32::MIIM_ID;
  win32::GetMenuItemInfoA(menu->GetNativeMenu(), 0, true, &info);
  tracker.fChoice = info.wID;
  menu->DisposeNativeMenu(true);
  menu->PopUp(40, 50, false);
  EXPECT_EQ(tracker.fTracked, 1);
  EXPECT_EQ(menu->GetLastChosenItem(), 1);
  EXPECT_EQ(bold->GetValue()->GetValueKind(), kValueLong) << "a string value becomes the long 1";
  EXPECT_EQ(bold->GetLongValue(), 1);
  ASSERT_EQ(fOwner.fChoices.size(), 1u);
  EXPECT_EQ(fOwner.fChoices[0].first, 1);
  EXPECT_EQ(fOwner.fSenders[0], menu.get());
  EXPECT_EQ(menu->GetNativeMenu(), nullptr) << "a pop-up gives its native menu back";
  // Dismissed: nothing chosen, the last choice stays.
  tracker.fChoice = 0;
  menu->PopUp(40, 50, false);
  EXPECT_EQ(fOwner.fChoices.size(), 1u);
  EXPECT_EQ(menu->GetLastChosenItem(), 1);
}

#include "legacy/toolbox/engine/VDialQz.h"

// A dialog's menu pops up at the offset from its window's corner (no host here: the window is the
// rectangle set, the object's rectangle is empty), built from the file's menu and gone after.
TEST_F(MenusTest, ADialogPopsAMenuOfItsFileUpFromItsWindowsCorner) {
  ScriptedMenuTracker tracker;
  FakeResourceFile file;
  Bytes bytes;
  bytes.Text("Pick", 32).Long(0).Word(2);
  bytes.Item("One", 0, 1, "TEXT", 0, 0).Item("Two", 0, 2, "TEXT", 0, 0);
  file.Put(MakeFourCharCode('X', 'M', 'N', 'U'), 700, bytes.Loaded("XMNU"));
  VDialQz dialog(0, "Form");
  dialog.SetWindowRect(100, 50, 300, 200);
  const sLONG linesBefore = WinMenuLine::CountLines();
  dialog.PopUpMenuAt(&file, 700, 10, 20, nullptr, 2);
  EXPECT_EQ(tracker.fTracked, 1);
  EXPECT_EQ(tracker.fShownAt, (std::pair<int, int>{110, 70}));
  EXPECT_EQ(win32::GetMenuItemCount(tracker.fMenu), -1) << "the menu is gone";
  EXPECT_EQ(WinMenuLine::CountLines(), linesBefore);
  dialog.PopUpMenuAt(&file, 700, -5, 0, "vObject", 0);
  EXPECT_EQ(tracker.fShownAt, (std::pair<int, int>{95, 50}));
  EXPECT_EQ(tracker.fTracked, 2);
}

// ---- Colour, pattern and dash grids

namespace {

class CustomMenusTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    fHost = std::make_unique<StHostTables>();
    fHost->File().Put(MakeFourCharCode('p', 'l', 't', 't'), 9000, Palette());
    fColor = fOwner.Add(5, "Colour");
  }
  void TearDown() override {
    fHost.reset();
    MenusTest::TearDown();
  }
  // 256 entries: entry i has red i - 1, green 2, blue 3 (high bytes of the components).
  static std::vector<uBYTE> Palette() {
    Bytes bytes;
    bytes.Word(256);
    for (int i = 0; i < 7; ++i) bytes.Word(0);
    for (int i = 1; i <= 256; ++i) bytes.Word((i - 1) << 8).Word(0x0200).Word(0x0300).Word(0).Long(0).Long(0);
    return bytes.data;
  }
  std::unique_ptr<StHostTables> fHost;
  VCommand* fColor = nullptr;
};

}  // namespace

TEST_F(CustomMenusTest, ColoursAreRedPlusGreenTimes256PlusBlueTimes65536AndTheHeldOneSendsNothing) {
  VColorMenu menu(&fOwner, nullptr, 5);
  menu.BuildNativeMenu(nullptr, true, false);
  EXPECT_EQ(menu.GetPaletteColor(11), 10u + 2u * 256 + 3u * 65536);
  menu.ChooseItem(11);
  EXPECT_EQ(uLONG(fColor->GetLongValue()), 10u + 2u * 256 + 3u * 65536);
  ASSERT_EQ(fOwner.fChoices.size(), 1u);
  EXPECT_EQ(fOwner.fChoices[0].first, 5);
  menu.ChooseItem(11);
  EXPECT_EQ(fOwner.fChoices.size(), 1u) << "the colour the command holds is no choice";
  menu.DisposeNativeMenu(true);
}

TEST_F(CustomMenusTest, ClickOnAGridCellChoosesItThePreviewBandNothing) {
  ScriptedMenuTracker tracker;
  VColorMenu menu(&fOwner, nullptr, 5);
  // Cell 18: the second row's second cell (8-pixel cells, 2-pixel gaps).
  tracker.fPoints = {{200, 200}, {13, 13}};
  menu.PopUp(10, 10, false);
  EXPECT_EQ(uLONG(fColor->GetLongValue()), 17u + 2u * 256 + 3u * 65536);
  ASSERT_EQ(fOwner.fChoices.size(), 1u);
  EXPECT_EQ(menu.GetNativeMenu(), nullptr);
  // The preview band, below the grid, highlights nothing and ends the pop-up without a choice.
  tracker.fPoints = {{20, 16 * 8 + 17 * 2 + 5}};
  menu.PopUp(10, 10, false);
  EXPECT_EQ(fOwner.fChoices.size(), 1u);
}

TEST_F(CustomMenusTest, DashMenuIsOneSixteenPixelRowPerPattern) {
  VLineDashMenu menu(&fOwner, nullptr, {{3, 2, 1}, {}}, 6);
  sWORD width = 0, height = 0;
  VComputingPainter painter;
  menu.MeasureMenu(painter, width, height);
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 32);
}

// Each run of a dash pattern covers exactly its length in pixels, runs of 1 included, and no run
// passes the row's right edge.
TEST_F(CustomMenusTest, DashRowsDrawEachRunAtItsLength) {
  struct Case {
    VDashPattern pattern;
    const char* row;  // 20 pixels from the left edge, '#' drawn
  };
  const Case cases[] = {
      {{1, 7}, "#.......#.......#..."},
      {{1, 1, 1, 1, 1, 1}, "#.#.#.#.#.#.#.#.#.#."},
      {{2, 6}, "##......##......##.."},
      {{6, 2}, "######..######..####"},
      {{1, 2}, "#..#..#..#..#..#..#."},
      {{}, "####################"},
  };
  for (const Case& c : cases) {
    VOffscreenPainter painter(30, 16, 32);
    painter.SetLinePattern(6);
    painter.SetLineRGB(win32::RGB(0, 0, 0));
    painter.SetBackRGB(win32::RGB(255, 255, 255));
    painter.EraseRect(0, 0, 30, 16);
    DrawLineDash(painter, VRect(4, 0, 20, 16), c.pattern);
    std::string row;
    for (sLONG x = 4; x < 24; ++x) row += win32::GetPixel(painter.GetDC(), x, 8) == win32::RGB(0, 0, 0) ? '#' : '.';
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(win32::GetPixel(painter.GetDC(), 3, 8), win32::RGB(255, 255, 255));
    EXPECT_EQ(win32::GetPixel(painter.GetDC(), 24, 8), win32::RGB(255, 255, 255)) << "past the right edge";
  }
}

// A menu left open while the frame owning its commands goes (a palette closed from inside a
// colour grid's tracking): disposing of the menu afterwards must not reach the deleted commands.
TEST_F(CustomMenusTest, MenusOutlivingTheirCommandsDisposeWithoutReachingThem) {
  auto owner = std::make_unique<CommandOwner>();
  owner->Add(5, "Colour");
  owner->Add(1, "item");
  VColorMenu grid(owner.get(), nullptr, 5);
  grid.BuildNativeMenu(nullptr, false, false);
  VTextMenu text(owner.get(), nullptr, 0, nullptr, 0);
  auto* item = new VMenuItemText(&text, 1, VStr<255>(), nullptr);
  text.BuildNativeMenu(nullptr, false, false);
  ASSERT_NE(grid.GetCommand(), nullptr);
  ASSERT_NE(item->GetCommandObject(), nullptr);
  owner.reset();
  EXPECT_EQ(grid.GetCommand(), nullptr);
  EXPECT_EQ(item->GetCommandObject(), nullptr);
  grid.ChooseItem(11);
  text.ChooseItem(1);
  grid.DisposeNativeMenu(true);
  text.DisposeNativeMenu(true);
}

// ---- Menu bars

TEST_F(MenusTest, BarInstalledTwiceDoesNothingTheSecondTimeAndRestoringGivesBackTheBarBefore) {
  win32::HMENU before = win32::CreateMenu();
  win32::SetMenu(VMenuBar::GetMainWindow(), before);
  fOwner.Add(1, "New");
  VMenuBar bar(&fOwner, nullptr, 0);
  auto* file = new VTextMenu(&bar, nullptr, 0, nullptr, 0);
  new VMenuItemText(file, nullptr, 1, nullptr, nullptr, 0, false);
  bar.AddMenu(file, true);
  bar.InstallSaving();
  win32::HMENU installed = win32::GetMenu(VMenuBar::GetMainWindow());
  EXPECT_EQ(installed, bar.GetNativeBar());
  bar.InstallSaving();
  EXPECT_EQ(win32::GetMenu(VMenuBar::GetMainWindow()), installed);
  bar.Restore();
  EXPECT_EQ(win32::GetMenu(VMenuBar::GetMainWindow()), before);
  // Again: the native bar is reused.
  bar.InstallSaving();
  EXPECT_EQ(win32::GetMenu(VMenuBar::GetMainWindow()), installed);
  bar.Restore();
  EXPECT_EQ(win32::GetMenu(VMenuBar::GetMainWindow()), before);
  win32::SetMenu(VMenuBar::GetMainWindow(), nullptr);
  win32::DestroyMenu(before);
}

TEST_F(MenusTest, ChoiceInTheBarReachesTheMenusCommandAndItsOwner) {
  VCommand* bold = fOwner.Add(2, "Bold");
  VMenuBar bar(&fOwner, nullptr, 0);
  auto* style = new VTextMenu(&bar, nullptr, 0, nullptr, 0);
  new VMenuItemText(style, nullptr, 2, nullptr, nullptr, 0, true);
  bar.AddMenu(style, true);
  bar.Install();
  win32::MENUITEMINFOA info;
  info.fMask = win32::MIIM_ID;
  ASSERT_TRUE(win32::GetMenuItemInfoA(style->GetNativeMenu(), 0, true, &info));
  EXPECT_TRUE(VMenuBar::HandleMainWindowCommand(info.wID));
  EXPECT_EQ(bar.GetChosenMenu(), style);
  EXPECT_EQ(bar.GetChosenItem(), 1);
  EXPECT_EQ(bold->GetLongValue(), 1);
  ASSERT_EQ(fOwner.fChoices.size(), 1u);
  EXPECT_EQ(fOwner.fChoices[0].first, 2);
  EXPECT_FALSE(VMenuBar::HandleMainWindowCommand(0xF060)) << "system commands go to the window";
  bar.Restore();
  EXPECT_FALSE(VMenuBar::HandleMainWindowCommand(info.wID)) << "no bar is the window's menu";
}

namespace {
// What a host of plug-ins was given of the main window's bar: titles, then each menu's items as
// text (a disabled item in brackets, a checked one starred, "> n" after one with a sub-menu).
struct HostBarCopy {
  bool given = false;
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> menus;
  void (*choose)(void*, int32_t, int32_t) = nullptr;
  void* context = nullptr;
  // Per menu, per item: the icon as rows of '#' (opaque black), '.' (other opaque), ' ' (clear).
  std::vector<std::vector<std::vector<std::string>>> icons;
};
HostBarCopy gHostBar;
int gHostBarCalls = 0;
int32_t RecordHostBar(int16_t selector, QzHostCallBlock* block) {
  if (selector != -QZ_HOST_MENU_BAR) return 0;
  ++gHostBarCalls;
  gHostBar = HostBarCopy{};
  const auto* bar = static_cast<const QzMenuBar*>(block->handle);
  if (!bar) return 0;
  gHostBar.given = true;
  for (int32_t t = 0; t < bar->titleCount; ++t) gHostBar.titles.emplace_back(bar->titles[t]);
  for (int32_t m = 0; m < bar->menus.menuCount; ++m) {
    std::vector<std::string>& items = gHostBar.menus.emplace_back();
    for (int32_t i = 0; i < bar->menus.itemCounts[m]; ++i) {
      const QzPopupItem& item = bar->menus.items[m][i];
      std::string text = item.enabled ? item.text : "[" + std::string(item.text) + "]";
      if (item.mark) text += "*";
      if (item.submenu) text += " > " + std::to_string(item.submenu);
      items.push_back(text);
    }
    std::vector<std::vector<std::string>>& icons = gHostBar.icons.emplace_back();
    for (int32_t i = 0; i < bar->menus.itemCounts[m]; ++i) {
      const QzMenuIcon* icon = bar->icons && bar->icons[m] ? &bar->icons[m][i] : nullptr;
      std::vector<std::string>& rows = icons.emplace_back();
      for (int32_t y = 0; icon && y < icon->height; ++y) {
        std::string row;
        for (int32_t x = 0; x < icon->width; ++x) {
          const uint32_t p = icon->pixels[y * icon->width + x];
          row += p >> 24 == 0 ? ' ' : (p & 0xFFFFFF) == 0 ? '#' : '.';
        }
        rows.push_back(row);
      }
    }
  }
  gHostBar.choose = bar->choose;
  gHostBar.context = bar->context;
  return 0;
}
}  // namespace

// The menus with the graphics started: icons are drawn for the host.
class PlugInBarTest : public MenusTest {
 protected:
  void SetUp() override {
    InitGraphics();
    { VOffscreenPainter warmUp(8, 1, 32); }
    MenusTest::SetUp();
  }
  void TearDown() override {
    MenusTest::TearDown();
    ShutdownGraphics();
  }
};

// A toolbox in a plug-in has no main window on the screen: the bar it installs goes to the host,
// which shows it in the application's bar and hands a choice back by menu and item.
TEST_F(PlugInBarTest, InAPlugInTheBarGoesToTheHostAndItsChoicesComeBack) {
  ASSERT_EQ(VEngine::GetEngineDelegate(), nullptr);
  const EngineCallbackEntryProc before = VEngine::GetCallbackEntry();
  VEngine::SetCallbackEntry(&RecordHostBar);
  gHostBarCalls = 0;
  fOwner.Add(1, "New");
  fOwner.Add(2, "Bold");
  VCommand* italic = fOwner.Add(3, "Italic");
  fOwner.Add(4, "Red");
  fOwner.Add(5, "Colour");
  italic->SetEnabled(false, 0);
  {
    VMenuBar bar(&fOwner, nullptr, 0);
    auto* file = new VTextMenu(&bar, nullptr, 0, nullptr, 0);
    file->SetTitle(Txt("File"));
    new VMenuItemText(file, 1, Txt("New"), nullptr);
    new VMenuItemText(file, 1, Txt("Tick"), new VIcon(nullptr, nullptr, sWORD(9030)));
    auto* style = new VTextMenu(&bar, nullptr, 0, nullptr, 0);
    style->SetTitle(Txt("St\xEFle"));  // in the toolbox's code page
    new VMenuItemText(style, 2, Txt("Gr\xE4s"), nullptr);
    new VMenuItemText(style, 3, Txt("Italic"), nullptr);
    auto* colours = new VTextMenu(style, nullptr, 0, nullptr, 0);
    colours->SetTitle(Txt("Colour"));
    new VMenuItemText(colours, 4, Txt("Red"), nullptr);
    new VMenuItemSubText(style, nullptr, 5, colours);
    bar.AddMenu(file, true);
    bar.AddMenu(style, true);
    bar.InstallSaving();
    ASSERT_TRUE(gHostBar.given);
    EXPECT_EQ(gHostBar.titles, (std::vector<std::string>{"File", "St\xC3\xAFle"})) << "the host reads UTF-8";
    EXPECT_EQ(gHostBar.menus,
              (std::vector<std::vector<std::string>>{{"New", "Tick"}, {"Gr\xC3\xA4s", "[Italic]", "Colour > 3"}, {"Red"}}));
    // The icon item's icon goes too, clear around the toolbox's check mark.
    ASSERT_EQ(gHostBar.icons.size(), 3u);
    EXPECT_TRUE(gHostBar.icons[0][0].empty());
    const std::vector<std::string>& tick = gHostBar.icons[0][1];
    ASSERT_EQ(tick.size(), 12u);
    EXPECT_EQ(tick[0], "            ");
    EXPECT_EQ(tick[7], " ### ###    ");
    ASSERT_NE(gHostBar.choose, nullptr);
    gHostBar.choose(gHostBar.context, 3, 1);
    ASSERT_EQ(fOwner.fChoices.size(), 1u);
    EXPECT_EQ(fOwner.fChoices[0].first, 4) << "the sub-menu's item, through its menu";
    EXPECT_EQ(bar.GetChosenItem(), 1);
    gHostBar.choose(gHostBar.context, 2, 1);
    ASSERT_EQ(fOwner.fChoices.size(), 2u);
    EXPECT_EQ(fOwner.fChoices[1].first, 2);
    EXPECT_EQ(gHostBarCalls, 3) << "after each choice the host's copy follows the menus";
    gHostBar.choose(gHostBar.context, 2, 9);  // no such item
    gHostBar.choose(gHostBar.context, 0, 1);
    EXPECT_EQ(fOwner.fChoices.size(), 2u);
    // Bold disabled: the host's copy greys it, and a choice from an older copy is refused.
    const HostBarCopy older = gHostBar;
    VCommand* bold = fOwner.fCommands.GetCommand(2);
    bold->SetEnabled(false, 1);
    EXPECT_EQ(gHostBarCalls, 4);
    EXPECT_EQ(gHostBar.menus[1][0], "[Gr\xC3\xA4s]");
    older.choose(older.context, 2, 1);
    EXPECT_EQ(fOwner.fChoices.size(), 2u);
    EXPECT_EQ(gHostBarCalls, 4);
    bar.Restore();
    EXPECT_FALSE(gHostBar.given) << "the bar before was none: the host takes the plug-in's away";
    bar.Install();
    EXPECT_TRUE(gHostBar.given);
  }
  EXPECT_FALSE(gHostBar.given) << "a bar that goes takes itself off the host's";
  EXPECT_EQ(gHostBarCalls, 7);
  VEngine::SetCallbackEntry(before);
}

// A change of a bar menu's own command, or of an item's, reaches the host's copy of the bar once.
TEST_F(PlugInBarTest, AChangeOfAMenusCommandIsToldToTheHost) {
  const EngineCallbackEntryProc before = VEngine::GetCallbackEntry();
  VEngine::SetCallbackEntry(&RecordHostBar);
  VCommand* tools = fOwner.Add(6, "Tools");
  fOwner.Add(7, "Run");
  {
    VMenuBar bar(&fOwner, nullptr, 0);
    auto* menu = new VTextMenu(&bar, nullptr, 6, nullptr, 0);
    menu->SetTitle(Txt("Tools"));
    new VMenuItemText(menu, 7, Txt("Run"), nullptr);
    bar.AddMenu(menu, true);
    bar.Install();
    gHostBarCalls = 0;
    tools->SetEnabled(false, 1);
    EXPECT_EQ(gHostBarCalls, 1);
    EXPECT_TRUE(gHostBar.given);
    // An item's command changed elsewhere (a button disabling Run): the host's copy follows.
    gHostBarCalls = 0;
    fOwner.fCommands.GetCommand(7)->SetEnabled(false, 1);
    EXPECT_EQ(gHostBarCalls, 1);
    ASSERT_EQ(gHostBar.menus.size(), 1u);
    EXPECT_EQ(gHostBar.menus[0], std::vector<std::string>{"[Run]"});
    bar.Restore();
    gHostBarCalls = 0;
    tools->SetEnabled(true, 1);
    fOwner.fCommands.GetCommand(7)->SetEnabled(true, 1);
    EXPECT_EQ(gHostBarCalls, 0) << "a bar taken away tells nothing";
  }
  VEngine::SetCallbackEntry(before);
}

TEST_F(MenusTest, DisabledCommandGreysItsOwnTitleInTheBar) {
  VCommand* first = fOwner.Add(1, "File");
  VCommand* second = fOwner.Add(2, "Edit");
  VMenuBar bar(&fOwner, nullptr, 0);
  bar.AddMenu(new VTextMenu(&bar, nullptr, 1, nullptr, 0), true);
  bar.AddMenu(new VTextMenu(&bar, nullptr, 2, nullptr, 0), true);
  bar.Install();
  auto state = [&](win32::UINT position) {
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_STATE;
    win32::GetMenuItemInfoA(bar.GetNativeBar(), position, true, &info);
    return info.fState;
  };
  second->SetEnabled(false, 1);
  EXPECT_EQ(state(1), win32::UINT(win32::MFS_GRAYED));
  EXPECT_EQ(state(0), win32::UINT(win32::MFS_ENABLED)) << "the title before it stays";
  first->SetEnabled(false, 1);
  EXPECT_EQ(state(0), win32::UINT(win32::MFS_GRAYED));
  bar.Restore();
}

// ---- Font menus

TEST_F(MenusTest, FontMenuStartsOnTheFirstNameAndChoosingNotifiesWithTagZero) {
  VArrayString fonts;
  for (const char* name : {"DejaVu Sans", "DejaVu Serif", "Liberation Mono"}) {
    VStr<255> s;
    s.SetCString(name, kCharSetAnsi);
    fonts.AppendString(s, false);
  }
  VFontMenu::SetFontListForTests(&fonts);
  VCommand* font = fOwner.Add(7, "Font");
  VFontMenu menu(&fOwner, nullptr, 7, 1);
  menu.BuildNativeMenu(nullptr, true, false);
  VStr<255> value;
  font->GetValueText(value);
  char ansi[64];
  value.ToCString(ansi, sizeof ansi, kCharSetAnsi);
  EXPECT_STREQ(ansi, "DejaVu Sans");
  win32::MENUITEMINFOA info;
  info.fMask = win32::MIIM_STATE;
  win32::GetMenuItemInfoA(menu.GetNativeMenu(), 0, true, &info);
  EXPECT_TRUE(info.fState & win32::MFS_CHECKED);
  menu.ChooseItem(3);
  font->GetValueText(value);
  value.ToCString(ansi, sizeof ansi, kCharSetAnsi);
  EXPECT_STREQ(ansi, "Liberation Mono");
  ASSERT_EQ(fOwner.fChoices.size(), 1u);
  EXPECT_EQ(fOwner.fChoices[0], (std::pair<sLONG, sLONG>{7, 0}));
  menu.DisposeNativeMenu(true);
  VFontMenu::SetFontListForTests(nullptr);
}

TEST(StripPercentCode, DropsThroughTheCharacterAfterTheFirstPercent) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"%bBold", "Bold"}, {"Save%", "Save%"}, {"a%xyz", "yz"}, {"plain", "plain"}};
  for (const Case& c : cases) {
    VStr<255> s;
    s.SetCString(c.in, kCharSetAnsi);
    StripPercentCode(s);
    char out[64];
    s.ToCString(out, sizeof out, kCharSetAnsi);
    EXPECT_STREQ(out, c.out) << c.in;
  }
}

TEST_F(MenusTest, ColourAndPatternGridsDrawFromTheToolboxsOwnResources) {
  VCommand* color = fOwner.Add(5, "Colour");
  VColorMenu menu(&fOwner, nullptr, 5);
  menu.BuildNativeMenu(nullptr, true, false);
  EXPECT_EQ(menu.GetPaletteColor(1), 0xFFFFFFu) << "the cube from white";
  EXPECT_EQ(menu.GetPaletteColor(216), 0u);
  EXPECT_EQ(menu.GetPaletteColor(2), 255u + 255u * 256 + 204u * 65536);
  menu.ChooseItem(36);
  EXPECT_EQ(uLONG(color->GetLongValue()), 255u + 0u * 256 + 0u * 65536) << "red";
  menu.DisposeNativeMenu(true);
  sLONG size = 0;
  bool copy = false;
  VHandle patterns = GetToolboxResources()->GetResource(MakeFourCharCode('P', 'A', 'T', '#'), 9000, &copy);
  ASSERT_NE(patterns, nullptr);
  size = GetToolboxResources()->GetResourceSize(patterns);
  EXPECT_EQ(size, 2 + 35 * 8) << "one pattern for each cell after the first";
  GetToolboxResources()->ReleaseResource(patterns);
}

// ---- The toolkit's menu tracker

#include "legacy/toolbox/menus/VToolkitMenuTracker.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/VHeadlessWindowServer.h"

namespace {

// The colour grid played through the window server installed: the pointer rests on cell 18,
// then a click there; the cell's colour (red 17) is the command's value afterwards.
sLONG PlayColourGridClick(CommandOwner& owner, nexa::IWindowServer& server, sLONG idleRounds) {
  StHostTables host;
  Bytes palette;
  palette.Word(256);
  for (int i = 0; i < 7; ++i) palette.Word(0);
  for (int i = 1; i <= 256; ++i) palette.Word((i - 1) << 8).Word(0).Word(0).Word(0).Long(0).Long(0);
  host.File().Put(MakeFourCharCode('p', 'l', 't', 't'), 9000, palette.data);
  VCommand* color = owner.FindCommand(5) ? owner.FindCommand(5) : owner.Add(5, "Colour");
  auto round = std::make_shared<sLONG>(0);
  nexa::VApplication::SetIdleHook([&server, round, idleRounds]() -> sLONG {
    nexa::VMenuTracker* tracker = nexa::VMenuTracker::GetCurrent();
    if (!tracker) return -1;
    const nexa::WindowID w = tracker->GetWindow(0).GetNativeWindow();
    const sLONG at = (*round)++;
    // The grid at (1, 1) of the pop-up, inside its border: cell 18 at (13, 13) of the grid.
    if (at == 0) server.InjectMouseMove(w, 14, 14);
    if (at == idleRounds) server.InjectMouseButton(w, 14, 14, nexa::kWSButtonLeft, true, 0);
    if (at == idleRounds + 1) server.InjectMouseButton(w, 14, 14, nexa::kWSButtonLeft, false, 0);
    // A menu the clicks did not close is dismissed rather than waited on.
    if (at > 4 * idleRounds + 2) tracker->Cancel();
    return 1;
  });
  {
    VColorMenu menu(&owner, nullptr, 5);
    menu.PopUp(100, 100, false);
  }
  nexa::VApplication::SetIdleHook(nullptr);
  return color->GetLongValue();
}

class ToolkitMenusTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    VToolkitMenuTracker::InstallUnlessSet();
  }
  void TearDown() override {
    nexa::VApplication::SetIdleHook(nullptr);
    VToolkitMenuTracker::Uninstall();
    nexa::VWindowMgr::Get()->CloseAll();
    MenusTest::TearDown();
  }
  // Plays the steps, one per idle round of the open menu, on its first level's window.
  void Play(std::vector<std::function<void(nexa::WindowID)>> steps) {
    auto at = std::make_shared<size_t>(0);
    nexa::VApplication::SetIdleHook([steps, at]() -> sLONG {
      nexa::VMenuTracker* tracker = nexa::VMenuTracker::GetCurrent();
      if (!tracker) return -1;
      // A menu the steps did not close is dismissed rather than waited on.
      if (*at >= steps.size()) {
        tracker->Cancel();
        return -1;
      }
      steps[(*at)++](tracker->GetWindow(0).GetNativeWindow());
      return 1;
    });
  }
  nexa::VHeadlessWindowServer fServer{800, 600};
  StWindowServer fInstalled{&fServer};
};

}  // namespace

TEST_F(ToolkitMenusTest, TextMenuShowsItsItemsAndTheClickedOneIsChosen) {
  fOwner.Add(1, "Cut");
  fOwner.Add(2, "Copy");
  // Items show enabled in a menu whose own command is.
  fOwner.Add(9, "Edit");
  auto menu = std::make_unique<VTextMenu>(&fOwner, nullptr, 9, nullptr, 0);
  new VMenuItemText(menu.get(), 1, Txt("Cut"), nullptr);
  new VMenuItemText(menu.get(), 2, Txt("Copy"), nullptr);
  Play({[this](nexa::WindowID w) { fServer.InjectMouseMove(w, 30, 30); },
        [this](nexa::WindowID w) { fServer.InjectMouseButton(w, 30, 30, nexa::kWSButtonLeft, true, 0); },
        [this](nexa::WindowID w) { fServer.InjectMouseButton(w, 30, 30, nexa::kWSButtonLeft, false, 0); }});
  menu->PopUp(100, 100, false);
  ASSERT_EQ(fOwner.fChoices.size(), 1u);
  EXPECT_EQ(fOwner.fChoices[0].first, 2) << "the second row (20 pixels each)";
}

TEST_F(ToolkitMenusTest, ColourGridTracksThePointerAtIdleAndChoosesTheCellClicked) {
  EXPECT_EQ(PlayColourGridClick(fOwner, fServer, 2), 17);
  EXPECT_EQ(fOwner.fChoices.size(), 1u);
}

TEST_F(MenusTest, BarResourceMakesItsMenusAndAShortOneTheMenusItHolds) {
  FakeResourceFile file;
  Bytes edit, view;
  edit.Text("Edit", 32).Long(0).Word(0);
  view.Text("View", 32).Long(0).Word(0);
  file.Put(MakeFourCharCode('X', 'M', 'N', 'U'), 600, edit.Loaded("XMNU"));
  file.Put(MakeFourCharCode('X', 'M', 'N', 'U'), 601, view.Loaded("XMNU"));
  Bytes bar;
  bar.data.resize(64, 0);
  bar.Word(2).Word(600).Word(601);
  file.Put(MakeFourCharCode('X', 'M', 'B', 'R'), 700, bar.Loaded("XMBR"));
  VMenuBar full(&fOwner, &file, 700);
  ASSERT_EQ(full.CountMenus(), 2);
  EXPECT_EQ(full.GetMenu(2)->GetTitle().Compare(Txt("View"), true), 0);
  // A count of 9 with two ids: the two.
  bar.data[64] = 0, bar.data[65] = 9;
  file.Put(MakeFourCharCode('X', 'M', 'B', 'R'), 701, bar.Loaded("XMBR"));
  VMenuBar cut(&fOwner, &file, 701);
  EXPECT_EQ(cut.CountMenus(), 2);
  bar.data.resize(65);
  file.Put(MakeFourCharCode('X', 'M', 'B', 'R'), 702, bar.Loaded("XMBR"));
  VMenuBar none(&fOwner, &file, 702);
  EXPECT_EQ(none.CountMenus(), 0);
}

// ---- The same under X11 (scripts/with-xvfb), skipped without a private X server

#include "platform/winsys/VX11WindowServer.h"

TEST_F(MenusTest, X11ColourGridChoosesTheCellClickedAsHeadless) {
  const char* enabled = std::getenv("QZ_X11_TESTS");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server";
  std::string problem;
  std::unique_ptr<nexa::VX11WindowServer> display = nexa::VX11WindowServer::Open(std::string(), &problem);
  ASSERT_TRUE(display) << problem;
  {
    StWindowServer installed(display.get());
    VToolkitMenuTracker::InstallUnlessSet();
    EXPECT_EQ(PlayColourGridClick(fOwner, *display, 40), 17);
    VToolkitMenuTracker::Uninstall();
    nexa::VWindowMgr::Get()->CloseAll();
  }
  EXPECT_EQ(fOwner.fChoices.size(), 1u);
}
