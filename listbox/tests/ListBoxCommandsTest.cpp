// The list box commands as methods use them on a form shown in a window of a headless window
// server: the list box designated by name, its rows counted, selected, inserted, deleted and
// sorted, its heights, grid lines and locked columns set and read back.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "forms/VFormContext.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "language/values/VDataSource.h"
#include "language/values/VariableReference.h"
#include "platform/fundus/VValue.h"
#include "platform/winsys/WindowServerKeys.h"
#include "listbox/VFormGrid.h"
#include "listbox/VFormGrid_Field.h"
#include "listbox/VFormObject_ListBox.h"
#include "listbox/VGridColumn.h"
#include "listbox/VGridView.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Commands" uuid="5A1E0C0DE0000000000000000000B0BB">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kForm = R"j({"name": "Grid", "width": 400, "height": 300, "pages": [{"objects": [
  {"class": "listBox", "name": "lb", "rect": [10, 10, 210, 310], "variable": "aChosen",
   "columns": [{"name": "colName", "variable": "aName", "header": "Name"},
               {"name": "colAge", "variable": "aAge", "header": "Age"},
               {"name": "colTown", "variable": "aTown", "header": "Town"}]}]}]})j";

class ListBoxCommands : public FormSessionTest {
 protected:
  // The fonts come from the executable's drawing environment (GridDrawingTest.cpp).
  void SetUp() override {
    OpenSession(kStructure, std::map<std::string, std::string>{{"forms/Grid.json", kForm}});
    InstallListBoxServices();
    ASSERT_EQ(db->Run("Text array(aName;5)\rLongint array(aAge;5)\rText array(aTown;5)\rFor ($i;1;5)\r"
                      "  aName{$i}:=Character(70-$i)\r  aAge{$i}:=$i\r  aTown{$i}:=\"t\"+String($i)\rEnd for\r"
                      "Form dialog(\"Grid\";*)"),
              0);
    ASSERT_NE(Controller(), nullptr);
    List()->Update(false);
  }
  void TearDown() override {
    if (saisierec* controller = Controller()) {
      EndFormWindow(controller);
      RunFormWindowsLoop();
    }
    CloseSession();
  }
  static saisierec* Controller() {
    VWindow front = VWindowMgr::Get()->GetFrontWindow();
    return front.IsNull() ? nullptr : GetWindowFormController(front.GetNativeWindow());
  }
  static VFormObject_ListBox* List() {
    VFormContext* form = Controller()->GetFormContext();
    return dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(form->FindObjectRecordByName(VString("lb"))));
  }
  // Runs the method, brings the list box up to date and answers vOut as text.
  std::string Out(const std::string& method) {
    EXPECT_EQ(db->Run(method), 0) << method;
    List()->Update(false);
    return db->Text("vOut");
  }
  std::string Chosen() {
    return Out("vOut:=\"\"\rFor ($i;1;Size of array(aChosen))\r  If (aChosen{$i})\r    vOut:=vOut+String($i)\r"
               "  End if\rEnd for");
  }
};

}  // namespace

TEST_F(ListBoxCommands, RowsAndColumnsAreCounted) {
  ASSERT_NE(List(), nullptr);
  EXPECT_EQ(Out("vOut:=String(List box row count(*;\"lb\"))+\" \"+String(List box column count(*;\"lb\"))"), "5 3");
  // A name that designates nothing answers 0.
  EXPECT_EQ(Out("vOut:=String(List box row count(*;\"nothing\"))"), "0");
}

TEST_F(ListBoxCommands, RowsAreSelected) {
  Out("List box select row(*;\"lb\";0;0)");
  EXPECT_EQ(Chosen(), "12345");
  Out("List box select row(*;\"lb\";3;2)");
  EXPECT_EQ(Chosen(), "1245");
  Out("List box select row(*;\"lb\";2)");
  EXPECT_EQ(Chosen(), "2");
  Out("List box select row(*;\"lb\";4;1)");
  EXPECT_EQ(Chosen(), "24");
  Out("List box select row(*;\"lb\";0;2)");
  EXPECT_EQ(Chosen(), "");
  // A negative row does nothing.
  Out("List box select row(*;\"lb\";-1;0)");
  EXPECT_EQ(Chosen(), "");
}

TEST_F(ListBoxCommands, RowsAreInsertedAndDeletedInEveryArray) {
  Out("List box insert rows(*;\"lb\";0)");
  EXPECT_EQ(Out("vOut:=String(Size of array(aName))+String(Size of array(aAge))+String(aAge{2})+String(OK)"), "6611");
  // Deleting past the end stops at the last row.
  Out("List box delete rows(*;\"lb\";5;10)");
  EXPECT_EQ(Out("vOut:=String(Size of array(aTown))+aTown{4}+String(List box row count(*;\"lb\"))"), "4t34");
  Out("List box delete rows(*;\"lb\";9)");
  EXPECT_EQ(Out("vOut:=String(OK)"), "0");
}

TEST_F(ListBoxCommands, ColumnsSortWithTheirOrderSigns) {
  Out("List box select row(*;\"lb\";1)");
  // aName is E, D, C, B, A: sorted up by it, every array follows and the selection with it.
  Out("List box sort columns(*;\"lb\";1;>)");
  EXPECT_EQ(Out("vOut:=aName{1}+aName{5}+String(aAge{1})+aTown{5}"), "AE5t1");
  EXPECT_EQ(Chosen(), "5");
  Out("List box sort columns(*;\"lb\";2;<)");
  EXPECT_EQ(Out("vOut:=String(aAge{1})+aName{1}"), "5A");
  // A column number with no sign after it sorts nothing.
  Out("List box sort columns(*;\"lb\";2)");
  EXPECT_EQ(Out("vOut:=String(aAge{1})"), "5");
}

TEST_F(ListBoxCommands, HeightsGridLinesAndLockedColumnsReadBack) {
  EXPECT_EQ(Out("List box set row height(*;\"lb\";30)\rvOut:=String(List box row height(*;\"lb\"))"), "30");
  EXPECT_EQ(Out("List box set grid(*;\"lb\";False;True)\rList box get grid(*;\"lb\";$h;$v)\r"
                "vOut:=String(Num($h))+String(Num($v))"),
            "01");
  EXPECT_EQ(Out("List box set grid colour(*;\"lb\";255;True;False)\rList box get grid colours(*;\"lb\";$h;$v)\r"
                "vOut:=String($h)"),
            "255");
  // The last column always scrolls: three columns lock two at most.
  EXPECT_EQ(Out("List box set locked columns(*;\"lb\";3)\rvOut:=String(List box locked columns(*;\"lb\"))"), "2");
  EXPECT_EQ(Out("vOut:=String(List box information(*;\"lb\";0))"), "1");
}

TEST_F(ListBoxCommands, FootersCalculateOverTheirColumns) {
  EXPECT_EQ(Out("List box set footer calculation(*;\"lb\";9)\rvOut:=String(List box footer calculation(*;\"lb\"))"),
            "9");
  // Code 4 is the sum: the ages 1 to 5 give 15 in the age footer's variable.
  Out("List box set footer calculation(*;\"lb\";4)");
  VGridFooter* footer = List()->GetGridView()->GetFooterAt(2);
  ASSERT_NE(footer->GetVariable()->GetDataSource(), nullptr);
  sLONG sum = 0;
  footer->GetVariable()->GetDataSource()->GetLong(&sum);
  EXPECT_EQ(sum, 15);
  // A method's change of the array shows in the footer at the next update.
  Out("aAge{1}:=11");
  footer->GetVariable()->GetDataSource()->GetLong(&sum);
  EXPECT_EQ(sum, 25);
}

TEST_F(ListBoxCommands, AHierarchyComesFromPointersToItsArrays) {
  // The towns are the break level of the names: five breaks, each over one name.
  Out("Pointer array(aLevels;2)\raLevels{1}:=->aTown\raLevels{2}:=->aName\r"
      "List box set hierarchy(*;\"lb\";True;aLevels)");
  EXPECT_EQ(Out("List box get hierarchy(*;\"lb\";$on)\rvOut:=String(Num($on))+\" \"+String(List box row count(*;\"lb\"))"),
            "1 10");
  VFormGrid* grid = List()->GetGrid();
  EXPECT_TRUE(grid->IsBreakRow(1));
  EXPECT_TRUE(grid->IsRowShown(2));
  // A collapse waits for the next update.
  Out("List box collapse(*;\"lb\";True)");
  EXPECT_FALSE(grid->IsRowShown(2));
  EXPECT_TRUE(grid->IsRowShown(3));
  // An expansion of a row at a level needs both numbers.
  EXPECT_EQ(db->Run("List box expand(*;\"lb\";True;2;1)"), 7);
  Out("List box set hierarchy(*;\"lb\";False)");
  EXPECT_EQ(Out("vOut:=String(List box row count(*;\"lb\"))"), "5");
}

TEST_F(ListBoxCommands, RowPropertiesOfTheListBoxAndOfAColumn) {
  // No array yet: nothing, and -255 makes none.
  EXPECT_EQ(Out("List box set row font style(*;\"lb\";2;-255)\rvOut:=String(List box row font style(*;\"lb\";2))"),
            "-255");
  EXPECT_EQ(List()->GetGridView()->GetRowStyleData(0), nullptr);
  // A colour makes the list box's array, -255 in the other rows.
  EXPECT_EQ(Out("List box set row colour(*;\"lb\";3;255;1)\r"
                "vOut:=String(List box row colour(*;\"lb\";3;1))+\" \"+String(List box row colour(*;\"lb\";4;1))"),
            "255 -255");
  // A column's own style; the list box's stays unset.
  EXPECT_EQ(Out("List box set row font style(*;\"colAge\";2;1)\r"
                "vOut:=String(List box row font style(*;\"colAge\";2))+\" \"+String(List box row font style(*;\"lb\";2))"),
            "1 -255");
  EXPECT_EQ(List()->GetGrid()->GetRowPropertyValue(0, 2, 2), 1);
  // Rows sorted carry their colours along.
  Out("List box sort columns(*;\"lb\";1;>)");
  EXPECT_EQ(Out("vOut:=String(List box row colour(*;\"lb\";3;1))"), "255");
  EXPECT_EQ(Out("vOut:=String(List box row font style(*;\"colAge\";4))"), "1");
}

TEST_F(ListBoxCommands, AColumnMovesByItsName) {
  Out("List box move column(*;\"colName\";9)");
  VGridView* view = List()->GetGridView();
  EXPECT_EQ(view->GetColumnAt(3)->GetObjectName().ToUTF8(), "colName");
  EXPECT_EQ(view->GetColumnAt(1)->GetObjectName().ToUTF8(), "colAge");
}

TEST_F(ListBoxCommands, ColumnsAreInsertedOverArraysAndCopied) {
  // Position 0 goes before the first column, 99 after the last; a variable that is no array
  // makes no column of an array list box.
  Out("Longint array(aScore;5)\rFor ($i;1;5)\r  aScore{$i}:=$i*100\rEnd for\r"
      "List box insert column(*;\"lb\";0;\"colScore\";aScore;\"hScore\";vHScore)\r"
      "List box insert column(*;\"lb\";99;\"colNot\";vPlain;\"hNot\";vHNot)");
  VGridView* view = List()->GetGridView();
  ASSERT_EQ(view->GetColumnCount(), 4);
  EXPECT_EQ(view->GetColumnAt(1)->GetObjectName().ToUTF8(), "colScore");
  EXPECT_EQ(view->GetColumnAt(1)->GetHeader()->GetObjectName().ToUTF8(), "hScore");
  // The header's variable is the one given.
  VariableReference given{};
  ASSERT_NE(view->GetColumnAt(1)->GetHeader()->GetVariable()->GetDataSource(), nullptr);
  ASSERT_TRUE(view->GetColumnAt(1)->GetHeader()->GetVariable()->GetDataSource()->GetReference(&given));
  ASSERT_EQ(given.isVariable, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(given.u.variable.name + 1), given.u.variable.name[0]), "vHScore");
  EXPECT_EQ(view->GetColumnAt(2)->GetObjectName().ToUTF8(), "colName");
  // The new array sorts with the others.
  EXPECT_EQ(Out("List box sort columns(*;\"lb\";1;<)\rvOut:=String(aScore{1})+aName{1}"), "500A");
  // Rows inserted reach the new array too.
  Out("List box insert rows(*;\"lb\";1)");
  EXPECT_EQ(Out("vOut:=String(Size of array(aScore))"), "6");

  // The copy of the age column keeps its width and limits.
  Out("List box set column width(*;\"colAge\";70;60;90)\rText array(aNote;6)\r"
      "List box duplicate column(*;\"colAge\";99;\"colNote\";aNote;\"hNote\";vHNote)");
  ASSERT_EQ(view->GetColumnCount(), 5);
  EXPECT_EQ(Out("vOut:=String(List box column width(*;\"colNote\";$min;$max))+\" \"+String($min)+\" \"+String($max)+"
                "\" \"+String(List box column width(*;\"colName\"))"),
            "70 60 90 120");
  EXPECT_EQ(view->GetColumnAt(5)->GetHeader()->GetTitle().ToUTF8(), "Age");
  EXPECT_EQ(view->GetColumnAt(5)->GetHeader()->GetObjectName().ToUTF8(), "hNote");
  EXPECT_EQ(Out("aNote{2}:=\"n\"\rvOut:=String(List box row count(*;\"lb\"))"), "6");
  std::unique_ptr<VValueSingle> cell(List()->GetGrid()->GetCellValue(5, 2, nullptr));
  ASSERT_NE(cell, nullptr);
  VString text;
  cell->GetString(text);
  EXPECT_EQ(text.ToUTF8(), "n");

  // A formula column of an array list box must name an array.
  Out("List box insert formula column(*;\"lb\";1;\"colF\";\"aTown\";2;\"hF\";vHF)\r"
      "List box insert formula column(*;\"lb\";1;\"colG\";\"1+2\";1;\"hG\";vHG)");
  ASSERT_EQ(view->GetColumnCount(), 6);
  EXPECT_EQ(view->GetColumnAt(1)->GetObjectName().ToUTF8(), "colF");
}

TEST_F(ListBoxCommands, ArraysOfTheColumnsAndOfTheRowProperties) {
  Out("List box set row colour(*;\"lb\";2;255;1)");
  EXPECT_EQ(Out("Text array($names;0)\rText array($headers;0)\rPointer array($vars;0)\rPointer array($headVars;0)\r"
                "Boolean array($shown;0)\rPointer array($styles;0)\r"
                "List box get arrays(*;\"lb\";$names;$headers;$vars;$headVars;$shown;$styles)\r"
                "$age:=$vars{2}\r$back:=$styles{3}\r"
                "vOut:=String(OK)+\" \"+$names{3}+\" \"+$headers{1}+\" \"+String(Size of array($vars))+\" \"+"
                "String($age->{4})+\" \"+String(Num($shown{1}))+\" \"+String(Size of array($styles))+\" \"+"
                "String($back->{2})+\" \"+String(Num(Is nil pointer($styles{1})))"),
            "1 colTown  3 4 1 4 255 1");
  // A names array that holds no texts fills nothing but the row property pointers.
  EXPECT_NE(db->Run("Longint array($wrong;0)\rText array($headers;0)\rPointer array($vars;0)\rPointer array($headVars;0)\r"
                    "Boolean array($shown;0)\rPointer array($styles;0)\r"
                    "List box get arrays(*;\"lb\";$wrong;$headers;$vars;$headVars;$shown;$styles)\r"
                    "vOut:=String(Size of array($headers))+String(Size of array($styles))"),
            0);
  // The array of one kind by a pointer.
  EXPECT_EQ(Out("$p:=List box get array(*;\"lb\";1)\r$q:=List box get array(*;\"lb\";0)\r"
                "vOut:=String($p->{2})+String(Num(Is nil pointer($q)))"),
            "2551");
}

TEST_F(ListBoxCommands, TheHierarchyReadsBackAsPointersAndItsBreaksOpenByState) {
  Out("Pointer array(aLevels;2)\raLevels{1}:=->aTown\raLevels{2}:=->aName\r"
      "List box set hierarchy(*;\"lb\";True;aLevels)");
  EXPECT_EQ(Out("Pointer array($back;0)\rList box get hierarchy(*;\"lb\";$on;$back)\r$first:=$back{1}\r"
                "vOut:=String(Size of array($back))+$first->{3}+String(OK)"),
            "2t31");
  VFormGrid* grid = List()->GetGrid();
  // State 2 closes the break over array row 3, another state opens it again.
  const sLONG breakRow = grid->ArrayRowToDisplayRow(3) - 1;
  ASSERT_TRUE(grid->IsBreakRow(breakRow));
  Out("List box set node state(*;\"lb\";3;1;2)");
  EXPECT_TRUE(grid->IsBreakRowCollapsed(breakRow));
  Out("List box set node state(*;\"lb\";3;1)");
  EXPECT_FALSE(grid->IsBreakRowCollapsed(breakRow));
}

TEST_F(ListBoxCommands, TheObjectListCommandsReachColumnsByName) {
  Out("vL:=New list\rAppend list item(vL;\"Lyon\";1)\rAppend list item(vL;\"Nice\";2)\r"
      "Save choice list(vL;\"Towns\")\rCLEAR LIST(vL)");
  VGridColumn* town = List()->GetGridView()->GetColumnAt(3);
  // The kind stands between the object and the name; without it the choice list.
  EXPECT_EQ(Out("Set list by name(*;\"colTown\";\"Towns\")\rSet list by name(*;\"colTown\";2;\"Towns\")\r"
                "vOut:=Object list name(*;\"colTown\")+\",\"+Object list name(*;\"colTown\";1)+\",\"+"
                "Object list name(*;\"colTown\";2)"),
            "Towns,,Towns");
  EXPECT_NE(town->GetListRef(VGridColumn::kChoiceList), 0);
  EXPECT_EQ(town->GetChoiceValues().size(), 2u);
  EXPECT_FALSE(town->AcceptsText(VString("Nice")));
  // By reference: the column holds the method's list; the number reads back.
  EXPECT_EQ(Out("vMine:=New list\rAppend list item(vMine;\"Paris\";1)\r"
                "Set object list by reference(*;\"colTown\";1;vMine)\r"
                "vOut:=String(Num(Object list reference(*;\"colTown\";1)=vMine))"),
            "1");
  EXPECT_TRUE(town->HasRequiredChoices());
  EXPECT_FALSE(List()->GetGrid()->IsTextEntryColumn(3));
  // An unknown name takes the list away; other columns were never touched.
  Out("Set list by name(*;\"colTown\";\"Nothing\")");
  EXPECT_EQ(town->GetListRef(VGridColumn::kChoiceList), 0);
  EXPECT_EQ(List()->GetGridView()->GetColumnAt(1)->GetListRef(VGridColumn::kExcludedList), 0);
  Out("CLEAR LIST(vMine)");
}

TEST_F(ListBoxCommands, AColumnNamedTakesTheFocusForItsListBox) {
  Out("Go to object(*;\"\")");
  Controller()->ApplyPendingFocus();
  ASSERT_EQ(Controller()->GetCurrentObject(), nullptr);
  Out("Go to object(*;\"colTown\")");
  Controller()->ApplyPendingFocus();
  EXPECT_EQ(Controller()->GetCurrentObject(), List()->GetRecord());
  // A name of nothing leaves the focus where it is.
  Out("Go to object(*;\"colNothing\")");
  Controller()->ApplyPendingFocus();
  EXPECT_EQ(Controller()->GetCurrentObject(), List()->GetRecord());
}

TEST_F(ListBoxCommands, HeadersAndFootersKeepTheirHelpTips) {
  VGridColumn* town = List()->GetGridView()->GetColumnAt(3);
  town->GetHeader()->SetObjectName(VString("hdTown"));
  town->GetFooter()->SetObjectName(VString("ftTown"));
  EXPECT_EQ(Out("Set object help tip(*;\"hdTown\";\"The town\")\rSet object help tip(*;\"ft@\";\"Towns\")\r"
                "vOut:=Object help tip(*;\"hdTown\")+\",\"+Object help tip(*;\"ftTown\")+\",\"+"
                "Object help tip(*;\"hdNothing\")"),
            "The town,Towns,");
  VString tip;
  List()->GetGridView()->GetColumnAt(1)->GetHeader()->GetTip(tip);
  EXPECT_EQ(tip.ToUTF8(), "") << "a header without the name keeps no tip";
}

namespace {

// People whose name may not be "Bad": their trigger refuses the save.
const char* kGuardedPeople = R"(<base name="GuardedPeople" uuid="5A1E0C0DE0000000000000000000B0BC">
  <table name="Person"><table_extra trigger_insert="true" trigger_update="true"/>
    <field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kPeopleForm = R"j({"name": "People", "width": 400, "height": 300, "pages": [{"objects": [
  {"class": "listBox", "name": "lb", "rect": [10, 10, 210, 310], "kind": "selection", "table": "Person",
   "columns": [{"name": "colName", "variable": "[Person]name"}]}]}]})j";
const char* kPersonEntry = R"({"name": "Entry",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"}]}]})";

class SelectionListBoxRecords : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kGuardedPeople,
                std::map<std::string, std::string>{{"forms/People.json", kPeopleForm},
                                                   {"tables/Person/forms/Entry.json", kPersonEntry},
                                                   {"tables/Person/trigger.txt", "If ([Person]name=\"Bad\")\r$0:=7\rEnd if"},
                                                   {"methods/Noted.txt", "vErrors:=vErrors+1"}});
    InstallListBoxServices();
  }
  void TearDown() override { CloseSession(); }
};

}  // namespace

// A selection list box sends its rows to the table's input form: the row's record opens there,
// and a row asked for while that form's record cannot be saved changes nothing; once it can, the
// same form goes on with the row's record.
TEST_F(SelectionListBoxRecords, ARowsRecordOpensInTheInputFormAndWaitsWhileItCannotBeSaved) {
  ASSERT_EQ(db->Run("For ($i;1;2)\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r"
                    "  Save record([Person])\rEnd for\rAll records([Person])\rSet input form([Person];\"Entry\")"),
            0);
  VFormGrid_Field* grid = nullptr;
  saisierec* entry = nullptr;
  bool opened = false, refused = true, reused = false, sameForm = false;
  std::string shownWhenRefused, shownWhenReused;
  actions.push_back([&] {
    VWindow front = VWindowMgr::Get()->GetFrontWindow();
    saisierec* controller = GetWindowFormController(front.GetNativeWindow());
    VFormContext* form = controller ? controller->GetFormContext() : nullptr;
    auto* object = form ? dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(form->FindObjectRecordByName(VString("lb"))))
                        : nullptr;
    grid = object ? dynamic_cast<VFormGrid_Field*>(object->GetGrid()) : nullptr;
    ASSERT_NE(grid, nullptr);
    grid->SetDoubleClickAction(12);
    // The record form runs over the list until it is accepted.
    opened = grid->EditRow(0, true, 1);
  });
  actions.push_back([&] {
    entry = GetWindowFormController(Front());
    server.InjectKey(kKeyA, kWSModControl);
    server.InjectText("Bad");
  });
  actions.push_back([&] {
    refused = grid->EditRow(1, true, 0);
    ASSERT_EQ(db->Run("vShown:=[Person]name"), 0);
    shownWhenRefused = db->Text("vShown");
    server.InjectKey(kKeyA, kWSModControl);
    server.InjectText("Ada");
  });
  actions.push_back([&] {
    reused = grid->EditRow(1, true, 0);
    sameForm = GetWindowFormController(Front()) == entry;
    ASSERT_EQ(db->Run("vShown:=[Person]name"), 0);
    shownWhenReused = db->Text("vShown");
    server.InjectKey(kKeyEnter, 0);
  });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("vErrors:=0\rOn error call(\"Noted\")\rForm dialog(\"People\")\rOn error call(\"\")"), 0);
  ASSERT_EQ(db->Run("All records([Person])\rOrder by([Person];[Person]name;>)\rFirst record([Person])\r"
                    "vFirst:=[Person]name\rNext record([Person])\rvSecond:=[Person]name"),
            0);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(refused);
  EXPECT_EQ(shownWhenRefused, "Bad") << "still the first person, as typed";
  EXPECT_TRUE(reused);
  EXPECT_TRUE(sameForm);
  EXPECT_EQ(shownWhenReused, "P2");
  EXPECT_EQ(db->Text("vFirst"), "Ada");
  EXPECT_EQ(db->Text("vSecond"), "P2");
}

namespace {

// The list box with buttons for its records: change, add, delete.
const char* kPeopleWithButtons = R"j({"name": "PeopleButtons", "width": 400, "height": 300, "pages": [{"objects": [
  {"class": "listBox", "name": "lb", "rect": [10, 10, 210, 310], "kind": "selection", "table": "Person",
   "columns": [{"name": "colName", "variable": "[Person]name"}]},
  {"class": "button", "name": "bEdit", "rect": [230, 10, 250, 90], "variable": "bEdit", "title": "Change",
   "action": "editSubrecord"},
  {"class": "button", "name": "bAdd", "rect": [230, 100, 250, 180], "variable": "bAdd", "title": "Add",
   "action": "addSubrecord"},
  {"class": "button", "name": "bDelete", "rect": [230, 190, 250, 270], "variable": "bDelete", "title": "Delete",
   "action": "deleteSubrecord"}]}]})j";

class ListBoxRecordButtons : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kGuardedPeople, std::map<std::string, std::string>{{"forms/PeopleButtons.json", kPeopleWithButtons},
                                                                   {"tables/Person/forms/Entry.json", kPersonEntry}});
    InstallListBoxServices();
    ASSERT_EQ(db->Run("For ($i;1;3)\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r"
                      "  Save record([Person])\rEnd for\rAll records([Person])\rSet input form([Person];\"Entry\")"),
              0);
  }
  void TearDown() override { CloseSession(); }

  VFormGrid_Field* Grid() {
    saisierec* controller = GetWindowFormController(Front());
    VFormContext* form = controller ? controller->GetFormContext() : nullptr;
    auto* object = form ? dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(form->FindObjectRecordByName(VString("lb"))))
                        : nullptr;
    return object ? dynamic_cast<VFormGrid_Field*>(object->GetGrid()) : nullptr;
  }
  // A click in the middle of a row of the list box (1-based), or of a button by its rectangle.
  void ClickRow(sLONG row) {
    const VRect cell = Grid()->GlobalCellRect(1, row);
    server.InjectClick(Front(), sLONG(cell.GetX() + cell.GetWidth() / 2), sLONG(cell.GetY() + cell.GetHeight() / 2),
                       kWSButtonLeft, 1);
  }
  void ClickAt(sLONG x, sLONG y) { server.InjectClick(Front(), x, y, kWSButtonLeft, 1); }
};

}  // namespace

// The standard actions of buttons reach the list box the click left: change opens the current
// row's record in the input form, add a new one there, delete removes the highlighted records.
TEST_F(ListBoxRecordButtons, ButtonsChangeAddAndDeleteTheListsRecords) {
  saisierec* list = nullptr;
  bool editOpened = false, addOpened = false;
  std::string shownForEdit;
  actions.push_back([&] {
    list = GetWindowFormController(Front());
    ASSERT_NE(Grid(), nullptr);
    // The rows the user highlights are the records of this set.
    ASSERT_EQ(db->Run("List box set table source(*;\"lb\";1;\"Marked\")"), 0);
  });
  actions.push_back([&] { ClickRow(2); });
  actions.push_back([&] { ClickAt(50, 240); });
  actions.push_back([&] {
    editOpened = GetWindowFormController(Front()) != list;
    ASSERT_EQ(db->Run("vShown:=[Person]name"), 0);
    shownForEdit = db->Text("vShown");
    server.InjectKey(kKeyEscape, 0);
  });
  actions.push_back([&] { ClickAt(140, 240); });
  actions.push_back([&] {
    addOpened = GetWindowFormController(Front()) != list;
    server.InjectText("Zed");
  });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { ClickRow(1); });
  actions.push_back([&] { ClickAt(230, 240); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("Form dialog(\"PeopleButtons\")"), 0);
  EXPECT_TRUE(editOpened);
  EXPECT_EQ(shownForEdit, "P2");
  EXPECT_TRUE(addOpened);
  ASSERT_EQ(db->Run("All records([Person])\rOrder by([Person];[Person]name;>)\rvNames:=\"\"\r"
                    "For ($i;1;Records in selection([Person]))\rvNames:=vNames+[Person]name+\" \"\r"
                    "Next record([Person])\rEnd for"),
            0);
  EXPECT_EQ(db->Text("vNames"), "P2 P3 Zed ");
  ASSERT_EQ(db->Responder().GetRequests().size(), 1u) << "the deletion was confirmed once";
  EXPECT_NE(db->Responder().GetRequests()[0].Text("mess0").ToUTF8().find("record"), std::string::npos);
}
