// Printing to the virtual PDF printer: the print record's page setup, the session's owner, the
// selection printed through a list form on pages, labels, the quick report, and the page setup
// and label dialogs answered by the responder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "forms/VFormList.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "database/VDBQzTableProxy.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_Document.h"
#include "reports/CQR_FileOutput.h"
#include "reports/CQR_Printer_Output.h"
#include "reports/PrintPreview.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/fundus/VProgressManager.h"
#include "reports/LabelEditor.h"
#include "reports/LabelPatterns.h"
#include "reports/LabelPrinting.h"
#include "runtime/ColorCodes.h"
#include "reports/labels/LabelDocument.h"
#include "reports/labels/LabelDocumentFile.h"
#include "reports/PrintFormRecords.h"
#include "reports/PrintLabels.h"
#include "reports/tests/PdfTextOutput.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "platform/fenestra/VScrap.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "reports/labels/LabelEditing.h"
#include "reports/ReportDialogs.h"
#include "reports/VPrintingAccumulateContext.h"
#include "reports/VQzPrintManager.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"

using namespace nexa;

namespace {

const char* kStructure = R"(<base name="Printing" uuid="5A1E0C0DE0000000000000000000F1F6">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/>
    <field name="note" type="2"/></table>
</base>)";
// Rows of 20 under a header of 20, a footer of 20.
const char* kPersonList = R"j({"name": "List", "width": 240,
  "bands": {"header": 20, "detail": 40, "break": 40, "footer": 60},
  "pages": [{"objects": [
    {"class": "text", "name": "tTitle", "rect": [2, 5, 18, 200], "text": "People"},
    {"class": "field", "name": "fName", "rect": [22, 5, 38, 150], "field": "name"},
    {"class": "field", "name": "fAge", "rect": [22, 160, 38, 230], "field": "age"}]}]})j";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// People in teams: each person's team is loaded with the person.
const char* kTeamStructure = R"(<base name="Teams" uuid="5A1E0C0DE0000000000000000000F1F7">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/>
    <field name="note" type="2"/><field name="team" type="4"/></table>
  <table name="Team"><field name="id" type="4"/><field name="title" type="10" limiting_length="40"/></table>
  <relation name_Nto1="team" name_1toN="people" auto_load_Nto1="true">
    <related_field kind="source"><field_ref name="team"><table_ref name="Person"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Team"/></field_ref></related_field>
  </relation>
</base>)";

class Printing : public FormSessionTest {
 protected:
  virtual const char* Structure() const { return kStructure; }
  // The label editor's next dialog adds a static text element of that text.
  void PushTextElement(const char* text) {
    QzDialogAnswer add;
    add.hit = "b_CopyText";
    add.values = {{"v_Static_Text", VString(text)}};
    db->Responder().Push(add);
  }
  void SetUp() override {
    OpenSession(Structure(), {{"tables/Person/forms/List.json", kPersonList},
                             // What a label layout runs: each run marks the name once more.
                             {"methods/MarkLabel.txt", "[Person]name:=[Person]name+\"!\""}});
    present = false;  // the dialogs ask the responder
    folder = std::filesystem::path(db->Folder()) / "printed";
    std::filesystem::create_directories(folder);
    manager = VQzPrintManager::Get();
    manager->SetDestinationPath(std::string());
    WritePageSetup(VQzPrintManager::GetPrintRecord(), QzPageSetup());
    person = db->Table(db->TableNumber("Person"));
  }
  void TearDown() override {
    manager->AbortPrinting();
    manager->SetDestinationPath(std::string());
    CloseSession();
  }
  void AddPeople(int count) {
    ASSERT_EQ(db->Run("For ($i;1;" + std::to_string(count) +
                      ")\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r  [Person]age:=$i\r"
                      "  Save record([Person])\rEnd for\rAll records([Person])"),
              0);
  }
  VRefPtr<VCurrentForm> ListForm() {
    VDBQzTableProxy* proxy = person->GetTableProxy();
    auto form = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(proxy));
    sLONG key = 0;
    VString name;
    proxy->GetFormList()->GetFormAt(1, &key, &name);
    form->SetForm(key, name);
    return form;
  }
  std::string Destination(const char* name) {
    const std::string path = (folder / name).string();
    manager->SetDestinationPath(path);
    return path;
  }

  std::filesystem::path folder;
  VQzPrintManager* manager = nullptr;
  VDBTableContext* person = nullptr;
};

}  // namespace

TEST(PrintRecord, ThePageSetupIsKeptInTheRecordAndTurnsItsRectangles) {
  vuzorere::Handle record = vuzorere::NewHandleClear(kPrintRecordSize);
  WritePageSetup(record, QzPageSetup());
  QzPageSetup setup = ReadPageSetup(record);
  EXPECT_EQ(setup.paperWidth, 595);
  EXPECT_EQ(setup.paperHeight, 842);
  EXPECT_FALSE(setup.landscape);
  setup = {612, 792, true, 50};
  WritePageSetup(record, setup);
  const QzPageSetup back = ReadPageSetup(record);
  EXPECT_EQ(back.paperWidth, 612);
  EXPECT_EQ(back.paperHeight, 792);
  EXPECT_TRUE(back.landscape);
  EXPECT_EQ(back.scale, 50);
  // Landscape: the paper is wider than high; the page lies 18 points inside it.
  struct Case {
    sWORD margins[4];
    sWORD expected[4];
  } cases[] = {{{-1, -1, -1, -1}, {18, 18, 594, 774}},
               {{10, 20, 30, 40}, {10, 20, 582, 752}},
               {{-1, 20, -1, 40}, {18, 20, 594, 752}}};
  for (const Case& c : cases) {
    sWORD rect[4];
    GetPrintablePageRect(rect, record, c.margins);
    for (int side = 0; side < 4; ++side) EXPECT_EQ(rect[side], c.expected[side]) << side;
  }
  setup.scale = 1000;  // out of range: kept within 10..400
  WritePageSetup(record, setup);
  EXPECT_EQ(ReadPageSetup(record).scale, 400);
  vuzorere::DisposeHandle(record);
}

TEST(PrintRecord, RecordsPerPageLeavesRoomForTheBands) {
  struct Case {
    sLONG printable, header, detail, below, expected;
  } cases[] = {{806, 20, 40, 20, 38}, {100, 20, 40, 20, 3}, {30, 20, 40, 20, 1}, {50, 0, 0, 0, 50}};
  for (const Case& c : cases)
    EXPECT_EQ(RecordsPerPage(c.printable, c.header, c.detail, c.below), c.expected) << c.printable;
}

TEST_F(Printing, TheSessionIsReservedThenOwnedAndFreedAndAnAbortWritesNothing) {
  const std::string path = Destination("aborted.pdf");
  EXPECT_EQ(manager->GetOwner(), 0);
  manager->EndPage();  // no page open: nothing
  manager->OpenPrinting();
  EXPECT_LT(manager->GetOwner(), 0);
  EXPECT_TRUE(manager->IsOwnedByCurrentProcess());
  ASSERT_TRUE(manager->BeginPage());
  EXPECT_GT(manager->GetOwner(), 0);
  EXPECT_TRUE(manager->IsPageOpen());
  auto gc = VRefPtr<VGraphicContext>::Adopt(manager->RetainGraphicContext());
  EXPECT_NE(gc, nullptr);
  gc = nullptr;
  manager->AbortPrinting();
  EXPECT_EQ(manager->GetOwner(), 0);
  EXPECT_FALSE(manager->IsPrintDocumentOpen());
  EXPECT_FALSE(std::filesystem::exists(path));
  // Another process holds the session: the main task does not take it.
  manager->SetOwner(-5);
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
  manager->ClosePrinting();
  EXPECT_EQ(manager->GetOwner(), -5);
  manager->SetOwner(0);
}

// A toolbox document's name never climbs out of the documents folder, and the program's pending
// document name stays the program's.
TEST_F(Printing, AToolboxDocumentPathIsItsOwn) {
  const std::string docs = (folder / "toolbox").string();
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  manager->SetDocumentName(VString("Pending"));
  const struct {
    const char* name;
    std::string path;
  } cases[] = {{"../../up", docs + "/up.pdf"}, {"a/../b.pdf", docs + "/a_b.pdf"}, {"", docs + "/Document.pdf"}};
  for (const auto& c : cases) EXPECT_EQ(VQzPrintManager::ChooseToolboxDocumentPath(c.name), c.path) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(docs));
  EXPECT_EQ(manager->ChooseDocumentPath(), docs + "/Pending.pdf");
  unsetenv("XDG_DOCUMENTS_DIR");
}

TEST_F(Printing, TheNameOptionWinsAndTheOneShotNameServesOneDocument) {
  const std::string docs = (folder / "docs").string();
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  auto print = [&] {
    manager->OpenPrinting();
    EXPECT_TRUE(manager->BeginPage());
    manager->EndPage();
    manager->ClosePrintDocument();
    manager->ClosePrinting();
    return manager->GetLastDocumentPath();
  };
  manager->SetDocumentName(VString("a/../Invoices"));  // a name stays inside the folder
  EXPECT_EQ(print(), docs + "/a_.._Invoices.pdf");
  EXPECT_EQ(print(), docs + "/Document.pdf");  // the one-shot name is gone
  manager->SetDocumentName(VString("Once"));
  manager->SetDocumentNameOption(VString("Always.pdf"));
  EXPECT_EQ(print(), docs + "/Always.pdf");
  EXPECT_EQ(print(), docs + "/Always.pdf");  // the name asked for, as asked
  manager->SetDocumentNameOption(VString());
  // "Once" went with the first document; a name of the system's own replaces no earlier print.
  EXPECT_EQ(print(), docs + "/Document 2.pdf");
  manager->SetDocumentName(VString("List"));
  EXPECT_EQ(print(), docs + "/List.pdf");
  manager->SetDocumentName(VString("List"));
  EXPECT_EQ(print(), docs + "/List 2.pdf");
  manager->SetDocumentName(VString("List"));
  EXPECT_EQ(print(), docs + "/List 3.pdf");
  unsetenv("XDG_DOCUMENTS_DIR");
}

TEST_F(Printing, AnOwnerThatEndedDoesNotKeepTheSession) {
  manager->SetOwner(77);  // no such process
  ASSERT_TRUE(manager->BeginPage());
  EXPECT_TRUE(manager->IsOwnedByCurrentProcess());
  manager->AbortPrinting();
  EXPECT_EQ(manager->GetOwner(), 0);
}

TEST_F(Printing, TheSelectionPrintsThroughItsListFormOnAsManyPagesAsItNeeds) {
  AddPeople(45);
  const std::string path = Destination("people.pdf");
  ASSERT_TRUE(person->GotoSelectedRecord(3, 0));
  VString error;
  ASSERT_TRUE(PrintFormRecords(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), person,
                               *ListForm(), &error))
      << error.ToUTF8();
  // A4 portrait: 806 points printable, 38 rows of 20 a page.
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  EXPECT_EQ(ReadFile(path).compare(0, 5, "%PDF-"), 0);
  EXPECT_EQ(manager->GetOwner(), 0);
  EXPECT_EQ(person->GetSelectedRecordIndex(), 3);  // the current record stays
  // Landscape at half size: 558 / 0.5 = 1116 points, 53 rows: one page.
  WritePageSetup(VQzPrintManager::GetPrintRecord(), {595, 842, true, 50});
  ASSERT_TRUE(PrintFormRecords(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), person,
                               *ListForm(), &error));
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
}

TEST_F(Printing, AnEmptySelectionPrintsOnePageOfItsBands) {
  const std::string path = Destination("nobody.pdf");
  VString error;
  ASSERT_TRUE(PrintFormRecords(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), person,
                               *ListForm(), &error));
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
}

TEST_F(Printing, AFormThatDoesNotLoadPrintsNothingAndSaysSo) {
  AddPeople(3);
  const std::string path = Destination("none.pdf");
  auto missing = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(person->GetTableProxy()));
  missing->SetForm(9999, VString("Missing"));
  VString error;
  EXPECT_FALSE(PrintFormRecords(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), person,
                                *missing, &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(manager->GetOwner(), 0);
}

TEST_F(Printing, ADocumentThatCannotBeWrittenSaysSoAndTheNextOneIsWritten) {
  AddPeople(2);
  // A file where the folder should be: neither the folder nor the document can be made.
  const std::string blocker = (folder / "blocker").string();
  std::ofstream(blocker) << "x";
  manager->SetDestinationPath(blocker + "/people.pdf");
  VString error;
  EXPECT_FALSE(PrintFormRecords(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), person,
                                *ListForm(), &error));
  // Where and why, for the user mode's alert.
  EXPECT_EQ(error.ToUTF8(), "The document could not be written to " + blocker + "/people.pdf: its folder " + blocker +
                                " is not there");
  EXPECT_EQ(manager->GetOwner(), 0);
  const std::string path = Destination("people.pdf");
  EXPECT_TRUE(PrintFormRecords(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), person,
                               *ListForm(), &error));
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
}

TEST_F(Printing, ThePageSetupDialogChangesTheRecordOnlyWithValidEntries) {
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  QzDialogAnswer answer;
  answer.hit = "bOK";
  answer.values = {{"vPaper", VString("Letter")}, {"vOrientation", VString("2")}, {"vScale", VString("75")}};
  db->Responder().Push(answer);
  EXPECT_TRUE(manager->RunPageSetupDialog(record));
  QzPageSetup setup = ReadPageSetup(record);
  EXPECT_EQ(setup.paperWidth, 612);
  EXPECT_TRUE(setup.landscape);
  EXPECT_EQ(setup.scale, 75);
  ASSERT_FALSE(db->Responder().GetRequests().empty());
  const QzDialogRequest& asked = db->Responder().GetRequests().back();
  EXPECT_EQ(asked.form, "PageSetup");
  EXPECT_EQ(asked.Text("vPaper").ToUTF8(), "A4");
  // Entries that mean nothing keep what was there; a cancel changes nothing.
  answer.values = {{"vPaper", VString("Napkin")}, {"vOrientation", VString("3")}, {"vScale", VString("7x")}};
  db->Responder().Push(answer);
  EXPECT_TRUE(manager->RunPageSetupDialog(record));
  setup = ReadPageSetup(record);
  EXPECT_EQ(setup.paperWidth, 612);
  EXPECT_TRUE(setup.landscape);
  EXPECT_EQ(setup.scale, 75);
  db->Responder().PushHit("bCancel");
  EXPECT_FALSE(manager->RunPageSetupDialog(record));
  EXPECT_EQ(ReadPageSetup(record).scale, 75);
}

TEST_F(Printing, LabelsFillSheetsOfRowsByColumns) {
  AddPeople(10);
  const std::string path = Destination("labels.pdf");
  LabelFieldSheet document{VString("name, age"), 2, 2};
  VString error;
  ASSERT_TRUE(PrintLabelFieldSheet(person, document, &error)) << error.ToUTF8();
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 3);
  // The editor: a field added and the sheet entered become the document; entries off the sheet
  // and fields the table does not have change nothing.
  LabelDocument edited;
  QzDialogAnswer add;
  add.hit = "b_AddField";
  add.values = {{"hl_FilesFields", VString("name")}};
  db->Responder().Push(add);
  QzDialogAnswer answer;
  answer.hit = "b_LabelsPrint";
  answer.values = {{"v_Lab_Down", VString("4")}, {"v_Lab_Accross", VString("1")}};
  db->Responder().Push(answer);
  EXPECT_TRUE(RunLabelEditor(person, edited, &error));
  EXPECT_EQ(edited.rows, 4);
  EXPECT_EQ(edited.columns, 1);
  ASSERT_EQ(edited.GetElementCount(), 1);
  EXPECT_EQ(edited.Element(1).kind, kLabelFieldList);
  EXPECT_EQ(edited.Element(1).text, std::vector<uBYTE>({'[', 'P', 'e', 'r', 's', 'o', 'n', ']', 'n', 'a', 'm', 'e'}));
  const struct {
    const char *field, *rows, *columns;
  } wrong[] = {{"street", "4", "1"}, {"", "0", "1"}, {"", "4", "26"}, {"", "x", "1"}};
  for (const auto& w : wrong) {
    add.values = {{"hl_FilesFields", VString(w.field)}};
    db->Responder().Push(add);
    answer.values = {{"v_Lab_Down", VString(w.rows)}, {"v_Lab_Accross", VString(w.columns)}};
    db->Responder().Push(answer);
    EXPECT_TRUE(RunLabelEditor(person, edited, &error)) << w.field << w.rows;
    EXPECT_EQ(edited.rows, 4);
    EXPECT_EQ(edited.columns, 1);
    EXPECT_EQ(edited.GetElementCount(), 1);
  }
  // Through the editor name, a cancelled editor prints nothing.
  db->Responder().PushHit("bCancel");
  std::filesystem::remove(path);
  EXPECT_FALSE(PrintLabels(person, false, true, VString(kLabelEditorName), &error));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Printing, TheQuickReportWritesItsColumnsAsATextFileOrPrintsThem) {
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"Ada\tL\"\r[Person]age:=36\rSave record([Person])\r"
                    "Create record([Person])\r[Person]name:=\"Bruno\"\r[Person]age:=52\rSave record([Person])\r"
                    "All records([Person])"),
            0);
  CQR_BuilderPlugin report(person, CQR_BuilderPlugin::Options());
  const std::string text = (folder / "out" / "people.txt").string();
  ASSERT_TRUE(report.RunReport(VString("age, name"), CQR_BuilderPlugin::kToTextFile, text)) << report.GetError().ToUTF8();
  EXPECT_EQ(ReadFile(text), "\xEF\xBB\xBF" "age\tname\r\n36\tAda L\r\n52\tBruno\r\n");
  EXPECT_FALSE(report.RunReport(VString("age, street"), CQR_BuilderPlugin::kToTextFile, text));
  EXPECT_EQ(report.GetError().ToUTF8(), "The table has no field \"street\".");
  const std::string pdf = Destination("report.pdf");
  ASSERT_TRUE(report.RunReport(VString("name"), CQR_BuilderPlugin::kToPrinter, std::string()));
  EXPECT_EQ(report.GetOutputPath(), pdf);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
  // The dialog: accepted with the columns and the destination typed.
  QzDialogAnswer answer;
  answer.hit = "bOK";
  answer.values = {{"vColumns", VString("name")}, {"vDestination", VString("2")}, {"vPath", VString(text.c_str())}};
  db->Responder().Push(answer);
  ASSERT_TRUE(report.Run());
  EXPECT_EQ(ReadFile(text), "\xEF\xBB\xBF" "name\r\nAda L\r\nBruno\r\n");
  EXPECT_EQ(db->Responder().GetRequests().back().Text("vColumns").ToUTF8(), "name, age, note");
}

// A preview output that counts how many were made and deleted.
int gPreviewsMade = 0, gPreviewsDeleted = 0;
struct CountedPreview : CQR_PrinterPreviewOutput {
  CountedPreview(CQR_Document* document, sLONG limit) : CQR_PrinterPreviewOutput(document), fLimit(limit) {
    ++gPreviewsMade;
  }
  ~CountedPreview() override { ++gPreviewsDeleted; }
  sLONG GetPageLimit() const override { return fLimit ? fLimit : CQR_PrinterPreviewOutput::GetPageLimit(); }
  sLONG fLimit;
};
struct WatchedDocument : CQR_Document {
  using CQR_Document::CQR_Document;
  bool failToMake = false;
  sLONG pageLimit = 0;
  std::vector<CQR_Output*> made;
  CQR_Output* NewPreviewOutput() override {
    if (failToMake) return nullptr;
    made.push_back(new CountedPreview(this, pageLimit));
    return made.back();
  }
};

// Whether a page holds anything darker than light grey (the report's text) inside the box.
bool HasInk(VDrawSurface* page, sLONG left, sLONG top, sLONG right, sLONG bottom) {
  for (sLONG y = top; y < bottom; ++y)
    for (sLONG x = left; x < right; ++x)
      if (page->GetPixelColor(x, y).GetRed() < 128) return true;
  return false;
}

TEST_F(Printing, AQuickReportPreviewShowsThePagesThePrinterPrintsAndKeepsTheDocumentsOutput) {
  AddPeople(70);
  CQR_BuilderPlugin report(person, CQR_BuilderPlugin::Options());
  ASSERT_TRUE(report.RunReport(VString("name, age"), CQR_BuilderPlugin::kToPrinter, std::string()));
  const sLONG printed = manager->GetLastDocumentPageCount();
  ASSERT_EQ(printed, 2);  // 57 lines a page on A4, the titles included

  const std::string text = (folder / "people.txt").string();
  ASSERT_TRUE(report.SetUpDocument(VString("name, age"), CQR_BuilderPlugin::kToTextFile, text));
  CQR_Document& document = report.GetDocument();
  CQR_Output* chosen = document.GetOutput();
  for (bool flag : {true, false}) {
    document.SetShowPrintDialog(flag);
    ASSERT_TRUE(report.DoCommand(CQR_BuilderPlugin::kPreviewCommand)) << report.GetError().ToUTF8();
    EXPECT_EQ(document.GetOutput(), chosen);
    EXPECT_EQ(document.GetShowPrintDialog(), flag);
  }
  // The preview wrote no file and printed nothing; its pages are those of the printer.
  EXPECT_FALSE(std::filesystem::exists(text));
  const auto& pages = GetLastPrintPreviewPages();
  ASSERT_EQ(sLONG(pages.size()), printed);
  EXPECT_EQ(GetLastPrintPreviewTitle().ToUTF8(), "Person report");
  EXPECT_EQ(pages[0]->GetPixelWidth(), 595);
  EXPECT_EQ(pages[0]->GetPixelHeight(), 842);
  // The title row and lines start at the printable area's corner (18 points); the second page
  // holds the last 14 people under its own titles, and nothing below them.
  EXPECT_TRUE(HasInk(pages[0].Get(), 18, 18, 120, 32));
  EXPECT_TRUE(HasInk(pages[1].Get(), 18, 18, 120, 32));
  EXPECT_TRUE(HasInk(pages[1].Get(), 18, 18 + 14 * 14, 120, 18 + 15 * 14));
  EXPECT_FALSE(HasInk(pages[1].Get(), 0, 18 + 15 * 14, 595, 842));
  // The document's own output still runs as chosen.
  ASSERT_TRUE(report.DoCommand(CQR_BuilderPlugin::kRunCommand));
  EXPECT_EQ(ReadFile(text).substr(0, 19), "\xEF\xBB\xBF" "name\tage\r\nP1\t1\r\n");
  EXPECT_EQ(document.GetRunCount(), 4);
}

TEST_F(Printing, EveryQuickReportPreviewMakesAndDeletesItsOwnOutputEvenWhenItCannotBeMade) {
  AddPeople(3);
  WatchedDocument document(person, nullptr);
  document.GetColumns().push_back(CQR_Column{VString("name"), 1, false});
  const std::string text = (folder / "three.txt").string();
  document.SetOutput(std::make_unique<CQR_FileOutput>(&document, text));
  CQR_Output* chosen = document.GetOutput();
  gPreviewsMade = gPreviewsDeleted = 0;
  document.RunPreview();
  document.RunPreview();
  ASSERT_EQ(document.made.size(), 2u);
  EXPECT_NE(document.made[0], chosen);
  EXPECT_EQ(gPreviewsMade, 2);
  EXPECT_EQ(gPreviewsDeleted, 2);
  EXPECT_EQ(document.GetOutput(), chosen);
  EXPECT_EQ(GetLastPrintPreviewPages().size(), 1u);
  EXPECT_EQ(document.GetRunCount(), 2);

  // Without a preview output the run outputs nothing, and the document is as it was.
  document.failToMake = true;
  document.SetShowPrintDialog(false);
  ShowPrintPreview(VString("none"), {});
  document.RunPreview();
  EXPECT_EQ(document.GetError().ToUTF8(), "The report has no output.");
  EXPECT_EQ(GetLastPrintPreviewTitle().ToUTF8(), "none");
  EXPECT_EQ(document.GetOutput(), chosen);
  EXPECT_FALSE(document.GetShowPrintDialog());
  EXPECT_EQ(document.GetRunCount(), 2);
  EXPECT_FALSE(document.IsRunning());
  EXPECT_FALSE(std::filesystem::exists(text));
  document.Run();
  EXPECT_EQ(ReadFile(text), "\xEF\xBB\xBF" "name\r\nP1\r\nP2\r\nP3\r\n");

  // A preview stops at its last page without an error: what it has is shown.
  AddPeople(60);
  document.failToMake = false;
  document.pageLimit = 1;
  document.RunPreview();
  EXPECT_TRUE(document.GetError().IsEmpty()) << document.GetError().ToUTF8();
  EXPECT_EQ(GetLastPrintPreviewPages().size(), 1u);
  EXPECT_EQ(GetLastPrintPreviewTitle().ToUTF8(), "Person report");
  EXPECT_EQ(document.GetOutput(), chosen);
}

TEST_F(Printing, TheQuickReportDialogsPreviewButtonPreviewsAndTheDialogStays) {
  AddPeople(2);
  CQR_BuilderPlugin report(person, CQR_BuilderPlugin::Options());
  const std::string text = (folder / "two.txt").string();
  QzDialogAnswer preview;
  preview.hit = "bPreview";
  preview.values = {{"vColumns", VString("age")}, {"vDestination", VString("2")}, {"vPath", VString(text.c_str())}};
  db->Responder().Push(preview);
  QzDialogAnswer run = preview;
  run.hit = "bOK";
  run.values[0].second = VString("name");
  db->Responder().Push(run);
  ShowPrintPreview(VString("none"), {});
  ASSERT_TRUE(report.Run()) << report.GetError().ToUTF8();
  EXPECT_EQ(GetLastPrintPreviewPages().size(), 1u);
  EXPECT_EQ(GetLastPrintPreviewTitle().ToUTF8(), "Person report");
  EXPECT_EQ(ReadFile(text), "\xEF\xBB\xBF" "name\r\nP1\r\nP2\r\n");
  // The dialog came back with what was typed before the preview.
  ASSERT_EQ(db->Responder().GetRequests().size(), 2u);
  EXPECT_EQ(db->Responder().GetRequests()[1].Text("vColumns").ToUTF8(), "age");
  // An empty selection has nothing to report.
  ASSERT_EQ(db->Run("Query([Person];[Person]age;>;1000)"), 0);
  EXPECT_FALSE(report.RunReport(VString("name"), CQR_BuilderPlugin::kToTextFile, text));
  EXPECT_EQ(report.GetError().ToUTF8(), "The selection has no records to report on.");
  EXPECT_EQ(ReadFile(text), "\xEF\xBB\xBF" "name\r\nP1\r\nP2\r\n");
}

TEST(PrintDocuments, TheDefaultFolderIsTheUsersDocumentsFolder) {
  const char* saved = std::getenv("XDG_DOCUMENTS_DIR");
  setenv("XDG_DOCUMENTS_DIR", "/tmp/qz-docs", 1);
  EXPECT_EQ(GetUserDocumentsFolder(), "/tmp/qz-docs");
  if (saved)
    setenv("XDG_DOCUMENTS_DIR", saved, 1);
  else
    unsetenv("XDG_DOCUMENTS_DIR");
  VString printer;
  EXPECT_TRUE(GetCurrentPrinterName(printer));
  EXPECT_EQ(printer.ToUTF8(), "PDF");
  EXPECT_FALSE(SetCurrentPrinterName(VString("Laser")));
}

TEST_F(Printing, AccumulationKeepsTotalsPerKindAndSumsPerBreakLevel) {
  auto totals = VRefPtr<VPrintingAccumulateContext>::Adopt(new VPrintingAccumulateContext);
  VDBLanguageContext* language = db->LanguageContext();
  const sLONG table = db->TableNumber("Person");
  const sLONG age = 2, name = 1;
  totals->SetBreakLevels(2, 1);
  EXPECT_TRUE(totals->AreLevelsSet());
  // As the accumulate command declares its items: both lists emptied, then each item added.
  totals->ClearLevelSums();
  totals->ClearTotals();
  totals->AddField(table, age);
  EXPECT_TRUE(totals->IsFirstRecord());
  EXPECT_EQ(totals->GetBreakValues().size(), 3u);
  EXPECT_EQ(totals->GetTotals().size(), 5u);
  EXPECT_EQ(totals->GetLevelSums().size(), 3u);
  // Over nothing: an average is 0, a minimum 1e50.
  auto aggregate = [&](sLONG function, sLONG field) {
    ValueCell cell{};
    cell.type = VT_UNDEFINED;
    const sWORD error = totals->AggregateOfField(language, function, table, field, &cell);
    EXPECT_EQ(error, 0) << function;
    return cell.type == VT_REAL ? cell.u.real : -12345.0;
  };
  EXPECT_EQ(aggregate(2, age), 0);
  EXPECT_EQ(aggregate(4, age), 1e50);
  // A field that is no number: error 28, the result left as it was.
  ValueCell kept{};
  InitValueCell(VT_REAL, 0, &kept);
  kept.u.real = 7;
  EXPECT_EQ(totals->AggregateOfField(language, 1, table, name, &kept), kAccumulateErrNotNumeric);
  EXPECT_EQ(kept.u.real, 7);
  // Two records, -5 and -2: the maximum is the larger of them, not the 0 it starts from.
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]age:=-5\rSave record([Person])\r"
                    "Create record([Person])\r[Person]age:=-2\rSave record([Person])\rAll records([Person])"),
            0);
  totals->SetRecordCount(2);
  for (sLONG index : {0, 1}) {
    ASSERT_TRUE(person->GotoSelectedRecord(index, 0));
    totals->AddRecordToTotals(language);
    totals->AddRecordToLevelSums(language, index == 0 ? 1 : 2);
  }
  EXPECT_EQ(aggregate(3, age), -2);
  EXPECT_EQ(aggregate(4, age), -5);
  EXPECT_EQ(aggregate(1, age), -7);
  EXPECT_EQ(aggregate(2, age), -3.5);
  EXPECT_EQ(totals->GetTotal(language, 1, age, table, nullptr), 29);  // the squares
  // Levels 0 and 1 summed both; level 2 was reset before the second record.
  EXPECT_EQ(totals->GetLevelSum(language, 0, age, table, 0, nullptr), -7);
  EXPECT_EQ(totals->GetLevelSum(language, 0, age, table, 1, nullptr), -7);
  EXPECT_EQ(totals->GetLevelSum(language, 0, age, table, 2, nullptr), -2);
  EXPECT_EQ(totals->GetLevelSum(language, 0, age, table, 21, nullptr), 0);
  EXPECT_EQ(totals->GetLevelSum(language, 0, name, table, 0, nullptr), 0);  // not accumulated
  EXPECT_FALSE(totals->IsFirstRecord());
  // The legacy kinds read the same entries.
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  EXPECT_EQ(totals->ComputeForField(language, 7, table, age, &cell), 0);
  EXPECT_EQ(cell.u.real, 4.5);
  EXPECT_EQ(totals->ComputeForField(language, 9, table, age, &cell), kAccumulateErrBadKind);
  // A time cell takes the figure rounded.
  ValueCell time{};
  InitValueCell(VT_TIME, 0, &time);
  totals->StoreAggregate(2, 7, VT_LONGINT, &time);
  EXPECT_EQ(time.u.time, 4);  // 3.5 rounded away from 0
}

// The page as pdftoppm renders it at 72 dpi (null when it cannot).
static VRefPtr<VDrawSurface> LabelPageRendered(const std::string& pdf, const std::string& prefix) {
  if (std::system(("pdftoppm -r 72 -f 1 -l 1 -png '" + pdf + "' '" + prefix + "'").c_str()) != 0) return nullptr;
  for (const char* suffix : {"-1.png", "-01.png"}) {
    const std::string png = prefix + suffix;
    if (std::filesystem::exists(png))
      return VRefPtr<VDrawSurface>::Adopt(VDrawSurface::ReadPNG(VFilePath(VString(png.c_str()))));
  }
  return nullptr;
}

TEST_F(Printing, LabelsOfADocumentStartAtItsFirstLabelAcrossOrDown) {
  AddPeople(1);
  LabelDocument document;
  document.rows = 3, document.columns = 2, document.firstLabel = 5;
  document.labelWidth = 297, document.labelHeight = 280;
  LabelElement block = LabelDocument::ScratchElement();
  block.kind = kLabelRectangle;
  block.bounds = {20, 20, 260, 277};
  block.fillColor = 1;  // black
  document.AddElement(block);
  struct Case {
    bool down;
    sLONG column, row;
  } cases[] = {{false, 1, 3}, {true, 2, 2}};
  for (const Case& c : cases) {
    document.fillDown = c.down;
    const std::string path = Destination(c.down ? "down.pdf" : "across.pdf");
    VString error;
    ASSERT_TRUE(PrintLabelDocument(person, document, &error)) << error.ToUTF8();
    EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
    VRefPtr<VDrawSurface> page = LabelPageRendered(path, (folder / (c.down ? "down" : "across")).string());
    ASSERT_NE(page, nullptr);
    for (sLONG column = 1; column <= 2; ++column)
      for (sLONG row = 1; row <= 3; ++row) {
        const sLONG x = (column - 1) * 297 + 148, y = (row - 1) * 280 + 140;
        const bool inked = column == c.column && row == c.row;
        EXPECT_EQ(page->GetPixelColor(x, y).GetRed() < 128, inked) << c.down << " " << column << "," << row;
      }
  }
  // Three copies a record from the last cell of a sheet: the sheet ends, a page follows.
  AddPeople(1);
  document.firstLabel = 6;
  document.labelsPerRecord = 3;
  Destination("copies.pdf");
  VString error;
  ASSERT_TRUE(PrintLabelDocument(person, document, &error)) << error.ToUTF8();
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  // The print record's last page ends the run after it.
  vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrLastPage, 1);
  EXPECT_FALSE(PrintLabelDocument(person, document, &error));
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
  vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrLastPage, 0);
}

// A label or form run while a record is being entered prints the saved records and leaves the
// entered one current as it was: new, or changed and not saved. Printing the current record alone
// prints the entered one.
TEST_F(Printing, LabelAndFormRunsKeepTheRecordBeingEntered) {
  AddPeople(3);
  auto* database = reinterpret_cast<VQzDatabase*>(db->Database());
  LabelDocument labels;
  labels.rows = 3, labels.columns = 2, labels.labelWidth = 297, labels.labelHeight = 280;
  FormPrintOptions currentOnly;
  currentOnly.currentRecordOnly = true;
  struct Case {
    const char* name;
    std::function<bool(VString*)> run;
    const char* printed;  // the names in the document, when it is read back
  } cases[] = {
      {"labels", [&](VString* e) { return PrintLabelDocument(person, labels, e); }, nullptr},
      {"records", [&](VString* e) { return PrintFormRecords(database, db->LanguageContext(), person, *ListForm(), e); },
       "P1 P2 P3"},
      {"form labels",
       [&](VString* e) {
         return PrintFormLabels(database, db->LanguageContext(), person, *ListForm(), FormPrintOptions(), 0,
                                VString("Labels"), e);
       },
       nullptr},
      {"current record",
       [&](VString* e) {
         return PrintFormRecords(database, db->LanguageContext(), person, *ListForm(), currentOnly, nullptr, e);
       },
       "Entered"},
  };
  const auto names = [](const std::string& text) {
    std::istringstream words(text);
    std::string word, all;
    while (words >> word)
      if ((word.size() > 1 && word[0] == 'P' && std::isdigit(uint8_t(word[1]))) || word == "Entered")
        all += (all.empty() ? "" : " ") + word;
    return all;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Destination((std::string(c.name) + ".pdf").c_str());
    ASSERT_EQ(db->Run("All records([Person])\rCreate record([Person])\r[Person]name:=\"Entered\""), 0);
    VString error;
    ASSERT_TRUE(c.run(&error)) << error.ToUTF8();
    if (c.printed) {
      EXPECT_EQ(names(PdfTextOutput(path)), c.printed);
    }
    ASSERT_EQ(db->Run("vName:=[Person]name\rvNew:=Num(Is new record([Person]))"), 0);
    EXPECT_EQ(db->Text("vName"), "Entered");
    EXPECT_EQ(db->Number("vNew"), 1);
    ASSERT_EQ(db->Run("Go to selected record([Person];2)\r[Person]name:=\"Changed\""), 0);
    ASSERT_TRUE(c.run(&error)) << error.ToUTF8();
    ASSERT_EQ(db->Run("vName:=[Person]name\rvNew:=Num(Is new record([Person]))\r"
                      "vIndex:=Selected record number([Person])"),
              0);
    EXPECT_EQ(db->Text("vName"), "Changed");
    EXPECT_EQ(db->Number("vNew"), 0);
    EXPECT_EQ(db->Number("vIndex"), 2);
  }
}

class PrintingTeams : public Printing {
 protected:
  const char* Structure() const override { return kTeamStructure; }
};

// Every run walks the selection loading each person's team. Afterwards the person current before
// it is current again as it was, and so is its team: the one it was shown with, changed or not.
// A person open for a change and not changed yet is still writable: the change made after the
// run is stored.
TEST_F(PrintingTeams, EveryRunGivesBackTheRecordAndItsRelatedOneAsTheyWere) {
  ASSERT_EQ(db->Run("Create record([Team])\r[Team]id:=1\r[Team]title:=\"Red\"\rSave record([Team])\r"
                    "Create record([Team])\r[Team]id:=2\r[Team]title:=\"Blue\"\rSave record([Team])\r"
                    "For ($i;1;3)\r  Create record([Person])\r  [Person]name:=\"P\"+String($i)\r"
                    "  [Person]team:=1+Num($i>1)\r  Save record([Person])\rEnd for\rAll records([Person])"),
            0);
  auto* database = reinterpret_cast<VQzDatabase*>(db->Database());
  LabelDocument labels;
  labels.rows = 3, labels.columns = 2, labels.labelWidth = 297, labels.labelHeight = 280;
  const std::string text = (folder / "teams.txt").string();
  struct Case {
    const char* name;
    std::function<bool(VString*)> run;
  } cases[] = {
      {"quick report",
       [&](VString* e) {
         CQR_BuilderPlugin report(person, CQR_BuilderPlugin::Options());
         const bool done = report.RunReport(VString("name"), CQR_BuilderPlugin::kToTextFile, text);
         *e = report.GetError();
         return done;
       }},
      {"labels", [&](VString* e) { return PrintLabelDocument(person, labels, e); }},
      {"records", [&](VString* e) { return PrintFormRecords(database, db->LanguageContext(), person, *ListForm(), e); }},
      {"form labels",
       [&](VString* e) {
         return PrintFormLabels(database, db->LanguageContext(), person, *ListForm(), FormPrintOptions(), 0,
                                VString("Labels"), e);
       }},
  };
  const auto state = [&] {
    EXPECT_EQ(db->Run("vName:=[Person]name+\" \"+[Team]title+\" \"+String(Records in selection([Team]))"), 0);
    return db->Text("vName");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Destination((std::string(c.name) + ".pdf").c_str());
    VString error;
    // P1 of the red team, changed, and its team changed too.
    ASSERT_EQ(db->Run("All records([Person])\rGo to selected record([Person];1)\rRelate one([Person])\r"
                      "[Person]name:=\"Changed\""),
              0);
    ASSERT_EQ(state(), "Changed Red 1");
    ASSERT_EQ(db->Run("[Team]title:=\"Crimson\""), 0);
    ASSERT_TRUE(c.run(&error)) << error.ToUTF8();
    EXPECT_EQ(state(), "Changed Crimson 1");
    // P1 again, unchanged: its team is red, and a change after the run is written.
    ASSERT_EQ(db->Run("Unload record([Team])\rUnload record([Person])\rAll records([Person])\r"
                      "Go to selected record([Person];1)\rRelate one([Person])"),
              0);
    ASSERT_EQ(state(), "P1 Red 1");
    ASSERT_TRUE(c.run(&error)) << error.ToUTF8();
    EXPECT_EQ(state(), "P1 Red 1");
    EXPECT_FALSE(person->IsCurrentRecordReadOnly());
    ASSERT_EQ(db->Run("[Person]age:=41\rSave record([Person])\rUnload record([Person])\r"
                      "Query([Person];[Person]age;=;41)\rvFound:=Records in selection([Person])\r"
                      "[Person]age:=0\rSave record([Person])"),
              0);
    EXPECT_EQ(db->Number("vFound"), 1);
  }
}

// A picture element prints its QuickDraw picture stretched over its bounds.
TEST_F(Printing, APictureElementPrintsItsPictureOverItsBounds) {
  InstallPictureQDBridge();
  AddPeople(1);
  auto black = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(30, 20));
  ASSERT_NE(black, nullptr);
  black->Clear(VColor(0, 0, 0));
  auto data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(black.Get()));
  ASSERT_NE(data, nullptr);
  std::vector<uBYTE> pict;
  VPictureQDBridge bridge;
  ASSERT_TRUE(bridge.CreatePictFromPictureData(*data, nullptr, pict));
  LabelDocument document;
  document.rows = 1, document.columns = 1;
  document.labelWidth = 400, document.labelHeight = 300;
  document.editingArea = {0, 0, 300, 400};
  document.labelFrame = {0, 0, 300, 400};
  ASSERT_TRUE(NewPictureElement(document, pict, 30, 20));
  document.Element(1).bounds = {20, 20, 70, 120};  // stretched to 100 x 50
  const std::string path = Destination("picture.pdf");
  VString error;
  ASSERT_TRUE(PrintLabelDocument(person, document, &error)) << error.ToUTF8();
  VRefPtr<VDrawSurface> page = LabelPageRendered(path, (folder / "picture").string());
  ASSERT_NE(page, nullptr);
  EXPECT_LT(page->GetPixelColor(25, 25).GetRed(), 64);
  EXPECT_LT(page->GetPixelColor(115, 65).GetRed(), 64);
  EXPECT_GT(page->GetPixelColor(125, 45).GetRed(), 192);
  EXPECT_GT(page->GetPixelColor(60, 75).GetRed(), 192);
}

TEST_F(Printing, TheJobDialogSetsThePagesAndCopiesAndThePreviewBox) {
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  QzDialogAnswer answer;
  answer.hit = "bOK";
  answer.values = {{"vFirst", VString("1")}, {"vLast", VString("2")}, {"vCopies", VString("3")},
                   {"ck_Preview", VString("1")}};
  db->Responder().Push(answer);
  ASSERT_TRUE(manager->RunJobDialog(record, true));
  EXPECT_EQ(vuzorere::PrReadWord(record, vuzorere::kPrFirstPage), 1);
  EXPECT_EQ(vuzorere::PrReadWord(record, vuzorere::kPrLastPage), 2);
  EXPECT_EQ(vuzorere::PrReadWord(record, vuzorere::kPrCopies), 3);
  EXPECT_TRUE(manager->CurrentProcessState().fPrintPreviewForJob);
  EXPECT_EQ(db->Responder().GetRequests().back().form, "PrintJob");
  EXPECT_EQ(manager->GetDialogOwner(), 0);
  // Entries that mean nothing keep the record's values; a cancel changes nothing.
  answer.values = {{"vFirst", VString("x")}, {"vLast", VString("-3")}, {"vCopies", VString("1000")}};
  db->Responder().Push(answer);
  ASSERT_TRUE(manager->RunJobDialog(record, false));
  EXPECT_EQ(vuzorere::PrReadWord(record, vuzorere::kPrLastPage), 2);
  EXPECT_EQ(vuzorere::PrReadWord(record, vuzorere::kPrCopies), 3);
  db->Responder().PushHit("bCancel");
  EXPECT_FALSE(manager->RunJobDialog(record, false));
  ReplacePrintRecord(*record, true);  // the job settings back to every page, one copy
  record = VQzPrintManager::GetPrintRecord();
  EXPECT_EQ(vuzorere::PrReadWord(record, vuzorere::kPrLastPage), 0);
  EXPECT_EQ(vuzorere::PrReadWord(record, vuzorere::kPrCopies), 1);
  manager->CurrentProcessState().fPrintPreviewForJob = false;
}

// A thread that is not the GUI thread's sends the dialogs to the main task and waits for their
// answers: nothing is asked until the main task serves its messages. The page setup keeps the
// dialogs' own option (61) and leaves the validation option (1002) off.
TEST_F(Printing, DialogsAskedFromAnotherThreadRunOnTheMainTask) {
  nexa::VTask* main = nexa::VTask::GetMain();
  ASSERT_NE(main, nullptr);
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  QzDialogAnswer answer;
  answer.hit = "bOK";
  answer.values = {{"vFirst", VString("2")}, {"vLast", VString("4")}, {"vCopies", VString("2")}};
  db->Responder().Push(answer);
  answer.values = {{"vPaper", VString("Letter")}, {"vOrientation", VString("1")}, {"vScale", VString("100")}};
  db->Responder().Push(answer);
  const size_t asked = db->Responder().GetRequests().size();
  vuzorere::PrSetLayerOption(1, 61, 7);
  vuzorere::PrSetLayerOption(1, 1002, 5);
  std::atomic<int> answered{0};
  bool job = false, style = false;
  std::thread asking([&] {
    job = VQzPrintManager::RunJobDialogOnMainTask(record);
    answered = 1;
    style = VQzPrintManager::RunStyleDialogOnMainTask(record);
    answered = 2;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(answered.load(), 0);
  EXPECT_EQ(db->Responder().GetRequests().size(), asked);
  for (int i = 0; i < 2000 && answered.load() < 2; ++i) {
    main->ExecuteMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  asking.join();
  EXPECT_TRUE(job);
  EXPECT_TRUE(style);
  ASSERT_EQ(db->Responder().GetRequests().size(), asked + 2);
  EXPECT_EQ(db->Responder().GetRequests()[asked].form, "PrintJob");
  EXPECT_EQ(db->Responder().GetRequests()[asked + 1].form, "PageSetup");
  EXPECT_EQ(vuzorere::PrReadWord(record, vuzorere::kPrLastPage), 4);
  EXPECT_EQ(ReadPageSetup(record).paperWidth, 612);
  EXPECT_EQ(vuzorere::PrGetLayerOption(61), 7);
  EXPECT_EQ(vuzorere::PrGetLayerOption(1002), 0);
  vuzorere::PrSetLayerOption(1, 61, 0);
  // On the GUI thread the dialog runs at once.
  db->Responder().PushHit("bCancel");
  EXPECT_FALSE(VQzPrintManager::RunJobDialogOnMainTask(record));
  EXPECT_EQ(db->Responder().GetRequests().size(), asked + 3);
  ReplacePrintRecord(*record, true);
  QzPageSetup a4;
  WritePageSetup(VQzPrintManager::GetPrintRecord(), a4);
}

TEST_F(Printing, ARecordStoredOutDropsItsSourceAndARecordIsMadeOnlyFromARecordsBytes) {
  auto* database = reinterpret_cast<VQzDatabase*>(db->Database());
  CPseudoResContainer* container = database->GetPseudoResourceManager()->GetMainContainer();
  ASSERT_NE(container, nullptr);
  constexpr OsType kSettings = 0x5053515A;  // 'PSQZ'
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  const auto* start = reinterpret_cast<const uBYTE*>(*record);
  std::vector<uBYTE> bytes(start, start + kPrintRecordSize);
  for (sLONG id : {5, 6})
    ASSERT_EQ(container->WriteResourceData(bytes.data(), sLONG(bytes.size()), kSettings, id, nullptr, nullptr, false), 0);
  std::vector<uBYTE> out(kPrintRecordSize, 0xEE);
  StorePrintRecordAndDropResource(record, out.data(), 5);
  EXPECT_EQ(out, bytes);
  EXPECT_FALSE(container->HasResource(kSettings, 5));
  EXPECT_TRUE(container->HasResource(kSettings, 6));
  StorePrintRecordAndDropResource(record, out.data(), 0);  // no id: nothing dropped
  EXPECT_TRUE(container->HasResource(kSettings, 6));
  vuzorere::Handle slot = vuzorere::NewHandleClear(40);
  std::fill(out.begin(), out.end(), 0);
  StorePrintRecordAndEmptyHandle(record, out.data(), &slot);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(vuzorere::GetHandleSize(slot), 0);
  vuzorere::DisposeHandle(slot);
  vuzorere::Handle none = nullptr;
  StorePrintRecordAndEmptyHandle(record, out.data(), &none);
  EXPECT_EQ(none, nullptr);
  // Stored bytes of another length are no record; nothing beyond them is read.
  std::vector<uBYTE> longer(bytes);
  longer.push_back(0);
  for (sLONG length : {0, 119, 121}) EXPECT_EQ(NewPrintRecordFromBlock(length, longer.data()), nullptr) << length;
  EXPECT_EQ(NewPrintRecordFromBlock(sLONG(kPrintRecordSize), nullptr), nullptr);
  vuzorere::Handle made = NewPrintRecordFromBlock(sLONG(kPrintRecordSize), bytes.data());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(vuzorere::GetHandleSize(made), sLONG(kPrintRecordSize));
  EXPECT_EQ(ReadPageSetup(made).paperWidth, ReadPageSetup(record).paperWidth);
  vuzorere::DisposeHandle(made);
}

TEST_F(Printing, ALabelDocumentFileByItsNamePrintsWhateverTheCaseOfItsExtensionAndOneThatIsNotThereIsAnError) {
  AddPeople(4);
  LabelDocument document;
  document.rows = 2, document.columns = 1;
  document.labelWidth = 400, document.labelHeight = 300;
  LabelElement text = LabelDocument::ScratchElement();
  text.kind = kLabelFieldList;
  text.bounds = {10, 10, 100, 300};
  text.fields.emplace_back(sWORD(db->TableNumber("Person")), sWORD(-1));
  text.fieldCount = 1;
  document.AddElement(text);
  std::vector<uBYTE> bytes;
  ASSERT_EQ(WriteLabelDocumentBytes(document, bytes), 0);
  const auto write = [&](const std::string& name, const std::vector<uBYTE>& content) {
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
  };
  write("Sheet.QLB", bytes);
  // Named without its extension: found with it; two labels a sheet, four people, two pages.
  const std::string path = Destination("sheet.pdf");
  VString error;
  ASSERT_TRUE(PrintLabels(person, true, true, VString((folder / "Sheet").string().c_str()), &error)) << error.ToUTF8();
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  // A truncated document prints nothing, and says why.
  write("Broken.QLB", std::vector<uBYTE>(bytes.begin(), bytes.begin() + 40));
  std::filesystem::remove(path);
  error.Clear();
  EXPECT_FALSE(PrintLabels(person, true, true, VString((folder / "Broken.QLB").string().c_str()), &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(path));
  // Older label settings (big-endian, 986 bytes): one line of the name, three labels a sheet.
  std::vector<uBYTE> old(986, 0);
  old[1] = 1;                   // one line
  old[135] = 3, old[137] = 1;   // three rows, one column
  old[96 + 42 + 1] = 1;         // one field: 1 of the person table
  old[96 + 42 + 3] = 1;
  old[96 + 42 + 23] = uBYTE(db->TableNumber("Person"));
  old[981] = 9, old[985] = 1;   // 9 points, one label a record
  write("Old.QLB", old);
  ASSERT_TRUE(PrintLabels(person, true, true, VString((folder / "Old.QLB").string().c_str()), &error)) << error.ToUTF8();
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  std::filesystem::remove(path);
  // The extension the program adds matches whatever its case: the editor saves "NAME.qlb".
  write("My labels.qlb", bytes);
  error.Clear();
  ASSERT_TRUE(PrintLabels(person, true, true, VString((folder / "My labels").string().c_str()), &error)) << error.ToUTF8();
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  std::filesystem::remove(path);
  // A file that is not there is an error naming it; ":::" opens the label editor (cancelled,
  // nothing printed).
  LabelDocument scratch;
  error.Clear();
  EXPECT_EQ(LoadLabelDocumentForPrinting(VString((folder / "Nowhere").string().c_str()), scratch, nullptr, &error),
            LabelDocumentLoad::kFailed);
  EXPECT_NE(error.ToUTF8().find("Nowhere"), std::string::npos) << error.ToUTF8();
  error.Clear();
  EXPECT_FALSE(PrintLabels(person, true, true, VString((folder / "Nowhere").string().c_str()), &error));
  EXPECT_FALSE(error.IsEmpty());
  db->Responder().PushHit("bCancel");
  EXPECT_FALSE(PrintLabels(person, true, true, VString(":::"), &error));
  EXPECT_EQ(db->Responder().GetRequests().back().form, "Labels_Editor");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Labels printed with the output form: each person is the form's detail, as many a row as the
// form's label width takes of the printable width less its horizontal offsets, one a row without
// a label width; the header is room kept at the top of the page, not printed.
TEST_F(Printing, LabelsWithoutADocumentAreTheOutputFormSideBySide) {
  AddPeople(5);
  VFormList* forms = person->GetTableProxy()->GetFormList();
  sLONG key = 0;
  VString name;
  ASSERT_TRUE(forms->GetFormAt(1, &key, &name));
  const auto setLayout = [&](sLONG width, sLONG left, sLONG right) {
    VRefPtr<VFormInfo> info = VRefPtr<VFormInfo>::Adopt(forms->NewFormInfoByIndex(1));
    ASSERT_NE(info, nullptr);
    uBYTE descriptor[kFormDescriptorBytes];
    std::memcpy(descriptor, info->GetDescriptor(), sizeof descriptor);
    const sLONG values[3][2] = {{40, left}, {44, right}, {60, width}};
    for (const auto& [offset, value] : values)
      for (int b = 0; b < 4; ++b) descriptor[offset + b] = uBYTE(uLONG(value) >> (24 - 8 * b));
    ASSERT_TRUE(forms->UpdateDescriptor(key, descriptor, info->GetTrailingWord()));
  };
  // The names of each printed row (the ages may be cut at a narrow label's edge). The printable
  // width of A4 portrait is 559 points.
  const auto rowsOfNames = [](const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream lines(text);
    std::string line, word;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string names;
      while (words >> word)
        if (word[0] == 'P') names += (names.empty() ? "" : " ") + word;
      if (!names.empty()) rows.push_back(names);
    }
    return rows;
  };
  struct Case {
    sLONG width, left, right;
    std::vector<std::string> rows;
  } cases[] = {{240, 0, 0, {"P1 P2", "P3 P4", "P5"}},
               {240, 100, 0, {"P1", "P2", "P3", "P4", "P5"}},
               {240, 0, 319, {"P1", "P2", "P3", "P4", "P5"}},
               {0, 0, 0, {"P1", "P2", "P3", "P4", "P5"}},
               {180, 0, 0, {"P1 P2 P3", "P4 P5"}}};
  for (const Case& c : cases) {
    setLayout(c.width, c.left, c.right);
    const std::string path = Destination("form-labels.pdf");
    ASSERT_EQ(db->Run("Set output form([Person];\"List\")\rAll records([Person])\rPrint labels([Person];*)"), 0);
    ASSERT_TRUE(std::filesystem::exists(path)) << c.width;
    EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
    const std::string text = PdfTextOutput(path);
    EXPECT_EQ(rowsOfNames(text), c.rows) << c.width << " " << c.left << " " << c.right;
    EXPECT_EQ(text.find("People"), std::string::npos);
    std::filesystem::remove(path);
  }
  // 45 rows of 20 points below the header's 20 on a printable height of 806: 39 on the first
  // page, the rest on the second; the print record's last page ends the run after the first.
  setLayout(0, 0, 0);
  AddPeople(40);
  const std::string path = Destination("form-labels.pdf");
  ASSERT_EQ(db->Run("Set output form([Person];\"List\")\rAll records([Person])\rPrint labels([Person];*)"), 0);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  EXPECT_EQ(rowsOfNames(PdfTextOutput(path, "-f 1 -l 1 -layout")).size(), 39u);
  vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrLastPage, 1);
  ASSERT_EQ(db->Run("Print labels([Person];*)\rvOut:=String(OK)"), 0);
  vuzorere::PrWriteWord(VQzPrintManager::GetPrintRecord(), vuzorere::kPrLastPage, 0);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
}

TEST_F(Printing, TheLabelEditorSavesItsDocumentAndOpensItAgain) {
  LabelDocument document;
  PushTextElement("Kept");
  QzDialogAnswer save;
  save.hit = "b_LabelsSave";
  save.values = {{"v_DocumentName", VString((folder / "Kept").string().c_str())}};
  db->Responder().Push(save);
  db->Responder().PushHit("bCancel");
  VString error;
  EXPECT_FALSE(RunLabelEditor(person, document, &error));
  // The extension is given to the file; the name is kept for the next save.
  ASSERT_TRUE(std::filesystem::is_regular_file(folder / "Kept.qlb"));
  EXPECT_EQ(LabelNameText(document.documentName.data(), document.documentName.size()).ToUTF8(),
            (folder / "Kept").string());
  LabelDocument opened;
  QzDialogAnswer open;
  open.hit = "b_LabelsLoad";
  open.values = {{"v_DocumentName", VString((folder / "Kept.qlb").string().c_str())}};
  db->Responder().Push(open);
  db->Responder().PushHit("b_LabelsPrint");
  ASSERT_TRUE(RunLabelEditor(person, opened, &error));
  ASSERT_EQ(opened.GetElementCount(), 1);
  EXPECT_EQ(opened.Element(1).text, std::vector<uBYTE>({'K', 'e', 'p', 't'}));
}

// Paste puts the clipboard's picture in the label at its natural size, in place of the
// selection, or else its text; a font name entered goes to the selected texts.
TEST_F(Printing, TheLabelEditorPastesPicturesAndTextsAndTakesAFontName) {
  InstallPictureQDBridge();
  VScrap* scrap = VScrap::GetPublicScrap();
  ASSERT_NE(scrap, nullptr);
  auto red = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(40, 25));
  ASSERT_NE(red, nullptr);
  red->Clear(VColor(255, 0, 0));
  auto data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(red.Get()));
  VPicture picture(data.Get());
  std::vector<uint8_t> stored;
  ASSERT_EQ(picture.SaveToBlob(stored), VE_OK);
  scrap->Clear();
  ASSERT_TRUE(scrap->PutPicture(stored));
  LabelDocument document;
  PushTextElement("Replaced");
  db->Responder().PushHit("b_Paste");
  VString error;
  db->Responder().PushHit("b_LabelsPrint");
  ASSERT_TRUE(RunLabelEditor(person, document, &error));
  ASSERT_EQ(document.GetElementCount(), 1);  // the text was selected, and replaced
  const LabelElement& pasted = document.Element(1);
  EXPECT_EQ(pasted.kind, kLabelPicture);
  EXPECT_EQ(pasted.bounds[3] - pasted.bounds[1], 40);
  EXPECT_EQ(pasted.bounds[2] - pasted.bounds[0], 25);
  VPicture back;
  back.FromPtr(pasted.picture.data(), VSize(pasted.picture.size()));
  EXPECT_EQ(back.GetWidth(), 40);
  // A text on the clipboard becomes a text element; a font name entered goes to it.
  scrap->Clear();
  ASSERT_TRUE(scrap->PutText(VString("From the clipboard"), 2));
  db->Responder().PushHit("b_Paste");
  QzDialogAnswer font;
  font.hit = "b_LabelsPrint";
  font.values = {{"dd_FontName", VString("Courier")}};
  db->Responder().Push(font);
  ASSERT_TRUE(RunLabelEditor(person, document, &error));
  ASSERT_EQ(document.GetElementCount(), 1);
  EXPECT_EQ(document.Element(1).kind, kLabelText);
  EXPECT_EQ(LabelNameText(document.Element(1).fontName.data(), document.Element(1).fontName.size()).ToUTF8(), "Courier");
  scrap->Clear();
}

TEST_F(Printing, TheLabelEditorsLayoutTakesItsUnitItsSideAndThePageSetup) {
  LabelDocument document;
  // Millimetres: 10 mm is 28 points (cut); the sheet on its side shares its width among the rows.
  QzDialogAnswer layout;
  layout.hit = "b_LabelsPrint";
  layout.values = {{"v_Margin_Top", VString("10")}, {"dd_Unit_Grid", VString("2")}, {"drb_Horizontal", VString("1")}};
  db->Responder().Push(layout);
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error));
  EXPECT_EQ(document.topMargin, 10);  // read in the unit shown, points
  EXPECT_EQ(document.unit, 2);
  EXPECT_EQ(document.horizontalSheet, 1);
  layout.values = {{"v_Margin_Top", VString("10")}};
  db->Responder().Push(layout);
  ASSERT_TRUE(RunLabelEditor(person, document, &error));
  EXPECT_EQ(document.topMargin, 28);
  // The page setup: the layout's paper and margins become the printer's page.
  QzDialogAnswer setup;
  setup.hit = "b_PageSetup";
  setup.values = {{"b_AutoResize", VString("1")}};
  db->Responder().Push(setup);
  QzDialogAnswer paper;
  paper.hit = "bOK";
  paper.values = {{"vPaper", VString("Letter")}, {"vOrientation", VString("1")}};
  db->Responder().Push(paper);
  db->Responder().PushHit("bCancel");
  EXPECT_FALSE(RunLabelEditor(person, document, &error));
  EXPECT_EQ(document.paper[3] - document.paper[1], 612);
  EXPECT_EQ(document.paper[2] - document.paper[0], 792);
  EXPECT_EQ(document.topMargin, document.page[0] - document.paper[0]);
  EXPECT_EQ(document.printSettings.size(), size_t(kPrintRecordSize));
  // Sized to the sheet: on its side, the paper's width less the margins shared by the 7 rows.
  EXPECT_EQ(document.labelHeight, (612 - document.leftMargin - document.rightMargin) / 7);
}

TEST_F(Printing, TheLabelEditorsTextAttributesGoToNewElementsAndTheSelection) {
  LabelDocument document;
  QzDialogAnswer text;
  text.hit = "b_CopyText";
  text.values = {{"v_Static_Text", VString("Big")}, {"dd_FontSize", VString("14")}, {"chk_Bold", VString("1")},
                 {"dd_FontJust", VString("3")}};
  db->Responder().Push(text);
  // Then larger: the selected text grows to its new line height.
  QzDialogAnswer larger;
  larger.hit = "b_LabelsPrint";
  larger.values = {{"dd_FontSize", VString("20")}};
  db->Responder().Push(larger);
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error));
  ASSERT_EQ(document.GetElementCount(), 1);
  const LabelElement& big = document.Element(1);
  EXPECT_EQ(big.size, 20);
  EXPECT_EQ(big.style, 1);
  EXPECT_EQ(big.justification, 1);
  EXPECT_EQ(big.bounds[2] - big.bounds[0], LabelElementLineHeight(big)) << "the line of its font as it prints";
  EXPECT_EQ(document.elements[0].size, 20);  // the next element's
}

TEST_F(Printing, AClickOnTheSheetsPreviewFindsTheLabelInFillOrder) {
  LabelDocument document;
  document.paper = {0, 0, 612, 792};  // on its side: 126 x 97 points in a 130 x 180 picture
  document.topMargin = document.leftMargin = 18;
  document.labelWidth = 255, document.labelHeight = 113;
  document.rows = 3, document.columns = 2;
  // The second cell across, the third down (column 1, row 3 filled down is label 3).
  EXPECT_EQ(LabelSheetCellAt(document, 130, 180, 66, 52), 2);
  document.fillDown = 1;
  EXPECT_EQ(LabelSheetCellAt(document, 130, 180, 66, 52), 4);
  EXPECT_EQ(LabelSheetCellAt(document, 130, 180, 1, 1), 0);
  EXPECT_TRUE(ChooseFirstLabel(document, LabelSheetCellAt(document, 130, 180, 66, 52)));
  EXPECT_EQ(document.firstLabel, 4);
  // An upright paper: the first area shows it as it is, the second lying, its long side across
  // (126 x 89 in the middle of 180 points); the labels are filled down.
  document.paper = {0, 0, 842, 595};
  document.labelWidth = 200, document.labelHeight = 100;
  document.firstLabel = 1;
  auto paperAt = [&](bool lying, double x, double y) {
    std::unique_ptr<VPicture> picture(NewLabelSheetPicture(document, 130, 180, lying));
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(130, 180));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    picture->Draw(gc.Get(), VRect(0, 0, 130, 180));
    gc->EndUsingContext();
    return surface->GetPixelColor(sLONG(x), sLONG(y)).GetGreen() == 255;
  };
  EXPECT_TRUE(paperAt(false, 100, 10));
  EXPECT_FALSE(paperAt(true, 100, 10));
  EXPECT_TRUE(paperAt(true, 100, 90));
  EXPECT_EQ(LabelSheetCellAt(document, 130, 180, 15, 55, true), 1);
  EXPECT_EQ(LabelSheetCellAt(document, 130, 180, 15, 85, true), 3);
  EXPECT_EQ(LabelSheetCellAt(document, 130, 180, 15, 60, false), 3);
  EXPECT_EQ(LabelSheetCellAt(document, 130, 180, 15, 85, false), 0);
}

// The sheet's preview: the paper framed, its four margins as lines across it, the cells before
// the first label painted in the editor's light grey, the others framed on white.
TEST(LabelSheetPreview, TheMarginsAreLinesAcrossThePaperAndTheCellsBeforeTheFirstAreGrey) {
  LabelDocument document;
  document.paper = {0, 0, 842, 595};
  document.topMargin = 100, document.leftMargin = 50, document.bottomMargin = 80, document.rightMargin = 60;
  document.labelWidth = 200, document.labelHeight = 100;
  document.rows = 2, document.columns = 2, document.firstLabel = 2;
  // At scale 1: the paper from (2, 2).
  constexpr sLONG kWidth = 599, kHeight = 846;
  std::unique_ptr<VPicture> picture(NewLabelSheetPicture(document, kWidth, kHeight));
  ASSERT_NE(picture, nullptr);
  auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(kWidth, kHeight));
  auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
  gc->BeginUsingContext();
  picture->Draw(gc.Get(), VRect(0, 0, kWidth, kHeight));
  gc->EndUsingContext();
  auto red = [&](sLONG x, sLONG y) { return sLONG(surface->GetPixelColor(x, y).GetRed()); };
  struct Probe {
    const char* what;
    sLONG x, y, low, high;
  } probes[] = {{"the top margin", 22, 102, 0, 200},     {"the bottom margin", 22, 764, 0, 200},
                {"the left margin", 52, 52, 0, 200},     {"the right margin", 537, 52, 0, 200},
                {"the paper", 22, 52, 255, 255},         {"the first cell, before the first label", 152, 152, 190, 194},
                {"the second cell", 300, 130, 255, 255}, {"the second cell's frame", 300, 102, 0, 200}};
  for (const Probe& p : probes) {
    EXPECT_GE(red(p.x, p.y), p.low) << p.what;
    EXPECT_LE(red(p.x, p.y), p.high) << p.what;
  }
}

// The editor's own colour codes come before the palette's; codes past it take its last entry.
TEST(LabelDrawing, ColourCodesOfTheEditorAndThePalette) {
  auto rgb = [](const VColor& c) { return (sLONG(c.GetRed()) << 16) | (sLONG(c.GetGreen()) << 8) | c.GetBlue(); };
  struct Case {
    sWORD code;
    bool foreground, printing;
    sLONG expected;
  } cases[] = {{1001, true, true, 0xFFFFFF}, {1001, true, false, 0xC0C0C0}, {1000, false, false, 0},
               {1000, false, true, 0},       {0, true, true, 0xFFFFFF},     {0, false, true, 0},
               {600, true, true, PaletteColor(255)}, {300, false, false, PaletteColor(44)}};
  for (const Case& c : cases)
    EXPECT_EQ(rgb(LabelColor(c.code, c.foreground, c.printing)), c.expected) << c.code << " " << c.foreground;
}

// The database's "print_progress" off: no progress is shown while printing (nothing to cancel
// there), and the pages are still counted.
TEST_F(Printing, WithoutThePrintProgressPreferenceNoProgressShowsAndPagesAreStillCounted) {
  VPreferences* preferences = db->Database()->GetPreferences();
  ASSERT_NE(preferences, nullptr);
  for (const bool shown : {true, false}) {
    preferences->SetBooleanPref("interface/user", "print_progress", shown);
    Destination(shown ? "progress.pdf" : "quiet.pdf");
    manager->OpenPrinting();
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(manager->BeginPage());
      EXPECT_EQ(!VProgressManager::GetAllProgressInfo().empty(), shown) << shown;
      manager->EndPage();
    }
    if (!shown) {
      EXPECT_EQ(manager->GetPageCount(), 2);
    }
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
    EXPECT_TRUE(VProgressManager::GetAllProgressInfo().empty());
    EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  }
  preferences->SetBooleanPref("interface/user", "print_progress", true);
}

// A field list is framed in the editor (grey without a line width), never on paper; its fill
// covers it grown by its line width.
TEST(LabelDrawing, FieldListsAndMissingPicturesAreMarkedInTheEditorOnly) {
  LabelDocument document;
  LabelElement list = LabelDocument::ScratchElement();
  list.kind = kLabelFieldList;
  list.bounds = {20, 20, 40, 120};
  list.fillColor = -32768;  // transparent
  for (const bool printing : {false, true}) {
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(150, 60));
    surface->Clear(VColor(255, 255, 255));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    DrawLabelElement(gc.Get(), document, list, nullptr, 0, 0, printing);
    gc->EndUsingContext();
    const VColor edge = surface->GetPixelColor(60, 19);
    EXPECT_EQ(edge.GetRed() < 200, !printing) << printing;
    EXPECT_EQ(surface->GetPixelColor(60, 30).GetRed(), 255) << "a transparent list paints nothing inside";
  }
  // A picture element without its picture shows its place crossed in the editor only; a
  // vertical line is drawn one point in from its left edge.
  LabelElement picture = LabelDocument::ScratchElement();
  picture.kind = kLabelPicture;
  picture.bounds = {10, 10, 50, 90};
  LabelElement line = LabelDocument::ScratchElement();
  line.kind = kLabelLine;
  line.justification = 2;
  line.lineWidth = 1;
  line.frameColor = 1;
  line.bounds = {10, 100, 50, 103};
  for (const bool printing : {false, true}) {
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(150, 60));
    surface->Clear(VColor(255, 255, 255));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    DrawLabelElement(gc.Get(), document, picture, nullptr, 0, 0, printing);
    DrawLabelElement(gc.Get(), document, line, nullptr, 0, 0, printing);
    gc->EndUsingContext();
    EXPECT_EQ(surface->GetPixelColor(50, 30).GetRed() < 128, !printing) << printing;  // the crossing
    EXPECT_LT(surface->GetPixelColor(101, 30).GetRed(), 128);
    EXPECT_GT(surface->GetPixelColor(99, 30).GetRed(), 200);
  }
}

// Shapes take the old pens: any 8 x 8 pattern paints its set bits in the foreground and its
// clear bits in the background (not the one colour most of them give), a frame lies inside the
// bounds, and in the editor the zoom takes the pen along.
TEST(LabelDrawing, PatternsPaintBothColoursFramesLieInsideAndTheEditorsZoomTakesThePen) {
  // The label's corner is the document's label frame's, as the editor draws it.
  auto draw = [](const LabelDocument& document, const LabelElement& element, bool printing) {
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(120, 80));
    surface->Clear(VColor(255, 255, 255));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    DrawLabelElement(gc.Get(), document, element, nullptr, document.labelFrame[1], document.labelFrame[0], printing);
    gc->EndUsingContext();
    return surface;
  };
  const LabelDocument plain;
  LabelElement box = LabelDocument::ScratchElement();
  box.kind = kLabelRectangle;
  box.bounds = {8, 8, 72, 112};
  // Half the bits set, in no standard pattern: stripes of three and five.
  box.fillPattern = {0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0};
  box.fillColor = 2;      // red
  box.fillBackColor = 4;  // blue
  box.lineWidth = 0;
  {
    auto surface = draw(plain, box, true);
    for (sLONG x = 16; x < 32; ++x) {
      const VColor c = surface->GetPixelColor(x, 40);
      const bool set = (0xE0 >> (7 - x % 8)) & 1;
      EXPECT_EQ(c.GetRed() > 200 && c.GetBlue() < 60, set) << x;
      EXPECT_EQ(c.GetBlue() > 200 && c.GetRed() < 60, !set) << x;
    }
  }
  // A frame of 3 points in black, nothing painted: from the edge inwards.
  box.fillColor = -32768;
  box.lineWidth = 3;
  box.framePattern.fill(0xFF);
  box.frameColor = 1;
  struct Probe {
    sLONG x, y;
    bool ink;
  };
  const Probe onPaper[] = {{7, 40, false}, {8, 40, true}, {10, 40, true}, {11, 40, false},
                           {111, 40, true}, {109, 40, true}, {108, 40, false}, {112, 40, false},
                           {60, 8, true}, {60, 10, true}, {60, 11, false}, {60, 71, true}, {60, 72, false}};
  {
    auto surface = draw(plain, box, true);
    for (const Probe& p : onPaper) EXPECT_EQ(surface->GetPixelColor(p.x, p.y).GetRed() < 100, p.ink) << p.x << "," << p.y;
  }
  // In the editor at half size the box and its pen are halved around the label frame's corner.
  LabelDocument zoomed;
  zoomed.labelFrame = {8, 8, 40, 60};
  zoomed.zoom = 0.5;
  box.lineWidth = 4;
  const Probe inEditor[] = {{8, 20, true}, {9, 20, true}, {10, 20, false}, {59, 20, true}, {58, 20, true},
                            {57, 20, false}, {60, 20, false}, {30, 39, true}, {30, 40, false}};
  auto surface = draw(zoomed, box, false);
  for (const Probe& p : inEditor) EXPECT_EQ(surface->GetPixelColor(p.x, p.y).GetRed() < 100, p.ink) << p.x << "," << p.y;
}

// Outline keeps a one-point edge of the glyphs and shows what lies under their inside; shadow
// adds the edge's drop two points to the bottom right. Plain text fills the glyphs.
TEST(LabelDrawing, OutlineAndShadowTextsShowTheGlyphsEdgesAndTheirDrop) {
  constexpr sLONG kWidth = 120, kHeight = 90;
  auto draw = [](uBYTE style) {
    LabelDocument document;
    LabelElement text = LabelDocument::ScratchElement();
    text.kind = kLabelText;
    text.bounds = {5, 5, 85, 115};
    text.text = {'I', 'H'};
    text.size = 60;
    text.style = uBYTE(1 | style);
    auto surface = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(kWidth, kHeight));
    surface->Clear(VColor(255, 255, 255));
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(surface.Get()));
    gc->BeginUsingContext();
    DrawLabelElement(gc.Get(), document, text, nullptr, 0, 0, true);
    gc->EndUsingContext();
    std::vector<bool> ink(size_t(kWidth * kHeight));
    for (sLONG y = 0; y < kHeight; ++y)
      for (sLONG x = 0; x < kWidth; ++x) ink[size_t(y * kWidth + x)] = surface->GetPixelColor(x, y).GetRed() < 100;
    return ink;
  };
  const std::vector<bool> plain = draw(0), outline = draw(8), shadow = draw(16);
  auto inked = [&](const std::vector<bool>& ink, sLONG x, sLONG y) {
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight && ink[size_t(y * kWidth + x)];
  };
  // Near any plain glyph point, within the distance given.
  auto near = [&](sLONG x, sLONG y, sLONG d) {
    for (sLONG dy = -d; dy <= d; ++dy)
      for (sLONG dx = -d; dx <= d; ++dx)
        if (inked(plain, x + dx, y + dy)) return true;
    return false;
  };
  sLONG inside = 0, hollow = 0, drop = 0, dropShown = 0, stray = 0;
  for (sLONG y = 0; y < kHeight; ++y)
    for (sLONG x = 0; x < kWidth; ++x) {
      // Deep inside a glyph: filled when plain, hollow in outline and shadow.
      bool deep = true;
      for (sLONG d = -3; d <= 3 && deep; ++d) deep = inked(plain, x + d, y) && inked(plain, x, y + d);
      if (deep) {
        ++inside;
        hollow += !inked(outline, x, y) && !inked(shadow, x, y);
      }
      // Two points below and right of the glyphs, beyond the outline's one point: the shadow's drop.
      if (!near(x, y, 1) && inked(plain, x - 2, y - 2)) {
        ++drop;
        dropShown += inked(shadow, x, y) && !inked(outline, x, y);
      }
      // Far from every glyph nothing is drawn.
      if (!near(x, y, 3)) stray += inked(outline, x, y) || inked(shadow, x, y);
    }
  ASSERT_GT(inside, 20) << "the plain glyphs have an inside";
  EXPECT_EQ(hollow, inside);
  ASSERT_GT(drop, 20);
  EXPECT_GT(dropShown, drop * 9 / 10);
  EXPECT_EQ(stray, 0);
  sLONG edge = 0;
  for (sLONG y = 0; y < kHeight; ++y)
    for (sLONG x = 0; x < kWidth; ++x) edge += inked(outline, x, y);
  EXPECT_GT(edge, 40) << "the outline draws the glyphs' edge";
}

TEST(LabelPatterns, TheShippedListsHoldThirtyFourPatternsAndItemsFindTheirPatternsBack) {
  const std::string path = std::string(QZ_SOURCE_DIR) + "/app/Resources/LabelPatterns.json";
  std::vector<QzLabelPattern> list1300, list256;
  ASSERT_TRUE(ReadLabelPatternLists(path, list1300, list256));
  ASSERT_EQ(list1300.size(), 34u);
  ASSERT_EQ(list256.size(), 34u);
  // Item 1 "none" is pattern 20, the one older records are converted with.
  EXPECT_EQ(list1300[kLabelNonePatternIndex - 1], kLabelNonePattern);
  ASSERT_TRUE(LoadLabelPatternLists(path));
  EXPECT_EQ(LabelPatternOfItem(1), kLabelNonePattern);
  EXPECT_EQ(LabelPatternOfItem(2), (QzLabelPattern{}));  // pattern 1: the foreground colour alone
  for (sLONG item = 2; item <= kLabelPatternItems; ++item)
    EXPECT_EQ(LabelItemOfPattern(LabelPatternOfItem(item), 256), item) << item;
  EXPECT_EQ(LabelItemOfPattern(LabelPatternOfItem(5), -256), 1) << "a negative colour is the none item";
  EXPECT_EQ(LabelItemOfPattern(QzLabelPattern{1, 2, 3, 4, 5, 6, 7, 8}, 256), 1) << "a pattern of no list";
  // Colours: item n is code n + 255; none chosen gives 271 and 255.
  EXPECT_EQ(LabelColorOfItem(16, true), 271);
  EXPECT_EQ(LabelColorOfItem(0, true), 271);
  EXPECT_EQ(LabelColorOfItem(0, false), 255);
  EXPECT_EQ(LabelColorOfItem(257, false), 255);
  // A file that is not the lists leaves them as they were.
  const std::string bad = (std::filesystem::temp_directory_path() / "LabelPatternsBad.json").string();
  std::ofstream(bad) << R"({"1300": ["00"], "256": []})";
  EXPECT_FALSE(LoadLabelPatternLists(bad));
  EXPECT_EQ(LabelPatternOfItem(21), kLabelNonePattern);
  std::filesystem::remove(bad);
}

// The pop-ups changed in the editor give the selection those attributes, and all of theirs to the
// next element; they print as they show: a pattern's set bits in the background colour, its
// clear bits in the foreground colour; "none" paints nothing.
TEST_F(Printing, TheLabelEditorsPopupsGiveTheSelectionItsPatternsColoursAndLine) {
  ASSERT_TRUE(LoadLabelPatternLists(std::string(QZ_SOURCE_DIR) + "/app/Resources/LabelPatterns.json"));
  AddPeople(1);
  LabelDocument document;
  document.rows = 1, document.columns = 1;
  document.labelWidth = 500, document.labelHeight = 400;
  LabelElement box = LabelDocument::ScratchElement();
  box.kind = kLabelRectangle;
  box.bounds = {20, 20, 120, 220};
  box.selected = 1;
  document.AddElement(box);
  box.bounds = {200, 20, 300, 220};
  box.selected = 0;
  document.AddElement(box);
  // The first box: a 50 % fill of red on black, a 4-point black frame; the second untouched.
  QzDialogAnswer look;
  look.hit = "b_LabelsPrint";
  look.values = {{"pp_PicPop_Fill", VString("3")}, {"pp_PicPop_BackCol", VString("4")}, {"pp_PicPop_Thick", VString("5")}};
  db->Responder().Push(look);
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  const LabelElement& first = document.Element(1);
  EXPECT_EQ(first.fillPattern, LabelPatternOfItem(3));
  EXPECT_EQ(first.fillColor, 259);
  EXPECT_EQ(first.frameColor, 259);
  EXPECT_EQ(first.fillBackColor, 0) << "the foreground colour was not chosen";
  EXPECT_EQ(first.lineWidth, 4);
  EXPECT_EQ(first.framePattern, kLabelNonePattern) << "the frame pattern was not chosen";
  EXPECT_EQ(document.Element(2).lineWidth, 0) << "only the selection takes the look";
  EXPECT_EQ(document.elements[0].fillPattern, LabelPatternOfItem(3)) << "the next element's look";
  // The second box: no fill, no frame.
  SelectAllLabelElements(document, false);
  document.Element(2).selected = 1;
  QzDialogAnswer none;
  none.hit = "b_LabelsPrint";
  none.values = {{"pp_PicPop_Fill", VString("1")}, {"pp_PicPop_Frame", VString("1")}, {"pp_PicPop_Thick", VString("3")}};
  db->Responder().Push(none);
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  EXPECT_LT(document.Element(2).fillColor, 0);
  EXPECT_LT(document.Element(2).frameColor, 0);
  const std::string path = Destination("looks.pdf");
  ASSERT_TRUE(PrintLabelDocument(person, document, &error)) << error.ToUTF8();
  VRefPtr<VDrawSurface> page = LabelPageRendered(path, (folder / "looks").string());
  ASSERT_NE(page, nullptr);
  // The page is the paper: the label's corner is the document's margins in.
  const sLONG x0 = document.leftMargin, y0 = document.topMargin;
  // Half the bits red, half black: no white, the red halved on average (the renderer may
  // smooth the 8 x 8 cells).
  sLONG redSum = 0, count = 0;
  for (sLONG y = y0 + 40; y < y0 + 100; ++y)
    for (sLONG x = x0 + 40; x < x0 + 200; ++x) {
      const VColor c = page->GetPixelColor(x, y);
      ASSERT_LT(c.GetGreen(), 40) << x << "," << y;
      ASSERT_LT(c.GetBlue(), 40) << x << "," << y;
      redSum += c.GetRed();
      ++count;
    }
  EXPECT_GT(redSum / count, 60);
  EXPECT_LT(redSum / count, 180);
  // The frame: its pattern unchanged (all bits set) in the new background colour, 4 points wide.
  const VColor frame = page->GetPixelColor(x0 + 20, y0 + 70);
  EXPECT_GT(frame.GetRed(), 200);
  EXPECT_LT(frame.GetGreen(), 40);
  EXPECT_GT(page->GetPixelColor(x0 + 15, y0 + 70).GetGreen(), 200) << "the frame is no wider";
  // The second box leaves the paper white.
  for (sLONG y = y0 + 195; y < y0 + 305; y += 5)
    for (sLONG x = x0 + 15; x < x0 + 225; x += 5)
      ASSERT_GT(page->GetPixelColor(x, y).GetRed(), 200) << x << "," << y;
}

// "Default" gives the selection the whole first look: a black frame of 1 point, a white fill.
TEST_F(Printing, TheLabelEditorsDefaultLookGoesToTheSelection) {
  ASSERT_TRUE(LoadLabelPatternLists(std::string(QZ_SOURCE_DIR) + "/app/Resources/LabelPatterns.json"));
  LabelDocument document;
  LabelElement box = LabelDocument::ScratchElement();
  box.kind = kLabelOval;
  box.bounds = {20, 20, 60, 60};
  box.selected = 1;
  box.fillColor = -5;
  box.lineWidth = 7;
  document.AddElement(box);
  QzDialogAnswer look;
  look.hit = "b_DefaultLook";
  db->Responder().Push(look);
  db->Responder().PushHit("b_LabelsPrint");
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error)) << error.ToUTF8();
  const LabelElement& e = document.Element(1);
  EXPECT_EQ(e.framePattern, LabelPatternOfItem(2));
  EXPECT_EQ(e.fillPattern, LabelPatternOfItem(21));
  EXPECT_EQ(e.frameBackColor, 271);
  EXPECT_EQ(e.fillBackColor, 271);
  EXPECT_EQ(e.frameColor, 256);
  EXPECT_EQ(e.fillColor, 256) << "the fill is no longer \"none\"";
  EXPECT_EQ(e.lineWidth, 1);
}

TEST_F(Printing, TheLabelEditorsToolsWorkOnTheSelectionAndClearTakesItAway) {
  LabelDocument document;
  for (const char* text : {"One", "Two"}) PushTextElement(text);
  QzDialogAnswer all;
  all.hit = "b_SelectAll";
  db->Responder().Push(all);
  // Tool 16: a copy of each selected element, moved 10 points; the copies are the selection.
  QzDialogAnswer tool;
  tool.hit = "b_Tool";
  tool.values = {{"bg_Tool", VString("16")}};
  db->Responder().Push(tool);
  QzDialogAnswer clear;
  clear.hit = "b_Clear";
  db->Responder().Push(clear);
  db->Responder().PushHit("b_LabelsPrint");
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error));
  // The copies were the selection, and went; the two texts stay, one under the other.
  ASSERT_EQ(document.GetElementCount(), 2);
  EXPECT_LT(document.Element(1).bounds[2], document.Element(2).bounds[0] + 1);
  EXPECT_EQ(CountSelectedLabelElements(document), 0);
}

TEST_F(Printing, TheLabelEditorsUndoTakesTheLastChangeBackAndASecondUndoRedoesIt) {
  LabelDocument document;
  for (const char* text : {"One", "Two"}) PushTextElement(text);
  QzDialogAnswer undo;
  undo.hit = "b_Undo";
  db->Responder().Push(undo);
  db->Responder().PushHit("b_LabelsPrint");
  VString error;
  ASSERT_TRUE(RunLabelEditor(person, document, &error));
  ASSERT_EQ(document.GetElementCount(), 1);
  EXPECT_EQ(document.Element(1).text, std::vector<uBYTE>({'O', 'n', 'e'}));
  // A new run has nothing to undo; within one, undo after undo gives the change back.
  db->Responder().Push(undo);
  PushTextElement("Three");
  db->Responder().Push(undo);
  db->Responder().Push(undo);
  db->Responder().PushHit("b_LabelsPrint");
  ASSERT_TRUE(RunLabelEditor(person, document, &error));
  ASSERT_EQ(document.GetElementCount(), 2);
  EXPECT_EQ(document.Element(2).text, std::vector<uBYTE>({'T', 'h', 'r', 'e', 'e'}));
}

// A field list prints its fields on the line with a space, a negative one on a new line; an
// empty value adds nothing and the next field starts a new line; a list whose first field is
// not in the structure prints nothing.
TEST_F(Printing, AFieldListJoinsItsValuesAndOneWhoseFirstFieldIsGonePrintsNothing) {
  AddPeople(1);
  // Age 1, no name, note 0.
  ASSERT_EQ(db->Run("First record([Person])\r[Person]name:=\"\"\rSave record([Person])\rAll records([Person])"), 0);
  const sWORD table = sWORD(db->TableNumber("Person"));
  LabelDocument document;
  document.rows = 1, document.columns = 1;
  document.labelWidth = 500, document.labelHeight = 400;
  const std::vector<std::vector<sWORD>> lists = {{1, 2}, {2, -1, 2}, {9, 2}, {2, -3}};
  sWORD top = 10;
  for (const auto& fields : lists) {
    LabelElement list = LabelDocument::ScratchElement();
    list.kind = kLabelFieldList;
    list.bounds = {top, 10, sWORD(top + 60), 400};
    for (sWORD field : fields) list.fields.emplace_back(table, field);
    list.fieldCount = sWORD(fields.size());
    document.AddElement(list);
    top = sWORD(top + 80);
  }
  const std::string path = Destination("lists.pdf");
  VString error;
  ASSERT_TRUE(PrintLabelDocument(person, document, &error)) << error.ToUTF8();
  std::string seen;
  std::istringstream lines(PdfTextOutput(path, "-raw"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line != "\f") seen += line + ";";
  // The empty name starts no line of its own, the age after it does; the list of a field the
  // structure has not prints nothing.
  EXPECT_EQ(seen, "1;1;1;1;0;");
}

TEST_F(Printing, ALabelLayoutsMethodRunsBeforeEachRecordOrEachLabel) {
  AddPeople(2);
  LabelDocument document;
  document.rows = 4, document.columns = 1;
  document.labelWidth = 400, document.labelHeight = 150;
  document.labelsPerRecord = 2;
  LabelElement name = LabelDocument::ScratchElement();
  name.kind = kLabelFieldList;
  name.bounds = {10, 10, 40, 300};
  name.frameColor = 1;
  name.fields.emplace_back(sWORD(db->TableNumber("Person")), sWORD(-1));
  name.fieldCount = 1;
  document.AddElement(name);
  VStringToMacString(VString("MarkLabel"), document.methodName.data(), sLONG(document.methodName.size()));
  struct Case {
    uBYTE perLabel;
    const char* marks;
  } cases[] = {{0, "P1!;P1!;P2!;P2!;"}, {1, "P1!;P1!!;P2!;P2!!;"}};
  for (const Case& c : cases) {
    document.methodPerLabel = c.perLabel;
    const std::string path = Destination(c.perLabel ? "per-label.pdf" : "per-record.pdf");
    VString error;
    ASSERT_TRUE(PrintLabelDocument(person, document, &error)) << error.ToUTF8();
    std::string seen;
    std::istringstream lines(PdfTextOutput(path, "-raw"));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] == 'P') seen += line + ";";
    EXPECT_EQ(seen, c.marks) << int(c.perLabel);
  }
}
namespace {

// Two documents of the same name chosen before either is written (two programs printing at
// once) get two names.
TEST_F(Printing, ANameChosenIsNotGivenToAnotherDocumentBeforeItIsWritten) {
  const std::string docs = (folder / "race").string();
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  manager->SetDocumentName(VString("Rows"));
  EXPECT_EQ(manager->ChooseDocumentPath(), docs + "/Rows.pdf");
  manager->SetDocumentName(VString("Rows"));
  EXPECT_EQ(manager->ChooseDocumentPath(), docs + "/Rows 2.pdf");
  EXPECT_TRUE(std::filesystem::exists(docs + "/Rows 2.pdf"));
  // The document printed under the name it took fills the file.
  manager->SetDocumentName(VString("Rows"));
  manager->OpenPrinting();
  EXPECT_TRUE(manager->BeginPage());
  manager->EndPage();
  manager->ClosePrintDocument();
  manager->ClosePrinting();
  EXPECT_EQ(manager->GetLastDocumentPath(), docs + "/Rows 3.pdf");
  EXPECT_GT(std::filesystem::file_size(docs + "/Rows 3.pdf"), 0u);
  unsetenv("XDG_DOCUMENTS_DIR");
}

}  // namespace
