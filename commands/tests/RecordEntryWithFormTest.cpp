// Adding and modifying a record through a form named by the method: the form becomes the table's
// input form, a cancelled new record leaves the one that was current, an unknown form raises its
// error and creates nothing.
#include <gtest/gtest.h>

#include "forms/input/tests/FormSessionFixture.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const char* kRecordEntryWithFormStructure = R"(<base name="Entries" uuid="5A1E0C0DE0000000000000000000F1FA">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// Two forms of the table: the first is the default input form and notes its loading.
const char* kFirstForm = R"({"name": "First", "events": ["load"],
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"}]}]})";
const char* kFirstMethod = "vSeen:=vSeen+\"First \"";
const char* kSecondForm = R"({"name": "Second", "events": ["load"],
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"}]}]})";
const char* kSecondMethod = "vSeen:=vSeen+\"Second \"";
// A form that moves to the next and the previous record of the selection.
const char* kStepsForm = R"({"name": "Steps",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"},
                         {"class": "button", "name": "bNext", "rect": [40, 10, 60, 60], "variable": "bNext",
                          "title": "Next", "action": "nextRecord"},
                         {"class": "button", "name": "bPrevious", "rect": [40, 70, 60, 120],
                          "variable": "bPrevious", "title": "Previous", "action": "previousRecord"}]}]})";
// A form whose button changes the record in memory, as an area keeping its content in a field
// does, then cancels the entry.
const char* kChangeThenCancelForm = R"({"name": "Changes",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"},
                         {"class": "button", "name": "bChange", "rect": [40, 10, 60, 60], "variable": "bChange",
                          "title": "Change", "events": ["clicked"],
                          "method": "[Person]name:=\"Changed\"\rCancel"}]}]})";

class RecordEntryWithForm : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kRecordEntryWithFormStructure, {{"tables/Person/forms/First.json", kFirstForm},
                             {"tables/Person/forms/First.txt", kFirstMethod},
                             {"tables/Person/forms/Second.json", kSecondForm},
                             {"tables/Person/forms/Second.txt", kSecondMethod},
                             {"tables/Person/forms/Steps.json", kStepsForm},
                             {"tables/Person/forms/Changes.json", kChangeThenCancelForm}});
  }
  void TearDown() override { CloseSession(); }
};

// The record moves of a modified record go through the selection in the same entry, keeping each
// record on the way; Next on the last one keeps it and ends the entry.
TEST_F(RecordEntryWithForm, ModifyMovesThroughTheSelectionKeepingEachRecord) {
  ASSERT_EQ(db->Run("For ($i;1;3)\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r"
                    "  Save record([Person])\rEnd for\rAll records([Person])\rFirst record([Person])"),
            0);
  auto typeThenClick = [&](const char* text, GReal x) {
    server.InjectClick(Front(), 150, 20);
    server.InjectText(text);
    server.InjectClick(Front(), x, 50);
  };
  actions.push_back([&] { typeThenClick("a", 30); });   // P1, next
  actions.push_back([&] { typeThenClick("b", 30); });   // P2, next
  actions.push_back([&] { typeThenClick("c", 90); });   // P3, previous
  actions.push_back([&] { typeThenClick("d", 30); });   // P2 again, next
  actions.push_back([&] { typeThenClick("e", 30); });   // P3 again, next: the last one
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("Modify record with form([Person];\"Steps\")\rvOK:=OK\rAll records([Person])\rvNames:=\"\"\r"
                    "First record([Person])\rWhile (Not(End of selection([Person])))\r"
                    "  vNames:=vNames+[Person]name+\" \"\r  Next record([Person])\rEnd while"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vNames"), "P1a P2bd P3ce ");
}

TEST_F(RecordEntryWithForm, AddThroughTheFormNamedWhichStaysTheInputForm) {
  actions.push_back([&] { server.InjectText("Ada"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vSeen:=\"\"\rAdd record with form([Person];\"Second\")\rvOK:=OK\r"
                    "vCount:=Records in table([Person])\rvName:=[Person]name"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vCount"), 1);
  EXPECT_EQ(db->Text("vName"), "Ada");
  EXPECT_EQ(db->Text("vSeen"), "Second ");
  // Modify record with no form named now uses the second form too.
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vSeen:=\"\"\rModify record([Person])\rvOK:=OK"), 0);
  EXPECT_EQ(db->Text("vSeen"), "Second ");
}

TEST_F(RecordEntryWithForm, ACancelledNewRecordLeavesTheCurrentOneAndModifyEditsIt) {
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"Ada\"\rSave record([Person])\r"
                    "All records([Person])\rFirst record([Person])"),
            0);
  actions.push_back([&] { server.InjectText("Bob"); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vSeen:=\"\"\rAdd record with form([Person];\"First\")\rvOK:=OK\rvCount:=Records in table([Person])\r"
                    "vName:=[Person]name"),
            0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Number("vCount"), 1);
  EXPECT_EQ(db->Text("vName"), "Ada") << "the record current before is current again";
  actions.push_back([&] { server.InjectText("Grace"); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vSeen:=\"\"\rModify record with form([Person];\"Second\";*)\rvOK:=OK\r"
                    "Unload record([Person])\rFirst record([Person])\rvName:=[Person]name"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vName"), "Grace");
  EXPECT_EQ(db->Text("vSeen"), "Second ");
}

// A cancelled modification leaves the record as it was before the entry, in memory as on disk:
// what the form's objects and methods wrote into it goes, typed or set by a method.
TEST_F(RecordEntryWithForm, ACancelledModificationLeavesTheRecordAsItWas) {
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"Ada\"\rSave record([Person])\r"
                    "All records([Person])\rFirst record([Person])"),
            0);
  const char* check = "vOK:=OK\rvName:=[Person]name\rvModified:=0\rIf (Record modified([Person]))\rvModified:=1\rEnd if\r"
                      "Unload record([Person])\rFirst record([Person])\rvStored:=[Person]name";
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"a method's change, then Cancel", [&] { server.InjectClick(Front(), 30, 50); }},
      {"typed and left, then Escape", [&] {
         server.InjectClick(Front(), 150, 20);
         server.InjectText("Bob");
         server.InjectKey(kKeyTab, 0);
         server.InjectKey(kKeyEscape, 0);
       }},
  };
  for (const Case& c : cases) {
    actions.push_back(c.act);
    ASSERT_EQ(db->Run(std::string("Modify record with form([Person];\"Changes\")\r") + check), 0) << c.what;
    EXPECT_EQ(db->Number("vOK"), 0) << c.what;
    EXPECT_EQ(db->Text("vName"), "Ada") << c.what;
    EXPECT_EQ(db->Number("vModified"), 0) << c.what;
    EXPECT_EQ(db->Text("vStored"), "Ada") << c.what;
    EXPECT_TRUE(actions.empty()) << c.what;
  }
}

TEST_F(RecordEntryWithForm, AnUnknownFormRaisesItsErrorAndCreatesNothing) {
  EXPECT_EQ(db->Run("vSeen:=\"\"\rAdd record with form([Person];\"Nowhere\")"), 81);
  ASSERT_EQ(db->Run("vCount:=Records in table([Person])\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vCount"), 0);
  EXPECT_EQ(db->Run("Modify record with form([Person];\"Nowhere\")"), 81);
  // With no current record there is nothing to modify: OK 0, no form.
  ASSERT_EQ(db->Run("vSeen:=\"\"\rModify record with form([Person];\"Second\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Text("vSeen"), "");
}

// A trigger refusing a name: the refused entry stays on screen to be corrected.
const char* kGuardedEntryStructure = R"(<base name="Guarded" uuid="5A1E0C0DE0000000000000000000F1FB">
  <table name="Person"><table_extra trigger_insert="true" trigger_update="true"/>
    <field name="name" type="10" limiting_length="40"/></table>
</base>)";

class GuardedRecordEntry : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kGuardedEntryStructure,
                {{"tables/Person/forms/First.json", kFirstForm},
                 {"tables/Person/forms/First.txt", kFirstMethod},
                 {"tables/Person/trigger.txt", "vTries:=vTries+1\rIf ([Person]name=\"Bad@\")\r$0:=7\rEnd if"},
                 {"methods/Noted.txt", "vErrors:=vErrors+1\rvError:=Error\rLast error stack(aCodes;aComponents;aTexts)\r"
                                        "For ($i;1;Size of array(aCodes))\rvRefusal:=vRefusal+aComponents{$i}+\" \"+String(aCodes{$i})+\";\"\r"
                                        "End for"}});
  }
  void TearDown() override { CloseSession(); }
  // Replaces what the name field holds.
  void Retype(const char* text) {
    actions.push_back([&] { server.InjectKey(kKeyA, kWSModControl); });
    actions.push_back([&, text] { server.InjectText(text); });
  }
};

TEST_F(GuardedRecordEntry, ARefusedSaveKeepsTheFormOpenUntilTheRecordIsCorrected) {
  Retype("Bad");
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  Retype("Good");
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  ASSERT_EQ(db->Run("vSeen:=\"\"\rvTries:=0\rvErrors:=0\rvRefusal:=\"\"\rOn error call(\"Noted\")\rAdd record([Person])\rvOK:=OK\r"
                    "On error call(\"\")\rvCount:=Records in table([Person])\rAll records([Person])\r"
                    "First record([Person])\rvName:=[Person]name"),
            7);  // the trigger's refusal, seen by the error method
  EXPECT_EQ(db->Number("vTries"), 2) << "refused once, then saved from the same form";
  EXPECT_EQ(db->Number("vErrors"), 1) << db->Text("vRefusal");
  EXPECT_NE(db->Text("vRefusal").find("QZRT 7;"), std::string::npos) << db->Text("vRefusal");
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vCount"), 1);
  EXPECT_EQ(db->Text("vName"), "Good");
  EXPECT_TRUE(actions.empty());

  // Cancelled after a refusal: nothing is stored, the record is left as it was.
  Retype("Bad");
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  ASSERT_EQ(db->Run("vTries:=0\rOn error call(\"Noted\")\rModify record([Person])\rvOK:=OK\r"
                    "On error call(\"\")\rUnload record([Person])\rFirst record([Person])\rvName:=[Person]name"),
            7);
  EXPECT_EQ(db->Number("vTries"), 1);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Text("vName"), "Good");
}

}  // namespace
