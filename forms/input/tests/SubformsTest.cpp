// Page subforms at work: a project form shown in an object of a dialog, its objects typed into and
// clicked through the dialog's window, their events reaching the methods in their order, the
// container object hearing what the subform's form posts and the change of its variable, and the
// forms a method asks a subform to show, checked at once and shown at the next update; a project
// method run in a subform's form, with its parameters and its result.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "forms/VFormContext.h"
#include "forms/input/VFormObject_Subform_page.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/records/VFormRecords.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const char* kSubformsStructure = R"(<base name="Subforms" uuid="5A1E0C0DE0000000000000000000A5B2">
  <table name="Note"><field name="text" type="10" limiting_length="40"/></table>
</base>)";

// The card: a name, the part in a subform at (20, 50), a button.
const std::map<std::string, std::string> kSubformsFiles = {
    {"forms/Card.json", R"j({"name": "Card", "width": 340, "height": 220,
      "events": ["load", "clicked", "dataChange", "unload"],
      "pages": [{"objects": [
        {"class": "variable", "name": "vName", "rect": [20, 90, 40, 320], "variable": "vName", "type": "text"},
        {"class": "subform", "name": "Part", "rect": [50, 20, 160, 320], "detailForm": "Part",
         "variable": "vPartData", "events": ["load", "clicked", "dataChange", "unload"]},
        {"class": "button", "name": "bOK", "rect": [172, 240, 194, 320], "variable": "bOK", "title": "OK",
         "action": "accept"}]}]})j"},
    {"forms/Card.txt", "vLog:=vLog+\"card:\"+String(Form event code)+\" \"\r"},
    {"forms/Card.Part.txt", "vLog:=vLog+\"container:\"+String(Form event code)+\" \"\r"},
    {"forms/Part.json", R"j({"name": "Part", "width": 300, "height": 110,
      "events": ["load", "clicked", "dataChange", "unload", "activate", "deactivate"],
      "pages": [{"objects": [
        {"class": "variable", "name": "vStreet", "rect": [10, 80, 30, 290], "variable": "vStreet", "type": "text",
         "events": ["dataChange"]},
        {"class": "button", "name": "bCount", "rect": [74, 10, 96, 120], "variable": "bCount", "title": "Count",
         "events": ["clicked"]}]}]})j"},
    {"forms/Part.txt",
     "vLog:=vLog+\"part:\"+String(Form event code)+\" \"\rIf (Form event code=1)\r  Post container event(-7)\rEnd if\r"},
    {"forms/Part.vStreet.txt", "vLog:=vLog+\"street:\"+String(Form event code)+\" \"\r"},
    {"forms/Part.bCount.txt", "vLog:=vLog+\"count \"\rvPartData:=vPartData+1\r"},
    // A part too tall for its place: a scroll bar beside it.
    {"forms/Small.json", R"j({"name": "Small", "width": 340, "height": 160, "pages": [{"objects": [
        {"class": "variable", "name": "vName", "rect": [20, 90, 40, 320], "variable": "vName", "type": "text"},
        {"class": "subform", "name": "Part", "rect": [50, 20, 100, 320], "detailForm": "Part",
         "variable": "vPartData", "verticalScrollBar": true}]}]})j"},
    // Two pages: a button of the first goes to the second.
    {"forms/Paged.json", R"j({"name": "Paged", "width": 300, "height": 110, "events": ["load", "pageChange"],
      "pages": [{"objects": [
        {"class": "button", "name": "bNext", "rect": [10, 10, 32, 120], "variable": "bNext", "title": "Next",
         "events": ["clicked"]}]}, {"objects": [
        {"class": "variable", "name": "vPageTwo", "rect": [10, 10, 30, 200], "variable": "vPageTwo", "type": "text"}]}]})j"},
    {"forms/Paged.txt", "vLog:=vLog+\"paged:\"+String(Form event code)+\" \"\r"},
    {"forms/Paged.bNext.txt", "Go to page(2)\rGo to page(9)\rGo to page(2)\r"},
    // A card showing a form inside a middle subform: its note lies two subforms deep.
    {"forms/Outer.json", R"j({"name": "Outer", "width": 340, "height": 260, "pages": [{"objects": [
        {"class": "variable", "name": "vTarget", "rect": [10, 20, 30, 320], "variable": "vTarget", "type": "text",
         "droppable": true, "events": ["drop"]},
        {"class": "subform", "name": "Mid", "rect": [40, 10, 250, 330], "detailForm": "Middle"}]}]})j"},
    {"forms/Outer.vTarget.txt",
     "If (Form event code=16)\r  Drag source($source;$element;$process)\r  vFound:=$source->\r"
     "  vFoundProcess:=$process\rEnd if\r"},
    {"forms/Middle.json", R"j({"name": "Middle", "width": 320, "height": 200, "pages": [{"objects": [
        {"class": "subform", "name": "In", "rect": [10, 10, 190, 310], "detailForm": "Other"}]}]})j"},
    {"forms/Other.json", R"j({"name": "Other", "width": 300, "height": 110, "pages": [{"objects": [
        {"class": "variable", "name": "vNote", "rect": [10, 80, 30, 290], "variable": "vNote", "type": "text"}]}]})j"},
    // A button whose method runs a project method in the subform, with parameters, with and
    // without a result.
    {"forms/Host.json", R"j({"name": "Host", "width": 340, "height": 220, "pages": [{"objects": [
        {"class": "subform", "name": "Part", "rect": [50, 20, 160, 320], "detailForm": "Part", "variable": "vPartData"},
        {"class": "button", "name": "bRun", "rect": [172, 240, 194, 320], "variable": "bRun", "title": "Run",
         "events": ["clicked"]}]}]})j"},
    {"forms/Host.bRun.txt",
     "Execute method in subform(\"Part\";\"Times\";vProduct;6;7)\rvRunOK:=OK\r"
     "Execute method in subform(\"Part\";\"Times\";*;5;1)\rvStarOK:=OK\r"
     "Execute method in subform(\"Nowhere\";\"Times\";vNone;2;3)\rvNowhereOK:=OK\r"},
    {"methods/Times.txt", "vSeen:=vSeen+String($1)+\" \"\r$0:=$1*$2\r"},
};

class Subforms : public FormSessionTest {
 protected:
  void SetUp() override { OpenSession(kSubformsStructure, kSubformsFiles); }
  void TearDown() override { CloseSession(); }

  static VFormObject_Subform_page* PartObject() {
    saisierec* card = GetWindowFormController(Front());
    VObjectRecord* record = card ? card->GetFormContext()->FindObjectRecordByName(VString("Part")) : nullptr;
    return record ? dynamic_cast<VFormObject_Subform_page*>(GetRecordFormObject(record)) : nullptr;
  }
};

TEST_F(Subforms, TheSubformsObjectsTakeTheTypingAndTheClicksAndTheirEventsReachEveryMethodInOrder) {
  std::string shown;
  actions.push_back([&] {
    VFormObject_Subform_page* part = PartObject();
    ASSERT_NE(part, nullptr);
    ASSERT_NE(part->GetSubformContext(), nullptr);
    shown = part->GetSubformContext()->GetName().ToUTF8();
    // From the card's name into the subform's street by Tab.
    server.InjectText("Ada");
    server.InjectKey(kKeyTab, 0);
    server.InjectText("Main street");
  });
  // The subform's button: the subform's variable changes, its container hears it.
  actions.push_back([&] { server.InjectClick(Front(), 40, 50 + 85); });
  actions.push_back([&] { server.InjectClick(Front(), 280, 183); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("vLog:=\"\"\rvPartData:=0\rForm dialog(\"Card\")\rvOK:=OK"), 0);
  EXPECT_EQ(shown, "Part");
  EXPECT_EQ(db->Text("vStreet"), "Main street");
  EXPECT_EQ(db->Text("vName"), "Ada");
  EXPECT_EQ(db->Number("vPartData"), 1);
  EXPECT_EQ(db->Number("vOK"), 1);
  // The event the subform posts while it loads reaches its container once, right after its own
  // load; the street's change runs the street's method, the subform's and the card's; the click on
  // the subform's button runs its method, the subform's, then the container's data change (its
  // variable changed), then the card's. Tabbing in, the focus passes through the subform object
  // to its first object: the subform's form hears it come (11) and go (12); a click while the
  // focus is inside does not pass through it again. The subform's form hears its unload once
  // the card's objects are let go.
  EXPECT_EQ(db->Text("vLog"),
            "part:1 container:-7 container:1 card:1 card:20 part:11 part:12 street:20 part:20 card:20 count part:4 "
            "container:20 card:4 card:4 container:24 card:24 part:24 ");
}

TEST_F(Subforms, AFormChangeIsCheckedAtOnceAndShownAtTheNextUpdate) {
  struct Case {
    const char* call;
    double error;
  };
  // No such form; the card cannot show inside itself; a table without that form falls back on the
  // project form of the name; the last change asked wins.
  const Case cases[] = {
      {"Set subform(*;\"Part\";\"Missing\")", 81},
      {"Set subform(*;\"Part\";\"Card\")", 48},
      {"Set subform(*;\"Part\";[Note];\"Missing\")", 81},
      {"Set subform(*;\"Part\";\"Other\")", 0},
  };
  std::vector<double> errors;
  std::string before, after;
  size_t next = 0;
  std::function<void()> step = [&] {
    if (next < std::size(cases)) {
      db->Run("vError:=0\rOn error call(\"Catch\")\r" + std::string(cases[next].call) + "\rOn error call(\"\")");
      errors.push_back(db->Number("vError"));
      ++next;
      // The form shown stays until the step is over.
      before = PartObject()->GetSubformContext()->GetName().ToUTF8();
      server.InjectKey(kKeyTab, 0);
      actions.push_back(step);
      return;
    }
    after = PartObject()->GetSubformContext()->GetName().ToUTF8();
    present = false;
  };
  ASSERT_TRUE(db->Define("Catch", "vError:=Error\r"));
  actions.push_back(step);
  ASSERT_EQ(db->Run("vLog:=\"\"\rForm dialog(\"Card\")"), 0);
  ASSERT_EQ(errors.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(errors[i], cases[i].error) << cases[i].call;
  EXPECT_EQ(before, "Part");
  EXPECT_EQ(after, "Other");
  // The old form heard its unload before the new one showed.
  EXPECT_NE(db->Text("vLog").find("part:24"), std::string::npos) << db->Text("vLog");
}

TEST_F(Subforms, AScrollBarBesideTheSubformScrollsItWithoutTakingTheFocus) {
  std::vector<sLONG> positions;
  bool focusStayed = false;
  VObjectRecord* focusBefore = nullptr;
  auto position = [&] { positions.push_back(PartObject()->GetSubformContext()->GetVerticalScroll()); };
  actions.push_back([&] {
    position();
    focusBefore = GetWindowFormController(Front())->GetCurrentObject();
    // The bar lies in the strip right of the subform: a press below its thumb pages down.
    server.InjectClick(Front(), 328, 96);
  });
  actions.push_back([&] {
    position();
    VObjectRecord* focusAfter = GetWindowFormController(Front())->GetCurrentObject();
    focusStayed = focusAfter == focusBefore;
    EXPECT_TRUE(focusStayed) << (focusBefore ? focusBefore->name.ToUTF8() : "none") << " then "
                             << (focusAfter ? focusAfter->name.ToUTF8() : "none");
    // The wheel over the subform goes on to its end (the part is 110 high in 50).
    server.InjectWheel(Front(), 100, 70, 3);
  });
  actions.push_back([&] {
    position();
    present = false;
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rvPartData:=0\rForm dialog(\"Small\")"), 0);
  EXPECT_EQ(positions, (std::vector<sLONG>{0, 50, 60}));
  EXPECT_TRUE(focusStayed);
}

TEST_F(Subforms, ASubformsMethodTurnsTheSubformsPageAtTheNextUpdate) {
  sLONG before = 0, after = 0, cardPage = 0;
  bool pageTwoShown = false;
  actions.push_back([&] {
    ASSERT_EQ(db->Run("Set subform(*;\"Part\";\"Paged\")"), 0);
    server.InjectKey(kKeyTab, 0);
  });
  actions.push_back([&] {
    before = PartObject()->GetSubformContext()->GetCurrentPage();
    server.InjectClick(Front(), 40, 50 + 20);  // Next
  });
  actions.push_back([&] {
    VFormContext* inner = PartObject()->GetSubformContext();
    after = inner->GetCurrentPage();
    cardPage = GetWindowFormController(Front())->GetFormContext()->GetCurrentPage();
    VObjectRecord* field = inner->FindObjectRecordByName(VString("vPageTwo"));
    pageTwoShown = field && GetRecordFormObject(field) && GetRecordFormObject(field)->IsOnCurrentPage();
    present = false;
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rvPartData:=0\rForm dialog(\"Card\")"), 0);
  EXPECT_EQ(before, 1);
  // The last page asked wins (page 9 does not exist); the card stays on its page.
  EXPECT_EQ(after, 2);
  EXPECT_EQ(cardPage, 1);
  EXPECT_TRUE(pageTwoShown);
  EXPECT_NE(db->Text("vLog").find("paged:1 "), std::string::npos) << db->Text("vLog");
  EXPECT_NE(db->Text("vLog").find("paged:56 "), std::string::npos) << db->Text("vLog");
}

// A drag from an object two subforms deep carries its description: a drop on the card finds the
// object again, and the drop method reads its variable and process.
TEST_F(Subforms, AnObjectTwoSubformsDeepIsFoundAgainFromItsDrag) {
  bool foundDeep = false, foundFromInner = false, foundElsewhere = true, accepted = false;
  actions.push_back([&] {
    present = false;
    saisierec* card = GetWindowFormController(Front());
    ASSERT_NE(card, nullptr);
    VFormContext* outer = card->GetFormContext();
    VObjectRecord* mid = outer->FindObjectRecordByName(VString("Mid"));
    VFormContext* middle = mid ? GetRecordFormObject(mid)->GetSubformContext() : nullptr;
    ASSERT_NE(middle, nullptr);
    VObjectRecord* in = middle->FindObjectRecordByName(VString("In"));
    VFormContext* part = in ? GetRecordFormObject(in)->GetSubformContext() : nullptr;
    ASSERT_NE(part, nullptr);
    VObjectRecord* street = part->FindObjectRecordByName(VString("vNote"));
    ASSERT_NE(street, nullptr);
    auto scrap = VRefPtr<VScrap>::Adopt(new VScrap);
    PutObjectDragData(scrap.Get(), *GetRecordFormObject(street));
    foundDeep = FindDraggedObjectRecord(scrap.Get(), outer) == street;
    foundFromInner = FindDraggedObjectRecord(scrap.Get(), middle) == street;
    // The card's own objects alone do not hold it.
    VObjectRecord* target = outer->FindObjectRecordByName(VString("vTarget"));
    ASSERT_NE(target, nullptr);
    auto other = VRefPtr<VScrap>::Adopt(new VScrap);
    PutObjectDragData(other.Get(), *GetRecordFormObject(target));
    foundElsewhere = FindDraggedObjectRecord(other.Get(), part) != nullptr;
    VFormObject* drop = GetRecordFormObject(target);
    accepted = drop->DoCanAcceptDrag(scrap.Get(), true);
    sLONG answer = 1;
    drop->DoDragEnter(scrap.Get(), &answer);
    drop->DoDragOver(scrap.Get(), &answer);
    drop->DoReceiveDrag(scrap.Get(), &answer);
  });
  ASSERT_EQ(db->Run("vNote:=\"Deep lane\"\rvFound:=\"\"\rvFoundProcess:=-1\rForm dialog(\"Outer\")\r"
                    "vOwnProcess:=Current process"),
            0) << db->Problems();
  EXPECT_TRUE(foundDeep);
  EXPECT_TRUE(foundFromInner);
  EXPECT_FALSE(foundElsewhere);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(db->Text("vFound"), "Deep lane");
  EXPECT_EQ(db->Number("vFoundProcess"), db->Number("vOwnProcess"));
}

}  // namespace

TEST_F(Subforms, AMethodRunInTheSubformTakesTheParametersAndGivesItsResult) {
  actions.push_back([&] { server.InjectClick(Front(), 280, 183); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("vLog:=\"\"\rvSeen:=\"\"\rvProduct:=0\rvNone:=-1\rForm dialog(\"Host\")"), 0);
  EXPECT_EQ(db->Number("vProduct"), 42);
  EXPECT_EQ(db->Text("vSeen"), "6 5 ");
  EXPECT_EQ(db->Number("vRunOK"), 1);
  EXPECT_EQ(db->Number("vStarOK"), 1);
  // No subform of that name: nothing runs, the result is left alone.
  EXPECT_EQ(db->Number("vNowhereOK"), 0);
  EXPECT_EQ(db->Number("vNone"), -1);
}
