// List forms at work: the bands and rows of a list form, its drawing (one record loaded a visible
// row), the choice of rows by the mouse, the keys and typing, and list subforms of a related
// table inside a record's form, run as a user meets them in a headless window server.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VNamedSet.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/VFormListContext.h"
#include "forms/VFormList.h"
#include "forms/input/InputForms.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/VFormObject_Subform_list.h"
#include "forms/input/saisierec_list.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "forms/sousrec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VSystem.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "language/values/ValueConversions.h"
#include "tools/MethodSourceTokens.h"

using namespace nexa;

namespace {

const char* kListFormsStructure = R"(<base name="Lists" uuid="5A1E0C0DE0000000000000000000F1F5">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/></table>
  <table name="Customer"><field name="id" type="4" unique="true"/><field name="name" type="10" limiting_length="40"/></table>
  <table name="Invoice"><field name="number" type="4"/><field name="customer" type="4"/><field name="total" type="6"/></table>
  <relation name_Nto1="customer" name_1toN="invoices">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Invoice"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Customer"/></field_ref></related_field>
  </relation>
  <index name="person_name"><field_ref name="name"><table_ref name="Person"/></field_ref></index>
  <index name="customer_id" unique_keys="true"><field_ref name="id"><table_ref name="Customer"/></field_ref></index>
  <index name="invoice_customer"><field_ref name="customer"><table_ref name="Invoice"/></field_ref></index>
</base>)";

// People in rows of 20 under a header of 20, a footer of 20; a line under each row, drawn in the
// empty rows too; a button in the header and one in the footer.
const char* kListFormsPersonList = R"j({"name": "List", "width": 240,
  "bands": {"header": 20, "detail": 40, "break": 40, "footer": 60},
  "events": ["header", "displayDetail", "openDetail", "closeDetail", "selectionChange", "clicked"],
  "method": "vLog:=vLog+String(Form event code)+\":\"+String(Displayed row number)+\" \"",
  "pages": [{"objects": [
    {"class": "button", "name": "bHead", "rect": [2, 5, 18, 60], "variable": "bHead", "title": "Head",
     "events": ["clicked"], "method": "vHead:=vHead+1"},
    {"class": "field", "name": "fName", "rect": [22, 5, 38, 150], "field": "name"},
    {"class": "field", "name": "fAge", "rect": [22, 160, 38, 230], "field": "age"},
    {"class": "line", "name": "Rule", "rect": [39, 0, 39, 240]},
    {"class": "button", "name": "bFoot", "rect": [42, 5, 58, 60], "variable": "bFoot", "title": "Foot",
     "events": ["clicked"], "method": "vFoot:=vFoot+1"}]}]})j";
const char* kPersonEntry = R"({"name": "Entry",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"},
                         {"class": "field", "name": "fAge", "rect": [40, 10, 60, 200], "field": "age"}]}]})";

// A person's card that moves to the next and the previous record of the selection.
const char* kPersonSteps = R"j({"name": "Steps",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"},
                         {"class": "field", "name": "fAge", "rect": [40, 10, 60, 200], "field": "age"},
                         {"class": "button", "name": "bNext", "rect": [70, 10, 90, 60], "variable": "bNext",
                          "title": "Next", "action": "nextRecord"},
                         {"class": "button", "name": "bPrevious", "rect": [70, 70, 90, 120],
                          "variable": "bPrevious", "title": "Previous", "action": "previousRecord"}]}]})j";
// A customer's card: its name over the list of its invoices, with buttons acting on the list.
const char* kCustomerCard = R"j({"name": "Card", "width": 300, "height": 260,
  "pages": [{"objects": [
    {"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"},
    {"class": "subform", "name": "Invoices", "rect": [40, 10, 200, 290], "table": "Invoice", "listForm": "Rows",
     "detailForm": "Detail"},
    {"class": "button", "name": "bAdd", "rect": [210, 10, 230, 90], "variable": "bAdd", "title": "Add",
     "action": "addSubrecord"},
    {"class": "button", "name": "bDelete", "rect": [210, 100, 230, 180], "variable": "bDelete", "title": "Delete",
     "action": "deleteSubrecord"}]}]})j";
// The same card whose invoices are entered in place.
const char* kCustomerEntryCard = R"j({"name": "EntryCard", "width": 300, "height": 260,
  "pages": [{"objects": [
    {"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"},
    {"class": "subform", "name": "Invoices", "rect": [40, 10, 200, 290], "table": "Invoice", "listForm": "Rows",
     "enterable": true},
    {"class": "button", "name": "bOK", "rect": [210, 10, 230, 90], "variable": "bOK", "title": "OK",
     "action": "accept"}]}]})j";
const char* kInvoiceRows = R"j({"name": "Rows", "width": 280,
  "bands": {"header": 0, "detail": 20, "break": 20, "footer": 20},
  "events": ["selectionChange"], "method": "vSubLog:=vSubLog+String(Form event code)+\" \"",
  "pages": [{"objects": [
    {"class": "field", "name": "fNumber", "rect": [2, 5, 18, 80], "field": "number"},
    {"class": "field", "name": "fTotal", "rect": [2, 100, 18, 200], "field": "total"}]}]})j";
const char* kInvoiceDetail = R"({"name": "Detail",
  "pages": [{"objects": [{"class": "field", "name": "fNumber", "rect": [10, 10, 30, 200], "field": "number"},
                         {"class": "field", "name": "fTotal", "rect": [40, 10, 60, 200], "field": "total"}]}]})";

class ListForms : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(
        kListFormsStructure, std::map<std::string, std::string>{{"tables/Person/forms/List.json", kListFormsPersonList},
                                                       {"tables/Person/forms/Entry.json", kPersonEntry},
                                                       {"tables/Person/forms/Steps.json", kPersonSteps},
                                                       {"tables/Customer/forms/Card.json", kCustomerCard},
                                                       {"tables/Customer/forms/EntryCard.json", kCustomerEntryCard},
                                                       {"tables/Invoice/forms/Rows.json", kInvoiceRows},
                                                       {"tables/Invoice/forms/Detail.json", kInvoiceDetail}});
  }

  void TearDown() override {
    list.reset();
    controller.reset();
    CloseSession();
  }

  void AddPeople(int count) {
    ASSERT_EQ(db->Run("For ($i;1;" + std::to_string(count) +
                      ")\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r  [Person]age:=$i\r"
                      "  Save record([Person])\rEnd for\rAll records([Person])\rOrder by([Person];[Person]age;>)"),
              0);
  }

  // The people's list form loaded outside a window, 15 rows high, on the table's selection.
  VFormListContext* LoadList(sLONG mode) {
    VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
    VDBQzTableProxy* table = database->GetTableProxy(db->TableNumber("Person"));
    VFormInfo* info = database->GetTableFormList(table)->NewFormInfoByName(VString("List"));
    EXPECT_NE(info, nullptr);
    list = std::make_unique<VFormListContext>(database, db->LanguageContext(), table, 1);
    controller = std::make_unique<saisierec>(database, db->LanguageContext(), table, 1);
    controller->SetFormContext(list.get());
    controller->SetOwnListContext(list.get());
    controller->editable = true;
    list->SetInputController(controller.get());
    list->SetTableContext(db->Table(db->TableNumber("Person")));
    list->selectionMode = mode;
    EXPECT_TRUE(list->LoadForm(info, nullptr, true, true, false));
    info->Release();
    PrepareFormObjects(*list);
    list->SetFrameSize(240, 20 + 15 * 20 + 20);
    list->SyncWithSelection();
    return list.get();
  }

  // The list drawn whole into a picture of its frame.
  void DrawWhole() {
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(240, 340));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    list->DrawList(gc.Get(), VRect(0, 0, 240, 340), true, false);
    gc->EndUsingContext();
  }

  sLONG UserSetCount() {
    VUserSet* set = db->Table(db->TableNumber("Person"))->GetUserSet(false);
    return set ? sLONG(set->CountRecords()) : 0;
  }

  // The card accepted while the focus is still in the row entered in place, with Enter or by its
  // accept button: the row's record is saved first. Whether the number typed there was found.
  bool AcceptedFromInsideARow(const std::function<void()>& accept) {
    if (db->Run("Create record([Customer])\r[Customer]id:=1\rSave record([Customer])\r"
                "Create record([Invoice])\r[Invoice]number:=1\r[Invoice]customer:=1\rSave record([Invoice])\r"
                "Set input form([Customer];\"EntryCard\")\rQuery([Customer];[Customer]id;=;1)") != 0)
      return false;
    actions.push_back([&] {
      server.InjectClick(Front(), 50, 20);
      server.InjectKey(kKeyTab, 0);
    });
    actions.push_back([&] {
      server.InjectKey(kKeyBackspace, 0);
      server.InjectText("8");
      accept();
    });
    actions.push_back([&] { present = false; });
    return db->Run("vSubLog:=\"\"\rModify record([Customer])\rvOK:=OK\r"
                   "Query([Invoice];[Invoice]number;=;8)\rvFound:=Records in selection([Invoice])") == 0 &&
           db->Number("vOK") == 1 && db->Number("vFound") == 1;
  }

  std::unique_ptr<saisierec> controller;
  std::unique_ptr<VFormListContext> list;
};

}  // namespace

// The texts a list draws, in order.
std::vector<std::string> DrawnTexts(VFormListContext* list, const VRect& area) {
  std::vector<std::string> texts;
  if (!list) return texts;
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(sLONG(area.GetWidth()), sLONG(area.GetHeight())));
  auto target = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  auto gc = VRefPtr<VRecordingGraphicContext>::Adopt(new VRecordingGraphicContext(target.Get()));
  gc->BeginUsingContext();
  list->DrawList(gc.Get(), area, true, false);
  gc->EndUsingContext();
  for (const std::string& line : gc->GetLines()) {
    const size_t quote = line.find(" \"");
    if (line.rfind("DrawText", 0) == 0 && quote != std::string::npos)
      texts.push_back(line.substr(quote + 2, line.find('"', quote + 2) - quote - 2));
  }
  return texts;
}

TEST_F(ListForms, BandsRowsAndPointsFollowTheMarkersAndTheScroll) {
  AddPeople(100);
  VFormListContext* l = LoadList(2);
  EXPECT_EQ(l->GetHeaderBandRect(), VRect(0, 0, 240, 20));
  EXPECT_EQ(l->GetDetailBandRect(), VRect(0, 20, 240, 300));
  EXPECT_EQ(l->GetBreakBandRect(), VRect(0, 320, 240, 0));
  EXPECT_EQ(l->GetFooterBandRect(), VRect(0, 320, 240, 20));
  EXPECT_EQ(l->GetRowRect(0), VRect(0, 20, 240, 20));
  EXPECT_EQ(l->GetContentHeight(), 100 * 20);
  EXPECT_EQ(l->GetMaxVerticalScroll(), 2000 - 300);
  // Scrolled by a row and a half: row 1 shows its lower half at the top of the band.
  l->SetVerticalScroll(30, true, false);
  EXPECT_EQ(l->GetRowRect(1), VRect(0, 20, 240, 10));
  EXPECT_EQ(l->GetRowRect(2), VRect(0, 30, 240, 20));
  sLONG first = 0, count = 0, inRect = 0, full = 0;
  l->GetVisibleRows(l->GetDetailBandRect(), 100, &first, &count, &inRect, &full);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(inRect, 16);  // a part of a row at each end
  EXPECT_EQ(count, 16);
  EXPECT_EQ(full, 2);
  // Points: a row, the header, below the rows of a short selection.
  sLONG row = 0;
  EXPECT_EQ(l->PointQuery(VPoint(50, 35), &row), 1);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(l->PointQuery(VPoint(50, 10), &row), 0);
  EXPECT_EQ(l->PointQuery(VPoint(50, 330), &row), 0);
  // An object of the detail band takes its place in the row being drawn; the footer's stays at
  // the bottom of the frame.
  VObjectRecord* name = l->FindObjectRecordByName(VString("fName"));
  VObjectRecord* foot = l->FindObjectRecordByName(VString("bFoot"));
  l->SetCurrentRowIndex(4);
  VRect placed;
  l->ConvertRect(placed, name->bounds);
  EXPECT_EQ(placed, VRect(5, 22 + 4 * 20 - 30, 145, 16));
  l->ConvertRect(placed, foot->bounds);
  EXPECT_EQ(placed, VRect(5, 322, 55, 16));
  l->SetCurrentRowIndex(-1);
  ASSERT_EQ(db->Run("Query([Person];[Person]age;<;4)"), 0);
  l->SyncWithSelection();
  EXPECT_EQ(l->GetVerticalScroll(), 0);  // a new selection shows from its first row
  EXPECT_EQ(l->PointQuery(VPoint(50, 85), &row), 2);
  EXPECT_EQ(row, -1);
}

// A band that grows or shrinks moves what lies below it: the header grown by 20 moves the
// detail and footer objects and the markers by 20, the header's own button stays; the first 20
// pixels of a list never move; an object the line crosses stretches.
TEST_F(ListForms, ABandThatGrowsMovesTheObjectsBelowItAndNothingAbove) {
  AddPeople(3);
  VFormListContext* l = LoadList(2);
  auto top = [&](const char* name) { return sLONG(l->FindObjectRecordByName(VString(name))->bounds.top); };
  auto bottom = [&](const char* name) { return sLONG(l->FindObjectRecordByName(VString(name))->bounds.bottom); };
  auto markers = [&] {
    std::vector<sLONG> m;
    for (sLONG i = VFormContext::kFooterMarker; i <= VFormContext::kBreakMarker; ++i) m.push_back(l->GetMarker(i));
    return m;
  };
  const std::vector<sLONG> before = markers();  // footer, header, detail, break
  ASSERT_EQ(before, (std::vector<sLONG>{60, 20, 40, 40}));
  ShiftObjectsVertically(*l, l->GetMarker(VFormContext::kHeaderMarker), 20);
  EXPECT_EQ(top("bHead"), 2);
  EXPECT_EQ(bottom("bHead"), 18);
  EXPECT_EQ(top("fName"), 42);
  EXPECT_EQ(top("fAge"), 42);
  EXPECT_EQ(top("Rule"), 59);
  EXPECT_EQ(top("bFoot"), 62);
  EXPECT_EQ(markers(), (std::vector<sLONG>{80, 40, 60, 60}));
  EXPECT_EQ(l->GetHeaderBandRect().GetHeight(), 40);
  // A shrink of 30 at 25 stops at the 20 fixed pixels: everything from 25 moves up by 5.
  ShiftListFormObjects(*l, 25, -30);
  EXPECT_EQ(top("fName"), 37);
  EXPECT_EQ(markers(), (std::vector<sLONG>{75, 35, 55, 55}));
  // A growth of 10 at 15 moves only what lies beyond 20, by 5; the header button, which the line
  // at 20 does not cross, stays.
  ShiftListFormObjects(*l, 15, 10);
  EXPECT_EQ(top("fName"), 42);
  EXPECT_EQ(bottom("bHead"), 18);
  // Within the fixed pixels nothing moves.
  ShiftListFormObjects(*l, 5, 10);
  ShiftListFormObjects(*l, 10, -5);
  EXPECT_EQ(top("fName"), 42);
  // An object the line crosses stretches; growing it moves those below it.
  ShiftListFormObjects(*l, 50, 6);
  EXPECT_EQ(top("fName"), 42);
  EXPECT_EQ(bottom("fName"), 64);
  VFormObject* name = GetRecordFormObject(l->FindObjectRecordByName(VString("fName")));
  if (name) {
    const sLONG rule = top("Rule");
    GrowObjectInForm(name, 4);
    EXPECT_EQ(bottom("fName"), 68);
    EXPECT_EQ(top("Rule"), rule + 4);
  }
}

TEST_F(ListForms, OnlyTheVisibleRowsAreLoadedToDrawAndTheCurrentRecordStays) {
  AddPeople(1000);
  VFormListContext* l = LoadList(2);
  VDBTableContext* people = db->Table(db->TableNumber("Person"));
  people->GotoSelectedRecord(500, 0);
  ASSERT_EQ(db->Run("vLog:=\"\""), 0);
  DrawWhole();
  // Fifteen rows show: fifteen records loaded, not a thousand.
  EXPECT_EQ(l->GetRowLoadCount(), 15);
  EXPECT_EQ(people->GetSelectedRecordIndex(), 500);
  std::string expected = "5:0 ";
  for (int r = 1; r <= 15; ++r) expected += "8:" + std::to_string(r) + " ";
  EXPECT_EQ(db->Text("vLog"), expected);
  // Scrolled to the end, the drawing loads the last rows only.
  l->SetVerticalScroll(l->GetMaxVerticalScroll(), true, false);
  DrawWhole();
  EXPECT_EQ(l->GetRowLoadCount(), 30);
  EXPECT_EQ(db->Text("vLog").substr(expected.size(), 10), "5:0 8:986 ");
}

TEST_F(ListForms, AnEmptySelectionDrawsEmptyRowsAndSendsNoRowEvent) {
  VFormListContext* l = LoadList(2);
  ASSERT_EQ(db->Run("vLog:=\"\""), 0);
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(240, 340));
  auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  l->DrawList(gc.Get(), VRect(0, 0, 240, 340), true, false);
  gc->EndUsingContext();
  EXPECT_EQ(db->Text("vLog"), "5:0 ");
  EXPECT_EQ(l->GetRowLoadCount(), 0);
  // The line under each row shows in the empty rows; the rest of them is the background.
  auto darkest = [&](sLONG y) {
    sLONG least = 255;
    for (sLONG dy = -1; dy <= 1; ++dy) least = std::min<sLONG>(least, surface->GetPixelColor(120, y + dy).GetRed());
    return least;
  };
  EXPECT_LT(darkest(59), 160);
  EXPECT_LT(darkest(79), 160);
  EXPECT_TRUE(PixelIs(*surface, 120, 50, VColor(255, 255, 255), 0));
}

TEST_F(ListForms, ClicksAndKeysChooseRowsIntoTheUserSet) {
  AddPeople(50);
  VFormListContext* l = LoadList(2);
  auto press = [&](sLONG row, bool shift = false, bool control = false) {
    VListMouse m;
    m.where = VPoint(50, 20 + 20 * row + 5);
    m.shift = shift;
    m.control = control;
    EXPECT_TRUE(l->MouseDown(m));
  };
  press(2);
  press(5, true);
  // Row 2 to row 5: four records in the user set, and the list shows them chosen.
  EXPECT_EQ(UserSetCount(), 4);
  EXPECT_TRUE(l->IsRowSelected(2) && l->IsRowSelected(5) && !l->IsRowSelected(6));
  press(3, false, true);  // control takes one out
  EXPECT_EQ(UserSetCount(), 3);
  EXPECT_FALSE(l->IsRowSelected(3));
  // A method's change of the user set shows in the list.
  db->Table(db->TableNumber("Person"))->GetUserSet(false)->ClearRecords();
  struct Step {
    uLONG key;
    bool shift;
    sLONG first, last;  // the rows chosen afterwards
  } steps[] = {
      {kKeyDown, false, 0, 0},   // nothing chosen: the first row
      {kKeyDown, false, 1, 1},   // the next one alone
      {kKeyDown, true, 1, 2},    // shift extends from the first chosen
      {kKeyUp, false, 0, 0},     // up from the first chosen
      {kKeyUp, false, 0, 0},     // row 0 stays
      {kKeyEnd, false, 0, 0},    // End scrolls, it does not choose
  };
  l->SyncWithSelection();
  for (const Step& s : steps) {
    l->KeyDown(s.key, 0, s.shift, VSystem::GetCurrentTicks());
    EXPECT_EQ(l->GetFirstSelectedRow(), s.first) << s.key;
    EXPECT_EQ(l->GetLastSelectedRow(), s.last) << s.key;
  }
  EXPECT_EQ(l->GetVerticalScroll(), l->GetMaxVerticalScroll());
  // Down on the last row only scrolls.
  l->SetVerticalScroll(0, true, false);
  l->ChangeSelection(49, 0, false);
  l->KeyDown(kKeyDown, 0, false, VSystem::GetCurrentTicks());
  EXPECT_EQ(l->GetFirstSelectedRow(), 49);
  EXPECT_EQ(l->GetLastSelectedRow(), 49);
  EXPECT_EQ(l->GetVerticalScroll(), l->GetMaxVerticalScroll());
}

TEST_F(ListForms, TypingFindsTheFirstRecordThatStartsWithWhatWasTyped) {
  ASSERT_EQ(db->Run("Text array($names;5)\r$names{1}:=\"Bob\"\r$names{2}:=\"Eve\"\r$names{3}:=\"Evelyn\"\r"
                    "$names{4}:=\"Ev\"\r$names{5}:=\"Zoe\"\r"
                    "For ($i;1;Size of array($names))\r  Create record([Person])\r  [Person]name:=$names{$i}\r"
                    "  [Person]age:=$i\r  Save record([Person])\rEnd for\rAll records([Person])\r"
                    "Order by([Person];[Person]age;>)"),
            0);
  VFormListContext* l = LoadList(2);
  uLONG tick = 1000;
  // Two letters are searched as they are, three and more as a beginning.
  l->KeyDown(0, 'E', false, tick);
  l->KeyDown(0, 'v', false, tick + 10);
  EXPECT_EQ(l->GetFirstSelectedRow(), 3);  // "Ev"
  l->KeyDown(0, 'e', false, tick + 20);
  EXPECT_EQ(l->GetFirstSelectedRow(), 1);  // "Eve@": Eve is the first
  // After a pause the typing starts again: "Z" alone names nobody, "Zoe" does.
  tick += 20 + 46;
  l->KeyDown(0, 'Z', false, tick);
  EXPECT_EQ(l->GetFirstSelectedRow(), 1);
  l->KeyDown(0, 'o', false, tick + 5);
  l->KeyDown(0, 'e', false, tick + 10);
  EXPECT_EQ(l->GetFirstSelectedRow(), 4);
  tick += 10;
  // Control characters are no search.
  EXPECT_FALSE(l->KeyDown(0, 7, false, tick + 200));
  EXPECT_EQ(l->GetFirstSelectedRow(), 4);
}

TEST_F(ListForms, TheDoubleClickTimeKeepsItsFractionOfASecond) {
  struct Case {
    double ticks, milliseconds;
  } cases[] = {{30, 500}, {20, 1000.0 / 3}, {1, 1000.0 / 60}, {0, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(VFormListContext::TicksToMilliseconds(c.ticks), c.milliseconds);
  // A single click on the only chosen row of a list entered in place waits for a second one:
  // only once the double-click time has passed is the row entered.
  AddPeople(5);
  VFormListContext* l = LoadList(2);
  l->enterableInList = true;
  l->ChangeSelection(1, 0, false);
  VListMouse m;
  m.where = VPoint(50, 45);
  l->MouseDown(m);
  EXPECT_TRUE(l->HasPendingClick());
  const double wait = VFormListContext::TicksToMilliseconds(VFormListContext::GetDoubleClickTicks());
  ASSERT_GT(wait, 0);
  l->CheckPendingClick(VSystem::GetMilliseconds() + uLONG8(wait) - 1);
  EXPECT_TRUE(l->HasPendingClick());
  EXPECT_EQ(l->GetEnteredRow(), -1);
  l->CheckPendingClick(VSystem::GetMilliseconds() + uLONG8(wait) + 1);
  EXPECT_FALSE(l->HasPendingClick());
  EXPECT_EQ(l->GetEnteredRow(), 1);
  // Entered, the row's record is current and its objects take their place in the row.
  EXPECT_EQ(db->Table(db->TableNumber("Person"))->GetSelectedRecordIndex(), 1);
  EXPECT_TRUE(l->LeaveRow(true));
  EXPECT_EQ(l->GetEnteredRow(), -1);
}

TEST_F(ListForms, ChosenRecordsAreDeletedAndTheListFollows) {
  AddPeople(10);
  VFormListContext* l = LoadList(2);
  l->ChangeSelection(2, 0, false);
  l->ChangeSelection(4, 2, false);
  EXPECT_TRUE(l->DeleteSelection(false));
  EXPECT_EQ(l->GetRecordCount(), 7);
  EXPECT_TRUE(l->IsSelectionEmpty());
  EXPECT_EQ(l->GetContentHeight(), 7 * 20);
  ASSERT_EQ(db->Run("All records([Person])\rvCount:=Records in selection([Person])"), 0);
  EXPECT_EQ(db->Number("vCount"), 7);
  // Nothing chosen: nothing to delete.
  EXPECT_FALSE(l->DeleteSelection(false));
}

// A row's record loaded read-only (the table in its read-only state, as a record another process
// holds loads) takes no typing in its fields; loaded for entry it does.
TEST_F(ListForms, AFieldOfARecordLoadedReadOnlyTakesNoTyping) {
  AddPeople(3);
  VFormListContext* l = LoadList(2);
  struct Case {
    const char* state;
    bool enterable;
  } cases[] = {{"Read write([Person])", true}, {"Read only([Person])", false}};
  for (const Case& c : cases) {
    ASSERT_EQ(db->Run(c.state), 0);
    ASSERT_TRUE(l->EnterRowForEditing(1));
    auto* age = dynamic_cast<VFormObject_Control*>(GetRecordFormObject(l->FindObjectRecordByName(VString("fAge"))));
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->CanEnterValue(), c.enterable) << c.state;
    EXPECT_TRUE(l->LeaveRow(false));
  }
}

// Clear that no object of a list form takes deletes the chosen records, after the confirmation,
// in a list that may change its records; a list that only shows them keeps them.
TEST_F(ListForms, ClearDeletesTheChosenRecordsOfAListThatMayChangeThem) {
  AddPeople(6);
  VFormListContext* l = LoadList(2);
  struct Case {
    bool editable;
    double left;
  } cases[] = {{false, 6}, {true, 4}};
  for (const Case& c : cases) {
    controller->editable = c.editable;
    l->ChangeSelection(1, 0, false);
    l->ChangeSelection(2, 2, false);
    EXPECT_EQ(controller->HandleCommandEvent(0x434C4552 /* CLER */, 0, 0), c.editable);
    ASSERT_EQ(db->Run("All records([Person])\rvCount:=Records in selection([Person])"), 0);
    EXPECT_EQ(db->Number("vCount"), c.left) << c.editable;
    l->SyncWithSelection();
  }
}

TEST_F(ListForms, DisplaySelectionShowsTheUserSetAndItsClicksReachTheBands) {
  AddPeople(30);
  // Rows 2 and 3 were chosen before the list showed.
  ASSERT_EQ(db->Run("Set output form([Person];\"List\")\rSet input form([Person];\"Entry\")\rvHead:=0\rvFoot:=0"), 0);
  VDBTableContext* people = db->Table(db->TableNumber("Person"));
  people->GetUserSet(true)->AddRecord(people->GetSelectedRecordNumber(2));
  people->GetUserSet(true)->AddRecord(people->GetSelectedRecordNumber(3));
  saisierec_list* shown = nullptr;
  bool chosenAtStart = false;
  sLONG loadsAtEnd = 0;
  actions.push_back([&] {
    shown = dynamic_cast<saisierec_list*>(GetWindowFormController(Front()));
    ASSERT_NE(shown, nullptr);
    chosenAtStart = shown->IsRowSelected(2) && shown->IsRowSelected(3) && !shown->IsRowSelected(1);
    server.InjectClick(Front(), 20, 10);  // the header's button
  });
  actions.push_back([&] { server.InjectClick(Front(), 20, 330); });  // the footer's button
  actions.push_back([&] {
    server.InjectClick(Front(), 50, 20 + 20 * 2 + 5);
    server.InjectMouseButton(Front(), 50, 20 + 20 * 5 + 5, kWSButtonLeft, true, kWSModShift);
    server.InjectMouseButton(Front(), 50, 20 + 20 * 5 + 5, kWSButtonLeft, false, kWSModShift);
  });
  actions.push_back([&] {
    loadsAtEnd = shown->GetRowLoadCount();
    server.InjectKey(kKeyEnter, 0);
  });
  ASSERT_EQ(db->Run("vLog:=\"\"\rDisplay selection([Person])\rvOK:=OK\rvUsers:=Records in set(\"UserSet\")"), 0);
  EXPECT_TRUE(chosenAtStart);
  EXPECT_EQ(db->Number("vHead"), 1);
  EXPECT_EQ(db->Number("vFoot"), 1);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vUsers"), 4);
  EXPECT_GT(loadsAtEnd, 0);
}

// A record opened from the list moves to the next and the previous record of the selection in the
// same form, each kept on the way; the last one cancelled keeps what it had.
TEST_F(ListForms, ARecordOpenedFromTheListMovesThroughTheSelectionInItsForm) {
  AddPeople(3);
  ASSERT_EQ(db->Run("Set output form([Person];\"List\")\rSet input form([Person];\"Steps\")"), 0);
  std::vector<std::string> shown;
  auto typeAge = [&](const char* age, sLONG button) {
    saisierec* card = GetWindowFormController(Front());
    VFormObject* name = card ? GetRecordFormObject(card->GetFormContext()->FindObjectRecordByName(VString("fName")))
                             : nullptr;
    VString text("?");
    if (name) name->GetText(text, false);
    shown.push_back(text.ToUTF8());
    server.InjectClick(Front(), 150, 50);
    server.InjectKey(kKeyBackspace, 0);
    server.InjectText(age);
    if (button > 0)
      server.InjectClick(Front(), button, 80);
    else
      server.InjectKey(kKeyEscape, 0);
  };
  actions.push_back([&] { server.InjectClick(Front(), 50, 20 + 5, kWSButtonLeft, 2); });
  actions.push_back([&] { typeAge("11", 30); });   // next
  actions.push_back([&] { typeAge("22", 90); });   // previous
  actions.push_back([&] { typeAge("99", -1); });   // cancelled
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("vLog:=\"\"\rModify selection([Person])\rAll records([Person])\rOrder by([Person];[Person]name;>)\r"
                    "vAges:=\"\"\rFirst record([Person])\rWhile (Not(End of selection([Person])))\r"
                    "  vAges:=vAges+String([Person]age)+\" \"\r  Next record([Person])\rEnd while"),
            0);
  EXPECT_EQ(shown, (std::vector<std::string>{"P1", "P2", "P1"}));
  EXPECT_EQ(db->Text("vAges"), "11 22 3 ");
}

TEST_F(ListForms, ACustomersCardListsItsInvoicesAndAddsEditsAndDeletesThem) {
  ASSERT_EQ(db->Run("For ($c;1;2)\r  Create record([Customer])\r  [Customer]id:=$c\r  [Customer]name:=\"C\"+String($c)\r"
                    "  Save record([Customer])\rEnd for\r"
                    "For ($i;1;5)\r  Create record([Invoice])\r  [Invoice]number:=$i\r  [Invoice]customer:=1+Num($i>3)\r"
                    "  [Invoice]total:=$i*10\r  Save record([Invoice])\rEnd for\r"
                    "Set input form([Customer];\"Card\")\rQuery([Customer];[Customer]id;=;2)"),
            0);
  sousrec* rows = nullptr;
  sLONG shownAtStart = -1, afterAdd = -1, afterDelete = -1;
  saisierec* card = nullptr;
  bool nestedInCard = false, nestedEnded = false;
  auto subform = [&] {
    saisierec* card = GetWindowFormController(Front());
    VObjectRecord* record = card ? card->GetFormContext()->FindObjectRecordByName(VString("Invoices")) : nullptr;
    auto* object = record ? dynamic_cast<VFormObject_Subform_list*>(GetRecordFormObject(record)) : nullptr;
    return object ? object->GetSubformContext() : nullptr;
  };
  // Customer 2 has invoices 4 and 5.
  actions.push_back([&] {
    rows = subform();
    ASSERT_NE(rows, nullptr);
    card = GetWindowFormController(Front());
    shownAtStart = rows->GetRecordCount();
    server.InjectClick(Front(), 30, 220);  // Add
  });
  actions.push_back([&] {
    // The detail form of a new invoice, already this customer's: the card's nested entry.
    saisierec* detail = GetWindowFormController(Front());
    nestedInCard = detail && detail != card && card->nestedEntry == detail && detail->GetEditedRecord() == -3;
    ASSERT_EQ(db->Run("vNewCustomer:=[Invoice]customer"), 0);
    server.InjectKey(kKeyTab, 0);  // past the number
    server.InjectText("77");
    server.InjectKey(kKeyEnter, 0);
  });
  actions.push_back([&] {
    afterAdd = rows->GetRecordCount();
    nestedEnded = card->nestedEntry == nullptr;
    // The first row opened by a double-click: its total changed.
    server.InjectClick(Front(), 50, 40 + 5, kWSButtonLeft, 2);
  });
  actions.push_back([&] {
    server.InjectKey(kKeyTab, 0);
    server.InjectText("405");
    server.InjectKey(kKeyEnter, 0);
  });
  actions.push_back([&] {
    // The second row chosen and deleted, after the confirmation (the scripted responder's OK).
    server.InjectClick(Front(), 50, 40 + 20 + 5);
    server.InjectClick(Front(), 120, 220);  // Delete
  });
  actions.push_back([&] {
    afterDelete = rows->GetRecordCount();
    // The card accepted from its name (Enter on a button would press it).
    server.InjectClick(Front(), 50, 20);
    server.InjectKey(kKeyEnter, 0);
  });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("vSubLog:=\"\"\rModify record([Customer])\rvOK:=OK"), 0);
  ASSERT_EQ(db->Run("Query([Invoice];[Invoice]customer;=;2)\rvCount:=Records in selection([Invoice])"), 0);
  ASSERT_EQ(db->Run("vTotals:=Sum([Invoice]total)"), 0);
  ASSERT_EQ(db->Run("Query([Invoice];[Invoice]total;=;77)\rvAddedTo:=[Invoice]customer"), 0);
  ASSERT_EQ(db->Run("All records([Invoice])\rvAll:=Records in selection([Invoice])"), 0);
  EXPECT_EQ(shownAtStart, 2);
  EXPECT_TRUE(nestedInCard);
  EXPECT_TRUE(nestedEnded);
  EXPECT_EQ(db->Number("vNewCustomer"), 2);
  EXPECT_EQ(afterAdd, 3);
  EXPECT_EQ(afterDelete, 2);
  EXPECT_EQ(db->Number("vAddedTo"), 2);
  EXPECT_EQ(db->Number("vAll"), 5);  // five made, one added, one deleted
  EXPECT_EQ(db->Number("vCount"), 2);
  // Invoice 4 (40) became 405, invoice 5 was deleted, 77 was added.
  EXPECT_EQ(db->Number("vTotals"), 405 + 77);
  // The subform's own method heard the choices made in it.
  EXPECT_NE(db->Text("vSubLog").find("31 "), std::string::npos) << db->Text("vSubLog");
  EXPECT_EQ(db->Number("vOK"), 1);
}

namespace {

TEST_F(ListForms, ACardsListSubformSelectsAllAndClearsOnlyWhenItMayDelete) {
  ASSERT_EQ(db->Run("Create record([Customer])\r[Customer]id:=1\rSave record([Customer])\r"
                    "For ($i;1;3)\r  Create record([Invoice])\r  [Invoice]number:=$i\r  [Invoice]customer:=1\r"
                    "  Save record([Invoice])\rEnd for\r"
                    "Set input form([Customer];\"Card\")\rQuery([Customer];[Customer]id;=;1)"),
            0);
  struct Seen {
    uint8_t clearState = 255, selectAllState = 255;
    bool answered = false;
    sLONG rows = -1;
  } refused, deleted;
  auto look = [&](Seen& seen, bool mayDelete) {
    saisierec* card = GetWindowFormController(Front());
    VObjectRecord* record = card->GetFormContext()->FindObjectRecordByName(VString("Invoices"));
    auto* object = dynamic_cast<VFormObject_Subform_list*>(GetRecordFormObject(record));
    ASSERT_NE(object, nullptr);
    auto* subform = static_cast<VSubformRecord*>(record);
    subform->subformFlags = uWORD(mayDelete ? subform->subformFlags | 0x100 : subform->subformFlags & ~0x100);
    ASSERT_TRUE(object->SelectAll());
    uint8_t states[41];
    std::fill(std::begin(states), std::end(states), uint8_t(255));
    bool defaults = false;
    object->GetEditCommandStates(states, &defaults);
    seen.clearState = states[6];
    seen.selectAllState = states[7];
    seen.answered = object->Clear();
    seen.rows = object->GetSubformContext()->GetRecordCount();
  };
  actions.push_back([&] { look(refused, false); });
  actions.push_back([&] { look(deleted, true); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("vSubLog:=\"\"\rModify record([Customer])"), 0);
  // Without the right to delete, Clear is shown disabled and changes nothing, but answers.
  EXPECT_EQ(refused.selectAllState, 1);
  EXPECT_EQ(refused.clearState, 0);
  EXPECT_TRUE(refused.answered);
  EXPECT_EQ(refused.rows, 3);
  // With it, the chosen rows go after the confirmation (the subform chooses many rows, in the
  // table's user set: Select All chose the three).
  EXPECT_EQ(deleted.clearState, 1);
  EXPECT_TRUE(deleted.answered);
  EXPECT_EQ(deleted.rows, 0);
}

// Tabbing into a list subform that takes entry enters its first row: its first field has the
// focus and the typing goes there.
TEST_F(ListForms, TabbingIntoAnEnterableListSubformEntersItsFirstRow) {
  ASSERT_EQ(db->Run("Create record([Customer])\r[Customer]id:=1\rSave record([Customer])\r"
                    "For ($i;1;3)\r  Create record([Invoice])\r  [Invoice]number:=$i\r  [Invoice]customer:=1\r"
                    "  Save record([Invoice])\rEnd for\r"
                    "Set input form([Customer];\"EntryCard\")\rQuery([Customer];[Customer]id;=;1)"),
            0);
  sLONG entered = -2, mode = -1;
  std::string focused;
  actions.push_back([&] {
    server.InjectClick(Front(), 50, 20);
    server.InjectKey(kKeyTab, 0);
  });
  actions.push_back([&] {
    saisierec* card = GetWindowFormController(Front());
    auto* object = dynamic_cast<VFormObject_Subform_list*>(
        GetRecordFormObject(card->GetFormContext()->FindObjectRecordByName(VString("Invoices"))));
    ASSERT_NE(object, nullptr);
    entered = object->GetSubformContext()->GetEnteredRow();
    mode = object->GetSubformContext()->selectionMode;
    if (VObjectRecord* current = card->GetCurrentObject()) focused = current->name.ToUTF8();
    server.InjectKey(kKeyBackspace, 0);
    server.InjectText("7");
  });
  // Out of the row: what was typed there is saved; then the card is accepted.
  actions.push_back([&] { server.InjectClick(Front(), 50, 20); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("vSubLog:=\"\"\rModify record([Customer])"), 0);
  ASSERT_EQ(db->Run("Query([Invoice];[Invoice]number;=;7)\rvFound:=Records in selection([Invoice])"), 0);
  EXPECT_EQ(entered, 0);
  EXPECT_EQ(mode, 2);  // many rows, by default
  EXPECT_EQ(focused, "fNumber");
  EXPECT_EQ(db->Number("vFound"), 1);
}

TEST_F(ListForms, AcceptingTheCardWithEnterFromInsideAnEnteredRowSavesTheRow) {
  EXPECT_TRUE(AcceptedFromInsideARow([&] { server.InjectKey(kKeyEnter, 0); }));
}

TEST_F(ListForms, AcceptingTheCardByItsButtonFromInsideAnEnteredRowSavesTheRow) {
  EXPECT_TRUE(AcceptedFromInsideARow([&] { server.InjectClick(Front(), 50, 220); }));
}

// A record added in place is written when its row opens: giving the row up (Escape) takes it
// away again, leaving the row keeps it; a row of a record that was there before stays given up.
TEST_F(ListForms, ARowAddedInPlaceAndGivenUpLeavesNoRecord) {
  AddPeople(3);
  VFormListContext* l = LoadList(2);
  auto count = [&] {
    EXPECT_EQ(db->Run("vCount:=Records in table([Person])"), 0);
    return db->Number("vCount");
  };
  struct Case {
    bool added, givenUp;
    double records;
  } cases[] = {{true, true, 3}, {true, false, 4}, {false, true, 4}};
  for (const Case& c : cases) {
    if (c.added) {
      ASSERT_TRUE(l->AddRecordInList());
      EXPECT_EQ(l->GetEnteredRow(), l->GetRecordCount() - 1);
    } else {
      ASSERT_TRUE(l->EnterRowForEditing(0));
    }
    if (c.givenUp)
      EXPECT_TRUE(l->CancelPendingEntry(0));
    else
      EXPECT_TRUE(l->LeaveRow(true));
    EXPECT_EQ(l->GetEnteredRow(), -1);
    EXPECT_EQ(count(), c.records) << c.added << c.givenUp;
    EXPECT_EQ(l->GetRecordCount(), c.records) << c.added << c.givenUp;
  }
}

// A row added in place and given up after a method sorted the selection under it takes away no
// record that the row shows now.
TEST_F(ListForms, ARowGivenUpAfterItsSelectionWasSortedDeletesNoOtherRecord) {
  AddPeople(3);
  VFormListContext* l = LoadList(2);
  ASSERT_TRUE(l->AddRecordInList());
  ASSERT_EQ(l->GetEnteredRow(), 3);
  // The new record, of age 0, comes first: the entered row now shows P3.
  ASSERT_EQ(db->Run("Order by([Person];[Person]age;>)"), 0);
  EXPECT_TRUE(l->CancelPendingEntry(0));
  ASSERT_EQ(db->Run("Query([Person];[Person]name;=;\"P3\")\rvFound:=Records in selection([Person])"), 0);
  EXPECT_EQ(db->Number("vFound"), 1);
}

// The user mode's list lives outside the process's window stack and routes its own events: the
// typing of a row added in place reaches the row's field while no form of the stack is in front.
TEST_F(ListForms, AListOutsideTheWindowStackTakesTheTypingOfARowAddedInPlace) {
  AddPeople(2);
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
  VDBQzTableProxy* table = database->GetTableProxy(db->TableNumber("Person"));
  VFormInfo* info = database->GetTableFormList(table)->NewFormInfoByName(VString("List"));
  ASSERT_NE(info, nullptr);
  auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(database, table));
  form->SetForm(info->GetFormKey(), info->GetName());
  info->Release();
  saisierec_list userList(database, db->LanguageContext(), db->Table(db->TableNumber("Person")), true, 2);
  userList.outsideStack = true;
  ASSERT_TRUE(userList.LoadListForm(*form));
  userList.GetList()->SetFrameSize(240, 340);
  userList.GetList()->SyncWithSelection();
  ASSERT_TRUE(userList.GetList()->AddRecordInList());
  for (const char* letter : {"Z", "e", "d"}) {
    auto key = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, 0, VString(letter), 0));
    EXPECT_TRUE(userList.DispatchListEvent(key.Get()));
  }
  auto enter = VRefPtr<VKeyEvent>::Adopt(VKeyEvent::Create(kEventKeyDown, kKeyEnter, VString(), 0));
  EXPECT_TRUE(userList.DispatchListEvent(enter.Get()));
  EXPECT_EQ(userList.GetList()->GetEnteredRow(), -1);
  EXPECT_FALSE(userList.finished);
  ASSERT_EQ(db->Run("Query([Person];[Person]name;=;\"Zed\")\rvFound:=Records in selection([Person])"), 0);
  EXPECT_EQ(db->Number("vFound"), 1);
}

}  // namespace
// A row entered in place keeps the table's current record: drawing the list again loads no other
// record, and the other rows show the values their fields kept when they were last drawn (not
// blanks, nor the entered record's values).
TEST_F(ListForms, WhileARowIsEnteredTheOtherRowsShowWhatTheirFieldsKept) {
  AddPeople(20);
  VFormListContext* l = LoadList(1);
  l->enterableInList = true;
  DrawWhole();
  const sLONG loads = l->GetRowLoadCount();
  ASSERT_TRUE(l->EnterRow(2));
  ASSERT_EQ(l->GetEnteredRow(), 2);
  const sLONG loadsEntered = l->GetRowLoadCount();
  std::vector<std::string> names;
  for (const std::string& text : DrawnTexts(l, VRect(0, 0, 240, 340)))
    if (text.rfind("P", 0) == 0) names.push_back(text);
  EXPECT_EQ(l->GetRowLoadCount(), loadsEntered);
  EXPECT_GE(loadsEntered, loads);
  std::vector<std::string> expected;
  for (int i = 1; i <= 15; ++i) expected.push_back("P" + std::to_string(i));
  EXPECT_EQ(names, expected);
  // The table's current record is still the entered row's.
  EXPECT_EQ(db->Table(db->TableNumber("Person"))->GetSelectedRecordIndex(), 2);
  EXPECT_TRUE(l->LeaveRow(false));
}

namespace {

// An order whose lines are a subtable: its card lists the order's subrecords, which are added,
// typed into and deleted in place, and written with the order.
const char* kOrders = R"(<base name="Orders" uuid="5A1E0C0DE0000000000000000000F1F6">
  <table name="Order" id="1"><field name="code" type="4"/><field name="lines" type="15" subtable_id="2"/></table>
  <table name="Line" id="2"><field name="link" type="16"/><field name="item" type="10" limiting_length="20"/>
    <field name="qty" type="4"/></table>
</base>)";
const char* kOrderCard = R"j({"name": "Card", "width": 300, "height": 260,
  "pages": [{"objects": [
    {"class": "field", "name": "fCode", "rect": [10, 10, 30, 200], "field": "code"},
    {"class": "subform", "name": "Lines", "rect": [40, 10, 200, 290], "subtable": "lines", "listForm": "LineRows",
     "selection": "many", "enterable": true},
    {"class": "button", "name": "bAdd", "rect": [210, 10, 230, 90], "variable": "bAdd", "title": "Add",
     "action": "addSubrecord"},
    {"class": "button", "name": "bDelete", "rect": [210, 100, 230, 180], "variable": "bDelete", "title": "Delete",
     "action": "deleteSubrecord"}]}]})j";
const char* kLineRows = R"j({"name": "LineRows", "width": 280, "subtable": "lines",
  "bands": {"header": 0, "detail": 20, "break": 20, "footer": 20},
  "pages": [{"objects": [
    {"class": "field", "name": "fItem", "rect": [2, 5, 18, 100], "field": "item"},
    {"class": "field", "name": "fQty", "rect": [2, 120, 18, 200], "field": "qty"}]}]})j";

class SubtableLists : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kOrders, std::map<std::string, std::string>{{"tables/Order/forms/Card.json", kOrderCard},
                                                           {"tables/Order/forms/LineRows.json", kLineRows}});
  }
  void TearDown() override { CloseSession(); }

  static sousrec* Lines() {
    saisierec* card = GetWindowFormController(Front());
    VObjectRecord* record = card ? card->GetFormContext()->FindObjectRecordByName(VString("Lines")) : nullptr;
    auto* object = record ? dynamic_cast<VFormObject_Subform_list*>(GetRecordFormObject(record)) : nullptr;
    return object ? object->GetSubformContext() : nullptr;
  }
};

TEST_F(SubtableLists, AnOrdersLinesAreAddedAndDeletedInPlaceAndWrittenWithTheOrder) {
  ASSERT_EQ(db->Run("Create record([Order])\r[Order]code:=1\rSave record([Order])\r"
                    "Set input form([Order];\"Card\")\rAll records([Order])"),
            0);
  sousrec* rows = nullptr;
  sLONG atStart = -1, afterAdds = -1, afterDelete = -1, mode = -1;
  bool subtable = false;
  actions.push_back([&] {
    rows = Lines();
    ASSERT_NE(rows, nullptr);
    subtable = rows->IsSubtableList();
    mode = rows->selectionMode;
    atStart = rows->GetRecordCount();
    server.InjectClick(Front(), 30, 220);  // Add: a line entered in place
  });
  actions.push_back([&] { server.InjectClick(Front(), 30, 220); });
  actions.push_back([&] {
    afterAdds = rows->GetRecordCount();
    server.InjectClick(Front(), 50, 40 + 5);  // the first line chosen
  });
  actions.push_back([&] { server.InjectClick(Front(), 120, 220); });  // Delete, confirmed
  actions.push_back([&] {
    afterDelete = rows->GetRecordCount();
    server.InjectClick(Front(), 50, 20);
  });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("Modify record([Order])\rvOK:=OK"), 0);
  EXPECT_TRUE(subtable);
  EXPECT_EQ(mode, 1);  // a subtable has no user set: one row at a time
  EXPECT_EQ(atStart, 0);
  EXPECT_EQ(afterAdds, 2);
  EXPECT_EQ(afterDelete, 1);
  EXPECT_EQ(db->Number("vOK"), 1);
  // Read back from the data: the order keeps one line.
  ASSERT_EQ(db->Run("All records([Order])\rFirst record([Order])"), 0);
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
  VDBQzTableProxy* lines = GetSubtableProxyOfField(database->GetTableProxy(1), 2);
  VDBTableContext* context = db->LanguageContext()->GetBaseContext()->GetTableContext(lines, true);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->GetSelectionCount(), 1);
}

// The order's lines read back from the data, "item/qty" each.
std::vector<std::string> StoredLines(DatabaseCommandRunner& db) {
  std::vector<std::string> lines;
  if (db.Run("All records([Order])\rFirst record([Order])") != 0) return lines;
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db.Database());
  VDBTableContext* context = db.LanguageContext()->GetBaseContext()->GetTableContext(
      GetSubtableProxyOfField(database->GetTableProxy(1), 2), true);
  for (sLONG i = 0; context && i < context->GetSelectionCount(); ++i) {
    VString item;
    if (!context->GotoSelectedRecord(i, 0)) break;
    context->GetCurrentRecord()->GetFieldText(2, 0, item);
    ValueCell qty{};
    InitValueCell(VT_UNDEFINED, 0, &qty);
    context->GetCurrentRecord()->GetFieldValue(3, 0, &qty);
    lines.push_back(item.ToUTF8() + "/" + std::to_string(ValueCellToLongOrZero(&qty)));
    DisposeValueCellContent(&qty);
  }
  return lines;
}

// What a row's object shows when the row is drawn (the row entered in place or another).
std::string ShownInRow(sousrec* list, const char* name, sLONG row) {
  VObjectRecord* record = list ? list->FindObjectRecordByName(VString(name)) : nullptr;
  auto* object = record ? dynamic_cast<VFormObject_Control*>(GetRecordFormObject(record)) : nullptr;
  if (!object) return "?";
  const sLONG drawing = list->GetCurrentRowIndex();
  list->SetCurrentRowIndex(row);
  VString text;
  object->GetValueAsText(text);
  list->SetCurrentRowIndex(drawing);
  return text.ToUTF8();
}

// Two lines typed in place, each into both of its fields (the second one reached by a click), the
// order accepted with Enter while the focus is still in the second line: every value is written,
// and while a line is entered the other one shows its own values.
TEST_F(SubtableLists, BothFieldsOfTwoLinesTypedInPlaceAreWrittenWhenTheOrderIsAccepted) {
  ASSERT_EQ(db->Run("Create record([Order])\r[Order]code:=1\rSave record([Order])\r"
                    "Set input form([Order];\"Card\")\rAll records([Order])"),
            0);
  std::string focusedAfterClick, otherRowItem, otherRowQty, enteredRowItem;
  std::vector<std::string> drawn;
  // The fields of the line are drawn again as the focus moves between them (nothing left pending).
  bool pendingAfterClick = true;
  auto Pending = [&] {
    bool pending = false;
    for (const char* name : {"fItem", "fQty"})
      if (VObjectRecord* r = Lines()->FindObjectRecordByName(VString(name)))
        pending = pending || GetRecordFormObject(r)->IsUpdatePending();
    return pending;
  };
  actions.push_back([&] { server.InjectClick(Front(), 30, 220); });  // Add: line 1 entered
  actions.push_back([&] { server.InjectText("bolt"); });
  actions.push_back([&] { server.InjectClick(Front(), 150, 40 + 10); });  // its quantity
  actions.push_back([&] {
    if (VObjectRecord* current = GetWindowFormController(Front())->GetCurrentObject())
      focusedAfterClick = current->name.ToUTF8();
    pendingAfterClick = Pending();
    server.InjectText("5");
  });
  actions.push_back([&] { server.InjectClick(Front(), 30, 220); });  // Add: line 2 entered
  actions.push_back([&] { server.InjectText("nut"); });
  actions.push_back([&] { server.InjectClick(Front(), 150, 60 + 10); });
  actions.push_back([&] { server.InjectText("7"); });
  actions.push_back([&] {
    otherRowItem = ShownInRow(Lines(), "fItem", 0);
    otherRowQty = ShownInRow(Lines(), "fQty", 0);
    enteredRowItem = ShownInRow(Lines(), "fItem", 1);
    drawn = DrawnTexts(Lines(), VRect(0, 0, 300, 260));
    server.InjectKey(kKeyEnter, 0);  // accepted from inside line 2
  });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("Modify record([Order])\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(focusedAfterClick, "fQty");
  EXPECT_FALSE(pendingAfterClick);
  EXPECT_EQ(otherRowItem, "bolt");
  EXPECT_EQ(otherRowQty, "5");
  EXPECT_EQ(enteredRowItem, "nut");
  // The first line draws its own values, the second its item and the quantity being typed.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "bolt"), 1) << ::testing::PrintToString(drawn);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "nut"), 1) << ::testing::PrintToString(drawn);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "5"), 1) << ::testing::PrintToString(drawn);
  EXPECT_EQ(StoredLines(*db), (std::vector<std::string>{"bolt/5", "nut/7"}));
}

// What is typed into a line entered in place goes into its subrecord.
TEST_F(SubtableLists, ALineTypedInPlaceKeepsItsValues) {
  ASSERT_EQ(db->Run("Create record([Order])\r[Order]code:=1\rSave record([Order])\r"
                    "Set input form([Order];\"Card\")\rAll records([Order])"),
            0);
  actions.push_back([&] { server.InjectClick(Front(), 30, 220); });
  actions.push_back([&] { server.InjectText("bolt"); });
  actions.push_back([&] { server.InjectClick(Front(), 50, 20); });
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("Modify record([Order])\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  ASSERT_EQ(db->Run("All records([Order])\rFirst record([Order])"), 0);
  VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
  VDBTableContext* context = db->LanguageContext()->GetBaseContext()->GetTableContext(
      GetSubtableProxyOfField(database->GetTableProxy(1), 2), true);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->GetSelectionCount(), 1);
  ASSERT_TRUE(context->GotoSelectedRecord(0, 0));
  VString item;
  ASSERT_EQ(context->GetCurrentRecord()->GetFieldText(2, 0, item), 0);
  EXPECT_EQ(item.ToUTF8(), "bolt");
}

// The same orders whose lines must name their item.
const char* kStrictOrders = R"(<base name="Orders" uuid="5A1E0C0DE0000000000000000000F1F6">
  <table name="Order" id="1"><field name="code" type="4"/><field name="lines" type="15" subtable_id="2"/></table>
  <table name="Line" id="2"><field name="link" type="16"/>
    <field name="item" type="10" limiting_length="20"><field_extra mandatory="true"/></field>
    <field name="qty" type="4"/></table>
</base>)";

class StrictSubtableLists : public SubtableLists {
 protected:
  void SetUp() override {
    OpenSession(kStrictOrders, std::map<std::string, std::string>{{"tables/Order/forms/Card.json", kOrderCard},
                                                                 {"tables/Order/forms/LineRows.json", kLineRows}});
  }
};

// The second line's item left empty: the record's check goes through every line, names the field
// of the subtable, and the line current before is current again.
TEST_F(StrictSubtableLists, AnEmptyMandatoryFieldOfTheSecondSubrecordRefusesTheRecord) {
  ASSERT_EQ(db->Run("Create record([Order])\r[Order]code:=1\rSave record([Order])\r"
                    "Set input form([Order];\"Card\")\rAll records([Order])"),
            0);
  bool refused = false, passedWithoutLines = true;
  sLONG currentAfter = -2, lineCount = 0;
  VDBTableContext* lines = nullptr;
  actions.push_back([&] {
    saisierec* card = GetWindowFormController(Front());
    passedWithoutLines = !card->CheckMandatoryFields();
    server.InjectClick(Front(), 30, 220);  // Add: line 1 entered in place
  });
  actions.push_back([&] { server.InjectText("bolt"); });
  actions.push_back([&] { server.InjectClick(Front(), 30, 220); });  // line 2, left empty
  actions.push_back([&] { server.InjectClick(Front(), 50, 20); });   // back to the order's code
  actions.push_back([&] {
    saisierec* card = GetWindowFormController(Front());
    VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
    lines = db->LanguageContext()->GetBaseContext()->GetTableContext(
        GetSubtableProxyOfField(database->GetTableProxy(1), 2), true);
    ASSERT_NE(lines, nullptr);
    lineCount = lines->GetSelectionCount();
    ASSERT_TRUE(lines->GotoSelectedRecord(0, 0));
    refused = card->CheckMandatoryFields();
    currentAfter = lines->GetSelectedRecordIndex();
    server.InjectKey(kKeyEscape, 0);
  });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("Modify record([Order])"), 0);
  EXPECT_TRUE(passedWithoutLines);
  EXPECT_EQ(lineCount, 2);
  EXPECT_TRUE(refused);
  EXPECT_EQ(currentAfter, 0);
  bool named = false;
  for (const auto& request : db->Responder().GetRequests()) {
    const std::string message = request.Text("mess0").ToUTF8();
    named = named || (message.find("item") != std::string::npos && message.find("Line") != std::string::npos &&
                      message.find("[Line]") == std::string::npos);
  }
  EXPECT_TRUE(named) << "the alert names the item of the subtable Line";
}

}  // namespace

namespace {

// Parents and their children, the children's link loading its parent automatically: a parent's
// card lists its children, added from the card through their detail form.
const char* kFamilies = R"(<base name="Families" uuid="5A1E0C0DE0000000000000000000F1F7">
  <table name="Parent"><field name="id" type="4" unique="true"/><field name="name" type="10" limiting_length="40"/></table>
  <table name="Child"><field name="name" type="10" limiting_length="40"/><field name="parent" type="4"/></table>
  <relation name_Nto1="parent" name_1toN="children" auto_load_Nto1="true">
    <related_field kind="source"><field_ref name="parent"><table_ref name="Child"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Parent"/></field_ref></related_field>
  </relation>
  <index name="parent_id" unique_keys="true"><field_ref name="id"><table_ref name="Parent"/></field_ref></index>
  <index name="child_parent"><field_ref name="parent"><table_ref name="Child"/></field_ref></index>
</base>)";
const char* kParentCard = R"j({"name": "Card", "width": 300, "height": 260,
  "pages": [{"objects": [
    {"class": "field", "name": "fId", "rect": [10, 10, 30, 100], "field": "id"},
    {"class": "field", "name": "fName", "rect": [10, 110, 30, 290], "field": "name"},
    {"class": "subform", "name": "Children", "rect": [40, 10, 200, 290], "table": "Child", "listForm": "Rows",
     "detailForm": "Detail"},
    {"class": "button", "name": "bAdd", "rect": [210, 10, 230, 90], "variable": "bAdd", "title": "Add",
     "action": "addSubrecord"}]}]})j";
const char* kChildRows = R"j({"name": "Rows", "width": 280,
  "bands": {"header": 0, "detail": 20, "break": 20, "footer": 20},
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [2, 5, 18, 200], "field": "name"}]}]})j";
const char* kChildDetail = R"({"name": "Detail",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"}]}]})";

class FamilyCards : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kFamilies, std::map<std::string, std::string>{{"tables/Parent/forms/Card.json", kParentCard},
                                                             {"tables/Child/forms/Rows.json", kChildRows},
                                                             {"tables/Child/forms/Detail.json", kChildDetail}});
  }
  void TearDown() override { CloseSession(); }

  // A new parent typed into its card, with one child added from the card; the card's OK.
  sLONG AddParentWithChild(const std::string& id, const std::string& name, const std::string& child,
                           sLONG* shownChildren) {
    actions.clear();  // the last card's leftover: the user leaving once it closed
    actions.push_back([&, id, name] {
      server.InjectClick(Front(), 50, 20);
      server.InjectText(id);
      server.InjectKey(kKeyTab, 0);
      server.InjectText(name);
    });
    actions.push_back([&] { server.InjectClick(Front(), 30, 220); });  // Add: the child's detail form
    actions.push_back([&, child] {
      server.InjectText(child);
      server.InjectKey(kKeyEnter, 0);
    });
    actions.push_back([&, shownChildren] {
      saisierec* card = GetWindowFormController(Front());
      VObjectRecord* record = card ? card->GetFormContext()->FindObjectRecordByName(VString("Children")) : nullptr;
      auto* object = record ? dynamic_cast<VFormObject_Subform_list*>(GetRecordFormObject(record)) : nullptr;
      *shownChildren = object && object->GetSubformContext() ? object->GetSubformContext()->GetRecordCount() : -1;
      server.InjectClick(Front(), 150, 20);
      server.InjectKey(kKeyEnter, 0);
    });
    actions.push_back([&] { present = false; });
    present = true;
    if (db->Run("Set input form([Parent];\"Card\")\rAdd record([Parent])\rvOK:=OK") != 0) return -1;
    return db->Number("vOK");
  }
};

// The child's automatic link to its parent must not replace the parent's record being entered:
// the child gets the parent's id, and the parent is saved with what was typed.
TEST_F(FamilyCards, AChildAddedFromANewParentsCardBelongsToItAndTheParentIsSaved) {
  sLONG shown1 = -1, shown2 = -1;
  EXPECT_EQ(AddParentWithChild("1", "First", "Kid B", &shown1), 1);
  EXPECT_EQ(AddParentWithChild("2", "Second", "Kid A", &shown2), 1);
  EXPECT_EQ(shown1, 1);
  EXPECT_EQ(shown2, 1);
  ASSERT_EQ(db->Run("vOut:=\"Parents: \"\rAll records([Parent])\rOrder by([Parent];[Parent]id;>)\r"
                    "First record([Parent])\rWhile (Not(End of selection([Parent])))\r"
                    "  vOut:=vOut+String([Parent]id)+\" \"+[Parent]name+\"; \"\r  Next record([Parent])\rEnd while\r"
                    "vOut:=vOut+\"Children: \"\rAll records([Child])\rOrder by([Child];[Child]name;>)\r"
                    "First record([Child])\rWhile (Not(End of selection([Child])))\r"
                    "  vOut:=vOut+[Child]name+\"->\"+String([Child]parent)+\"; \"\r  Next record([Child])\rEnd while"),
            0) << db->ParseErrors();
  EXPECT_EQ(db->Text("vOut"), "Parents: 1 First; 2 Second; Children: Kid A->2; Kid B->1; ");
}

}  // namespace

namespace {

// A number's field refuses letters as they are typed: what stays is the number typed.
TEST_F(FamilyCards, ANumbersFieldRefusesLettersAsTheyAreTyped) {
  actions.push_back([&] {
    server.InjectClick(Front(), 50, 20);
    server.InjectText("12ab3");
    server.InjectKey(kKeyTab, 0);
    server.InjectText("Typed");
  });
  actions.push_back([&] {
    server.InjectClick(Front(), 150, 20);
    server.InjectKey(kKeyEnter, 0);
  });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("Set input form([Parent];\"Card\")\rAdd record([Parent])\rvOK:=OK\r"
                    "All records([Parent])\rFirst record([Parent])\rvId:=[Parent]id\rvName:=[Parent]name"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vId"), 123);
  EXPECT_EQ(db->Text("vName"), "Typed");
}

}  // namespace

namespace {

// Invoices whose total may not pass 1000: their trigger refuses the save.
const char* kGuardedInvoices = R"(<base name="GuardedInvoices" uuid="5A1E0C0DE0000000000000000000F1F9">
  <table name="Customer"><field name="id" type="4" unique="true"/><field name="name" type="10" limiting_length="40"/></table>
  <table name="Invoice"><table_extra trigger_insert="true" trigger_update="true"/>
    <field name="number" type="4"/><field name="customer" type="4"/><field name="total" type="6"/></table>
  <relation name_Nto1="customer" name_1toN="invoices">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Invoice"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Customer"/></field_ref></related_field>
  </relation>
</base>)";

class GuardedInvoiceLists : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kGuardedInvoices,
                std::map<std::string, std::string>{{"tables/Customer/forms/Card.json", kCustomerCard},
                                                   {"tables/Invoice/forms/Rows.json", kInvoiceRows},
                                                   {"tables/Invoice/forms/Detail.json", kInvoiceDetail},
                                                   {"tables/Invoice/trigger.txt", "If ([Invoice]total>1000)\r$0:=7\rEnd if"},
                                                   {"methods/Noted.txt", "vErrors:=vErrors+1"}});
  }
  void TearDown() override { CloseSession(); }
};

}  // namespace

// A row opened while a record form is open over the list: that form goes on with the row's record
// once its own record is saved; while its record cannot be saved, nothing changes. A record added
// meanwhile is made in the same form.
TEST_F(GuardedInvoiceLists, ARowOpenedOverAnOpenRecordFormWaitsUntilItsRecordCanBeSaved) {
  ASSERT_EQ(db->Run("Create record([Customer])\r[Customer]id:=1\rSave record([Customer])\r"
                    "For ($i;4;5)\r  Create record([Invoice])\r  [Invoice]number:=$i\r  [Invoice]customer:=1\r"
                    "  [Invoice]total:=$i*10\r  Save record([Invoice])\rEnd for\r"
                    "Set input form([Customer];\"Card\")\rQuery([Customer];[Customer]id;=;1)"),
            0);
  sousrec* rows = nullptr;
  saisierec* detail = nullptr;
  bool refused = true, reused = false, sameForm = false, sameFormAfter = false, added = false, addedInSameForm = false;
  sLONG rowsBeforeAdding = -1, rowsWhileAdding = -1;
  double shownWhenRefused = 0, shownWhenReused = 0;
  actions.push_back([&] {
    saisierec* card = GetWindowFormController(Front());
    VObjectRecord* record = card ? card->GetFormContext()->FindObjectRecordByName(VString("Invoices")) : nullptr;
    auto* object = record ? dynamic_cast<VFormObject_Subform_list*>(GetRecordFormObject(record)) : nullptr;
    rows = object ? object->GetSubformContext() : nullptr;
    server.InjectClick(Front(), 50, 40 + 5, kWSButtonLeft, 2);  // invoice 4 in its detail form
  });
  actions.push_back([&] {
    detail = GetWindowFormController(Front());
    server.InjectKey(kKeyTab, 0);
    server.InjectText("4000");  // past what the trigger takes
  });
  actions.push_back([&] {
    ASSERT_NE(rows, nullptr);
    refused = rows->OpenRow(1, true);
    sameForm = GetWindowFormController(Front()) == detail;
    ASSERT_EQ(db->Run("vShown:=[Invoice]number"), 0);
    shownWhenRefused = db->Number("vShown");
    server.InjectKey(kKeyA, kWSModControl);
    server.InjectText("401");
  });
  actions.push_back([&] {
    reused = rows->OpenRow(1, true);
    sameFormAfter = GetWindowFormController(Front()) == detail;
    ASSERT_EQ(db->Run("vShown:=[Invoice]number"), 0);
    shownWhenReused = db->Number("vShown");
  });
  actions.push_back([&] {
    // Added through the same form: invoice 5 is kept, the new record shows there at once, and the
    // list is not refreshed before it is accepted.
    rowsBeforeAdding = rows->GetRecordCount();
    added = rows->AddRecordInDetail();
    rowsWhileAdding = rows->GetRecordCount();
    addedInSameForm = GetWindowFormController(Front()) == detail && detail->GetEditedRecord() == -3;
    server.InjectKey(kKeyEnter, 0);  // the new invoice accepted
  });
  actions.push_back([&] {
    server.InjectClick(Front(), 50, 20);
    server.InjectKey(kKeyEnter, 0);
  });
  actions.push_back([&] { present = false; });
  ASSERT_EQ(db->Run("vErrors:=0\rOn error call(\"Noted\")\rModify record([Customer])\rvOK:=OK\rOn error call(\"\")"), 0);
  ASSERT_EQ(db->Run("Query([Invoice];[Invoice]number;=;4)\rvFour:=[Invoice]total\r"
                    "Query([Invoice];[Invoice]number;=;5)\rvFive:=[Invoice]total\r"
                    "Query([Invoice];[Invoice]customer;=;1)\rvInvoices:=Records in selection([Invoice])"),
            0);
  EXPECT_TRUE(added);
  EXPECT_TRUE(addedInSameForm);
  EXPECT_EQ(rowsBeforeAdding, 2);
  EXPECT_EQ(rowsWhileAdding, 2);
  EXPECT_EQ(db->Number("vInvoices"), 3);
  EXPECT_FALSE(refused);
  EXPECT_TRUE(sameForm);
  EXPECT_EQ(shownWhenRefused, 4);
  EXPECT_TRUE(reused);
  EXPECT_TRUE(sameFormAfter);
  EXPECT_EQ(shownWhenReused, 5);
  EXPECT_EQ(db->Number("vFour"), 401);
  EXPECT_EQ(db->Number("vFive"), 50);
  EXPECT_EQ(db->Number("vErrors"), 1) << "the refused save";
  EXPECT_EQ(db->Number("vOK"), 1);
}
