// A selection list box over a real data file: a table of 1,000 people shown ten rows at a time.
// Its window of cached rows follows the scrolling, each record is loaded once per place it takes
// in the window (the row event tells), highlighted rows live in a named set, typing into a field
// cell writes the record, and deleting highlighted rows asks first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VQzDatabaseDesignView.h"
#include "language/values/VDataSource.h"
#include "listbox/VFormGrid_Field.h"
#include "listbox/VGridAsyncOperation.h"
#include "listbox/VGridDataKinds.h"
#include "listbox/VGridView.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

const char* kSelectionListBoxStructure = R"(<base name="People" uuid="5A1E0C0DE0000000000000000000B0B5">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/></table>
</base>)";

constexpr sLONG kPeople = 1000;

// The list box is on its own: the data file with its 1,000 people is made once for the cases.
class SelectionListBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db = new DatabaseCommandRunner(kSelectionListBoxStructure);
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
    ASSERT_EQ(db->Run("For ($i;1;" + std::to_string(kPeople) +
                      ")\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r  [Person]age:=$i\r"
                      "  Save record([Person])\rEnd for"),
              0);
  }
  static void TearDownTestSuite() {
    delete db;
    db = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(db->Run("All records([Person])\rOrder by([Person];[Person]age;>)\rClear set(\"Highlight\")"), 0);
    structure = std::make_unique<VQzDatabaseDesignView>(reinterpret_cast<VQzDatabase*>(db->Database()));
    list = std::make_unique<VFormGrid_Field>(db->LanguageContext(), structure.get());
    VGridView* view = list->CreateGridView(VRect(0, 0, 300, 207));
    view->SetHScrollMode(0);
    view->SetVScrollMode(1);
    for (const char* source : {"[Person]name", "[Person]age*2", "vShown"}) {
      view->InsertColumns(view->GetColumnCount() + 1, 1);
      view->GetColumnAt(view->GetColumnCount())
          ->SetData(VRefPtr<VGridData>::Adopt(NewGridDataFromText(VString(source), false, structure.get())).Get());
    }
    VValueBag source;
    source.SetLong("table", db->TableNumber("Person"));
    source.SetString("set_name", "Highlight");
    list->LoadSourceDefinition(source);
    list->SetEventHandler([this](sLONG event, sLONG row) {
      if (event != kGridEventDisplayDetail) return;
      ++rowEvents;
      displayedRows += std::to_string(list->GetDisplayedRow() == row ? row : -row) + " ";
      // What the row's method puts into a variable column is what the row shows.
      db->SetNumber("vShown", row * 10);
    });
    list->Prepare();
  }

  void TearDown() override { list.reset(); }

  sLONG WindowFirst() const {
    sLONG first = -1, last = -1;
    list->GetValueWindow()->GetWindow(&first, &last);
    return first;
  }
  sLONG WindowLast() const {
    sLONG first = -1, last = -1;
    list->GetValueWindow()->GetWindow(&first, &last);
    return last;
  }
  std::string Cell(sLONG col, sLONG row) const {
    std::unique_ptr<VValueSingle> value(list->GetGridView()->GetColumnAt(col)->GetData()->GetCellValue(row, 0));
    VString text;
    if (value && value->GetValueKind() != VK_EMPTY) value->GetString(text);
    return text.ToUTF8();
  }
  void ScrollToRow(sLONG row) { list->GetGridView()->ScrollTo(0, GReal((row - 1) * 20)); }

  static DatabaseCommandRunner* db;
  std::unique_ptr<VQzDatabaseDesignView> structure;
  std::unique_ptr<VFormGrid_Field> list;
  int rowEvents = 0;
  std::string displayedRows;
};

DatabaseCommandRunner* SelectionListBoxTest::db = nullptr;

TEST_F(SelectionListBoxTest, TheWindowHoldsTwiceTheVisibleRowsAroundThem) {
  ASSERT_EQ(list->GetGridView()->VisibleRowCapacity(), 10);
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(list->GetGridView()->GetCellRowCount(), kPeople);
  EXPECT_EQ(WindowFirst(), 0);
  EXPECT_EQ(WindowLast(), 19);
  EXPECT_EQ(rowEvents, 20);
  EXPECT_EQ(Cell(1, 1), "P1");
  EXPECT_EQ(Cell(2, 20), "40");
  EXPECT_EQ(Cell(3, 7), "70");
  EXPECT_EQ(Cell(1, 21), "") << "a row outside the window reads nothing";

  ScrollToRow(101);
  EXPECT_EQ(list->GetGridView()->FirstVisibleRow(true), 101);
  EXPECT_EQ(WindowFirst(), 95);
  EXPECT_EQ(WindowLast(), 114);
  EXPECT_EQ(rowEvents, 40);
  EXPECT_EQ(Cell(1, 101), "P101");
  EXPECT_EQ(Cell(2, 115), "230");

  // Within the window nothing is loaded.
  ScrollToRow(103);
  EXPECT_EQ(WindowFirst(), 95);
  EXPECT_EQ(rowEvents, 40);
  // Once the visible rows leave it, the window keeps the rows it shares with the new one and
  // loads the 6 others.
  ScrollToRow(107);
  EXPECT_EQ(WindowFirst(), 101);
  EXPECT_EQ(WindowLast(), 120);
  EXPECT_EQ(rowEvents, 46);
  EXPECT_EQ(Cell(1, 102), "P102");
  EXPECT_EQ(Cell(1, 121), "P121");
  EXPECT_EQ(Cell(3, 121), "1210");

  ScrollToRow(995);
  EXPECT_EQ(WindowFirst(), 980);
  EXPECT_EQ(WindowLast(), 999);
  EXPECT_EQ(Cell(1, 1000), "P1000");
  EXPECT_EQ(displayedRows.find('-'), std::string::npos) << "the displayed row is the row loading";

  // Drawn again from the window: no record is loaded.
  const int before = rowEvents;
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(rowEvents, before);
}

TEST_F(SelectionListBoxTest, ASmallSelectionIsCachedWhole) {
  ASSERT_EQ(db->Run("Query([Person];[Person]age;<=;5)"), 0);
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(list->GetRowCount(), 5);
  EXPECT_EQ(WindowFirst(), 0);
  EXPECT_EQ(WindowLast(), 4);
  EXPECT_EQ(rowEvents, 5);
}

TEST_F(SelectionListBoxTest, ANewSelectionReloadsAndStartsWithoutHighlight) {
  list->SynchronizeWithArrays(nullptr);
  ASSERT_TRUE(list->SelectRows(2, 2, 0, true));
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(list->GetSelectedCount(), 2);
  ASSERT_EQ(db->Run("Query([Person];[Person]age;>=;500)"), 0);
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(list->GetRowCount(), 501);
  EXPECT_EQ(Cell(1, 1), "P500");
  EXPECT_EQ(list->GetSelectedCount(), 0);
  EXPECT_FALSE(list->IsRowSelected(2));
}

TEST_F(SelectionListBoxTest, SelectRowsSetsExactlyTheRowsAskedAndMakesNoneThatDoNotExist) {
  list->SynchronizeWithArrays(nullptr);
  ASSERT_TRUE(list->SelectRows(3, 3, 0, true));
  for (sLONG row = 1; row <= 8; ++row) EXPECT_EQ(list->IsRowSelected(row), row >= 3 && row <= 5) << row;
  EXPECT_EQ(list->GetSelectedCount(), 3);
  // Far outside the window: the set answers.
  EXPECT_FALSE(list->IsRowSelected(900));

  // Rows that do not exist: nothing is selected, nothing grows.
  EXPECT_FALSE(list->SelectRows(2000000000, 5, 0, true));
  EXPECT_FALSE(list->SelectRows(2000000000, 5, 1, true));
  EXPECT_EQ(list->GetSelectedCount(), 3);
  EXPECT_EQ(list->GetHighlightWindow()->GetCount(), 20);
  // A count that runs past the last row stops there.
  ASSERT_TRUE(list->SelectRows(998, 2000000000, 1, true));
  EXPECT_EQ(list->GetSelectedCount(), 6);
  EXPECT_TRUE(list->IsRowSelected(1000));

  ASSERT_TRUE(list->SelectRows(4, 1, 2, true));
  EXPECT_FALSE(list->IsRowSelected(4));
  EXPECT_TRUE(list->IsRowSelected(5));
  ASSERT_TRUE(list->SelectRows(1, kPeople, 2, true));
  EXPECT_EQ(list->GetSelectedCount(), 0);
}

TEST_F(SelectionListBoxTest, TypingIntoAFieldCellWritesAndSavesTheRecord) {
  list->SynchronizeWithArrays(nullptr);
  VString typed("Zed");
  EXPECT_TRUE(list->SetCellValue(1, 3, &typed));
  EXPECT_EQ(Cell(1, 3), "Zed");
  ASSERT_EQ(db->Run("Query([Person];[Person]name;=;\"Zed\")\rvCount:=Records in selection([Person])\r"
                    "vAge:=[Person]age"),
            0);
  EXPECT_EQ(db->Number("vCount"), 1);
  EXPECT_EQ(db->Number("vAge"), 3);
  ASSERT_EQ(db->Run("[Person]name:=\"P3\"\rSave record([Person])\rAll records([Person])\r"
                    "Order by([Person];[Person]age;>)"),
            0);

  // An expression cell takes no entry; a variable cell does, without a record.
  EXPECT_FALSE(list->LoadRowForEditing(2, 4));
  EXPECT_TRUE(list->LoadRowForEditing(3, 4));
  EXPECT_EQ(list->GetEditingPosition(), -1);
  // A field cell holds the record until the entry moves on.
  EXPECT_TRUE(list->LoadRowForEditing(1, 4));
  EXPECT_EQ(list->GetEditingPosition(), 3);
  EXPECT_TRUE(list->PrepareRowForEditing(1, 4));
  EXPECT_TRUE(list->PrepareRowForEditing(1, 6));
  EXPECT_EQ(list->GetEditingPosition(), 5);
  list->SaveEditedRow(6, false);
  EXPECT_EQ(list->GetEditingPosition(), -1);
  EXPECT_FALSE(list->LoadRowForEditing(1, kPeople + 1));
}

TEST_F(SelectionListBoxTest, DeletingHighlightedRowsAsksWithTheirCount) {
  ASSERT_EQ(db->Run("Query([Person];[Person]age;>;990)\rOrder by([Person];[Person]age;>)"), 0);
  list->SynchronizeWithArrays(nullptr);
  ASSERT_EQ(list->GetRowCount(), 10);
  VQzScriptedDialogResponder& responder = db->Responder();
  const size_t asked = responder.GetRequests().size();
  ASSERT_TRUE(list->SelectRows(1, 2, 0, true));
  QzDialogAnswer cancel;
  cancel.cancelled = true;
  responder.Push(cancel);
  EXPECT_FALSE(list->DeleteHighlighted(true));
  ASSERT_EQ(responder.GetRequests().size(), asked + 1);
  EXPECT_NE(responder.GetRequests().back().Text("mess0").ToUTF8().find("2 selected records"), std::string::npos)
      << responder.GetRequests().back().Text("mess0").ToUTF8();
  EXPECT_EQ(list->GetRowCount(), 10);

  ASSERT_TRUE(list->SelectRows(10, 1, 0, true));
  responder.Push(QzDialogAnswer{});
  EXPECT_TRUE(list->DeleteHighlighted(true));
  EXPECT_EQ(responder.GetRequests().back().Text("mess0").ToUTF8().find("%d"), std::string::npos);
  list->SynchronizeWithArrays(nullptr);
  ASSERT_EQ(db->Run("vCount:=Records in table([Person])"), 0);
  EXPECT_EQ(db->Number("vCount"), kPeople - 1);
  // Put back for the other cases.
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"P1000\"\r[Person]age:=1000\rSave record([Person])"), 0);
}

TEST_F(SelectionListBoxTest, ARecordAnotherProcessHoldsRefusesEntryAndWrites) {
  list->SynchronizeWithArrays(nullptr);
  const sLONG table = db->TableNumber("Person");
  const sLONG record = db->Table(table)->GetSelectedRecordNumber(6);
  auto other = NewBaseContextForProcess(reinterpret_cast<VQzDatabase*>(db->Database()), nullptr, nullptr);
  VDBTableContext* holder = other->GetTableContextByNumber(table, true);
  ASSERT_TRUE(holder->GotoRecordNumber(record, 0));

  EXPECT_FALSE(list->LoadRowForEditing(1, 7));
  EXPECT_EQ(list->GetEditingPosition(), -1);
  VString typed("Locked");
  EXPECT_FALSE(list->SetCellValue(1, 7, &typed));
  EXPECT_EQ(Cell(1, 7), "P7");
  ASSERT_EQ(db->Run("Query([Person];[Person]name;=;\"Locked\")\rvCount:=Records in selection([Person])\r"
                    "All records([Person])\rOrder by([Person];[Person]age;>)"),
            0);
  EXPECT_EQ(db->Number("vCount"), 0);

  holder->UnloadRecord(false);
  EXPECT_TRUE(list->LoadRowForEditing(1, 7));
  list->SaveEditedRow(7, false);
}

// A unique field's cell refuses a value another record holds, with the alert that names the
// field, before the record's save would fail; the row's own value, or a new one, is written.
TEST(SelectionListBoxUniqueField, AValueAnotherRecordHoldsIsRefusedWithTheFieldNamed) {
  DatabaseCommandRunner db(R"(<base name="Codes" uuid="5A1E0C0DE0000000000000000000B0B6">
  <table name="Member"><field name="code" type="10" limiting_length="10" unique="true"/></table>
</base>)");
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_EQ(db.Run("For ($i;1;3)\r  Create record([Member])\r  [Member]code:=\"C\"+String($i)\r"
                   "  Save record([Member])\rEnd for\rAll records([Member])\rOrder by([Member];[Member]code;>)"),
            0);
  VQzDatabaseDesignView structure(reinterpret_cast<VQzDatabase*>(db.Database()));
  VFormGrid_Field list(db.LanguageContext(), &structure);
  VGridView* view = list.CreateGridView(VRect(0, 0, 300, 207));
  view->InsertColumns(1, 1);
  view->GetColumnAt(1)->SetData(
      VRefPtr<VGridData>::Adopt(NewGridDataFromText(VString("[Member]code"), false, &structure)).Get());
  VValueBag source;
  source.SetLong("table", db.TableNumber("Member"));
  list.LoadSourceDefinition(source);
  list.Prepare();
  list.SynchronizeWithArrays(nullptr);
  struct Case {
    const char* typed;
    bool written;
    const char* codes;  // afterwards, in record order
  } cases[] = {{"C1", false, "C1 C2 C3 "}, {"C2", true, "C1 C2 C3 "}, {"C9", true, "C1 C9 C3 "}};
  for (const Case& c : cases) {
    const size_t asked = db.Responder().GetRequests().size();
    VString typed(c.typed);
    EXPECT_EQ(list.SetCellValue(1, 2, &typed), c.written) << c.typed;
    ASSERT_EQ(db.Responder().GetRequests().size(), asked + (c.written ? 0 : 1)) << c.typed;
    if (!c.written) {
      EXPECT_EQ(db.Responder().GetRequests().back().Text("mess0").ToUTF8(),
                "The value entered in code is already used by another record.");
    }
    ASSERT_EQ(db.Run("All records([Member])\rvCodes:=\"\"\rFirst record([Member])\r"
                     "While (Not(End of selection([Member])))\r  vCodes:=vCodes+[Member]code+\" \"\r"
                     "  Next record([Member])\rEnd while\rOrder by([Member];[Member]code;>)"),
              0);
    EXPECT_EQ(db.Text("vCodes"), c.codes) << c.typed;
    list.SynchronizeWithArrays(nullptr);
  }
}

TEST_F(SelectionListBoxTest, FootersSumTheirFieldOverTheSelection) {
  VGridView* view = list->GetGridView();
  view->InsertColumns(4, 1);
  view->GetColumnAt(4)->SetData(
      VRefPtr<VGridData>::Adopt(NewGridDataFromText(VString("[Person]age"), false, structure.get())).Get());
  view->GetFooterAt(4)->SetContentKind(1);
  view->SetColFootersVisible(true);
  list->Prepare();
  ASSERT_EQ(db->Run("Query([Person];[Person]age;<=;10)"), 0);
  list->SynchronizeWithArrays(nullptr);
  double sum = 0;
  ASSERT_NE(view->GetFooterAt(4)->GetVariable()->GetDataSource(), nullptr);
  view->GetFooterAt(4)->GetVariable()->GetDataSource()->GetReal(&sum);
  EXPECT_EQ(sum, 55);
  EXPECT_EQ(Cell(4, 10), "10");
  // An expression column has no footer total.
  view->GetFooterAt(2)->SetContentKind(1);
  EXPECT_FALSE(list->ComputeFooter(2));
}

TEST_F(SelectionListBoxTest, SortingByAFieldColumnTurnsItsHeaderRound) {
  list->SynchronizeWithArrays(nullptr);
  VGridView* view = list->GetGridView();
  view->InsertColumns(4, 1);
  view->GetColumnAt(4)->SetData(
      VRefPtr<VGridData>::Adopt(NewGridDataFromText(VString("[Person]age"), false, structure.get())).Get());
  list->Prepare();
  std::vector<sLONG> directions = {-1};
  ASSERT_TRUE(list->SortColumns({4}, directions));
  EXPECT_EQ(directions[0], 1);
  EXPECT_EQ(view->GetHeaderAt(4)->GetSortValue(), 1);
  directions = {-1};
  ASSERT_TRUE(list->SortColumns({4}, directions));
  EXPECT_EQ(directions[0], 2);
  EXPECT_EQ(view->GetHeaderAt(4)->GetSortValue(), 2);
  EXPECT_EQ(view->GetHeaderAt(1)->GetSortValue(), 0);
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(Cell(1, 1), "P1000");
  // An expression column alone sorts nothing.
  directions = {1};
  EXPECT_FALSE(list->SortColumns({2}, directions));
  EXPECT_EQ(Cell(1, 1), "P1000");
}

TEST_F(SelectionListBoxTest, ColumnTextsGiveTheirKindOfData) {
  struct Case {
    const char* text;
    bool arrayColumn;
    sLONG kind;  // -1: nothing
    uint8_t scope;
  } cases[] = {
      {"[Person]name", false, kGridDataField, 0},   {"$v", false, kGridDataVariable, kGridScopeLocal},
      {"vTotal", false, kGridDataVariable, kGridScopeProcess}, {"<>vTotal", false, kGridDataVariable, kGridScopeInterprocess},
      {"vTotal{3}", false, kGridDataVariable, kGridScopeProcess}, {"aNames", true, kGridDataArray, kGridScopeProcess},
      {"[Person]age*2", false, kGridDataExpression, 0}, {"vTotal+1", false, kGridDataExpression, 0},
      {"", false, -1, 0}, {"1+", false, kGridDataExpression, 0},
  };
  for (const Case& c : cases) {
    VRefPtr<VGridData> data = VRefPtr<VGridData>::Adopt(NewGridDataFromText(VString(c.text), c.arrayColumn, structure.get()));
    if (c.kind < 0) {
      EXPECT_EQ(data.Get(), nullptr) << c.text;
      continue;
    }
    ASSERT_TRUE(data) << c.text;
    EXPECT_EQ(data->GetDataKind(), c.kind) << c.text;
    if (auto* variable = dynamic_cast<VGridDataVariable*>(data.Get())) {
      EXPECT_EQ(variable->GetBinding()->GetScope(), c.scope) << c.text;
      EXPECT_EQ(variable->GetBinding()->GetName(), VString(c.scope == kGridScopeLocal ? "v" : "vTotal")) << c.text;
    }
    if (auto* expression = dynamic_cast<VGridDataExpression*>(data.Get())) {
      EXPECT_EQ(expression->IsValid(), std::string(c.text) != "1+") << c.text;
    }
    if (auto* field = dynamic_cast<VGridDataField*>(data.Get())) {
      sLONG number = 0;
      EXPECT_EQ(field->FindColumnField(&number), db->TableNumber("Person"));
      EXPECT_EQ(number, 1);
    }
  }
}

TEST_F(SelectionListBoxTest, ANamedSelectionIsShownInItsOwnOrder) {
  ASSERT_EQ(db->Run("Query([Person];[Person]age;<=;30)\rOrder by([Person];[Person]age;<)\r"
                    "Copy named selection([Person];\"Young\")\rAll records([Person])"),
            0);
  list->ApplyTableSelection(1, 0, "Young", "Highlight");
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(list->GetRowCount(), 30);
  EXPECT_EQ(list->GetGridView()->GetCellRowCount(), 30);
  EXPECT_EQ(Cell(1, 1), "P30");
  EXPECT_EQ(Cell(1, 20), "P11");
  // A new current selection of the table does not concern it.
  ASSERT_EQ(db->Run("Query([Person];[Person]age;>;990)"), 0);
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(list->GetRowCount(), 30);
  // Rows are the named selection's records.
  ASSERT_TRUE(list->SelectRows(1, 1, 0, true));
  EXPECT_TRUE(list->IsRowSelected(1));
  VString typed("Thirty");
  EXPECT_TRUE(list->SetCellValue(1, 1, &typed));
  ASSERT_EQ(db->Run("Query([Person];[Person]name;=;\"Thirty\")\rvAge:=[Person]age\r[Person]name:=\"P30\"\r"
                    "Save record([Person])\rClear named selection(\"Young\")"),
            0);
  EXPECT_EQ(db->Number("vAge"), 30);
  // Named selections are not sorted from their headers.
  std::vector<sLONG> directions = {1};
  EXPECT_FALSE(list->SortColumns({1}, directions));
}

TEST_F(SelectionListBoxTest, AnUnknownSourceShowsNoRowsAndSelectsNothing) {
  for (sLONG mode : {0, 1}) {
    list->ApplyTableSelection(mode, 99, "NoSuchSelection", "Highlight");
    list->SynchronizeWithArrays(nullptr);
    EXPECT_EQ(list->GetRowCount(), 0) << mode;
    EXPECT_EQ(list->GetGridView()->GetCellRowCount(), 0) << mode;
    EXPECT_FALSE(list->SelectRows(1, 1, 0, true)) << mode;
    EXPECT_FALSE(list->IsRowSelected(1)) << mode;
    EXPECT_FALSE(list->LoadRowForEditing(1, 1)) << mode;
  }
}

}  // namespace

TEST_F(SelectionListBoxTest, ColumnsTheLanguageAddsShowTheirFieldOrFormula) {
  // A field gives a field column, a variable that is no array a variable column, an array
  // nothing.
  VDataSource* field = list->NewFieldDataSource(db->TableNumber("Person"), 1);
  ASSERT_NE(field, nullptr);
  VRefPtr<VGridData> data = VRefPtr<VGridData>::Adopt(list->NewColumnData(field));
  field->Release();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetDataKind(), kGridDataField);
  EXPECT_EQ(list->InsertColumn(0, {VString("colFirst"), VString("hFirst"), VString("fFirst")}, data.Get(), nullptr,
                               nullptr),
            1);
  VGridView* view = list->GetGridView();
  ASSERT_EQ(view->GetColumnCount(), 4);
  EXPECT_EQ(view->GetColumnAt(1)->GetHeader()->GetObjectName().ToUTF8(), "hFirst");
  // The header without a variable of its own gets one of the list box.
  EXPECT_NE(view->GetColumnAt(1)->GetHeader()->GetVariable()->GetDataSource(), nullptr);
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(Cell(1, 1), "P1");
  EXPECT_EQ(Cell(3, 2), "4") << "the columns after it moved along";

  // A formula replaces a column's data; its text reads back; no formula changes nothing.
  ASSERT_TRUE(list->SetColumnFormula(3, "[Person]age*3", 3));
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(Cell(3, 2), "6");
  VString formula;
  ASSERT_TRUE(list->GetColumnFormula(3, formula));
  EXPECT_NE(formula.ToUTF8().find("age"), std::string::npos) << formula.ToUTF8();
  EXPECT_FALSE(list->SetColumnFormula(3, "", 3));
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(Cell(3, 2), "6");

  // The copy of a column takes its settings and its header's title.
  view->GetColumnAt(1)->SetWidth(77);
  view->GetColumnAt(1)->GetHeader()->SetTitle("First");
  field = list->NewFieldDataSource(db->TableNumber("Person"), 2);
  data = VRefPtr<VGridData>::Adopt(list->NewColumnData(field));
  field->Release();
  EXPECT_EQ(list->DuplicateColumn(99, {VString("colCopy"), VString("hCopy"), VString()}, data.Get(), nullptr, nullptr, 1),
            5);
  EXPECT_EQ(sLONG(view->GetColumnAt(5)->GetWidth()), 77);
  EXPECT_EQ(view->GetColumnAt(5)->GetHeader()->GetTitle().ToUTF8(), "First");
  EXPECT_EQ(view->GetColumnAt(5)->GetObjectName().ToUTF8(), "colCopy");
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(Cell(5, 3), "3");
}

TEST_F(SelectionListBoxTest, ASourceChangeWaitsForTheNextUpdate) {
  ASSERT_EQ(db->Run("Query([Person];[Person]age;<=;5)\rCopy named selection([Person];\"Few\")\rAll records([Person])"),
            0);
  list->SynchronizeWithArrays(nullptr);
  list->AddAsyncOperation(new VGridAsyncOp_SetTableSelection(true, -1, "Few", "Highlight"), true);
  EXPECT_EQ(list->GetRowCount(), kPeople);
  list->Update(false);
  EXPECT_EQ(list->GetSourceMode(), 1);
  EXPECT_EQ(list->GetSelectionName().ToUTF8(), "Few");
  EXPECT_EQ(list->GetRowCount(), 5);
  // Back to the table's current selection.
  list->AddAsyncOperation(new VGridAsyncOp_SetTableSelection(false, db->TableNumber("Person"), "", "Highlight"), true);
  list->Update(false);
  EXPECT_EQ(list->GetSourceMode(), 0);
  EXPECT_EQ(list->GetRowCount(), kPeople);
  ASSERT_EQ(db->Run("Clear named selection(\"Few\")"), 0);
}
