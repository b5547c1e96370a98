// The legacy controls in a toolbox window: buttons and their tracking, check boxes, input
// filters in the native edit frame, edit boxes validating with their parent, text drop-downs and
// their lists, progress indicators and choosers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VCheckBox.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/controls/VEditBox.h"
#include "legacy/toolbox/controls/VInputFilter.h"
#include "legacy/toolbox/controls/VMenuChooser.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/controls/VStaticControls.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VIcon.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/menus/VCustomMenu.h"
#include "legacy/toolbox/menus/VMenu.h"
#include "legacy/toolbox/menus/VFontMenu.h"
#include "legacy/toolbox/tests/StoredResourceBytes.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "legacy/toolbox/text/VLineTextEdit.h"
#include "legacy/toolbox/text/VNatifEditFrame.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VViewScroller.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VWindow.h"
#include "platform/vuzorere/Events.h"
#include "platform/win32/Menus.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using namespace oldbox;

namespace {

std::string Ansi(const VString& s) {
  char out[512];
  s.ToCString(out, sizeof out, kCharSetAnsi);
  return out;
}

// A text of the test's, as a legacy string.
class Text : public VStr<255> {
 public:
  explicit Text(const char* s) { SetCString(s, kCharSetAnsi); }
};

// Replays the button and the pointer pass by pass (the last step holds), with an action at a
// step when one is given.
class ControlTracker : public VMouseTracker {
 public:
  struct Step {
    bool down;
    sLONG x, y;
    uLONG ticks;
    std::function<void()> action = nullptr;
    // The application quits from this step on.
    bool quit = false;
    // Down for the first look only, as a quick click whose release came with its press.
    bool once = false;
  };
  explicit ControlTracker(std::vector<Step> steps) : fSteps(std::move(steps)) { Install(this); }
  ~ControlTracker() override { Install(nullptr); }
  bool IsButtonDown() override {
    if (!Current().once) return Current().down;
    const bool first = fLookedAt != fAt;
    fLookedAt = fAt;
    return Current().down && first;
  }
  void GetMouse(sLONG& x, sLONG& y) override {
    x = Current().x;
    y = Current().y;
  }
  uLONG GetTicks() override { return Current().ticks; }
  bool QuitOrdered() override { return Current().quit; }
  void Pass() override {
    ++fAt;
    if (fAt < fSteps.size() && fSteps[fAt].action) fSteps[fAt].action();
  }

 private:
  const Step& Current() const { return fSteps[std::min(fAt, fSteps.size() - 1)]; }
  std::vector<Step> fSteps;
  size_t fAt = 0, fLookedAt = size_t(-1);
};

// The window's commands, and what reaches it from its controls; a refusal can be asked for.
class CommandsHandler : public VWindowHandler {
 public:
  CommandsHandler() : fCommands(100) {}
  VCommand* FindCommand(sLONG number) override { return fCommands.GetCommand(number); }
  intptr_t HandleNotify(VFrame*, sLONG message, void* data) override {
    if (message <= 0) return 0;
    fReports.emplace_back(message, MessageValue(data));
    return fRefuse ? 0 : 1;
  }
  VCommandMgr fCommands;
  std::vector<std::pair<sLONG, sLONG>> fReports;
  bool fRefuse = false;
};

class ControlsTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    CreateLookHandlers();
    fHandlerOwned = std::make_unique<CommandsHandler>();
    fWindow = new VWindow(&fHandler(), 5, false, false, true);
    fWindow->SetPosition(100, 100, 0);
    fWindow->SetSize(400, 300, 0);
    fWindow->SetVisible(true);
  }
  void TearDown() override {
    delete fWindow;
    fHandlerOwned.reset();
    nexa::VWindowMgr::Get()->CloseAll();
    DeleteLookHandlers();
    ToolboxTest::TearDown();
  }
  CommandsHandler& fHandler() { return *fHandlerOwned; }
  VCommand* Command(sLONG number, const char* text = "") { return fHandler().fCommands.AddCommand(number, text); }
  template <class T>
  T* Place(T* control, sLONG x, sLONG y, sLONG width, sLONG height) {
    control->SetPosition(x, y, 0);
    control->SetSize(width, height, 0);
    return control;
  }
  // A screen point at (x, y) of the frame.
  static ControlTracker::Step At(VFrame& frame, sLONG x, sLONG y, bool down, uLONG ticks = 0) {
    sLONG sx = 0, sy = 0;
    frame.GetScreenPosition(sx, sy);
    return ControlTracker::Step{down, sx + x, sy + y, ticks};
  }
  static bool Press(VFrame& frame) {
    VClic click(5, 5);
    return frame.MouseDown(click);
  }
  // A focused drop-down of command `number` choosing among Oslo, Paris and Quito, on Paris.
  VTextDropDown* CityDropDown(sLONG number, VCommand*& city) {
    city = Command(number, "City");
    auto* choices = new VArrayString;
    for (const char* name : {"Oslo", "Paris", "Quito"}) choices->AppendString(Text(name), false);
    city->SetValueList(choices, false);
    city->SetStringValue(nullptr, Text("Paris"), 0);
    auto* drop = Place(new VTextDropDown(fWindow), 10, 10, 120, 20);
    drop->SetCommand(number);
    EXPECT_TRUE(drop->RequestFocus());
    return drop;
  }

  nexa::VHeadlessWindowServer fServer{800, 600};
  StWindowServer fInstalled{&fServer};
  // Made and dropped around each test, so that the commands' lists go before the count of live
  // blocks is checked.
  std::unique_ptr<CommandsHandler> fHandlerOwned;
  VWindow* fWindow = nullptr;
};

}  // namespace

// ---- Buttons

TEST_F(ControlsTest, ToggleOnAtOneReleasedInsideGoesToZeroOutsideStaysOne) {
  VCommand* bold = Command(1, "Bold");
  auto* button = Place(new VPushButton(fWindow, nullptr, static_cast<VIcon*>(nullptr), Text("Bold"), 1), 10, 10, 40, 20);
  button->SetToggle(true);
  bold->SetLongValue(nullptr, 1, 0);
  {
    ControlTracker tracker({At(*button, 5, 5, true), At(*button, 5, 5, false)});
    Press(*button);
  }
  EXPECT_EQ(bold->GetLongValue(), 0);
  ASSERT_EQ(fHandler().fReports.size(), 1u);
  bold->SetLongValue(nullptr, 1, 0);
  {
    ControlTracker tracker({At(*button, 5, 5, true), At(*button, 80, 80, true), At(*button, 80, 80, false)});
    Press(*button);
  }
  EXPECT_EQ(bold->GetLongValue(), 1) << "released outside";
  EXPECT_EQ(fHandler().fReports.size(), 1u);
  EXPECT_FALSE(button->IsHot());
}

namespace {
// A check box that counts what its command tells it.
class WatchingBox : public VCheckBox {
 public:
  using VCheckBox::VCheckBox;
  void CommandChanged(sLONG mode) override {
    ++fTold;
    VCheckBox::CommandChanged(mode);
  }
  int fTold = 0;
};
}  // namespace

// A toggle and a check box on one command (a bold button beside a bold box): the box follows each
// flip of the button, and a release outside flips nothing and tells nothing.
TEST_F(ControlsTest, ToggleTellsTheOtherControlsOfItsCommand) {
  VCommand* bold = Command(1, "Bold");
  auto* button = Place(new VPushButton(fWindow, nullptr, static_cast<VIcon*>(nullptr), Text("Bold"), 1), 10, 10, 40, 20);
  button->SetToggle(true);
  auto* box = Place(new WatchingBox(fWindow, nullptr, nullptr, 0, 1), 10, 40, 100, 20);
  struct Case {
    sLONG before;
    bool releasedInside;
    sLONG after;
    int told;
  };
  for (const Case& c : {Case{0, true, 1, 1}, Case{1, true, 0, 1}, Case{1, false, 1, 0}}) {
    bold->SetLongValue(nullptr, c.before, 0);
    box->fTold = 0;
    fHandler().fReports.clear();
    {
      const sLONG at = c.releasedInside ? 5 : 80;
      ControlTracker tracker({At(*button, 5, 5, true), At(*button, at, at, true), At(*button, at, at, false)});
      Press(*button);
    }
    EXPECT_EQ(bold->GetLongValue(), c.after) << "from " << c.before;
    EXPECT_EQ(box->fTold, c.told) << "from " << c.before;
    EXPECT_EQ(fHandler().fReports.size(), c.releasedInside ? 1u : 0u) << "one report, from the button";
  }
}

TEST_F(ControlsTest, AutoRepeatReportsAtThePressThenEveryPassAfterTheDoubleClickTime) {
  Command(2, "Step");
  auto* button = Place(new VPushButton(fWindow, nullptr, static_cast<VIcon*>(nullptr), Text("+"), 2), 10, 10, 20, 20);
  button->SetAutoRepeat(true);
  {
    ControlTracker tracker({At(*button, 5, 5, true, 0), At(*button, 5, 5, false, 1)});
    Press(*button);
  }
  EXPECT_EQ(fHandler().fReports.size(), 1u) << "one report at the press, none at the release";
  fHandler().fReports.clear();
  {
    ControlTracker tracker({At(*button, 5, 5, true, 0), At(*button, 5, 5, true, 10), At(*button, 5, 5, true, 31),
                            At(*button, 5, 5, true, 32), At(*button, 5, 5, false, 33)});
    Press(*button);
  }
  EXPECT_EQ(fHandler().fReports.size(), 3u) << "the press, then each pass past 30 ticks";
}

TEST_F(ControlsTest, SwitchButtonAtItsLastTextGoesBackToTheFirst) {
  VCommand* mode = Command(3, "Mode");
  auto* button = Place(new VSwitchButton(fWindow), 10, 10, 60, 20);
  button->SetCommand(3);
  for (const char* t : {"One", "Two", "Three"}) button->AddText(Text(t));
  button->SetIndex(3);
  Press(*button);
  EXPECT_EQ(button->GetIndex(), 1);
  EXPECT_EQ(mode->GetLongValue(), 1);
  EXPECT_EQ(Ansi(*button->GetTitle()), "One");
  ASSERT_EQ(fHandler().fReports.size(), 1u);
  // A clone cycles through the same texts.
  std::unique_ptr<VControl> clone(button->Clone(fWindow, nullptr));
  auto* copy = dynamic_cast<VSwitchButton*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->CountTexts(), 3);
  Press(*copy);
  EXPECT_EQ(Ansi(*copy->GetTitle()), "Two");
  fWindow->RemoveChild(copy);
}

TEST_F(ControlsTest, GroupReportsTheButtonUnderTheMouseAtRelease) {
  VCommand* group = Command(10, "Align");
  Command(11), Command(12), Command(13);
  std::vector<VPushButton*> buttons;
  for (sLONG i = 0; i < 3; ++i) {
    auto* b = Place(new VPushButton(fWindow, nullptr, static_cast<VIcon*>(nullptr), Text("x"), 11 + i), 10 + 30 * i, 10, 30, 20);
    buttons.push_back(b);
  }
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) buttons[i]->SetPreviousInGroup(buttons[i - 1]);
    if (i < 2) buttons[i]->SetNextInGroup(buttons[i + 1]);
    buttons[i]->SetGroupCommand(10);
  }
  EXPECT_EQ(group->GetLongValue(), 11) << "the first button of a new group starts selected";
  {
    ControlTracker tracker({At(*buttons[0], 5, 5, true), At(*buttons[1], 5, 5, true), At(*buttons[2], 5, 5, true),
                            At(*buttons[2], 5, 5, false)});
    Press(*buttons[0]);
  }
  EXPECT_EQ(group->GetLongValue(), 13);
  ASSERT_EQ(fHandler().fReports.size(), 1u);
  EXPECT_EQ(fHandler().fReports[0], (std::pair<sLONG, sLONG>{10, 13}));
  // Pressing the selected one and releasing on it reports no change.
  {
    ControlTracker tracker({At(*buttons[2], 5, 5, true), At(*buttons[2], 5, 5, false)});
    Press(*buttons[2]);
  }
  EXPECT_EQ(fHandler().fReports.size(), 1u);
}

// ---- Check boxes

TEST_F(ControlsTest, NextStateOfOneDependsOnTriStateAndRadioOfTwoIsZeroOfOthersOne) {
  VCheckBox box(fWindow);
  VRadioButton radio(fWindow);
  VCheckBox tri(fWindow);
  tri.SetTriState(true);
  struct Case {
    VCheckRadioButton* control;
    sLONG current, next;
  } cases[] = {{&box, 1, 0}, {&radio, 1, 1}, {&tri, 1, 2}, {&box, 2, 0}, {&tri, 2, 0},
               {&box, 0, 1}, {&radio, 0, 1}, {&tri, 0, 1}, {&box, 7, 1}};
  for (const Case& c : cases) EXPECT_EQ(c.control->NextValue(c.current), c.next) << c.current;
  fWindow->RemoveChild(&box);
  fWindow->RemoveChild(&radio);
  fWindow->RemoveChild(&tri);
}

TEST_F(ControlsTest, CheckBoxClickedAtOneGoesToZeroAndReportsOnceRadioStays) {
  VCommand* check = Command(20, "Wrap");
  VCommand* option = Command(21, "Left");
  auto* box = Place(new VCheckBox(fWindow, nullptr, nullptr, 0, 20), 10, 40, 100, 20);
  auto* radio = Place(new VRadioButton(fWindow, nullptr, nullptr, 0, 21), 10, 70, 100, 20);
  check->SetLongValue(nullptr, 1, 0);
  option->SetLongValue(nullptr, 1, 0);
  {
    ControlTracker tracker({At(*box, 5, 5, true), At(*box, 5, 5, false)});
    Press(*box);
  }
  EXPECT_EQ(check->GetLongValue(), 0);
  EXPECT_EQ(fHandler().fReports.size(), 1u);
  {
    ControlTracker tracker({At(*radio, 5, 5, true), At(*radio, 5, 5, false)});
    Press(*radio);
  }
  EXPECT_EQ(option->GetLongValue(), 1);
  EXPECT_EQ(fHandler().fReports.size(), 1u) << "nothing changed, nothing reported";
}

// ---- Input filters

namespace {

class FilterTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    Command(30, "Phone");
    fBox = Place(new VEditBox(fWindow, nullptr, nullptr, 0, 30), 10, 10, 200, 22);
    ASSERT_TRUE(fBox->RequestFocus());
    ASSERT_NE(fBox->GetEditor(), nullptr);
  }
  VNatifEditFrame& Editor() { return *fBox->GetEditor(); }
  sLONG Type(UniChar c, sWORD code = 0) {
    VKeySwitch key(c, code, false, false, false);
    return Editor().KeyDown(key);
  }
  std::pair<sLONG, sLONG> Selection() {
    sLONG s = 0, e = 0;
    Editor().GetSelection(s, e);
    return {s, e};
  }
  VEditBox* fBox = nullptr;
};

}  // namespace

TEST(InputFilters, PhonePatternGivesItsTemplateAndEntryGroups) {
  VCompositeInputFilter filter("(###) ###-####");
  EXPECT_EQ(Ansi(*filter.GetTemplate()), "(___) ___-____");
  std::vector<std::pair<sLONG, sLONG>> entries;
  for (sLONG i = 0; i < filter.CountGroups(); ++i)
    if (!filter.GetGroup(i)->IsLiteral()) entries.emplace_back(filter.GetGroup(i)->GetFirst(), filter.GetGroup(i)->GetLast());
  EXPECT_EQ(entries, (std::vector<std::pair<sLONG, sLONG>>{{1, 3}, {6, 8}, {10, 13}}));
  UniChar paren = '(';
  EXPECT_FALSE(filter.AcceptChar(paren, 0));
}

TEST(InputFilters, FormatLaysTextIntoThePatternAndExtractTakesItOut) {
  VCompositeInputFilter filter("(###)");
  VStr<255> formatted, extracted;
  filter.FormatText(Text("12"), formatted);
  EXPECT_EQ(Ansi(formatted), "(12_)");
  filter.ExtractText(formatted, extracted);
  EXPECT_EQ(Ansi(extracted), "12_");
  VCompositeInputFilter digits("&9###");
  digits.FormatText(Text("1a3"), formatted);
  EXPECT_EQ(Ansi(formatted), "1_3") << "a refused character becomes the placeholder and is used up";
}

TEST(InputFilters, CharacterClassesAndSets) {
  struct Case {
    const char* pattern;
    char c;
    sLONG position;
    bool accepted;
  } cases[] = {
      {"&\"a-c;x\"#", 'b', 0, true},  {"&\"a-c;x\"#", 'x', 0, true}, {"&\"a-c;x\"#", 'd', 0, false},
      {"&\"abc\"#", 'c', 0, true},    {"&\"abc\"#", 'd', 0, false},  {"&\"z-a\"#", 'm', 0, false},
      {"&\"z-a\"#", 'a', 0, false},   {"&\"z-a\"#", 'z', 0, false},  {"&9", '5', 40, true},
      {"&9", 'x', 0, false},          {"", 'x', 12, true},           {"&\"-a\"#", '-', 0, true},
  };
  for (const Case& c : cases) {
    VCompositeInputFilter filter(c.pattern);
    UniChar ch = UniChar(c.c);
    EXPECT_EQ(filter.AcceptChar(ch, c.position), c.accepted) << c.pattern << " " << c.c;
  }
  VIntegerInputFilter integer;
  UniChar minus = '-', digit = '4';
  EXPECT_TRUE(integer.AcceptChar(minus, 0));
  EXPECT_FALSE(integer.AcceptChar(minus, 1)) << "a minus sign only first";
  EXPECT_TRUE(integer.AcceptChar(digit, 5));
  VPositiveIntegerAndUnitInputFilter units;
  UniChar p = 'p', q = 'q';
  EXPECT_FALSE(units.AcceptChar(p, 0));
  EXPECT_TRUE(units.AcceptChar(p, 2));
  EXPECT_FALSE(units.AcceptChar(q, 2));
}

TEST_F(FilterTest, PatternKeepsTheCaretOnEntryPositions) {
  // Digits only at every entry position.
  auto* filter = new VCompositeInputFilter("&9(###) ###-####");
  fBox->SetInputFilter(filter);
  Editor().SetRawText(*filter->GetTemplate());
  Editor().SetSelection(3, 4);
  EXPECT_EQ(Type('5'), kFilterKeyTaken);
  EXPECT_EQ(Selection(), (std::pair<sLONG, sLONG>{6, 7})) << "typing at 3 goes on at 6";
  Editor().SetSelection(13, 14);
  EXPECT_EQ(Type('9'), kFilterNoNextEntry);
  Editor().SetSelection(1, 2);
  EXPECT_EQ(Type(0, kKeyLeft), kFilterNoPreviousEntry);
  Editor().SetSelection(8, 9);
  EXPECT_EQ(Type(0, kKeyRight), kFilterKeyTaken);
  EXPECT_EQ(Selection(), (std::pair<sLONG, sLONG>{10, 11}));
  // A letter is refused and the text stays.
  VStr<255> before, after;
  Editor().GetRawText(before);
  Editor().SetSelection(6, 7);
  EXPECT_EQ(Type('x'), kFilterKeyRefused);
  Editor().GetRawText(after);
  EXPECT_EQ(Ansi(after), Ansi(before));
}

TEST_F(FilterTest, NumericFiltersLetHomeAndEndThroughLikeTheArrows) {
  fBox->SetInputFilter(new VIntegerInputFilter);
  Editor().SetRawText(Text("1234"));
  Editor().SetSelection(2, 2);
  EXPECT_EQ(Type(0, kKeyHome), kFilterKeyTaken);
  EXPECT_EQ(Selection(), (std::pair<sLONG, sLONG>{0, 0}));
  EXPECT_EQ(Type(0, kKeyEnd), kFilterKeyTaken);
  EXPECT_EQ(Selection(), (std::pair<sLONG, sLONG>{4, 4}));
  EXPECT_EQ(Type(0, kKeyEscape), kFilterKeyRefused);
  EXPECT_EQ(Type('-'), kFilterKeyRefused) << "a minus sign after the first position";
}

// ---- Edit boxes

TEST_F(FilterTest, ReturnWithTextTheParentRefusesRestoresTheValueAndKeepsTheFocus) {
  VCommand* phone = fHandler().fCommands.GetCommand(30);
  phone->SetStringValue(nullptr, Text("555"), 0);
  fBox->LoseFocus(nullptr);
  ASSERT_TRUE(fBox->RequestFocus());
  EXPECT_EQ(fBox->GetEditState(), 0x10u | 0x04u | 0x08u | 0x20u) << "the whole text selected";
  Type('7');
  fHandler().fRefuse = true;
  VKeySwitch enter(0, kKeyReturn, false, false, false);
  EXPECT_EQ(fBox->KeyDown(enter), 0);
  VStr<255> value, shown;
  phone->GetValueText(value);
  Editor().GetRawText(shown);
  EXPECT_EQ(Ansi(value), "555");
  EXPECT_EQ(Ansi(shown), "555");
  EXPECT_TRUE(fBox->IsFocused());
  EXPECT_FALSE(fBox->CanLoseFocus()) << "the refused text is asked about again";
  fHandler().fRefuse = false;
  Type('8');
  EXPECT_EQ(fBox->KeyDown(enter), 0);
  phone->GetValueText(value);
  EXPECT_EQ(Ansi(value), "5558");
}

TEST_F(FilterTest, LosingTheFocusWithoutBeingAskedStoresTheTypedTextUnlessTheParentRefuses) {
  VCommand* phone = fHandler().fCommands.GetCommand(30);
  phone->SetStringValue(nullptr, Text("555"), 0);
  fBox->LoseFocus(nullptr);
  ASSERT_TRUE(fBox->RequestFocus());
  VKeySwitch seven('7', 0, false, false, false);
  EXPECT_EQ(fBox->KeyDown(seven), 0);
  fHandler().fReports.clear();
  // The window deactivated: its focus manager takes the focus away without asking.
  fWindow->LoseFocus(nullptr);
  EXPECT_EQ(fBox->GetEditor(), nullptr);
  VStr<255> value;
  phone->GetValueText(value);
  EXPECT_EQ(Ansi(value), "7");
  ASSERT_EQ(fHandler().fReports.size(), 1u);
  EXPECT_EQ(fHandler().fReports[0].first, 30);
  // Back as the focus manager's record.
  fWindow->TakeFocus();
  fBox->TakeFocus();
  ASSERT_NE(fBox->GetEditor(), nullptr);
  VKeySwitch nine('9', 0, false, false, false);
  EXPECT_EQ(fBox->KeyDown(nine), 0);
  fHandler().fRefuse = true;
  fWindow->LoseFocus(nullptr);
  phone->GetValueText(value);
  EXPECT_EQ(Ansi(value), "7") << "refused text leaves the value";
  fHandler().fRefuse = false;
  fWindow->TakeFocus();
  fBox->TakeFocus();
  fWindow->LoseFocus(nullptr);
  EXPECT_EQ(fHandler().fReports.size(), 2u) << "an unchanged text is not asked about";
}

// The window deactivated and activated again (another window in front, then this one): the edit
// box that had the focus has it back, with its frame, and a click on it keeps it there.
TEST_F(FilterTest, AWindowActivatedAgainGivesTheEditBoxItsFocusBack) {
  VCommand* phone = fHandler().fCommands.GetCommand(30);
  phone->SetStringValue(nullptr, Text("555"), 0);
  fWindow->Notify(fWindow, kMsgDeactivate, nullptr);
  EXPECT_FALSE(fBox->IsFocused());
  EXPECT_EQ(fBox->GetEditor(), nullptr);
  fWindow->Notify(fWindow, kMsgActivate, nullptr);
  EXPECT_TRUE(fBox->IsFocused());
  ASSERT_NE(fBox->GetEditor(), nullptr);
  VStr<255> shown;
  fBox->GetEditor()->GetText(shown);
  EXPECT_EQ(Ansi(shown), "555");
  {
    ControlTracker tracker({At(*fBox, 5, 5, true), At(*fBox, 5, 5, false)});
    Press(*fBox);
  }
  EXPECT_TRUE(fBox->IsFocused());
  ASSERT_NE(fBox->GetEditor(), nullptr);
  fBox->GetEditor()->SelectAll();
  VKeySwitch seven('7', 0, false, false, false);
  EXPECT_EQ(fBox->KeyDown(seven), 0) << "the box takes keys again";
  fWindow->Notify(fWindow, kMsgDeactivate, nullptr);
  phone->GetValueText(shown);
  EXPECT_EQ(Ansi(shown), "7");
}

// Control-A (the letter with the command key, as the window hands it over) selects the box's
// text, so that what is typed next replaces it: typing appended ("270150").
TEST_F(FilterTest, CommandASelectsTheTextAndTypingReplacesIt) {
  VCommand* phone = fHandler().fCommands.GetCommand(30);
  phone->SetStringValue(nullptr, Text("270"), 0);
  fBox->LoseFocus(nullptr);
  ASSERT_TRUE(fBox->RequestFocus());
  for (UniChar a : {UniChar('a'), UniChar('A')}) {
    Editor().SetSelection(3, 3);
    VKeySwitch selectAll(a, 0, true, false, a == 'A');
    EXPECT_EQ(fBox->KeyDown(selectAll), 0);
    EXPECT_EQ(Selection(), std::make_pair(sLONG(0), sLONG(3))) << char(a);
  }
  for (UniChar c : {UniChar('1'), UniChar('5'), UniChar('0')}) {
    VKeySwitch key(c, 0, false, false, false);
    EXPECT_EQ(fBox->KeyDown(key), 0);
  }
  VStr<255> shown;
  Editor().GetRawText(shown);
  EXPECT_EQ(Ansi(shown), "150");
}

// A plug-in area's key names its character by its code too ('Q' for q): the character types as a
// key of the toolbox's own windows (code 0) does; with the command key it is no typing.
TEST(LineTextEdit, ACharacterTypesWhateverCodeItsKeyCarriesButNotWithTheCommandKey) {
  VLineTextEdit line;
  line.SetText(Text("ab"));
  line.SetSelection(2, 2);
  struct Case {
    UniChar character;
    sWORD code;
    bool command;
    sLONG answer;
    const char* after;
  };
  for (const Case& c : {Case{'q', 0, false, 0, "abq"}, Case{'q', 'Q', false, 0, "abqq"}, Case{'Z', 'Z', false, 0, "abqqZ"},
                        Case{'a', 'A', true, 1, "abqqZ"}, Case{0, 'X', false, 1, "abqqZ"}}) {
    VKeySwitch key(c.character, c.code, c.command, false, false);
    EXPECT_EQ(line.KeyDown(key), c.answer) << c.after;
    VStr<255> text;
    line.GetText(text);
    EXPECT_EQ(Ansi(text), c.after);
  }
}

TEST_F(ControlsTest, EmptyFrameNeverChangedHasEditStatePasteOnly) {
  Command(31, "Name");
  auto* box = Place(new VEditBox(fWindow, nullptr, nullptr, 0, 31), 10, 10, 100, 22);
  EXPECT_EQ(box->GetEditState(), 0u) << "no frame without the focus";
  ASSERT_TRUE(box->RequestFocus());
  EXPECT_EQ(box->GetEditState(), 0x10u);
  EXPECT_FALSE(box->HasEditActions());
}

// ---- Drop-downs

TEST_F(ControlsTest, ListHeightIsTheRowsThatFitAtSeventeenPixels) {
  VCommand* size = Command(40, "Size");
  auto* drop = Place(new VTextDropDown(fWindow), 10, 10, 120, 20);
  drop->SetCommand(40);
  auto* choices = new VArrayString;
  for (int i = 1; i <= 12; ++i) choices->AppendString(Text(std::to_string(i).c_str()), false);
  size->SetValueList(choices, false);
  drop->SetMaxRows(5);
  ASSERT_EQ(drop->GetRowHeight(), 17) << "96 pixels per inch";
  EXPECT_EQ(drop->GetListHeight(100), std::min(5, 100 / 17) * 17);
  EXPECT_EQ(drop->GetListHeight(60), 3 * 17);
  size->SetValueList(nullptr, false);
  EXPECT_EQ(drop->GetListHeight(100), 0);
}

TEST_F(ControlsTest, TypingBThenRWithinFifteenTicksSearchesBr) {
  VCommand* city = Command(41, "City");
  auto* choices = new VArrayString;
  for (const char* name : {"Berlin", "Bern", "Brno", "Bruges", "Rome", "Riga"}) choices->AppendString(Text(name), false);
  city->SetValueList(choices, false);
  choices->SetSelectedIndex(1);
  auto* scroller = new VViewScroller(fWindow, true, false, false, false);
  scroller->SetSize(120, 100, 0);
  auto* list = new VTextDropDownList(scroller, choices, false);
  scroller->SetContentView(list, true);
  auto type = [&](char c, uLONG ticks) {
    ControlTracker clock({{false, 0, 0, ticks}});
    VKeySwitch key(UniChar(c), 0, false, false, false);
    return list->KeyDown(key);
  };
  EXPECT_EQ(type('b', 100), 0);
  EXPECT_EQ(choices->GetSelectedIndex(), 2) << "the next row beginning with b";
  EXPECT_EQ(type('r', 110), 0);
  EXPECT_EQ(Ansi(list->GetTypedPrefix()), "br");
  EXPECT_EQ(choices->GetSelectedIndex(), 3);
  type('r', 200);
  EXPECT_EQ(Ansi(list->GetTypedPrefix()), "r") << "after a pause a new search";
  EXPECT_EQ(choices->GetSelectedIndex(), 5);
  VKeySwitch enter(13, kKeyReturn, false, false, false);
  ControlTracker clock({{false, 0, 0, 300}});
  EXPECT_EQ(list->KeyDown(enter), 1);
  EXPECT_EQ(list->GetTypedPrefix().GetLength(), 0);
}

TEST_F(ControlsTest, EscapeClosesTheListAndLeavesTheValue) {
  VCommand* city = nullptr;
  VTextDropDown* drop = CityDropDown(42, city);
  auto* choices = city->GetValueList();
  // While the list is open: Down moves to Quito, then Escape.
  VKeySwitch down(0, kKeyDown, false, false, false), escape(0, kKeyEscape, false, false, false);
  ControlTracker tracker({{false, 0, 0, 0},
                          {false, 0, 0, 1, [&] { drop->KeyDown(down); }},
                          {false, 0, 0, 2, [&] { drop->KeyDown(escape); }}});
  Press(*drop);
  EXPECT_FALSE(drop->IsListOpen());
  EXPECT_TRUE(drop->WasClosedByOutside());
  VStr<255> value;
  city->GetValueText(value);
  EXPECT_EQ(Ansi(value), "Paris");
  EXPECT_EQ(choices->GetSelectedIndex(), 2);
  EXPECT_TRUE(fHandler().fReports.empty());
}

// The press on the control dropped, held and released over the list's first row, chooses it;
// a quick click on a row (its release before the list's first pass) chooses it too.
TEST_F(ControlsTest, APressReleasedOverTheListOrAQuickClickInItChoosesTheRow) {
  for (const bool dragged : {true, false}) {
    SCOPED_TRACE(dragged ? "dragged" : "clicked");
    const sLONG number = dragged ? 42 : 43;
    VCommand* city = nullptr;
    VTextDropDown* drop = CityDropDown(number, city);
    // The list opens below the control, 2 pixels in: its first row 2 pixels under it.
    const ControlTracker::Step onRow = At(*drop, 20, 20 + 2 + 5, dragged);
    std::vector<ControlTracker::Step> steps;
    if (dragged) {
      steps = {At(*drop, 5, 5, true), onRow, {false, onRow.x, onRow.y, 0}};
    } else {
      // Up since the opening click, then pressed on the row and up again before the list looks.
      steps = {At(*drop, 5, 5, false), {true, onRow.x, onRow.y, 0, nullptr, false, true}, {false, onRow.x, onRow.y, 0}};
    }
    ControlTracker tracker(steps);
    Press(*drop);
    EXPECT_FALSE(drop->IsListOpen());
    EXPECT_FALSE(drop->WasClosedByOutside());
    VStr<255> value;
    city->GetValueText(value);
    EXPECT_EQ(Ansi(value), "Oslo");
    ASSERT_FALSE(fHandler().fReports.empty());
    EXPECT_EQ(fHandler().fReports.back().first, number) << "the choice is reported";
    fHandler().fReports.clear();
    drop->LoseFocus(nullptr);
  }
}

// While the list is open its window has the keyboard: Down and Return there choose; and the
// application's quit ends the open list as Escape does, the value left as it was.
TEST_F(ControlsTest, TheOpenListsWindowTakesTheKeysAndTheQuitClosesIt) {
  VCommand* city = nullptr;
  VTextDropDown* drop = CityDropDown(42, city);
  VKeySwitch down(0, kKeyDown, false, false, false), enter(13, kKeyReturn, false, false, false);
  {
    ControlTracker tracker({{false, 0, 0, 0},
                            {false, 0, 0, 1, [&] { drop->GetDropWindow()->KeyDown(down); }},
                            {false, 0, 0, 2, [&] { drop->GetDropWindow()->KeyDown(enter); }}});
    Press(*drop);
  }
  VStr<255> value;
  city->GetValueText(value);
  EXPECT_EQ(Ansi(value), "Quito");
  EXPECT_FALSE(drop->IsListOpen());
  fHandler().fReports.clear();
  {
    ControlTracker tracker({{false, 0, 0, 0}, {false, 0, 0, 1, nullptr, true}});
    Press(*drop);
  }
  EXPECT_FALSE(drop->IsListOpen());
  EXPECT_TRUE(drop->WasClosedByOutside());
  city->GetValueText(value);
  EXPECT_EQ(Ansi(value), "Quito");
  EXPECT_TRUE(fHandler().fReports.empty());
}

// Keys typed while the list is open wait in the queue of the toolbox's windows, where the list's
// loop takes them: Down and Return choose the next entry. Without, the list stays open until
// the quit closes it with the value as it was.
TEST_F(ControlsTest, KeysQueuedForTheWindowWhileTheListIsOpenChoose) {
  VCommand* city = nullptr;
  VTextDropDown* drop = CityDropDown(42, city);
  const auto post = [&](sWORD code, UniChar character) {
    vuzorere::EventRecord e;
    e.what = vuzorere::keyDown;
    e.message = uintptr_t(character) << 16 | uintptr_t(uBYTE(code)) << 8 | (character & 0xFF);
    e.window = fWindow->GetToolboxWindow();
    vuzorere::PostEvent(e);
  };
  {
    ControlTracker tracker({{false, 0, 0, 0},
                            {false, 0, 0, 1, [&] { post(kKeyDown, 0); }},
                            {false, 0, 0, 2, [&] { post(kKeyReturn, 13); }},
                            {false, 0, 0, 3, nullptr, true}});
    Press(*drop);
  }
  EXPECT_FALSE(drop->IsListOpen());
  EXPECT_FALSE(drop->WasClosedByOutside());
  VStr<255> value;
  city->GetValueText(value);
  EXPECT_EQ(Ansi(value), "Quito");
  ASSERT_FALSE(fHandler().fReports.empty());
  EXPECT_EQ(fHandler().fReports.back().first, 42) << "the choice is reported";
  EXPECT_EQ(vuzorere::CountEvents(), 0);
}

// ---- Static controls and choosers

TEST_F(ControlsTest, ProgressGrowsTheBarOnlyOnceItGainsAPixel) {
  auto* progress = Place(new VProgressIndicator(fWindow, nullptr, nullptr, 0, 0, 1000), 10, 10, 200, 20);
  progress->AddProgress(5);
  EXPECT_EQ(progress->GetBarWidth(), 0);
  EXPECT_EQ(progress->GetNextStep(), 6);
  EXPECT_EQ(progress->GetRedraws(), 1);
  progress->AddProgress(1);
  EXPECT_EQ(progress->GetRedraws(), 1) << "at 6 nothing changes";
  progress->AddProgress(1);
  EXPECT_EQ(progress->GetBarWidth(), 1);
  EXPECT_EQ(progress->GetNextStep(), 12);
  progress->AddProgress(2000);
  EXPECT_EQ(progress->GetCurrent(), 1000);
  EXPECT_EQ(progress->GetBarWidth(), 158);
}

TEST(Choosers, LineWidthOfTwelveInAnEightPixelSampleIsSixThick) {
  EXPECT_EQ(VLineWidthChooser::SamplePenSize(12, 8), 6);
  EXPECT_EQ(VLineWidthChooser::SamplePenSize(3, 8), 3);
}

TEST_F(ControlsTest, UnboundControlClickIsHandledAndReportsNothing) {
  auto* button = Place(new VPushButton(fWindow), 10, 10, 40, 20);
  ControlTracker tracker({At(*button, 5, 5, true), At(*button, 5, 5, false)});
  EXPECT_TRUE(Press(*button));
  EXPECT_TRUE(fHandler().fReports.empty());
}

// ---- Key listeners, tool tips and user commands

#include "legacy/toolbox/controls/VUserCommand.h"
#include "legacy/toolbox/dragdrop/VTip.h"
#include "platform/fenestra/VToolTipsManager.h"

namespace {

// A headless display whose Caps Lock the test switches.
class LockKeysServer : public nexa::VHeadlessWindowServer {
 public:
  using VHeadlessWindowServer::VHeadlessWindowServer;
  bool GetInputState(nexa::WSInputState& out) const override {
    out = nexa::WSInputState();
    if (fCapsLock) out.modifiers |= nexa::kWSModCapsLock;
    out.numLock = fNumLock;
    return true;
  }
  bool fCapsLock = false, fNumLock = false;
};

}  // namespace

TEST_F(ControlsTest, KeyListenerFollowsCapsLockAndNumLockAtIdle) {
  LockKeysServer keys(800, 600);
  StWindowServer installed(&keys);
  VKeyListener caps(fWindow, nullptr, nullptr, 0, 0), num(fWindow, nullptr, nullptr, 0, 0);
  caps.SetWatchedKey(-900);
  num.SetWatchedKey(-899);
  caps.IdleAll(false);
  num.IdleAll(false);
  EXPECT_FALSE(caps.IsKeyOn());
  keys.fCapsLock = true;
  caps.IdleAll(false);
  num.IdleAll(false);
  EXPECT_TRUE(caps.IsKeyOn());
  EXPECT_FALSE(num.IsKeyOn()) << "Num Lock is its own state";
  keys.fNumLock = true;
  num.IdleAll(false);
  EXPECT_TRUE(num.IsKeyOn());
  fWindow->RemoveChild(&caps);
  fWindow->RemoveChild(&num);
}

TEST_F(ControlsTest, TipShowsTheCommandsTextAfterTheDelayAndNeverWithoutText) {
  Command(50, "Bold");
  Command(51, "");
  VTip tip;
  VTip* before = VTip::GetProcessTip();
  VTip::SetProcessTip(&tip);
  tip.SetUserActed(true);
  auto* named = Place(new VPushButton(fWindow, nullptr, static_cast<VIcon*>(nullptr), Text("B"), 50), 10, 10, 30, 20);
  auto* silent = Place(new VPushButton(fWindow, nullptr, static_cast<VIcon*>(nullptr), Text("S"), 51), 50, 10, 30, 20);
  VClic over(5, 5);
  {
    ControlTracker clock({At(*named, 5, 5, false, 100)});
    named->UpdateCursor(over);
    silent->UpdateCursor(over);
    named->Idle(false);
    EXPECT_EQ(named->GetTipState(), 1) << "armed, waiting for the delay";
  }
  {
    ControlTracker clock({At(*named, 5, 5, false, 131)});
    named->Idle(false);
    silent->Idle(false);
    EXPECT_EQ(named->GetTipState(), 2);
    EXPECT_EQ(silent->GetTipState(), 1) << "an empty text stays armed";
  }
  {
    ControlTracker clock({At(*named, 200, 200, false, 140)});
    named->Idle(false);
    EXPECT_EQ(named->GetTipState(), 0) << "the mouse left";
  }
  EXPECT_TRUE(nexa::VToolTipsManager::IsTipShown());
  nexa::VToolTipsManager::CloseTip();
  named->SetTipsEnabled(false);
  named->UpdateCursor(over);
  EXPECT_EQ(named->GetTipState(), -1);
  VTip::SetProcessTip(before);
}

TEST(UserCommands, ANewerEntryOfTheSameNumberReplacesTheOlderInTheList) {
  VUserCommandList list;
  const uBYTE five[] = {4, 'f', 'i', 'v', 'e'}, seven[] = {5, 's', 'e', 'v', 'e', 'n'}, again[] = {1, '5'};
  auto older = std::make_unique<VUserCommand>(&list, 5, five);
  VUserCommand b(&list, 7, seven);
  {
    VUserCommand newer(&list, 5, again);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.front(), &b);
    EXPECT_EQ(list.back(), &newer);
    EXPECT_EQ(older->GetText(), "five") << "the older one still exists";
    older.reset();
    EXPECT_EQ(list.size(), 2u) << "deleting a replaced entry changes nothing";
  }
  EXPECT_EQ(list.size(), 1u);
  VUserCommand alone(nullptr, 9, seven);
  EXPECT_EQ(alone.GetText(), "seven");
}

// ---- Control records

namespace {

// Big-endian record bytes, converted as a stored resource file hands them out.
struct RecordBytes : StoredResourceBytes<RecordBytes> {};

}  // namespace

TEST_F(ControlsTest, ButtonAndCheckBoxRecordsPlaceTheirControlsAndShortOnesGiveTheDefaults) {
  FakeResourceFile file;
  Command(60, "Wrap");
  RecordBytes button;
  button.Long(60).Long(12).Long(34).Long(70).Long(24).Text("", 32).Word(0).Word(0).Byte(0xC0);
  file.Put(MakeFourCharCode('X', 'B', 'U', 'T'), 1, button.Loaded("XBUT"));
  auto* b = new VPushButton(fWindow, nullptr, &file, 1, 0);
  EXPECT_EQ(b->GetCommandID(), 60);
  EXPECT_EQ(b->GetX(), 12);
  EXPECT_EQ(b->GetY(), 34);
  EXPECT_EQ(b->GetWidth(), 70) << "the minimum width";
  EXPECT_TRUE(b->IsAutoRepeat());
  EXPECT_TRUE(b->IsToggle());
  // Cut before its flags: the default button.
  button.data.resize(50);
  file.Put(MakeFourCharCode('X', 'B', 'U', 'T'), 2, button.Loaded("XBUT"));
  auto* cut = new VPushButton(fWindow, nullptr, &file, 2, 0);
  EXPECT_EQ(cut->GetWidth(), 60);
  EXPECT_EQ(cut->GetHeight(), 20);
  EXPECT_EQ(cut->GetCommandID(), 0);
  RecordBytes check;
  check.Long(60).Long(5).Long(6).Long(0).Long(0).Text("", 32).Word(0).Byte(0x80);
  file.Put(MakeFourCharCode('X', 'C', 'H', 'K'), 3, check.Loaded("XCHK"));
  auto* box = new VCheckBox(fWindow, nullptr, &file, 3, 0);
  EXPECT_TRUE(box->IsTriState());
  EXPECT_EQ(box->GetWidth(), 120);
  EXPECT_EQ(box->GetHeight(), 20);
}

TEST_F(ControlsTest, DropDownRecordWithACountPastItsBytesOffersTheChoicesItHolds) {
  FakeResourceFile file;
  VCommand* size = Command(61, "Size");
  RecordBytes drop;
  drop.Long(61).Long(0).Long(0).Long(80).Long(20).Text("", 32).Word(0).Word(0).Word(0);
  drop.data.push_back('T'), drop.data.push_back('E'), drop.data.push_back('X'), drop.data.push_back('T');
  drop.Byte(3).Byte(0).Word(12);
  drop.Word(1).Text("Small", 64).Word(2).Text("Large", 64);
  file.Put(MakeFourCharCode('X', 'D', 'R', 'P'), 4, drop.Loaded("XDRP"));
  auto* d = new VTextDropDown(fWindow, nullptr, &file, 4, 0);
  ASSERT_NE(size->GetValueList(), nullptr);
  EXPECT_EQ(size->GetValueList()->GetCount(), 2);
  VStr<255> value;
  size->GetValueText(value);
  EXPECT_EQ(Ansi(value), "Small") << "the first choice";
  EXPECT_EQ(d->GetListHeight(1000), 2 * 17);
}

TEST_F(ControlsTest, DropDownRecordKindsGiveTheirChoices) {
  FakeResourceFile file;
  VStr<31> red, blue;
  red.SetCString("Red", kCharSetAnsi);
  blue.SetCString("Blue", kCharSetAnsi);
  const std::vector<uBYTE> some = {0, 1};
  file.AddResource(MakeFourCharCode('c', 'l', 'r', 's'), 1, &red, some.data(), 2);
  file.AddResource(MakeFourCharCode('c', 'l', 'r', 's'), 2, &blue, some.data(), 2);
  const struct {
    const char* kind;
    std::vector<const char*> items;
    sLONG choices;  // -1: no list at all
    const char* value;
  } cases[] = {
      {"REAL", {"1.5", "2.25"}, 2, "1.5"},
      {"RES#", {"clrs"}, 2, "Red"},
      {"RES#", {"none"}, -1, ""},
      {"RES#", {}, -1, ""},
      {"LONG", {"12", "7"}, 2, "12"},
  };
  sWORD number = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + (c.items.empty() ? "" : c.items[0]));
    fHandler().fCommands.RemoveCommand(62);
    VCommand* command = Command(62, "Choice");
    RecordBytes drop;
    drop.Long(62).Long(0).Long(0).Long(80).Long(20).Text("", 32).Word(0).Word(0).Word(0);
    for (const char* k = c.kind; *k; ++k) drop.data.push_back(uBYTE(*k));
    drop.Byte(0).Byte(0).Word(sLONG(c.items.size()));
    for (const char* item : c.items) drop.Word(0).Text(item, 64);
    file.Put(MakeFourCharCode('X', 'D', 'R', 'P'), number, drop.Loaded("XDRP"));
    new VTextDropDown(fWindow, nullptr, &file, number++, 0);
    if (c.choices < 0) {
      EXPECT_EQ(command->GetValueList(), nullptr);
    } else {
      ASSERT_NE(command->GetValueList(), nullptr);
      EXPECT_EQ(command->GetValueList()->GetCount(), c.choices);
    }
    VStr<255> value;
    command->GetValueText(value);
    EXPECT_EQ(Ansi(value), c.value);
  }
  VCommand* real = Command(63, "Real");
  RecordBytes reals;
  reals.Long(63).Long(0).Long(0).Long(80).Long(20).Text("", 32).Word(0).Word(0).Word(0);
  for (char k : std::string("REAL")) reals.data.push_back(uBYTE(k));
  reals.Byte(0).Byte(0).Word(1).Word(0).Text("2.25", 64);
  file.Put(MakeFourCharCode('X', 'D', 'R', 'P'), 30, reals.Loaded("XDRP"));
  new VTextDropDown(fWindow, nullptr, &file, 30, 0);
  ASSERT_NE(real->GetValueList(), nullptr);
  EXPECT_DOUBLE_EQ(real->GetValueList()->GetReal(1), 2.25) << "the choices are numbers";
}

namespace {

// Controls drawn off screen: the painter's tables, made once a run, are there before the test
// counts blocks.
class DrawnControlsTest : public ControlsTest {
 protected:
  void SetUp() override {
    CreateLookHandlers();
    {
      VOffscreenPainter warm(8, 8, 32);
      warm.SetLinePattern(3);
      warm.EraseRect(0, 0, 8, 8);
      warm.DrawThemeFrame(0, 0, 0, 0, 8, 8, nullptr, nullptr);
      warm.SetLinePattern(6);
    }
    DeleteLookHandlers();
    ControlsTest::SetUp();
    // The standard dashes with the looks.
    InitGraphics();
  }
  void TearDown() override {
    ControlsTest::TearDown();
    ShutdownGraphics();
  }
};

}  // namespace

TEST_F(DrawnControlsTest, IconControlShowsTheIconOfItsValueAndKeepsItForAValueWithout) {
  const std::function<void(FakeResourceFile&)> fill = [](FakeResourceFile& file) {
    const std::vector<uBYTE> small = MakeColorIconData(12, 12, std::vector<uBYTE>(144, 1), std::vector<bool>(144, true),
                                                       {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0, 0, 0}});
    const std::vector<uBYTE> large = MakeColorIconData(20, 10, std::vector<uBYTE>(200, 1), std::vector<bool>(200, true),
                                                       {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0xFFFF, 0, 0}});
    file.Put(kColorIconType, 300, small);
    file.Put(kColorIconType, 301, large);
    RecordBytes icon;
    icon.Long(70).Long(5).Long(6).Long(0).Long(0).Word(0).Text("", 30).Word(0).Word(2);
    icon.Word(1).Word(300).Word(2).Word(301);
    file.Put(MakeFourCharCode('X', 'I', 'C', 'O'), 1, icon.Loaded("XICO"));
    // Its count passes its bytes: only the first entry is read.
    icon.data.resize(icon.data.size() - 4);
    file.Put(MakeFourCharCode('X', 'I', 'C', 'O'), 2, icon.Loaded("XICO"));
  };
  StHostTables host(1033, fill);
  VCommand* command = Command(70, "Mode");
  command->SetLongValue(nullptr, 1, 0);
  auto* control = new VIconControl(fWindow, nullptr, &host.File(), 1, 0);
  EXPECT_EQ(control->GetCommandID(), 70);
  EXPECT_EQ(control->GetIconNumber(), 300);
  ASSERT_NE(control->GetIcon(), nullptr);
  EXPECT_EQ(control->GetX(), 5);
  EXPECT_EQ(control->GetY(), 6);
  EXPECT_EQ(control->GetWidth(), 12 + 4);
  EXPECT_EQ(control->GetHeight(), 12 + 4);
  VOffscreenPainter painter(40, 40, 32);
  auto draw = [&] { control->Draw(painter); };
  command->SetLongValue(nullptr, 2, 0);
  draw();
  ASSERT_NE(control->GetIcon(), nullptr);
  EXPECT_EQ(control->GetIcon()->GetResourceId(), 301);
  EXPECT_EQ(control->GetIcon()->GetWidth(), 20);
  command->SetLongValue(nullptr, 3, 0);
  EXPECT_EQ(control->GetIconNumber(), 0);
  draw();
  EXPECT_EQ(control->GetIcon()->GetResourceId(), 301) << "a value without an entry keeps the icon";
  // A copy shares the icon; an icon it loads later is its own, and both go without a double free.
  std::unique_ptr<VControl> copy(control->Clone(fWindow, nullptr));
  command->SetLongValue(nullptr, 1, 0);
  auto* twin = static_cast<VIconControl*>(copy.get());
  EXPECT_EQ(twin->GetIcon(), control->GetIcon());
  twin->Draw(painter);
  EXPECT_EQ(twin->GetIcon()->GetResourceId(), 300);
  EXPECT_EQ(control->GetIcon()->GetResourceId(), 301);
  copy.reset();
  auto* cut = new VIconControl(fWindow, nullptr, &host.File(), 2, 0);
  command->SetLongValue(nullptr, 2, 0);
  EXPECT_EQ(cut->GetIconNumber(), 0) << "the second entry lies past the record";
  auto* missing = new VIconControl(fWindow, nullptr, &host.File(), 9, 0);
  EXPECT_EQ(missing->GetWidth(), 60);
  EXPECT_EQ(missing->GetHeight(), 20);
}

TEST_F(DrawnControlsTest, IconControlLoadsTheIconsOfItsValuesFromItsOwnFile) {
  StHostTables host(1033);
  // A page's own file, not the host's: the icons are only there.
  FakeResourceFile own;
  own.Put(kColorIconType, 7300, MakeColorIconData(12, 12, std::vector<uBYTE>(144, 1), std::vector<bool>(144, true),
                                                  {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0, 0, 0}}));
  own.Put(kColorIconType, 7301, MakeColorIconData(20, 10, std::vector<uBYTE>(200, 1), std::vector<bool>(200, true),
                                                  {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0xFFFF, 0, 0}}));
  RecordBytes icon;
  icon.Long(71).Long(0).Long(0).Long(0).Long(0).Word(0).Text("", 30).Word(0).Word(3);
  icon.Word(1).Word(7300).Word(2).Word(7301).Word(3).Word(7399);
  own.Put(MakeFourCharCode('X', 'I', 'C', 'O'), 1, icon.Loaded("XICO"));
  VCommand* command = Command(71, "Look");
  command->SetLongValue(nullptr, 1, 0);
  auto* control = new VIconControl(fWindow, nullptr, &own, 1, 0);
  VOffscreenPainter painter(40, 40, 32);
  command->SetLongValue(nullptr, 2, 0);
  control->Draw(painter);
  ASSERT_NE(control->GetIcon(), nullptr);
  EXPECT_TRUE(control->GetIcon()->HasData());
  EXPECT_EQ(control->GetIcon()->GetWidth(), 20);
  command->SetLongValue(nullptr, 3, 0);
  control->Draw(painter);
  ASSERT_NE(control->GetIcon(), nullptr);
  EXPECT_EQ(control->GetIcon()->GetResourceId(), 7301) << "an icon found nowhere keeps the one shown";
  EXPECT_TRUE(control->GetIcon()->HasData());
  // A copy keeps its tables and icon after its source is gone.
  std::unique_ptr<VControl> copy(control->Clone(fWindow, nullptr));
  auto* twin = static_cast<VIconControl*>(copy.get());
  delete control;
  EXPECT_EQ(twin->GetIcon()->GetResourceId(), 7301);
  command->SetLongValue(nullptr, 1, 0);
  EXPECT_EQ(twin->GetIconNumber(), 7300);
  twin->Draw(painter);
  EXPECT_EQ(twin->GetIcon()->GetResourceId(), 7300);
  EXPECT_EQ(twin->GetIcon()->GetWidth(), 12);
}

TEST_F(DrawnControlsTest, DashChooserShowsOnlyTheStandardPatternsAndReportsItsMenusChoice) {
  VCommand* dash = Command(80, "Dash");
  auto* chooser = Place(new VLineDashChooser(fWindow, nullptr, nullptr, 0, 80), 0, 0, 60, 20);
  EXPECT_EQ(dash->GetLongValue(), 1) << "a command without a value starts on the first pattern";
  ASSERT_NE(chooser->GetMenu(), nullptr);
  // The sample's pixels for a value.
  auto sample = [&](sLONG value) {
    dash->SetLongValue(nullptr, value, 0);
    VOffscreenPainter painter(60, 20, 32);
    painter.SetLinePattern(6);  // solid, as a window's painter starts
    chooser->Draw(painter);
    std::vector<win32::COLORREF> pixels;
    for (sLONG y = 3; y < 17; ++y)
      for (sLONG x = 3; x < 57; ++x) pixels.push_back(win32::GetPixel(painter.GetDC(), x, y));
    return pixels;
  };
  const auto none = sample(0);
  EXPECT_EQ(sample(sLONG(GetStandardDashes().size()) + 1), none) << "past the patterns: empty";
  EXPECT_NE(sample(5), none) << "dashes of 6";
  EXPECT_EQ(std::count(none.begin(), none.end(), none.front()), sLONG(none.size())) << "nothing drawn at 0";
  fHandler().fReports.clear();
  chooser->GetMenu()->ChooseItem(3);
  EXPECT_EQ(dash->GetLongValue(), 3);
  ASSERT_EQ(fHandler().fReports.size(), 1u);
  EXPECT_EQ(fHandler().fReports[0].first, 80) << "the chooser's own report of its command";
  // A copy has a menu of its own, which reports the copy's choices after its source is gone.
  std::unique_ptr<VControl> copy(chooser->Clone(fWindow, nullptr));
  auto* twin = static_cast<VLineDashChooser*>(copy.get());
  ASSERT_NE(twin->GetMenu(), nullptr);
  EXPECT_NE(twin->GetMenu(), chooser->GetMenu());
  delete chooser;
  fHandler().fReports.clear();
  twin->GetMenu()->ChooseItem(2);
  EXPECT_EQ(dash->GetLongValue(), 2);
  ASSERT_EQ(fHandler().fReports.size(), 1u);
  EXPECT_EQ(fHandler().fReports[0].first, 80);
  // Without a menu a click pops up nothing.
  auto* bare = Place(new VLineDashChooser(fWindow, 80), 0, 30, 60, 20);
  EXPECT_TRUE(Press(*bare));
}

namespace {

// Chooses the item at that position of each menu popped up, recording the button command's value
// while the menu is open.
class PositionMenuTracker : public win32::IMenuTracker {
 public:
  PositionMenuTracker(win32::UINT position, VCommand* watched) : fPosition(position), fWatched(watched) {
    win32::SetMenuTracker(this);
  }
  ~PositionMenuTracker() override { win32::SetMenuTracker(nullptr); }
  win32::UINT Track(win32::HMENU menu, win32::UINT, int, int, win32::IMenuOwner*) override {
    fValueWhileOpen = fWatched ? fWatched->GetLongValue() : 0;
    win32::MENUITEMINFOA info;
    info.fMask = win32::MIIM_ID;
    return win32::GetMenuItemInfoA(menu, fPosition, true, &info) ? info.wID : 0;
  }
  sLONG fValueWhileOpen = 0;

 private:
  win32::UINT fPosition;
  VCommand* fWatched;
};

}  // namespace

TEST_F(ControlsTest, FontMenuButtonOnItsOwnCommandKeepsTheFontChosen) {
  VArrayString fonts;
  for (const char* name : {"DejaVu Sans", "DejaVu Serif", "Liberation Mono"}) fonts.AppendString(Text(name), false);
  VFontMenu::SetFontListForTests(&fonts);
  InitMenuLines();
  FakeResourceFile file;
  VCommand* font = Command(90, "Font");
  VCommand* pressed = Command(91, "Pressed");
  Command(92, "Colour");
  RecordBytes record;
  record.Long(90).Long(0).Long(0).Long(0).Long(0).Text("Font", 32).Word(0).Word(0);
  for (char k : std::string("FONT")) record.data.push_back(uBYTE(k));
  record.Word(0);
  file.Put(MakeFourCharCode('X', 'M', 'B', 'U'), 1, record.Loaded("XMBU"));
  RecordBytes colours = record;
  std::memcpy(colours.data.data() + 56, "HCOL", 4);
  colours.data[3] = 92;
  file.Put(MakeFourCharCode('X', 'M', 'B', 'U'), 2, colours.Loaded("XMBU"));
  {
    auto* button = Place(new VMenuButton(fWindow, nullptr, &file, 1, 0), 10, 10, 60, 20);
    ASSERT_EQ(button->GetCommand(), font);
    PositionMenuTracker tracker(1, font);
    EXPECT_TRUE(Press(*button));
    VStr<255> value;
    font->GetValueText(value);
    EXPECT_EQ(Ansi(value), "DejaVu Serif") << "the choice stays in the command the menu shares";
    // A copy pops up a menu of its own after its source is gone.
    std::unique_ptr<VControl> copy(button->Clone(fWindow, nullptr));
    auto* twin = static_cast<VMenuButton*>(copy.get());
    ASSERT_NE(twin->GetMenu(), nullptr);
    EXPECT_NE(twin->GetMenu(), button->GetMenu());
    delete button;
    PositionMenuTracker other(2, font);
    EXPECT_TRUE(Press(*Place(twin, 10, 10, 60, 20)));
    twin->GetCommand()->GetValueText(value);
    EXPECT_EQ(Ansi(value), "Liberation Mono");
  }
  {
    // A button on a command of its own shows the pressed look through it while its menu is open.
    auto* button = Place(new VMenuButton(fWindow, nullptr, &file, 2, 91), 10, 40, 60, 20);
    PositionMenuTracker tracker(0, pressed);
    EXPECT_TRUE(Press(*button));
    EXPECT_EQ(tracker.fValueWhileOpen, -100);
    EXPECT_EQ(pressed->GetLongValue(), 0);
  }
  ShutdownMenus();
  VFontMenu::SetFontListForTests(nullptr);
}
