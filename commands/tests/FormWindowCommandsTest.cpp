// Window, form event and data entry commands used from methods of a real database, with forms
// shown in windows of a headless window server on a virtual clock and acted on by injected
// input while they wait.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <cstring>
#include <string>
#include <utility>

#include "commands/MessageWindow.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/VFormList.h"
#include "forms/VPrintingFormContext.h"
#include "forms/input/InputForms.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "tools/MethodSourceTokens.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"

using namespace nexa;

namespace {

const char* kFormWindowCommandsStructure = R"(<base name="Wins" uuid="5A1E0C0DE0000000000000000000F2F2">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// Two texts; the button moves the focus to the second and selects part of it, as its method
// is told by vHow.
const char* kEntryForm = R"j({"name": "Entry", "width": 300, "height": 200, "events": ["load"],
  "method": "If (Form event code=1)\r  vFormName:=Current form name\r  vWin:=Current form window\rEnd if",
  "pages": [{"objects": [
    {"class": "variable", "name": "vA", "rect": [10, 10, 30, 200], "variable": "vA", "type": "text",
     "events": ["beforeKeystroke", "afterKeystroke"]},
    {"class": "variable", "name": "vB", "rect": [40, 10, 60, 200], "variable": "vB", "type": "text"},
    {"class": "variable", "name": "vPlain", "rect": [70, 10, 90, 200], "variable": "vPlain", "type": "text"},
    {"class": "button", "name": "bGo", "rect": [100, 10, 120, 100], "variable": "bGo", "title": "Go",
     "events": ["clicked"]},
    {"class": "button", "name": "bOK", "rect": [130, 10, 150, 100], "variable": "bOK", "title": "OK",
     "action": "accept", "events": ["clicked"], "method": "If (vFilter=1)\r  Filter event\rEnd if"}]}]})j";
// The key typed in vA: "a" becomes "b", "x" is dropped, an arrow is noted; after each key the
// text being edited is noted.
const char* kKeyMethod = R"(Case of
: (Form event code=17)
  vKeys:=vKeys+String(Character code(Keystroke))+" "
  If (Keystroke="a")
    Set keystroke("b")
  End if
  If (Keystroke="x")
    Set keystroke("")
  End if
: (Form event code=28)
  vEdited:=Edited text
End case
)";
const char* kGoMethod = R"(Case of
: (vHow="select")
  Go to object(*;"vB")
  Select text(*;"vB";2;4)
: (vHow="variable")
  Go to object(vB)
: (vHow="nowhere")
  Go to object(*;"")
: (vHow="selection")
  Get text selection(*;"vA";vStart;vEnd)
  Get text selection(*;"vNone";vNoStart;vNoEnd)
End case
)";

// A form that notes the outside calls it gets and whether the phase command sees them.
// Ten seconds without a call end it too.
const char* kCallsForm = R"j({"name": "Calls", "width": 200, "height": 100, "events": ["load", "outsideCall", "timer"],
  "method": "If (Form event code=1)\r  Set timer(600)\rElse\r  vLog:=vLog+String(Form event code)+String(In outside call)+\" \"\r  Cancel\rEnd if",
  "pages": [{"objects": [{"class": "text", "name": "Label", "rect": [10, 10, 30, 100], "text": "Calls"}]}]})j";

// The entry form under another name (a table's forms).
std::string Renamed(const char* name) {
  std::string form = kEntryForm;
  const std::string from = "\"name\": \"Entry\"";
  form.replace(form.find(from), from.size(), std::string("\"name\": \"") + name + "\"");
  return form;
}

class FormWindowCommands : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(
        kFormWindowCommandsStructure, std::map<std::string, std::string>{{"forms/Entry.json", kEntryForm},
                                                       {"forms/Entry.vA.txt", kKeyMethod},
                                                       {"forms/Entry.bGo.txt", kGoMethod},
                                                       {"forms/Calls.json", kCallsForm},
                                                       {"tables/Person/forms/Input.json", Renamed("Input")},
                                                       {"tables/Person/forms/Output.json", Renamed("Output")}});
  }

  void TearDown() override {
    CloseSession();
  }

  // A click in the middle of an object's rectangle (top, left, bottom, right) of the front window.
  void Click(sLONG top, sLONG left, sLONG bottom, sLONG right) {
    actions.push_back([=, this] { server.InjectClick(Front(), (left + right) / 2, (top + bottom) / 2); });
  }
};

}  // namespace

TEST_F(FormWindowCommands, WindowsAnswerFromTheWindowLayer) {
  ASSERT_EQ(db->Run("vOne:=Open window(50;60;250;160;8;\"One\")\r"
                    "vTwo:=Open window(300;200;420;300;1;\"Two\")\r"
                    "vFront:=Frontmost window\rvNext:=Next window(vTwo)\r"
                    "Window list(aWins)\rvCount:=Size of array(aWins)\r"
                    "vKindOne:=Window kind(vOne)\rvKindTwo:=Window kind(vTwo)\rvKindNone:=Window kind(0)\r"
                    "vOwner:=Window process(vOne)\rvMe:=Current process\r"
                    "Set window title(\"First\";vOne)\rvTitle:=Window title(vOne)\r"
                    "Set window rectangle(70;80;370;280;vOne)\r"
                    "Window coordinates(vL;vT;vR;vB;vOne)\r"
                    "vHit:=Find window(100;100;vPart)\rvMiss:=Find window(1000;900;vMissPart)\r"
                    "Window coordinates(vL0;vT0;vR0;vB0;0)"),
            0)
      << db->ParseErrors();
  const sLONG one = sLONG(db->Number("vOne")), two = sLONG(db->Number("vTwo"));
  ASSERT_GT(one, 0);
  ASSERT_GT(two, 0);
  EXPECT_EQ(db->Number("vFront"), two);
  EXPECT_EQ(db->Number("vNext"), one);
  EXPECT_EQ(db->Number("vCount"), 2);
  EXPECT_EQ(db->Number("vKindOne"), 8);
  EXPECT_EQ(db->Number("vKindTwo"), 9);
  EXPECT_EQ(db->Number("vKindNone"), 0);
  EXPECT_EQ(db->Number("vOwner"), db->Number("vMe"));
  EXPECT_EQ(db->Text("vTitle"), "First");
  // The window layer holds what the method set and read back.
  VWindow first = VWindow::FindByNativeWindow(WindowID(one));
  ASSERT_FALSE(first.IsNull());
  EXPECT_EQ(first.GetTitle().ToUTF8(), "First");
  EXPECT_EQ(first.GetBounds(), VRect(70, 80, 300, 200));
  EXPECT_EQ(server.GetWindowBounds(WindowID(one)), VRect(70, 80, 300, 200));
  EXPECT_EQ(db->Number("vL"), 70);
  EXPECT_EQ(db->Number("vT"), 80);
  EXPECT_EQ(db->Number("vR"), 370);
  EXPECT_EQ(db->Number("vB"), 280);
  // (100, 100) lies in the first window only: the second is at 300, 200.
  EXPECT_EQ(db->Number("vHit"), one);
  EXPECT_EQ(db->Number("vPart"), 3);
  EXPECT_EQ(db->Number("vMiss"), 0);
  EXPECT_EQ(db->Number("vMissPart"), 0);
  EXPECT_EQ(db->Number("vR0") + db->Number("vB0") + db->Number("vL0") + db->Number("vT0"), 0);

  // Hidden, a window leaves the list and the front; shown again it comes back in front.
  ASSERT_EQ(db->Run("Hide window(vTwo)\rvFront:=Frontmost window\rWindow list(aWins)\rvCount:=Size of array(aWins)\r"
                    "Show window(vTwo)\rvFrontAgain:=Frontmost window"),
            0);
  EXPECT_EQ(db->Number("vFront"), one);
  EXPECT_EQ(db->Number("vCount"), 1);
  EXPECT_EQ(db->Number("vFrontAgain"), two);
  EXPECT_TRUE(server.IsWindowVisible(WindowID(two)));

  // A maximized window fills the screen; restored it takes its rectangle back.
  ASSERT_EQ(db->Run("Maximize window(vOne)\rWindow coordinates(vL;vT;vR;vB;vOne)\r"
                    "Minimize window(vOne)\rWindow coordinates(vL2;vT2;vR2;vB2;vOne)"),
            0);
  std::vector<VRect> screens;
  server.GetScreenBounds(screens);
  EXPECT_EQ(db->Number("vR") - db->Number("vL"), screens.front().GetWidth());
  EXPECT_EQ(db->Number("vB") - db->Number("vT"), screens.front().GetHeight());
  EXPECT_EQ(db->Number("vR2"), 370);
  EXPECT_EQ(db->Number("vB2"), 280);

  // Closed, the windows are gone from the layer.
  ASSERT_EQ(db->Run("Close window\rClose window\rvFront:=Frontmost window"), 0);
  EXPECT_EQ(db->Number("vFront"), 0);
  EXPECT_TRUE(VWindow::FindByNativeWindow(WindowID(one)).IsNull());
}

TEST_F(FormWindowCommands, EventPhasesAnswerForTheirCodes) {
  struct Case {
    const char* command;
    std::vector<sLONG> codes;  // the codes among 1 to 30 for which it is true
  } cases[] = {
      {"In before phase", {1, 8, 9}},
      {"In during phase", {2, 4, 8, 9, 13, 14, 15, 18, 19, 20, 22, 23, 25, 26}},
      {"In validate phase", {3}},
      {"In header phase", {5}},
      {"In break phase", {6}},
      {"In footer phase", {7}},
      {"In outside call", {10}},
      {"In activate phase", {11}},
      {"In deactivate phase", {12}},
  };
  VDBLanguageContext* language = db->LanguageContext();
  for (const auto& c : cases) {
    for (sLONG code = 0; code <= 30; ++code) {
      language->PushFormEvent(nullptr, nullptr, code);
      const double status = db->Run(std::string("vIn:=") + c.command + "\rvCode:=Form event code");
      language->PopFormEvent();
      ASSERT_EQ(status, 0) << c.command;
      const bool expected = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
      EXPECT_EQ(db->Number("vIn") != 0, expected) << c.command << " at " << code;
      EXPECT_EQ(db->Number("vCode"), code);
    }
  }
}

TEST_F(FormWindowCommands, GoToObjectAndSelectTextActOnTheFocusedField) {
  struct Case {
    const char* how;
    const char* typed;
    const char* a;  // vA and vB once accepted
    const char* b;
  } cases[] = {
      // The second and third characters of vB selected, typing replaces them.
      {"select", "X", "first", "aXdef"},
      // Focus by the variable: vB's whole text is selected as a tab would.
      {"variable", "Z", "first", "Z"},
      // No object keeps the focus: the typing goes nowhere.
      {"nowhere", "Q", "first", "abcdef"},
  };
  for (const auto& c : cases) {
    Click(100, 10, 120, 100);
    actions.push_back([&] { server.InjectText(c.typed); });
    actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
    ASSERT_EQ(db->Run(std::string("vA:=\"first\"\rvB:=\"abcdef\"\rvHow:=\"") + c.how +
                      "\"\rForm dialog(\"Entry\")\rvOK:=OK"),
              0);
    EXPECT_EQ(db->Number("vOK"), 1) << c.how;
    EXPECT_EQ(db->Text("vA"), c.a) << c.how;
    EXPECT_EQ(db->Text("vB"), c.b) << c.how;
  }
  EXPECT_EQ(db->Text("vFormName"), "Entry");
  EXPECT_GT(db->Number("vWin"), 0);
}

TEST_F(FormWindowCommands, TheSelectionIsReadFromTheFieldBeingEdited) {
  // vA has the focus at the start with its whole text selected; a left arrow key is the key
  // code 28 for the methods, and takes the caret to the selection's start.
  actions.push_back([&] { server.InjectKey(kKeyLeft, 0); });
  Click(100, 10, 120, 100);
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vA:=\"hello\"\rvKeys:=\"\"\rvHow:=\"selection\"\rForm dialog(\"Entry\")"), 0);
  EXPECT_EQ(db->Text("vKeys"), "28 ");
  // The caret before the first character. No object: -1 and -2.
  EXPECT_EQ(db->Number("vStart"), 1);
  EXPECT_EQ(db->Number("vEnd"), 1);
  EXPECT_EQ(db->Number("vNoStart"), -1);
  EXPECT_EQ(db->Number("vNoEnd"), -2);
}

TEST_F(FormWindowCommands, TheKeystrokeIsReadAndReplacedBeforeTheFieldTakesIt) {
  actions.push_back([&] { server.InjectText("axa1"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vA:=\"\"\rvKeys:=\"\"\rForm dialog(\"Entry\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vKeys"), "97 120 97 49 ");
  EXPECT_EQ(db->Text("vA"), "bb1");
  // After each key the method sees the text as typed so far.
  EXPECT_EQ(db->Text("vEdited"), "bb1");
}

TEST_F(FormWindowCommands, FilterEventWithdrawsTheButtonsStandardAction) {
  // Filtered, the accept button's click leaves the form open; Escape then cancels it.
  Click(130, 10, 150, 100);
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vFilter:=1\rForm dialog(\"Entry\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  // Not filtered, the click accepts.
  Click(130, 10, 150, 100);
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vFilter:=0\rForm dialog(\"Entry\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
}

TEST_F(FormWindowCommands, EventMasksAreReadAndChangedForObjectsWithMethodsAndTheForm) {
  // vA's method takes 17 and 28; mode 1 adds only the valid codes of the array (0 and 60 are
  // not events), mode 2 removes, mode 0 replaces; vB has no method and keeps no mask; the form
  // method's mask is that of `*` and "".
  db->Define("ReadMasks",
             "Longint array(aAdd;3)\raAdd{1}:=0\raAdd{2}:=60\raAdd{3}:=5\r"
             "Get event mask(*;\"vA\";aA)\rvA1:=\"\"\rFor ($i;1;Size of array(aA))\r  vA1:=vA1+String(aA{$i})+\" \"\rEnd for\r"
             "Set event mask(*;\"vA\";aAdd;1)\rGet event mask(vA;aA)\rvA2:=\"\"\rFor ($i;1;Size of array(aA))\r"
             "  vA2:=vA2+String(aA{$i})+\" \"\rEnd for\r"
             "Set event mask(*;\"vA\";aAdd;2)\rGet event mask(*;\"vA\";aA)\rvA3:=Size of array(aA)\r"
             "Set event mask(*;\"vA\";aAdd;0)\rGet event mask(*;\"vA\";aA)\rvA4:=Size of array(aA)\r"
             "Set event mask(*;\"vA\";aAdd;7)\rGet event mask(*;\"vA\";aA)\rvA5:=Size of array(aA)\r"
             "Get event mask(*;\"vB\";aB)\rvB1:=Size of array(aB)\r"
             "Get event mask(*;\"\";aF)\rvF1:=aF{1}");
  // Read while the form shows.
  actions.push_back([&] { ASSERT_EQ(db->Run("ReadMasks"), 0); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Entry\")"), 0);
  EXPECT_EQ(db->Text("vA1"), "17 28 ");
  EXPECT_EQ(db->Text("vA2"), "5 17 28 ");
  EXPECT_EQ(db->Number("vA3"), 2);
  EXPECT_EQ(db->Number("vA4"), 1);
  EXPECT_EQ(db->Number("vA5"), 1);  // an unknown mode changes nothing
  EXPECT_EQ(db->Number("vB1"), 0);
  EXPECT_EQ(db->Number("vF1"), 1);
}

TEST_F(FormWindowCommands, PostedKeysReachTheFocusedFieldAsTypedKeys) {
  // Posted while the form shows: "Z", a key code for 8 (backspace), then "ok".
  actions.push_back([&] {
    ASSERT_EQ(db->Run("Post key(Character code(\"Z\"))\rPost key(Character code(\"Y\"))\rPost key(8)\r"
                      "Post key(Character code(\"!\"))\rPost key(0)"),
              0);
  });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vA:=\"\"\rvKeys:=\"\"\rForm dialog(\"Entry\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vA"), "Z!");
  // Each posted key went through the field's before-keystroke event; code 0 posted nothing.
  EXPECT_EQ(db->Text("vKeys"), "90 89 8 33 ");
}

TEST_F(FormWindowCommands, TheFormsSizeRuleResizesItsWindow) {
  // vPlain ends at 200 across and the OK button at 150 down: margins of 20 and 10 around the
  // objects; then absolute sizes; then the window grows by a step within the limits.
  actions.push_back([&] {
    ASSERT_EQ(db->Run("Set form size(20;10;*)\rForm window size(vW1;vH1)\r"
                      "Set form size(250;180)\rForm window size(vW2;vH2)\r"
                      "Set form size(\"bGo\";5;6)\rForm window size(vW3;vH3)\r"
                      "Resize form window(30;-20)\rForm window size(vW4;vH4)"),
              0);
  });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Entry\")"), 0);
  EXPECT_EQ(db->Number("vW1"), 220);
  EXPECT_EQ(db->Number("vH1"), 160);
  EXPECT_EQ(db->Number("vW2"), 250);
  EXPECT_EQ(db->Number("vH2"), 180);
  EXPECT_EQ(db->Number("vW3"), 105);
  EXPECT_EQ(db->Number("vH3"), 126);
  // 135 by 106 is asked for; the window keeps the objects' extent as its least size.
  EXPECT_EQ(db->Number("vW4"), 200);
  EXPECT_EQ(db->Number("vH4"), 150);
}

TEST_F(FormWindowCommands, BadValuesAreRefusedWithTheirErrors) {
  struct Case {
    const char* script;
    double error;
  } cases[] = {
      {"Set form size(-1;5)", 53},
      {"Set form size(5;32001)", 53},
      {"Set form size(\"\";5;5)", 53},
      {"Close window(999999)", 69},
      {"vW:=Open window(0;0;40000;10)", 53},
  };
  for (const auto& c : cases) EXPECT_EQ(db->Run(c.script), c.error) << c.script;
}

TEST_F(FormWindowCommands, FormNamesOfATableAndTheCurrentForm) {
  ASSERT_EQ(db->Run("Table form names([Person];aNames)\rvNames:=aNames{1}+\",\"+aNames{2}\rvCount:=Size of array(aNames)\r"
                    "vName:=Current form name\rvNil:=Is nil pointer(Current form table)"),
            0);
  EXPECT_EQ(db->Number("vNil"), 1);
  EXPECT_EQ(db->Number("vCount"), 2);
  EXPECT_EQ(db->Text("vNames"), "Input,Output");
  // Outside a form: no table, no name.
  EXPECT_EQ(db->Text("vName"), "");
  actions.push_back([&] {
    ASSERT_EQ(db->Run("vTable:=Table(Current form table)\rvName:=Current form name\rvWindow:=Current form window"), 0);
  });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog([Person];\"Output\")"), 0);
  EXPECT_EQ(db->Number("vTable"), 1);
  EXPECT_EQ(db->Text("vName"), "Output");
  EXPECT_GT(db->Number("vWindow"), 0);
}

TEST_F(FormWindowCommands, AWindowWithoutASizeTakesTheSizeAndTitleOfTheFormChosenWithIt) {
  // The Input form is 300 by 200; its size and name go to the next window opened without a
  // rectangle, and to that one only.
  ASSERT_EQ(db->Run("Set input form([Person];\"Input\";*)\r"
                    "vFirst:=Open window(100;50;-1;-1)\rWindow coordinates(vL;vT;vR;vB;vFirst)\rvTitle:=Window title(vFirst)\r"
                    "vSecond:=Open window(10;20;-1;-1)\rWindow coordinates(vL2;vT2;vR2;vB2;vSecond)\r"
                    "vTitle2:=Window title(vSecond)\rClose window\rClose window"),
            0)
      << db->ParseErrors();
  EXPECT_EQ(db->Number("vR") - db->Number("vL"), 300);
  EXPECT_EQ(db->Number("vB") - db->Number("vT"), 200);
  EXPECT_EQ(db->Text("vTitle"), "Input");
  EXPECT_EQ(db->Number("vR2") - db->Number("vL2"), 1);
  EXPECT_EQ(db->Text("vTitle2"), "");
}

TEST_F(FormWindowCommands, MessagesGoInABoxOrAreTypedIntoTheTopWindow) {
  // Without a window nothing is drawn and nothing fails; the message is an output line.
  testing::internal::CaptureStdout();
  ASSERT_EQ(db->Run("Message(\"nowhere\"+Character(13)+\"else\")\rErase window\rGo to position(2;2)"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "nowhere\nelse\n");
  // With one window: a box whose text each message replaces.
  ASSERT_EQ(db->Run("vOne:=Open window(10;10;310;210;8;\"One\")\rMessage(\"first\")\rMessage(\"second\")"), 0);
  VMessageView* box = GetMessageView(VWindow::FindByNativeWindow(WindowID(db->Number("vOne"))));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetBoxText().ToUTF8(), "second");
  EXPECT_TRUE(box->GetPieces().empty());
  // With two: lines typed from the pen, wrapped at the right edge, scrolled up at the bottom.
  ASSERT_EQ(db->Run("vTwo:=Open window(400;10;520;70;8;\"Two\")\rMessage(\"ab\"+Character(13)+\"cd\")"), 0);
  VMessageView* typed = GetMessageView(VWindow::FindByNativeWindow(WindowID(db->Number("vTwo"))));
  ASSERT_NE(typed, nullptr);
  const GReal line = typed->GetLineHeight();
  ASSERT_GT(line, 0);
  ASSERT_EQ(typed->GetPieces().size(), 2u);
  EXPECT_EQ(typed->GetPieces()[0].text.ToUTF8(), "ab");
  EXPECT_EQ(typed->GetPieces()[1].text.ToUTF8(), "cd");
  EXPECT_EQ(typed->GetPieces()[1].y, line);
  EXPECT_EQ(typed->GetPen().GetX(), typed->GetTextWidth(VString("cd")));
  // A long text wraps: every piece fits in the 120 pixels; the window holds 60 / line lines,
  // the earlier ones scrolled out.
  ASSERT_EQ(db->Run("Erase window\rMessage(\"mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm mmmm\")"), 0);
  std::string all;
  for (const auto& piece : typed->GetPieces()) {
    EXPECT_LE(piece.x + typed->GetTextWidth(piece.text), 120) << piece.text.ToUTF8();
    EXPECT_GE(piece.y, 0);
    EXPECT_LE(piece.y + line, 60);
    all += piece.text.ToUTF8();
  }
  EXPECT_GT(typed->GetPieces().size(), 1u);
  EXPECT_EQ(all.substr(all.size() - 4), "mmmm");
  // The pen stays inside: before the left and top edges at 0, past the others one character or
  // one line inside.
  ASSERT_EQ(db->Run("Go to position(-3;-3)"), 0);
  EXPECT_EQ(typed->GetPen(), VPoint(0, 0));
  ASSERT_EQ(db->Run("Go to position(500;500)"), 0);
  EXPECT_EQ(typed->GetPen().GetX(), 120 - typed->GetCharacterWidth());
  EXPECT_EQ(typed->GetPen().GetY(), 60 - line);
  ASSERT_EQ(db->Run("Close window\rClose window"), 0);
}

TEST_F(FormWindowCommands, ARecordIsShownWithItsInputFormUnderTheMessages) {
  ASSERT_EQ(db->Run("vOne:=Open window(10;10;410;310;8;\"One\")\rDisplay record([Person])"), 0);
  VMessageView* view = GetMessageView(VWindow::FindByNativeWindow(WindowID(db->Number("vOne"))));
  ASSERT_NE(view, nullptr);
  // No current record: nothing is drawn.
  EXPECT_EQ(view->GetRecordPicture(), nullptr);
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"Ada\"\rSave record([Person])\rvFormName:=\"\"\r"
                    "Display record([Person])"),
            0);
  ASSERT_NE(view->GetRecordPicture(), nullptr);
  EXPECT_EQ(view->GetRecordPicture()->GetBounds().GetWidth(), 300);
  EXPECT_EQ(view->GetRecordPicture()->GetBounds().GetHeight(), 200);
  // The form's method saw its load event.
  EXPECT_EQ(db->Text("vFormName"), "Input");
  ASSERT_EQ(db->Run("Message(\"over it\")"), 0);
  EXPECT_NE(view->GetRecordPicture(), nullptr);
  ASSERT_EQ(db->Run("Erase window"), 0);
  EXPECT_EQ(view->GetRecordPicture(), nullptr);
  ASSERT_EQ(db->Run("Close window"), 0);
}

TEST_F(FormWindowCommands, AnOutsideCallReachesTheFormsOfTheProcessAtTheirNextIdleCall) {
  // -1 only tells the forms to show their data again: no event; the process's number gives one.
  actions.push_back([&] { ASSERT_EQ(db->Run("Send outside call(-1)"), 0); });
  actions.push_back([&] { ASSERT_EQ(db->Run("Send outside call(Current process)"), 0); });
  // Nothing more happens: the form's next idle call delivers the call, and its method cancels.
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Calls\")"), 0);
  EXPECT_EQ(db->Text("vLog"), "10True ");
}

TEST_F(FormWindowCommands, APostedClickPressesTheButtonUnderItInTheFormsWindow) {
  // (55, 110) of the form's window is inside the Go button, which selects part of vB.
  actions.push_back([&] { ASSERT_EQ(db->Run("Post click(55;110)"), 0); });
  actions.push_back([&] { server.InjectText("X"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vA:=\"first\"\rvB:=\"abcdef\"\rvKeys:=\"\"\rvHow:=\"select\"\rForm dialog(\"Entry\")"), 0);
  EXPECT_EQ(db->Text("vB"), "aXdef");
  // Outside the form's window nothing is posted: the click of a point off it is dropped.
  actions.push_back([&] { ASSERT_EQ(db->Run("Post click(5000;5000)"), 0); });
  actions.push_back([&] { server.InjectText("Y"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vA:=\"first\"\rvB:=\"abcdef\"\rForm dialog(\"Entry\")"), 0);
  EXPECT_EQ(db->Text("vA"), "Y");
  EXPECT_EQ(db->Text("vB"), "abcdef");
}

TEST_F(FormWindowCommands, ScreensAnswerFromTheWindowServer) {
  ASSERT_EQ(db->Run("vW:=Screen width(*)\rvH:=Screen height(*)\rvCount:=Count screens\r"
                    "Screen coordinates(vL;vT;vR;vB)\rScreen coordinates(vL9;vT9;vR9;vB9;9)\r"
                    "Screen depth(vDepth;vColour)\rvBar:=Menu bar height"),
            0);
  std::vector<VRect> screens;
  server.GetScreenBounds(screens);
  ASSERT_FALSE(screens.empty());
  EXPECT_EQ(db->Number("vCount"), double(screens.size()));
  EXPECT_EQ(db->Number("vW"), screens.front().GetWidth());
  EXPECT_EQ(db->Number("vH"), screens.front().GetHeight());
  EXPECT_EQ(db->Number("vR") - db->Number("vL"), screens.front().GetWidth());
  EXPECT_EQ(db->Number("vB") - db->Number("vT"), screens.front().GetHeight());
  // A screen number out of range reads the main screen.
  EXPECT_EQ(db->Number("vR9"), db->Number("vR"));
  EXPECT_EQ(db->Number("vColour"), 1);
  EXPECT_GT(db->Number("vDepth"), 1);
  EXPECT_EQ(db->Number("vBar"), 0);
}

// A screen takes the depths the window server gives it, one bit being no colour; a depth it
// cannot take, or a screen there is not, leaves OK 0. The menu bar's screen is the one its window
// is on.
TEST_F(FormWindowCommands, ScreenDepthsAndTheMenuBarScreenAreTheWindowServers) {
  server.SetOtherScreens({VRect(1920, 0, 1280, 1024)});
  ASSERT_EQ(db->Run("Set screen depth(1;0)\rvOK1:=OK\rScreen depth(vD1;vC1)\r"
                    "Set screen depth(16;1;2)\rvOK2:=OK\rScreen depth(vD2;vC2;2)\r"
                    "Set screen depth(12)\rvOK3:=OK\rSet screen depth(8;1;3)\rvOK4:=OK\r"
                    "Screen depth(vDMain;vCMain)\rvScreen:=Menu bar screen"),
            0);
  struct Case {
    const char *name;
    double value;
  } cases[] = {{"vOK1", 1}, {"vD1", 1},  {"vC1", 0},    {"vOK2", 1},    {"vD2", 16},   {"vC2", 1},
               {"vOK3", 0}, {"vOK4", 0}, {"vDMain", 1}, {"vCMain", 0}, {"vScreen", 1}};
  for (const Case& c : cases) EXPECT_EQ(db->Number(c.name), c.value) << c.name;

  InstallApplicationMenuBar(VString("Application"));
  GetTreeMenuManager()->SetCurrentProcessProvider([] { return 1; });
  auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu());
  VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemWithText(VString("File"), 0, true));
  ASSERT_TRUE(GetTreeMenuManager()->SetMenuBar(bar->GetReference(), 1, -1));
  VWindow window = GetApplicationMenuBarWindow();
  ASSERT_FALSE(window.IsNull());
  window.SetPos(VPoint(2000, 30));
  ASSERT_EQ(db->Run("vScreen:=Menu bar screen"), 0);
  UninstallApplicationMenuBar();
  EXPECT_EQ(db->Number("vScreen"), 2);
}

namespace {

// The size of the picture a process variable holds; 0 by 0 for none.
std::pair<sLONG, sLONG> PictureSize(DatabaseCommandRunner& db, const char* name) {
  const std::string pname = std::string(1, char(std::strlen(name))) + name;
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  if (!VDBLanguageContext::RouteGetVariableInfo(db.LanguageContext(), kScopeProcess,
                                                reinterpret_cast<const uint8_t*>(pname.data()), 0, &cell, nullptr, nullptr,
                                                nullptr) ||
      cell.type != VT_PICTURE || !cell.u.picture)
    return {0, 0};
  return {cell.u.picture->GetWidth(), cell.u.picture->GetHeight()};
}

}  // namespace

TEST_F(FormWindowCommands, AFormsPageIsDrawnFromItsDefinitionAndKeptAsThePrintingForm) {
  ASSERT_EQ(db->Run("Form picture(\"Entry\";vPic)\rForm picture([Person];\"Input\";vPic2;1)\r"
                    "vKept:=\"same\"\rForm picture(\"Entry\";vKept;2)"),
            0);
  EXPECT_EQ(PictureSize(*db, "vPic"), std::make_pair(sLONG(300), sLONG(200)));
  EXPECT_EQ(PictureSize(*db, "vPic2"), std::make_pair(sLONG(300), sLONG(200)));
  EXPECT_EQ(db->Text("vKept"), "same") << "a page the form lacks draws nothing";
  EXPECT_EQ(db->Run("Form picture(\"Nowhere\";vPic)"), 81);

  EXPECT_EQ(GetPrintingForm(db->LanguageContext()), nullptr);
  ASSERT_EQ(db->Run("Open printing form([Person];\"Output\")"), 0);
  VFormContext* printing = GetPrintingForm(db->LanguageContext());
  ASSERT_NE(printing, nullptr);
  EXPECT_EQ(printing->GetName().ToUTF8(), "Output");
  EXPECT_FALSE(printing->IsPrinting()) << "no print job is open";
  ASSERT_EQ(db->Run("Open printing form(\"Entry\")"), 0);
  EXPECT_EQ(GetPrintingForm(db->LanguageContext())->GetName().ToUTF8(), "Entry") << "the new form replaces the old";
  ASSERT_EQ(db->Run("Close printing form"), 0);
  EXPECT_EQ(GetPrintingForm(db->LanguageContext()), nullptr);
}
