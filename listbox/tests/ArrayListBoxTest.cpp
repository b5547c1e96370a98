// The array list box over the arrays of a real process: its rows follow the shortest column,
// clicks and keys select rows, a header click sorts every array together, cells are typed into
// with the events a method hears, breaks of a hierarchy fold rows away, a dragged row moves and
// the rows print page by page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "listbox/VFormGrid_Array.h"
#include "listbox/VGridAsyncOperation.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridCellControls.h"
#include "listbox/VGridDropDown.h"
#include "listbox/VGridInputMSContextMenu.h"
#include "listbox/VGridInputTextBox.h"
#include "listbox/VGridInputTextBoxWithDropDown.h"
#include "listbox/VGridView.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VMenu.h"
#include "platform/fenestra/VLookHandler.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VSystem.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/tagwork/VSpanTextParser.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

const char* kArrayListBoxStructure = R"(<base name="Grid" uuid="5A1E0C0DE0000000000000000000B0B9">
  <table name="T"><field name="a" type="4"/></table>
</base>)";

class ArrayListBoxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db = new DatabaseCommandRunner(kArrayListBoxStructure);
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }
  static void TearDownTestSuite() {
    delete db;
    db = nullptr;
  }
  void TearDown() override { list.reset(); }

  // A list box over the named arrays (the method made them), one column each.
  void Make(const std::string& method, const std::vector<const char*>& arrays) {
    // The list box's own array starts empty in every case.
    ASSERT_EQ(db->Run("Boolean array(aSel;0)\r" + method), 0) << db->ParseErrors();
    list = std::make_unique<VFormGrid_Array>(db->LanguageContext(), nullptr);
    list->SetSelectionVariable(VString("aSel"));
    VGridView* view = list->CreateGridView(VRect(0, 0, 300, 220));
    view->SetRowHeight(20, VGridDynamicHeight::kUnitPixels);
    for (const char* name : arrays) {
      view->InsertColumns(view->GetColumnCount() + 1, 1);
      view->GetColumnAt(view->GetColumnCount())
          ->SetData(VRefPtr<VGridData>::Adopt(new VGridDataArray(VString(name), kGridScopeProcess)).Get());
    }
    list->SetObjectEventHandler([this](sLONG event, sLONG col, sLONG row) {
      events += std::to_string(event) + (col ? "c" + std::to_string(col) : "") + "r" + std::to_string(row) + " ";
      return event == kGridEventBeforeEntry && refusedColumn == col ? -1 : 0;
    });
    list->Prepare();
    list->SynchronizeWithArrays(nullptr);
  }
  // The array's elements joined by commas, by a method of the process.
  std::string Elements(const char* name) {
    EXPECT_EQ(db->Run(std::string("vJoined:=\"\"\rFor ($i;1;Size of array(") + name + "))\r  vJoined:=vJoined+String(" +
                      name + "{$i})+\",\"\rEnd for"),
              0);
    return db->Text("vJoined");
  }
  std::string Selected() {
    std::string rows;
    for (sLONG r = 1; r <= list->GetRowCount(); ++r)
      if (list->IsRowSelected(r)) rows += std::to_string(r) + " ";
    return rows;
  }
  std::string Cell(sLONG col, sLONG row) {
    std::unique_ptr<VValueSingle> value(list->GetCellValue(col, row, nullptr));
    VString text;
    if (value && value->GetValueKind() != VK_EMPTY) value->GetString(text);
    return text.ToUTF8();
  }
  void Click(sLONG col, sLONG row, uLONG modifiers = 0, sLONG clicks = 1) {
    VRefPtr<VMouseEvent> event = VRefPtr<VMouseEvent>::Adopt(
        VMouseEvent::Create(kEventMouseDown, VPoint(10, 10), VMouseEvent::kMainButton, modifiers, clicks));
    list->CellMouseDown(nullptr, col, row, event.Get(), 0);
  }
  void Key(uLONG code, const char* text = "", uLONG modifiers = 0) {
    VRefPtr<VKeyEvent> event =
        VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, code, VString(text), modifiers));
    bool handled = false;
    list->KeyDown(event.Get(), &handled);
  }
  // Three text columns of ten rows: names, towns, codes.
  void MakeTen() {
    Make("Text array(aName;10)\rText array(aTown;10)\rText array(aCode;10)\rFor ($i;1;10)\r"
         "  aName{$i}:=\"n\"+String($i)\r  aTown{$i}:=\"t\"+String($i)\r  aCode{$i}:=\"c\"+String($i)\rEnd for",
         {"aName", "aTown", "aCode"});
  }

  static DatabaseCommandRunner* db;
  std::unique_ptr<VFormGrid_Array> list;
  std::string events;
  sLONG refusedColumn = -1;
};

DatabaseCommandRunner* ArrayListBoxTest::db = nullptr;

TEST_F(ArrayListBoxTest, TheShortestColumnGivesTheRowsAndTheSelectionFollows) {
  Make("Longint array(a5;5)\rLongint array(a3;3)\rLongint array(a7;7)\rBoolean array(aSel;12)",
       {"a5", "a3", "a7"});
  EXPECT_EQ(list->GetRowCount(), 3);
  EXPECT_EQ(list->GetGridView()->GetCellRowCount(), 3);
  EXPECT_EQ(db->Run("vCount:=Size of array(aSel)"), 0);
  EXPECT_EQ(db->Number("vCount"), 3);
  // A method that grows every array shows more rows at the next update.
  ASSERT_EQ(db->Run("Append to array(a3;1)\rAppend to array(a3;2)\rAppend to array(a5;1)"), 0);
  EXPECT_TRUE(list->SynchronizeWithArrays(nullptr));
  EXPECT_EQ(list->GetRowCount(), 5);
  EXPECT_EQ(db->Run("vCount:=Size of array(aSel)"), 0);
  EXPECT_EQ(db->Number("vCount"), 5);
}

TEST_F(ArrayListBoxTest, ClicksSelectRows) {
  MakeTen();
  Click(1, 3);
  Click(1, 8, kWSModShift);
  EXPECT_EQ(Selected(), "3 4 5 6 7 8 ");
  Click(1, 5, kWSModControl);
  EXPECT_EQ(Selected(), "3 4 6 7 8 ");
  // The selection is the list box's own boolean array.
  EXPECT_EQ(Elements("aSel"), "False,False,True,True,False,True,True,True,False,False,");
  // A plain click chooses its row alone; a click under the rows chooses nothing.
  Click(2, 6);
  EXPECT_EQ(Selected(), "6 ");
  Click(2, 11);
  EXPECT_EQ(Selected(), "");
  EXPECT_NE(events.find("31r"), std::string::npos);
}

TEST_F(ArrayListBoxTest, OneRowAtATimeTakesAShiftClickAsAPlainOne) {
  MakeTen();
  list->GetGridView()->SetCellSelectionMode(1);
  Click(1, 3);
  Click(1, 8, kWSModShift);
  EXPECT_EQ(Selected(), "8 ");
  Click(1, 8, kWSModControl);
  EXPECT_EQ(Selected(), "");
}

TEST_F(ArrayListBoxTest, ArrowKeysStopAtTheEdges) {
  MakeTen();
  Click(1, 1);
  Key(kKeyUp);
  EXPECT_EQ(Selected(), "1 ");
  Key(kKeyDown);
  Key(kKeyDown, "", kWSModShift);
  EXPECT_EQ(Selected(), "2 3 ");
  Click(1, 10);
  Key(kKeyDown);
  EXPECT_EQ(Selected(), "10 ");
}

TEST_F(ArrayListBoxTest, AHeaderClickSortsEveryArrayTogetherAndStably) {
  Make("Text array(aKey;6)\rLongint array(aOrder;6)\raKey{1}:=\"b\"\raKey{2}:=\"a\"\raKey{3}:=\"b\"\r"
       "aKey{4}:=\"a\"\raKey{5}:=\"c\"\raKey{6}:=\"a\"\rFor ($i;1;6)\r  aOrder{$i}:=$i\rEnd for",
       {"aKey", "aOrder"});
  Click(1, 5);  // c, 5
  VRefPtr<VMouseEvent> press = VRefPtr<VMouseEvent>::Adopt(
      VMouseEvent::Create(kEventMouseDown, VPoint(10, 5), VMouseEvent::kMainButton, 0, 1));
  list->HeaderMouseDown(nullptr, 1, 0, press.Get(), 0);
  // Equal keys keep their order; the selection stays with its row.
  EXPECT_EQ(Elements("aKey"), "a,a,a,b,b,c,");
  EXPECT_EQ(Elements("aOrder"), "2,4,6,1,3,5,");
  EXPECT_EQ(Selected(), "6 ");
  EXPECT_EQ(list->GetGridView()->GetHeaderAt(1)->GetSortValue(), 1);
  EXPECT_EQ(list->GetSortColumn(), 1);
  EXPECT_NE(events.find("42c1r0 30c1r0"), std::string::npos) << events;
  // A second click turns the order round; only the sorted column shows an indicator.
  list->HeaderMouseDown(nullptr, 1, 0, press.Get(), 0);
  EXPECT_EQ(Elements("aOrder"), "5,1,3,2,4,6,");
  EXPECT_EQ(list->GetGridView()->GetHeaderAt(1)->GetSortValue(), 2);
  list->HeaderMouseDown(nullptr, 2, 0, press.Get(), 0);
  EXPECT_EQ(Elements("aOrder"), "1,2,3,4,5,6,");
  EXPECT_EQ(list->GetGridView()->GetHeaderAt(1)->GetSortValue(), 0);
  // The sort's own writes leave the indicator; a method's change of the sorted array clears it.
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(list->GetGridView()->GetHeaderAt(2)->GetSortValue(), 1);
  ASSERT_EQ(db->Run("aOrder{1}:=9"), 0);
  list->SynchronizeWithArrays(nullptr);
  EXPECT_EQ(list->GetGridView()->GetHeaderAt(2)->GetSortValue(), 0);
}

// Rows a hidden-rows array marks are not shown, follow the array as a method changes it, and
// keep their state through a sort; without the array every row shows again.
TEST_F(ArrayListBoxTest, AHiddenRowsArrayHidesItsRows) {
  Make("Text array(aKey;4)\rBoolean array(aHidden;4)\raKey{1}:=\"d\"\raKey{2}:=\"c\"\raKey{3}:=\"b\"\r"
       "aKey{4}:=\"a\"\raHidden{2}:=True\raHidden{4}:=True",
       {"aKey"});
  VGridView* view = list->GetGridView();
  auto shown = [&] {
    std::string rows;
    for (sLONG r = 1; r <= view->GetCellRowCount(); ++r)
      if (view->IsRowVisible(r)) rows += Cell(1, r) + " ";
    return rows;
  };
  EXPECT_EQ(shown(), "d c b a ") << "a list box without the array shows every row";
  list->SetHiddenRowsVariable(VString("aHidden"));
  EXPECT_EQ(shown(), "d b ");
  ASSERT_EQ(db->Run("aHidden{2}:=False\raHidden{1}:=True\rAppend to array(aKey;\"e\")"), 0);
  EXPECT_TRUE(list->SynchronizeWithArrays(nullptr));
  // A row the array does not reach yet shows.
  EXPECT_EQ(shown(), "c b e ");
  // Sorted, each row keeps its state.
  ASSERT_EQ(db->Run("Append to array(aHidden;False)"), 0);
  list->SynchronizeWithArrays(nullptr);
  std::vector<sLONG> columns{1}, directions{1};
  ASSERT_TRUE(list->SortColumns(columns, directions, true));
  EXPECT_EQ(Elements("aKey"), "a,b,c,d,e,");
  EXPECT_EQ(Elements("aHidden"), "True,False,False,True,False,");
  EXPECT_EQ(shown(), "b c e ");
  list->SetHiddenRowsVariable(VString());
  EXPECT_EQ(shown(), "a b c d e ");
}

TEST_F(ArrayListBoxTest, ARefusedHeaderClickDoesNotSort) {
  Make("Longint array(aNumber;3)\raNumber{1}:=3\raNumber{2}:=1\raNumber{3}:=2", {"aNumber"});
  list->SetObjectEventHandler([](sLONG event, sLONG, sLONG) { return event == kGridEventHeaderClick ? -1 : 0; });
  VRefPtr<VMouseEvent> press = VRefPtr<VMouseEvent>::Adopt(
      VMouseEvent::Create(kEventMouseDown, VPoint(10, 5), VMouseEvent::kMainButton, 0, 1));
  list->HeaderMouseDown(nullptr, 1, 0, press.Get(), 0);
  EXPECT_EQ(Elements("aNumber"), "3,1,2,");
}

TEST_F(ArrayListBoxTest, TypingIntoACellWritesItsArrayAndTellsTheMethod) {
  MakeTen();
  Click(2, 4);
  Click(2, 4);
  EXPECT_TRUE(list->IsEditPending());
  list->RunPendingEdit();
  ASSERT_TRUE(list->IsEditing());
  EXPECT_EQ(list->GetCellEditor()->GetText().ToUTF8(), "t4");
  events.clear();
  Key(0, "Lyon");
  Key(kKeyReturn);
  EXPECT_FALSE(list->IsEditing());
  EXPECT_EQ(Cell(2, 4), "Lyon");
  EXPECT_NE(events.find("20c2r4 14c2r4"), std::string::npos) << events;
}

TEST_F(ArrayListBoxTest, AKeyTypedAfterASlowClickGoesToItsEditBeforeAnyIdleTurn) {
  VVirtualClock clock;
  StClockInstaller install(&clock);
  MakeTen();
  Click(2, 4);
  Click(2, 4);
  ASSERT_TRUE(list->IsEditPending());
  clock.AdvanceMilliseconds(uLONG(VEventMgr::GetDoubleClickTime()) + 50);
  // No idle turn came (a busy process): the key opens the edit and goes into it.
  Key(0, "L");
  ASSERT_TRUE(list->IsEditing());
  Key(0, "yon");
  Key(kKeyReturn);
  EXPECT_EQ(Cell(2, 4), "Lyon");
}

TEST_F(ArrayListBoxTest, EscapeAndTheSameTextChangeNothing) {
  MakeTen();
  ASSERT_TRUE(list->BeginEdit(1, 2, false));
  Key(0, "zz");
  events.clear();
  Key(kKeyEscape);
  EXPECT_EQ(Cell(1, 2), "n2");
  EXPECT_NE(events.find("14c1r2"), std::string::npos) << events;
  EXPECT_EQ(events.find("20c"), std::string::npos) << events;
  // Typed again as it was: no data change.
  ASSERT_TRUE(list->BeginEdit(1, 2, false));
  Key(0, "n2");
  events.clear();
  Key(kKeyReturn);
  EXPECT_EQ(events.find("20c"), std::string::npos) << events;
  // A change of case is a change.
  ASSERT_TRUE(list->BeginEdit(1, 2, false));
  Key(0, "N2");
  events.clear();
  Key(kKeyReturn);
  EXPECT_NE(events.find("20c1r2"), std::string::npos) << events;
  EXPECT_EQ(Cell(1, 2), "N2");
}

TEST_F(ArrayListBoxTest, APendingEditIsWrittenBackBeforeTheFormValidatesAndStaysOpen) {
  MakeTen();
  ASSERT_TRUE(list->BeginEdit(1, 2, false));
  Key(0, "zz");
  events.clear();
  list->ValidatePendingEdit();
  EXPECT_EQ(Cell(1, 2), "zz");
  EXPECT_EQ(events, "20c1r2 ") << events;
  EXPECT_TRUE(list->IsEditing());
  // Nothing typed since: neither validating again nor ending the edit is a change.
  events.clear();
  list->ValidatePendingEdit();
  Key(kKeyReturn);
  EXPECT_EQ(events.find("20c"), std::string::npos) << events;
}

TEST_F(ArrayListBoxTest, TabAndShiftTabMoveThroughTheEnterableCells) {
  MakeTen();
  VGridView* view = list->GetGridView();
  view->GetColumnAt(3)->SetEnterable(false);
  ASSERT_TRUE(list->BeginEdit(1, 1, false));
  Key(kKeyTab);
  EXPECT_EQ(list->GetEditedColumn(), 2);
  EXPECT_EQ(list->GetEditedRow(), 1);
  // The last enterable column goes on at the next row's first.
  Key(kKeyTab);
  EXPECT_EQ(list->GetEditedColumn(), 1);
  EXPECT_EQ(list->GetEditedRow(), 2);
  // Back from the first cell: the last enterable cell of the last row.
  list->FinishEdit(list->GetEditedColumn(), false, false, false);
  ASSERT_TRUE(list->BeginEdit(1, 1, false));
  Key(kKeyTab, "", kWSModShift);
  EXPECT_EQ(list->GetEditedColumn(), 2);
  EXPECT_EQ(list->GetEditedRow(), 10);
  // A column whose method refuses the entry is passed over.
  refusedColumn = 1;
  Key(kKeyTab);
  EXPECT_EQ(list->GetEditedColumn(), 2);
  EXPECT_EQ(list->GetEditedRow(), 1);
}

// Three columns of 120 pixels: the edges lie at 120 and 240 of the header pane.
TEST_F(ArrayListBoxTest, TheResizeCursorShowsOnlyAtAnEdgeADragWouldMove) {
  MakeTen();
  VGridView* view = list->GetGridView();
  VCellScrolledView* headers = view->GetPane(ECellPaneRole::ColHeader, 1);
  VCellScrolledView* footers = view->GetPane(ECellPaneRole::ColFooter, 1);
  ASSERT_NE(headers, nullptr);
  struct Case {
    GReal x;
    bool firstResizable, resize;
    sLONG answer;
  } cases[] = {
      {122, true, true, kGridOwnCursor},   // just right of the edge: the column on the left
      {122, false, false, kGridHandled},   // which may not be resized, whatever column 2 allows
      {118, true, true, kGridOwnCursor},   {118, false, false, kGridHandled},
      {60, true, false, kGridOwnCursor},   // the middle of a column shows no resize cursor
      {2, true, false, kGridOwnCursor},    // near column 1's left edge: column 1 itself
      {2, false, false, kGridHandled},     {239, false, true, kGridOwnCursor},
  };
  for (const Case& c : cases) {
    view->GetColumnAt(1)->SetResizable(c.firstResizable);
    sLONG cursor = -1;
    EXPECT_EQ(list->HeaderCursor(headers, VPoint(c.x, 5), &cursor), c.answer) << c.x << c.firstResizable;
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(view->GetPaneCursor(headers, VPoint(c.x, 5)) == ECursor::ResizeLeftRight, c.resize)
        << c.x << c.firstResizable;
    if (footers) {
      EXPECT_EQ(view->GetPaneCursor(footers, VPoint(c.x, 5)), ECursor::Arrow);
    }
  }
  view->SetColumnSizing(false);
  EXPECT_EQ(view->GetPaneCursor(headers, VPoint(118, 5)), ECursor::Arrow);
  EXPECT_EQ(view->GetPaneCursor(view->GetPane(ECellPaneRole::Body, 1), VPoint(118, 5)), ECursor::Arrow);
}

TEST_F(ArrayListBoxTest, TheTipOfAHeaderIsItsOwnAndKeptWithTheDefinition) {
  MakeTen();
  VGridView* view = list->GetGridView();
  VGridHeader* header = view->GetHeaderAt(2);
  EXPECT_EQ(header->SetTip(VString(std::string(600, 'x').c_str())), 600);
  VString tip;
  header->GetTip(tip);
  EXPECT_EQ(tip.GetLength(), 512);
  header->SetTip(VString("Towns of the people"));
  VRect area;
  VCellScrolledView* headers = view->GetPane(ECellPaneRole::ColHeader, 1);
  EXPECT_EQ(list->GetTipAt(headers, VPoint(130, 5), &area).ToUTF8(), "Towns of the people");
  EXPECT_EQ(area.GetWidth(), 120);
  EXPECT_EQ(area.GetX(), headers->GetWindowBounds().GetX() + 120);
  EXPECT_EQ(list->GetTipAt(headers, VPoint(10, 5), &area).ToUTF8(), "");
  EXPECT_EQ(list->GetTipAt(view->GetPane(ECellPaneRole::Body, 1), VPoint(130, 5), &area).ToUTF8(), "");
  // Saved with the header and read back; a footer's the same way.
  view->GetFooterAt(1)->SetTip(VString("Sum"));
  VValueBag bag;
  VString kind;
  view->GetColumnAt(2)->SaveToBag(bag, kind);
  VRefPtr<VGridColumn> copy = VRefPtr<VGridColumn>::Adopt(new VGridColumn);
  copy->LoadFromDefinition(bag, nullptr);
  VString back;
  copy->GetHeader()->GetTip(back);
  EXPECT_EQ(back.ToUTF8(), "Towns of the people");
  VValueBag footerBag;
  view->GetColumnAt(1)->SaveToBag(footerBag, kind);
  copy->LoadFromDefinition(footerBag, nullptr);
  back = VString();
  copy->GetFooter()->GetTip(back);
  EXPECT_EQ(back.ToUTF8(), "Sum");
}

TEST_F(ArrayListBoxTest, AMultiStyleCellIsEditedWithItsStylesAndTheTextMenu) {
  Make("Text array(aNote;0)\rText array(aNote;2)\raNote{1}:=\"<span style=\\\"font-weight:bold\\\">Big</span> day\"\r"
       "aNote{2}:=\"plain\"",
       {"aNote"});
  VGridColumn* column = list->GetGridView()->GetColumnAt(1);
  VGridFormat format;
  format.SetMultiStyle(true);
  column->GetOrCreateDisplayer(0)->SetFormat(format, -1, nullptr);
  ASSERT_TRUE(list->BeginEdit(1, 1, false));
  VGridInputTextBox* editor = list->GetCellEditor();
  EXPECT_TRUE(editor->IsMultiStyle());
  EXPECT_EQ(editor->GetText().ToUTF8(), "Big day");
  // The whole menu of a styled text: Cut, Copy, Paste and the font, style, size and colours.
  {
    VGridInputMSContextMenu menu(editor);
    VFormPoint at;
    VRefPtr<VMenu> items = VRefPtr<VMenu>::Adopt(menu.NewMenu(at));
    ASSERT_TRUE(items);
    EXPECT_GT(items->CountItems(), 7);
  }
  // Typed at the end, the text keeps the bold of its first word; "day" made bold by the menu.
  Key(kKeyEnd);
  Key(0, "!");
  editor->Select(4, 7);
  events.clear();
  EXPECT_TRUE(list->DoCellTextMenuItem(VString("5:10")));
  EXPECT_NE(events.find("45c1r1"), std::string::npos) << events;
  Key(kKeyReturn);
  VString plain;
  std::vector<VTextStyle> styles;
  ASSERT_TRUE(VSpanTextParser::Get()->Parse(VString(Cell(1, 1).c_str()), plain, styles)) << Cell(1, 1);
  EXPECT_EQ(plain.ToUTF8(), "Big day!");
  std::string bold;
  for (sLONG i = 0; i < plain.GetLength(); ++i) {
    bool on = false;
    for (const VTextStyle& run : styles)
      if (run.GetBegin() <= i && i < run.GetEnd() && run.GetBold() == VTextStyle::kOn) on = true;
    bold += on ? 'b' : '.';
  }
  EXPECT_EQ(bold, "bbb.bbb.");
  // An edit that changes nothing stores nothing.
  ASSERT_TRUE(list->BeginEdit(1, 1, false));
  events.clear();
  Key(kKeyReturn);
  EXPECT_EQ(events.find("20c1"), std::string::npos) << events;
  // A plain column's menu has no style items; its item cuts the editor's text.
  column->GetOrCreateDisplayer(0)->SetFormat(VGridFormat(), -1, nullptr);
  ASSERT_TRUE(list->BeginEdit(1, 2, false));
  EXPECT_FALSE(list->GetCellEditor()->IsMultiStyle());
  VGridInputMSContextMenu plainMenu(list->GetCellEditor());
  VFormPoint at;
  VRefPtr<VMenu> items = VRefPtr<VMenu>::Adopt(plainMenu.NewMenu(at));
  EXPECT_EQ(items->CountItems(), 3);
  EXPECT_TRUE(list->DoCellTextMenuItem(VString("6:1")));
  EXPECT_EQ(list->GetCellEditor()->GetText().ToUTF8(), "");
  Key(kKeyEscape);
  EXPECT_EQ(Cell(1, 2), "plain");
}

TEST_F(ArrayListBoxTest, FindingASelectableRowEndsAfterOneTurn) {
  MakeTen();
  VGridView* view = list->GetGridView();
  for (sLONG r = 1; r <= 10; ++r) view->SetRowVisible(r, false);
  sLONG row = 0;
  EXPECT_FALSE(list->FindSelectableRow(4, true, true, &row));
  EXPECT_EQ(row, -1);
  view->SetRowVisible(2, true);
  EXPECT_TRUE(list->FindSelectableRow(4, true, true, &row));
  EXPECT_EQ(row, 2);
  EXPECT_FALSE(list->FindSelectableRow(4, true, false, &row));
}

TEST_F(ArrayListBoxTest, ADraggedRowMovesWithItsArrays) {
  MakeTen();
  Click(1, 2);
  // Onto the lower half of row 5: it goes before row 6, so to row 5 once it is taken out.
  EXPECT_TRUE(list->MoveDraggedRow(2, 6));
  EXPECT_EQ(Elements("aName"), "n1,n3,n4,n5,n2,n6,n7,n8,n9,n10,");
  EXPECT_EQ(Elements("aTown"), "t1,t3,t4,t5,t2,t6,t7,t8,t9,t10,");
  EXPECT_EQ(Selected(), "5 ");
  sLONG from = 0, to = 0;
  list->GetLastRowMove(&from, &to);
  EXPECT_EQ(from, 2);
  EXPECT_EQ(to, 5);
  EXPECT_NE(events.find("34r5"), std::string::npos) << events;
  // Onto either half of itself or the row below's upper half: nothing moves.
  events.clear();
  EXPECT_FALSE(list->MoveDraggedRow(5, 5));
  EXPECT_FALSE(list->MoveDraggedRow(5, 6));
  EXPECT_EQ(events.find("34"), std::string::npos);
  // Row 5 onto the upper half of row 2.
  EXPECT_TRUE(list->MoveDraggedRow(5, 2));
  EXPECT_EQ(Elements("aName"), "n1,n2,n3,n4,n5,n6,n7,n8,n9,n10,");
}

TEST_F(ArrayListBoxTest, BreakRowsGroupTheRowsOfAHierarchy) {
  Make("Text array(aLevel;3)\rText array(aData;3)\rText array(aOther;3)\raLevel{1}:=\"A\"\raLevel{2}:=\"A\"\r"
       "aLevel{3}:=\"B\"\raData{1}:=\"x\"\raData{2}:=\"y\"\raData{3}:=\"z\"\raOther{1}:=\"1\"\raOther{2}:=\"2\"\r"
       "aOther{3}:=\"3\"",
       {"aLevel", "aOther"});
  auto* first = static_cast<VGridDataArray*>(list->GetGridView()->GetColumnAt(1)->GetData());
  first->AddVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable(VString("aData"), kGridScopeProcess)).Get());
  list->SetHierarchical(true);
  ASSERT_EQ(list->GetRowCount(), 5);
  EXPECT_EQ(Cell(1, 1) + Cell(1, 2) + Cell(1, 3) + Cell(1, 4) + Cell(1, 5), "AxyBz");
  EXPECT_TRUE(list->IsBreakRow(1));
  EXPECT_TRUE(list->IsBreakRow(4));
  EXPECT_EQ(Cell(2, 4), "");
  EXPECT_EQ(Cell(2, 5), "3");
  EXPECT_EQ(list->DisplayRowToArrayRow(5), 3);
  EXPECT_EQ(list->DisplayRowToArrayRow(4), 3);
  EXPECT_EQ(list->ArrayRowToDisplayRow(2), 3);
  // B folded away before a sort stays folded after it.
  EXPECT_TRUE(list->SetBreakRowCollapsed(4, true, false));
  EXPECT_NE(events.find("44r4"), std::string::npos) << events;
  EXPECT_FALSE(list->GetGridView()->IsRowVisible(5));
  std::vector<sLONG> columns{2}, directions{2};
  ASSERT_TRUE(list->SortColumns(columns, directions, true));
  EXPECT_EQ(Elements("aOther"), "2,1,3,");
  EXPECT_EQ(Cell(1, 1) + Cell(1, 2) + Cell(1, 3) + Cell(1, 4) + Cell(1, 5), "AyxBz");
  EXPECT_TRUE(list->IsBreakRowCollapsed(4));
  EXPECT_FALSE(list->GetGridView()->IsRowVisible(5));
  EXPECT_TRUE(list->GetGridView()->IsRowVisible(2));
}

TEST_F(ArrayListBoxTest, ALevelThatOpensAgainIsAnotherBreak) {
  Make("Text array(aLevel;3)\rText array(aData;3)\raLevel{1}:=\"A\"\raLevel{2}:=\"B\"\raLevel{3}:=\"A\"\r"
       "aData{1}:=\"x\"\raData{2}:=\"y\"\raData{3}:=\"z\"",
       {"aLevel"});
  auto* first = static_cast<VGridDataArray*>(list->GetGridView()->GetColumnAt(1)->GetData());
  first->AddVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable(VString("aData"), kGridScopeProcess)).Get());
  list->SetHierarchical(true);
  ASSERT_EQ(list->GetRowCount(), 6);
  list->SetBreakRowCollapsed(1, true, false);
  EXPECT_FALSE(list->GetGridView()->IsRowVisible(2));
  EXPECT_TRUE(list->GetGridView()->IsRowVisible(6));
  EXPECT_FALSE(list->IsBreakRowCollapsed(5));
}

TEST_F(ArrayListBoxTest, RowsPrintPageByPage) {
  Make("Longint array(aNumber;25)", {"aNumber"});
  VGridView* view = list->GetGridView();
  view->SetRowHeight(17, VGridDynamicHeight::kUnitPixels);
  view->SetColHeaderHeight(20);
  GReal height = 0;
  EXPECT_FALSE(list->PreparePrintPass(200, &height));
  EXPECT_EQ(list->GetPrintInfo(1), 10);
  EXPECT_EQ(list->GetPrintInfo(0), 10);
  EXPECT_EQ(height, 190);
  EXPECT_FALSE(list->PreparePrintPass(200, &height));
  EXPECT_TRUE(list->PreparePrintPass(200, &height));
  EXPECT_EQ(list->GetPrintInfo(0), 25);
  EXPECT_EQ(list->GetPrintInfo(1), 5);
  EXPECT_EQ(list->GetPrintInfo(2), 1);
  // An object lower than a row still prints one row a pass.
  list->ResetPrinting();
  EXPECT_FALSE(list->PreparePrintPass(5, &height));
  EXPECT_EQ(list->GetPrintInfo(1), 1);
  // Rows of no height count as one pixel: the first pass takes every row and ends.
  view->SetRowHeight(0, VGridDynamicHeight::kUnitPixels);
  list->ResetPrinting();
  EXPECT_TRUE(list->PreparePrintPass(200, &height));
  EXPECT_EQ(list->GetPrintInfo(1), 25);
}

TEST_F(ArrayListBoxTest, AClickTurnsTheCheckBoxOfABooleanCell) {
  Make("Boolean array(aDone;3)\rText array(aTask;3)\raDone{2}:=True", {"aDone", "aTask"});
  // A press at a point of a cell (x from its left, at mid height).
  auto clickAt = [&](sLONG col, sLONG row, GReal x) {
    const VRect cell = list->GlobalCellRect(col, row);
    VPoint point(cell.GetX() + x, cell.GetY() + cell.GetHeight() / 2);
    list->GetGridView()->GetWindow().GlobalToLocal(point);
    VRefPtr<VMouseEvent> event =
        VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, point, VMouseEvent::kMainButton, 0, 1));
    list->CellMouseDown(nullptr, col, row, event.Get(), 0);
  };
  clickAt(1, 1, 8);
  clickAt(1, 2, 8);
  EXPECT_EQ(Elements("aDone"), "True,False,False,") << events;
  EXPECT_NE(events.find("20c1r1"), std::string::npos) << events;
  // Beside the box the press only selects; the space key then turns the current cell's box.
  clickAt(1, 3, 40);
  EXPECT_EQ(Elements("aDone"), "True,False,False,");
  EXPECT_EQ(Selected(), "3 ");
  list->GetGridView()->SetCurrentCell(1, 3);
  Key(0, " ");
  EXPECT_EQ(Elements("aDone"), "True,False,True,");
  Key(0, " ");
  EXPECT_EQ(Elements("aDone"), "True,False,False,");
  // A boolean cell is never typed into; a column that takes no entry keeps its values.
  EXPECT_FALSE(list->BeginEdit(1, 3, false));
  list->GetGridView()->GetColumnAt(1)->SetEnterable(false);
  EXPECT_FALSE(list->GetGridView()->GetColumnAt(1)->GetCellControl()->IsEnabled());
  clickAt(1, 3, 8);
  EXPECT_EQ(Elements("aDone"), "True,False,False,");
  EXPECT_EQ(Selected(), "3 ");
}

// The controls a column lends its cells: placement, hit testing, what a click or a key sends.
TEST(GridCellControls, PlacementClicksAndMessages) {
  std::vector<std::pair<sLONG, std::string>> sent;
  auto sink = [&sent](sLONG row, const VValueSingle& value) {
    VString text;
    value.GetString(text);
    if (value.GetValueKind() == VK_BOOLEAN) text = VString(value.GetBoolean() ? "T" : "F");
    sent.emplace_back(row, text.ToUTF8());
  };
  auto box = VRefPtr<VGridCheckBox>::Adopt(new VGridCheckBox(false));
  box->SetValueSink(sink);
  EXPECT_EQ(box->GetMessage(), 20001);
  box->SetBoundsQuietly(VRect(100, 50, 80, 21));
  // Inset by 2, at the left, centred: (2 + (17 - 13) / 2).
  VRect rect;
  box->GetControlRect(rect, true);
  EXPECT_EQ(rect, VRect(2, 4, 13, 13));
  box->GetControlRect(rect, false);
  EXPECT_EQ(rect, VRect(102, 54, 13, 13));
  for (const auto& [h, v, expected] : {std::tuple{1, 0, VRect(33, 2, 13, 13)}, std::tuple{2, 2, VRect(65, 6, 13, 13)}}) {
    box->SetAlignment(h, v);
    box->GetControlRect(rect, true);
    EXPECT_EQ(rect, expected) << h << " " << v;
  }
  box->SetAlignment(0, 1);
  // A click off the box does nothing; on it, the value turns and is sent for the row.
  VBoolean off(false);
  box->SetValue(&off, false);
  EXPECT_FALSE(box->TrackClick(nullptr, VPoint(160, 60), 4));
  EXPECT_TRUE(box->TrackClick(nullptr, VPoint(105, 60), 4));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::make_pair(sLONG(4), std::string("T")));
  // Disabled, it takes no click; the space key toggles, any other key is not its.
  box->SetEnabled(false);
  EXPECT_FALSE(box->TrackClick(nullptr, VPoint(105, 60), 4));
  box->SetEnabled(true);
  box->SetRow(6);
  VRefPtr<VKeyEvent> space = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, 0, VString(" "), 0));
  VRefPtr<VKeyEvent> letter = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, 0, VString("x"), 0));
  EXPECT_EQ(box->HandleCellKey(space.Get()), VGridControl::kKeyHandled);
  EXPECT_EQ(box->HandleCellKey(letter.Get()), VGridControl::kKeyNotHandled);
  EXPECT_EQ(sent.back(), std::make_pair(sLONG(6), std::string("F")));
  EXPECT_TRUE(box->WantsKeys());

  // Three states go round 0, 1, 2; the shown-only values are never changed.
  auto three = VRefPtr<VGridCheckBox>::Adopt(new VGridCheckBox(true));
  three->SetValueSink(sink);
  three->SetBoundsQuietly(VRect(0, 0, 80, 21));
  sent.clear();
  for (sLONG start : {0, 1, 2, 7, -1, -4}) {
    VLong value(start);
    three->SetValue(&value, false);
    three->HandleCellClick(nullptr, VPoint(5, 10), 1);
  }
  std::string turned;
  for (const auto& s : sent) turned += s.second + ",";
  EXPECT_EQ(turned, "1,2,0,0,");
  // The look's states, -1 draws nothing.
  EXPECT_EQ(three->GetLookState(-1), -1);
  EXPECT_EQ(three->GetLookState(1), kCheckBoxChecked);
  three->SetPressed(true);
  EXPECT_EQ(three->GetLookState(0), kCheckBoxUncheckedPressed);
  three->SetEnabled(false);
  EXPECT_EQ(three->GetLookState(2), kCheckBoxMixedDisabled);
  EXPECT_EQ(three->GetLookState(-3), kCheckBoxCheckedDisabled);

  // The tree triangle reports the click with whether Alt was down; it has a title only when wide.
  auto tree = VRefPtr<VGridTreeItem>::Adopt(new VGridTreeItem());
  EXPECT_TRUE(tree->IsExpander());
  tree->SetValueSink(sink);
  sent.clear();
  tree->SetBoundsQuietly(VRect(0, 0, 100, 20));
  VRefPtr<VMouseEvent> alt = VRefPtr<VMouseEvent>::Adopt(
      VMouseEvent::Create(kEventMouseDown, VPoint(6, 10), VMouseEvent::kMainButton, kWSModAlt, 1));
  EXPECT_TRUE(tree->TrackClick(alt.Get(), VPoint(6, 10), 3));
  EXPECT_EQ(sent.back(), std::make_pair(sLONG(3), std::string("T")));
  EXPECT_TRUE(tree->GetTitleRect(rect, true));
  EXPECT_EQ(rect.GetLeft(), 21);
  tree->SetBoundsQuietly(VRect(0, 0, 20, 20));
  EXPECT_FALSE(tree->GetTitleRect(rect, true));

  // The drop-down sits at the right; it takes the column's width and the row's height.
  auto dropDown = VRefPtr<VGridDropDown>::Adopt(new VGridDropDown({VString("a")}, true, VGridDropDown::kKindText));
  sLONG h = 0, v = 0;
  dropDown->GetAlignment(h, v);
  EXPECT_EQ(h, 2);
  EXPECT_TRUE(dropDown->SizesToCell());
  EXPECT_FALSE(dropDown->WantsKeys());
  dropDown->SetControlSize(120, 18);
  sLONG width = 0, height = 0;
  dropDown->GetControlSize(width, height);
  EXPECT_EQ(width, sLONG(VGridDropDown::kButtonWidth));
  EXPECT_EQ(height, 18);
  // Text beside a right-hand control stops at its left edge.
  dropDown->SetBoundsQuietly(VRect(10, 0, 120, 18));
  VRect text(10, 0, 120, 18);
  dropDown->ShrinkRectBeside(text);
  EXPECT_EQ(text.GetRight(), 130 - VGridDropDown::kButtonWidth);
}

TEST_F(ArrayListBoxTest, RequestsWaitForTheNextUpdate) {
  Make("Longint array(aNumber;100)", {"aNumber"});
  VGridView* view = list->GetGridView();
  // Two scrolls asked by one method: both run, in order, the later one decides.
  list->ScrollToCell(40, 1, true);
  list->ScrollToCell(60, 1, true);
  list->AddAsyncOperation(nullptr, false);
  EXPECT_EQ(view->FirstVisibleRow(true), 1);
  EXPECT_TRUE(list->Update(false));
  EXPECT_EQ(view->FirstVisibleRow(true), 60);
  EXPECT_EQ(list->CountPendingOperations(false), 0u);
  // A scroll asked with an array that grows in the same method reaches the new rows.
  ASSERT_EQ(db->Run("Append to array(aNumber;7)"), 0);
  list->ScrollToCell(101, 1, true);
  list->Update(false);
  EXPECT_EQ(list->GetRowCount(), 101);
  EXPECT_GE(view->LastVisibleRow(), 101);
  // Row -1: the first selected row.
  list->SelectRows(20, 1, 0, true);
  list->ScrollToCell(-1, 1, true);
  list->Update(false);
  EXPECT_EQ(view->FirstVisibleRow(true), 20);
}

TEST_F(ArrayListBoxTest, AnExpansionAskedWithNewBreaksFindsThem) {
  Make("Text array(aLevel;2)\rText array(aData;2)\raLevel{1}:=\"A\"\raLevel{2}:=\"A\"\raData{1}:=\"x\"\r"
       "aData{2}:=\"y\"",
       {"aLevel"});
  auto* first = static_cast<VGridDataArray*>(list->GetGridView()->GetColumnAt(1)->GetData());
  first->AddVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable(VString("aData"), kGridScopeProcess)).Get());
  list->SetHierarchical(true);
  ASSERT_EQ(list->GetRowCount(), 3);
  // A method adds a break B and asks every break folded: B is folded too.
  ASSERT_EQ(db->Run("Append to array(aLevel;\"B\")\rAppend to array(aData;\"z\")"), 0);
  list->ExpandCollapseLater(true, false, 0, 0, 0);
  list->Update(false);
  ASSERT_EQ(list->GetRowCount(), 5);
  EXPECT_TRUE(list->IsBreakRowCollapsed(1));
  EXPECT_TRUE(list->IsBreakRowCollapsed(4));
  EXPECT_FALSE(list->GetGridView()->IsRowVisible(5));
}

// Drop-downs open their pop-up on a window server of their own.
class DropDownListBoxTest : public ArrayListBoxTest {
 protected:
  void SetUp() override {
    previous = GetWindowServer();
    SetWindowServer(&server);
  }
  void TearDown() override {
    ArrayListBoxTest::TearDown();
    SetWindowServer(previous);
  }
  VGridDropDown* Open() { return list->GetOpenDropDown(); }
  // A click on the drop-down button at the right of a cell.
  void ClickButton(sLONG col, sLONG row) {
    const VRect cell = list->GlobalCellRect(col, row);
    VRefPtr<VMouseEvent> event = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(
        kEventMouseDown, VPoint(cell.GetRight() - 4, cell.GetY() + cell.GetHeight() / 2), VMouseEvent::kMainButton, 0, 1));
    list->CellMouseDown(nullptr, col, row, event.Get(), 0);
  }

  VHeadlessWindowServer server;
  IWindowServer* previous = nullptr;
};

// A cell that offers choices and may be typed into is edited in a text box with its own list:
// the arrows step through the choices, its button drops the list, and the edit ends as typed.
TEST_F(DropDownListBoxTest, ATypedChoiceCellIsEditedWithItsOwnDropDown) {
  Make("Text array(aColour;3)\raColour{2}:=\"pink\"", {"aColour"});
  list->GetGridView()->GetColumnAt(1)->SetChoiceItems({VString("red"), VString("green"), VString("blue")}, false);
  ASSERT_TRUE(list->BeginEdit(1, 2, false));
  auto* editor = dynamic_cast<VGridInputTextBoxWithDropDown*>(list->GetCellEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetChoices().size(), 3u);
  const struct {
    uLONG key;
    const char* text;
  } steps[] = {{kKeyUp, "blue"}, {kKeyUp, "green"}, {kKeyUp, "red"}, {kKeyUp, "red"}, {kKeyDown, "green"}};
  for (const auto& step : steps) {
    Key(step.key);
    EXPECT_EQ(editor->GetText().ToUTF8(), step.text);
    EXPECT_EQ(editor->GetSelectionStart(), 0) << "a choice is wholly selected";
  }
  events.clear();
  Key(kKeyReturn);
  EXPECT_EQ(Elements("aColour"), ",green,,");
  EXPECT_NE(events.find("20c1r2"), std::string::npos) << events;
  // Its button drops the list; a choice there ends nothing until the edit does.
  ASSERT_TRUE(list->BeginEdit(1, 3, false));
  editor = dynamic_cast<VGridInputTextBoxWithDropDown*>(list->GetCellEditor());
  ASSERT_NE(editor, nullptr);
  ClickButton(1, 3);
  EXPECT_TRUE(list->IsEditing()) << "the button is the editor's";
  ASSERT_TRUE(editor->IsPopupOpen());
  EXPECT_EQ(Open(), nullptr) << "not the column's pop-up";
  editor->DropDownItemSelected(2);
  list->IdleControls();
  EXPECT_EQ(editor->GetPopup(), nullptr);
  EXPECT_EQ(editor->GetText().ToUTF8(), "blue");
  Key(kKeyReturn);
  EXPECT_EQ(Elements("aColour"), ",green,blue,");
  // Typed text that is no choice stays as typed (the list is not required).
  ASSERT_TRUE(list->BeginEdit(1, 1, false));
  Key(0, "teal");
  Key(kKeyReturn);
  EXPECT_EQ(Elements("aColour"), "teal,green,blue,");
}

// A pop-up over the whole cell, or a boolean column's, keeps the plain editor.
TEST_F(DropDownListBoxTest, OnlyTypedChoiceCellsGetTheEditorWithADropDown) {
  Make("Text array(aColour;3)", {"aColour"});
  ASSERT_TRUE(list->BeginEdit(1, 1, false));
  EXPECT_EQ(dynamic_cast<VGridInputTextBoxWithDropDown*>(list->GetCellEditor()), nullptr) << "no choices";
  list->EndEdit(1, false, true, false);
  VGridInputTextBoxWithDropDown alone(1, 1, {});
  alone.SetValue(nullptr, VString("x"));
  EXPECT_EQ(alone.HandleKey(kKeyDown, VString(), false), VGridInputTextBox::kKeyLeft) << "no choices to step to";
  EXPECT_FALSE(alone.ChooseIndex(1));
  EXPECT_FALSE(alone.OpenPopup(VRect(0, 0, 100, 20), VPoint(0, 0)));
}

TEST_F(DropDownListBoxTest, AChoiceOfThePopUpIsStoredInItsRow) {
  Make("Text array(aColour;3)\raColour{1}:=\"red\"\raColour{2}:=\"green\"\raColour{3}:=\"blue\"", {"aColour"});
  list->GetGridView()->GetColumnAt(1)->SetChoiceItems({VString("red"), VString("green"), VString("blue")}, true);
  Click(1, 2);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Open()->GetOpenRow(), 2);
  EXPECT_EQ(Open()->GetChoice(), 1) << "the cell's text is the current item";
  // A second click on the same row closes it and opens nothing.
  Click(1, 2);
  EXPECT_EQ(Open(), nullptr);
  // Down to blue, Return: stored in row 2, with the data change event; the pop-up goes at idle time.
  Click(1, 2);
  ASSERT_NE(Open(), nullptr);
  events.clear();
  Key(kKeyDown);
  Key(kKeyReturn);
  EXPECT_EQ(Elements("aColour"), "red,blue,blue,");
  EXPECT_NE(events.find("20c1r2"), std::string::npos) << events;
  list->IdleControls();
  EXPECT_EQ(Open(), nullptr);
  // A click on another row moves the pop-up there; Tab takes its current item and closes it.
  Click(1, 1);
  ASSERT_NE(Open(), nullptr);
  Click(1, 3);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Open()->GetOpenRow(), 3);
  Key(kKeyUp);
  Key(kKeyTab);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(Elements("aColour"), "red,blue,green,");
  // Escape chooses nothing.
  Click(1, 1);
  Key(kKeyDown);
  Key(kKeyEscape);
  list->IdleControls();
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(Elements("aColour"), "red,blue,green,");
  // Stepped by the drop-down itself the current item stays within the items; applied, it is
  // stored in the row the pop-up was opened for.
  Click(1, 3);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Open()->GetChoice(), 1);
  Open()->IncChoice();
  Open()->IncChoice();
  EXPECT_EQ(Open()->GetChoice(), 2);
  for (sLONG i = 0; i < 3; ++i) Open()->DecChoice();
  EXPECT_EQ(Open()->GetChoice(), 0);
  Open()->ApplyChoice();
  EXPECT_EQ(Elements("aColour"), "red,blue,red,");
  Open()->Cancel();
  EXPECT_EQ(Open(), nullptr);
  // A column that takes no entry keeps its pop-up closed.
  list->GetGridView()->GetColumnAt(1)->SetEnterable(false);
  Click(1, 1);
  EXPECT_EQ(Open(), nullptr);
}

TEST_F(DropDownListBoxTest, TheArrowsOpenTheClosedPopUpOfTheClickedCell) {
  Make("Text array(aColour;0)\rText array(aColour;3)\raColour{2}:=\"red\"", {"aColour"});
  list->GetGridView()->GetColumnAt(1)->SetChoiceItems({VString("red"), VString("green"), VString("blue")}, true);
  Click(1, 2);
  ASSERT_NE(Open(), nullptr);
  // Closed but not yet gone (no idle time between the keys), it opens again on the cell's item.
  Key(kKeyEscape);
  Key(kKeyDown);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Open()->GetChoice(), 0);
  Key(kKeyEscape);
  list->IdleControls();
  ASSERT_EQ(Open(), nullptr);
  // Closed, the cell's drop-down takes the arrow: open again on the current item, for row 2.
  Key(kKeyDown);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Open()->GetOpenRow(), 2);
  EXPECT_EQ(Open()->GetChoice(), 0);
  Key(kKeyDown);
  Key(kKeyReturn);
  list->IdleControls();
  EXPECT_EQ(Elements("aColour"), ",green,,");
  EXPECT_EQ(Selected(), "2 ");
  // A click elsewhere gives the arrows back to the rows.
  Click(1, 11);
  Key(kKeyDown);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(Selected(), "1 ");
}

TEST_F(DropDownListBoxTest, AMethodMayDeleteTheColumnWhoseChoiceItHears) {
  // Chosen by Tab and by Return: the column and its drop-down go while the choice is stored.
  std::string stored;
  for (sLONG key : {kKeyTab, kKeyReturn}) {
    stored.clear();
    Make("Text array(aColour;0)\rText array(aColour;2)\rText array(aOther;2)", {"aColour", "aOther"});
    list->GetGridView()->GetColumnAt(1)->SetChoiceItems({VString("red"), VString("green")}, false);
    list->SetObjectEventHandler([this, &stored](sLONG event, sLONG col, sLONG) {
      if (event == kGridEventDataChange && col == 1) {
        stored = Cell(1, 1);
        list->GetGridView()->DeleteColumns(1, 1);
      }
      return 0;
    });
    ClickButton(1, 1);
    ASSERT_NE(Open(), nullptr);
    Key(kKeyDown);
    Key(key);
    list->IdleControls();
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(list->GetGridView()->GetColumnCount(), 1);
    EXPECT_FALSE(stored.empty()) << key;
  }
}

TEST_F(DropDownListBoxTest, ABooleanColumnShowingItsTextsChoosesTrueWithTheFirst) {
  Make("Boolean array(aPaid;2)", {"aPaid"});
  VGridColumn* column = list->GetGridView()->GetColumnAt(1);
  VGridFormat format;
  format.SetBooleanKind(1);
  format.SetTrueText(VString("Paid"));
  format.SetFalseText(VString("Open"));
  column->GetOrCreateDisplayer(0)->SetFormat(format, -1, nullptr);
  EXPECT_FALSE(list->IsCheckBoxColumn(1));
  Click(1, 2);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Open()->GetItems().size(), 2u);
  EXPECT_EQ(Open()->GetChoice(), 1) << "false shows the second text";
  Key(kKeyHome);
  Key(kKeyReturn);
  EXPECT_EQ(Elements("aPaid"), "False,True,");
}

// The choice lists of the database, saved by a method: "Colours" (red 11, green 12) and
// "Banned" (grey).
class ChoiceListBoxTest : public DropDownListBoxTest {
 protected:
  void SetUp() override {
    DropDownListBoxTest::SetUp();
    ASSERT_EQ(db->Run("vL:=New list\rAppend list item(vL;\"red\";11)\rAppend list item(vL;\"green\";12)\r"
                      "Save choice list(vL;\"Colours\")\rCLEAR LIST(vL)\r"
                      "vL:=New list\rAppend list item(vL;\"grey\";1)\rSave choice list(vL;\"Banned\")\rCLEAR LIST(vL)"),
              0);
    VEnumManager_resource* lists = GetDatabaseEnumManager(db->Database());
    ASSERT_NE(lists, nullptr);
    ASSERT_TRUE(lists->FindIdByName(VString("Colours"), &colours));
    ASSERT_TRUE(lists->FindIdByName(VString("Banned"), &banned));
  }
  VGridColumn* Column() { return list->GetGridView()->GetColumnAt(1); }
  std::string Items() {
    std::string texts;
    for (const VString& item : Column()->GetChoiceValues()) texts += item.ToUTF8() + ",";
    return texts;
  }
  void Type(sLONG row, const char* text) {
    ASSERT_TRUE(list->BeginEdit(1, row, false));
    Key(0, text);
    Key(kKeyReturn);
  }

  sLONG colours = 0, banned = 0;
};

// A choice that refers to an application text offers the text; the list keeps the reference.
TEST_F(ChoiceListBoxTest, AChoiceThatRefersToAnApplicationTextOffersTheText) {
  auto texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
  texts->SetKeyedString(VString("colour.blue"), VString("Bleu"));
  VRefPtr<VQzLocalizationManager> before(VQzLocalizationManager::GetApplicationManager());
  VQzLocalizationManager::SetApplicationManager(texts.Get());
  ASSERT_EQ(db->Run("vL:=New list\rAppend list item(vL;\":xliff:colour.blue\";13)\r"
                    "Append list item(vL;\":xliff:colour.none\";14)\rSave choice list(vL;\"Shades\")\rCLEAR LIST(vL)"),
            0);
  sLONG shades = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db->Database())->FindIdByName(VString("Shades"), &shades));
  Make("Text array(aColour;3)", {"aColour"});
  Column()->SetChoiceItems({VString(":xliff:colour.blue"), VString("green")}, false);
  EXPECT_EQ(Items(), "Bleu,green,");
  Column()->SetListId(VGridColumn::kChoiceList, nexa::sWORD(shades), nullptr);
  list->Prepare();
  EXPECT_EQ(Items(), "Bleu,:xliff:colour.none,") << "a text the application lacks stays as it is";
  VQzLocalizationManager::SetApplicationManager(before.Get());
}

TEST_F(ChoiceListBoxTest, AListByNumberIsLoadedWhenTheListBoxBindsAndOffersItsItems) {
  Make("Text array(aColour;0)\rText array(aColour;3)", {"aColour"});
  Column()->SetListId(VGridColumn::kChoiceList, nexa::sWORD(colours), nullptr);
  EXPECT_EQ(Column()->GetListRef(VGridColumn::kChoiceList), 0) << "nothing loaded without a database";
  list->Prepare();
  const sLONG reference = Column()->GetListRef(VGridColumn::kChoiceList);
  EXPECT_NE(reference, 0);
  EXPECT_EQ(Items(), "red,green,");
  // Typed into as well, the cell opens its list from the button only.
  Click(1, 2);
  Click(1, 2);
  EXPECT_EQ(Open(), nullptr);
  EXPECT_TRUE(list->IsEditPending()) << "a second click on the chosen row types into its cell";
  ClickButton(1, 2);
  EXPECT_FALSE(list->IsEditPending());
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(Open()->IsRequired());
  Key(kKeyHome);
  Key(kKeyReturn);
  EXPECT_EQ(Elements("aColour"), ",red,,");
  // The id is what the definition keeps; read back, the list comes with the binding.
  VValueBag bag;
  VString kind;
  Column()->SaveToBag(bag, kind);
  ASSERT_NE(bag.GetElement("enterability"), nullptr);
  sLONG stored = 0;
  EXPECT_TRUE(bag.GetElement("enterability")->GetLong("choice_list", stored));
  EXPECT_EQ(stored, colours);
  // The column's hold is the list's only one: it goes with the list box.
  list.reset();
  VTree* gone = RetainTreeFromRef(reference);
  EXPECT_EQ(gone, nullptr);
  if (gone) gone->Release();
}

TEST_F(ChoiceListBoxTest, ARequiredListIsChosenFromAndNeverTyped) {
  Make("Text array(aColour;0)\rText array(aColour;2)", {"aColour"});
  EXPECT_TRUE(list->IsTextEntryColumn(1));
  Column()->SetListId(VGridColumn::kChoiceList, nexa::sWORD(banned), db->Database());
  Column()->SetListId(VGridColumn::kRequiredList, nexa::sWORD(colours), db->Database());
  EXPECT_FALSE(list->IsTextEntryColumn(1));
  EXPECT_FALSE(list->BeginEdit(1, 1, false));
  // The required list's items, not the choice list's.
  EXPECT_EQ(Items(), "red,green,");
  Click(1, 1);
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(Open()->IsRequired());
  Key(kKeyEnd);
  Key(kKeyReturn);
  EXPECT_EQ(Elements("aColour"), "green,,");
  EXPECT_TRUE(Column()->AcceptsText(VString("red")));
  EXPECT_FALSE(Column()->AcceptsText(VString("blue")));
  Column()->ClearLists();
  EXPECT_TRUE(list->IsTextEntryColumn(1));
  EXPECT_EQ(Column()->GetListId(VGridColumn::kRequiredList), -1);
}

TEST_F(ChoiceListBoxTest, AnExcludedItemIsRefusedAndANewTextJoinsTheChoiceListOnce) {
  Make("Text array(aColour;0)\rText array(aColour;3)", {"aColour"});
  Column()->SetListId(VGridColumn::kExcludedList, nexa::sWORD(banned), db->Database());
  Column()->SetListId(VGridColumn::kChoiceList, nexa::sWORD(colours), db->Database());
  Column()->SetChoiceAutoInsert(true);
  events.clear();
  Type(1, "grey");
  EXPECT_EQ(Cell(1, 1), "");
  EXPECT_EQ(events.find("20c1"), std::string::npos) << events;
  Type(1, "blue");
  EXPECT_EQ(Cell(1, 1), "blue");
  EXPECT_NE(events.find("20c1r1"), std::string::npos) << events;
  EXPECT_EQ(Items(), "red,green,blue,");
  Type(2, "blue");
  Type(3, "red");
  EXPECT_EQ(Items(), "red,green,blue,");
  // Saved by reference, nothing is inserted.
  Column()->SetChoiceSaveMode(2);
  Type(3, "violet");
  EXPECT_EQ(Items(), "red,green,blue,");
}

TEST_F(ChoiceListBoxTest, SaveModeTwoStoresTheItemsReference) {
  Make("Longint array(aCode;0)\rLongint array(aCode;2)", {"aCode"});
  Column()->SetListId(VGridColumn::kChoiceList, nexa::sWORD(colours), db->Database());
  Column()->SetChoiceSaveMode(2);
  ClickButton(1, 2);
  ASSERT_NE(Open(), nullptr);
  Key(kKeyEnd);
  Key(kKeyReturn);
  EXPECT_EQ(Elements("aCode"), "0,12,");
  VLong green(12);
  EXPECT_EQ(list->PrepareDropDown(1)->GetCurrentText(&green).ToUTF8(), "green");
  // A list by its reference number, then none.
  ASSERT_EQ(db->Run("vMine:=New list\rAppend list item(vMine;\"one\";5)"), 0);
  Column()->SetListRef(VGridColumn::kChoiceList, sLONG(db->Number("vMine")));
  EXPECT_EQ(Column()->GetListRef(VGridColumn::kChoiceList), sLONG(db->Number("vMine")));
  EXPECT_EQ(Column()->GetListId(VGridColumn::kChoiceList), -1);
  EXPECT_EQ(Items(), "one,");
  ASSERT_EQ(db->Run("CLEAR LIST(vMine)"), 0);
  Column()->SetListRef(VGridColumn::kChoiceList, 0);
  EXPECT_EQ(Column()->GetDropDown(), nullptr);
}

TEST(VGridDropDown, ChoicesAreStoredByKindAndShownBack) {
  const std::vector<VString> items{VString("one"), VString("two")};
  struct Case {
    sLONG kind, index;
    const char* stored;
  } cases[] = {
      {VGridDropDown::kKindText, 1, "two"},       {VGridDropDown::kKindPosition, 1, "2"},
      {VGridDropDown::kKindBoolean, 0, "True"},   {VGridDropDown::kKindBoolean, 1, "False"},
      {VGridDropDown::kKindText, 2, ""},          {VGridDropDown::kKindPosition, -1, ""},
  };
  for (const Case& c : cases) {
    auto dropDown = VRefPtr<VGridDropDown>::Adopt(new VGridDropDown(items, true, c.kind));
    std::unique_ptr<VValueSingle> value = dropDown->ValueForChoice(c.index);
    VString text;
    if (value) value->GetString(text);
    if (value && value->GetValueKind() == VK_BOOLEAN) text = VString(value->GetBoolean() ? "True" : "False");
    EXPECT_EQ(text.ToUTF8(), c.stored) << c.kind << " " << c.index;
    // What a cell of the stored value shows is the item again.
    if (value) {
      EXPECT_EQ(dropDown->GetCurrentText(value.get()), items[size_t(c.index)]);
    }
  }
  // Without a window server nothing opens and no pop-up stays.
  IWindowServer* previous = GetWindowServer();
  SetWindowServer(nullptr);
  auto dropDown = VRefPtr<VGridDropDown>::Adopt(new VGridDropDown(items, false, VGridDropDown::kKindText));
  EXPECT_TRUE(dropDown->HandleCellClick(1, VRect(0, 0, 100, 20), VPoint(5, 5), nullptr));
  EXPECT_FALSE(dropDown->IsOpen());
  dropDown->SetEnabled(false);
  EXPECT_FALSE(dropDown->HandleCellClick(1, VRect(0, 0, 100, 20), VPoint(5, 5), nullptr));
  SetWindowServer(previous);
}

// The cell editor's keys, from the text "abc" wholly selected.
TEST(GridInputTextBox, KeysEditTheText) {
  struct Case {
    std::vector<std::pair<sLONG, const char*>> keys;
    const char* text;
    bool modified;
  };
  const Case cases[] = {
      {{}, "abc", false},
      {{{0, "x"}}, "x", true},
      {{{kKeyEnd, ""}, {0, "d"}}, "abcd", true},
      {{{kKeyHome, ""}, {kKeyDelete, ""}}, "bc", true},
      {{{kKeyEnd, ""}, {kKeyBackspace, ""}, {kKeyBackspace, ""}}, "a", true},
      {{{kKeyHome, ""}, {kKeyBackspace, ""}}, "abc", false},
      {{{kKeyEnd, ""}, {kKeyLeft, ""}, {0, "-"}}, "ab-c", true},
      // Control characters are no text.
      {{{0, "\x01"}}, "abc", false},
  };
  for (const Case& c : cases) {
    VGridInputTextBox editor(1, 1);
    VString start("abc");
    editor.SetValue(&start, start);
    for (const auto& [code, text] : c.keys) editor.HandleKey(code, VString(text), false);
    EXPECT_EQ(editor.GetText().ToUTF8(), c.text);
    EXPECT_EQ(editor.IsModified(), c.modified) << c.text;
  }
  // Tab asks for the next cell, Shift-Tab for the previous one; a typed number keeps its kind.
  VGridInputTextBox editor(1, 1);
  VLong start(7);
  editor.SetValue(&start, VString("7"));
  EXPECT_EQ(editor.HandleKey(kKeyTab, VString(), false), VGridInputTextBox::kKeyNextCell);
  EXPECT_EQ(editor.HandleKey(kKeyTab, VString(), true), VGridInputTextBox::kKeyPreviousCell);
  editor.HandleKey(0, VString("42"), false);
  std::unique_ptr<VValueSingle> value(editor.NewValue());
  EXPECT_EQ(value->GetValueKind(), VK_LONG);
  EXPECT_EQ(value->GetLong(), 42);
}

}  // namespace
