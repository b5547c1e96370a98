// Forms run as a user meets them, inside a method of a real database: shown in a window of a
// headless window server on a virtual clock, acted on by injected events while the form waits.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "app/base/VWindowStack.h"
#include "forms/VFormContext.h"
#include "forms/VFormList.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/ArrayControls.h"
#include "forms/objects/controls/PictureCells.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "language/values/VDataSource_proxy.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/FormMenus.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/saisierec_list.h"
#include "forms/VFormGeometry.h"
#include <fstream>
#include <nlohmann/json.hpp>
#include "app/base/QzApplicationFlags.h"
#include "app/base/VQzCommand.h"
#include "app/base/VQzEvent.h"
#include "app/base/taskuser.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "database/VNamedSet.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/objects/FormObjectEvents.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VMenuBar.h"
#include "platform/fenestra/VMenuTracker.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "platform/storex/CDBQzBase.h"
#include "resources/QzResourceTypes.h"
#include "runtime/QzProcessAPI.h"
#include "tools/MethodSourceTokens.h"
#include "ui/ApplicationMenuBar.h"
#include "ui/VTreeMenuManager.h"
#include "app/base/VQzDialogResponder.h"
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

const char* kInputFormsStructure = R"(<base name="Input" uuid="5A1E0C0DE0000000000000000000F1F1">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// A person's name that the form requires.
const char* kStrictForm = R"({"name": "Strict",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name",
                          "mandatory": true}]}]})";

// A form whose timer runs at 30 ticks: each timer event notes the time, the fifth cancels.
const char* kTickForm = R"({"name": "Tick", "events": ["load", "timer"],
  "pages": [{"objects": [{"class": "text", "name": "Label", "rect": [10, 10, 30, 100], "text": "Tick"}]}]})";
const char* kTickMethod = R"(Case of
: (Form event code=1)
  Longint array(aTicks;0)
  Set timer(30)
: (Form event code=27)
  Append to array(aTicks;Tickcount)
  If (Size of array(aTicks)=5)
    Cancel
  End if
End case
)";

// A form that takes its close box: the method accepts or keeps the form open.
const char* kCloseForm = R"({"name": "Closing", "events": ["load", "closeBox"],
  "pages": [{"objects": [{"class": "variable", "name": "vText", "rect": [10, 10, 30, 200], "variable": "vText",
                          "type": "text"}]}]})";
const char* kCloseMethod = R"(If (Form event code=22)
  vCloses:=vCloses+1
  If (vCloses=2)
    Accept
  End if
End if
)";
// The same without the close box event: the close box cancels.
const char* kPlainForm = R"({"name": "Plain", "events": ["load"],
  "pages": [{"objects": [{"class": "variable", "name": "vText", "rect": [10, 10, 30, 200], "variable": "vText",
                          "type": "text"}]}]})";

// A note of many lines above a line of one, and a default button that accepts.
const char* kNotesForm = R"({"name": "Notes",
  "pages": [{"objects": [
    {"class": "variable", "name": "vNote", "rect": [10, 10, 70, 200], "variable": "vNote", "type": "text"},
    {"class": "variable", "name": "vLine", "rect": [80, 10, 100, 200], "variable": "vLine", "type": "text"},
    {"class": "defaultButton", "name": "bOK", "rect": [110, 120, 130, 200], "variable": "bOK", "title": "OK",
     "action": "accept"}]}]})";

// A person's name, in a form of the table.
const char* kPersonForm = R"({"name": "Entry",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"}]}]})";

// A form and three objects whose methods note every event they get; each mask takes some.
const char* kOrderForm = R"({"name": "Order",
  "events": ["load", "validate", "clicked", "gettingFocus", "dataChange", "unload"],
  "pages": [{"objects": [
    {"class": "variable", "name": "vFirst", "rect": [20, 20, 40, 200], "variable": "vFirst", "type": "text",
     "events": ["load", "losingFocus", "gettingFocus", "dataChange"]},
    {"class": "variable", "name": "vSecond", "rect": [50, 20, 70, 200], "variable": "vSecond", "type": "text",
     "events": ["gettingFocus", "losingFocus"]},
    {"class": "button", "name": "bGo", "rect": [80, 20, 100, 100], "variable": "bGo", "title": "Go",
     "events": ["clicked"]}]}]})";
// The form method notes its event; an accept is rejected once when asked.
const char* kOrderMethod = R"(vLog:=vLog+"form:"+String(Form event code)+" "
If ((Form event code=3) & (vRejectOnce=1))
  vRejectOnce:=0
  Reject
End if
)";
std::string NoteMethod(const char* name) {
  return std::string("vLog:=vLog+\"") + name + ":\"+String(Form event code)+\" \"\n";
}

// A form whose button shows another form over it.
const char* kOuterForm = R"j({"name": "Outer", "events": ["activate", "deactivate"],
  "method": "vLog:=vLog+String(Form event code)+\" \"",
  "pages": [{"objects": [{"class": "button", "name": "bInner", "rect": [10, 10, 30, 100], "variable": "bInner",
                          "title": "Inner", "events": ["clicked"], "method": "Form dialog(\"Plain\")"}]}]})j";
// A person's form whose button opens a window of the method's own.
const char* kOpenerForm = R"j({"name": "Opener",
  "pages": [{"objects": [{"class": "button", "name": "bOpen", "rect": [10, 10, 30, 100], "variable": "bOpen",
                          "title": "Open", "events": ["clicked"],
                          "method": "vWin:=Open window(300;300;400;400;1;\"Extra\")\rvSeen:=vWin"}]}]})j";
// A form that closes its own window at its first timer event.
const char* kCloserForm = R"j({"name": "Closer", "events": ["load", "timer"],
  "pages": [{"objects": [{"class": "text", "name": "Label", "rect": [10, 10, 30, 100], "text": "Closing"}]}]})j";
const char* kCloserMethod = R"(Case of
: (Form event code=1)
  Set timer(1)
: (Form event code=27)
  Close window(vClose)
End case
)";

// Two buttons that note the mouse entering, moving over and leaving them; the form notes moves
// over no button.
const char* kHoverForm = R"j({"name": "Hover", "width": 300, "height": 200, "events": ["mouseMove"],
  "method": "vLog:=vLog+\"form:\"+String(Form event code)+\" \"",
  "pages": [{"objects": [
    {"class": "button", "name": "bA", "rect": [10, 10, 30, 100], "variable": "bA", "title": "A",
     "events": ["mouseEnter", "mouseLeave", "mouseMove"]},
    {"class": "button", "name": "bB", "rect": [40, 10, 60, 100], "variable": "bB", "title": "B",
     "events": ["mouseEnter", "mouseLeave", "mouseMove"]}]}]})j";

// A fixed-size form with a field that stretches across and a button that stays at the bottom
// right; the form notes its size when resized.
const char* kResizeForm = R"j({"name": "Sizes", "width": 300, "height": 200, "events": ["resize"],
  "method": "vLog:=vLog+String(Form event code)+\" \"",
  "pages": [{"objects": [
    {"class": "variable", "name": "vWide", "rect": [10, 10, 30, 290], "variable": "vWide", "type": "text",
     "resize": {"horizontal": "grow"}},
    {"class": "button", "name": "bCorner", "rect": [170, 200, 190, 290], "variable": "bCorner", "title": "OK",
     "resize": {"horizontal": "move", "vertical": "move"}}]}]})j";

// A form that may grow across within its limits but not down; its button fixes the width and
// reads the rule back.
const char* kLimitsForm = R"j({"name": "Limits", "width": 300, "height": 200,
  "resizable": {"height": false}, "limits": {"width": [250, 400]},
  "pages": [{"objects": [
    {"class": "variable", "name": "vWide", "rect": [10, 10, 30, 280], "variable": "vWide", "type": "text"},
    {"class": "button", "name": "bFix", "rect": [40, 10, 60, 100], "variable": "bFix", "title": "Fix",
     "events": ["clicked"],
     "method": "Set horizontal resizing(False)\rForm horizontal resizing(vRes;vMin;vMax)\rForm vertical resizing(vResV)"}]}]})j";

// A list of people: a title over the rows, one name a row, a note under them.
const char* kPersonList = R"j({"name": "List", "width": 240,
  "bands": {"header": 20, "detail": 40, "break": 40, "footer": 60},
  "events": ["header", "displayDetail", "openDetail", "closeDetail", "selectionChange"],
  "method": "vLog:=vLog+String(Form event code)+\":\"+String(Displayed row number)+\" \"",
  "pages": [{"objects": [
    {"class": "text", "name": "Title", "rect": [2, 5, 18, 200], "text": "People"},
    {"class": "field", "name": "fName", "rect": [22, 5, 38, 200], "field": "name"},
    {"class": "text", "name": "Note", "rect": [42, 5, 58, 200], "text": "End"}]}]})j";

// Two pages with a field each; the button of every page goes on, the second page's goes back.
const char* kPagesForm = R"j({"name": "Pages", "events": ["load", "pageChange"],
  "method": "vLog:=vLog+String(Form event code)+\":\"+String(Current page)+\" \"",
  "everyPage": [{"class": "button", "name": "bNext", "rect": [5, 220, 25, 300], "variable": "bNext",
                 "title": "Next", "action": "nextPage"},
                {"class": "button", "name": "bPrevious", "rect": [5, 130, 25, 210], "variable": "bPrevious",
                 "title": "Previous", "action": "previousPage"}],
  "pages": [
    {"objects": [{"class": "variable", "name": "vP1", "rect": [40, 10, 60, 200], "variable": "vP1", "type": "text"}]},
    {"objects": [{"class": "variable", "name": "vP2", "rect": [40, 10, 60, 200], "variable": "vP2", "type": "text"},
                 {"class": "button", "name": "bBack", "rect": [70, 10, 90, 100], "variable": "bBack",
                  "title": "Back", "events": ["clicked"], "method": "Go to page(1)"}]}]})j";

// A pop-up menu of an array, and radio buttons grouped by their names' first letter.
const char* kChoicesForm = R"j({"name": "Choices", "width": 300, "height": 200, "events": ["clicked"],
  "method": "vLog:=vLog+String(Form event code)+\" \"",
  "pages": [{"objects": [
    {"class": "popupMenu", "name": "pChoice", "rect": [10, 10, 30, 150], "variable": "aChoices",
     "events": ["clicked"]},
    {"class": "radioButton", "name": "rA", "rect": [40, 10, 60, 90], "variable": "rA", "title": "A"},
    {"class": "radioButton", "name": "rB", "rect": [40, 100, 60, 180], "variable": "rB", "title": "B"},
    {"class": "radioButton", "name": "xC", "rect": [70, 10, 90, 90], "variable": "xC", "title": "C"}]}]})j";

// A form that names menu bar 2: the form notes the menu event; the bar's methods note theirs.
const char* kMenusForm = R"j({"name": "Menus", "menuBar": 2, "events": ["load", "menuSelected"],
  "method": "vLog:=vLog+\"form:\"+String(Form event code)+\" \"",
  "pages": [{"objects": [{"class": "variable", "name": "vText", "rect": [10, 10, 30, 200], "variable": "vText",
                          "type": "text"}]}]})j";

// The same form without a bar of its own.
const char* kUnbarredForm = R"j({"name": "Unbarred", "events": ["load", "menuSelected"],
  "method": "vLog:=vLog+\"form:\"+String(Form event code)+\" \"",
  "pages": [{"objects": [{"class": "variable", "name": "vText", "rect": [10, 10, 30, 200], "variable": "vText",
                          "type": "text"}]}]})j";

// Forms that note, at each menu event, the chosen item's parameter and the reference recorded of
// the menu that holds it: one naming bar 2, one without a bar of its own.
std::string HeardForm(const char* name, const char* bar) {
  return std::string(R"({"name": ")") + name + "\", " + bar + R"j("events": ["load", "menuSelected"],
  "method": "vMenu:=\"\"\n$n:=Menu selected(vMenu)\nvLog:=vLog+String(Form event code)+\"=\"+Selected menu item parameter\nIf (vMenu#\"\")\nvLog:=vLog+\"<\"+vMenu+\">\"\nEnd if\nvLog:=vLog+\" \"",
  "pages": [{"objects": [{"class": "variable", "name": "vText", "rect": [10, 10, 30, 200], "variable": "vText",
                          "type": "text"}]}]})j";
}
const std::string kHeardForm = HeardForm("Heard", R"("menuBar": 2, )");
const std::string kHeardPlainForm = HeardForm("HeardPlain", "");

// A form of one page and no objects, and a form whose layout gets torn after the build.
std::string EmptyForm(const char* name) {
  return std::string(R"({"name": ")") + name + R"(", "width": 200, "height": 100, "events": ["load", "unload"],
  "method": "vLog:=vLog+String(Form event code)+\" \"", "pages": [{"objects": []}]})";
}
const std::string kEmptyForm = EmptyForm("Empty");
// The table's: its name comes after Entry's, which stays the table's first form.
const std::string kVoidForm = EmptyForm("Void");
// Objects only on its second page: the first page and every page show none.
const char* kLatePageForm = R"j({"name": "LatePage", "width": 200, "height": 100, "events": ["load", "unload"],
  "method": "vLog:=vLog+String(Form event code)+\" \"",
  "pages": [{"objects": []},
            {"objects": [{"class": "button", "name": "bLate", "rect": [10, 10, 30, 100], "variable": "bLate",
                          "title": "Late", "events": ["load", "unload"],
                          "method": "vLog:=vLog+\"bLate:\"+String(Form event code)+\" \""}]}]})j";
const char* kTornForm = R"({"name": "Torn",
  "pages": [{"objects": [{"class": "text", "name": "Label", "rect": [10, 10, 30, 100], "text": "Torn"}]}]})";

// A text entry before a component area of the program's code editor.
const char* kAreaForm = R"({"name": "Area", "pages": [{"objects": [
    {"class": "variable", "name": "vText", "rect": [20, 20, 40, 200], "variable": "vText", "type": "text"},
    {"class": "pluginArea", "name": "aCode", "rect": [50, 20, 150, 300], "variable": "vArea", "format": "!cecm"}]}]})";

// Two 3D buttons, one taking the long press; each notes its events.
const char* kHoldForm = R"({"name": "Hold", "pages": [{"objects": [
    {"class": "button3D", "name": "bHold", "rect": [20, 20, 40, 120], "variable": "bHold", "format": "Hold",
     "events": ["clicked", "longClick"]},
    {"class": "button3D", "name": "bPlain", "rect": [60, 20, 80, 120], "variable": "bPlain", "format": "Plain",
     "events": ["clicked"]}]}]})";

// An entry whose losing of the focus shows a dialog (Plain), before a button that counts its
// clicks.
const char* kLeavingForm = R"j({"name": "Leaving", "pages": [{"objects": [
    {"class": "variable", "name": "vFirst", "rect": [20, 20, 40, 200], "variable": "vFirst", "type": "text",
     "events": ["losingFocus"], "method": "Form dialog(\"Plain\")"},
    {"class": "button", "name": "bCount", "rect": [60, 20, 80, 120], "variable": "bCount", "title": "Count",
     "events": ["clicked"], "method": "vClicks:=vClicks+1"}]}]})j";

class InputForms : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(
        kInputFormsStructure, std::map<std::string, std::string>{{"forms/Tick.json", kTickForm},
                                                       {"forms/Tick.txt", kTickMethod},
                                                       {"forms/Closing.json", kCloseForm},
                                                       {"forms/Closing.txt", kCloseMethod},
                                                       {"forms/Plain.json", kPlainForm},
                                                       {"forms/Notes.json", kNotesForm},
                                                       {"forms/Order.json", kOrderForm},
                                                       {"forms/Area.json", kAreaForm},
                                                       {"tables/Person/forms/Entry.json", kPersonForm},
                                                       {"tables/Person/forms/Strict.json", kStrictForm},
                                                       {"tables/Person/forms/List.json", kPersonList},
                                                       {"forms/Order.txt", kOrderMethod},
                                                       {"forms/Order.vFirst.txt", NoteMethod("vFirst")},
                                                       {"forms/Order.vSecond.txt", NoteMethod("vSecond")},
                                                       {"forms/Order.bGo.txt", NoteMethod("bGo")},
                                                       {"forms/Outer.json", kOuterForm},
                                                       {"forms/Leaving.json", kLeavingForm},
                                                       {"forms/Hover.json", kHoverForm},
                                                       {"forms/Choices.json", kChoicesForm},
                                                       {"forms/Pages.json", kPagesForm},
                                                       {"forms/Sizes.json", kResizeForm},
                                                       {"forms/Limits.json", kLimitsForm},
                                                       {"forms/Hold.json", kHoldForm},
                                                       {"forms/Hold.bHold.txt", NoteMethod("bHold")},
                                                       {"forms/Hold.bPlain.txt", NoteMethod("bPlain")},
                                                       {"forms/Hover.bA.txt", NoteMethod("bA")},
                                                       {"forms/Hover.bB.txt", NoteMethod("bB")},
                                                       {"forms/Closer.json", kCloserForm},
                                                       {"forms/Closer.txt", kCloserMethod},
                                                       {"tables/Person/forms/Opener.json", kOpenerForm},
                                                       {"forms/Menus.json", kMenusForm},
                                                       {"tables/Person/forms/Menus.json", kMenusForm},
                                                       {"forms/Unbarred.json", kUnbarredForm},
                                                       {"tables/Person/forms/Unbarred.json", kUnbarredForm},
                                                       {"forms/Heard.json", kHeardForm},
                                                       {"tables/Person/forms/Heard.json", kHeardForm},
                                                       {"forms/HeardPlain.json", kHeardPlainForm},
                                                       {"tables/Person/forms/HeardPlain.json", kHeardPlainForm},
                                                       {"methods/DoParam.txt",
                                                        "vLog:=vLog+\"param:\"+Selected menu item parameter+\" \""},
                                                       {"forms/Empty.json", kEmptyForm},
                                                       {"tables/Person/forms/Void.json", kVoidForm},
                                                       {"forms/Torn.json", kTornForm},
                                                       {"forms/LatePage.json", kLatePageForm},
                                                       {"methods/DoSave.txt",
                                                        "vLog:=vLog+\"save:\"+String(Form event code)+\" \""},
                                                       {"methods/DoMain.txt", "vLog:=vLog+\"main \""},
                                                       {"methods/DoWhere.txt",
                                                        "vLog:=vLog+String(Current process)+\":\"+Selected menu item "
                                                        "parameter+\":\"+String(Menu selected)+\" \""}});
  }

  void TearDown() override {
    CloseSession();
  }
};

}  // namespace

// A press held still past the double-click time is a long click, on an object that takes it;
// moving more than 2 pixels, or a release already waiting when the time passes, keeps it a click.
TEST_F(InputForms, APressHeldStillPastTheDoubleClickTimeIsALongClick) {
  struct Case {
    const char* what;
    sLONG y;             // the button's row
    sLONG moveBy;        // pixels moved right while held
    sLONG heldMs;        // before the release
    bool releaseQueued;  // the release already waiting when the time has passed
    const char* log;
  };
  const Case cases[] = {
      {"quick click", 30, 0, 0, false, "bHold:4 "},
      {"held past the time", 30, 0, 700, false, "bHold:39 "},
      {"held but moved 2 px", 30, 2, 700, false, "bHold:39 "},
      {"held but moved 3 px", 30, 3, 700, false, "bHold:4 "},
      {"held on an object without the event", 70, 0, 700, false, "bPlain:4 "},
      {"quick click handled late", 30, 0, 700, true, "bHold:4 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    actions.clear();
    actions.push_back([&] { server.InjectMouseButton(Front(), 50, c.y, kWSButtonLeft, true, 0); });
    if (c.releaseQueued) {
      // The press was handled, then the time passed with the program busy: a move and the
      // release wait together, the move handled first.
      actions.push_back([&] {
        clock.AdvanceMilliseconds(c.heldMs);
        server.InjectMouseMove(Front(), 51, c.y);
        server.InjectMouseButton(Front(), 51, c.y, kWSButtonLeft, false, 0);
      });
    } else {
      if (c.moveBy) actions.push_back([&] { server.InjectMouseMove(Front(), 50 + c.moveBy, c.y); });
      actions.push_back([&] { clock.AdvanceMilliseconds(c.heldMs); });
      actions.push_back([] {});
      actions.push_back([&] { server.InjectMouseButton(Front(), 50 + c.moveBy, c.y, kWSButtonLeft, false, 0); });
    }
    actions.push_back([] {});
    actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
    ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Hold\")"), 0);
    EXPECT_EQ(db->Text("vLog"), c.log);
  }
}

TEST_F(InputForms, ATimerOfThirtyTicksRunsAtItsRateWhileTheFormWaits) {
  ASSERT_EQ(db->Run("Form dialog(\"Tick\")\rvOK:=OK\rvCount:=Size of array(aTicks)\r"
                    "vFirst:=aTicks{1}\rvLast:=aTicks{5}\rvGaps:=\"\"\r"
                    "For ($i;2;5)\r  vGaps:=vGaps+String(aTicks{$i}-aTicks{$i-1})+\" \"\rEnd for"),
            0);
  EXPECT_EQ(db->Number("vOK"), 0);  // cancelled by its method
  EXPECT_EQ(db->Number("vCount"), 5);
  // The period must be passed: each event comes at the first idle call after 30 ticks, and the
  // form's idle calls come every 5 ticks, the divisor its timer shares with them.
  const std::string gaps = db->Text("vGaps");
  size_t at = 0;
  int count = 0;
  while (at < gaps.size()) {
    size_t space = gaps.find(' ', at);
    const int gap = std::stoi(gaps.substr(at, space - at));
    EXPECT_GT(gap, 30) << gaps;
    EXPECT_LE(gap, 36) << gaps;
    ++count;
    at = space + 1;
  }
  EXPECT_EQ(count, 4);
}

TEST_F(InputForms, TheIdlePeriodIsTheDivisorTheTimersShare) {
  EXPECT_EQ(GreatestCommonDivisor(30, 5 % 30), 5);
  EXPECT_EQ(GreatestCommonDivisor(12, 18), 6);
  EXPECT_EQ(GreatestCommonDivisor(7, 0), 7);
  // No form open in the process: the default wait.
  EXPECT_EQ(ComputeFormIdlePeriod(), 6);
  // While a form with a timer of 30 waits, its process sleeps 5 ticks; with -1 not at all.
  std::vector<sLONG> seen;
  actions.push_back([&] { seen.push_back(ComputeFormIdlePeriod()); });
  actions.push_back([&] { ASSERT_EQ(db->Run("Set timer(-1)"), 0); });
  actions.push_back([&] { seen.push_back(ComputeFormIdlePeriod()); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("Form dialog(\"Tick\")"), 0);
  EXPECT_EQ(seen, (std::vector<sLONG>{5, 0}));
}

TEST_F(InputForms, TheCloseBoxCancelsUnlessTheFormTakesIt) {
  // Without the close box event, the close box ends the entry cancelled.
  actions.push_back([&] { server.InjectCloseRequest(Front()); });
  ASSERT_EQ(db->Run("OK:=1\rForm dialog(\"Plain\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  // A form that takes it decides: the first close is refused, the second accepts.
  actions.push_back([&] { server.InjectCloseRequest(Front()); });
  actions.push_back([&] { server.InjectCloseRequest(Front()); });
  ASSERT_EQ(db->Run("vCloses:=0\rForm dialog(\"Closing\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vCloses"), 2);
  EXPECT_EQ(db->Number("vOK"), 1);
}

TEST_F(InputForms, TypedTextReachesTheVariableOnAcceptAndEscapeCancels) {
  actions.push_back([&] { server.InjectText("Grace"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vText:=\"\"\rForm dialog(\"Plain\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vText"), "Grace");
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Plain\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
}

TEST_F(InputForms, ReturnEndsALineInATextOfManyLinesAndPressesTheDefaultButtonElsewhere) {
  actions.push_back([&] { server.InjectText("one"); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, 0); });
  actions.push_back([&] { server.InjectText("two"); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, 0); });
  actions.push_back([&] { server.InjectText("!"); });
  // Tab to the line of one: there Return presses the default button.
  actions.push_back([&] { server.InjectKey(kKeyTab, 0); });
  actions.push_back([&] { server.InjectText("x"); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, 0); });
  ASSERT_EQ(db->Run("vNote:=\"\"\rvLine:=\"\"\rOK:=0\rForm dialog(\"Notes\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vNote"), "one\rtwo\r!");
  EXPECT_EQ(db->Text("vLine"), "x");
}

TEST_F(InputForms, AFormWithoutObjectsOpensAsADialogAndAFailedLoadSaysWhy) {
  // Nothing on the page: the form still opens, waits, and Enter accepts it; no alert shows. Its
  // method hears of the opening and the closing as the method of a form with objects does.
  for (const char* script : {"Form dialog(\"Empty\")", "Set input form([Person];\"Void\")\rAdd record([Person])"}) {
    bool shown = false;
    std::string heard;
    actions.push_back([&] {
      shown = !VWindowMgr::Get()->GetFrontWindow().IsNull();
      heard = db->Text("vLog");
      server.InjectKey(kKeyEnter, 0);
    });
    ASSERT_EQ(db->Run(std::string("vLog:=\"\"\rOK:=0\r") + script + "\rvOK:=OK"), 0) << script;
    EXPECT_TRUE(shown) << script;
    EXPECT_EQ(heard, "1 ") << script;
    EXPECT_EQ(db->Text("vLog"), "1 24 ") << script;
    EXPECT_EQ(db->Number("vOK"), 1) << script;
    EXPECT_TRUE(db->Responder().GetRequests().empty()) << script;
  }

  // A layout cut in its middle: the alert says the form cannot be shown, and why.
  CDBQzBase* engine = db->Engine();
  bool torn = false;
  for (sLONG id : engine->GetResourceIDs(kResType_Form)) {
    VString name;
    std::vector<uBYTE> data;
    engine->GetResource(kResType_Form, id, data, &name);
    if (name.ToUTF8() != "Torn") continue;
    data.resize(data.size() / 2);
    ASSERT_EQ(engine->SetResource(kResType_Form, id, data.data(), data.size(), name), VE_OK);
    torn = true;
  }
  ASSERT_TRUE(torn);
  ASSERT_EQ(db->Run("OK:=1\rForm dialog(\"Torn\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  ASSERT_EQ(db->Responder().GetRequests().size(), 1u);
  const std::string message = db->Responder().GetRequests()[0].Text("mess0").ToUTF8();
  EXPECT_EQ(message.rfind("The form cannot be shown. The form \"Torn\" cannot be loaded: its layout is damaged", 0),
            0u)
      << message;
}

// The objects of every page hear the opening and the closing, even when the page shown first has
// none: an object that sets itself up on load must not hear only the unload.
TEST_F(InputForms, ObjectsOfALaterPageHearTheLoadWhenTheFirstPageShowsNone) {
  std::string heard;
  actions.push_back([&] {
    heard = db->Text("vLog");
    server.InjectKey(kKeyEnter, 0);
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rOK:=0\rForm dialog(\"LatePage\")\rvOK:=OK"), 0);
  EXPECT_EQ(heard, "bLate:1 1 ");
  EXPECT_EQ(db->Text("vLog"), "bLate:1 1 bLate:24 24 ");
  EXPECT_EQ(db->Number("vOK"), 1);
}

TEST_F(InputForms, NobodyToAnswerCancelsOnceTheFormHasLoaded) {
  present = false;
  ASSERT_EQ(db->Run("OK:=1\rForm dialog(\"Tick\")\rvOK:=OK\rvSize:=Size of array(aTicks)"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Number("vSize"), 0);  // loaded (the array exists), no timer event
  // An unknown form is an error of the method, and shows nothing.
  EXPECT_NE(db->Run("Form dialog(\"Nothing\")"), 0);
  EXPECT_TRUE(VWindowMgr::Get()->GetFrontWindow().IsNull());
}

TEST(FormEventMasks, CodesPassTheMasksOfFormsAndObjects) {
  VFormRecord* form = NewFormRecord();
  // Clicks (4) and the timer (27) and code 63, nothing else.
  form->eventMask = (uLONG8(1) << 4) | (uLONG8(1) << 27) | (uLONG8(1) << 63);
  struct Case {
    sLONG code;
    bool enabled;
    sLONG delivered;
    bool wanted;
  } cases[] = {
      {0, true, 0, true},       {2, true, 2, true},     {-5, true, -5, false},  {4, true, 4, true},
      {13, true, 4, true},      {1, false, 1, false},   {27, true, 27, true},   {63, true, 63, true},
      {64, false, 64, false},   {15, false, 15, false},
  };
  for (const Case& c : cases) {
    sLONG delivered = -99;
    EXPECT_EQ(IsFormEventEnabled(form, c.code, &delivered), c.enabled) << c.code;
    EXPECT_EQ(delivered, c.delivered) << c.code;
    EXPECT_EQ(IsFormEventWanted(form, c.code), c.wanted) << c.code;
  }
  // Without 4, a double click is not delivered at all.
  form->eventMask = 0;
  sLONG delivered = 0;
  EXPECT_FALSE(IsFormEventEnabled(form, 13, &delivered));
  EXPECT_TRUE(IsFormEventEnabled(form, 0, &delivered));
  EXPECT_FALSE(IsFormEventWanted(nullptr, 4));
  EXPECT_TRUE(IsFormEventWanted(nullptr, 2));
  EXPECT_FALSE(TestEventMaskBit(~uLONG8(0), -1));
  EXPECT_FALSE(TestEventMaskBit(~uLONG8(0), 64));
  EXPECT_TRUE(TestEventMaskBit(uLONG8(1) << 63, 63));
  DisposeFormDefinition(form, false);
}

TEST_F(InputForms, AFormWindowTakesTheProcesssNextFormAndStays) {
  ASSERT_EQ(db->Run("vWindow:=Open form window(\"Plain\")"), 0);
  const WindowID opened = WindowID(db->Number("vWindow"));
  ASSERT_NE(opened, 0u);
  VWindow window = VWindow::FindByNativeWindow(opened);
  ASSERT_FALSE(window.IsNull());
  EXPECT_EQ(window.GetTitle().ToUTF8(), "Plain");
  // The dialog shows in that window (no other one opens), and leaves it open for the next.
  std::vector<WindowID> shownIn;
  actions.push_back([&] {
    shownIn.push_back(Front());
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Plain\")"), 0);
  EXPECT_EQ(shownIn, (std::vector<WindowID>{opened}));
  EXPECT_FALSE(VWindow::FindByNativeWindow(opened).IsNull());
  EXPECT_EQ(GetWindowFormController(opened), nullptr);
  // An unknown form opens nothing.
  EXPECT_NE(db->Run("vWindow:=Open form window(\"Nothing\")"), 0);
}

TEST_F(InputForms, EditShortcutsCutAndPasteTheTypedText) {
  auto clipboard = VRefPtr<VScrap>::Adopt(new VScrap());
  VScrap::SetPublicScrap(clipboard.Get());
  actions.push_back([&] { server.InjectText("Grace"); });
  actions.push_back([&] { server.InjectKey(kKeyA, kWSModControl); });
  actions.push_back([&] { server.InjectKey(kKeyA + ('X' - 'A'), kWSModControl); });
  actions.push_back([&] { server.InjectText("Ada "); });
  actions.push_back([&] { server.InjectKey(kKeyA + ('V' - 'A'), kWSModControl); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vText:=\"\"\rForm dialog(\"Plain\")"), 0);
  VScrap::SetPublicScrap(nullptr);
  EXPECT_EQ(db->Text("vText"), "Ada Grace");
}

TEST_F(InputForms, EventsReachTheFormAndItsObjectsInOrderUnderTheirMasks) {
  using Actions = std::vector<std::function<void(VHeadlessWindowServer&)>>;
  auto key = [](uLONG code, uLONG modifiers = 0) {
    return [code, modifiers](VHeadlessWindowServer& s) { s.InjectKey(code, modifiers); };
  };
  auto type = [](const char* text) { return [text](VHeadlessWindowServer& s) { s.InjectText(text); }; };
  // Centres of the objects in the window: vFirst, vSecond, bGo.
  auto click = [](sLONG x, sLONG y, sLONG count = 1) {
    return [x, y, count](VHeadlessWindowServer& s) { s.InjectClick(Front(), x, y, kWSButtonLeft, count); };
  };
  // Load: vFirst's and the form's 1, then the focus on vFirst (15). Unload: the form's 24 (not
  // in vFirst's mask). 14 is in no mask but vFirst's; 13 in none, so a double click is a click.
  const std::string open = "vFirst:1 form:1 vFirst:15 form:15 ";
  struct Case {
    const char* name;
    Actions actions;
    bool rejectOnce;
    std::string log;
    double ok;
  } cases[] = {
      {"Escape cancels: the form alone hears the key as a click", {key(kKeyEscape)}, false,
       open + "form:4 form:24 ", 0},
      {"Enter accepts: click, then the confirmation of a form without table", {key(kKeyEnter)}, false,
       open + "form:4 form:3 form:24 ", 1},
      {"typed text changes the data when Tab leaves it, the next field gets the focus",
       {type("Ada"), key(kKeyTab), key(kKeyEnter)}, false,
       open + "vFirst:20 form:20 vFirst:14 vSecond:15 form:15 form:4 form:3 form:24 ", 1},
      {"Shift-Tab goes round backwards to the button", {key(kKeyTab, kWSModShift), key(kKeyEscape)}, false,
       open + "vFirst:14 form:15 form:4 form:24 ", 0},
      // A double click is a click and then a second one of count 2, which falls back to 4.
      {"a click on the button takes the focus, then clicks; a double click falls back to a click",
       {click(60, 90), click(60, 90, 2), key(kKeyEscape)}, false,
       open + "vFirst:14 form:15 bGo:4 form:4 bGo:4 form:4 bGo:4 form:4 form:4 form:24 ", 0},
      {"a rejected accept keeps the form open until the next", {key(kKeyEnter), key(kKeyEnter)}, true,
       open + "form:4 form:3 form:4 form:3 form:24 ", 1},
      {"text typed and escaped is still stored as the form closes", {type("Bo"), key(kKeyEscape)}, false,
       open + "form:4 vFirst:20 form:20 form:24 ", 0},
  };
  for (const Case& c : cases) {
    for (const auto& action : c.actions) actions.push_back([this, action] { action(server); });
    actions.push_back([this] { present = false; });  // a script that runs out cancels
    ASSERT_EQ(db->Run(std::string("vLog:=\"\"\rvFirst:=\"\"\rvRejectOnce:=") + (c.rejectOnce ? "1" : "0") +
                      "\rForm dialog(\"Order\")\rvOK:=OK"),
              0)
        << c.name;
    present = true;
    actions.clear();
    EXPECT_EQ(db->Text("vLog"), c.log) << c.name;
    EXPECT_EQ(db->Number("vOK"), c.ok) << c.name;
  }
}

TEST_F(InputForms, ModifyingARecordSavesItOnAcceptAndLeavesItOnCancel) {
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"Ada\"\rSave record([Person])\r"
                    "All records([Person])\rFirst record([Person])"),
            0);
  // Escape: the record keeps its name, in memory too (a later save stores nothing typed).
  actions.push_back([&] { server.InjectText("Grace"); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Modify record([Person])\rvOK:=OK\rvName:=[Person]name"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Text("vName"), "Ada");
  // The whole name selected as the field takes the focus: typing replaces it; Enter saves.
  actions.push_back([&] { server.InjectText("Grace"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("Modify record([Person])\rvOK:=OK\rUnload record([Person])\rAll records([Person])\r"
                    "First record([Person])\rvName:=[Person]name\rvCount:=Records in table([Person])"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vName"), "Grace");
  EXPECT_EQ(db->Number("vCount"), 1);
}

// A click whose focus change shows a dialog: the dialog's loop takes the click's release, and
// the click still ends with it once the dialog is gone (the button does not wait for a release
// that already went); the next clicks count as clicks.
TEST_F(InputForms, AClickWhoseFocusChangeShowsADialogStillEndsAsAClick) {
  WindowID form = 0;
  bool dialogShown = false;
  double clicksInDialog = -1, clicksAfter = -1;
  actions.push_back([&] {
    form = Front();
    server.InjectClick(form, 50, 30);  // into vFirst
  });
  actions.push_back([&] { server.InjectClick(form, 50, 70); });  // on bCount: vFirst shows Plain
  actions.push_back([&] {
    dialogShown = Front() != form;
    clicksInDialog = db->Number("vClicks");
    server.InjectKey(kKeyEscape, 0);
  });
  actions.push_back([&] {
    clicksAfter = db->Number("vClicks");
    server.InjectClick(form, 50, 70);
  });
  actions.push_back([&] { server.InjectClick(form, 50, 70); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vClicks:=0\rForm dialog(\"Leaving\")"), 0);
  EXPECT_TRUE(dialogShown);
  EXPECT_EQ(clicksInDialog, 0);
  EXPECT_EQ(clicksAfter, 1);
  EXPECT_EQ(db->Number("vClicks"), 3);
}

TEST_F(InputForms, OnlyTheTopFormOfTheProcessTakesEventsAndHearsOfItsActivation) {
  WindowID outer = 0, inner = 0;
  bool outerAccepts = true, innerAccepts = false;
  WindowID frontAfterClick = 0;
  actions.push_back([&] {
    outer = Front();
    server.InjectClick(outer, 50, 20);
  });
  actions.push_back([&] {
    inner = Front();
    outerAccepts = GetWindowFormController(outer)->AcceptsEvents(false);
    innerAccepts = GetWindowFormController(inner)->AcceptsEvents(false);
    // Put the lower form in front and click it: the click does nothing there and the upper one
    // comes back to the front.
    VWindow::FindByNativeWindow(outer).Raise();
    server.InjectClick(outer, 50, 20);
  });
  actions.push_back([&] {
    frontAfterClick = Front();
    server.InjectKey(kKeyEscape, 0);
  });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Outer\")\rvOK:=OK"), 0);
  // Shown: active; under the inner form: inactive; raised by hand, then sent back; active again
  // once the inner form has gone.
  EXPECT_EQ(db->Text("vLog"), "11 12 11 12 11 ");
  ASSERT_NE(outer, 0u);
  EXPECT_NE(inner, outer);
  EXPECT_FALSE(outerAccepts);
  EXPECT_TRUE(innerAccepts);
  EXPECT_EQ(frontAfterClick, inner);
  EXPECT_EQ(db->Number("vOK"), 0);
  // Both windows went with their forms, and the stack with them.
  EXPECT_TRUE(VWindowMgr::Get()->GetFrontWindow().IsNull());
  EXPECT_EQ(VWindowStack::OfProcess(CurrentProcessNumber()).GetLevel(), 0);
}

TEST_F(InputForms, WindowsOfTheMethodCloseFromTheTopAndAfterTheEventThatOpenedThem) {
  // Open and close without a form: the top window, or the one given when it is on top.
  ASSERT_EQ(db->Run("vA:=Open window(10;10;110;110;1;\"A\")\rvB:=Open window(20;20;120;120;1;\"B\")"), 0);
  const VWindowStack& stack = VWindowStack::OfProcess(CurrentProcessNumber());
  EXPECT_EQ(stack.GetLevel(), 2);
  EXPECT_EQ(stack.GetTopTitle().ToUTF8(), "B");
  EXPECT_NE(db->Run("Close window(vA)"), 0);  // not on top: error 69
  ASSERT_EQ(db->Run("Close window(vB)\rClose window"), 0);
  EXPECT_EQ(stack.GetLevel(), 0);
  EXPECT_TRUE(stack.GetTopTitle().IsEmpty());
  EXPECT_TRUE(VWindowMgr::Get()->GetFrontWindow().IsNull());
  ASSERT_EQ(db->Run("Close window"), 0);  // nothing to close: nothing happens
  // A window a record form's method opens goes once the click that opened it is handled.
  WindowID extraWhileOpen = 0;
  actions.push_back([&] { server.InjectClick(Front(), 50, 20); });
  actions.push_back([&] {
    extraWhileOpen = WindowID(db->Number("vSeen"));
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("vSeen:=0\rSet input form([Person];\"Opener\")\rAdd record([Person])"), 0);
  EXPECT_NE(extraWhileOpen, 0u);
  EXPECT_TRUE(VWindow::FindByNativeWindow(extraWhileOpen).IsNull());
  // Close window on a form's window ends the form, and the window goes with it.
  ASSERT_EQ(db->Run("vClose:=Open form window(\"Closer\")\rOK:=1\rForm dialog(\"Closer\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_TRUE(VWindow::FindByNativeWindow(WindowID(db->Number("vClose"))).IsNull());
  EXPECT_EQ(stack.GetLevel(), 0);
  // A window that is neither on top nor a form's: error 69.
  EXPECT_NE(db->Run("Close window(123456)"), 0);
}

TEST_F(InputForms, TheMouseEntersMovesOverAndLeavesTheObjects) {
  auto move = [this](sLONG x, sLONG y) { actions.push_back([=, this] { server.InjectMouseMove(Front(), x, y); }); };
  move(150, 80);  // over no object: the form hears the move
  move(50, 20);   // into bA
  move(51, 21);   // within bA
  move(51, 21);   // not moved: nothing
  move(50, 50);   // from bA into bB
  move(150, 80);  // out of bB
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Hover\")"), 0);
  EXPECT_EQ(db->Text("vLog"),
            "form:37 bA:35 bA:37 form:37 bA:37 form:37 bA:36 bB:35 bB:37 form:37 bB:36 form:37 ");
}

TEST_F(InputForms, AResizedWindowMovesAndStretchesItsObjectsAndTellsTheForm) {
  LegacyRect wide, corner;
  actions.push_back([&] {
    VWindow window = VWindowMgr::Get()->GetFrontWindow();
    VRect bounds = window.GetBounds();
    bounds.SetWidth(bounds.GetWidth() + 100);
    bounds.SetHeight(bounds.GetHeight() + 50);
    window.SetBounds(bounds);
  });
  actions.push_back([&] {
    VFormContext* form = GetWindowFormController(Front())->GetFormContext();
    wide = form->FindObjectRecordByName(VString("vWide"))->bounds;
    corner = form->FindObjectRecordByName(VString("bCorner"))->bounds;
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Sizes\")"), 0);
  EXPECT_EQ(db->Text("vLog"), "29 ");
  EXPECT_EQ(wide, (LegacyRect{10, 10, 30, 390}));
  EXPECT_EQ(corner, (LegacyRect{220, 300, 240, 390}));
}

TEST_F(InputForms, TheWindowStaysWithinTheFormsSizeLimits) {
  std::vector<std::pair<sLONG, sLONG>> sizes;
  auto resize = [&](GReal width, GReal height) {
    actions.push_back([&, width, height] {
      VWindow window = VWindowMgr::Get()->GetFrontWindow();
      VRect bounds = window.GetBounds();
      bounds.SetWidth(width);
      bounds.SetHeight(height);
      window.SetBounds(bounds);
    });
    actions.push_back([&] {
      const VRect content = VWindowMgr::Get()->GetFrontWindow().GetContentRect();
      sizes.emplace_back(sLONG(content.GetWidth()), sLONG(content.GetHeight()));
    });
  };
  resize(600, 260);  // wider than the maximum, and the height is fixed
  resize(100, 200);  // narrower than the objects reach
  resize(330, 200);  // within the limits
  actions.push_back([&] { server.InjectClick(Front(), 50, 50); });  // the width becomes fixed
  resize(390, 200);
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Limits\")"), 0);
  EXPECT_EQ(sizes, (std::vector<std::pair<sLONG, sLONG>>{{400, 200}, {280, 200}, {330, 200}, {330, 200}}));
  EXPECT_EQ(db->Number("vRes"), 0);
  EXPECT_EQ(db->Number("vResV"), 0);
  EXPECT_EQ(db->Number("vMin"), 250);
  EXPECT_EQ(db->Number("vMax"), 400);
  // The form's properties as stored, without showing it.
  ASSERT_EQ(db->Run("Form properties(\"Limits\";vW;vH;vPages;vFixedW;vFixedH)"), 0);
  EXPECT_EQ(db->Number("vW"), 300);
  EXPECT_EQ(db->Number("vH"), 200);
  EXPECT_EQ(db->Number("vPages"), 1);
  EXPECT_EQ(db->Number("vFixedW"), 0);
  EXPECT_EQ(db->Number("vFixedH"), 1);
  // Limits out of range are refused.
  EXPECT_EQ(db->Run("Set vertical resizing(True;10;40000)"), 53);
  EXPECT_EQ(db->Run("Set horizontal resizing(True;-1)"), 53);
}

TEST_F(InputForms, AFormWindowOpenedToKeepItsGeometryOpensWhereItWasLeft) {
  const VRect moved(150, 120, 260, 90);
  actions.push_back([&] { VWindowMgr::Get()->GetFrontWindow().SetBounds(moved); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vWin:=Open form window(\"Plain\";8;100;100;*)\rForm dialog(\"Plain\")\rClose window(vWin)"), 0);
  // The document names the window's place and the form's sizing rules, for this layout only.
  const std::string file = db->Folder() + "/Preferences/FormGeometry/Plain.json";
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  const nlohmann::json saved = nlohmann::json::parse(in);
  EXPECT_EQ(saved["bounds"], (nlohmann::json{{"left", 150}, {"top", 120}, {"width", 260}, {"height", 90}}));
  EXPECT_EQ(saved["resizeX"], true);
  EXPECT_TRUE(saved.contains("geometryStamp"));
  EXPECT_FALSE(saved.contains("objects"));
  EXPECT_FALSE(saved.contains("maximized"));
  // Opened again to keep its geometry, the window is where it was left; otherwise where asked.
  ASSERT_EQ(db->Run("vAgain:=Open form window(\"Plain\";8;100;100;*)\rvPlain:=Open form window(\"Plain\";8;100;100)"), 0);
  EXPECT_EQ(VWindow::FindByNativeWindow(WindowID(db->Number("vAgain"))).GetBounds(), moved);
  EXPECT_EQ(VWindow::FindByNativeWindow(WindowID(db->Number("vPlain"))).GetBounds().GetX(), 100);
  // A document saved for another layout of the form is not applied.
  auto stale = VRefPtr<VFormGeometry>::Adopt(VFormGeometry::LoadFromFile(file, 12345));
  EXPECT_FALSE(stale);
  auto kept = VRefPtr<VFormGeometry>::Adopt(VFormGeometry::LoadFromFile(file, uLONG(saved["geometryStamp"].get<double>())));
  ASSERT_TRUE(kept);
  VRect bounds;
  EXPECT_TRUE(kept->GetBounds(bounds));
  EXPECT_EQ(bounds, moved);
}

TEST_F(InputForms, AnEndedProcessTakesItsWindowsAndItsStackWithIt) {
  const sLONG process = 42;
  taskuser record(false, VString("Ending"), -1, 0);
  record.SetProcessNumber(process);
  WindowID ids[2] = {};
  for (WindowID& id : ids) {
    VWindowStack::Entry entry;
    entry.window = VWindow::Create(EWindowKind::Document, VRect(10, 10, 100, 100), VString("A"));
    VWindowStack::OfProcess(process).Push(entry);
    id = entry.window.GetNativeWindow();
  }
  const WindowID a = ids[0], b = ids[1];
  ASSERT_FALSE(VWindow::FindByNativeWindow(a).IsNull());
  EXPECT_EQ(VWindowStack::OfProcess(process).GetLevel(), 2);
  ReleaseProcessLanguage(&record);
  EXPECT_TRUE(VWindow::FindByNativeWindow(a).IsNull());
  EXPECT_TRUE(VWindow::FindByNativeWindow(b).IsNull());
  // A later process of the same number starts with no window.
  EXPECT_EQ(VWindowStack::OfProcess(process).GetLevel(), 0);
}

TEST_F(InputForms, ASelectionListDrawsItsVisibleRowsAndChoosesAndOpensThem) {
  ASSERT_EQ(db->Run("For ($i;1;1000)\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r"
                    "  Save record([Person])\rEnd for\rAll records([Person])\r"
                    "Set output form([Person];\"List\")\rSet input form([Person];\"Entry\")"),
            0);
  saisierec_list* list = nullptr;
  sLONG loadsWhenShown = 0, loadsAtEnd = 0, capacity = 0;
  double usersAfterShiftClick = 0;
  std::string opened;
  // Row r (from 0) lies from 20 + 20 r to 40 + 20 r.
  auto rowY = [](sLONG row) { return sLONG(30 + 20 * row); };
  actions.push_back([&] {
    list = dynamic_cast<saisierec_list*>(GetWindowFormController(Front()));
    ASSERT_NE(list, nullptr);
    loadsWhenShown = list->GetRowLoadCount();
    capacity = list->GetVisibleRowCapacity();
    server.InjectClick(Front(), 50, rowY(1));
  });
  actions.push_back([&] {
    server.InjectMouseButton(Front(), 50, rowY(4), kWSButtonLeft, true, kWSModShift);
    server.InjectMouseButton(Front(), 50, rowY(4), kWSButtonLeft, false, kWSModShift);
  });
  actions.push_back([&] {
    usersAfterShiftClick = double(db->Table(1)->GetUserSet(true)->CountRecords());
    server.InjectClick(Front(), 50, rowY(2), kWSButtonLeft, 2);
  });
  actions.push_back([&] {
    // The record form shows row 3's person.
    ASSERT_EQ(db->Run("vOpened:=[Person]name"), 0);
    opened = db->Text("vOpened");
    server.InjectKey(kKeyEscape, 0);
  });
  sLONG firstAfterWheel = -1;
  actions.push_back([&] { server.InjectWheel(Front(), 50, rowY(0), 5); });  // three rows a step
  actions.push_back([&] {
    firstAfterWheel = list->GetFirstVisibleRow();
    server.InjectKey(kKeyEnd, 0);  // the last row, brought into view
  });
  actions.push_back([&] {
    server.InjectMouseButton(Front(), 50, rowY(0), kWSButtonLeft, true, 0);
    server.InjectMouseButton(Front(), 50, rowY(0), kWSButtonLeft, false, 0);
  });
  actions.push_back([&] {
    loadsAtEnd = list->GetRowLoadCount();
    server.InjectKey(kKeyEnter, 0);
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rDisplay selection([Person])\rvOK:=OK"), 0);
  // The first drawing: the header, then each visible row as its record is loaded.
  std::string firstDrawing = "5:0 ";
  for (int row = 1; row <= 15; ++row) firstDrawing += "8:" + std::to_string(row) + " ";
  const std::string log = db->Text("vLog");
  EXPECT_EQ(log.substr(0, firstDrawing.size()), firstDrawing);
  // The form hears of the record opened from it and of the return.
  EXPECT_NE(log.find("25:0 "), std::string::npos) << log;
  EXPECT_LT(log.find("25:0 "), log.find("26:0 ")) << log;
  EXPECT_NE(log.find("31:0 "), std::string::npos) << log;
  EXPECT_EQ(capacity, 15);
  // Only the rows that show are loaded to be drawn, not the thousand records.
  EXPECT_GT(loadsWhenShown, 0);
  EXPECT_LE(loadsWhenShown, 3 * capacity);
  EXPECT_LT(loadsAtEnd, 1000 / 4);
  EXPECT_EQ(usersAfterShiftClick, 4);
  EXPECT_EQ(opened, "P3");
  EXPECT_EQ(firstAfterWheel, 15);
  EXPECT_EQ(db->Number("vOK"), 1);
  // Scrolled to the end, the top row is the first of the last screenful: the one chosen.
  VUserSet* chosen = db->Table(1)->GetUserSet(false);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->CountRecords(), 1);
  EXPECT_TRUE(chosen->ContainsRecord(db->Table(1)->GetSelectedRecordNumber(1000 - 15)));
}

TEST_F(InputForms, PagesChangeWithTheirObjectsAndThoseOfEveryPage) {
  std::vector<std::string> shown;
  // The objects shown, the disabled ones marked with a minus.
  auto note = [&] {
    VFormContext* form = GetWindowFormController(Front())->GetFormContext();
    std::string names;
    for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false))
      names += (GetRecordFormObject(r)->IsEnabled() ? "" : "-") + r->name.ToUTF8() + " ";
    shown.push_back(names);
  };
  actions.push_back([&] {
    note();
    server.InjectText("one");
  });
  actions.push_back([&] { server.InjectClick(Front(), 260, 15); });
  actions.push_back([&] {
    note();
    server.InjectText("two");
  });
  actions.push_back([&] { server.InjectClick(Front(), 55, 80); });
  actions.push_back([&] {
    note();
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rvP1:=\"\"\rvP2:=\"\"\rForm dialog(\"Pages\")"), 0);
  EXPECT_EQ(db->Text("vLog"), "1:1 56:2 56:1 ");
  EXPECT_EQ(shown, (std::vector<std::string>{"bNext -bPrevious vP1 ", "-bNext bPrevious vP2 bBack ",
                                             "bNext -bPrevious vP1 "}));
  // Each page's field took the focus as its page showed.
  EXPECT_EQ(db->Text("vP1"), "one");
  EXPECT_EQ(db->Text("vP2"), "two");
}

TEST_F(InputForms, AFormShownWithAStarStaysWhileItsMethodGoesOnAndRunsBesideAModalOne) {
  // The method goes on at once; the form's timer runs when the process waits for its forms.
  ASSERT_EQ(db->Run("Form dialog(\"Tick\";*)\rvOK:=OK\rvSize:=Size of array(aTicks)"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vSize"), 0);
  const WindowID tick = Front();
  ASSERT_NE(tick, 0u);
  ASSERT_NE(GetWindowFormController(tick), nullptr);
  EXPECT_TRUE(GetWindowFormController(tick)->modeless);
  RunFormWindowsLoop();
  EXPECT_TRUE(VWindow::FindByNativeWindow(tick).IsNull());
  ASSERT_EQ(db->Run("vSize:=Size of array(aTicks)"), 0);
  EXPECT_EQ(db->Number("vSize"), 5);
  // While a modal form waits, the other form's timer goes on; it ends on its own, then the modal
  // one is escaped.
  ASSERT_EQ(db->Run("Form dialog(\"Tick\";*)"), 0);
  const WindowID second = Front();
  std::function<void()> waitForTicks = [&] {
    if (VWindow::FindByNativeWindow(second).IsNull()) {
      server.InjectKey(kKeyEscape, 0);
      return;
    }
    clock.AdvanceTicks(5);
    actions.push_back(waitForTicks);
  };
  actions.push_back(waitForTicks);
  ASSERT_EQ(db->Run("Form dialog(\"Plain\")\rvOK:=OK\rvSize:=Size of array(aTicks)"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Number("vSize"), 5);
  EXPECT_TRUE(VWindowMgr::Get()->GetFrontWindow().IsNull());
}

TEST_F(InputForms, ArrayControlsStepOverSeparatorsAndChooseFromTheirMenu) {
  std::vector<std::string> seen;
  sLONG menuItems = 0, menuSeparators = 0;
  std::string groups;
  actions.push_back([&] {
    VFormContext* form = GetWindowFormController(Front())->GetFormContext();
    auto* popup = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(form->FindObjectRecordByName(VString("pChoice"))));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsArrayControlType(popup));
    VString text;
    EXPECT_TRUE(GetArrayItemText(popup, 3, text, nullptr, false));
    seen.push_back(text.ToUTF8());
    EXPECT_FALSE(IsSelectableArrayItem(popup, 2));
    EXPECT_FALSE(GetArrayItemText(popup, 9, text, nullptr, false));
    // From element 1 the next ones are 3 (over the separator) and 4, then nothing further;
    // back from 3 over the separator to 1.
    auto selected = [&] {
      VDataSource_array_ptr array(popup);
      return std::to_string(array->GetSelectedElement());
    };
    SelectNextArrayItem(popup);
    seen.push_back(selected());
    SelectNextArrayItem(popup);
    SelectNextArrayItem(popup);
    seen.push_back(selected());
    SelectPreviousArrayItem(popup);
    SelectPreviousArrayItem(popup);
    seen.push_back(selected());
    VRefPtr<VMenu> menu = VRefPtr<VMenu>::Adopt(NewArrayPopupMenu(popup, nullptr, false, nullptr));
    ASSERT_TRUE(menu);
    menuItems = menu->CountItems();
    for (sLONG i = 0; i < menuItems; ++i) menuSeparators += menu->GetItem(i)->IsSeparator() ? 1 : 0;
    // Radio buttons: rA and rB together, going round; xC alone.
    VObjectRecord* list = form->GetCurrentObjects();
    VObjectRecord* rA = form->FindObjectRecordByName(VString("rA"));
    VObjectRecord* rB = form->FindObjectRecordByName(VString("rB"));
    VObjectRecord* xC = form->FindObjectRecordByName(VString("xC"));
    groups += FindRadioButtonInGroup(rB, list, false) == rA ? "rB>rA " : "? ";
    groups += FindRadioButtonInGroup(rA, list, true) == rB ? "rA<rB " : "? ";
    groups += FindRadioButtonInGroup(xC, list, false) == nullptr ? "xC alone" : "?";
    // The menu under the control: down to "One", down over the separator to "Three", chosen.
    server.InjectClick(Front(), 50, 20);
  });
  actions.push_back([&] { server.InjectKey(kKeyDown, 0); });
  actions.push_back([&] { server.InjectKey(kKeyDown, 0); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, 0); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Text array(aChoices;4)\raChoices{1}:=\"One\"\raChoices{2}:=\"-\"\raChoices{3}:=\"Three\"\r"
                    "aChoices{4}:=\"Four\"\raChoices:=1\rvLog:=\"\"\rForm dialog(\"Choices\")"),
            0);
  ASSERT_EQ(db->Run("vChosen:=aChoices"), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Three", "3", "4", "1"}));
  EXPECT_EQ(menuItems, 4);
  EXPECT_EQ(menuSeparators, 1);
  EXPECT_EQ(groups, "rB>rA rA<rB xC alone");
  EXPECT_EQ(db->Number("vChosen"), 3);
  EXPECT_EQ(db->Text("vLog"), "4 4 ");  // the choice, then Escape (the form hears it as a click)
}

TEST(PictureCells, CellsShareThePictureAndTheLastPixelGoesToEach) {
  VRect cell;
  // 101 pixels in 4 columns: the division is made on 100, each cell one wider.
  ASSERT_TRUE(GetPictureCellRect(1, VRect(0, 0, 101, 50), cell, 4, 2, 0, 0));
  EXPECT_EQ(cell, VRect(0, 0, 26, 25));
  ASSERT_TRUE(GetPictureCellRect(6, VRect(0, 0, 101, 50), cell, 4, 2, 0, 0));
  EXPECT_EQ(cell, VRect(25, 25, 26, 25));
  // Gaps between cells.
  ASSERT_TRUE(GetPictureCellRect(2, VRect(10, 10, 40, 20), cell, 2, 1, 4, 0));
  EXPECT_EQ(cell, VRect(34, 10, 20, 20));
  EXPECT_FALSE(GetPictureCellRect(0, VRect(0, 0, 100, 50), cell, 4, 2, 0, 0));
  EXPECT_FALSE(GetPictureCellRect(9, VRect(0, 0, 100, 50), cell, 4, 2, 0, 0));
  const VRect grid(0, 0, 100, 50);
  EXPECT_EQ(FindPictureCellAt(VPoint(1, 1), grid, 4, 2, 0), 1);
  EXPECT_EQ(FindPictureCellAt(VPoint(30, 10), grid, 4, 2, 0), 2);
  EXPECT_EQ(FindPictureCellAt(VPoint(10, 30), grid, 4, 2, 0), 5);
  EXPECT_EQ(FindPictureCellAt(VPoint(99, 49), grid, 4, 2, 0), 8);
  EXPECT_EQ(FindPictureCellAt(VPoint(120, 10), grid, 4, 2, 0), 0);
}

namespace {

// A menu bar of titled menus, each item with its method and standard action; its reference (the
// manager keeps the bar until it is released).
struct MenuEntry {
  const char* title;
  const char* method;
  sLONG action;
};
VString MakeBar(const std::vector<std::pair<const char*, std::vector<MenuEntry>>>& menus) {
  VTreeMenu* bar = new VTreeMenu(nullptr);
  for (const auto& [title, entries] : menus) {
    VTreeMenuItem* item = bar->NewMenuItemWithText(VString(title), 0, true);
    VTreeMenu* menu = new VTreeMenu(nullptr);
    for (const MenuEntry& e : entries) {
      VTreeMenuItem* added = menu->NewMenuItemWithText(VString(e.title), 0, true);
      added->SetMethodName(VString(e.method));
      added->SetStandardAction(e.action);
      added->Release();
    }
    item->SetSubMenu(menu);
    menu->Release();
    item->Release();
  }
  GetTreeMenuManager()->KeepMenu(bar);
  VString reference = bar->GetReference();
  bar->Release();
  return reference;
}

}  // namespace

TEST_F(InputForms, AFormsMenuBarShowsWhileItsWindowIsInFrontAndItsItemsRunInTheForm) {
  const VString formBar = MakeBar({{"File", {{"Save", "DoSave", 0}, {"Note", "", 0}, {"Done", "", 2}}}});
  const VString mainBar = MakeBar(
      {{"Main", {{"Run", "DoMain", 0}, {"Quiet", "DoMain", 2}, {"Copy", "DoMain", 19}, {"Paste", "DoMain", 20}}}});
  SetFormMenuBarSource([&](VQzDatabase*, sLONG number) { return number == 2 ? formBar : VString(); });
  // The method runs outside the scheduler: its bars are the first process's.
  const sLONG process = CurrentProcessNumber() > 0 ? CurrentProcessNumber() : 1;
  ASSERT_TRUE(GetTreeMenuManager()->SetMenuBar(mainBar, 1, process));
  // Presses the menu's title in the front window's bar, then the item in the menu that opens.
  auto choose = [this](const char* menu, const char* item) {
    actions.push_back([this, menu] {
      VMenuBar* bar = VMenuBar::FindInWindow(VWindowMgr::Get()->GetFrontWindow());
      ASSERT_NE(bar, nullptr);
      const sLONG index = bar->FindMenuByTitle(VString(menu));
      ASSERT_GE(index, 0) << menu;
      const VPoint p = bar->GetTitleBounds(index).GetCenter();
      server.InjectClick(Front(), sLONG(p.GetX()), sLONG(p.GetY()));
    });
    actions.push_back([this, item] {
      VMenuTracker* tracker = VMenuTracker::GetCurrent();
      ASSERT_NE(tracker, nullptr);
      const sLONG index = tracker->GetMenu(0)->FindItemByTitle(VString(item));
      const VRect r = tracker->GetItemBounds(0, index);
      server.InjectClick(tracker->GetWindow(0).GetNativeWindow(), sLONG(r.GetX() + 5), sLONG(r.GetY() + r.GetHeight() / 2));
    });
  };
  struct Case {
    const char* script;  // the form as an input form or as a dialog
    const char* menu;
    const char* item;
    std::string log;  // after the load event
    double ok;
    bool enter;        // Enter accepts the form after the choice
    const char* text;  // the entry then
  };
  const char* input = "Set input form([Person];\"Menus\")\rAdd record([Person])";
  const char* dialog = "Form dialog(\"Menus\")";
  const Case cases[] = {
      // The form's own items: the method first, with the menu event, then the form.
      {input, "File", "Save", "save:18 form:18 ", 0, false, ""},
      {input, "File", "Note", "form:18 ", 0, false, ""},
      // A standard action runs, then the form hears of the choice.
      {input, "File", "Done", "form:18 ", 1, false, ""},
      // The process's bar while the form names one of its own: the form hears of the choice and
      // the item's method and action do not run, unless its action is one the form keeps; an item
      // with a method runs the method instead of its action.
      {input, "Main", "Run", "form:18 ", 0, false, ""},
      {input, "Main", "Quiet", "form:18 ", 0, false, ""},
      {input, "Main", "Copy", "main form:18 ", 0, false, ""},
      {input, "Main", "Paste", "main form:18 ", 1, true, ""},
      // Over a dialog the form hears of every choice, no item's method runs, and of the actions
      // only the edit actions do.
      {dialog, "File", "Save", "form:18 ", 0, false, ""},
      {dialog, "File", "Done", "form:18 ", 0, false, ""},
      {dialog, "Main", "Run", "form:18 ", 0, false, ""},
      {dialog, "Main", "Copy", "form:18 ", 0, false, ""},
      {dialog, "Main", "Paste", "form:18 ", 1, true, "pasted"},
  };
  for (const Case& c : cases) {
    std::string titles, bars;
    sLONG objectTop = -1;
    actions.push_back([&] {
      VMenuBar* bar = VMenuBar::FindInWindow(VWindowMgr::Get()->GetFrontWindow());
      for (sLONG i = 0; bar && i < bar->CountMenus(); ++i) titles += bar->GetMenu(i)->GetTitle().ToUTF8() + " ";
      VProcessMenuBars* installed = GetTreeMenuManager()->GetProcessMenuBars(process);
      bars = std::to_string(installed->second.GetBarNumber());
      VFormContext* form = GetWindowFormController(Front())->GetFormContext();
      VRect bounds;
      GetRecordFormObject(form->FindObjectRecordByName(VString("vText")))->GetWindowBounds(bounds);
      objectTop = sLONG(bounds.GetY());
    });
    choose(c.menu, c.item);
    if (c.enter) actions.push_back([this] { server.InjectKey(kKeyEnter, 0); });
    actions.push_back([this] { present = false; });
    ASSERT_EQ(db->Run(std::string("vLog:=\"\"\rvText:=\"\"\rSet text to clipboard(\"pasted\")\r") + c.script +
                      "\rvOK:=OK"),
              0)
        << c.item;
    present = true;
    actions.clear();
    const std::string what = std::string(c.script == dialog ? "dialog " : "input ") + c.item;
    EXPECT_EQ(db->Text("vLog"), "form:1 " + c.log) << what;
    EXPECT_EQ(db->Number("vOK"), c.ok) << what;
    if (c.enter) {
      EXPECT_EQ(db->Text("vText"), c.text) << what;
    }
    // The process's bar and the form's, the form's objects below them.
    EXPECT_EQ(titles, "Main File ");
    EXPECT_EQ(bars, "2");
    EXPECT_EQ(objectTop, sLONG(VMenuBar::kHeight) + 10);
    // Once the form has gone, so has its bar.
    EXPECT_EQ(GetTreeMenuManager()->GetProcessMenuBars(process)->second.GetBarNumber(), 0) << c.item;
  }
  EXPECT_EQ(GetLastMenuChoice(process).menuCommand, 0);
  GetTreeMenuManager()->ForgetProcess(process);
  GetTreeMenuManager()->ReleaseMenu(formBar);
  GetTreeMenuManager()->ReleaseMenu(mainBar);
  SetFormMenuBarSource(nullptr);
}

// A choice of the application's bar ('qzmn') while a form without a bar of its own runs is the
// form's: an input form runs the item's method with the menu event; a dialog hears of the choice,
// runs no method and, of the actions, only the edit actions.
TEST_F(InputForms, AChoiceOfTheApplicationsBarIsTheRunningFormsAndOverADialogRunsNoMethod) {
  const VString mainBar = MakeBar(
      {{"Main", {{"Run", "DoMain", 0}, {"Quiet", "DoMain", 2}, {"Paste", "DoMain", 20}, {"Done", "", 2}}}});
  const sLONG process = CurrentProcessNumber() > 0 ? CurrentProcessNumber() : 1;
  ASSERT_TRUE(GetTreeMenuManager()->SetMenuBar(mainBar, 1, process));
  struct Case {
    const char* script;  // the form as an input form or as a dialog
    sLONG item;          // of the bar's first menu
    std::string log;     // after the load event
    double ok;
    bool enter;          // Enter accepts the form after the choice
    const char* text;    // the entry then
  };
  const char* input = "Set input form([Person];\"Unbarred\")\rAdd record([Person])";
  const char* dialog = "Form dialog(\"Unbarred\")";
  const Case cases[] = {
      {input, 1, "main form:18 ", 0, false, ""},
      {input, 2, "main form:18 ", 0, false, ""},
      {input, 3, "main form:18 ", 1, true, ""},
      {input, 4, "form:18 ", 1, false, ""},
      {dialog, 1, "form:18 ", 0, false, ""},
      {dialog, 2, "form:18 ", 0, false, ""},
      {dialog, 3, "form:18 ", 1, true, "pasted"},
      {dialog, 4, "form:18 ", 0, false, ""},
  };
  for (const Case& c : cases) {
    bool taken = false;
    actions.push_back([&] {
      taken = GetWindowFormController(Front())->HandleCommandEvent(kApplicationBarChoice, MakeMenuChoice(1, c.item), 0);
    });
    if (c.enter) actions.push_back([this] { server.InjectKey(kKeyEnter, 0); });
    actions.push_back([this] { present = false; });
    ASSERT_EQ(db->Run(std::string("vLog:=\"\"\rvText:=\"\"\rSet text to clipboard(\"pasted\")\r") + c.script +
                      "\rvOK:=OK"),
              0);
    present = true;
    actions.clear();
    const std::string what = std::string(c.script == dialog ? "dialog " : "input ") + std::to_string(c.item);
    EXPECT_EQ(taken, c.script == input || c.item == 3) << what;
    EXPECT_EQ(db->Text("vLog"), "form:1 " + c.log) << what;
    EXPECT_EQ(db->Number("vOK"), c.ok) << what;
    EXPECT_EQ(db->Text("vText"), c.text) << what;
  }
  GetTreeMenuManager()->ForgetProcess(process);
  GetTreeMenuManager()->ReleaseMenu(mainBar);
}

// A posted choice names its item: taken after the process's bar changed, it runs nothing, even
// where the new bar has another item at the same place.
TEST_F(InputForms, APostedChoiceOfABarChangedMeanwhileRunsNothing) {
  const VString firstBar = MakeBar({{"Main", {{"Run", "DoMain", 0}}}});
  const VString secondBar = MakeBar({{"Main", {{"Run", "DoSave", 0}}}});
  const sLONG process = CurrentProcessNumber() > 0 ? CurrentProcessNumber() : 1;
  VTreeMenuManager* manager = GetTreeMenuManager();
  const auto install = [&](const VString& bar) {
    ASSERT_TRUE(manager->SetMenuBar(bar, 1, process));
    manager->RefreshShownBars(process);
  };
  // The first item of the bar shown (a copy of the installed one), as the user chooses it.
  const auto shownItem = [&] {
    VTreeMenu* shown = manager->GetProcessMenuBars(process)->mainShown.GetMenu();
    return shown->GetMenuItemAt(1)->GetSubMenu()->GetMenuItemAt(1)->GetReference();
  };
  struct Case {
    const VString* chosenIn;  // the bar shown when the item was chosen
    const VString* takenIn;   // the bar shown when the form takes the choice
    std::string log;          // after the load event
  };
  const Case cases[] = {
      {&firstBar, &firstBar, "main form:18 "},
      {&firstBar, &secondBar, ""},
      {&secondBar, &secondBar, "save:18 form:18 "},
  };
  for (const Case& c : cases) {
    install(*c.chosenIn);
    const sLONG reference = shownItem();
    ASSERT_EQ(FindMenuCommand(process, reference), MakeMenuChoice(1, 1));
    bool taken = false;
    actions.push_back([&] {
      if (c.takenIn != c.chosenIn) install(*c.takenIn);
      taken = GetWindowFormController(Front())->HandleCommandEvent(kApplicationBarChoice, MakeMenuChoice(1, 1),
                                                                   reference);
    });
    actions.push_back([this] { present = false; });
    ASSERT_EQ(db->Run("vLog:=\"\"\rSet input form([Person];\"Unbarred\")\rAdd record([Person])"), 0);
    present = true;
    actions.clear();
    EXPECT_TRUE(taken) << c.log;
    EXPECT_EQ(db->Text("vLog"), "form:1 " + c.log);
  }
  manager->ForgetProcess(process);
  manager->ReleaseMenu(firstBar);
  manager->ReleaseMenu(secondBar);
}

// A form's menu event sees the chosen item as a choice outside any form does: Selected menu item
// parameter gives the item's parameter and Menu selected names the menu that holds it, for the
// form's own bar, the application bar's choice by number and a posted choice of a submenu item.
TEST_F(InputForms, AFormsMenuEventSeesTheChosenItemsParameterAndMenu) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  // A bar of one menu; each item's method ("" for none) and parameter, a submenu for "Sub". The
  // references of the bar, its menu and the submenu.
  struct Built {
    VString bar, menu, sub;
  };
  const auto makeBar = [&](const char* title, std::vector<std::array<const char*, 3>> entries) {
    Built built;
    auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
    auto head = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemWithText(VString(title), 0, true));
    auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
    for (const auto& [text, method, parameter] : entries) {
      VTreeMenu* into = menu.Get();
      VRefPtr<VTreeMenu> sub;
      if (std::string(text) == "Deep") {
        auto holder = VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString("Sub"), 0, true));
        sub = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
        holder->SetSubMenu(sub.Get());
        into = sub.Get();
        built.sub = sub->GetReference();
      }
      auto item = VRefPtr<VTreeMenuItem>::Adopt(into->NewMenuItemWithText(VString(text), 0, true));
      item->SetMethodName(VString(method));
      item->SetItemRef(VString(parameter));
    }
    head->SetSubMenu(menu.Get());
    manager->KeepMenu(bar.Get());
    built.bar = bar->GetReference();
    built.menu = menu->GetReference();
    return built;
  };
  const Built form = makeBar("File", {{"Save", "DoParam", "f1"}});
  const Built main = makeBar("Main", {{"Run", "DoParam", "p1"}, {"Plain", "", "p2"}, {"Deep", "DoParam", "p3"}});
  const VString& formBar = form.bar;
  const VString& mainBar = main.bar;
  SetFormMenuBarSource([&](VQzDatabase*, sLONG number) { return number == 2 ? formBar : VString(); });
  const sLONG process = CurrentProcessNumber() > 0 ? CurrentProcessNumber() : 1;
  ASSERT_TRUE(manager->SetMenuBar(mainBar, 1, process));
  manager->RefreshShownBars(process);
  // Main > Sub > Deep as the shown bar holds it (a posted choice names it by reference).
  VTreeMenu* shown = manager->GetProcessMenuBars(process)->mainShown.GetMenu();
  const sLONG deep = shown->GetMenuItemAt(1)->GetSubMenu()->GetMenuItemAt(3)->GetSubMenu()->GetMenuItemAt(1)->GetReference();
  // The menus the program built, whichever way the choice came (not the shown copies).
  const std::string fileMenu = "<" + form.menu.ToUTF8() + ">", mainMenu = "<" + main.menu.ToUTF8() + ">",
                    subMenu = "<" + main.sub.ToUTF8() + ">";
  enum How { kOwnBar, kByNumber, kPosted };
  struct Case {
    const char* form;
    bool dialog;
    How how;
    sLONG item;       // of the bar's first menu, for a choice by number
    std::string log;  // after the load event
  };
  const Case cases[] = {
      {"Heard", false, kOwnBar, 1, "param:f1 18=f1" + fileMenu + " "},
      {"HeardPlain", false, kByNumber, 1, "param:p1 18=p1" + mainMenu + " "},
      {"HeardPlain", false, kByNumber, 2, "18=p2" + mainMenu + " "},
      {"HeardPlain", false, kPosted, 0, "param:p3 18=p3" + subMenu + " "},
      // Over a dialog no item's method runs, but the form hears the same.
      {"Heard", true, kOwnBar, 1, "18=f1" + fileMenu + " "},
      {"HeardPlain", true, kPosted, 0, "18=p3" + subMenu + " "},
  };
  for (const Case& c : cases) {
    actions.push_back([&] {
      saisierec* form = GetWindowFormController(Front());
      ASSERT_NE(form, nullptr);
      if (c.how == kOwnBar) form->HandleFormMenuChoice(MakeMenuChoice(kSecondBarMenus + 1, c.item), true);
      if (c.how == kByNumber) form->HandleCommandEvent(kApplicationBarChoice, MakeMenuChoice(1, c.item), 0);
      if (c.how == kPosted) form->HandleCommandEvent(kApplicationBarChoice, FindMenuCommand(process, deep), deep);
    });
    actions.push_back([this] { present = false; });
    const std::string run = c.dialog ? std::string("Form dialog(\"") + c.form + "\")"
                                     : std::string("Set input form([Person];\"") + c.form + "\")\rAdd record([Person])";
    ASSERT_EQ(db->Run("vLog:=\"\"\r" + run), 0);
    present = true;
    actions.clear();
    EXPECT_EQ(db->Text("vLog"), "1= " + c.log) << c.form << " " << c.dialog << " " << c.how;
  }
  // Once the form has heard of it, the choice before comes back.
  EXPECT_EQ(GetLastMenuChoice(process).menuCommand, 0);
  EXPECT_EQ(GetLastMenuChoice(process).parameter.ToUTF8(), "");
  manager->ForgetProcess(process);
  manager->ReleaseMenu(formBar);
  manager->ReleaseMenu(mainBar);
  SetFormMenuBarSource(nullptr);
}

// A choice of the bar taken with no form open runs its item's method in the process that took
// it: a method run outside the scheduler (process 0) chooses in the first process's bars, as its
// forms do, and the method reads the choice it runs for.
TEST_F(InputForms, AChoiceOutsideAnyFormRunsItsItemInTheProcessThatTookIt) {
  VTreeMenuManager* manager = GetTreeMenuManager();
  auto bar = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
  auto head = VRefPtr<VTreeMenuItem>::Adopt(bar->NewMenuItemWithText(VString("Main"), 0, true));
  auto menu = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
  auto holder = VRefPtr<VTreeMenuItem>::Adopt(menu->NewMenuItemWithText(VString("Sub"), 0, true));
  auto sub = VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(nullptr));
  holder->SetSubMenu(sub.Get());
  const auto add = [](VTreeMenu& into, const char* text, const char* method, const char* parameter, bool enabled) {
    auto item = VRefPtr<VTreeMenuItem>::Adopt(into.NewMenuItemWithText(VString(text), 0, true));
    item->SetMethodName(VString(method));
    item->SetItemRef(VString(parameter));
    item->SetEnabled(enabled);
  };
  add(*menu, "Run", "DoWhere", "p1", true);
  add(*menu, "Off", "DoWhere", "p2", false);
  add(*sub, "Deep", "DoWhere", "p3", true);
  head->SetSubMenu(menu.Get());
  manager->KeepMenu(bar.Get());
  const VString barRef = bar->GetReference();
  const sLONG process = CurrentProcessNumber() > 0 ? CurrentProcessNumber() : 1;
  ASSERT_TRUE(manager->SetMenuBar(barRef, 1, process));
  manager->RefreshShownBars(process);
  // The items as the shown bar holds them (a posted choice names its item by reference).
  VTreeMenu* shownMenu = manager->GetProcessMenuBars(process)->mainShown.GetMenu()->GetMenuItemAt(1)->GetSubMenu();
  const sLONG run = shownMenu->GetMenuItemAt(2)->GetReference();
  const sLONG off = shownMenu->GetMenuItemAt(3)->GetReference();
  const sLONG deep = shownMenu->GetMenuItemAt(1)->GetSubMenu()->GetMenuItemAt(1)->GetReference();
  ASSERT_EQ(db->Run("vHere:=Current process"), 0);
  const std::string here = std::to_string(sLONG(db->Number("vHere")));
  struct Case {
    sLONG reference;
    std::string log;  // Current process, the item's parameter, Menu selected
    const char* parameter;  // recorded as the last choice
  };
  const Case cases[] = {
      {run, here + ":p1:" + std::to_string(MakeMenuChoice(1, 2)) + " ", "p1"},
      {deep, here + ":p3:" + std::to_string(MakeMenuChoice(1, 1)) + " ", "p3"},
      // A disabled item is recorded as chosen but runs nothing; an item no bar holds is no choice.
      {off, "", "p2"},
      {-5, "", "p2"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(db->Run("vLog:=\"\""), 0);
    const sLONG command = c.reference > 0 ? FindMenuCommand(process, c.reference) : MakeMenuChoice(1, 9);
    auto posted = VRefPtr<VQzCommand>::Adopt(new VQzCommand(kApplicationBarChoice, command, c.reference, 0));
    auto event = VRefPtr<VQzEvent>::Adopt(new VQzEvent(posted.Get()));
    EXPECT_TRUE(HandleMenuChoiceEvent(event.Get())) << c.reference;
    EXPECT_EQ(db->Text("vLog"), c.log) << c.reference;
    EXPECT_EQ(GetLastMenuChoice(CurrentProcessNumber()).parameter.ToUTF8(), c.parameter) << c.reference;
  }
  SetLastMenuChoice(process, QzMenuChoice());
  manager->ForgetProcess(process);
  manager->ReleaseMenu(barRef);
}

TEST_F(InputForms, AMenuItemOfAnAccessGroupRunsOnlyForItsMembers) {
  VSecurityManager* security = db->Database()->GetSecurityManager();
  ASSERT_NE(security, nullptr);
  const sLONG staff = security->CreateGroup(false, VString("Staff"));
  const sLONG ada = security->CreateUser(false, VString("Ada"));
  ASSERT_GT(staff, 0);
  ASSERT_GT(ada, 0);
  const sLONG before = security->GetCurrentUserID();
  ASSERT_TRUE(security->SetProcessUser(ada));
  VTreeMenu* bar = new VTreeMenu(nullptr);
  VTreeMenuItem* title = bar->NewMenuItemWithText(VString("File"), 0, true);
  VTreeMenu* menu = new VTreeMenu(nullptr);
  VTreeMenuItem* secret = menu->NewMenuItemWithText(VString("Save"), 0, true);
  secret->SetMethodName(VString("DoSave"));
  secret->SetAccessGroup(staff);
  secret->Release();
  title->SetSubMenu(menu);
  menu->Release();
  title->Release();
  GetTreeMenuManager()->KeepMenu(bar);
  const VString reference = bar->GetReference();
  bar->Release();
  SetFormMenuBarSource([&](VQzDatabase*, sLONG number) { return number == 2 ? reference : VString(); });
  const sLONG process = CurrentProcessNumber() > 0 ? CurrentProcessNumber() : 1;
  for (bool member : {false, true}) {
    if (member) security->AddUserToGroups(ada, {staff});
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installer(&responder);
    actions.push_back([] { GetWindowFormController(Front())->HandleFormMenuChoice(MakeMenuChoice(kSecondBarMenus + 1, 1), true); });
    actions.push_back([this] { present = false; });
    ASSERT_EQ(db->Run("vLog:=\"\"\rSet input form([Person];\"Menus\")\rAdd record([Person])"), 0);
    present = true;
    actions.clear();
    // Outside the group nothing runs, not even the form's menu event, and the alert says why.
    EXPECT_EQ(db->Text("vLog"), member ? "form:1 save:18 form:18 " : "form:1 ") << member;
    bool alerted = false;
    for (const QzDialogRequest& request : responder.GetRequests()) alerted |= request.form == "attention";
    EXPECT_EQ(alerted, !member);
  }
  security->SetProcessUser(before);
  GetTreeMenuManager()->ForgetProcess(process);
  GetTreeMenuManager()->ReleaseMenu(reference);
  SetFormMenuBarSource(nullptr);
}

TEST_F(InputForms, AFieldTheFormMarksMandatoryRefusesTheAcceptWhileEmptyAndNamesIt) {
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  std::string stillOpen;
  actions.push_back([&] {
    stillOpen = GetWindowFormController(Front()) ? "open" : "gone";
    server.InjectText("Ada");
  });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([this] { present = false; });
  ASSERT_EQ(db->Run("Set input form([Person];\"Strict\")\rAdd record([Person])\rvOK:=OK\rvCount:=Records in table([Person])"),
            0);
  EXPECT_EQ(stillOpen, "open");
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vCount"), 1);
  ASSERT_EQ(db->Responder().GetRequests().size(), 1u);
  const std::string message = db->Responder().GetRequests()[0].Text("mess0").ToUTF8();
  EXPECT_NE(message.find("name"), std::string::npos) << message;
  EXPECT_NE(message.find("[Person]"), std::string::npos) << message;
}

TEST_F(InputForms, TheRecordHasChangesOnceTypedIntoUntilItsMarksAreCleared) {
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"Ada\"\rSave record([Person])\r"
                    "All records([Person])\rFirst record([Person])"),
            0);
  std::vector<bool> seen;
  actions.push_back([&] {
    seen.push_back(GetWindowFormController(Front())->HasRecordChanges());
    server.InjectText("Grace");
    server.InjectKey(kKeyTab, 0);
  });
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    seen.push_back(controller->HasRecordChanges());
    controller->ClearChangedFieldMarks(nullptr);
    seen.push_back(controller->HasRecordChanges());
    server.InjectKey(kKeyEnter, 0);
  });
  ASSERT_EQ(db->Run("Modify record([Person])\rvOK:=OK\rvName:=[Person]name"), 0);
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  // What the record saves is not a mark: the name typed is kept.
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vName"), "Grace");
}

TEST_F(InputForms, TheProcessMenusFollowTheRecordMovesTheFormAllows) {
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"Ada\"\rSave record([Person])\r"
                    "Create record([Person])\r[Person]name:=\"Bruno\"\rSave record([Person])\r"
                    "All records([Person])\rFirst record([Person])"),
            0);
  const VString mainBar = MakeBar({{"Records", {{"Next", "", 3}, {"Previous", "", 4}}}});
  const sLONG process = CurrentProcessNumber() > 0 ? CurrentProcessNumber() : 1;
  ASSERT_TRUE(GetTreeMenuManager()->SetMenuBar(mainBar, 1, process));
  auto states = [&] {
    VTreeMenu* menu = GetTreeMenuManager()->GetProcessMenuBars(process)->main.GetMenu()->GetMenuItemAt(1)->GetSubMenu();
    return std::string(menu->GetMenuItemAt(1)->IsEnabled() ? "next" : "-") + " " +
           (menu->GetMenuItemAt(2)->IsEnabled() ? "previous" : "-");
  };
  std::vector<std::string> seen;
  for (const char* position : {"First record([Person])", "Last record([Person])"}) {
    actions.push_back([&] {
      seen.push_back(states());
      server.InjectKey(kKeyEscape, 0);
    });
    ASSERT_EQ(db->Run(std::string(position) + "\rModify record([Person])"), 0);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"next -", "- previous"}));
  GetTreeMenuManager()->ForgetProcess(process);
  GetTreeMenuManager()->ReleaseMenu(mainBar);
}

namespace {
std::vector<sLONG> gHelpAsked;
bool NoteHelp(VQzDatabase*, sLONG reference) {
  gHelpAsked.push_back(reference);
  return true;
}
}  // namespace

TEST_F(InputForms, F1AsksTheApplicationForTheFormsHelpOutsideDialogs) {
  gHelpAsked.clear();
  SetFormHelpHandler(NoteHelp);
  actions.push_back([&] { server.InjectKey(kKeyF1, 0); });
  actions.push_back([&] {
    server.InjectKey(kKeyHelp, 0);
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Add record([Person])"), 0);
  EXPECT_EQ(gHelpAsked.size(), 2u);
  // A dialog's F1 is a key like others.
  gHelpAsked.clear();
  actions.push_back([&] {
    server.InjectKey(kKeyF1, 0);
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Plain\")"), 0);
  EXPECT_TRUE(gHelpAsked.empty());
  SetFormHelpHandler(nullptr);
}

TEST_F(InputForms, AButtonFittedToALongerTitleGrowsToTheLeftByItsText) {
  sLONG moved = -1, widthAfter = 0, rightAfter = 0, again = -1;
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    moved = FitControlToTitle(*controller, VString("bOK"), VString("Keep these notes for later"), 0);
    const LegacyRect r = GetRecordFormObject(controller->GetFormContext()->FindObjectRecordByName(VString("bOK")))
                             ->GetDefinitionRect();
    widthAfter = r.right - r.left;
    rightAfter = r.right;
    // Wide enough already: nothing moves.
    again = FitControlToTitle(*controller, VString("bOK"), VString(), 0);
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Notes\")"), 0);
  EXPECT_LT(moved, 0);
  EXPECT_EQ(widthAfter, 80 - moved);
  EXPECT_EQ(rightAfter, 200);
  EXPECT_EQ(again, 0);
}

TEST_F(InputForms, TheShownPagesObjectsAreAttachedAndTheWindowIsActivatedOnlyWhenAsked) {
  std::vector<std::string> attached;
  auto note = [&] {
    saisierec* controller = GetWindowFormController(Front());
    VFormContext* form = controller->GetFormContext();
    std::string names;
    for (VObjectRecord* r = form->GetCurrentObjects(); r; r = form->GetNextRecord(r, false))
      if (controller->IsObjectAttached(r)) names += r->name.ToUTF8() + " ";
    attached.push_back(names + "fields:" + std::to_string(controller->GetFieldObjects().size()));
  };
  std::string seen;
  // The person's entry form: its one field is counted.
  actions.push_back([&] {
    note();
    saisierec* controller = GetWindowFormController(Front());
    VWindow form = VWindowMgr::Get()->GetFrontWindow();
    // Another window in front is the active one: the form's window stays behind it.
    VWindow other = VWindow::Create(EWindowKind::Document, VRect(300, 300, 100, 100), VString("Other"));
    other.Show();
    controller->ActivateIfNoneActive();
    seen += VWindowMgr::Get()->GetFrontWindow() == other ? "other " : "? ";
    // Mode 2 only lets it take the keyboard; 1 brings it forward.
    const sLONG keyboardOnly = controller->SelectWindow(2);
    seen += std::to_string(keyboardOnly) + (VWindowMgr::Get()->GetFrontWindow() == other ? " " : "? ");
    const sLONG forward = controller->SelectWindow(1);
    seen += std::to_string(forward) + (VWindowMgr::Get()->GetFrontWindow() == form ? " " : "? ");
    other.Close();
    // A pop-up in front is never the active window.
    VWindow tip = VWindow::Create(EWindowKind::Popup, VRect(0, 0, 50, 20), VString("Tip"));
    tip.Show();
    controller->ActivateIfNoneActive();
    seen += VWindowMgr::Get()->GetFrontWindow() == form ? "form " : "? ";
    tip.Close();
    // A modal form whose window lost its close box.
    seen += controller->HasCloseBox() && !AnyModalWindowWithoutCloseBox() ? "box " : "? ";
    controller->closeBox = false;
    controller->modal = true;
    seen += !controller->HasCloseBox() && AnyModalWindowWithoutCloseBox() ? "none " : "? ";
    controller->closeBox = true;
    controller->modal = false;
    // Back to design only when the application runs from there.
    controller->ReturnToDesign();
    seen += ApplicationQuitFlag ? "quit " : "stay ";
    SetTestApplicationMode(true);
    controller->ReturnToDesign();
    seen += ApplicationQuitFlag ? "quit" : "stay";
    SetTestApplicationMode(false);
    ApplicationQuitFlag = false;
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Add record([Person])"), 0);
  EXPECT_EQ(seen, "other 2 1 form box none stay quit");
  // Each page's objects are attached while it shows, with those of every page.
  actions.push_back([&] {
    note();
    server.InjectClick(Front(), 260, 15);
  });
  actions.push_back([&] {
    note();
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Pages\")"), 0);
  EXPECT_EQ(attached, (std::vector<std::string>{"fName fields:1", "bNext bPrevious vP1 fields:0",
                                                "bNext bPrevious vP2 bBack fields:0"}));
}

TEST_F(InputForms, ADialogRecordReportsEachHitByItsVariableUntilItsEntryEnds) {
  DialQzRec* record = NewDialogRecord(db->Database(), db->LanguageContext());
  // Its variables can be set before it shows.
  SetDialogText(record, VString("vLog"), VString(""));
  SetDialogText(record, VString("vFirst"), VString("Ada"));
  SetDialogLong(record, VString("vRejectOnce"), 0);
  EXPECT_EQ(GetDialogText(record, VString("vFirst")).ToUTF8(), "Ada");
  EXPECT_EQ(GetDialogLong(record, VString("vRejectOnce")), 0);
  EXPECT_TRUE(record->ended);
  // A form the database does not have leaves the record as it was.
  EXPECT_EQ(OpenDialogByName(VString("Nothing"), 1, record), record);
  EXPECT_TRUE(record->ended);
  ASSERT_EQ(OpenDialogByName(VString("Order"), 1, record), record);
  ASSERT_FALSE(record->ended);
  EXPECT_EQ(GetWindowDialogRecord(VWindowMgr::Get()->GetFrontWindow()), record);
  RegisterDialogRecord(record, nullptr);
  EXPECT_EQ(FindDialogRecordByWindow(record->GetWindow()), record);

  // A text typed into the first field and left with Tab, the button, a resize, then Enter.
  actions.push_back([&] { server.InjectText("Grace"); });
  actions.push_back([&] { server.InjectKey(kKeyTab, 0); });
  actions.push_back([&] { server.InjectClick(Front(), 60, 90); });
  actions.push_back([&] {
    VWindow window = VWindowMgr::Get()->GetFrontWindow();
    VRect bounds = window.GetBounds();
    bounds.SetWidth(bounds.GetWidth() + 40);
    window.SetBounds(bounds);
  });
  // Enter would press the focused button: the focus goes round to the first field first.
  actions.push_back([&] { server.InjectKey(kKeyTab, 0); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { present = false; });  // a script that runs out cancels
  std::vector<std::string> hits;
  bool finished = false, cancelled = true;
  for (int pass = 0; pass < 10 && !finished; ++pass) {
    VString hit;
    finished = ModalDialog(record, hit, &cancelled);
    hits.push_back(hit.ToUTF8());
  }
  EXPECT_TRUE(finished);
  EXPECT_FALSE(cancelled);
  // The changed variable, the button's click, the resize, then the end (code 4 of Enter is the
  // form's own, with no object).
  EXPECT_EQ(hits, (std::vector<std::string>{"vFirst", "bGo", "+++", ""}));
  const std::string typed = GetDialogText(record, VString("vFirst")).ToUTF8();
  EXPECT_EQ(typed.substr(typed.size() - 5), "Grace") << typed;
  EndDialog(record);
  EXPECT_TRUE(record->ended);
  EXPECT_FALSE(IsDialogRecordRegistered(record));
  EndDialog(record);  // once only: the unload event is not heard twice
  EXPECT_EQ(GetDialogText(record, VString("vLog")).ToUTF8().find("form:24 form:24"), std::string::npos);
  GotoDialogObject(record, VString("vSecond"));  // after the end: nothing
  CloseDialog(record, false);
  EXPECT_TRUE(VWindowMgr::Get()->GetFrontWindow().IsNull());
}

// A dialog its code leaves open gets its idle steps from its process's loop of form windows: its
// timer runs, a button held still in it is a long click; its owner hears each turn.
TEST_F(InputForms, ADialogLeftOpenTakesItsIdleStepsFromTheFormWindowsLoop) {
  DialQzRec* ticking = NewDialogRecord(db->Database(), db->LanguageContext());
  ASSERT_EQ(OpenDialogByName(VString("Tick"), 0, ticking), ticking);
  sLONG turns = 0;
  RegisterDialogRecord(ticking, [&](DialQzRec*, VQzEvent* event) {
    turns += event == nullptr;
    return false;
  });
  for (int i = 0; i < 10 && !ticking->GetController()->finished; ++i) {
    clock.AdvanceMilliseconds(600);
    IdleProcessFormWindows();
  }
  ASSERT_EQ(db->Run("vCount:=Size of array(aTicks)"), 0);
  EXPECT_EQ(db->Number("vCount"), 5);
  EXPECT_TRUE(ticking->GetController()->cancelled);  // by its method, at the fifth
  EXPECT_EQ(turns, 5);
  CloseDialog(ticking, false);

  DialQzRec* holding = NewDialogRecord(db->Database(), db->LanguageContext());
  SetDialogText(holding, VString("vLog"), VString(""));
  ASSERT_EQ(OpenDialogByName(VString("Hold"), 0, holding), holding);
  RegisterDialogRecord(holding, nullptr);
  const auto pump = [] {
    while (VApplication::ProcessWindowEvents(0)) {
    }
  };
  server.InjectMouseButton(Front(), 50, 30, kWSButtonLeft, true, 0);
  pump();
  clock.AdvanceMilliseconds(700);
  IdleProcessFormWindows();
  server.InjectMouseButton(Front(), 50, 30, kWSButtonLeft, false, 0);
  pump();
  EXPECT_EQ(GetDialogText(holding, VString("vLog")).ToUTF8(), "bHold:39 ");
  CloseDialog(holding, false);
}

// A dialog's code gives the focus to a component area by its variable, as to an active object.
TEST_F(InputForms, TheFocusGoesToAComponentAreaByItsVariable) {
  DialQzRec* record = NewDialogRecord(db->Database(), db->LanguageContext());
  ASSERT_EQ(OpenDialogByName(VString("Area"), 1, record), record);
  ASSERT_FALSE(record->ended);
  saisierec* controller = record->GetController();
  ASSERT_NE(controller, nullptr);
  GotoDialogObject(record, VString("vText"));
  ASSERT_NE(controller->GetCurrentObject(), nullptr);
  EXPECT_EQ(controller->GetCurrentObject()->name.ToUTF8(), "vText");
  GotoDialogObject(record, VString("vArea"));
  ASSERT_NE(controller->GetCurrentObject(), nullptr);
  EXPECT_EQ(controller->GetCurrentObject()->name.ToUTF8(), "aCode");
  CloseDialog(record, false);
}

TEST(DialogRecordChain, CallbacksRunOnTheRecordsStillOpenWhenTheirTurnComes) {
  DialQzRec* first = NewDialogRecord(nullptr, nullptr);
  DialQzRec* second = NewDialogRecord(nullptr, nullptr);
  DialQzRec* third = NewDialogRecord(nullptr, nullptr);
  std::string calls;
  const uLONG stamp = GetDialogChainStamp();
  RegisterDialogRecord(first, [&](DialQzRec*, VQzEvent*) { calls += "1"; return true; });
  RegisterDialogRecord(second, [&](DialQzRec*, VQzEvent*) {
    calls += "2";
    UnregisterDialogRecord(first);
    return false;
  });
  RegisterDialogRecord(third, nullptr);
  EXPECT_EQ(GetDialogChainStamp(), stamp + 3);
  // Newest first; a record without a callback answers false.
  EXPECT_FALSE(CallDialogRecordCallback(third, nullptr));
  EXPECT_TRUE(CallDialogRecordCallback(first, nullptr));
  std::vector<const DialQzRec*> order;
  for (DialQzRec* r = third; r; r = r->next) order.push_back(r);
  EXPECT_EQ(order, (std::vector<const DialQzRec*>{third, second, first}));
  // Records without a form belong to no process: the periodic call passes them by.
  calls.clear();
  NotifyProcessDialogRecords();
  EXPECT_EQ(calls, "");
  EXPECT_FALSE(CallDialogRecordCallback(second, nullptr));
  EXPECT_FALSE(IsDialogRecordRegistered(first));
  EXPECT_TRUE(IsDialogRecordRegistered(second));
  UnregisterDialogRecord(third);
  EXPECT_TRUE(IsDialogRecordRegistered(second));
  UnregisterDialogRecord(second);
  EXPECT_FALSE(IsDialogRecordRegistered(second));
  for (DialQzRec* r : {first, second, third}) CloseDialog(r, false);
}

namespace {

// A picture of 4 x 2 cells of 25 x 25 pixels, cell n in its own shade of red (n * 30).
VPicture NumberedCells() {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(100, 50));
  for (sLONG cell = 1; cell <= 8; ++cell) {
    gc->SetFillColor(VColor(uBYTE(cell * 30), 0, 0));
    gc->FillRect(VRect(((cell - 1) % 4) * 25, ((cell - 1) / 4) * 25, 25, 25));
  }
  gc->Flush();
  VRefPtr<VPictureData> data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(gc->GetDrawSurface()));
  return VPicture(data.Get());
}

}  // namespace

TEST(PictureCells, ACellCoversItsDestinationAndTheMenuFramesTheMarkedAndHoveredCells) {
  const VPicture picture = NumberedCells();
  VPictureButtonInfoBlock info;
  info.picture = &picture;
  info.columns = 4;
  info.rows = 2;
  // Cell 6 (second row, second column) drawn into 40 x 40 at (10, 10): its colour fills it, and
  // nothing is drawn outside.
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(60, 60));
  gc->SetFillColor(VColor(255, 255, 255));
  gc->FillRect(VRect(0, 0, 60, 60));
  DrawPictureCell(info, gc.Get(), VRect(10, 10, 40, 40), 6, false);
  gc->Flush();
  for (auto [x, y] : {std::pair{12, 12}, std::pair{30, 30}, std::pair{47, 47}})
    EXPECT_EQ(gc->GetDrawSurface()->GetPixelColor(x, y).GetRed(), 180) << x << "," << y;
  EXPECT_EQ(gc->GetDrawSurface()->GetPixelColor(5, 30), VColor(255, 255, 255));
  EXPECT_EQ(gc->GetDrawSurface()->GetPixelColor(55, 30), VColor(255, 255, 255));

  // Which cell a control shows.
  struct Case {
    uLONG options;
    bool disabled;
    sLONG state;
    bool tracking;
    sLONG cell;
    bool drawnDisabled;
  } cases[] = {
      {0, false, -1, false, 3, false},                                            // the value, 2 + offset 1
      {kPictureCellLastIsDisabled, true, -1, false, 8, false},                    // its own disabled image
      {0, true, -1, false, 3, true},                                              // the value, drawn disabled
      {kPictureCellAlternateState, false, 1, false, 8, false},                    // the other state: the last
      {kPictureCellAlternateState | kPictureCellLastIsDisabled, false, 1, false, 7, false},
      {kPictureCellAlternateState, false, 1, true, 3, false},                     // not while tracking
      {kPictureCellAlternateState, false, -1, false, 3, false},
  };
  for (const Case& c : cases) {
    info.options = c.options;
    bool drawnDisabled = !c.drawnDisabled;
    EXPECT_EQ(ChoosePictureControlCell(info, c.disabled, c.state, c.tracking, 2, 1, &drawnDisabled), c.cell)
        << c.options << " " << c.disabled;
    EXPECT_EQ(drawnDisabled, c.drawnDisabled);
  }
  info.options = 0;

  // The pop-up grid: the picture within its margins, cells found under the mouse.
  info.horizontalMargin = 4;
  info.verticalMargin = 3;
  EXPECT_EQ(GetPictureMenuBounds(info), VRect(0, 0, 108, 56));
  EXPECT_EQ(FindPictureMenuCellAt(info, VPoint(5, 4)), 1);
  EXPECT_EQ(FindPictureMenuCellAt(info, VPoint(4 + 60, 3 + 30)), 7);
  EXPECT_EQ(FindPictureMenuCellAt(info, VPoint(1, 1)), 0);
  VRefPtr<VGraphicContext> menu = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(108, 56));
  DrawPictureMenu(info, menu.Get(), 2, 7);
  menu->Flush();
  VDrawSurface* pixels = menu->GetDrawSurface();
  EXPECT_EQ(pixels->GetPixelColor(1, 1), VColor(255, 255, 255));      // the margin
  EXPECT_EQ(pixels->GetPixelColor(4 + 37, 3 + 12).GetRed(), 60);      // cell 2's middle
  // Cell 7 (x 54..78, y 28..52 in the menu): a white band of 3 across its edge (two pixels out,
  // one in), a black line outside that.
  EXPECT_EQ(pixels->GetPixelColor(4 + 50, 3 + 25 + 12), VColor(255, 255, 255));
  EXPECT_EQ(pixels->GetPixelColor(4 + 50 - 2, 3 + 25 + 12), VColor(255, 255, 255));
  EXPECT_EQ(pixels->GetPixelColor(4 + 50 - 3, 3 + 25 + 12), VColor(0, 0, 0));
  EXPECT_EQ(pixels->GetPixelColor(4 + 50 + 1, 3 + 25 + 12).GetRed(), 210);
  EXPECT_EQ(pixels->GetPixelColor(4 + 62, 3 + 37).GetRed(), 210);     // its middle untouched
  // Without a picture, a control shows a frame only.
  VPictureButtonInfoBlock none;
  VRefPtr<VGraphicContext> empty = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(20, 20));
  DrawPictureCell(none, empty.Get(), VRect(2, 2, 16, 16), 1, false);
  empty->Flush();
  EXPECT_EQ(empty->GetDrawSurface()->GetPixelColor(10, 10).GetAlpha(), 0);
}

// A dialog's variables of every kind by name: arrays element by element (an index outside the
// array appends), their selected element as the text of the variable, pictures, BLOBs and
// objects, as the language reads them.
TEST_F(InputForms, DialogVariablesOfArraysPicturesBlobsAndObjects) {
  DialQzRec* record = NewDialogRecord(db->Database(), db->LanguageContext());
  NewDialogArray(record, VString("aNames"), VT_ARRAY_UNITEXT);
  SetDialogTextElement(record, VString("aNames"), 1, VString("ignored: no element 1 yet"));
  SetDialogTextElement(record, VString("aNames"), 9, VString("Bob"));
  SetDialogTextElement(record, VString("aNames"), 1, VString("Ada"));  // element 1 replaced
  SetDialogTextElement(record, VString("aNames"), -1, VString("Eve"));
  SetDialogLong(record, VString("aNames"), 2);
  EXPECT_EQ(GetDialogArraySelection(record, VString("aNames")), 2);
  EXPECT_EQ(GetDialogText(record, VString("aNames")).ToUTF8(), "Bob");
  EXPECT_EQ(GetDialogTextElement(record, VString("aNames"), 3).ToUTF8(), "Eve");
  EXPECT_EQ(GetDialogTextElement(record, VString("aNames"), 4).ToUTF8(), "");
  DeleteDialogArrayElements(record, VString("aNames"), 1, 1);
  ASSERT_EQ(db->Run("$n:=\"\"\rFor ($i;1;Size of array(aNames))\r$n:=$n+aNames{$i}+\",\"\rEnd for\rvNames:=$n"), 0);
  EXPECT_EQ(db->Text("vNames"), "Bob,Eve,");

  NewDialogArray(record, VString("aAges"), VT_ARRAY_LONGINT);
  SetDialogLongElement(record, VString("aAges"), 5, 36);
  SetDialogLongElement(record, VString("aAges"), 5, 41);
  SetDialogLongElement(record, VString("aAges"), 1, 35);
  NewDialogArray(record, VString("aRates"), VT_ARRAY_REAL);
  SetDialogRealElement(record, VString("aRates"), 2, 1.5);  // appended as element 1
  ASSERT_EQ(db->Run("vAges:=String(Size of array(aAges))+\":\"+String(aAges{1})+\",\"+String(aAges{2})+"
                    "\" \"+String(aRates{1})"),
            0);
  EXPECT_EQ(db->Text("vAges"), "2:35,41 1.5");
  NewDialogArray(record, VString("aCodes"), VT_ARRAY_STRING, 10);
  SetDialogTextElement(record, VString("aCodes"), 1, VString("FR"));
  ASSERT_EQ(db->Run("vKind:=String(Size of array(aCodes))+aCodes{1}"), 0);
  EXPECT_EQ(db->Text("vKind"), "1FR");

  // Pictures: a copy goes in, an empty one with null; a picture array takes elements.
  const VPicture cells = NumberedCells();
  SetDialogPicture(record, VString("vPicture"), &cells);
  ValueCell held{};
  ASSERT_EQ(GetDialogVariable(record, VString("vPicture"), &held), 0);
  EXPECT_EQ(held.type, VT_PICTURE);
  ClearValueCell(&held);
  EXPECT_EQ(GetDialogPicture(record, VString("vPicture")).GetWidth(), 100);
  SetDialogPicture(record, VString("vPicture"), nullptr);
  EXPECT_TRUE(GetDialogPicture(record, VString("vPicture")).IsEmpty());
  NewDialogArray(record, VString("aPictures"), VT_ARRAY_PICTURE);
  SetDialogPictureElement(record, VString("aPictures"), 7, cells);
  ASSERT_EQ(db->Run("vCount:=Size of array(aPictures)"), 0);
  EXPECT_EQ(db->Number("vCount"), 1);

  // BLOBs both ways, bytes as they are.
  const std::vector<uBYTE> bytes = {0, 1, 2, 255, 0, 7};
  SetDialogBlob(record, VString("vBlob"), bytes);
  EXPECT_EQ(db->Bytes("vBlob"), std::string("\0\1\2\xFF\0\7", 6));
  db->SetBytes("vBlob", std::string("\x10\x20", 2));
  EXPECT_EQ(GetDialogBlob(record, VString("vBlob")), (std::vector<uBYTE>{0x10, 0x20}));

  // An object goes in and out as a value of its own kind; a typed write converts to the kind the
  // variable holds.
  ASSERT_EQ(db->Run("vObject:=JSON parse(\"{\\\"name\\\":\\\"Ada\\\",\\\"age\\\":36}\")"), 0);
  ValueCell object{};
  ASSERT_EQ(GetDialogVariable(record, VString("vObject"), &object), 0);
  EXPECT_EQ(object.type, VT_OBJECT);
  ASSERT_EQ(SetDialogVariable(record, VString("vCopy"), &object, false), 0);
  ClearValueCell(&object);
  ASSERT_EQ(db->Run("vSeen:=Object property(vCopy;\"name\")+\" \"+String(Object property(vCopy;\"age\"))"), 0);
  EXPECT_EQ(db->Text("vSeen"), "Ada 36");
  ValueCell number{};
  number.type = VT_LONGINT;
  number.u.longint = 12;
  db->SetNumber("vTyped", 1.5);
  db->SetNumber("vUntyped", 1.5);
  ASSERT_EQ(SetDialogVariable(record, VString("vTyped"), &number, true), 0);
  ASSERT_EQ(SetDialogVariable(record, VString("vUntyped"), &number, false), 0);
  ASSERT_EQ(db->Run("vKinds:=String(Type of(vTyped))+\" \"+String(Type of(vUntyped))+\" \"+String(vTyped)"), 0);
  EXPECT_EQ(db->Text("vKinds"), "1 9 12");
  CloseDialog(record, false);
}

TEST(Keystrokes, AReplacedKeystrokeBecomesTheKeyItNames) {
  saisierec controller(nullptr, nullptr, nullptr, 0);
  auto key = [](sLONG code, UniChar character) {
    VFormKeyEvent e;
    e.keyCode = code;
    e.character = character;
    return e;
  };
  // Special keys as the methods read them; insert and help share 5.
  for (auto [code, expected] : std::vector<std::pair<sLONG, UniChar>>{
           {kKeyHome, 1}, {kKeyEnd, 4}, {kKeyInsert, 5}, {kKeyHelp, 5}, {kKeyPageUp, 11}, {kKeyPageDown, 12},
           {kKeyLeft, 28}, {kKeyRight, 29}, {kKeyUp, 30}, {kKeyDown, 31}, {kKeyDelete, 127}, {kKeyEscape, 27}})
    EXPECT_EQ(KeystrokeTextOfEvent(key(code, 0)), VString(&expected, 1)) << code;
  EXPECT_EQ(KeystrokeTextOfEvent(key(kKeyA, 'a')), VString("a"));
  struct Case {
    const char* name;
    VString keystroke;
    bool kept;
    sLONG keyCode;
    const char* text;
  };
  const UniChar down = 31, help = 5, control = 2;
  VString mixed("a");
  mixed.AppendUniChar(control);
  const Case cases[] = {
      {"left as typed", VString("x"), true, kKeyA, ""},
      {"emptied", VString(), false, 0, ""},
      {"down arrow", VString(&down, 1), true, kKeyDown, ""},
      {"help, not insert", VString(&help, 1), true, kKeyHelp, ""},
      {"a and a control character", mixed, true, 0, "a"},
      {"control characters only", VString(&control, 1), false, 0, ""},
  };
  for (const Case& c : cases) {
    controller.keystrokeText = c.keystroke;
    VFormKeyEvent out;
    VString text;
    EXPECT_EQ(controller.MakeEventFromKeystroke(key(kKeyA, 'x'), out, text), c.kept) << c.name;
    if (!c.kept) continue;
    EXPECT_EQ(out.keyCode, c.keyCode) << c.name;
    EXPECT_EQ(text.ToUTF8(), c.text) << c.name;
  }
}

// The line of a list a standard action concerns: an array's selected element, a number; a text
// tells none and the line stays.
TEST_F(InputForms, TheCurrentLineIsTheLineTheListObjectStandsOn) {
  std::vector<sLONG> lines;
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    VFormContext* form = controller->GetFormContext();
    lines.push_back(controller->GetCurrentLine());
    controller->SetCurrentLineFromList(form->FindObjectRecordByName(VString("pChoice")));
    lines.push_back(controller->GetCurrentLine());
    controller->SetCurrentLineFromList(form->FindObjectRecordByName(VString("rB")));  // 0: no line
    lines.push_back(controller->GetCurrentLine());
    // The cancel action takes the line of the focus object.
    ASSERT_TRUE(controller->SetFocusTo(form->FindObjectRecordByName(VString("pChoice")), 3));
    ASSERT_EQ(db->Run("aChoices:=2"), 0);
    controller->DoFormAction(saisierec::kEndCancel);
    lines.push_back(controller->GetCurrentLine());
  });
  ASSERT_EQ(db->Run("Text array(aChoices;3)\raChoices:=3\rForm dialog(\"Choices\")"), 0);
  EXPECT_EQ(lines, (std::vector<sLONG>{-1, 3, 3, 2}));
}

namespace {
std::vector<VFormObject*> gEditingWindows;
void NoteEditingWindow(VFormObject* object) { gEditingWindows.push_back(object); }
}  // namespace

// An object's editing window asked for during a step opens once the step is over, once.
TEST_F(InputForms, AnObjectsEditingWindowOpensWhenTheStepIsOver) {
  gEditingWindows.clear();
  SetObjectEditingWindowOpener(NoteEditingWindow);
  VFormObject* asked = nullptr;
  size_t duringStep = 99;
  bool pending = false;
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    asked = GetRecordFormObject(controller->GetFormContext()->FindObjectRecordByName(VString("vText")));
    controller->SetPendingObjectRequest(asked);
    pending = controller->HasPendingObjectRequest();
    duringStep = gEditingWindows.size();
    server.InjectText("x");
  });
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    // None asked: nothing opens.
    controller->SetPendingObjectRequest(nullptr);
    server.InjectText("y");
  });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Plain\")"), 0);
  SetObjectEditingWindowOpener(nullptr);
  EXPECT_TRUE(pending);
  EXPECT_EQ(duringStep, 0u);
  ASSERT_EQ(gEditingWindows.size(), 1u);
  EXPECT_EQ(gEditingWindows[0], asked);
}

// The methods of a list form read the records highlighted in it as "UserSet", even when a method
// put another set under that name meanwhile.
TEST_F(InputForms, AListFormsMethodsReadItsHighlightedRecordsAsTheUserSet) {
  ASSERT_EQ(db->Run("For ($i;1;5)\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r"
                    "  Save record([Person])\rEnd for\rAll records([Person])\rSet output form([Person];\"List\")"),
            0);
  bool replaced = false, restored = false;
  actions.push_back([&] {
    VRefPtr<VNamedSet> other = NewEmptyNamedSet(1, VString("UserSet"));
    ASSERT_TRUE(other);
    StoreNamedSet(db->LanguageContext(), kSetKind_Process, other.Get());
    replaced = FindNamedSet(db->LanguageContext(), kSetKind_Process, VString("UserSet")).Get() == other.Get();
    server.InjectClick(Front(), 50, 50);  // row 2 chosen: the form hears the selection change
  });
  actions.push_back([&] {
    restored = FindNamedSet(db->LanguageContext(), kSetKind_Process, VString("UserSet")).Get() ==
               db->Table(1)->GetUserSet(false);
    server.InjectKey(kKeyEnter, 0);
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rDisplay selection([Person])"), 0);
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(restored);
}

// Objects that grew while the form was laid out grow in it once the step is over: what lies below
// moves down by the growth; an object noted twice grows by its last amount, and nothing is noted
// while growth is suspended.
TEST_F(InputForms, AQueuedGrowthMovesTheObjectsBelowOnceTheStepIsOver) {
  std::vector<sLONG> edges;
  bool pendingDuringStep = false, pendingAfter = true;
  auto rect = [](saisierec* controller, const char* name) {
    return GetRecordFormObject(controller->GetFormContext()->FindObjectRecordByName(VString(name)))
        ->GetDefinitionRect();
  };
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    VFormObject* note = GetRecordFormObject(controller->GetFormContext()->FindObjectRecordByName(VString("vNote")));
    VFormObject* line = GetRecordFormObject(controller->GetFormContext()->FindObjectRecordByName(VString("vLine")));
    controller->QueueGrowth(note, 10);
    controller->QueueGrowth(note, 20);
    controller->growthSuspended = 1;
    controller->QueueGrowth(line, 50);
    controller->growthSuspended = 0;
    controller->QueueGrowth(line, 0);
    pendingDuringStep = controller->HasPendingGrowth();
    server.InjectText("x");
  });
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    pendingAfter = controller->HasPendingGrowth();
    edges = {rect(controller, "vNote").bottom, rect(controller, "vLine").top, rect(controller, "vLine").bottom,
             rect(controller, "bOK").top};
    server.InjectKey(kKeyEscape, 0);
  });
  ASSERT_EQ(db->Run("Form dialog(\"Notes\")"), 0);
  EXPECT_TRUE(pendingDuringStep);
  EXPECT_FALSE(pendingAfter);
  EXPECT_EQ(edges, (std::vector<sLONG>{90, 100, 120, 130}));
}
