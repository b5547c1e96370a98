// What methods print with: the print options and printers, the PDF printer's keys, print jobs,
// page breaks, margins, and form areas printed by marker or by position.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/mount.h>
#include <unistd.h>

#include "commands/CommandHandlers.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "platform/vuzorere/printing/PrintOptions.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "reports/PDFCreatorMgr.h"
#include "reports/PrintJobSteps.h"
#include "reports/PrintPreview.h"
#include "reports/VPDFPrinterServer.h"
#include "platform/pictor/VDrawSurface.h"
#include "reports/VPrintingAccumulateContext.h"
#include "reports/VQzPrintManager.h"
#include "database/VDBTableContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "forms/records/VFormList.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "reports/tests/PdfTextOutput.h"

using namespace nexa;

namespace {

const char* kPcStructure = R"(<base name="PrintCommands" uuid="5A1E0C0DE0000000000000000000F1F9">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/></table>
</base>)";
// A header of 20, a detail of 20, a footer of 20; its method moves the detail marker when asked.
const char* kPcAreasForm = R"j({"name": "Areas", "width": 300,
  "bands": {"header": 20, "detail": 40, "break": 40, "footer": 60},
  "events": ["printingDetail"],
  "pages": [{"objects": [
    {"class": "text", "name": "tTitle", "rect": [2, 5, 18, 200], "text": "Areas title"},
    {"class": "text", "name": "tRow", "rect": [22, 5, 38, 200], "text": "Areas row"},
    {"class": "text", "name": "tFoot", "rect": [42, 5, 58, 200], "text": "Areas foot"}]}]})j";
const char* kPcAreasMethod =
    "If (Form event code=On printing detail)\r"
    "  If (vMove#0)\r    Move marker(0;vMove)\r  End if\r"
    "  If (vShift#0)\r    Move marker(0;vShift;1)\r  End if\r"
    "  If (vBreak=1)\r    Page break\r  End if\r"
    "  If (vCancel=1)\r    CANCEL\r  End if\r"
    "  If (vFail=1)\r    vFailed:=vFailed+vNeverGiven\r  End if\r"
    "  vMarker:=Marker position(0)\r  vFooterMarker:=Marker position(100)\r"
    "End if";

// A form of one page, with no print areas.
const char* kPcPlainForm = R"j({"name": "Page", "width": 300,
  "pages": [{"objects": [{"class": "text", "name": "tText", "rect": [2, 5, 18, 200], "text": "Plain text"}]}]})j";

// Every area 20 high with its own text: the header, two header levels, the detail, two break
// areas (level 1, then level 0) and the footer. Its method reads each marker by its area code.
const char* kPcLevelsForm = R"j({"name": "Levels", "width": 300,
  "bands": {"header": 20, "headers": [40, 60], "detail": 80, "break": [100, 120], "footer": 140},
  "events": ["printingDetail"],
  "pages": [{"objects": [
    {"class": "text", "name": "tTitle", "rect": [2, 5, 18, 200], "text": "Title area"},
    {"class": "text", "name": "tOne", "rect": [22, 5, 38, 200], "text": "Level one area"},
    {"class": "text", "name": "tTwo", "rect": [42, 5, 58, 200], "text": "Level two area"},
    {"class": "text", "name": "tRow", "rect": [62, 5, 78, 200], "text": "Detail area"},
    {"class": "text", "name": "tBreakOne", "rect": [82, 5, 98, 200], "text": "Break one area"},
    {"class": "text", "name": "tBreakZero", "rect": [102, 5, 118, 200], "text": "Break zero area"},
    {"class": "text", "name": "tFoot", "rect": [122, 5, 138, 200], "text": "Footer area"}]}]})j";
const char* kPcLevelsMethod =
    "If (Form event code=On printing detail)\r"
    "  vM0:=Marker position(0)\r  vM100:=Marker position(100)\r  vM200:=Marker position(200)\r"
    "  vM201:=Marker position(201)\r  vM202:=Marker position(202)\r"
    "  vM300:=Marker position(300)\r  vM301:=Marker position(301)\r"
    "End if";

std::string PcPdfText(const std::string& path, int page) {
  return PdfTextOutput(path, "-f " + std::to_string(page) + " -l " + std::to_string(page));
}

class PrintCommands : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kPcStructure, {{"tables/Person/forms/Areas.json", kPcAreasForm},
                             {"tables/Person/forms/Areas.txt", kPcAreasMethod},
                             {"tables/Person/forms/Levels.json", kPcLevelsForm},
                             {"tables/Person/forms/Levels.txt", kPcLevelsMethod},
                             {"tables/Person/forms/Page.json", kPcPlainForm}});
    present = false;  // the dialogs ask the responder
    manager = VQzPrintManager::Get();
    folder = std::filesystem::path(db->Folder()) / "printed";
    std::filesystem::create_directories(folder);
    WritePageSetup(VQzPrintManager::GetPrintRecord(), QzPageSetup());
    ResetPrintMargins(manager->CurrentProcessState());
    manager->CurrentProcessState().fSettingsChanged = false;
    db->SetNumber("vBreak", 0);
    db->SetNumber("vMove", 0);
    db->SetNumber("vShift", 0);
    db->SetNumber("vCancel", 0);
    db->SetNumber("vFail", 0);
  }
  void TearDown() override {
    manager->AbortPrinting();
    manager->SetDestinationPath(std::string());
    vuzorere::PrSetOption(VQzPrintManager::GetPrintRecord(), vuzorere::kPrOptionDestination, 1, 0);
    ResetPrintMargins(manager->CurrentProcessState());
    manager->CurrentProcessState().fPrintPreviewRequested = false;
    manager->CurrentProcessState().fPrintPreviewForJob = false;
    PDFCreatorMgr::ShutdownPdfOutput();
    CloseSession();
  }
  std::string Destination(const char* name) {
    const std::string path = (folder / name).string();
    manager->SetDestinationPath(path);
    return path;
  }

  VQzPrintManager* manager = nullptr;
  std::filesystem::path folder;
};

TEST_F(PrintCommands, APaperIsChosenByANameThePrinterListsAndReadBackByNameOrSize) {
  const QzPageSetup before = ReadPageSetup(VQzPrintManager::GetPrintRecord());
  EXPECT_EQ(db->Run("Set print option(1;\"Quarto\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(ReadPageSetup(VQzPrintManager::GetPrintRecord()).paperWidth, before.paperWidth);
  // A failed option leaves the settings as they were changed (not at all).
  EXPECT_FALSE(manager->CurrentProcessState().fSettingsChanged);

  ASSERT_EQ(db->Run("Set print option(1;\"A5\")\rvOK:=OK\rGet print option(1;vName)\r"
                    "Get print option(1;vWidth;vHeight)"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_TRUE(manager->CurrentProcessState().fSettingsChanged);
  EXPECT_EQ(db->Text("vName"), "A5");
  EXPECT_EQ(db->Number("vWidth"), 419);  // 1480 tenths, fractions dropped
  EXPECT_EQ(db->Number("vHeight"), 595);
  // A size of no paper of the list is kept as a size.
  ASSERT_EQ(db->Run("Set print option(1;300;400)\rvOK:=OK\rGet print option(1;vWidth;vHeight)\r"
                    "Get print option(1;vName)\rvNamed:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vWidth"), 299);
  EXPECT_EQ(db->Number("vHeight"), 399);
  EXPECT_EQ(db->Number("vNamed"), 0);
  // Numbers outside the options there are.
  for (const char* option : {"10", "13", "150", "202", "0"}) {
    ASSERT_EQ(db->Run(std::string("Set print option(") + option + ";1)\rvOK:=OK"), 0) << option;
    EXPECT_EQ(db->Number("vOK"), 0) << option;
  }
}

// Option 14 keeps a byte: a value outside 0..255 is refused and the kept one stays.
TEST_F(PrintCommands, OptionFourteenTakesAByteAndRefusesOtherValues) {
  const struct {
    const char* value;
    double ok, kept;
  } bytes[] = {{"0", 1, 0}, {"255", 1, 255}, {"44", 1, 44}, {"300", 0, 44}, {"-5", 0, 44}, {"256", 0, 44}};
  for (const auto& c : bytes) {
    ASSERT_EQ(db->Run(std::string("Set print option(14;") + c.value + ")\rvOK:=OK\rGet print option(14;vKept)"), 0)
        << c.value;
    EXPECT_EQ(db->Number("vOK"), c.ok) << c.value;
    EXPECT_EQ(db->Number("vKept"), c.kept) << c.value;
  }
}

TEST_F(PrintCommands, PaperAndPrinterListsAndTheSingleSource) {
  ASSERT_EQ(db->Run("Text array($names;0)\rLongint array($w;0)\rLongint array($h;0)\r"
                    "Paper list(1;$names;$w;$h)\rvOK:=OK\rvCount:=Size of array($names)\r"
                    "$i:=Find in array($names;\"A4\")\rvA4:=String($w{$i})+\"x\"+String($h{$i})\r"
                    "Text array($sources;0)\rLongint array($numbers;0)\rPaper list(5;$sources;$numbers)\r"
                    "vSource:=$sources{1}+\" \"+String($numbers{1})\r"
                    "Text array($printers;0)\rText array($kinds;0)\rPrinter list($printers;$kinds)\r"
                    "vPrinter:=$printers{1}+\"/\"+$kinds{1}\r"
                    "Set print option(5;1)\rvSet:=OK\rGet print option(5;vPosition)\r"
                    "Set print option(5;\"Tray 2\")\rvTray:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vCount"), 10);
  EXPECT_EQ(db->Text("vA4"), "595x841");
  EXPECT_EQ(db->Text("vSource"), "Automatic 15");
  EXPECT_EQ(db->Text("vPrinter"), "PDF/Virtual PDF printer");
  EXPECT_EQ(db->Number("vSet"), 1);
  EXPECT_EQ(db->Number("vPosition"), 1);
  EXPECT_EQ(db->Number("vTray"), 0);
}

TEST_F(PrintCommands, AutosaveToAFileSetsTheDriversPendingOptionsInOrder) {
  const std::string out = (folder / "Out").string();
  db->SetText("vPath", out + "/report.pdf");
  ASSERT_EQ(db->Run("Set print option(9;3;vPath)\rvOK:=OK\r"
                    "Get print option(\"PDFOptions:AutosaveDirectory\";vFolder)\r"
                    "Get print option(\"PDFOptions:AutosaveFilename\";vFile)\r"
                    "vUse:=0\rGet print option(\"PDFOptions:UseAutosave\";vUse)\r"
                    "vUseFolder:=0\rGet print option(\"PDFOptions:UseAutosaveDirectory\";vUseFolder)\r"
                    "vFormat:=-1\rGet print option(\"PDFOptions:AutosaveFormat\";vFormat)"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vFolder"), out);
  EXPECT_EQ(db->Text("vFile"), "report");
  EXPECT_EQ(db->Number("vUse"), 1);
  EXPECT_EQ(db->Number("vUseFolder"), 1);
  EXPECT_EQ(db->Number("vFormat"), 0);
  PDFCreatorMgr* driver = PDFCreatorMgr::Get();
  EXPECT_TRUE(driver->IsSynchronous());
  EXPECT_TRUE(driver->IsPrinterSwitchRequested());
  // Another extension stays in the name; a folder is no file.
  db->SetText("vPath", out + "/report.txt");
  ASSERT_EQ(db->Run("Set print option(9;3;vPath)\rGet print option(\"PDFOptions:AutosaveFilename\";vFile)"), 0);
  EXPECT_EQ(db->Text("vFile"), "report.txt");
  db->SetText("vPath", out + "/");
  ASSERT_EQ(db->Run("Set print option(9;3;vPath)\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
}


// The pages of the PDF file at the path, as pdfinfo counts them (0 when it reads none).
int PcPdfPages(const std::string& path) {
  const std::string info = RunCommandOutput("pdfinfo '" + path + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// Print form of a form with no areas prints nothing: the job it was all of writes no document
// and answers 0, where it wrote a blank page with OK=1; an area printed after it is the job's
// one page.
TEST_F(PrintCommands, AJobOfPrintFormsThatPrintedNothingWritesNoDocument) {
  for (const bool area : {false, true}) {
    SCOPED_TRACE(area ? "an area after" : "nothing else");
    const std::string file = (folder / (area ? "area.pdf" : "plain.pdf")).string();
    db->SetText("vFile", file);
    ASSERT_EQ(db->Run(std::string("Set print option(9;2;vFile)\rOpen print job\rvHeight:=Print form([Person];\"Page\")\r") +
                          (area ? "Print form([Person];\"Areas\";0;20)\r" : "") + "Close print job\rvOK:=OK"),
              0);
    EXPECT_EQ(db->Number("vHeight"), 0);
    EXPECT_EQ(db->Number("vOK"), area ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(file), area);
    if (area) {
      EXPECT_EQ(PcPdfPages(file), 1);
    }
  }
}

TEST_F(PrintCommands, ADestinationSetAfterAnAutomaticSavingIsWhereTheNextJobsGo) {
  const std::string out = (folder / "Out").string();
  const char* job2 = "Open print job\rPrint form([Person];\"Areas\";0)\rPage break(>)\r"
                     "Print form([Person];\"Areas\";0)\rClose print job\rvOK:=OK\r";
  for (const char* format : {"", "Set print option(\"PDFOptions:AutosaveFormat\";1)\r"}) {
    SCOPED_TRACE(format);
    std::filesystem::remove_all(out);
    db->SetText("vAuto", out + "/a3");
    db->SetText("vFile", out + "/b2.pdf");
    const std::string saved = out + (*format ? "/a3.png" : "/a3.pdf");
    ASSERT_EQ(db->Run(std::string("Set print option(9;3;vAuto)\r") + format +
                      "Get print option(9;$d;$p)\rvAutoKind:=$d\rvAutoPath:=$p\r" + job2 + "vAutoOK:=vOK"),
              0);
    EXPECT_EQ(db->Number("vAutoOK"), 1);
    EXPECT_EQ(db->Number("vAutoKind"), 3);
    EXPECT_EQ(db->Text("vAutoPath"), out + "/a3");
    ASSERT_TRUE(std::filesystem::exists(saved));
    if (!*format) {
      EXPECT_EQ(PcPdfPages(saved), 2);
    }
    const auto written = std::filesystem::last_write_time(saved);
    ASSERT_EQ(db->Run(std::string("Set print option(9;2;vFile)\rvSet:=OK\rGet print option(9;$d;$p)\rvKind:=$d\rvPath:=$p\r") +
                      "Open print job\rPrint form([Person];\"Areas\";0)\rClose print job\rvOK:=OK"),
              0);
    EXPECT_EQ(db->Number("vSet"), 1);
    EXPECT_EQ(db->Number("vKind"), 2);
    EXPECT_EQ(db->Text("vPath"), out + "/b2.pdf");
    EXPECT_EQ(db->Number("vOK"), 1);
    EXPECT_EQ(PcPdfPages(out + "/b2.pdf"), 1);
    // The printer's destination, the document named by the options, in the documents folder.
    const std::string named = GetUserDocumentsFolder() + "/named.pdf";
    std::filesystem::remove(named);
    ASSERT_EQ(db->Run(std::string("Set print option(9;1)\rSet print option(12;\"named\")\r") + job2 +
                      "Set print option(12;\"\")"),
              0);
    EXPECT_EQ(db->Number("vOK"), 1);
    EXPECT_EQ(PcPdfPages(named), 2);
    std::filesystem::remove(named);
    // The automatic saving's file is as its own job left it.
    EXPECT_EQ(std::filesystem::last_write_time(saved), written);
    if (!*format) {
      EXPECT_EQ(PcPdfPages(saved), 2);
    }
  }
}

TEST_F(PrintCommands, AnAutomaticSavingInAFormatThePrinterCannotWriteMakesNoFileAndFails) {
  const std::string out = (folder / "Out").string();
  db->SetText("vAuto", out + "/a5");
  ASSERT_EQ(db->Run("Set print option(9;3;vAuto)\rSet print option(\"PDFOptions:AutosaveFormat\";\"5\")\rvSet:=OK"), 0);
  EXPECT_EQ(db->Number("vSet"), 1);
  const sLONG errors = PDFCreatorMgr::Get()->GetErrorEventCount();
  ASSERT_EQ(db->Run("Open print job\rPrint form([Person];\"Areas\";0)\rClose print job\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(PDFCreatorMgr::Get()->GetErrorEventCount(), errors + 1);
  EXPECT_FALSE(std::filesystem::exists(out + "/a5.tif"));
  EXPECT_TRUE(!std::filesystem::exists(out) || std::filesystem::is_empty(out));
}
TEST_F(PrintCommands, TheDriversKeysAndTheCurrentPrinter) {
  ASSERT_EQ(db->Run("Set current printer(\"No such printer\")\rvBad:=OK\r"
                    "Set current printer(\"PDFCreator\")\rvOK:=OK\rvName:=Current printer\r"
                    "Set print option(\"PDFInfo:Start\";1)\rvStart:=OK\r"
                    "Get print option(\"PDFInfo:Print in progress\";vPrinting)\r"
                    "Set print option(\"PDFInfo:Fly\";1)\rvFly:=OK\r"
                    "Set print option(\"PDFOptions:NoSuchOption\";1)\rvUnknown:=OK\r"
                    "Set print option(\"Anything\";1)\rvOther:=OK"),
            0);
  EXPECT_EQ(db->Number("vBad"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vName"), "PDF");
  EXPECT_EQ(db->Number("vStart"), 1);
  EXPECT_EQ(db->Text("vPrinting"), "0");
  EXPECT_EQ(db->Number("vFly"), 0);
  EXPECT_EQ(db->Number("vUnknown"), 0);
  EXPECT_EQ(db->Number("vOther"), 0);
}

TEST_F(PrintCommands, MarginsAreAllValidOrNoneIsSet) {
  ASSERT_EQ(db->Run("Set print margins(-1;10;20;-5)\rvOK:=OK\rPrint margins($l;$t;$r;$b)\r"
                    "vBefore:=String($l)+\" \"+String($t)+\" \"+String($r)+\" \"+String($b)\r"
                    "Set print margins(-1;10;20;30)\rvOK2:=OK\rPrint margins($l;$t;$r;$b)\r"
                    "vAfter:=String($l)+\" \"+String($t)+\" \"+String($r)+\" \"+String($b)\r"
                    "Printable area($height;$width)\rvArea:=String($width)+\"x\"+String($height)"),
            0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Text("vBefore"), "18 18 18 18");  // the printer's own edges
  EXPECT_EQ(db->Number("vOK2"), 1);
  EXPECT_EQ(db->Text("vAfter"), "18 10 20 30");
  EXPECT_EQ(db->Text("vArea"), "557x802");  // A4: 595 - 18 - 20 by 842 - 10 - 30
}

TEST_F(PrintCommands, PrintSettingsClampTheirModeAndTheJobDialogGivesThePreview) {
  db->Responder().PushHit("bCancel");
  ASSERT_EQ(db->Run("Print settings(5)\rvOK:=OK"), 0);
  ASSERT_EQ(db->Responder().GetRequests().size(), 1u);
  EXPECT_EQ(db->Responder().GetRequests().back().form, "PrintJob");
  EXPECT_EQ(db->Number("vOK"), 0);
  // Mode -3 is both dialogs: the page setup cancelled, the job dialog does not show.
  db->Responder().PushHit("bCancel");
  ASSERT_EQ(db->Run("Print settings(-3)\rvOK:=OK"), 0);
  ASSERT_EQ(db->Responder().GetRequests().size(), 2u);
  EXPECT_EQ(db->Responder().GetRequests().back().form, "PageSetup");
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_FALSE(manager->CurrentProcessState().fSettingsChanged);
  db->Responder().PushHit("bOK");
  ASSERT_EQ(db->Run("Print settings(1)\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_TRUE(manager->CurrentProcessState().fSettingsChanged);
}

TEST_F(PrintCommands, AJobKeepsThePreviewAndRefusesSettingsAndDialogs) {
  Destination("job.pdf");
  ASSERT_EQ(db->Run("Set print preview(False)\rOpen print job\rvOK:=OK\rSet print preview(True)\r"
                    "vPreview:=Print preview setting\rvJob:=Is print preview"),
            0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Number("vPreview"), 0);
  EXPECT_EQ(db->Number("vJob"), 0);
  // Refused, and said so by OK too: the job goes on with the options it opened with.
  for (const char* refused : {"Set print option(2;2)", "Set print option(9;2;\"other.pdf\")", "Print settings(1)",
                              "Set current printer(\"PDF\")"}) {
    EXPECT_EQ(db->Run(std::string("OK:=1\r") + refused + "\rvOK:=OK"), 1009) << refused;
    EXPECT_EQ(db->Number("vOK"), 0) << refused;
  }
  EXPECT_EQ(db->Run("Open print job\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Run("Close print job\rSet print preview(True)\rvPreview:=Print preview setting"), 0);
  EXPECT_EQ(db->Number("vPreview"), 1);
}

// Closing when no job is open closed nothing: no error, and OK 0 whatever it was before; a job
// closed and written answers OK 1 whatever it was before.
TEST_F(PrintCommands, ClosingAJobAnswersWhetherOneWasClosed) {
  const std::string path = Destination("closed.pdf");
  ASSERT_EQ(db->Run("OK:=1\rClose print job\rvNone:=OK\rOpen print job\rvRow:=Print form([Person];\"Areas\";200)\r"
                    "OK:=0\rClose print job\rvClosed:=OK\rClose print job\rvAgain:=OK"),
            0);
  EXPECT_EQ(db->Number("vNone"), 0);
  EXPECT_EQ(db->Number("vClosed"), 1);
  EXPECT_EQ(db->Number("vAgain"), 0);
  EXPECT_TRUE(std::filesystem::exists(path));
}

// A job asked for in preview shows its pages in the preview and writes no document.
TEST_F(PrintCommands, APreviewedJobShowsItsPagesAndWritesNoDocument) {
  const std::string path = Destination("previewed.pdf");
  // Folders planted under names another user could guess are neither used nor deleted.
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  std::vector<std::filesystem::path> planted;
  for (int n = 1; n <= 40; ++n) {
    planted.push_back(temp / ("qz-preview-" + std::to_string(getpid()) + "-" + std::to_string(n)));
    std::filesystem::create_directories(planted.back());
    std::FILE* marker = std::fopen((planted.back() / "planted").c_str(), "w");
    ASSERT_NE(marker, nullptr);
    std::fclose(marker);
  }
  std::set<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(temp)) before.insert(entry.path().string());
  ASSERT_EQ(db->Run("vMove:=0\rSet print preview(True)\rOpen print job\rvHeader:=Print form([Person];\"Areas\";200)\r"
                    "Page break(>)\rvRow:=Print form([Person];\"Areas\";0)\rClose print job\rSet print preview(False)"),
            0);
  EXPECT_EQ(db->Number("vHeader"), 20);
  EXPECT_EQ(GetLastPrintPreviewPages().size(), 2u);
  for (const auto& page : GetLastPrintPreviewPages()) {
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetWidth(), 595);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // The pages' files went with the preview, and the planted folders hold only what was planted.
  for (const auto& entry : std::filesystem::directory_iterator(temp)) {
    if (entry.path().filename().string().rfind("qz-preview-", 0) == 0) {
      EXPECT_TRUE(before.count(entry.path().string())) << entry.path();
    }
  }
  for (const auto& folder : planted) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"planted"}) << folder;
    std::filesystem::remove_all(folder);
  }
}

// A preview whose pages have nowhere to go fails with the print error and shows nothing.
TEST_F(PrintCommands, APreviewWithoutATemporaryFolderFailsAndDeletesNothing) {
  const char* kept = std::getenv("TMPDIR");
  const std::string keptValue = kept ? kept : "";
  const std::filesystem::path missing = folder / "no-such-temp";
  setenv("TMPDIR", missing.c_str(), 1);
  ShowPrintPreview(VString("none"), {});
  const sLONG result = db->Run("Set print preview(True)\rOpen print job\rvRow:=Print form([Person];\"Areas\";0)\r"
                               "Close print job\rSet print preview(False)");
  if (kept) setenv("TMPDIR", keptValue.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_NE(result, 0);
  EXPECT_EQ(GetLastPrintPreviewTitle().ToUTF8(), "none");
  EXPECT_TRUE(GetLastPrintPreviewPages().empty());
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A document that cannot be written is no success: the command that ends it sets OK to 0 and
// raises the print error on its own line; one that can be written is as before.
TEST_F(PrintCommands, ADocumentThatCannotBeWrittenIsAnErrorOnTheLineThatEndsIt) {
  std::ofstream(folder / "blocker") << "a file where the folder would be";
  ASSERT_TRUE(db->Define("Catch", "vError:=Error\rvLine:=Error line\rvMethod:=Error method"));
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"P\"\rSave record([Person])\rAll records([Person])\r"
                    "Set output form([Person];\"Areas\")"),
            0);
  const struct {
    const char* command;
    const char* method;  // the command on its fourth line
  } commands[] = {
      {"Close print job",
       "On error call(\"Catch\")\rOpen print job\rvRow:=Print form([Person];\"Areas\";200)\rClose print job\rvOK:=OK"},
      {"Print selection", "On error call(\"Catch\")\rvRow:=0\rvRow:=1\rPrint selection([Person];*)\rvOK:=OK"},
  };
  for (const auto& c : commands) {
    for (const bool writable : {false, true}) {
      SCOPED_TRACE(std::string(c.command) + (writable ? " writable" : " unwritable"));
      const std::string path = writable ? Destination("written.pdf") : Destination("blocker/lost.pdf");
      std::error_code none;
      std::filesystem::remove(path, none);
      db->SetNumber("vError", 0);
      db->SetNumber("vLine", 0);
      db->SetText("vMethod", "");
      db->SetNumber("vOK", -1);
      ASSERT_TRUE(db->Define("Printing", c.method)) << db->ParseErrors();
      db->Run("Printing");
      EXPECT_EQ(db->Number("vOK"), writable ? 1 : 0);
      EXPECT_EQ(std::filesystem::exists(path), writable);
      EXPECT_FALSE(manager->IsJobOpen());
      if (writable) {
        EXPECT_EQ(db->Number("vError"), 0);
        continue;
      }
      EXPECT_EQ(db->Number("vError"), kPrintWriteError);
      EXPECT_EQ(db->Number("vLine"), 4);
      EXPECT_EQ(db->Text("vMethod"), "Printing");
    }
  }
}

// The page setup's papers are the print options' papers.
TEST_F(PrintCommands, ThePageSetupKnowsEveryPaperOfThePrintOptions) {
  for (const sLONG number : vuzorere::PrPaperNumbers()) {
    VString name;
    sLONG width = 0, height = 0;
    ASSERT_TRUE(vuzorere::PrFindPaper(number, &name, &width, &height));
    sWORD w = 0, h = 0;
    ASSERT_TRUE(GetPaperSize(name, w, h)) << name.ToUTF8();
    EXPECT_EQ(w, vuzorere::PrPaperPoints(width));
    EXPECT_EQ(h, vuzorere::PrPaperPoints(height));
    EXPECT_EQ(GetPaperName(h, w).ToUTF8(), name.ToUTF8());  // landscape too
  }
  sWORD w = 0, h = 0;
  ASSERT_TRUE(GetPaperSize(VString("A4"), w, h));
  EXPECT_EQ(w, 595);
  EXPECT_EQ(h, 842);
  ASSERT_TRUE(GetPaperSize(VString("A6"), w, h));
  EXPECT_EQ(w, 298);
  EXPECT_EQ(h, 420);
  EXPECT_FALSE(GetPaperSize(VString("Napkin"), w, h));
}

TEST_F(PrintCommands, OutsidePrintingThePageCommandsDoNothingAndTheMarkerCommandsRefuse) {
  ASSERT_EQ(db->Run("vHeight:=Printed height\rvOK:=OK\rPage break\rvPage:=Printing page"), 0);
  EXPECT_EQ(db->Number("vHeight"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(db->Number("vPage"), 0);
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
  EXPECT_EQ(db->Run("vAt:=Marker position(0)"), 71);
  EXPECT_EQ(db->Run("Move marker(0;10)"), 71);
  SetProcessPrinting(true);
  EXPECT_EQ(db->Run("Open print job"), 1008);
  EXPECT_EQ(db->Run("Close print job"), 1008);
  SetProcessPrinting(false);
  EXPECT_FALSE(manager->IsJobOpen());
}

// Printing another process owns: its height and its page are none of this process's business.
TEST_F(PrintCommands, AProcessThatDoesNotOwnPrintingReadsNoHeightAndBreaksNoPage) {
  Destination("owned.pdf");
  ASSERT_EQ(db->Run("vMove:=0\rOpen print job\rvRow:=Print form([Person];\"Areas\";200)"), 0);
  ASSERT_TRUE(manager->IsOwnedByCurrentProcess());
  const sWORD owner = manager->GetOwner();
  manager->SetOwner(sWORD(owner + 100));  // another process's printing
  const sLONG pages = manager->GetPageCount();
  const sLONG position = manager->GetPagePosition();
  const sLONG result = sLONG(db->Run("vHeight:=-1\rvHeight:=Printed height\rvOK:=OK\rPage break\rPage break(>)"));
  manager->SetOwner(owner);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(db->Number("vHeight"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_EQ(manager->GetPageCount(), pages);
  EXPECT_EQ(manager->GetPagePosition(), position);
  ASSERT_EQ(db->Run("vHeight:=Printed height\rvOK:=OK\rClose print job"), 0);
  EXPECT_EQ(db->Number("vHeight"), 20);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
}

// A job opened but no page begun yet: page breaks have no page to end, so no blank page comes first.
TEST_F(PrintCommands, APageBreakBeforeTheJobsFirstPageDoesNothing) {
  const std::string path = Destination("first.pdf");
  ASSERT_EQ(db->Run("vMove:=0\rOpen print job\rPage break\rPage break(>)\rvPage:=Printing page\r"
                    "vRow:=Print form([Person];\"Areas\";200)\rClose print job"),
            0);
  EXPECT_EQ(db->Number("vPage"), 0);
  EXPECT_EQ(db->Number("vRow"), 20);
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
  EXPECT_NE(PcPdfText(path, 1).find("Areas title"), std::string::npos);
}

TEST_F(PrintCommands, FormAreasByPositionAndMarkerFillPagesInOneJob) {
  const std::string path = Destination("areas.pdf");
  ASSERT_EQ(db->Run("vMove:=0\rOpen print job\r"
                    "vEmpty:=Print form([Person];\"Areas\";50;20)\rvOutside:=Print form([Person];\"Areas\";-5;40000)\r"
                    "vHeader:=Print form([Person];\"Areas\";200)\rvHeaderAt:=Printed height\r"
                    "vRow:=Print form([Person];\"Areas\";0)\rvRowAt:=Printed height\r"
                    // 802 more points do not fit below 40 on A4's 806: a new page begins.
                    "vTall:=Print form([Person];\"Areas\";0;802)\rvTallAt:=Printed height\rvPage:=Printing page\r"
                    "Close print job"),
            0);
  EXPECT_EQ(db->Number("vEmpty"), 0);
  EXPECT_EQ(db->Number("vOutside"), 0);
  EXPECT_EQ(db->Number("vHeader"), 20);
  EXPECT_EQ(db->Number("vHeaderAt"), 20);
  EXPECT_EQ(db->Number("vRow"), 20);
  EXPECT_EQ(db->Number("vRowAt"), 40);
  EXPECT_EQ(db->Number("vMarker"), 40);
  EXPECT_EQ(db->Number("vTall"), 802);
  EXPECT_EQ(db->Number("vTallAt"), 802);
  EXPECT_EQ(db->Number("vPage"), 2);
  EXPECT_EQ(manager->GetLastDocumentPath(), path);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  const std::string first = PcPdfText(path, 1), second = PcPdfText(path, 2);
  EXPECT_NE(first.find("Areas title"), std::string::npos) << first;
  EXPECT_NE(first.find("Areas row"), std::string::npos) << first;
  // The tall area starts at the second page's top: the form from its top.
  EXPECT_NE(second.find("Areas title"), std::string::npos) << second;
}

// The language's area codes name the markers: 0 the detail, 100 the footer, 200 the header, 201
// and up the header levels, 300 the last break marker (level 0) and 301 the one above it. Each
// prints its own area, from the marker above it down to its own.
TEST_F(PrintCommands, AreaCodesPrintTheirOwnAreaAndNameTheirMarkers) {
  const std::string path = Destination("levels.pdf");
  const struct {
    sLONG code, marker;
    const char* text;
  } areas[] = {{300, 120, "Break zero area"}, {201, 40, "Level one area"}, {100, 140, "Footer area"},
               {0, 80, "Detail area"},        {200, 20, "Title area"},     {202, 60, "Level two area"},
               {301, 100, "Break one area"}};
  std::string script = "Open print job\r";
  for (size_t i = 0; i < std::size(areas); ++i)
    script += "vHeight" + std::to_string(i + 1) + ":=Print form([Person];\"Levels\";" + std::to_string(areas[i].code) +
              ")\r";
  script += "Close print job";
  ASSERT_EQ(db->Run(script), 0);
  const std::string text = PcPdfText(path, 1);
  size_t at = 0;
  for (size_t i = 0; i < std::size(areas); ++i) {
    const std::string n = std::to_string(i + 1);
    EXPECT_EQ(db->Number(("vHeight" + n).c_str()), 20) << areas[i].code;
    EXPECT_EQ(db->Number(("vM" + std::to_string(areas[i].code)).c_str()), areas[i].marker) << areas[i].code;
    // Once each, in the order printed.
    const size_t found = text.find(areas[i].text, at);
    ASSERT_NE(found, std::string::npos) << areas[i].code << "\n" << text;
    EXPECT_EQ(text.find(areas[i].text, found + 1), std::string::npos) << areas[i].code;
    at = found;
  }
}

TEST_F(PrintCommands, TheFormMethodMovesAMarkerNoHigherThanTheOneBefore) {
  Destination("moved.pdf");
  ASSERT_EQ(db->Run("vMove:=5\rvRow:=Print form([Person];\"Areas\";0)\rPage break"), 0);
  EXPECT_EQ(db->Number("vMarker"), 20);  // stopped at the header marker
  EXPECT_EQ(db->Number("vRow"), 0);      // the detail area is then empty
  ASSERT_EQ(db->Run("vMove:=30\rvRow:=Print form([Person];\"Areas\";0)\rPage break"), 0);
  EXPECT_EQ(db->Number("vMarker"), 30);
  EXPECT_EQ(db->Number("vRow"), 10);
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
  EXPECT_EQ(db->Run("vRow:=Print form([Person];\"NoSuchForm\")"), 81);
}

TEST_F(PrintCommands, APageBreakWithAStarDropsTheDocument) {
  const std::string path = Destination("dropped.pdf");
  ASSERT_EQ(db->Run("vMove:=0\rvRow:=Print form([Person];\"Areas\";200)\rPage break(*)\rvOK:=OK"), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(db->Number("vOK"), 0);  // a cancelled document is no success
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
  ASSERT_EQ(db->Run("vRow:=Print form([Person];\"Areas\";200)\rPage break(>)\rvPage:=Printing page\r"
                    "vRow:=Print form([Person];\"Areas\";0)\rPage break"),
            0);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
  EXPECT_TRUE(std::filesystem::exists(path));
}

// A cancel in the form method leaves out the area it was about to print, the job going on; in a
// selection's printing it is the user's cancel: nothing is printed and OK is 0.
TEST_F(PrintCommands, ACancelInTheFormMethodLeavesTheAreaOutOrCancelsTheSelection) {
  const std::string path = Destination("cancelled.pdf");
  ASSERT_EQ(db->Run("Open print job\rvHeader:=Print form([Person];\"Areas\";200)\r"
                    "vCancel:=1\rvRow:=Print form([Person];\"Areas\";0)\rvCancelledOK:=OK\rvCancelledAt:=Printed height\r"
                    "vCancel:=0\rvRow2:=Print form([Person];\"Areas\";0)\rvRowAt:=Printed height\rClose print job"),
            0);
  EXPECT_EQ(db->Number("vHeader"), 20);
  EXPECT_EQ(db->Number("vRow"), 0);
  EXPECT_EQ(db->Number("vCancelledOK"), 0);
  EXPECT_EQ(db->Number("vCancelledAt"), 20);
  EXPECT_EQ(db->Number("vRow2"), 20);
  EXPECT_EQ(db->Number("vRowAt"), 40);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
  EXPECT_NE(PcPdfText(path, 1).find("Areas row"), std::string::npos);

  std::filesystem::remove(path);
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"Ann\"\rSave record([Person])\rAll records([Person])\r"
                    "Set output form([Person];\"Areas\")\rvCancel:=1\rPrint selection([Person];*)\rvOK:=OK"),
            0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
  ASSERT_EQ(db->Run("vCancel:=0\rPrint selection([Person];*)\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(PrintCommands, ObjectsOfThePrintingFormPrintWhereTheMethodPlacesThem) {
  const std::string path = Destination("objects.pdf");
  ASSERT_EQ(db->Run("Open printing form([Person];\"Areas\")\rvNoJob:=Print object(*;\"tRow\")\rClose printing form\r"
                    "Open print job\rOpen printing form([Person];\"Areas\")\r"
                    "vPlaced:=Print object(*;\"tRow\";10;400)\rvNone:=Print object(*;\"tNothing\")\r"
                    "Close printing form\rClose print job"),
            0);
  EXPECT_EQ(db->Number("vNoJob"), 0);
  EXPECT_EQ(db->Number("vPlaced"), 1);
  EXPECT_EQ(db->Number("vNone"), 0);
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 1);
  const std::string text = PcPdfText(path, 1);
  EXPECT_NE(text.find("Areas row"), std::string::npos) << text;
  EXPECT_EQ(text.find("Areas title"), std::string::npos) << text;
}

TEST_F(PrintCommands, AnAreaTallerThanAFreshPagePrintsOnItAndAPageBreakInTheFormMethodWaits) {
  Destination("tall.pdf");
  ASSERT_EQ(db->Run("vMove:=0\rvBreak:=1\rOpen print job\rvTall:=Print form([Person];\"Areas\";0;900)\r"
                    "vRow:=Print form([Person];\"Areas\";0)\rClose print job\rvBreak:=0"),
            0);
  EXPECT_EQ(db->Number("vTall"), 900);
  // The tall area on the first page (no blank page before it), the row on the next.
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 2);
}

TEST_F(PrintCommands, ADocumentPathNeverClimbsAboveTheDocumentsFolder) {
  ASSERT_EQ(db->Run("Set print option(9;2;\"../outside.pdf\")\rvUp:=OK\rSet print option(9;2;\"Sub/inside.pdf\")\rvIn:=OK\r"
                    "Get print option(9;$d;$path)\rvPath:=$path\rSet print option(9;3;\"a/../../b.pdf\")\rvAuto:=OK"),
            0);
  EXPECT_EQ(db->Number("vUp"), 0);
  EXPECT_EQ(db->Number("vIn"), 1);
  EXPECT_EQ(db->Text("vPath"), GetUserDocumentsFolder() + "/Sub/inside.pdf");
  EXPECT_EQ(db->Number("vAuto"), 0);
}

// The table's first form ("Areas") keeps print settings of US Letter.
void StoreLetterSettingsOfTheForm(DatabaseCommandRunner& runner) {
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  CPseudoResContainer* container = database->GetPseudoResourceManager()->GetMainContainer();
  ASSERT_NE(container, nullptr);
  vuzorere::Handle letter = vuzorere::PrNewRecordFrom(*VQzPrintManager::GetPrintRecord());
  QzPageSetup setup;
  setup.paperWidth = 612;
  setup.paperHeight = 792;
  WritePageSetup(letter, setup);
  VDBTableContext* person = runner.Table(runner.TableNumber("Person"));
  sLONG key = 0;
  VString name;
  ASSERT_TRUE(person->GetTableProxy()->GetFormList()->GetFormAt(1, &key, &name));
  constexpr OsType kSettings = 0x5053515A;  // 'PSQZ'
  ASSERT_EQ(container->WriteResourceData(*letter, kPrintRecordSize, kSettings, key, nullptr, nullptr, false), 0);
  vuzorere::DisposeHandle(letter);
}

TEST_F(PrintCommands, PrintingWithoutKeptSettingsTakesTheFormsOwn) {
  StoreLetterSettingsOfTheForm(*db);
  Destination("form-settings.pdf");
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"P\"\rSave record([Person])\rAll records([Person])\r"
                    "Set output form([Person];\"Areas\")\rPrint selection([Person];*)"),
            0);
  EXPECT_EQ(ReadPageSetup(VQzPrintManager::GetPrintRecord()).paperWidth, 612);
}

TEST_F(PrintCommands, AFormsPrintSettingsApplyOutsideAJobOnly) {
  StoreLetterSettingsOfTheForm(*db);
  EXPECT_EQ(db->Run("Apply form print settings([Person];\"NoSuchForm\")"), 81);
  EXPECT_EQ(ReadPageSetup(VQzPrintManager::GetPrintRecord()).paperWidth, 595);
  EXPECT_FALSE(manager->CurrentProcessState().fSettingsChanged);
  Destination("applied.pdf");
  EXPECT_EQ(db->Run("Open print job\rApply form print settings([Person];\"Areas\")"), 1009);
  EXPECT_EQ(ReadPageSetup(VQzPrintManager::GetPrintRecord()).paperWidth, 595);
  ASSERT_EQ(db->Run("Close print job"), 0);
  ASSERT_EQ(db->Run("Apply form print settings([Person];\"Areas\")"), 0);
  EXPECT_EQ(ReadPageSetup(VQzPrintManager::GetPrintRecord()).paperWidth, 612);
  EXPECT_TRUE(manager->CurrentProcessState().fSettingsChanged);
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());  // printing opened for it only
}

// With three parameters a marker takes the markers after it along instead of stopping at the next.
TEST_F(PrintCommands, AMarkerMovedWithAThirdParameterTakesTheMarkersBelowAlong) {
  Destination("shifted.pdf");
  ASSERT_EQ(db->Run("vMove:=70\rvRow:=Print form([Person];\"Areas\";0)\rvStopped:=vMarker\rvNext:=vFooterMarker\r"
                    "vMove:=0\rvShift:=70\rvShifted:=Print form([Person];\"Areas\";0)\rPage break"),
            0);
  EXPECT_EQ(db->Number("vStopped"), 60);  // no lower than the footer marker after it
  EXPECT_EQ(db->Number("vNext"), 60);
  EXPECT_EQ(db->Number("vRow"), 40);
  EXPECT_EQ(db->Number("vMarker"), 70);
  EXPECT_EQ(db->Number("vFooterMarker"), 90);  // moved as far
  EXPECT_EQ(db->Number("vShifted"), 50);
}

TEST_F(PrintCommands, PrintSelectionWithContinueKeepsTheChangedSettingsAndAStarClearsThem) {
  Destination("kept.pdf");
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"P\"\rSave record([Person])\rAll records([Person])\r"
                    "Set output form([Person];\"Areas\")"),
            0);
  manager->CurrentProcessState().fSettingsChanged = true;
  ASSERT_EQ(db->Run("Print selection([Person];>)\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_TRUE(manager->CurrentProcessState().fSettingsChanged);
  ASSERT_EQ(db->Run("Print selection([Person];*)\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_FALSE(manager->CurrentProcessState().fSettingsChanged);
  EXPECT_TRUE(db->Responder().GetRequests().empty());  // neither showed a dialog
}

// Two-sided printing: off, on along the long edge, on along the short edge; anything else refused.
TEST_F(PrintCommands, TwoSidedPrintingComesFromTwoValues) {
  const struct {
    const char* set;
    double ok;
    const char* got;
  } cases[] = {{"Set print option(11;0)", 1, "1 0"},
               {"Set print option(11;1)", 1, "2 0"},
               {"Set print option(11;1;1)", 1, "3 0"},
               {"Set print option(11;1;2)", 0, "3 0"},
               {"Set print option(11;0;1)", 1, "1 0"}};
  for (const auto& c : cases) {
    ASSERT_EQ(db->Run(std::string(c.set) + "\rvOK:=OK\rGet print option(11;$a;$b)\rvGot:=String($a)+\" \"+String($b)"), 0)
        << c.set;
    EXPECT_EQ(db->Number("vOK"), c.ok) << c.set;
    EXPECT_EQ(db->Text("vGot"), c.got) << c.set;
  }
}

// "Start" with 1 starts the PDF printer and any other value stops it, by key and as action 3.
TEST_F(PrintCommands, ThePdfPrinterStartsForOneAndStopsForAnyOtherValue) {
  const struct {
    const char* command;
    bool stopped;
  } cases[] = {{"Set print option(\"PDFInfo:Start\";1)", false}, {"Set print option(\"PDFInfo:Start\";0)", true},
               {"Set print option(\"PDFInfo:Start\";1)", false}, {"Set print option(\"PDFInfo:Start\";2)", true},
               {"Set print option(201;3;1)", false},              {"Set print option(201;3;0)", true},
               {"Set print option(201;3;1)", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(db->Run(std::string(c.command) + "\rvOK:=OK"), 0) << c.command;
    EXPECT_EQ(db->Number("vOK"), 1) << c.command;
    VPDFPrinterServer* server = VPDFPrinterServer::GetCurrent();
    ASSERT_NE(server, nullptr);
    ASSERT_FALSE(server->GetPrinterStopPuts().empty());
    EXPECT_EQ(server->GetPrinterStopPuts().back(), c.stopped) << c.command;
  }
}

// Outside form printing the error stops the calling statement; the command's own answer is -1.
TEST_F(PrintCommands, MarkerPositionOutsideFormPrintingAnswersMinusOne) {
  ValueCell result;
  result.type = VT_UNDEFINED;
  CommandCall call;
  call.result = &result;
  call.command = 708;
  Command_708(call, 0);
  EXPECT_EQ(result.type, VT_LONGINT);
  EXPECT_EQ(result.u.longint, -1);
}

}  // namespace

// The settings step of a document printed through a form: nothing asked when the job wants no
// settings; a refused page setup asks again next time; both confirmed are not asked again.
TEST_F(PrintCommands, ThePrintSettingsOfAFormsDocumentAreAskedUntilConfirmedOnce) {
  VDBTableContext* context = db->Table(1);
  ASSERT_NE(context, nullptr);
  VDBQzTableProxy* table = context->GetTableProxy();
  // The steps take the table's context in the process: the one its language context has.
  EXPECT_EQ(GetTableContextOfTable(table), context);
  EXPECT_EQ(GetTableContextOfTable(table), context) << "the same again";
  EXPECT_EQ(GetTableContextOfTable(nullptr), nullptr);
  FormPrintJob quiet;
  EXPECT_TRUE(PreparePrintJob(quiet, table));
  EXPECT_TRUE(db->Responder().GetRequests().empty());

  FormPrintJob job;
  job.asksForSettings = true;
  EXPECT_FALSE(PreparePrintJob(job, nullptr)) << "no table";
  EXPECT_TRUE(db->Responder().GetRequests().empty());
  db->Responder().PushHit("bCancel");
  EXPECT_FALSE(PreparePrintJob(job, table));
  ASSERT_EQ(db->Responder().GetRequests().size(), 1u);
  EXPECT_EQ(db->Responder().GetRequests().back().form, "PageSetup");
  EXPECT_FALSE(job.settingsDone[0]);
  db->Responder().PushHit("bOK");
  db->Responder().PushHit("bCancel");
  EXPECT_FALSE(PreparePrintJob(job, table)) << "the print dialog refused";
  ASSERT_EQ(db->Responder().GetRequests().size(), 3u);
  EXPECT_EQ(db->Responder().GetRequests().back().form, "PrintJob");
  db->Responder().PushHit("bOK");
  db->Responder().PushHit("bOK");
  EXPECT_TRUE(PreparePrintJob(job, table));
  EXPECT_EQ(db->Responder().GetRequests().size(), 5u);
  EXPECT_TRUE(job.settingsDone[0] && job.settingsDone[1]);
  EXPECT_TRUE(PreparePrintJob(job, table));
  EXPECT_EQ(db->Responder().GetRequests().size(), 5u) << "not asked again for the same document";
  manager->ClosePrinting();
}

// A print error is reported once a document: the page in progress is given up and printing
// interrupted; a document without an error reports nothing, a new one reports again.
TEST_F(PrintCommands, APrintErrorIsReportedOnceADocument) {
  struct Case {
    sWORD error;
    bool reported;
  } cases[] = {{0, false}, {-4101, true}};
  for (const Case& c : cases) {
    SetPrintInterruptFlag(false);
    const size_t before = db->Responder().GetRequests().size();
    FormPrintJob job;
    job.pageInProgress = 3;
    manager->SetPrintError(c.error);
    ReportPrintErrorOnce(job);
    EXPECT_EQ(GetLastPrintError(), c.error);
    EXPECT_EQ(job.errorReported, c.reported);
    EXPECT_EQ(GetPrintInterruptFlag(), c.reported);
    EXPECT_EQ(job.pageInProgress, c.reported ? 0 : 3);
    EXPECT_EQ(db->Responder().GetRequests().size(), before + (c.reported ? 1 : 0)) << "error " << c.error;
    // Reported once: the same document's next error is read, not reported again.
    SetPrintInterruptFlag(false);
    manager->SetPrintError(-4102);
    ReportPrintErrorOnce(job);
    EXPECT_EQ(GetLastPrintError(), -4102);
    EXPECT_EQ(db->Responder().GetRequests().size(), before + 1);
    manager->SetPrintError(0);
  }
}

// An error in the form method drops the job's document while the area's page is still drawn on:
// the job ends with nothing written, and closing it after the error is harmless.
TEST_F(PrintCommands, AFormMethodsErrorInAJobDropsTheDocumentAndTheJobStillCloses) {
  const std::string path = Destination("failed.pdf");
  ASSERT_TRUE(db->Define("Catch", "vError:=Error"));
  db->SetNumber("vOK", -1);
  db->Run("On error call(\"Catch\")\rOpen print job\rvHeader:=Print form([Person];\"Areas\";200)\r"
          "vFail:=1\rvRow:=Print form([Person];\"Areas\";0)\rvRowOK:=OK\rvFail:=0\rClose print job\rvOK:=OK\r"
          "On error call(\"\")");
  EXPECT_EQ(db->Number("vError"), 15);
  EXPECT_EQ(db->Number("vRowOK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(manager->IsJobOpen());
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
}

// A volume with no room left: each way of ending a document (a job, a page of Print form, a
// selection, a quick report) says it could not be written, where and why, on the line that ends
// it, and leaves no file.
TEST_F(PrintCommands, ADocumentOnAFullVolumeSaysItCouldNotBeWrittenAndWhy) {
  const std::filesystem::path volume = folder / "Full";
  std::filesystem::create_directories(volume);
  if (::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no file system can be mounted here";
  struct StUnmount {
    std::filesystem::path folder;
    ~StUnmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{volume};
  {
    std::ofstream filler(volume / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
    }
  }
  ASSERT_TRUE(db->Define("Catch", "vError:=Error\rvLine:=Error line\rLast error stack(aCodes;aParts;aTexts)\r"
                                  "vTexts:=\"\"\rFor ($i;1;Size of array(aTexts))\rvTexts:=vTexts+aTexts{$i}+\"|\"\rEnd for"));
  ASSERT_EQ(db->Run("Create record([Person])\r[Person]name:=\"P\"\rSave record([Person])\rAll records([Person])\r"
                    "Set output form([Person];\"Areas\")\rvArea:=Create report area\rSet report table(vArea;1)\r"
                    "Insert report column(vArea;1;[Person]name)\rSet report destination(vArea;1;\"*\")"),
            0);
  const struct {
    const char* command;
    const char* method;  // the command that ends the document on its fourth line
  } commands[] = {
      {"Run report", "On error call(\"Catch\")\rvRow:=0\rvRow:=1\rRun report(vArea)\rvOK:=OK"},
      {"Close print job",
       "On error call(\"Catch\")\rOpen print job\rvRow:=Print form([Person];\"Areas\";200)\rClose print job\rvOK:=OK"},
      {"Page break", "On error call(\"Catch\")\rvRow:=0\rvRow:=Print form([Person];\"Areas\";200)\rPage break\rvOK:=OK"},
      {"Print selection", "On error call(\"Catch\")\rvRow:=0\rvRow:=1\rPrint selection([Person];*)\rvOK:=OK"},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    const std::string path = Destination("Full/lost.pdf");
    db->SetNumber("vError", 0);
    db->SetNumber("vLine", 0);
    db->SetText("vTexts", "");
    db->SetNumber("vOK", -1);
    ASSERT_TRUE(db->Define("Printing", c.method)) << db->ParseErrors();
    db->Run("Printing");
    EXPECT_EQ(db->Number("vOK"), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(db->Number("vError"), kPrintWriteError);
    EXPECT_EQ(db->Number("vLine"), 4);
    const std::string texts = db->Text("vTexts");
    EXPECT_NE(texts.find("could not be written to " + path), std::string::npos) << texts;
    EXPECT_NE(texts.find(std::strerror(ENOSPC)), std::string::npos) << texts;
    EXPECT_EQ(texts.find("cannot be read"), std::string::npos) << texts;
  }
}

// A page break after a job's last area begins a page nothing comes to: the job's document ends
// with the page printed last. A job that printed nothing writes no document and answers OK 0.
TEST_F(PrintCommands, AJobEndsWithItsLastPrintedPageAndAJobOfNothingWritesNone) {
  const struct {
    const char* script;
    int pages;  // 0: no document
  } cases[] = {
      {"Open print job\rvRow:=Print form([Person];\"Areas\";200)\rPage break(>)\rClose print job\rvOK:=OK", 1},
      {"Open print job\rvRow:=Print form([Person];\"Areas\";200)\rPage break\rClose print job\rvOK:=OK", 1},
      {"Open print job\rvRow:=Print form([Person];\"Areas\";200)\rPage break(>)\r"
       "vRow:=Print form([Person];\"Areas\";0)\rPage break(>)\rClose print job\rvOK:=OK",
       2},
      {"Open print job\rClose print job\rvOK:=OK", 0},
      {"Open print job\rPage break(>)\rClose print job\rvOK:=OK", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string path = Destination(("job" + std::to_string(++n) + ".pdf").c_str());
    db->SetNumber("vOK", -1);
    ASSERT_EQ(db->Run(c.script), 0);
    EXPECT_FALSE(manager->IsJobOpen());
    EXPECT_EQ(db->Number("vOK"), c.pages > 0 ? 1 : 0);
    ASSERT_EQ(std::filesystem::exists(path), c.pages > 0);
    if (c.pages == 0) continue;
    EXPECT_EQ(manager->GetLastDocumentPageCount(), c.pages);
    const std::string info = RunCommandOutput("pdfinfo '" + path + "' 2>/dev/null");
    EXPECT_NE(info.find("Pages:           " + std::to_string(c.pages) + "\n"), std::string::npos) << info;
    EXPECT_NE(PcPdfText(path, c.pages).find(c.pages == 1 ? "Areas title" : "Areas row"), std::string::npos);
  }
}
