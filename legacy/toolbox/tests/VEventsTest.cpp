// Events from native messages, their queue, key switches, shortcuts, commands and the key and
// colour utilities.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/events/VNativeEvent.h"
#include "legacy/toolbox/events/VShortcut.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/resources/VShortcutResources.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/system/VWindowUtilities.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "platform/vuzorere/PortDevices.h"

using namespace oldbox;

namespace {

uWORD gHeld = 0;
uWORD HeldKeys() { return gHeld; }

// The keys held for the length of a scope.
class StHeldKeys {
 public:
  explicit StHeldKeys(uWORD keys) : fBefore(SetKeyboardStateSource(&HeldKeys)) { gHeld = keys; }
  ~StHeldKeys() {
    SetKeyboardStateSource(fBefore);
    gHeld = 0;
  }

 private:
  VKeyboardStateProc fBefore;
};

VNativeMessage Message(sLONG number, sLONG first, sLONG second = 0) {
  VNativeMessage m;
  m.fMessage = number;
  m.fFirst = first;
  m.fSecond = second;
  return m;
}

uBYTE CharOf(const VEventRecord& r) { return uBYTE(r.message & 0xFF); }
uBYTE CodeOf(const VEventRecord& r) { return uBYTE((r.message >> 8) & 0xFF); }

class EventsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    // The layer's default port, made on first use and kept for the process.
    vuzorere::GetCurrentPortDC();
    ToolboxTest::SetUp();
  }
};

}  // namespace

TEST_F(EventsTest, ControlLetterIsTheLetterWithCommandButAltGrTypesACharacter) {
  StHeldKeys control(kModCommand);
  VNativeEvent a(Message(kNativeKeyDown, 65), Message(kNativeChar, 1), true);
  EXPECT_EQ(CharOf(a.GetRecord()), 65);
  EXPECT_EQ(CodeOf(a.GetRecord()), 0x00);
  EXPECT_TRUE(a.GetRecord().modifiers & kModCommand);
  EXPECT_EQ(a.GetKind(), kEventKeyDown);
  EXPECT_TRUE(a.IsKeyEvent());
  EXPECT_EQ(a.GetCharacter(), 1);

  gHeld = kModCommand | kModOption;
  VNativeEvent altGr(Message(kNativeKeyDown, 69), Message(kNativeChar, 0x80), true);
  EXPECT_FALSE(altGr.GetRecord().modifiers & kModCommand);
  EXPECT_EQ(CodeOf(altGr.GetRecord()), 0x0E);
}

TEST_F(EventsTest, KeypadEnterRepeatAndKeyUp) {
  VNativeEvent enter(Message(kNativeKeyDown, 13, 1 << 24), Message(kNativeChar, 13, 1 << 24), false);
  EXPECT_EQ(CodeOf(enter.GetRecord()), 0x4C);
  EXPECT_EQ(CharOf(enter.GetRecord()), 3);
  EXPECT_FALSE(enter.IsKeyEvent()) << "not a native key";

  VNativeEvent repeated(Message(kNativeKeyDown, 'B', 1 << 30), Message(kNativeChar, 'b'), true);
  EXPECT_EQ(repeated.GetKind(), kEventAutoKey);
  EXPECT_EQ(CharOf(repeated.GetRecord()), 'b');
  EXPECT_EQ(CodeOf(repeated.GetRecord()), 0x0B);

  VNativeEvent up(Message(kNativeKeyUp, 'C'), VNativeMessage{}, true);
  EXPECT_EQ(up.GetKind(), kEventKeyUp);
  EXPECT_EQ(CharOf(up.GetRecord()), 'c');
  VNativeMessage m;
  up.GetKeyUpMessage(m);
  EXPECT_EQ(m.fFirst, 'C');
  up.GetKeyDownMessage(m);
  EXPECT_EQ(m.fMessage, 0);

  VNativeEvent composed(Message(kNativeCompositionEnd, 0), VNativeMessage{}, false);
  EXPECT_EQ(composed.GetKind(), kEventCompositionEnd);
}

TEST_F(EventsTest, MouseMessagesGiveKindsAndTheRightButtonControlBit) {
  const struct {
    sLONG message;
    uWORD kind;
    bool control;
  } cases[] = {{kNativeButtonDown, 1, false},      {kNativeButtonUp, 2, false},
               {kNativeDoubleClick, 1, false},     {kNativeRightButtonDown, 1, true},
               {kNativeRightButtonUp, 2, true},    {kNativeRightDoubleClick, 1, true}};
  for (const auto& c : cases) {
    VNativeEvent e(Message(c.message, 0x4 | 0x8, (20 << 16) | 10), VNativeMessage{}, false);
    EXPECT_EQ(e.GetKind(), c.kind) << c.message;
    EXPECT_EQ((e.GetRecord().modifiers & kModControl) != 0, c.control) << c.message;
    EXPECT_TRUE(e.GetRecord().modifiers & kModShift);
    EXPECT_TRUE(e.GetRecord().modifiers & kModCommand);
    EXPECT_EQ(sLONG(e.GetRecord().whereH), 10);
    EXPECT_EQ(sLONG(e.GetRecord().whereV), 20);
    EXPECT_EQ(uLONG(e.GetRecord().message), 0u);
  }
}

TEST_F(EventsTest, IteratorVisitsKindsOfItsMaskAndRemovingEveryEventEmptiesTheQueue) {
  VQzEventQueue queue;
  const uWORD kinds[] = {kEventMouseDown, kEventKeyDown, kEventHighLevel, kEventKeyDown, kEventCompositionEnd};
  for (uWORD kind : kinds) {
    VEventRecord r;
    r.what = kind;
    auto* e = new VQzEvent(r);
    queue.Append(e);
    VQzEvent::Release(e);
  }
  EXPECT_EQ(queue.Count(), 5);
  auto visited = [&](uWORD mask) {
    sLONG n = 0;
    for (VQzEventIterator it(&queue, mask); it.GetCurrent(); it.Next()) ++n;
    return n;
  };
  EXPECT_EQ(visited(0xFFFF), 5);
  EXPECT_EQ(visited(1 << 3), 2);
  EXPECT_EQ(visited(0x0400), 1) << "kind 23";
  EXPECT_EQ(visited(0x7FFF), 4) << "kind 44 only with every kind";

  // Key-downs out first, through the iterator: the others keep their order.
  VQzEventIterator keys(&queue, 1 << 3);
  while (keys.GetCurrent()) {
    VQzEvent::Release(keys.RemoveCurrent());
    keys.Next();
  }
  EXPECT_EQ(queue.Count(), 3);
  EXPECT_EQ(queue.GetHead()->GetKind(), kEventMouseDown);
  EXPECT_EQ(queue.GetTail()->GetKind(), kEventCompositionEnd);
  VQzEventIterator all(&queue, 0xFFFF);
  while (all.GetCurrent()) {
    VQzEvent::Release(all.RemoveCurrent());
    all.Next();
  }
  EXPECT_EQ(queue.GetHead(), nullptr);
  EXPECT_EQ(queue.GetTail(), nullptr);
  EXPECT_EQ(queue.RemoveFirst(), nullptr);
  EXPECT_EQ(VQzEvent::Retain(nullptr), 0);
  EXPECT_EQ(VQzEvent::Release(nullptr), 0);
}

TEST_F(EventsTest, ShortcutTextJoinsModifierAndKeyNames) {
  OpenToolboxResources();
  VShortcut help(5, 158, true, false, true, 0);
  VStr<255> text;
  help.GetText(text);
  EXPECT_EQ(UnitsOfText(text), u"Ctrl+Shift+F1");
  VShortcut digit(6, 133, false, false, false, 0);
  digit.GetText(text);
  EXPECT_EQ(UnitsOfText(text), u"5");
  CloseToolboxResources();
}

TEST_F(EventsTest, KeySwitchesMatchUnlessAModifierIsSignificant) {
  VKeySwitch plain('s', 'S', false, false, false), command('s', 'S', true, false, false);
  EXPECT_TRUE(plain.Matches(command));
  command.SetModifiers(VKeySwitch::kCommandBit | VKeySwitch::kCommandSignificant);
  EXPECT_TRUE(plain.Differs(command));
  EXPECT_TRUE(command.Differs(plain));
}

TEST_F(EventsTest, ALeadByteWaitsForItsTrailByte) {
  // The script of Japanese is the two-byte one.
  StHostTables japanese(1041, std::function<void(FakeResourceFile&)>([](FakeResourceFile& file) {
    // Sized at once: GCC 12 optimising takes a resize that grows for a copy past the old end
    // (-Wstringop-overflow), which cannot happen.
    std::vector<uBYTE> scripts(2 + 22, 0);
    const uBYTE head[] = {1, 0, 0x11, 0x04, 0, 0, 1, 0};
    std::copy(std::begin(head), std::end(head), scripts.begin());
    file.Put(MakeFourCharCode('X', 'D', 'L', 'C'), 128, scripts);
  }));
  VKeySwitch key;
  VEventRecord lead;
  lead.what = kEventKeyDown;
  lead.message = 0x82;
  EXPECT_FALSE(key.SetFromEvent(lead, 0));
  EXPECT_FALSE(key.HasKeyEvent());
  VEventRecord trail = lead;
  trail.message = 0xA0;
  EXPECT_TRUE(key.SetFromEvent(trail, 0));
  EXPECT_TRUE(key.HasKeyEvent());
  EXPECT_TRUE(key.IsTwoByteCharacter());
  EXPECT_EQ(key.GetCharacter(), 0x3042);
}

TEST_F(EventsTest, KeySwitchFromAnEventTakesItsKeyAndModifiers) {
  VEventRecord r;
  r.what = kEventKeyDown;
  r.message = 0x337F;  // Delete with DEL: a backspace with command
  VKeySwitch key(r, 1);
  EXPECT_EQ(key.GetKeyCode(), 149);
  EXPECT_TRUE(key.IsCommand());
  EXPECT_EQ(key.GetCharacter(), 0);
  EXPECT_EQ(key.GetMacCharacter(), 8);
}

TEST_F(EventsTest, RadioGroupsFollowTheirHeadAndMembers) {
  VStr<255> title;
  VCommand head(10, title, true), a(11), b(12), c(13);
  for (VCommand* m : {&a, &b, &c}) {
    m->SetGroupHead(&head);
    head.AddGroupMember(m);
  }
  head.SetLongValue(nullptr, 12, 0);
  EXPECT_EQ(a.GetLongValue(), 0);
  EXPECT_EQ(b.GetLongValue(), 1);
  EXPECT_EQ(c.GetLongValue(), 0);
  EXPECT_EQ(head.GetLongValue(), 12);
  head.SetLongValue(nullptr, -97, 0);
  EXPECT_EQ(a.GetLongValue(), 2);
  EXPECT_EQ(b.GetLongValue(), 2);
  EXPECT_EQ(c.GetLongValue(), 2);
  c.SetLongValue(nullptr, 1, 0);
  EXPECT_EQ(head.GetLongValue(), 13);
  EXPECT_EQ(a.GetLongValue(), 0);
  EXPECT_EQ(b.GetLongValue(), 0);
  EXPECT_EQ(c.GetLongValue(), 1);
}

namespace {

std::vector<uBYTE> CommandList(std::initializer_list<std::pair<sLONG, const char*>> entries) {
  // Host order, as the test's file holds it.
  std::vector<uBYTE> out{uBYTE(entries.size()), uBYTE(entries.size() >> 8)};
  for (const auto& [number, text] : entries) {
    const auto n = uLONG(number);
    for (int shift : {0, 8, 16, 24}) out.push_back(uBYTE(n >> shift));
    uBYTE title[32] = {};
    title[0] = uBYTE(std::strlen(text));
    std::memcpy(title + 1, text, title[0]);
    out.insert(out.end(), title, title + 32);
  }
  return out;
}

}  // namespace

TEST_F(EventsTest, CommandListsLoadGroupsAndGrowToTheirHighestNumber) {
  FakeResourceFile file;
  file.Put(kCommandListType, 300, CommandList({{5, "Five"}, {0, ""}, {200, "Two hundred"}}));
  VCommandMgr manager(&file, 300);
  EXPECT_EQ(manager.GetCapacity(), 200);
  ASSERT_NE(manager.GetCommand(200), nullptr);
  VStr<255> text;
  manager.GetCommand(5)->GetTitle(text);
  EXPECT_EQ(UnitsOfText(text), u"Five");

  file.Put(kCommandListType, 301, CommandList({{-12, "Sizes"}}));
  file.AddResource(kCommandListType, 302, nullptr, nullptr, 0);
  const std::vector<uBYTE> members = CommandList({{13, "Small"}, {14, "Large"}});
  VStr<255> name;
  name.SetCString("Sizes", kCharSetAnsi);
  file.RemoveResource(kCommandListType, 302);
  file.AddResource(kCommandListType, 302, &name, members.data(), sLONG(members.size()));
  std::vector<VCommand*> list;
  LoadCommands(list, &file, 301);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->GetID(), 12);
  EXPECT_TRUE(list[0]->IsGroupHead());
  EXPECT_EQ(list[1]->GetGroupHead(), list[0]);
  EXPECT_EQ(list[2]->GetID(), 14);
  EXPECT_EQ(list[0]->GetGroupMembers().size(), 2u);
  for (VCommand* c : list) delete c;

  VCommandMgr grouped(&file, 301);
  grouped.GetCommand(12)->SetLongValue(nullptr, 14, 0);
  EXPECT_EQ(grouped.GetCommand(14)->GetLongValue(), 1);
  EXPECT_EQ(grouped.GetCommand(13)->GetLongValue(), 0);
}

TEST_F(EventsTest, ShortcutListsTakeTheirFlagsAndOnlyWholeRecords) {
  FakeResourceFile file;
  // Three records announced, two and a half given.
  std::vector<uBYTE> data{3, 0, 7, 0, 0, 0, 'K', 0xE0, 8, 0, 0, 0, 165, 0x1E, 0, 0, 0};
  file.Put(kShortcutListType, 400, data);
  std::vector<VShortcut*> list;
  LoadShortcuts(list, &file, 400);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetCommandID(), 7);
  EXPECT_EQ(list[0]->GetModifiers(), VKeySwitch::kCommandBit | VKeySwitch::kOptionBit | VKeySwitch::kShiftBit);
  EXPECT_EQ(list[1]->GetModifiers(),
            VKeySwitch::kCommandSignificant | VKeySwitch::kOptionSignificant | VKeySwitch::kShiftSignificant);
  EXPECT_EQ(list[1]->GetFlag(), 1);
  EXPECT_EQ(list[1]->GetKeyCode(), 165);
  // A missing list leaves the list as it was.
  LoadShortcuts(list, &file, 401);
  EXPECT_EQ(list.size(), 2u);
  for (VShortcut* s : list) delete s;
}

TEST_F(EventsTest, KeyNamesAndKeyCodes) {
  EXPECT_EQ(KeyCodeToNameIndex(165), 12);
  EXPECT_EQ(KeyCodeToNameIndex(65), 0);
  EXPECT_EQ(KeyCodeToNameIndex(13), 37);
  EXPECT_EQ(MacKeyCodeToKeyCode(0x24), 13);
  EXPECT_EQ(MacKeyCodeToKeyCode(0x00), 'A');
  EXPECT_EQ(MacKeyCodeToKeyCode(0x7A), 158);
  EXPECT_EQ(MacKeyCodeToKeyCode(0x80 | 0x35), 153);
  const struct {
    const char* in;
    const char* out;
  } trims[] = {{"Plain", "Plain"}, {"End%", "End%"}, {"Del%xSuppr", "Suppr"}, {"", ""}};
  for (const auto& t : trims) {
    VStr<255> s;
    s.SetCString(t.in, kCharSetAnsi);
    TrimAtPercent(s);
    EXPECT_EQ(UnitsOfText(s), std::u16string(t.out, t.out + std::strlen(t.out))) << t.in;
  }
  EXPECT_EQ(VirtualKeyToKeyCode(101), 133);
  EXPECT_EQ(VirtualKeyToKeyCode(123), 169);
  EXPECT_EQ(VirtualKeyToKeyCode(18), 0);
  EXPECT_EQ(VirtualKeyToKeyCode(162), 146);
  VLegacyColor colour;
  SetColorFromRGB(255, 128, 0, colour);
  EXPECT_EQ(colour.red, 65535);
  EXPECT_EQ(colour.green, 32896);
  EXPECT_EQ(colour.blue, 0);
  int window = 0;
  EXPECT_EQ(GetMenuBarHeight(&window), 0);
  EXPECT_EQ(SetWindowId(&window, 7), 0);
  EXPECT_EQ(SetWindowId(&window, 9), 7);
  EXPECT_EQ(GetWindowId(&window), 9);
  ForgetWindowWords(&window);
  EXPECT_EQ(GetWindowId(&window), 0);
}

TEST_F(EventsTest, CommandNumbersOutOfRangeAreSkipped) {
  FakeResourceFile file;
  file.Put(kCommandListType, 310, CommandList({{0x05000000, "Huge"}, {sLONG(0x80000000u), "Lowest"}, {7, "Seven"}}));
  VCommandMgr manager(&file, 310);
  EXPECT_EQ(manager.GetCapacity(), 7);
  EXPECT_NE(manager.GetCommand(7), nullptr);
}


// ---- Progress in a status bar

#include "legacy/toolbox/commands/VStatusBarProgressIndicator.h"
#include "legacy/toolbox/controls/VStaticControls.h"
#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/docking/VStatusBar.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/vuzorere/Windows.h"
#include "platform/winsys/VHeadlessWindowServer.h"

TEST_F(EventsTest, AStatusBarIndicatorStartsOnceItsDelayHasPassedWithWhatCameBefore) {
  nexa::VHeadlessWindowServer server{1024, 768};
  StWindowServer installedServer(&server);
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installedClock(&clock);
  CreateLookHandlers();
  FakeResourceFile file;
  auto* window = new VWindow(static_cast<VFrame*>(nullptr), 5, false, false, true);
  window->SetSize(500, 400, 0);
  window->SetVisible(true);
  // The window's port draws on a surface of the test's own.
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(500, 400));
  vuzorere::GrafPtr before = nullptr;
  vuzorere::GetPort(&before);
  ASSERT_EQ(vuzorere::OpenPortOnSurface(&window->GetToolboxWindow()->port, surface.Get()), vuzorere::noErr);
  vuzorere::SetPort(before);
  auto* dock = new VDockView(window);
  dock->SetSize(400, 300, 0);
  auto* bar = new VStatusBar(dock, nullptr, &file, 30);
  {
    VStatusBarProgressIndicator indicator(bar, &file, 0, 0, 100, 60);
    EXPECT_FALSE(indicator.Progress(3));
    clock.AdvanceTicks(30);
    EXPECT_FALSE(indicator.Progress(4));
    EXPECT_EQ(bar->GetProgress(), nullptr);
    clock.AdvanceTicks(40);
    EXPECT_FALSE(indicator.Progress(5));
    ASSERT_NE(bar->GetProgress(), nullptr);
    EXPECT_EQ(bar->GetProgress()->GetCurrent(), 12);
    indicator.Progress(8);
    EXPECT_EQ(bar->GetProgress()->GetCurrent(), 20);
  }
  EXPECT_EQ(bar->GetProgress(), nullptr) << "ended with the indicator";
  bar->SetVisible(false);
  {
    VStatusBarProgressIndicator hidden(bar, &file, 0, 0, 100, 0);
    clock.AdvanceTicks(10);
    hidden.Progress(5);
    EXPECT_EQ(bar->GetProgress(), nullptr) << "a hidden bar shows no progress";
  }
  vuzorere::ForgetPortDevice(&window->GetToolboxWindow()->port);
  delete window;
  nexa::VWindowMgr::Get()->CloseAll();
  DeleteLookHandlers();
}
