// Quick reports built by methods: offscreen areas by reference, list reports and cross tables,
// sort levels, text styles with their colours' red and blue exchanged, destinations, and a report
// that goes to a BLOB and comes back to run the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <cctype>
#include <chrono>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "commands/CommandHandlers.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_DocumentStore.h"
#include "reports/CQR_FileOutput.h"
#include "reports/CQR_HTML_Output.h"
#include "reports/CQR_TessaraOutput.h"
#include "reports/CQR_Printer_Output.h"
#include "reports/ReportFields.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/tagwork/VPreferences.h"
#include "reports/tests/PdfTextOutput.h"
#include "reports/tests/ReportViewerPlugin.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/values/ValueCell.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"
#include "runtime/VQzScheduler.h"

using namespace nexa;

namespace {

const char* kQrcStructure = R"(<base name="QuickReports" uuid="5A1E0C0DE0000000000000000000F1FB">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/><field name="city" type="10" limiting_length="20"/></table>
</base>)";

std::string QrcRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The report as its ".qqr" file.
void QrcSaveReportFile(const CQR_Document& document, const std::string& path) {
  nexa::VPtrStream stream;
  ASSERT_EQ(document.WriteToStream(&stream), 0);
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(stream.GetDataPtr()), std::streamsize(stream.GetDataSize()));
}

class QuickReportCommands : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kQrcStructure,
                {// Records what the editor was asked, and sends the parts' commands back to it.
                 {"methods/OnQrCommand.txt",
                  "vAsked:=vAsked+String($1)+\":\"+String($2)+\" \"\rIf ($2#2007)\r"
                  "Run report menu command($1;$2)\rEnd if"}});
    folder = std::filesystem::path(db->Folder()) / "reports";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(db->Run("For ($i;1;3)\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r"
                      "  [Person]age:=20+$i\r  Save record([Person])\rEnd for\rAll records([Person])\r"
                      "vArea:=Create report area\rSet report table(vArea;1)"),
              0);
    area = CQR_BuilderPlugin::FindReportArea(sLONG(db->Number("vArea")));
    ASSERT_NE(area, nullptr);
  }
  void TearDown() override { CloseSession(); }

  std::filesystem::path folder;
  CQR_BuilderPlugin* area = nullptr;
};

TEST_F(QuickReportCommands, AnUnknownAreaAndBadParametersRaiseTheirErrors) {
  EXPECT_EQ(db->Run("$n:=Count report columns(vArea+1000)"), 9850);
  EXPECT_EQ(db->Run("Set report kind(vArea;3)"), 9852);
  EXPECT_EQ(db->Run("Set report destination(vArea;4)"), 9852);
  EXPECT_EQ(db->Run("Set report destination(vArea;3)"), 9852);  // no report viewer here
  EXPECT_EQ(db->Run("Set report table(vArea;9)"), 9852);
  EXPECT_EQ(db->Run("Insert report column(vArea;1;\"\")"), 9853);
  // An editor's area is not deleted by a method.
  CQR_BuilderPlugin editor(area->GetDocument().GetTableContext(), CQR_BuilderPlugin::Options());
  db->SetNumber("vEditor", editor.GetAreaReference());
  EXPECT_EQ(db->Run("Delete report area(vEditor)"), 9851);
  EXPECT_EQ(db->Run("Delete report area(vArea)"), 0);
  EXPECT_EQ(CQR_BuilderPlugin::FindReportArea(sLONG(db->Number("vArea"))), nullptr);
}

// A refused call's error has the command's name as its text.
TEST_F(QuickReportCommands, ARefusedCallNamesItsCommand) {
  ASSERT_TRUE(db->Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)"));
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)"), 0);
  struct Case {
    const char* call;
    const char* command;
    double error;
  };
  const Case cases[] = {
      {"$n:=Count report columns(vArea+1000)", "Count report columns", 9850},
      {"$v:=Report text property(vArea+1000;1;-2;2)", "Report text property", 9850},
      {"$v:=Report text property(vArea;1;-2;10)", "Report text property", 9854},
      {"Set report kind(vArea+1000;1)", "Set report kind", 9850},
      {"Delete report area(vArea+1000)", "Delete report area", 9850},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(db->Run("On error call(\"OnErr\")\r" + std::string(c.call) + "\rOn error call(\"\")"), c.error)
        << db->ParseErrors();
    ASSERT_EQ(db->Run("vErr:=String(aErrCodes{1})+\": \"+aErrTexts{1}"), 0);
    EXPECT_EQ(db->Text("vErr").rfind(std::to_string(int(c.error)) + ": ", 0), 0u) << db->Text("vErr");
    EXPECT_NE(db->Text("vErr").find(c.command), std::string::npos) << db->Text("vErr");
  }
}

// The error stops the calling statement; the command's own answer is -1 rather than a value
// that could pass for a property's setting.
TEST_F(QuickReportCommands, AReportTextPropertyRefusedAnswersMinusOne) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)"), 0);
  const sLONG areaNumber = sLONG(db->Number("vArea"));
  struct Case {
    sLONG area, property;
    sWORD error;
  };
  const Case cases[] = {{areaNumber, 10, 9854}, {areaNumber, 0, 9854}, {areaNumber + 1000, 2, 9850}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    std::array<ValueCell, 4> cells{};
    const std::array<sLONG, 4> values = {c.area, 1, -2, c.property};
    std::array<void*, 4> parameters{};
    for (size_t i = 0; i < cells.size(); ++i) {
      cells[i].type = VT_LONGINT;
      cells[i].marker = kCommandValueMarker;
      cells[i].u.longint = values[i];
      parameters[i] = &cells[i];
    }
    ValueCell result{};
    result.type = VT_UNDEFINED;
    CommandCall call;
    call.result = &result;
    call.parameters = parameters.data();
    call.parameterCount = 4;
    call.command = 760;
    Command_760(call, 0);
    EXPECT_EQ(GetPendingLanguageErrorCode(), c.error);
    SetPendingLanguageErrorCode(0);
    EXPECT_EQ(result.type, VT_LONGINT);
    EXPECT_EQ(result.u.longint, -1);
  }
}

// The document settings are 1 and 2: another is refused; a mode outside 0 to 2
// leaves the one set. Menu items above 3006 have no state.
TEST_F(QuickReportCommands, DocumentSettingsAndMenuItemsOutOfRangeAreRefused) {
  ASSERT_EQ(db->Run("Set report document setting(vArea;2;1)\rSet report document setting(vArea;2;3)\r"
                    "vMode:=Report document setting(vArea;2)\rSet report document setting(vArea;1;5)\r"
                    "vAsk:=Report document setting(vArea;1)"),
            0);
  EXPECT_EQ(db->Number("vMode"), 1);
  EXPECT_EQ(db->Number("vAsk"), 1);
  EXPECT_EQ(db->Run("vThird:=Report document setting(vArea;3)"), 9852);
  EXPECT_EQ(db->Run("Set report document setting(vArea;0;1)"), 9852);
  EXPECT_EQ(db->Run("vItem:=Report menu item state(vArea;3007)"), 9852);
  EXPECT_FALSE(area->IsCommandEnabled(3007));
}

TEST_F(QuickReportCommands, ACrossTableHasItsThreeColumnsWhichStay) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rSet report kind(vArea;2)\r"
                    "vCount:=Count report columns(vArea)\rvKind:=Report kind(vArea)"),
            0);
  EXPECT_EQ(db->Number("vCount"), 3);
  EXPECT_EQ(db->Number("vKind"), 2);
  EXPECT_EQ(db->Run("Delete report column(vArea;2)"), 9852);
  EXPECT_EQ(db->Run("vCount:=Count report columns(vArea)"), 0);
  EXPECT_EQ(db->Number("vCount"), 3);
  EXPECT_EQ(db->Run("Set cross totals row 2(vArea;64)"), 9852);
  ASSERT_EQ(db->Run("Set cross totals row 2(vArea;5)\rGet report cell(vArea;3;2;$bits;$text)\rvBits:=$bits"), 0);
  EXPECT_EQ(db->Number("vBits"), 5);
}

TEST_F(QuickReportCommands, SortLevelsAreThirtyAtMostAndStayWhenRefused) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Integer array($columns;2)\r$columns{1}:=2\r$columns{2}:=-1\rSet report sorts(vArea;$columns)\r"
                    "Longint array($got;0)\rLongint array($orders;0)\rGet report sorts(vArea;$got;$orders)\r"
                    "vSorts:=String($got{1})+\" \"+String($orders{1})+\" \"+String($got{2})+\" \"+String($orders{2})"),
            0);
  EXPECT_EQ(db->Text("vSorts"), "2 1 1 -1");
  EXPECT_EQ(db->Run("Integer array($many;31)\rFor ($i;1;31)\r  $many{$i}:=1\rEnd for\rSet report sorts(vArea;$many)"), 9852);
  ASSERT_EQ(db->Run("Longint array($got;0)\rGet report sorts(vArea;$got)\rvCount:=Size of array($got)"), 0);
  EXPECT_EQ(db->Number("vCount"), 2);
  // A column out of range: the levels before it are kept.
  EXPECT_EQ(db->Run("Integer array($bad;2)\r$bad{1}:=1\r$bad{2}:=7\rSet report sorts(vArea;$bad)"), 9852);
  EXPECT_EQ(area->GetDocument().GetLayout().sortLevels, std::vector<sLONG>({1}));
}

// A sort value out of 16 bits is bounded as the editor bounds it, never wrapped round: a value
// past 32767 is a new page, one below -32768 the smallest spacing.
TEST_F(QuickReportCommands, ASortValueIsBoundedNotWrapped) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInteger array($c;1)\r$c{1}:=1\r"
                    "Set report sorts(vArea;$c)"),
            0);
  const struct {
    const char* given;
    sLONG stored;
  } cases[] = {{"65536", 32000}, {"40000", 32000}, {"65535", 32000}, {"-50", -50}, {"-70000", -32768}, {"12", 12}};
  for (const auto& c : cases) {
    ASSERT_EQ(db->Run(std::string("Set report sort value(vArea;1;") + c.given + ")\rGet report sort value(vArea;1;vGot)"),
              0);
    EXPECT_EQ(db->Number("vGot"), c.stored) << c.given;
  }
}

// A break row belongs to its sort level: deleting the column sorted first (sorts on 1 and 2) keeps
// the break line of the sort on column 2, now the only level; sorts given in another order take
// their break rows along, and a column sorted anew starts without any.
TEST_F(QuickReportCommands, BreakRowsFollowTheirSortLevels) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Insert report column(vArea;3;[Person]city)\rInteger array($c;2)\r$c{1}:=1\r$c{2}:=2\r"
                    "Set report sorts(vArea;$c)\rSet report cell(vArea;1;1;\"By name\")\rSet report cell(vArea;2;2;\"By age\")\r"
                    "Set report cell(vArea;3;2;1)\rSet report sort value(vArea;2;12)\rSet report row visible(vArea;2;0)"),
            0);
  const CQR_ReportLayout& layout = area->GetDocument().GetLayout();
  ASSERT_EQ(db->Run("Integer array($c;2)\r$c{1}:=2\r$c{2}:=3\rSet report sorts(vArea;$c)"), 0);
  EXPECT_EQ(layout.cells.at({2, 1}).text.ToUTF8(), "By age");
  EXPECT_EQ(layout.cells.at({3, 1}).totals, 1);
  EXPECT_EQ(layout.cells.count({1, 1}), 0u) << "the sort on column 1 is gone, and its row";
  EXPECT_EQ(layout.cells.count({2, 2}), 0u) << "column 3 is sorted anew";
  EXPECT_EQ(layout.levelValues, std::vector<sWORD>({12, 0}));
  EXPECT_FALSE(area->GetDocument().IsRowShown(1));
  EXPECT_TRUE(area->GetDocument().IsRowShown(2));
  ASSERT_EQ(db->Run("Integer array($c;2)\r$c{1}:=1\r$c{2}:=2\rSet report sorts(vArea;$c)\r"
                    "Set report cell(vArea;1;1;\"By name\")\rDelete report column(vArea;1)"),
            0);
  EXPECT_EQ(layout.sortLevels, std::vector<sLONG>({1}));
  ASSERT_EQ(layout.cells.count({1, 1}), 1u);
  EXPECT_EQ(layout.cells.at({1, 1}).text.ToUTF8(), "By age");
  EXPECT_EQ(layout.cells.at({2, 1}).totals, 1);
  EXPECT_EQ(layout.levelValues, std::vector<sWORD>({12}));
  EXPECT_FALSE(area->GetDocument().IsRowShown(1));
}

// A column inserted before sorted ones takes none of their sorts, break texts or totals: they
// move with their columns.
TEST_F(QuickReportCommands, AnInsertedColumnLeavesTheOthersTheirSortsAndCells) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Integer array($c;2)\r$c{1}:=1\r$c{2}:=-2\rSet report sorts(vArea;$c)\r"
                    "Set report cell(vArea;2;2;\"By age\")\rSet report cell(vArea;2;1;1)\r"
                    "Set report text property(vArea;2;-2;3;1)\rInsert report column(vArea;1;[Person]city)"),
            0);
  const CQR_ReportLayout& layout = area->GetDocument().GetLayout();
  EXPECT_EQ(layout.sortLevels, std::vector<sLONG>({2, -3}));
  ASSERT_EQ(layout.cells.count({3, 2}), 1u);
  EXPECT_EQ(layout.cells.at({3, 2}).text.ToUTF8(), "By age");
  ASSERT_EQ(layout.cells.count({3, 1}), 1u);
  EXPECT_EQ(layout.cells.at({3, 1}).totals, 1);
  EXPECT_EQ(layout.cells.count({1, 1}) + layout.cells.count({1, 2}), 0u) << "the new column has no cells";
  EXPECT_EQ(layout.styles.count({3, -2}), 1u);
  EXPECT_EQ(layout.styles.count({2, -2}), 0u);
}

TEST_F(QuickReportCommands, ColoursCrossWithRedAndBlueExchanged) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\r"
                    "Set report text property(vArea;1;-2;6;0xFF0000)\rvColor:=Report text property(vArea;1;-2;6)\r"
                    "Set report text property(vArea;1;-2;3;1)\rvBold:=Report text property(vArea;1;-2;3)\r"
                    "Set report text property(vArea;1;-2;7;2)\rvAlign:=Report text property(vArea;1;-2;7)\r"
                    "Set report text property(vArea;0;-4;2;9)\rvHeaderSize:=Report text property(vArea;0;-4;2)"),
            0);
  const auto& styles = area->GetDocument().GetLayout().styles;
  ASSERT_EQ(styles.count({1, -2}), 1u);
  EXPECT_EQ(styles.at({1, -2}).colors[0], 0x0000FF);
  EXPECT_EQ(styles.at({1, -2}).alignment, 11);
  EXPECT_EQ(db->Number("vColor"), 0xFF0000);
  EXPECT_EQ(db->Number("vBold"), 1);
  EXPECT_EQ(db->Number("vAlign"), 2);
  EXPECT_EQ(db->Number("vHeaderSize"), 9);
  EXPECT_EQ(db->Run("$v:=Report text property(vArea;1;-2;10)"), 9854);
  EXPECT_EQ(db->Run("Set report text property(vArea;1;-2;7;4)"), 9855);
  EXPECT_EQ(styles.at({1, -2}).alignment, 0);
  EXPECT_EQ(db->Run("Set report text property(vArea;5;-2;6;0)"), 9852);
  EXPECT_EQ(db->Run("Set report text property(vArea;1;3;6;0)"), 9853);
}

TEST_F(QuickReportCommands, AReportStoredInABlobRunsToTheSameFileAgain) {
  const std::string path = (folder / "people.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;\"age\")\r"
                    "Set report destination(vArea;2;vPath)\rGet report destination(vArea;$d;$name)\r"
                    "vDestination:=String($d)+\" \"+$name\rRun report(vArea)\rvOK:=OK\r"
                    "Declare BLOB(vBlob)\rReport to BLOB(vArea;vBlob)\rvSecond:=Create report area\r"
                    "BLOB to report(vSecond;vBlob)\rvCount:=Count report columns(vSecond)\r"
                    "vFound:=Find report column(vSecond;[Person]name)"),
            0);
  EXPECT_EQ(db->Text("vDestination"), "2 " + path);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::string first = QrcRead(path);
  EXPECT_EQ(first, "\xEF\xBB\xBF" "name\tage\r\nP1\t21\r\nP2\t22\r\nP3\t23\r\n");
  EXPECT_EQ(db->Number("vCount"), 2);
  EXPECT_EQ(db->Number("vFound"), 1);
  // The BLOB holds the report's file, with the file the output writes.
  const std::string stored = WriteReportDocument(area->GetDocument());
  EXPECT_EQ(stored.substr(0, 4), std::string("\x80\x1A\x00\x02", 4));
  EXPECT_NE(stored.find("dEzQ"), std::string::npos);  // its own chunk, this machine's order
  std::filesystem::remove(path);
  ASSERT_EQ(db->Run("Run report(vSecond)"), 0);
  EXPECT_EQ(QrcRead(path), first);
  EXPECT_EQ(db->Run("Declare BLOB($empty)\rBLOB to report(vSecond;$empty)"), 9852);
}

TEST_F(QuickReportCommands, ACrossTableWithoutItsThreeColumnsIsNoReport) {
  CQR_Document& document = area->GetDocument();
  EXPECT_FALSE(ReadReportDocument(document, "QZQR1\n{\"kind\":1,\"columns\":[]}", nullptr));
  EXPECT_EQ(document.GetLayout().kind, 0);
  // The cross table commands leave a list report alone.
  EXPECT_EQ(db->Run("Set cross data 3(vArea;\"age\")\rSet cross totals row 2(vArea;5)"), 0);
  EXPECT_TRUE(document.GetColumns().empty());
}

TEST_F(QuickReportCommands, AFailedRunDoesNotTurnTheNextGoodRunIntoAFailure) {
  db->SetText("vPath", (folder / "again.txt").string());
  ASSERT_EQ(db->Run("Set report destination(vArea;2;vPath)\rRun report(vArea)\rvFirst:=OK"), kPrintWriteError);
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rRun report(vArea)\rvSecond:=OK"), 0);
  EXPECT_EQ(db->Number("vFirst"), 0);  // no column to show
  EXPECT_EQ(db->Number("vSecond"), 1);
  EXPECT_EQ(QrcRead((folder / "again.txt").string()), "\xEF\xBB\xBF" "name\r\nP1\r\nP2\r\nP3\r\n");
}

TEST_F(QuickReportCommands, AVariableAsColumnDataKeepsItsScope) {
  ASSERT_EQ(db->Run("$v:=1\r<>w:=2\rvX:=!2026-01-02!\rInsert report column(vArea;1;$v)\r"
                    "Insert report column(vArea;2;<>w)\rInsert report column(vArea;3;vX)\r"
                    "vFound:=Find report column(vArea;$v)"),
            0);
  const auto& columns = area->GetDocument().GetColumns();
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].data.ToUTF8(), "$v");
  EXPECT_EQ(columns[1].data.ToUTF8(), "<>w");
  EXPECT_EQ(columns[2].data.ToUTF8(), "vX");
  EXPECT_EQ(db->Number("vFound"), 1);
}

// A text variable given directly is a variable: the column shows its value, by its name; a text
// value computed from it is the data's text.
TEST_F(QuickReportCommands, ATextVariableGivenDirectlyIsTheColumnsVariable) {
  ASSERT_EQ(db->Run("$t:=\"[Person]age\"\rInsert report column(vArea;1;$t)\rvByName:=Find report column(vArea;\"$t\")\r"
                    "vByValue:=Find report column(vArea;$t+\"\")\rInsert report column(vArea;2;$t+\"\")\r"
                    "Set report column(vArea;1;\"Age\";$t;0;0;0;\"\")\rvFound:=Find report column(vArea;$t)\r"
                    "Set report kind(vArea;2)\rSet cross data 1(vArea;$t)"),
            0);
  EXPECT_EQ(db->Number("vByName"), 1);
  EXPECT_EQ(db->Number("vByValue"), -1);
  EXPECT_EQ(db->Number("vFound"), 1);
  const auto& columns = area->GetDocument().GetColumns();
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].data.ToUTF8(), "$t");
  EXPECT_EQ(columns[0].field, 0);
}

// A variable column prints the variable's value on every row.
TEST_F(QuickReportCommands, AVariableColumnPrintsItsValue) {
  const std::string path = (folder / "variable.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("vLabel:=\"each\"\rInsert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;vLabel)\r"
                    "Set report destination(vArea;2;vPath)\rRun report(vArea)"),
            0);
  const std::string text = QrcRead(path);
  EXPECT_NE(text.find("P1\teach\r\nP2\teach\r\n"), std::string::npos) << text;
}

TEST_F(QuickReportCommands, AFontNumberAlsoNamesTheFont) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rSet report text property(vArea;1;-2;1;21)\r"
                    "vFont:=Report text property(vArea;1;-2;1)"),
            0);
  EXPECT_EQ(db->Number("vFont"), 21);
  EXPECT_EQ(area->GetDocument().GetLayout().styles.at({1, -2}).fontName.ToUTF8(), "Helvetica");
}

// Setting the kind a report has is no change of kind: its columns stay.
TEST_F(QuickReportCommands, SettingTheKindAReportHasKeepsItsColumns) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Set report kind(vArea;1)\rvList:=Count report columns(vArea)\rSet report kind(vArea;2)\r"
                    "Set cross data 1(vArea;[Person]name)\rSet report kind(vArea;2)"),
            0);
  EXPECT_EQ(db->Number("vList"), 2);
  ASSERT_EQ(area->GetDocument().GetColumns().size(), 3u);
  EXPECT_EQ(area->GetDocument().GetColumns()[0].data.ToUTF8(), "[Person]name");
}

// The columns an integer array and the orders a longint array are checked first, then the count,
// then that both have as many elements.
TEST_F(QuickReportCommands, SortArraysAreCheckedByTypeThenCountThenSize) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)"), 0);
  const struct {
    const char* arrays;
    int error;
  } cases[] = {
      {"Longint array($c;1)\r$c{1}:=1\rSet report sorts(vArea;$c)", 73},
      {"Longint array($c;31)\rSet report sorts(vArea;$c)", 73},
      {"Integer array($c;1)\r$c{1}:=1\rInteger array($o;1)\rSet report sorts(vArea;$c;$o)", 73},
      {"Integer array($c;31)\rLongint array($o;2)\rSet report sorts(vArea;$c;$o)", 9852},
      {"Integer array($c;2)\r$c{1}:=1\r$c{2}:=9\rLongint array($o;1)\rSet report sorts(vArea;$c;$o)", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(db->Run(c.arrays), c.error) << c.arrays;
    EXPECT_TRUE(area->GetDocument().GetLayout().sortLevels.empty()) << c.arrays;
  }
  ASSERT_EQ(db->Run("Integer array($c;2)\r$c{1}:=2\r$c{2}:=1\rLongint array($o;2)\r$o{2}:=-1\r"
                    "Set report sorts(vArea;$c;$o)"),
            0);
  EXPECT_EQ(area->GetDocument().GetLayout().sortLevels, std::vector<sLONG>({2, -1}));
}

// What Report to BLOB writes comes back whole: the header's picture and the printer without
// its dialog.
TEST_F(QuickReportCommands, TheHeaderPictureAndTheNoDialogChoiceComeBackFromABlob) {
  const std::string svg = (folder / "mark.svg").string();
  std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"6\"><rect width=\"8\" "
                        "height=\"6\"/></svg>";
  db->SetText("vSvg", svg);
  ASSERT_EQ(db->Run("Read picture file(vSvg;vMark)\rInsert report column(vArea;1;[Person]name)\r"
                    "Set report header(vArea;1;\"L\";\"C\";\"R\";30;vMark;3)\rSet report destination(vArea;1;\"*\")\r"
                    "Get report header(vArea;1;$l;$c;$r;$h;vSame;$p)\rPicture properties(vSame;vWidth;vHeight)\r"
                    "Declare BLOB(vBlob)\rReport to BLOB(vArea;vBlob)\rvSecond:=Create report area\r"
                    "BLOB to report(vSecond;vBlob)\rGet report header(vSecond;1;$l;$c;$r;vHeight2;vBack;vPosition)\r"
                    "Picture properties(vBack;vWidth2;$h)\rGet report destination(vSecond;vDestination)"),
            0);
  EXPECT_EQ(db->Number("vWidth"), 8);
  EXPECT_EQ(db->Number("vHeight"), 6);
  EXPECT_EQ(db->Number("vWidth2"), 8);
  EXPECT_EQ(db->Number("vHeight2"), 30);
  EXPECT_EQ(db->Number("vPosition"), 3);
  EXPECT_EQ(db->Number("vDestination"), 1);
  CQR_BuilderPlugin* second = CQR_BuilderPlugin::FindReportArea(sLONG(db->Number("vSecond")));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(second->GetDocument().GetShowPrintDialog());
  // A report stored before the choice was kept asks for the dialog, as a new one does.
  ASSERT_TRUE(ReadReportDocument(second->GetDocument(), "QZQR1\n{\"columns\":[]}", nullptr));
  EXPECT_TRUE(second->GetDocument().GetShowPrintDialog());
}

// The editor's menu commands: a command method gets them instead; the parts, the outputs, the
// preview and the run otherwise; the report viewer and unknown commands are refused.
TEST_F(QuickReportCommands, MenuCommandsGoToTheCommandMethodOrTheEditor) {
  ASSERT_EQ(db->Run("Run report menu command(vArea;2500)\rGet report destination(vArea;vPrinter)\r"
                    "Run report menu command(vArea;2501)\rGet report destination(vArea;vFile;vPath)\r"
                    "Run report menu command(vArea;2504)\rGet report destination(vArea;vHtml)\r"
                    "Run report menu command(vArea;2051)\rvPart:=Report editor option(vArea;2)\r"
                    "vViewer:=Report menu item state(vArea;2503)\rvHtmlItem:=Report menu item state(vArea;2504;vTitle)\r"
                    "vRunItem:=Report menu item state(vArea;2008)"),
            0);
  EXPECT_EQ(db->Number("vPrinter"), 1);
  EXPECT_EQ(db->Number("vFile"), 2);
  EXPECT_NE(db->Text("vPath").find("Person.txt"), std::string::npos);
  EXPECT_EQ(db->Number("vHtml"), 5);
  EXPECT_EQ(db->Number("vPart"), 0);
  EXPECT_EQ(db->Number("vViewer"), 0);
  EXPECT_EQ(db->Number("vHtmlItem"), 1);
  EXPECT_EQ(db->Text("vTitle"), "HTML File");
  EXPECT_EQ(db->Number("vRunItem"), 0);  // no column yet
  EXPECT_EQ(db->Run("Run report menu command(vArea;2503)"), 9852);
  EXPECT_EQ(db->Run("Run report menu command(vArea;3007)"), 9852);
  EXPECT_EQ(db->Run("Run report menu command(vArea;0)"), 9852);
  // The method gets the area and the command; what it sends back runs.
  ASSERT_EQ(db->Run("vAsked:=\"\"\rSet report command method(vArea;\"OnQrCommand\")\r"
                    "Run report menu command(vArea;2051)\rvPart:=Report editor option(vArea;2)\r"
                    "Run report menu command(vArea;2007)"),
            0);
  const std::string reference = std::to_string(sLONG(db->Number("vArea")));
  EXPECT_EQ(db->Text("vAsked"), reference + ":2051 " + reference + ":2007 ");
  EXPECT_EQ(db->Number("vPart"), 1);
  // Area 0 sets the default of every area that has none of its own.
  ASSERT_EQ(db->Run("vAsked:=\"\"\rSet report command method(0;\"OnQrCommand\")\rvOther:=Create report area\r"
                    "Run report menu command(vOther;2007)\rSet report command method(0;\"\")"),
            0);
  EXPECT_EQ(db->Text("vAsked"), std::to_string(sLONG(db->Number("vOther"))) + ":2007 ");
}

// A command method runs in the database that set it: one whose database is gone takes the
// command, which then does not run.
TEST_F(QuickReportCommands, ACommandMethodWhoseDatabaseIsGoneTakesTheCommand) {
  area->SetCommandMethod(VString("OnQrCommand"), VString("NoSuchComponent"));
  ASSERT_EQ(db->Run("vAsked:=\"\"\rRun report menu command(vArea;2051)\rvPart:=Report editor option(vArea;2)"), 0);
  EXPECT_EQ(db->Text("vAsked"), "");
  EXPECT_EQ(db->Number("vPart"), 1) << "the editor's part was not switched";
  // Set by a method of the host, it is found again.
  ASSERT_EQ(db->Run("Set report command method(vArea;\"OnQrCommand\")\rRun report menu command(vArea;2051)"), 0);
  EXPECT_EQ(db->Text("vAsked"), std::to_string(sLONG(db->Number("vArea"))) + ":2051 ");
}

// References run from 0x70000001 to 0x70000FFF; after the last the numbers wrap, skipping those
// still in use.
TEST(QuickReportAreas, ReferencesWrapAfter4095AndSkipThoseInUse) {
  CQR_BuilderPlugin kept(nullptr, CQR_BuilderPlugin::Options());
  const sLONG first = kept.GetAreaReference();
  ASSERT_GE(first, 0x70000001);
  ASSERT_LE(first, 0x70000FFF);
  // The number after one, past those other tests left open (the kept one counts as free).
  const auto after = [first](sLONG reference) {
    do reference = reference == 0x70000FFF ? 0x70000001 : reference + 1;
    while (reference != first && CQR_BuilderPlugin::FindReportArea(reference));
    return reference;
  };
  bool wrapped = first == 0x70000001;
  int made = 0;
  for (sLONG expected = after(first); expected != first; expected = after(expected), ++made) {
    CQR_BuilderPlugin passing(nullptr, CQR_BuilderPlugin::Options());
    ASSERT_EQ(passing.GetAreaReference(), expected) << made;
    wrapped = wrapped || expected < first;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_GT(made, 4000);
  const sLONG skipping = after(first);
  CQR_BuilderPlugin again(nullptr, CQR_BuilderPlugin::Options());
  EXPECT_EQ(again.GetAreaReference(), skipping) << "the one in use is skipped";
  EXPECT_EQ(CQR_BuilderPlugin::FindReportArea(first), &kept);
}

// The area stays when the process that made it ends: another process uses it on its own
// selection, and its table is that process's.
TEST_F(QuickReportCommands, AnAreaOutlivesTheProcessThatMadeIt) {
  const sLONG reference = sLONG(db->Number("vArea"));
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)"), 0);
  db.reset();
  db = std::make_unique<DatabaseCommandRunner>(kQrcStructure);
  ASSERT_TRUE(db->IsOpen()) << db->Problems();
  const std::string path = (std::filesystem::path(db->Folder()) / "later.txt").string();
  db->SetNumber("vArea", reference);
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("For ($i;1;2)\r  Create record([Person])\r  [Person]name:=\"Q\"+String($i)\r"
                    "  [Person]age:=40+$i\r  Save record([Person])\rEnd for\rQuery([Person];[Person]age;=;42)\r"
                    "Set report table(vArea;1)\rInsert report column(vArea;2;[Person]age)\r"
                    "Set report destination(vArea;2;vPath)\rRun report(vArea)\rvOK:=OK\r"
                    "vTable:=Report table(vArea)"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vTable"), 1);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "name\tage\r\nQ2\t42\r\n");
  EXPECT_EQ(db->Run("Delete report area(vArea)"), 0);
}

// Replaces the people with these (name, age, city).
void QrcPeople(DatabaseCommandRunner& db, const std::vector<std::tuple<std::string, int, std::string>>& people) {
  std::string code = "All records([Person])\rDelete selection([Person])\r";
  for (const auto& [name, age, city] : people)
    code += "Create record([Person])\r[Person]name:=\"" + name + "\"\r[Person]age:=" + std::to_string(age) +
            "\r[Person]city:=\"" + city + "\"\rSave record([Person])\r";
  ASSERT_EQ(db.Run(code + "All records([Person])"), 0);
}

// Whole numbers as their digits, the sign of a negative zero kept; others with 15 significant digits.
TEST(QuickReportStatistics, NumbersAreWrittenWithTheirDigitsOnly) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},          {-0.0, "-0"},      {7, "7"},
      {-42, "-42"},      {2500, "2500"},    {999999999999999, "999999999999999"},
      {-999999999999999, "-999999999999999"}, {1e15, "1e+15"}, {0.5, "0.5"},
      {-2.25, "-2.25"},  {1.0 / 3, "0.333333333333333"}, {NAN, "nan"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(ReportNumberText(value).ToUTF8(), text) << value;
}

TEST(QuickReportStatistics, EveryValueCountsAndOnlyNumbersAddUp) {
  CQR_Statistics statistics;
  statistics.Add(1);
  statistics.Add(3);
  double value = 0;
  ASSERT_TRUE(statistics.Get('D', &value));
  EXPECT_DOUBLE_EQ(value, std::sqrt(2.0));
  statistics.Add(NAN);  // a record without a value
  EXPECT_TRUE(statistics.Get('S', &value));
  EXPECT_EQ(value, 4);
  EXPECT_TRUE(statistics.Get('A', &value));
  EXPECT_DOUBLE_EQ(value, 4.0 / 3);
  EXPECT_TRUE(statistics.Get('N', &value));
  EXPECT_EQ(value, 1);
  EXPECT_TRUE(statistics.Get('X', &value));
  EXPECT_EQ(value, 3);
  const auto texts = statistics.MakeValues(CQR_Statistics::kSum | CQR_Statistics::kCount, VString());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].ToUTF8(), "4");
  EXPECT_EQ(texts[1].ToUTF8(), "3");
  // A sum is given to the decimals of its values, without the noise of binary fractions.
  CQR_Statistics money;
  for (int i = 0; i < 1000; ++i) money.Add(498.12792);
  for (double cents : {0.1, 0.2, 0.7}) money.Add(cents);
  ASSERT_TRUE(money.Get('S', &value));
  EXPECT_EQ(money.MakeValues(CQR_Statistics::kSum, VString())[0].ToUTF8(), "498128.92");
  CQR_Statistics tenths;
  for (int i = 0; i < 10; ++i) tenths.Add(0.1);
  EXPECT_EQ(tenths.MakeValues(CQR_Statistics::kSum, VString())[0].ToUTF8(), "1");
  // A group of one has no deviation; its count is listed.
  CQR_Statistics one;
  one.Add(5);
  EXPECT_FALSE(one.Get('D', &value));
  EXPECT_EQ(one.MakeValues(CQR_Statistics::kCount | CQR_Statistics::kDeviation, VString()).size(), 1u);
}

// The stored layout makes the report: the sorts order it and close groups with their break
// lines, "#" and "##S" name the group and its sum (in one cell too), the grand total ends it.
TEST_F(QuickReportCommands, SortsAndBreakLinesShapeTheReport) {
  QrcPeople(*db, {{"B", 2, "y"}, {"A", 3, "x"}, {"A", 1, "y"}});
  const std::string path = (folder / "groups.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Integer array($c;2)\r$c{1}:=1\r$c{2}:=2\rSet report sorts(vArea;$c)\r"
                    "Set report cell(vArea;1;1;\"Total #\")\rSet report cell(vArea;2;1;\"Sum ##S of ##C\")\r"
                    "Set report cell(vArea;2;-3;1)\rSet report destination(vArea;2;vPath)\rRun report(vArea)\rvOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "name\tage\r\nA\t1\r\nA\t3\r\nTotal A\tSum 4 of 2\r\nB\t2\r\nTotal B\tSum 2 of 1\r\n\t6\r\n");
  // Without its repeated values a sort column leaves them blank until its group changes; a
  // hidden detail row leaves the break lines.
  ASSERT_EQ(db->Run("Set report column(vArea;1;\"Who\";[Person]name;0;0;0;\"\")\rRun report(vArea)"), 0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "Who\tage\r\nA\t1\r\n\t3\r\nTotal A\tSum 4 of 2\r\nB\t2\r\nTotal B\tSum 2 of 1\r\n\t6\r\n");
  ASSERT_EQ(db->Run("Set report row visible(vArea;-2;0)\rSet report row visible(vArea;-1;0)\rRun report(vArea)"), 0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "Total A\tSum 4 of 2\r\nTotal B\tSum 2 of 1\r\n\t6\r\n");
  // A descending sort turns the groups round.
  ASSERT_EQ(db->Run("Set report row visible(vArea;-1;1)\rInteger array($c;1)\r$c{1}:=-1\rSet report sorts(vArea;$c)\r"
                    "Set report cell(vArea;2;1;16)\rRun report(vArea)"),
            0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "Who\tage\r\nTotal B\t1\r\nTotal A\t2\r\n\t6\r\n");
  // A word, the group's value and its sum in one cell.
  ASSERT_EQ(db->Run("Set report cell(vArea;2;1;\"Total # ##S\")\rRun report(vArea)"), 0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "Who\tage\r\nTotal B\tTotal B 2\r\nTotal A\tTotal A 4\r\n\t6\r\n");
}

// A report over more records than one read lock covers reads each of them once, in order, and
// leaves the data writable.
TEST_F(QuickReportCommands, AReportOfThousandsOfRecordsCountsThemAllAndLeavesTheDataWritable) {
  const std::string path = (folder / "many.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("For ($i;1;2500)\r  Create record([Person])\r  [Person]name:=\"G\"+String($i%3)\r"
                    "  [Person]age:=$i%10\r  Save record([Person])\rEnd for\rAll records([Person])\r"
                    "Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Integer array($c;1)\r$c{1}:=1\rSet report sorts(vArea;$c)\r"
                    "Set report cell(vArea;2;1;\"Sum ##S of ##C\")\rSet report cell(vArea;2;-3;1)\r"
                    "Set report row visible(vArea;-2;0)\rSet report destination(vArea;2;vPath)\rRun report(vArea)\r"
                    "vOK:=OK\rCreate record([Person])\r[Person]name:=\"after\"\rSave record([Person])\r"
                    "vSaved:=OK\rAll records([Person])\rvCount:=Records in selection([Person])"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vSaved"), 1);
  EXPECT_EQ(db->Number("vCount"), 2504);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "name\tage\r\n\tSum 3753 of 833\r\n\tSum 3747 of 834\r\n\tSum 3750 of 833\r\n"
                           "\tSum 21 of 1\r\n\tSum 22 of 1\r\n\tSum 23 of 1\r\n\t11316\r\n");
}

// A report run while a record is being entered walks the selection without losing that record:
// the new one and the changed one are the current record afterwards, as they were.
TEST_F(QuickReportCommands, ARunKeepsTheRecordBeingEntered) {
  const std::string path = (folder / "entered.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rSet report destination(vArea;2;vPath)"), 0);
  const char* const kRun = "Run report(vArea)\rvOK:=OK\rvName:=[Person]name\rvNew:=Num(Is new record([Person]))\r";
  ASSERT_EQ(db->Run(std::string("Create record([Person])\r[Person]name:=\"Zoe\"\r") + kRun), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "name\r\nP1\r\nP2\r\nP3\r\n") << "the saved records";
  EXPECT_EQ(db->Text("vName"), "Zoe");
  EXPECT_EQ(db->Number("vNew"), 1);
  ASSERT_EQ(db->Run(std::string("Save record([Person])\rAll records([Person])\rGo to selected record([Person];2)\r"
                                "[Person]name:=\"Changed\"\r") +
                    kRun + "vIndex:=Selected record number([Person])"),
            0);
  EXPECT_EQ(db->Text("vName"), "Changed");
  EXPECT_EQ(db->Number("vNew"), 0);
  EXPECT_EQ(db->Number("vIndex"), 2);
  // Saved, the change is in the next run.
  ASSERT_EQ(db->Run(std::string("Save record([Person])\r") + kRun), 0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "name\r\nP1\r\nChanged\r\nP3\r\nZoe\r\n");
}

TEST_F(QuickReportCommands, ACrossTableSumsItsCellsRowsAndColumns) {
  QrcPeople(*db, {{"A", 1, "x"}, {"B", 2, "y"}, {"A", 3, "y"}});
  const std::string path = (folder / "cross.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("Set report kind(vArea;2)\rSet cross data 1(vArea;[Person]name)\r"
                    "Set cross data 2(vArea;[Person]city)\rSet cross data 3(vArea;[Person]age)\r"
                    "Set report cell(vArea;2;2;1)\rSet report cell(vArea;3;2;1)\rSet report cell(vArea;2;3;1)\r"
                    "Set report cell(vArea;3;1;\"Total\")\rSet report destination(vArea;2;vPath)\rRun report(vArea)\r"
                    "vOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "\tA\tB\tTotal\r\nx\t1\t\t1\r\ny\t3\t2\t5\r\n\t4\t2\t6\r\n");
  // Without row totals asked for, neither their column nor its title.
  ASSERT_EQ(db->Run("Set report cell(vArea;3;2;0)\rSet report cell(vArea;3;1;\"\")\rRun report(vArea)"), 0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "\tA\tB\r\nx\t1\t\r\ny\t3\t2\r\n\t4\t2\r\n");
}

// The words of each line pdftotext lays out, blank lines left out.
std::vector<std::vector<std::string>> QrcLayoutLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> each;
    for (std::string word; words >> word;) each.push_back(word);
    if (!each.empty()) lines.push_back(each);
  }
  return lines;
}

// A printed cross table: a column per value of the first data, a row per value of the second,
// the sums of the third in the cells, the row and column totals and the grand total; the page
// header's "#h", "#p" and "#d" replaced in either case.
TEST_F(QuickReportCommands, APrintedCrossTableShowsItsTotalsAndTheHeadersPlaceholders) {
  QrcPeople(*db, {{"A", 1, "x"}, {"B", 2, "y"}, {"A", 3, "y"}});
  const std::string pdf = (folder / "cross.pdf").string();
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rSet report kind(vArea;2)\rSet cross data 1(vArea;[Person]name)\r"
                    "Set cross data 2(vArea;[Person]city)\rSet cross data 3(vArea;[Person]age)\r"
                    "Set report cell(vArea;2;2;1)\rSet report cell(vArea;3;2;1)\rSet report cell(vArea;2;3;1)\r"
                    "Set report cell(vArea;3;1;\"Total\")\rSet report header(vArea;1;\"At#H|#p|#D\";\"\";\"P#P\";20)\r"
                    "Set report destination(vArea;1;\"*\")\rRun report(vArea)\rvOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::string text = PdfTextOutput(pdf, "-layout");
  if (text.empty()) GTEST_SKIP() << "pdftotext cannot read " << pdf;
  const auto lines = QrcLayoutLines(text);
  using Words = std::vector<std::string>;
  for (const Words& row : {Words{"A", "B", "Total"}, Words{"x", "1", "1"}, Words{"y", "3", "2", "5"}, Words{"4", "2", "6"}})
    EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end()) << text;
  EXPECT_EQ(text.find('#'), std::string::npos) << text;
  EXPECT_NE(text.find("P1"), std::string::npos) << text;
  // The time, the page and the date: "At" hh:mm:ss "|1|" dd/mm/yyyy.
  const size_t at = text.find("At");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string header = text.substr(at, text.find('\n', at) - at);
  int h = -1, m = -1, sec = -1, page = -1, d = -1, mo = -1, y = -1;
  EXPECT_EQ(std::sscanf(header.c_str(), "At%d:%d:%d|%d|%d/%d/%d", &h, &m, &sec, &page, &d, &mo, &y), 7) << header;
  EXPECT_EQ(page, 1);
  EXPECT_GT(y, 2000);
}

// The border commands name the sides by bit: 1 left, 2 top, 4 right, 8 bottom, 16 vertical inner,
// 32 horizontal inner; the report keeps them as its file does (left, top, horizontal inner,
// vertical inner, right, bottom). A colour of -1 changes the thickness alone.
TEST_F(QuickReportCommands, BorderSidesGoWhereTheFileKeepsThemAndNoColourKeepsTheirColour) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rSet report borders(vArea;1;-2;63;1;0x0000FF)\r"
                    "Set report borders(vArea;1;-2;4;3;-1)\rSet report borders(vArea;1;-2;32;4;0x00FF00)\r"
                    "Set report borders(vArea;1;-2;8;2)\r"
                    "Get report borders(vArea;1;-2;4;vThick;vColor)\rGet report borders(vArea;1;-2;8;vBottom)"),
            0);
  const std::array<CQR_Line, 6>& lines = area->GetDocument().GetLayout().lines.at({1, -2});
  const std::array<sLONG, 6> thickness = {1, 1, 4, 1, 3, 2};
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].thickness, thickness[i]) << i;
  EXPECT_EQ(lines[4].color, 0xFF0000) << "the right line keeps its colour";
  EXPECT_EQ(lines[2].color, 0x00FF00) << "the horizontal inner line";
  EXPECT_EQ(db->Number("vThick"), 3);
  EXPECT_EQ(db->Number("vColor"), 0x0000FF);
  EXPECT_EQ(db->Number("vBottom"), 2);
}

// On paper: the header and footer with the page number, the break lines in the PDF.
TEST_F(QuickReportCommands, APrintedReportHasItsHeaderFooterAndBreakLines) {
  QrcPeople(*db, {{"A", 1, "x"}, {"B", 2, "y"}, {"A", 3, "y"}});
  const std::string pdf = (folder / "printed.pdf").string();
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rInsert report column(vArea;1;[Person]name)\r"
                    "Insert report column(vArea;2;[Person]age)\rInteger array($c;1)\r$c{1}:=1\r"
                    "Set report sorts(vArea;$c)\rSet report cell(vArea;1;1;\"Group #\")\rSet report cell(vArea;2;1;1)\r"
                    "Set report header(vArea;1;\"People\";\"\";\"page #P\";20)\rSet report header(vArea;2;\"\";\"end\";\"\";20)\r"
                    "Set report text property(vArea;1;1;3;1)\rSet report borders(vArea;2;1;63;1)\r"
                    "Set report destination(vArea;1;\"*\")\rRun report(vArea)\rvOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::string text = PdfTextOutput(pdf, "-raw");
  if (text.empty()) GTEST_SKIP() << "pdftotext cannot read " << pdf;
  const size_t header = text.find("People"), page = text.find("page 1"), groupA = text.find("Group A"),
               sumA = text.find("4", groupA), groupB = text.find("Group B"), footer = text.find("end");
  EXPECT_NE(header, std::string::npos) << text;
  EXPECT_NE(page, std::string::npos) << text;
  ASSERT_NE(groupA, std::string::npos) << text;
  EXPECT_NE(sumA, std::string::npos) << text;
  EXPECT_GT(groupB, groupA) << text;
  EXPECT_GT(footer, groupB) << text;
}

// A report run that fails is an error of the command, told with its reason; one that has nothing
// to report is none.
TEST_F(QuickReportCommands, AReportRunThatFailsIsAnError) {
  const std::string stored = (folder / "names.qqr").string();
  db->SetText("vStored", stored);
  db->SetText("vNowhere", (folder / "names.qqr" / "names.txt").string());  // below a file
  db->SetText("vPath", (folder / "names.txt").string());
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rSet report destination(vArea;2;vPath)\r"
                    "Declare BLOB(vBlob)\rReport to BLOB(vArea;vBlob)\rBLOB to document(vStored;vBlob)"),
            0);
  std::filesystem::remove(folder / "names.txt");
  struct Case {
    const char* run;
    int error;
  } const cases[] = {
      {"Set report destination(vArea;2;vNowhere)\rRun report(vArea)", kPrintWriteError},
      {"Query([Person];[Person]age;>;1000)\rRun report(vArea)", 0},
      {"Query([Person];[Person]age;>;1000)\rPrint quick report([Person];vStored;*)", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db->Run(std::string("OK:=1\r") + c.run + "\rvOK:=OK\rAll records([Person])"), c.error) << c.run;
    EXPECT_EQ(db->Number("vOK"), 0) << c.run;
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "names.txt"));
}

// Print quick report runs a stored report to the output it was stored with; a name that names
// no document opens the editor.
TEST_F(QuickReportCommands, PrintQuickReportRunsAStoredReport) {
  const std::string text = (folder / "stored.txt").string(), stored = (folder / "people.qqr").string();
  db->SetText("vPath", text);
  db->SetText("vStored", stored);
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rSet report destination(vArea;2;vPath)\r"
                    "Declare BLOB(vBlob)\rReport to BLOB(vArea;vBlob)\rBLOB to document(vStored;vBlob)\r"
                    "Print quick report([Person];vStored;*)\rvOK:=OK\rvDocument:=Document"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vDocument"), stored);
  EXPECT_EQ(QrcRead(text), "\xEF\xBB\xBF" "name\r\nP1\r\nP2\r\nP3\r\n");
  // Without its extension the name still finds it.
  std::filesystem::remove(text);
  db->SetText("vStem", (folder / "people").string());
  ASSERT_EQ(db->Run("Print quick report([Person];vStem;*)\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(QrcRead(text), "\xEF\xBB\xBF" "name\r\nP1\r\nP2\r\nP3\r\n");
  // A ".qqr" file of the report, to the printer without its dialog.
  const std::string qqr = (folder / "names.qqr").string(), pdf = (folder / "names.pdf").string();
  area->GetDocument().SetOutput(std::make_unique<CQR_Printer_Output>(&area->GetDocument()));
  QrcSaveReportFile(area->GetDocument(), qqr);
  db->SetText("vQqr", qqr);
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rPrint quick report([Person];vQqr;*)\rvOK:=OK\rSet print option(9;1)"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::string printed = PdfTextOutput(pdf, "-raw");
  if (!printed.empty()) {
    EXPECT_NE(printed.find("P3"), std::string::npos) << printed;
  }
  // A file that holds no report fails; a missing one opens the editor (cancelled here).
  std::ofstream((folder / "junk.qqr").string()) << "not a report";
  db->SetText("vJunk", (folder / "junk.qqr").string());
  ASSERT_EQ(db->Run("Print quick report([Person];vJunk)\rvOK:=OK"), kPrintWriteError);
  EXPECT_EQ(db->Number("vOK"), 0);
  present = false;  // the dialogs ask the responder
  const size_t asked = db->Responder().GetRequests().size();
  db->Responder().PushHit("bCancel");
  ASSERT_EQ(db->Run("Print quick report([Person];\"nothing here\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  ASSERT_EQ(db->Responder().GetRequests().size(), asked + 1);
  EXPECT_EQ(db->Responder().GetRequests().back().form, "QuickReport");
}

// BLOB to report takes a ".qqr" file's bytes too; one it refuses leaves the area as it was.
TEST_F(QuickReportCommands, BlobToReportReadsAReportFileAndARefusedOneLeavesTheArea) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)"), 0);
  const std::string good = (folder / "good.qqr").string(), bad = (folder / "bad.qqr").string();
  QrcSaveReportFile(area->GetDocument(), good);
  CQR_Document elsewhere(nullptr, nullptr);
  ASSERT_TRUE(elsewhere.AcceptsTableNumber(9));  // a table this database does not have
  elsewhere.GetColumns().emplace_back();
  QrcSaveReportFile(elsewhere, bad);
  db->SetText("vGood", good);
  db->SetText("vBad", bad);
  ASSERT_EQ(db->Run("Document to BLOB(vGood;vBlob)\rvOther:=Create report area\rBLOB to report(vOther;vBlob)\r"
                    "vCount:=Count report columns(vOther)\rvFound:=Find report column(vOther;[Person]age)"),
            0);
  EXPECT_EQ(db->Number("vCount"), 2);
  EXPECT_EQ(db->Number("vFound"), 2);
  // What no stored form carries stays too: the builder's column numbers, the selection, the output.
  CQR_ReportLayout& layout = area->GetDocument().GetLayout();
  layout.columnNumbers = {2, 1};
  layout.selection[0] = 1, layout.selection[1] = 2, layout.selection[2] = 2, layout.selection[3] = 3;
  ASSERT_EQ(db->Run("Set report destination(vArea;2;vGood+\".txt\")"), 0);
  const CQR_Output* output = area->GetDocument().GetOutput();
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(db->Run("Document to BLOB(vBad;vBlob)\rBLOB to report(vArea;vBlob)"), 9852);
  ASSERT_EQ(area->GetDocument().GetColumns().size(), 2u);
  EXPECT_EQ(area->GetDocument().GetColumns()[1].field, 2);
  EXPECT_EQ(layout.columnNumbers, (std::vector<sLONG>{2, 1}));
  EXPECT_EQ(std::vector<sLONG>(layout.selection, layout.selection + 4), (std::vector<sLONG>{1, 2, 2, 3}));
  EXPECT_EQ(area->GetDocument().GetOutput(), output);
}

// Offscreen areas go with the process that made it: another process's reference then names none.
class QuickReportProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallScheduler();
    SetLanguageProcessEndHook(ReleaseProcessLanguage);
    db = std::make_unique<DatabaseCommandRunner>(
        kQrcStructure, std::map<std::string, std::string>{
                           {"methods/MakesAnArea.txt",
                            "<>vArea:=Create report area\rWhile (Not(<>vStop))\rDelay process(Current process;1)\r"
                            "End while"},
                           {"methods/RunsTheReport.txt",
                            "All records([Person])\r$pdf:=<>vPdf\rSet print option(9;2;$pdf)\r<>vReady:=True\r"
                            "While (Not(<>vGo))\rDelay process(Current process;1)\rEnd while\rRun report(<>vArea)\r<>vDone:=OK+1"},
                           {"methods/HoldsPrinting.txt",
                            "Open print job\r<>vHeld:=OK\rWhile (Not(<>vRelease))\rDelay process(Current process;1)\rEnd while\r"
                            "Close print job"}});
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
  }
  void TearDown() override {
    db->Run("<>vStop:=True");
    RunUntilEnded();
    db.reset();
    SetLanguageProcessEndHook(nullptr);
    UninstallScheduler();
  }
  static void RunUntilEnded() { DatabaseCommandRunner::RunUntilProcessesEnded(); }
  std::unique_ptr<DatabaseCommandRunner> db;
};

TEST_F(QuickReportProcesses, AnAreaGoesWithTheProcessThatMadeIt) {
  ASSERT_EQ(db->Run("<>vStop:=False\r<>vArea:=0\rvP:=New process(\"MakesAnArea\";0;\"maker\")"), 0);
  sLONG reference = 0;
  for (int i = 0; i < 200 && reference == 0; ++i) {
    SchedulerRound(false, true);
    ASSERT_EQ(db->Run("vArea:=<>vArea"), 0);
    reference = sLONG(db->Number("vArea"));
  }
  ASSERT_GT(reference, 0);
  // While the maker runs, another process uses the area.
  ASSERT_EQ(db->Run("Insert report column(<>vArea;1;[Person]name)\rvCount:=Count report columns(<>vArea)"), 0);
  EXPECT_EQ(db->Number("vCount"), 1);
  ASSERT_EQ(db->Run("<>vStop:=True"), 0);
  RunUntilEnded();
  EXPECT_EQ(CQR_BuilderPlugin::FindReportArea(reference), nullptr);
  EXPECT_EQ(db->Run("vCount:=Count report columns(<>vArea)"), 9850);
}

// A run that waits for the print session another process holds lets that process run: the
// report it runs can then be neither deleted nor changed, and the run prints it as it was.
TEST_F(QuickReportProcesses, AReportWaitingForThePrintSessionIsNeitherDeletedNorChanged) {
  const std::string pdf = (std::filesystem::path(db->Folder()) / "waited.pdf").string();
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("<>vPdf:=vPdf\rFor ($i;1;3)\r  Create record([Person])\r  [Person]name:=\"Waiter\"+String($i)\r"
                    "  [Person]age:=40+$i\r  Save record([Person])\rEnd for\r<>vDone:=0\r"
                    "<>vArea:=Create report area\rSet report table(<>vArea;1)\r"
                    "Insert report column(<>vArea;1;[Person]name)\rInsert report column(<>vArea;2;[Person]age)\r"
                    "Set report destination(<>vArea;1;\"*\")\rvArea:=<>vArea\r<>vReady:=False\r<>vGo:=False\r"
                    "<>vHeld:=0\r<>vRelease:=False"),
            0);
  CQR_BuilderPlugin* area = CQR_BuilderPlugin::FindReportArea(sLONG(db->Number("vArea")));
  ASSERT_NE(area, nullptr);
  // The runner sets its own printing first: that is refused while another process holds a job.
  ASSERT_EQ(db->Run("vP:=New process(\"RunsTheReport\";0;\"runner\")"), 0);
  const auto roundsUntil = [](const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until) DatabaseCommandRunner::IdleRound();
    return done();
  };
  const auto global = [&](const char* name) {
    EXPECT_EQ(db->Run(std::string("vRead:=Num(<>") + name + ")"), 0);
    return db->Number("vRead");
  };
  ASSERT_TRUE(roundsUntil([&] { return global("vReady") != 0; }));
  ASSERT_EQ(db->Run("vP:=New process(\"HoldsPrinting\";0;\"holder\")"), 0);
  ASSERT_TRUE(roundsUntil([&] { return global("vHeld") != 0; }));
  ASSERT_EQ(global("vHeld"), 1);
  ASSERT_EQ(db->Run("<>vGo:=True"), 0);
  ASSERT_TRUE(roundsUntil([&] { return area->GetDocument().IsRunning(); }));
  for (int i = 0; i < 20; ++i) SchedulerRound(false, true);
  ASSERT_TRUE(area->GetDocument().IsRunning());  // still waiting for the session held here
  EXPECT_EQ(db->Run("Delete report area(<>vArea)"), 9851);
  EXPECT_EQ(db->Run("Set cross data 3(<>vArea;\"age\")"), 9851);
  EXPECT_EQ(db->Run("Insert report column(<>vArea;3;[Person]city)"), 9851);
  ASSERT_EQ(CQR_BuilderPlugin::FindReportArea(sLONG(db->Number("vArea"))), area);
  ASSERT_EQ(db->Run("<>vRelease:=True"), 0);
  RunUntilEnded();
  ASSERT_FALSE(area->GetDocument().IsRunning());
  ASSERT_EQ(db->Run("vDone:=<>vDone"), 0);
  EXPECT_EQ(db->Number("vDone"), 2);
  EXPECT_EQ(area->GetDocument().GetColumns().size(), 2u);
  const std::string text = PdfTextOutput(pdf, "-raw");
  if (text.empty()) GTEST_SKIP() << "pdftotext cannot read " << pdf;
  for (const char* shown : {"Waiter1", "Waiter3", "43"}) EXPECT_NE(text.find(shown), std::string::npos) << text;
  EXPECT_EQ(db->Run("Delete report area(<>vArea)"), 0);
}

// A text file: tabs and CR LF, UTF-8 after its mark in a Unicode database; the delimiters and
// line breaks inside a cell become blanks, so that a CSV reader finds the cells again.
TEST_F(QuickReportCommands, TheTextFileHasTabsAndCrLfAndReadsBackAsItsCells) {
  QrcPeople(*db, {{"A", 1, "x"}, {"B", 2, "y"}});
  const std::string path = (folder / "cells.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("First record([Person])\r[Person]name:=\"Zo\"+Character(235)+Character(9)+\"1\"+Character(13)+Character(10)+\"2\"\r"
                    "Save record([Person])\rAll records([Person])\r"
                    "Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Set report destination(vArea;2;vPath)\rRun report(vArea)"),
            0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "name\tage\r\nZo\xC3\xAB 1  2\t1\r\nB\t2\r\n");
  const std::string cells = RunCommandOutput(
      "python3 -c 'import csv,sys; print(repr(list(csv.reader(open(sys.argv[1], encoding=\"utf-8-sig\", newline=\"\"), "
      "delimiter=\"\\t\"))))' '" + path + "'");
  EXPECT_EQ(cells, "[['name', 'age'], ['Zo\xC3\xAB 1  2', '1'], ['B', '2']]\n");
  // The process's own delimiters: a record delimiter other than CR goes alone.
  ASSERT_EQ(db->Run("FLDdelimit:=44\rRECdelimit:=59\rSet report destination(vArea;2;vPath)\rRun report(vArea)"), 0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "name,age;Zo\xC3\xAB\t1  2,1;B,2;");
  // They stay with the report through a BLOB.
  ASSERT_EQ(db->Run("FLDdelimit:=9\rRECdelimit:=13\rDeclare BLOB(vBlob)\rReport to BLOB(vArea;vBlob)\r"
                    "vSecond:=Create report area\rBLOB to report(vSecond;vBlob)\rRun report(vSecond)"),
            0);
  EXPECT_EQ(QrcRead(path), "\xEF\xBB\xBF" "name,age;Zo\xC3\xAB\t1  2,1;B,2;");
}

// A database outside Unicode mode gets its text file in the legacy set without a mark: a
// character the set lacks is a "?", the others keep their one byte.
TEST_F(QuickReportCommands, ATextFileOutsideUnicodeModeWritesWhatTheSetLacksAsAQuestionMark) {
  QrcPeople(*db, {{"A", 1, "x"}});
  const std::string path = (folder / "legacy.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("First record([Person])\r[Person]name:=\"Zo\"+Character(235)+Character(20013)+\"!\"\r"
                    "Save record([Person])\rAll records([Person])\r"
                    "Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Set report destination(vArea;2;vPath)"),
            0);
  VQzDatabase* database = db->Database();
  database->GetPreferences()->SetBooleanPref("database/misc", "unicode_mode", false);
  database->OnPreferencesChanged(nullptr);
  ASSERT_FALSE(database->GetEffectiveUnicodeMode());
  ASSERT_EQ(db->Run("Run report(vArea)"), 0);
  EXPECT_EQ(QrcRead(path), "name\tage\r\nZo\xEB?!\t1\r\n");
}

// An HTML page from its template: the title row and one row block per line, a column's own
// numbered cell block, the others before the unnumbered one; escaped texts, the charset, the
// alternate colour on odd lines; a marker with a blank is none.
TEST_F(QuickReportCommands, TheHTMLPageFillsItsTemplatesBlocks) {
  QrcPeople(*db, {{"A<b", 1, "x"}, {"B", 2, "y"}});
  ASSERT_EQ(db->Run("First record([Person])\r[Person]city:=\"Zo\"+Character(235)\rSave record([Person])\rAll records([Person])"), 0);
  const std::string page =
      "<html><head><meta charset=\"<!--#QzQRCharSet-->\"><title>R</title></head><body>"
      "<p><!--#QzQRcHeader-->none<!--/#QzQRcHeader--></p><table>"
      "<!--#QzQRHeader--><tr><!--#QzQRCol--><th><!--#QzQRData--></th><!--/#QzQRCol--></tr><!--/#QzQRHeader-->"
      "<!--#QzQRRow--><tr><!--#QzQRCol;2--><td class=\"n\"><!--#QzQRData--></td><!--/#QzQRCol-->"
      "<!--#QzQRCol--><td bgcolor=\"<!--#QzQRBgcolor-->\"><!--#QzQRFace--><!--#QzQRData --><!--#QzQRData--><!--/#QzQRFace-->"
      "</td><!--/#QzQRCol--></tr><!--/#QzQRRow--></table></body></html>";
  db->SetText("vPage", page);
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Insert report column(vArea;3;[Person]city)\rSet report destination(vArea;5;vPage)\r"
                    "Set report text property(vArea;1;-2;9;0x00FF00)\rSet report text property(vArea;1;-2;3;1)\r"
                    "Set report text property(vArea;3;-2;8;0x102030)\r"
                    "Run report(vArea)\rGet report destination(vArea;$kind;vPath)"),
            0);
  auto* html = dynamic_cast<CQR_HTML_Output*>(area->GetDocument().GetOutput());
  ASSERT_NE(html, nullptr);
  const std::string path = db->Text("vPath");
  EXPECT_EQ(QrcRead(path),
            "<html><head><meta charset=\"UTF-8\"><title>R</title></head><body><p></p><table>"
            "<tr><th><p>name</p></th><th><p>age</p></th><th><p>city</p></th></tr>"
            "<tr><td class=\"n\"><p>1</p></td>"
            "<td bgcolor=\"#00ff00\"><B><!--#QzQRData --><p>A&lt;b</p></B></td>"
            "<td bgcolor=\"#102030\"><!--#QzQRData --><p>Zo&#235;</p></td></tr>"
            "<tr><td class=\"n\"><p>2</p></td>"
            "<td bgcolor=\"#ffffff\"><B><!--#QzQRData --><p>B</p></B></td>"
            "<td bgcolor=\"#102030\"><!--#QzQRData --><p>y</p></td></tr>"
            "</table></body></html>");
  int status = -1;
  RunCommandOutput("xmllint --html --noout '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0);
  const std::string cells = RunCommandOutput(
      "python3 -c 'import html.parser,sys\n"
      "class P(html.parser.HTMLParser):\n"
      " cells=[]\n"
      " def handle_data(self, d): self.cells.append(d)\n"
      "p=P(); p.feed(open(sys.argv[1], encoding=\"utf-8\").read()); print(\"|\".join(p.cells))' '" + path + "'");
  EXPECT_EQ(cells, "R|name|age|city|1|A<b|Zo\xC3\xAB|2|B|y\n");
  // The default page when the report has none; the header's texts escaped.
  html->SetTemplate(VString());
  area->GetDocument().GetLayout().header.texts[1] = VString("H<1> page #P");
  ASSERT_EQ(db->Run("Run report(vArea)"), 0);
  const std::string whole = QrcRead(path);
  EXPECT_NE(whole.find("charset=UTF-8"), std::string::npos) << whole;
  // The page's marks are filled as on the first page.
  EXPECT_NE(whole.find("H&lt;1&gt; page 1"), std::string::npos) << whole;
  EXPECT_NE(whole.find("<p>Zo&#235;</p>"), std::string::npos) << whole;
  RunCommandOutput("xmllint --html --noout '" + path + "' 2>&1", &status);
  EXPECT_EQ(status, 0);
}

// Column data that names no field of the table is evaluated for each record: a variable, a
// formula, a field of another table.
TEST_F(QuickReportCommands, VariablesAndFormulasAreEvaluatedForEachRecord) {
  QrcPeople(*db, {{"A", 1, "x"}, {"B", 2, "y"}});
  const std::string path = (folder / "formulas.txt").string();
  db->SetText("vPath", path);
  ASSERT_EQ(db->Run("vBonus:=7\rInsert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;vBonus)\r"
                    "Insert report column(vArea;3;\"[Person]age*10+vBonus\")\rSet report cell(vArea;3;-3;1)\r"
                    "Set report destination(vArea;2;vPath)\rRun report(vArea)\rvOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::string text = QrcRead(path);
  const size_t first = text.find("\r\n");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.substr(first + 2), "A\t7\t17\r\nB\t7\t27\r\n\t\t44\r\n");
}

// The report as SYLK text: the identification, a format record per shown column, its title,
// detail and break level fonts, then per cell its format record and the cell, positions only
// where they change; ";" in a text doubled, a line break as the escape.
TEST_F(QuickReportCommands, TheSylkTextListsFormatsFontsAndCells) {
  QrcPeople(*db, {{"A;B", 1, "x"}, {"C", 2, "y"}});
  ASSERT_EQ(db->Run("First record([Person])\r[Person]city:=\"x\"+Character(13)+\"z\"\rSave record([Person])\rAll records([Person])\r"
                    "Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Insert report column(vArea;3;[Person]city)\rSet report text property(vArea;2;-2;7;3)\r"
                    "Set report text property(vArea;1;-1;3;1)\rSet report text property(vArea;1;-1;4;1)"),
            0);
  VString target;
  area->GetDocument().SetOutput(std::make_unique<CQR_TessaraOutput>(&area->GetDocument(), &target));
  area->GetDocument().GetColumns()[1].format = VString("###");
  ASSERT_EQ(db->Run("Run report(vArea)"), 0);
  std::string sylk = target.ToUTF8();
  for (char& c : sylk)
    if (c == '\r') c = '|';
  EXPECT_EQ(sylk,
            "ID;PQZREPORT;N;E|P;P|P;P###|P;P|"
            "P;FSegoe UI;M240;SBI|P;FSegoe UI;M240;|P;FSegoe UI;M240;|"
            "P;FSegoe UI;M240;|P;FSegoe UI;M240;|P;FSegoe UI;M240;|"
            "P;FSegoe UI;M240;|P;FSegoe UI;M240;|P;FSegoe UI;M240;|"
            "F;X1;Y1;SM1L;|C;K\"name\"|F;X2;SM4L;|C;K\"age\"|F;X3;SM7L;|C;K\"city\"|"
            "F;X1;Y2;P1;SM2L;|C;K\"A;;B\"|F;X2;P2;SM5R;|C;K\"1\"|F;X3;P3;SM8L;|C;K\"x\x1B :z\"|"
            "F;X1;Y3;P1;SM2L;|C;K\"C\"|F;X2;P2;SM5R;|C;K\"2\"|F;X3;P3;SM8L;|C;K\"y\"|E|");
}

// A cross table as SYLK text: the cross columns' headers and the total's title on the first
// row, a row per row value with its cells and its total, the column totals and the grand total
// last; a cell without values is empty.
TEST_F(QuickReportCommands, ACrossTablesSylkTextHasItsCellsAndTotals) {
  QrcPeople(*db, {{"A", 1, "x"}, {"B", 2, "y"}, {"A", 3, "y"}});
  ASSERT_EQ(db->Run("Set report kind(vArea;2)\rSet cross data 1(vArea;[Person]name)\r"
                    "Set cross data 2(vArea;[Person]city)\rSet cross data 3(vArea;[Person]age)\r"
                    "Set report cell(vArea;2;2;1)\rSet report cell(vArea;3;2;1)\rSet report cell(vArea;2;3;1)\r"
                    "Set report cell(vArea;3;1;\"Total\")"),
            0);
  VString target;
  area->GetDocument().SetOutput(std::make_unique<CQR_TessaraOutput>(&area->GetDocument(), &target));
  ASSERT_EQ(db->Run("Run report(vArea)"), 0);
  std::string sylk = target.ToUTF8();
  for (char& c : sylk)
    if (c == '\r') c = '|';
  // Three formats and fifteen fonts (title, detail and three levels of each column) come first.
  ASSERT_EQ(sylk.rfind("ID;PQZREPORT;N;E|P;P|P;P|P;P|P;F", 0), 0u) << sylk;
  const size_t cells = sylk.find("F;X1;Y1;");
  ASSERT_NE(cells, std::string::npos) << sylk;
  EXPECT_EQ(std::count(sylk.begin(), sylk.begin() + std::ptrdiff_t(cells), 'F'), 15) << sylk;
  EXPECT_EQ(sylk.substr(cells),
            "F;X1;Y1;SM1L;|C;K\"\"|F;X2;SM6L;|C;K\"A\"|F;X3;SM6L;|C;K\"B\"|F;X4;SM11L;|C;K\"Total\"|"
            "F;X1;Y2;P1;SM2L;|C;K\"x\"|F;X2;P2;SM7L;|C;K\"1\"|F;X3;P2;SM7L;|C;K\"\"|F;X4;P3;SM12L;|C;K\"1\"|"
            "F;X1;Y3;P1;SM2L;|C;K\"y\"|F;X2;P2;SM7L;|C;K\"3\"|F;X3;P2;SM7L;|C;K\"2\"|F;X4;P3;SM12L;|C;K\"5\"|"
            "F;X1;Y4;P1;SM2L;|C;K\"\"|F;X2;P2;SM7L;|C;K\"4\"|F;X3;P2;SM7L;|C;K\"2\"|F;X4;P3;SM12L;|C;K\"6\"|E|");
}

// With the viewer's plug-in loaded, the report goes to a window of the viewer's area, and the
// plug-in is handed the whole text under its selector; once the plug-in is gone the destination
// is refused and a run drops the text.
TEST_F(QuickReportCommands, TheViewerPluginIsHandedTheWholeSylkText) {
  StReportViewerPlugin viewer(folder / "viewer.log");
  ASSERT_TRUE(viewer.loaded);
  ASSERT_TRUE(IsReportViewerAvailable());
  QrcPeople(*db, {{"A;B", 1, "x"}, {"C", 2, "y"}, {"D", 3, "z"}});
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Person]name)\rInsert report column(vArea;2;[Person]age)\r"
                    "Set report destination(vArea;3)\rvKind:=Report menu item state(vArea;2503)\r"
                    "Get report destination(vArea;vDestination)\rSet report destination(vArea;1)\r"
                    "Run report menu command(vArea;2503)\rGet report destination(vArea;vChosen)\rRun report(vArea)"),
            0);
  EXPECT_EQ(db->Number("vKind"), 1);
  EXPECT_EQ(db->Number("vDestination"), 3);
  EXPECT_EQ(db->Number("vChosen"), 3) << "the editor's menu item chooses the viewer too";
  const auto* output = dynamic_cast<const CQR_TessaraOutput*>(area->GetDocument().GetOutput());
  ASSERT_NE(output, nullptr);
  const std::string sylk = output->GetText().ToUTF8();
  ASSERT_EQ(sylk.rfind("ID;PQZREPORT;N;E\r", 0), 0u);
  EXPECT_NE(sylk.find("C;K\"A;;B\"\r"), std::string::npos);
  EXPECT_EQ(sylk.substr(sylk.size() - 2), "E\r");
  // The plug-in's log: its selector, its area and every byte of the text.
  const std::string calls = viewer.Calls();
  EXPECT_NE(calls.find("Tessara 2000\n"), std::string::npos) << calls;
  // The area handed the text is the one the plug-in made (its numbers count on within a load).
  long made = -1, handed = -2, bytes = -1;
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);) {
    long number = 0, size = 0;
    if (std::sscanf(line.c_str(), "Tessara area %ld text %ld bytes", &number, &size) == 2) handed = number, bytes = size;
    else if (std::sscanf(line.c_str(), "Tessara area %ld created", &number) == 1) made = number;
  }
  EXPECT_EQ(handed, made) << calls;
  EXPECT_EQ(bytes, long(sylk.size())) << calls;
  EXPECT_EQ(viewer.Text(), sylk);
  // Its window: the area in front, with the viewer's title and its number (one per window).
  VWindow front = VWindowMgr::Get()->GetFrontWindow();
  ASSERT_FALSE(front.IsNull());
  const std::string title = front.GetTitle().ToUTF8();
  int number = 0;
  EXPECT_EQ(std::sscanf(title.c_str(), "Quick Report %d", &number), 1) << title;
  EXPECT_GE(number, 1);
  EXPECT_NE(front.GetContentView()->FindFrameByName(VString("_Tessara")), nullptr);
  front.Close();

  const std::filesystem::path kept = viewer.log.string() + ".text";
  viewer.Unload();
  std::filesystem::remove(kept);
  EXPECT_FALSE(IsReportViewerAvailable());
  EXPECT_EQ(db->Run("Set report destination(vArea;3)"), 9852);
  // The viewer gone, the run fails, and says so.
  EXPECT_EQ(db->Run("Run report(vArea)"), kPrintWriteError);
  EXPECT_FALSE(std::filesystem::exists(kept));
}

// The red pixels of a printed page (at 36 dots an inch): the bands of rows holding one, and
// how far left and right they reach.
struct QrcRed {
  sLONG bands = -1, left = -1, right = -1, width = 0;
};
QrcRed QrcRedPixels(const std::string& pdf) {
  QrcRed red;
  const std::string ppm = RunCommandOutput("pdftoppm -r 36 -f 1 -l 1 '" + pdf + "' 2>/dev/null");
  int width = 0, height = 0, depth = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &depth, &used) != 3 || width <= 0 || height <= 0)
    return red;
  const size_t start = size_t(used) + 1;
  if (ppm.size() < start + size_t(width) * size_t(height) * 3) return red;
  red.bands = 0;
  red.width = width;
  bool inBand = false;
  for (int y = 0; y < height; ++y) {
    bool any = false;
    for (int x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + (size_t(y) * size_t(width) + size_t(x)) * 3);
      if (p[0] <= 200 || p[1] >= 80 || p[2] >= 80) continue;
      any = true;
      if (red.left < 0 || x < red.left) red.left = x;
      red.right = std::max<sLONG>(red.right, x);
    }
    if (any && !inBand) ++red.bands;
    inBand = any;
  }
  return red;
}

// On paper: the print settings' last page ends the report there, without its final break lines;
// an alternate colour fills the first, third, fifth... line of a page.
TEST_F(QuickReportCommands, APrintedReportStopsAtTheLastPageAndAlternatesItsBackground) {
  std::vector<std::tuple<std::string, int, std::string>> many;
  for (int i = 0; i < 120; ++i) many.emplace_back("N" + std::to_string(i), i, "c");
  QrcPeople(*db, many);
  const std::string pdf = (folder / "range.pdf").string();
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rSet print option(7;1)\rInsert report column(vArea;1;[Person]name)\r"
                    "Set report cell(vArea;1;-3;\"All done\")\rSet report destination(vArea;1;\"*\")\rRun report(vArea)\r"
                    "vOK:=OK\rSet print option(7;0)"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::string info = RunCommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  if (info.empty()) GTEST_SKIP() << "pdfinfo cannot read " << pdf;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  const std::string text = PdfTextOutput(pdf, "-raw");
  EXPECT_NE(text.find("N0"), std::string::npos) << text;
  EXPECT_EQ(text.find("All done"), std::string::npos) << text;
  // Without the range: every page, and the grand total at the end.
  ASSERT_EQ(db->Run("Run report(vArea)"), 0);
  EXPECT_NE(PdfTextOutput(pdf, "-raw").find("All done"), std::string::npos);

  QrcPeople(*db, {{"A", 1, "x"}, {"B", 2, "y"}, {"C", 3, "z"}});
  ASSERT_EQ(db->Run("Set report cell(vArea;1;-3;\"\")\rSet report text property(vArea;1;-2;9;0xFF0000)\rRun report(vArea)"), 0);
  EXPECT_EQ(QrcRedPixels(pdf).bands, 2);  // lines 1 and 3
  ASSERT_EQ(db->Run("Set report text property(vArea;1;-2;9;-1)\rRun report(vArea)"), 0);
  EXPECT_EQ(QrcRedPixels(pdf).bands, 0);
}

// The top of each word pdftotext finds on the first page, in reading order.
std::vector<std::pair<std::string, double>> QrcWordTops(const std::string& pdf) {
  const std::string boxes = PdfTextOutput(pdf, "-bbox -f 1 -l 1");
  std::vector<std::pair<std::string, double>> words;
  for (size_t at = boxes.find("<word "); at != std::string::npos; at = boxes.find("<word ", at + 1)) {
    const size_t top = boxes.find("yMin=\"", at), text = boxes.find('>', at), end = boxes.find("</word>", at);
    if (top == std::string::npos || text == std::string::npos || end == std::string::npos) break;
    words.emplace_back(boxes.substr(text + 1, end - text - 1), std::atof(boxes.c_str() + top + 6));
  }
  return words;
}

// The spacing of a sort level after its break lines: points, a percentage of the break line's
// height when negative (-50 half a line), a new page from 30000 on.
TEST_F(QuickReportCommands, TheBreakSpacingOfALevelMovesWhatFollowsItsBreakLines) {
  QrcPeople(*db, {{"Aa", 1, "x"}, {"Bb", 2, "y"}});
  const std::string pdf = (folder / "spacing.pdf").string();
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rInsert report column(vArea;1;[Person]name)\rInteger array($sorts;1)\r"
                    "$sorts{1}:=1\rSet report sorts(vArea;$sorts)\rSet report cell(vArea;1;1;\"Tt\")\r"
                    "Set report destination(vArea;1;\"*\")"),
            0);
  // The gap between the first break line and the next record, and the height of a line.
  const auto gaps = [&](int spacing) -> std::pair<double, double> {
    EXPECT_EQ(db->Run("Set report sort value(vArea;1;" + std::to_string(spacing) + ")\rRun report(vArea)"), 0);
    double a = -1, t = -1, b = -1;
    for (const auto& [word, top] : QrcWordTops(pdf)) {
      if (word == "Aa") a = top;
      if (word == "Tt" && t < 0) t = top;
      if (word == "Bb") b = top;
    }
    if (a < 0 || t < 0) return {-1, -1};
    return {b < 0 ? -1 : b - t, t - a};
  };
  const auto [plain, line] = gaps(0);
  if (line < 0) GTEST_SKIP() << "pdftotext cannot read " << pdf;
  EXPECT_NEAR(plain, line, 0.5);
  EXPECT_NEAR(gaps(20).first, plain + 20, 0.5);
  EXPECT_NEAR(gaps(-50).first, plain + line / 2, 1);
  // A new page: the next record is not on the first one.
  EXPECT_EQ(gaps(32000).first, -1);
  const std::string info = RunCommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
}

// A printed cell shows the whole of its value: its own lines one below the other, and what is
// wider than the column on the lines below, each line of the next record under them.
TEST_F(QuickReportCommands, APrintedCellShowsEveryLineOfItsText) {
  const struct {
    const char* name;
    std::vector<std::string> words;
  } cases[] = {{"\"Aaa\"+Character(13)+\"Bbb\"+Character(13)+Character(10)+\"Ccc\"", {"Aaa", "Bbb", "Ccc"}},
               {"\"Ddd Eee Fff Ggg Hhh Iii Jjj Kkk\"", {"Ddd", "Eee", "Fff", "Ggg", "Hhh", "Iii", "Jjj", "Kkk"}}};
  const std::string pdf = (folder / "lines.pdf").string();
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rInsert report column(vArea;1;[Person]name)\r"
                    "Insert report column(vArea;2;[Person]age)\rSet report column(vArea;1;\"Name\";\"\";0;60;0;\"\")\r"
                    "Set report destination(vArea;1;\"*\")"),
            0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(db->Run(std::string("All records([Person])\rDelete selection([Person])\rCreate record([Person])\r"
                                  "[Person]name:=") + c.name + "\r[Person]age:=1\rSave record([Person])\r"
                                  "Create record([Person])\r[Person]name:=\"Zzz\"\r[Person]age:=2\rSave record([Person])\r"
                                  "All records([Person])\rOrder by([Person];[Person]age;>)\rRun report(vArea)\rvOK:=OK"),
              0);
    EXPECT_EQ(db->Number("vOK"), 1);
    std::vector<std::pair<std::string, double>> tops = QrcWordTops(pdf);
    if (tops.empty()) GTEST_SKIP() << "pdftotext cannot read " << pdf;
    double last = -1, next = -1;
    size_t lines = 0;
    for (const std::string& word : c.words) {
      const auto at = std::find_if(tops.begin(), tops.end(), [&](const auto& t) { return t.first == word; });
      ASSERT_NE(at, tops.end()) << word << "\n" << PdfTextOutput(pdf, "-raw");
      EXPECT_GE(at->second, last) << word;
      if (at->second > last + 1) ++lines;
      last = std::max(last, at->second);
    }
    EXPECT_GE(lines, 3u);  // not on one line cut at the column's edge
    for (const auto& [word, top] : tops)
      if (word == "Zzz") next = top;
    EXPECT_GT(next, last + 5);
  }
}

// What a cut at a cell's edge leaves of nothing is no line: a text whose every character is wider
// than its column ends its row right under its last character.
TEST_F(QuickReportCommands, ACellCutAtItsEdgeEndsUnderItsLastLine) {
  const std::string pdf = (folder / "edge.pdf").string();
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rInsert report column(vArea;1;[Person]name)\r"
                    "Insert report column(vArea;2;[Person]age)\rSet report column(vArea;1;\"Name\";\"\";0;8;0;\"\")\r"
                    "Set report destination(vArea;1;\"*\")\rAll records([Person])\rDelete selection([Person])\r"
                    "Create record([Person])\r[Person]name:=\"MMM\"\r[Person]age:=1\rSave record([Person])\r"
                    "Create record([Person])\r[Person]name:=\"M\"\r[Person]age:=2\rSave record([Person])\r"
                    "All records([Person])\rOrder by([Person];[Person]age;>)\rRun report(vArea)\rvOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::vector<std::pair<std::string, double>> tops = QrcWordTops(pdf);
  if (tops.empty()) GTEST_SKIP() << "pdftotext cannot read " << pdf;
  std::vector<double> letters;
  double first = -1, second = -1;
  for (const auto& [word, top] : tops) {  // the last letter and the age beside it may read as one word
    if (word.front() == 'M') letters.push_back(top);
    if (word.back() == '1' && first < 0) first = top;
    if (word.back() == '2' && second < 0) second = top;
  }
  ASSERT_EQ(letters.size(), 4u) << PdfTextOutput(pdf, "-raw");
  ASSERT_GT(second, first);
  const double line = letters[1] - letters[0];
  EXPECT_NEAR(second - first, 3 * line, 1);  // an empty fourth line made it four
}

// The words of every page of a printed document: the page, the word and its top and bottom.
struct QrcPlacedWord {
  int page;
  std::string text;
  double top, bottom;
};
std::vector<QrcPlacedWord> QrcAllWords(const std::string& pdf) {
  const std::string boxes = PdfTextOutput(pdf, "-bbox");
  std::vector<QrcPlacedWord> words;
  int page = 0;
  for (size_t at = boxes.find('<'); at != std::string::npos; at = boxes.find('<', at + 1)) {
    if (boxes.compare(at, 6, "<page ") == 0) ++page;
    if (boxes.compare(at, 6, "<word ") != 0) continue;
    const size_t top = boxes.find("yMin=\"", at), bottom = boxes.find("yMax=\"", at), text = boxes.find('>', at),
                 end = boxes.find("</word>", at);
    if (top == std::string::npos || bottom == std::string::npos || text == std::string::npos || end == std::string::npos)
      break;
    words.push_back({page, boxes.substr(text + 1, end - text - 1), std::atof(boxes.c_str() + top + 6),
                     std::atof(boxes.c_str() + bottom + 6)});
  }
  return words;
}

// A row taller than a page goes on over the next pages, above each page's footer: none of its
// lines is lost, whether it is the first row of the report or one that starts a new page.
TEST_F(QuickReportCommands, ARowTallerThanAPageGoesOnOverTheNextPages) {
  QrcPeople(*db, {{"Aaa", 1, "x"}, {"Zzz", 2, "y"}});
  const std::string pdf = (folder / "tall.pdf").string();
  db->SetText("vPdf", pdf);
  constexpr int kLines = 150;
  ASSERT_EQ(db->Run("vTall:=\"\"\rFor ($i;1;" + std::to_string(kLines) + ")\r  vTall:=vTall+\"W\"+String($i)+Character(13)\r"
                    "End for\rSet print option(9;2;vPdf)\rInsert report column(vArea;1;[Person]name)\r"
                    "Insert report column(vArea;2;\"vTall\")\rSet report header(vArea;2;\"Foot\";\"\";\"\";20)\r"
                    "Set report destination(vArea;1;\"*\")\rRun report(vArea)\rvOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::vector<QrcPlacedWord> words = QrcAllWords(pdf);
  if (words.empty()) GTEST_SKIP() << "pdftotext cannot read " << pdf;
  std::map<int, double> footers;  // the footer's top on each page
  for (const QrcPlacedWord& word : words)
    if (word.text == "Foot") footers[word.page] = word.top;
  std::map<std::string, int> seen;
  int lastPage = 0;
  for (const QrcPlacedWord& word : words) {
    lastPage = std::max(lastPage, word.page);
    if (word.text.size() < 2 || word.text[0] != 'W') continue;
    ++seen[word.text];
    ASSERT_TRUE(footers.count(word.page)) << word.page;
    EXPECT_LE(word.bottom, footers[word.page]) << word.text << " over the footer of page " << word.page;
  }
  for (int i = 1; i <= kLines; ++i) EXPECT_EQ(seen["W" + std::to_string(i)], 2) << "W" << i;
  EXPECT_GE(lastPage, 4);
  EXPECT_EQ(int(footers.size()), lastPage);  // every page has its footer
  const auto zzz = std::find_if(words.begin(), words.end(), [](const QrcPlacedWord& w) { return w.text == "Zzz"; });
  ASSERT_NE(zzz, words.end());
  EXPECT_GT(zzz->page, 1);
}

// A sort column without its repeated values shows its value again on the first line of every
// page, and on no other line of its group.
TEST_F(QuickReportCommands, ARepeatedValueIsPrintedAgainAtTheTopOfAPage) {
  std::vector<std::tuple<std::string, int, std::string>> many;
  for (int i = 0; i < 120; ++i) many.emplace_back("N" + std::to_string(i), i, "Town");
  QrcPeople(*db, many);
  const std::string pdf = (folder / "repeated.pdf").string();
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rInsert report column(vArea;1;[Person]city)\r"
                    "Insert report column(vArea;2;[Person]age)\rSet report column(vArea;1;\"Where\";[Person]city;0;0;0;\"\")\r"
                    "Integer array($c;2)\r$c{1}:=1\r$c{2}:=2\rSet report sorts(vArea;$c)\r"
                    "Set report destination(vArea;1;\"*\")\rRun report(vArea)\rvOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  const std::vector<QrcPlacedWord> words = QrcAllWords(pdf);
  if (words.empty()) GTEST_SKIP() << "pdftotext cannot read " << pdf;
  std::map<int, std::vector<double>> towns;  // each page's lines with the town
  std::map<int, double> firstAge;            // the top of each page's first line
  for (const QrcPlacedWord& word : words) {
    if (word.text == "Town") towns[word.page].push_back(word.top);
    if (!word.text.empty() && std::isdigit(static_cast<unsigned char>(word.text[0])) && !firstAge.count(word.page))
      firstAge[word.page] = word.top;
  }
  ASSERT_GE(firstAge.size(), 2u);
  for (const auto& [page, top] : firstAge) {
    ASSERT_EQ(towns[page].size(), 1u) << "page " << page;
    EXPECT_NEAR(towns[page].front(), top, 1) << "page " << page;
  }
}

// The page header's picture is printed in the header, where it was placed.
TEST_F(QuickReportCommands, APrintedHeaderShowsItsPictureWhereItWasPlaced) {
  const std::string svg = (folder / "red.svg").string(), pdf = (folder / "picture.pdf").string();
  std::ofstream(svg) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"20\"><rect width=\"60\" "
                        "height=\"20\" fill=\"#ff0000\"/></svg>";
  db->SetText("vSvg", svg);
  db->SetText("vPdf", pdf);
  ASSERT_EQ(db->Run("Set print option(9;2;vPdf)\rRead picture file(vSvg;vMark)\rInsert report column(vArea;1;[Person]name)\r"
                    "Set report header(vArea;1;\"\";\"\";\"\";30;vMark;3)\rSet report destination(vArea;1;\"*\")\rRun report(vArea)"),
            0);
  const QrcRed right = QrcRedPixels(pdf);
  if (right.bands < 0) GTEST_SKIP() << "pdftoppm cannot read " << pdf;
  EXPECT_EQ(right.bands, 1);
  EXPECT_GT(right.left, right.width / 2);
  ASSERT_EQ(db->Run("Set report header(vArea;1;\"\";\"\";\"\";30;vMark;1)\rRun report(vArea)"), 0);
  const QrcRed left = QrcRedPixels(pdf);
  EXPECT_EQ(left.bands, 1);
  EXPECT_LT(left.right, left.width / 2);
}

}  // namespace
