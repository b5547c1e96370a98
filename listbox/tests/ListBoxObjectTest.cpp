// A list box on a form as the form runtime makes it: the factory builds the object for the form's
// list box, which shows its arrays, and the form's mouse and keys reach the list box's cells and
// headers where they are drawn.
#include <gtest/gtest.h>

#include <cstring>

#include "forms/objects/controls/tests/FormControlsFixture.h"
#include "listbox/VFormGrid_Array.h"
#include "listbox/VFormObject_ListBox.h"
#include "listbox/VGridItemIterator.h"
#include "listbox/VGridVariable.h"
#include "forms/VFOLinkManager.h"
#include "forms/objects/VFormObjectRef.h"
#include "forms/records/VFormRecords.h"
#include "language/values/VDataSource.h"
#include "listbox/VGridView.h"
#include "platform/fenestra/VEvent.h"
#include "platform/winsys/WindowServerKeys.h"

namespace {

using namespace formtests;

const char* kListBoxObjectStructure = R"(<base name="Boxes" uuid="5A1E0C0DE0000000000000000000B0BA">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kListBoxObjectForm = R"j({"name": "Grid", "width": 400, "height": 300, "pages": [{"objects": [
  {"class": "listBox", "name": "lb", "rect": [10, 10, 210, 310], "variable": "aChosen",
   "columns": [{"name": "colName", "variable": "aName", "header": "Name", "width": 150},
               {"name": "colAge", "variable": "aAge", "header": "Age", "width": 100, "enterable": false}]}]}]})j";

class ListBoxObjectTest : public FormObjectsFixture {
 protected:
  void SetUp() override {
    Open(kListBoxObjectStructure, {{"forms/Grid.json", kListBoxObjectForm}});
    InstallListBoxServices();
    ASSERT_EQ(db->Run("Text array(aName;4)\raName{1}:=\"d\"\raName{2}:=\"b\"\raName{3}:=\"a\"\raName{4}:=\"c\"\r"
                      "Longint array(aAge;5)\rFor ($i;1;5)\r  aAge{$i}:=$i*10\rEnd for"),
              0);
    ASSERT_NE(Load("Grid", false), nullptr);
    list = Object<VFormObject_ListBox>("lb");
    ASSERT_NE(list, nullptr);
    list->Update(false);
  }
  // The point of a cell of the body (row >= 1) or of a header (row 0), in window coordinates.
  VFormMouseEvent CellPoint(sLONG col, sLONG row) {
    VRect bounds;
    list->GetWindowBounds(bounds);
    VGridView* view = list->GetGridView();
    VFormMouseEvent event;
    event.where.h = sWORD(bounds.GetX() + view->GetCVColLeft(col) + 5);
    const double header = view->GetColHeaderHeight();
    event.where.v = sWORD(bounds.GetY() + (row == 0 ? header / 2 : header + (row - 1) * view->GetRowHeight() + 5));
    return event;
  }
  void Press(sLONG col, sLONG row) {
    list->MouseDownWithDrag(CellPoint(col, row), false);
    list->MouseUp(CellPoint(col, row));
  }
  std::string Names() {
    EXPECT_EQ(db->Run("vJoined:=\"\"\rFor ($i;1;Size of array(aName))\r  vJoined:=vJoined+aName{$i}\rEnd for"), 0);
    return db->Text("vJoined");
  }

  VFormObject_ListBox* list = nullptr;
};

TEST_F(ListBoxObjectTest, TheFactoryMakesTheListBoxOfTheFormsArrays) {
  VGridView* view = list->GetGridView();
  ASSERT_EQ(view->GetColumnCount(), 2);
  EXPECT_EQ(view->GetHeaderAt(1)->GetTitle().ToUTF8(), "Name");
  EXPECT_EQ(view->GetColumnWidth(1), 150);
  EXPECT_FALSE(view->GetColumnAt(2)->IsEnterable());
  // Four names and five ages: four rows, and the list box's own array holds four choices.
  EXPECT_EQ(list->GetGrid()->GetRowCount(), 4);
  EXPECT_EQ(db->Run("vCount:=Size of array(aChosen)"), 0);
  EXPECT_EQ(db->Number("vCount"), 4);
}

TEST_F(ListBoxObjectTest, TheFormsMouseAndKeysReachTheCells) {
  Press(1, 2);
  EXPECT_EQ(db->Run("vOn:=Num(aChosen{2})+Num(aChosen{1})"), 0);
  EXPECT_EQ(db->Number("vOn"), 1);
  VFormKeyEvent down;
  down.keyCode = nexa::kKeyDown;
  list->HandleKeyDown(down);
  EXPECT_TRUE(list->GetGrid()->IsRowSelected(3));
  EXPECT_FALSE(list->GetGrid()->IsRowSelected(2));
  // A click on the first header sorts every array of the list box by it.
  Press(1, 0);
  EXPECT_EQ(Names(), "abcd");
  EXPECT_EQ(db->Run("vAges:=String(aAge{1})+String(aAge{4})+String(aAge{5})"), 0);
  EXPECT_EQ(db->Text("vAges"), "301050");
  EXPECT_TRUE(list->GetGrid()->IsRowSelected(1));
}

TEST_F(ListBoxObjectTest, ArraysChangedByAMethodShowAtTheNextUpdate) {
  ASSERT_EQ(db->Run("Append to array(aName;\"e\")\rAppend to array(aName;\"f\")"), 0);
  list->Update(false);
  EXPECT_EQ(list->GetGrid()->GetRowCount(), 5);
}

// What a reference designates in a list box, in order: the list box, columns, headers, footers.
TEST_F(ListBoxObjectTest, AReferenceWalksTheListBoxItsColumnsHeadersAndFooters) {
  VGridView* view = list->GetGridView();
  view->GetHeaderAt(1)->SetObjectName(VString("hName"));
  view->GetFooterAt(2)->SetObjectName(VString("hAge"));
  auto walk = [&](const VFormObjectRef& reference) {
    std::string found;
    VGridItemIterator items(*list, &reference, true, true, true, true);
    sLONG kind = -1, col = -1, sub = -1;
    while (items.Next(&kind, &col, &sub)) found += std::to_string(kind) + ":" + std::to_string(col) + " ";
    return found;
  };
  EXPECT_EQ(walk(VFormObjectRef(VString("col@"))), "1:1 1:2 ");
  EXPECT_EQ(walk(VFormObjectRef(VString("h@"))), "2:1 3:2 ");
  EXPECT_EQ(walk(VFormObjectRef(VString("lb"))), "0:0 ");
  EXPECT_EQ(walk(VFormObjectRef(VString("none"))), "");
  EXPECT_EQ(VGridItemIterator::ObjectTypeOf(*list, nullptr), 7);
  const struct {
    const char* name;
    sLONG type;
  } types[] = {{"lb", 7}, {"colAge", 9}, {"hName", 8}, {"hAge", 10}, {"none", 7}};
  for (const auto& t : types) {
    VFormObjectRef reference{VString(t.name)};
    EXPECT_EQ(VGridItemIterator::ObjectTypeOf(*list, &reference), t.type) << t.name;
  }
  // By pointer: the column that shows the array.
  VariableReference age{};
  ASSERT_TRUE(view->GetColumnAt(2)->GetData()->GetVariableReference(&age));
  VFormObjectRef byPointer(age);
  EXPECT_EQ(walk(byPointer), "1:2 ");
  EXPECT_EQ(list->FindColumn(&byPointer), 2);
}

// A form loaded only to be measured has the list box's geometry, and leaves its arrays alone.
TEST_F(ListBoxObjectTest, AFormLoadedOnlyToBeMeasuredLeavesTheArraysAlone) {
  ASSERT_EQ(db->Run("Append to array(aName;\"e\")\rAppend to array(aAge;60)\rBoolean array(aChosen;0)"), 0);
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
  VFormInfo* info = database->GetProjectFormList()->NewFormInfoByName(VString("Grid"));
  ASSERT_NE(info, nullptr);
  auto measured = std::make_unique<VFormContext>(database, db->LanguageContext(), nullptr, 0);
  const bool loaded = measured->LoadForm(info, nullptr, true, true, true);
  info->Release();
  ASSERT_TRUE(loaded);
  VObjectRecord* record = measured->FindObjectRecordByName(VString("lb"));
  auto* other = record ? dynamic_cast<VFormObject_ListBox*>(GetRecordFormObject(record)) : nullptr;
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->GetGridView()->GetColumnCount(), 2);
  EXPECT_EQ(other->GetGridView()->GetColumnWidth(1), 150);
  EXPECT_EQ(other->GetGrid()->GetRowCount(), 0);
  EXPECT_EQ(db->Run("vCount:=Size of array(aChosen)"), 0);
  EXPECT_EQ(db->Number("vCount"), 0) << "the selection array is not resized";
  measured.reset();
  // The list box of the form in use still follows its arrays.
  list->Update(false);
  EXPECT_EQ(list->GetGrid()->GetRowCount(), 5);
}

// Two columns with methods: the first takes every event and refuses the entry of its cells, the
// second takes the header click only; the list box's own method hears every event after them.
const char* kMethodsForm = R"j({"name": "Methods", "width": 400, "height": 300, "pages": [{"objects": [
  {"class": "listBox", "name": "lbm", "rect": [10, 10, 210, 310], "variable": "aOn",
   "events": ["clicked", 41, 42],
   "columns": [{"name": "colA", "variable": "aA", "header": "A", "width": 150},
               {"name": "colB", "variable": "aB", "header": "B", "width": 100, "events": [42],
                "method": "vHeard:=vHeard+\"B\"+String(Form event code)+\" \"\rIf (Form event code=42)\r  $self:=Object pointer(0)\r  $self->:=7\rEnd if"}]}]}]})j";

class ColumnMethodsTest : public FormObjectsFixture {
 protected:
  void SetUp() override {
    Open(kListBoxObjectStructure, {{"forms/Methods.json", kMethodsForm},
                      {"forms/Methods.colA.txt",
                       "vHeard:=vHeard+\"A\"+String(Form event code)+\" \"\rIf (Form event code=41)\r  $0:=-1\rEnd if\r"
                       "If (Form event code=4)\r  $self:=Object pointer(0)\r  vSelf:=$self->{1}\r"
                       "  vRows:=List box row count(aOn)\rEnd if"},
                      {"forms/Methods.lbm.txt", "vHeard:=vHeard+\"L\"+String(Form event code)+\" \""}});
    InstallListBoxServices();
    ASSERT_EQ(db->Run("vHeard:=\"\"\rText array(aA;3)\rText array(aB;3)\rFor ($i;1;3)\r  aA{$i}:=String($i)\r"
                      "  aB{$i}:=String(4-$i)\rEnd for"),
              0);
    ASSERT_NE(Load("Methods", false), nullptr);
    list = Object<VFormObject_ListBox>("lbm");
    ASSERT_NE(list, nullptr);
    list->Update(false);
  }
  std::string Heard() {
    std::string heard = db->Text("vHeard");
    EXPECT_EQ(db->Run("vHeard:=\"\""), 0);
    return heard;
  }
  VFormObject_ListBox* list = nullptr;
};

TEST_F(ColumnMethodsTest, AColumnsMethodRunsBeforeTheListBoxsAndMayRefuseTheEntry) {
  VGridView* view = list->GetGridView();
  ASSERT_EQ(view->GetColumnAt(1)->GetMethodID() != 0, true);
  EXPECT_EQ(view->GetColumnAt(1)->GetEventMask(), ~nexa::uLONG8(0));
  EXPECT_EQ(view->GetColumnAt(2)->GetEventMask(), nexa::uLONG8(1) << 42);
  // The first column's method refuses: no cell of it is edited, though the list box's method
  // (which answers nothing) heard the event too.
  Heard();
  EXPECT_FALSE(list->GetGrid()->CanEditCell(1, 2));
  EXPECT_EQ(Heard(), "A41 L41 ");
  EXPECT_TRUE(list->GetGrid()->CanEditCell(2, 2));
  EXPECT_EQ(Heard(), "L41 ");
  // A header click runs the method of its column.
  nexa::VRefPtr<nexa::VMouseEvent> press = nexa::VRefPtr<nexa::VMouseEvent>::Adopt(
      nexa::VMouseEvent::Create(nexa::kEventMouseDown, nexa::VPoint(10, 5), nexa::VMouseEvent::kMainButton, 0, 1));
  list->GetGrid()->HeaderMouseDown(nullptr, 2, 0, press.Get(), 0);
  EXPECT_EQ(Heard().substr(0, 8), "B42 L42 ");
  EXPECT_EQ(db->Run("vFirst:=aB{1}+aA{1}"), 0);
  EXPECT_EQ(db->Text("vFirst"), "13");
  // For its header's click the method's Self is the header's variable, not the column's array.
  VDataSource* header = view->GetColumnAt(2)->GetHeader()->GetVariable()->GetDataSource();
  ASSERT_NE(header, nullptr);
  nexa::sLONG value = 0;
  header->GetLong(&value);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(db->Run("vFirst:=aB{1}"), 0);
  EXPECT_EQ(db->Text("vFirst"), "1");
}

TEST_F(ColumnMethodsTest, SelfInAColumnsMethodIsTheColumnsArray) {
  ASSERT_EQ(db->Run("vSelf:=\"\""), 0);
  nexa::VRefPtr<nexa::VMouseEvent> press = nexa::VRefPtr<nexa::VMouseEvent>::Adopt(
      nexa::VMouseEvent::Create(nexa::kEventMouseDown, nexa::VPoint(10, 5), nexa::VMouseEvent::kMainButton, 0, 1));
  list->GetGrid()->CellMouseDown(nullptr, 1, 2, press.Get(), 0);
  EXPECT_NE(Heard().find("A4 "), std::string::npos);
  EXPECT_EQ(db->Text("vSelf"), "1");
  // The list box is still found by its own variable while its column's method runs.
  EXPECT_EQ(db->Number("vRows"), 3);
  // Outside the column's method the list box is its own variable again.
  VariableReference own{}, column{};
  ASSERT_TRUE(list->GetGridView()->GetColumnAt(1)->GetData()->GetVariableReference(&column));
  list->GetVariableReference(&own);
  EXPECT_NE(std::memcmp(own.u.variable.name, column.u.variable.name, sizeof own.u.variable.name), 0);
}

const char* kLinkedForm = R"j({"name": "Linked", "width": 400, "height": 300, "pages": [{"objects": [
  {"class": "listBox", "name": "left", "rect": [10, 10, 160, 90], "variable": "aLeftOn",
   "columns": [{"name": "colLeft", "variable": "aLeft", "header": "Left", "width": 100}]},
  {"class": "listBox", "name": "right", "rect": [170, 10, 320, 90], "variable": "aRightOn",
   "columns": [{"name": "colRight", "variable": "aRight", "header": "Right", "width": 100}]}]}]})j";

// List boxes of one group, made as the runtime makes them once the form's records say they are
// grouped: they join their context's manager for the group when they are built.
class LinkedListBoxTest : public FormObjectsFixture {
 protected:
  void SetUp() override {
    std::string source = kLinkedForm;
    // Both list boxes given one link number.
    for (const std::string variable : {"\"aLeftOn\"", "\"aRightOn\""})
      if (linked) source.insert(source.find(variable) + variable.size(), ", \"link\": 4");
    Open(kListBoxObjectStructure, {{"forms/Linked.json", source}});
    InstallListBoxServices();
    ASSERT_EQ(db->Run("Longint array(aLeft;10)\rLongint array(aRight;7)\rFor ($i;1;10)\r  aLeft{$i}:=$i\rEnd for\r"
                      "For ($i;1;7)\r  aRight{$i}:=$i*100\rEnd for"),
              0);
    ASSERT_NE(Load("Linked", false), nullptr);
    for (const char* name : {"left", "right"}) {
      auto* record = dynamic_cast<VListBoxRecord*>(form->FindObjectRecordByName(VString(name)));
      ASSERT_NE(record, nullptr);
      record->grouped = grouped;
      record->groupNumber = 1;
      boxes.push_back(std::make_unique<VFormObject_ListBox>(form.get(), record, 1));
    }
    for (auto& box : boxes) box->Attach(0);
  }
  void TearDown() override {
    boxes.clear();
    FormObjectsFixture::TearDown();
  }
  VFormGrid* Grid(size_t i) { return boxes[i]->GetGrid(); }

  bool grouped = true;
  bool linked = false;
  std::vector<std::unique_ptr<VFormObject_ListBox>> boxes;
};

TEST_F(LinkedListBoxTest, GroupedListBoxesShowTheFewestRowsAndSelectAndScrollTogether) {
  ASSERT_NE(Grid(0)->GetLinkManager(), nullptr);
  EXPECT_EQ(Grid(0)->GetLinkManager(), Grid(1)->GetLinkManager());
  EXPECT_EQ(Grid(0)->GetLinkManager()->GetMembers().size(), 2u);
  // Ten rows and seven: both show seven, and the left one's arrays keep their ten elements.
  EXPECT_EQ(Grid(0)->GetRowCount(), 7);
  EXPECT_EQ(Grid(1)->GetRowCount(), 7);
  EXPECT_EQ(Grid(0)->GetGridView()->GetCellRowCount(), 7);
  EXPECT_EQ(db->Run("vSizes:=String(Size of array(aLeft))+\"/\"+String(Size of array(aLeftOn))"), 0);
  EXPECT_EQ(db->Text("vSizes"), "10/10");

  // A row the user selects in one is selected in the other, and only that row.
  EXPECT_TRUE(Grid(1)->SelectRowByClick(3, 0, true));
  EXPECT_TRUE(Grid(0)->IsRowSelected(3));
  EXPECT_EQ(Grid(0)->GetSelectedCount(), 1);
  EXPECT_TRUE(Grid(0)->SelectRowByClick(5, 0, true));
  EXPECT_TRUE(Grid(1)->IsRowSelected(5));
  EXPECT_FALSE(Grid(1)->IsRowSelected(3));

  // Scrolling one scrolls the other to the same vertical position.
  VGridView* left = Grid(0)->GetGridView();
  VGridView* right = Grid(1)->GetGridView();
  right->ScrollTo(0, 0);
  left->ScrollTo(0, 0);
  left->Scroll(0, 2, nexa::kCellScrollCells, true);
  ASSERT_GT(left->GetVScrollPosition(), 0);
  EXPECT_EQ(right->GetVScrollPosition(), left->GetVScrollPosition());

  // Rows added to the shorter arrays let the whole group show more at the next update.
  ASSERT_EQ(db->Run("Append to array(aRight;800)\rAppend to array(aRight;900)"), 0);
  boxes[1]->Update(false);
  EXPECT_EQ(Grid(0)->GetRowCount(), 9);
  EXPECT_EQ(Grid(1)->GetRowCount(), 9);
  // A list box that goes away leaves its group.
  boxes[1].reset();
  EXPECT_EQ(Grid(0)->GetLinkManager()->GetMembers().size(), 1u);
}

class UnlinkedListBoxTest : public LinkedListBoxTest {
 protected:
  void SetUp() override {
    grouped = false;
    LinkedListBoxTest::SetUp();
  }
};

TEST_F(UnlinkedListBoxTest, ListBoxesWithoutAGroupKeepTheirOwnRowsAndScrolling) {
  EXPECT_EQ(Grid(0)->GetLinkManager(), nullptr);
  EXPECT_TRUE(form->GetLinkManagers().empty());
  EXPECT_EQ(Grid(0)->GetRowCount(), 10);
  EXPECT_EQ(Grid(1)->GetRowCount(), 7);
  EXPECT_TRUE(Grid(1)->SelectRowByClick(3, 0, true));
  EXPECT_FALSE(Grid(0)->IsRowSelected(3));
  Grid(0)->GetGridView()->Scroll(0, 2, nexa::kCellScrollCells, true);
  EXPECT_EQ(Grid(1)->GetGridView()->GetVScrollPosition(), 0);
}

// The same list boxes linked by their stored link number instead of a group.
class NumberLinkedListBoxTest : public LinkedListBoxTest {
 protected:
  void SetUp() override {
    grouped = false;
    linked = true;
    LinkedListBoxTest::SetUp();
  }
};

TEST_F(NumberLinkedListBoxTest, ListBoxesOfOneLinkNumberShareTheirManager) {
  ASSERT_NE(Grid(0)->GetLinkManager(), nullptr);
  EXPECT_EQ(Grid(0)->GetLinkManager(), Grid(1)->GetLinkManager());
  EXPECT_EQ(Grid(0)->GetRowCount(), 7);
  EXPECT_TRUE(Grid(1)->SelectRowByClick(3, 0, true));
  EXPECT_TRUE(Grid(0)->IsRowSelected(3));
}

}  // namespace
