// Plug-ins print through the host: they get the application's print record, exchange its
// settings as the portable block, switch the printer and give the print session back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/input/tests/FormSessionFixture.h"
#include "plugins/host/PluginHostCallbacks.h"
#include "reports/CQR_BuilderPlugin.h"
#include "runtime/VQzLegacyGlobals.h"
#include "reports/CQR_DocumentStore.h"
#include "reports/PluginPrintServices.h"
#include "reports/VQzPrintManager.h"
#include "runtime/QzProcessAPI.h"
#include "reports/tests/PdfTextOutput.h"
#include "platform/vuzorere/quickdraw/QDPort.h"
#include "database/VQzDatabase.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/VResourceChain.h"
#include "platform/fundus/VPtrStream.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "runtime/LanguageContextServices.h"
#include "runtime/tests/SchedulerFixture.h"

using namespace nexa;

namespace {

// One page of a plug-in: a picture in the drawing layer's stored form.
std::vector<uint8_t> PluginPage(const std::string& text) {
  vuzorere::QDPort port;
  port.OpenPicture(vuzorere::QDRect{0, 0, 200, 300});
  port.FrameRect(vuzorere::QDRect{10, 10, 100, 200});
  port.MoveTo(20, 50);
  port.DrawString(text);
  return port.ClosePicture()->Serialize();
}

QzHostCallBlock CallHost(int16_t selector, QzHostCallBlock block = {}) {
  PluginHostCallback(int16_t(-selector), &block);
  return block;
}

int16_t PrintPluginPage(const std::vector<uint8_t>& bytes) {
  QzHostCallBlock in{};
  in.handle = const_cast<uint8_t*>(bytes.data());
  in.long1 = int32_t(bytes.size());
  return CallHost(580, in).error;
}

const char* kPpStructure = R"(<base name="PluginPrinting" uuid="5A1E0C0DE0000000000000000000F1FA">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

class PluginPrinting : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kPpStructure, {});
    InstallPluginPrintServices();
    manager = VQzPrintManager::Get();
    WritePageSetup(VQzPrintManager::GetPrintRecord(), QzPageSetup());
  }
  void TearDown() override {
    manager->AbortPrinting();
    CloseSession();
  }
  QzHostCallBlock Call(int16_t selector, QzHostCallBlock block = {}) { return CallHost(selector, block); }
  VQzPrintManager* manager = nullptr;
};

TEST_F(PluginPrinting, TheCurrentRecordIsHandedOverItselfWithThePageUnlessAsked) {
  QzHostCallBlock in{};
  in.long3 = 7;
  QzHostCallBlock out = Call(130, in);
  EXPECT_EQ(out.handle, VQzPrintManager::GetPrintRecord());
  EXPECT_EQ(out.long1, 559);  // A4 inside the printer's 18-point edges
  EXPECT_EQ(out.long2, 806);
  EXPECT_EQ(out.long3, 0);
  in.long1 = in.long2 = -2;
  out = Call(130, in);
  EXPECT_EQ(out.handle, VQzPrintManager::GetPrintRecord());
  EXPECT_EQ(out.long1, 0);
  EXPECT_EQ(out.long2, 0);
}

TEST_F(PluginPrinting, SettingsGoOutAsTheBlockAndComeBackIntoTheRecord) {
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  QzHostCallBlock out = Call(581);
  ASSERT_EQ(out.error, 1);
  ASSERT_NE(out.handle, nullptr);
  EXPECT_EQ(vuzorere::GetHandleSize(static_cast<vuzorere::Handle>(out.handle)), kPrintSettingsBlockSize);
  QzHandle block = out.handle;
  // Another page setup, then the block puts the first one back.
  QzPageSetup letter;
  letter.paperWidth = 612;
  letter.paperHeight = 792;
  WritePageSetup(record, letter);
  QzHostCallBlock in{};
  in.handle = block;
  in.long1 = 1;
  out = Call(582, in);
  EXPECT_EQ(out.error, 1);
  EXPECT_EQ(ReadPageSetup(VQzPrintManager::GetPrintRecord()).paperWidth, 595);
  // Without a handle nothing is installed.
  WritePageSetup(VQzPrintManager::GetPrintRecord(), letter);
  std::vector<char> before(*VQzPrintManager::GetPrintRecord(), *VQzPrintManager::GetPrintRecord() + kPrintRecordSize);
  out = Call(582);
  EXPECT_EQ(out.error, -1);
  EXPECT_EQ(std::memcmp(before.data(), *VQzPrintManager::GetPrintRecord(), kPrintRecordSize), 0);
  // A swap turns it and a second swap turns it back.
  std::vector<char> bytes(*static_cast<vuzorere::Handle>(block), *static_cast<vuzorere::Handle>(block) + kPrintSettingsBlockSize);
  in = {};
  in.handle = block;
  EXPECT_EQ(Call(584, in).error, 1);
  EXPECT_NE(std::memcmp(bytes.data(), *static_cast<vuzorere::Handle>(block), 8), 0);
  EXPECT_EQ(Call(584, in).error, 1);
  EXPECT_EQ(std::memcmp(bytes.data(), *static_cast<vuzorere::Handle>(block), kPrintSettingsBlockSize), 0);
  EXPECT_EQ(Call(584).error, -1);
  vuzorere::DisposeHandle(static_cast<vuzorere::Handle>(block));
}

TEST_F(PluginPrinting, ThePrinterByNameAndTheSessionGivenBackOnlyWithoutAJob) {
  QzHostCallBlock out = Call(563);
  EXPECT_EQ(out.error, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.string + 1), out.string[0]), "PDF");
  QzHostCallBlock in{};
  const char* name = "No such printer";
  in.string[0] = uint8_t(std::strlen(name));
  std::memcpy(in.string + 1, name, std::strlen(name));
  EXPECT_EQ(Call(564, in).error, -1);
  in.string[0] = 3;
  std::memcpy(in.string + 1, "PDF", 3);
  EXPECT_EQ(Call(564, in).error, 0);

  manager->OpenPrinting();
  ASSERT_TRUE(manager->IsOwnedByCurrentProcess());
  ASSERT_TRUE(manager->OpenPrintJob());
  Call(105);
  EXPECT_TRUE(manager->IsOwnedByCurrentProcess());  // a job keeps the session
  Call(557);
  EXPECT_TRUE(manager->IsOwnedByCurrentProcess());
  manager->AbortPrinting();
  manager->OpenPrinting();
  Call(105);
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
}

// A plug-in's pages: pictures of the drawing layer, each drawn on a page of the session's
// document; a document of its own when printing was opened for them, else the running job's.
TEST_F(PluginPrinting, APluginsPagesReachTheDocument) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qzplugpages-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto page = PluginPage;
  const auto print = PrintPluginPage;
  const std::string alone = (folder / "alone.pdf").string();
  manager->SetNextDocumentPath(alone);
  QzHostCallBlock opened = Call(556);
  EXPECT_EQ(opened.long2, 1);
  EXPECT_EQ(opened.long4, 0);
  EXPECT_EQ(opened.long1, 0);  // nobody held it
  EXPECT_EQ(uint32_t(opened.longValue), 0x504A4F42u);  // the legacy toolbox's grant: 'PJOB'
  ASSERT_TRUE(manager->IsOwnedByCurrentProcess());
  QzHostCallBlock again = Call(556);
  EXPECT_EQ(again.long2, 0);  // held already, by the caller
  EXPECT_EQ(again.flag, 1);
  EXPECT_EQ(again.long1, std::abs(int32_t(manager->GetOwner())));
  EXPECT_NE(again.long1, 0);
  EXPECT_EQ(again.longValue, 0);
  EXPECT_EQ(print(page("Quarterly sales")), 0);
  // Bytes that are no picture print nothing.
  std::vector<uint8_t> damaged = page("cut");
  damaged.resize(damaged.size() / 2);
  EXPECT_EQ(print(damaged), -50);
  EXPECT_EQ(Call(580).error, -1);
  // An error left in the session fails the next page, which is closed all the same: the
  // session still goes back.
  EXPECT_EQ(print(page("Kept")), 0);
  manager->SetPrintError(128);
  EXPECT_EQ(print(page("Refused")), 128);
  EXPECT_FALSE(manager->IsPageOpen());
  Call(557);
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
  EXPECT_FALSE(manager->IsPrintDocumentOpen());
  // Printed again, the plug-in starts a document of its own.
  manager->SetNextDocumentPath(alone);
  ASSERT_EQ(Call(556).long2, 1);
  EXPECT_EQ(print(page("Quarterly sales")), 0);
  Call(557);
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
  ASSERT_TRUE(std::filesystem::exists(alone));
  const std::string text = PdfTextOutput(alone, "-raw");
  if (text.empty()) GTEST_SKIP() << "pdftotext cannot read " << alone;
  EXPECT_NE(text.find("Quarterly sales"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << text;
  // Inside a job the pages join its document, which the job's end writes.
  const std::string job = (folder / "job.pdf").string();
  manager->SetNextDocumentPath(job);
  manager->OpenPrinting();
  ASSERT_TRUE(manager->OpenPrintJob());
  opened = Call(556);
  EXPECT_EQ(opened.long4, 0x504A4F42);  // 'PJOB'
  EXPECT_EQ(opened.long2, 0);
  EXPECT_EQ(opened.flag, 1);  // the legacy toolbox is refused: the caller's job holds it
  EXPECT_EQ(opened.longValue, 0);
  EXPECT_EQ(print(page("First")), 0);
  EXPECT_EQ(print(page("Second")), 0);
  Call(557);
  EXPECT_TRUE(manager->IsJobOpen());
  manager->ClosePrintJob();
  const std::string pages = PdfTextOutput(job, "-raw");
  EXPECT_EQ(std::count(pages.begin(), pages.end(), '\f'), 2) << pages;
  EXPECT_LT(pages.find("First"), pages.find("Second")) << pages;
  std::filesystem::remove_all(folder);
}

// A page is printed only for a plug-in that claimed the session or whose process runs the job:
// anything else would open printing and a document that nobody gives back.
TEST_F(PluginPrinting, APageWithoutTheSessionIsRefused) {
  EXPECT_EQ(PrintPluginPage(PluginPage("Unclaimed")), -1);
  EXPECT_EQ(manager->GetOwner(), 0);
  EXPECT_FALSE(manager->IsPrintDocumentOpen());
  EXPECT_FALSE(manager->IsPageOpen());
}

// Plug-ins of two processes: a plug-in waits while another process prints, then prints a
// document of its own and gives the session back.
class PluginPrintingProcesses : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("qzplugprocs-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    InstallPluginPrintServices();
    manager = VQzPrintManager::Get();
  }
  void TearDown() override {
    manager->SetOwner(0);
    SchedulerTest::TearDown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  sLONG SpawnNamed(const char* name, std::function<void()> body) {
    bodies.push_back(std::move(body));
    return NewProcess(VString(name), RunBody, 1, 256 * 1024, 0, &bodies.back());
  }
  static void Pause(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      DelayProcess(CurrentProcessNumber(), 1);
      YieldToScheduler();
    }
  }
  // One round after the session's longest wait (300 ticks).
  void RunToEnd() {
    for (int i = 0; i < 2000 && AnyProcess(); ++i) {
      clock.AdvanceTicks(301);
      Rounds(1);
    }
  }
  std::filesystem::path folder;
  VQzPrintManager* manager = nullptr;
};

TEST_F(PluginPrintingProcesses, AnotherProcesssJobIsWaitedForNotJoined) {
  const std::string jobPath = (folder / "job.pdf").string(), chartPath = (folder / "chart.pdf").string();
  bool jobEnded = false, waited = false, heldAfter = true;
  QzHostCallBlock claim{};
  SpawnNamed("Invoices", [&] {
    manager->SetNextDocumentPath(jobPath);
    ASSERT_TRUE(manager->OpenPrintJob());
    ASSERT_TRUE(manager->BeginPage());
    manager->EndPage();
    Pause(40);  // the chart's process comes meanwhile
    manager->ClosePrintJob();
    jobEnded = true;
  });
  SpawnNamed("Chart", [&] {
    Pause(2);
    ASSERT_TRUE(manager->IsJobOpen());
    claim = CallHost(556);
    waited = jobEnded;
    manager->SetNextDocumentPath(chartPath);
    EXPECT_EQ(PrintPluginPage(PluginPage("Chart page")), 0);
    // As the chart plug-in does: the session goes back when it was opened for this print.
    if (claim.long2 == 1) CallHost(557);
    heldAfter = manager->IsOwnedByCurrentProcess();
  });
  RunToEnd();
  EXPECT_FALSE(AnyProcess());
  EXPECT_TRUE(waited);
  EXPECT_EQ(claim.long2, 1);
  EXPECT_EQ(claim.long4, 0);
  EXPECT_EQ(claim.flag, 0);
  EXPECT_EQ(uint32_t(claim.longValue), 0x504A4F42u);  // 'PJOB': printing was opened for the caller
  EXPECT_FALSE(heldAfter);
  EXPECT_EQ(manager->GetOwner(), 0);
  const std::string jobText = PdfTextOutput(jobPath, "-raw"), chartText = PdfTextOutput(chartPath, "-raw");
  ASSERT_TRUE(std::filesystem::exists(chartPath));
  if (chartText.empty()) GTEST_SKIP() << "pdftotext cannot read " << chartPath;
  EXPECT_NE(chartText.find("Chart page"), std::string::npos) << chartText;
  EXPECT_EQ(jobText.find("Chart page"), std::string::npos) << jobText;
}

// A claim that cannot wait (the main task never waits for a process) is refused: the session
// stays with its holder and no page is printed.
TEST_F(PluginPrintingProcesses, AClaimThatCannotWaitIsRefused) {
  bool release = false;
  const sLONG holder = SpawnNamed("Invoices", [&] {
    manager->OpenPrinting();
    while (!release) Pause(1);
    manager->ClosePrinting();
  });
  Rounds(2);
  ASSERT_EQ(std::abs(manager->GetOwner()), holder);
  const QzHostCallBlock claim = CallHost(556);
  EXPECT_EQ(claim.error, -1);
  EXPECT_EQ(claim.long1, holder);
  EXPECT_EQ(claim.long2, 0);
  EXPECT_EQ(claim.flag, 1);  // the legacy toolbox reads a refusal
  EXPECT_EQ(claim.longValue, 0);
  EXPECT_EQ(PrintPluginPage(PluginPage("Refused")), -1);
  EXPECT_EQ(std::abs(manager->GetOwner()), holder);
  release = true;
  RunToEnd();
  EXPECT_EQ(manager->GetOwner(), 0);
}

TEST_F(PluginPrinting, TheResourceListsOfAContainer) {
  QzHostCallBlock in{};
  in.param1 = 32000;
  QzHostCallBlock out = Call(326, in);
  EXPECT_EQ(out.error, -4);
  EXPECT_EQ(out.handle, nullptr);
  out = Call(324, in);
  EXPECT_EQ(out.error, -4);
  // The current container: an id past 16 bits is left out.
  CPseudoResManager* resources = reinterpret_cast<VQzDatabase*>(db->Database())->GetPseudoResourceManager();
  CPseudoResContainer* container = resources ? resources->GetCurrentContainer() : nullptr;
  ASSERT_NE(container, nullptr);
  constexpr OsType kType = 0x54455354;  // 'TEST'
  const char bytes[] = "x";
  for (sLONG id : {5, 40000})
    ASSERT_EQ(container->WriteResourceData(bytes, 1, kType, id, nullptr, nullptr, false), 0);
  in = {};
  in.long1 = int32_t(kType);
  out = Call(324, in);
  ASSERT_EQ(out.error, 0);
  ASSERT_NE(out.handle, nullptr);
  auto* ids = static_cast<vuzorere::Handle>(out.handle);
  ASSERT_EQ(vuzorere::GetHandleSize(ids), 2);
  int16_t id = 0;
  std::memcpy(&id, *ids, 2);
  EXPECT_EQ(id, 5);
  vuzorere::DisposeHandle(ids);
  out = Call(326, in);
  ASSERT_NE(out.handle, nullptr);
  auto* types = static_cast<vuzorere::Handle>(out.handle);
  bool found = false;
  for (sLONG at = 0; at + 4 <= vuzorere::GetHandleSize(types); at += 4) {
    uint32_t type = 0;
    std::memcpy(&type, *types + at, 4);
    found = found || type == kType;
  }
  EXPECT_TRUE(found);
  vuzorere::DisposeHandle(types);
}

// A plug-in builds a quick report: a builder for a table or from a stored report, field columns
// added through its reference, which names the report area the commands reach too.
VDBLanguageContext* gPpLanguage = nullptr;

// The plug-in calls from the method of a process: its language context is the current one.
class StPpCallingContext {
 public:
  explicit StPpCallingContext(VDBLanguageContext* context) : fKept(GetLanguageContextServices()) {
    LanguageContextServices services = fKept;
    gPpLanguage = context;
    services.currentContext = [] { return gPpLanguage; };
    SetLanguageContextServices(services);
  }
  ~StPpCallingContext() { SetLanguageContextServices(fKept); }

 private:
  const LanguageContextServices fKept;
};

TEST_F(PluginPrinting, AQuickReportBuilderTakesFieldColumns) {
  StPpCallingContext calling(db->LanguageContext());
  QzHostCallBlock in{};
  in.param1 = 1;
  QzHostCallBlock out = Call(526, in);
  ASSERT_NE(out.handle, nullptr);
  auto* builder = static_cast<vuzorere::Handle>(out.handle);
  ASSERT_EQ(vuzorere::GetHandleSize(builder), 12);
  uint32_t words[3];
  std::memcpy(words, *builder, sizeof words);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 0x44415A20u);  // 'DAZ '
  CQR_BuilderPlugin* area = CQR_BuilderPlugin::FindReportArea(sLONG(words[2]));
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->GetDocument().GetTableNumber(), 1);
  in = {};
  in.handle = builder;
  in.param1 = 1;
  in.param2 = 1;
  in.flag = 1;
  Call(527, in);
  ASSERT_EQ(area->GetDocument().GetColumns().size(), 1u);
  EXPECT_EQ(area->GetDocument().GetColumns()[0].data.ToUTF8(), "[Person]name");
  EXPECT_EQ(area->GetDocument().GetColumns()[0].field, 1);
  EXPECT_EQ(area->GetDocument().GetLayout().columnNumbers, std::vector<sLONG>({1}));
  // A field the table does not have, and a reference without the tag, add nothing.
  in.param2 = 9;
  Call(527, in);
  EXPECT_EQ(area->GetDocument().GetColumns().size(), 1u);
  const uint32_t wrongTag = 0x41424344;
  std::memcpy(*builder + 4, &wrongTag, 4);
  in.param2 = 1;
  Call(527, in);
  EXPECT_EQ(area->GetDocument().GetColumns().size(), 1u);
  // A stored report gives a builder with its columns.
  const std::string stored = WriteReportDocument(area->GetDocument());
  in = {};
  in.handle = const_cast<char*>(stored.data());
  in.long1 = int32_t(stored.size());
  out = Call(520, in);
  ASSERT_NE(out.handle, nullptr);
  std::memcpy(words, *static_cast<vuzorere::Handle>(out.handle), sizeof words);
  CQR_BuilderPlugin* copy = CQR_BuilderPlugin::FindReportArea(sLONG(words[2]));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetDocument().GetColumns().size(), 1u);
  EXPECT_EQ(copy->GetDocument().GetColumns()[0].data.ToUTF8(), "[Person]name");
  EXPECT_TRUE(CQR_BuilderPlugin::DeleteOffscreenArea(copy->GetAreaReference()));
  vuzorere::DisposeHandle(static_cast<vuzorere::Handle>(out.handle));
  // A ".qqr" file's bytes give one too.
  nexa::VPtrStream file;
  ASSERT_EQ(area->GetDocument().WriteToStream(&file), 0);
  in = {};
  in.handle = const_cast<void*>(file.GetDataPtr());
  in.long1 = int32_t(file.GetDataSize());
  out = Call(520, in);
  ASSERT_NE(out.handle, nullptr);
  std::memcpy(words, *static_cast<vuzorere::Handle>(out.handle), sizeof words);
  copy = CQR_BuilderPlugin::FindReportArea(sLONG(words[2]));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetDocument().GetColumns().size(), 1u);
  EXPECT_EQ(copy->GetDocument().GetColumns()[0].data.ToUTF8(), "[Person]name");
  EXPECT_TRUE(CQR_BuilderPlugin::DeleteOffscreenArea(copy->GetAreaReference()));
  EXPECT_TRUE(CQR_BuilderPlugin::DeleteOffscreenArea(area->GetAreaReference()));
  vuzorere::DisposeHandle(static_cast<vuzorere::Handle>(out.handle));
  vuzorere::DisposeHandle(builder);
  // Without data there is no builder.
  in = {};
  EXPECT_EQ(Call(520, in).handle, nullptr);
  // A builder given back goes with its report; what is no builder of the quick report stays the
  // plug-in's.
  in = {};
  in.param1 = 1;
  QzHostCallBlock made = Call(526, in);
  ASSERT_NE(made.handle, nullptr);
  std::memcpy(words, *static_cast<vuzorere::Handle>(made.handle), sizeof words);
  QzHostCallBlock gone = Call(521, made);
  EXPECT_EQ(gone.error, 0);
  EXPECT_EQ(gone.handle, nullptr);
  EXPECT_EQ(CQR_BuilderPlugin::FindReportArea(sLONG(words[2])), nullptr);
  vuzorere::Handle other = vuzorere::NewHandleClear(12);
  in = {};
  in.handle = other;
  QzHostCallBlock notOurs = Call(521, in);
  EXPECT_EQ(notOurs.error, -1);
  EXPECT_EQ(notOurs.handle, other);
  vuzorere::DisposeHandle(other);
  in = {};
  EXPECT_EQ(Call(521, in).error, 0);
}

// A builder's report as text, its settings changed by code first; what is no builder, no
// table, no code, row, column or statistic it has is refused and changes nothing.
TEST_F(PluginPrinting, AQuickReportBuildersTextAndSettings) {
  StPpCallingContext calling(db->LanguageContext());
  ASSERT_EQ(db->Run("For ($i;1;2)\nCreate record([Person])\n[Person]name:=Choose($i-1;\"Ada\";\"Bob\")\n"
                    "Save record([Person])\nEnd for\nAll records([Person])"),
            0);
  QzHostCallBlock in{};
  in.param1 = 1;
  const QzHostCallBlock made = Call(526, in);
  ASSERT_NE(made.handle, nullptr);
  in = {};
  in.handle = made.handle;
  in.param1 = in.param2 = 1;
  in.flag = 1;
  Call(527, in);
  uint32_t words[3];
  std::memcpy(words, *static_cast<vuzorere::Handle>(made.handle), sizeof words);
  CQR_Document& document = CQR_BuilderPlugin::FindReportArea(sLONG(words[2]))->GetDocument();
  const auto text = [&](int16_t table, int16_t expectedError) {
    QzHostCallBlock b{};
    b.handle = made.handle;
    b.param1 = table;
    b = Call(522, b);
    EXPECT_EQ(b.error, expectedError) << table;
    auto* block = static_cast<QzBlock*>(b.textHandle);
    if (!block) return std::string("none");
    std::string out(static_cast<const char*>(block->data), size_t(block->size));
    std::free(block->data);
    std::free(block);
    return out;
  };
  EXPECT_EQ(text(1, 0), "name\rAda\rBob\r");
  EXPECT_EQ(text(9, 4001), "none");
  db->LanguageContext()->SetDefaultTable(1);
  EXPECT_EQ(text(0, 0), "name\rAda\rBob\r");
  const auto set = [&](const char* code, int32_t first, int32_t second, int32_t third, const char* title,
                       QzHandle builder) {
    QzHostCallBlock b{};
    b.handle = builder;
    b.long1 = int32_t(uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                      uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]));
    b.long2 = first;
    b.long3 = second;
    b.long4 = third;
    b.name[0] = uint8_t(std::strlen(title));
    std::memcpy(b.name + 1, title, b.name[0]);
    return Call(530, b).error;
  };
  vuzorere::Handle notOurs = vuzorere::NewHandleClear(12);
  const struct {
    const char* code;
    int32_t first, second, third;
    const char* title;
    bool builder;
    int16_t error;
  } cases[] = {
      {"TITL", 1, -1, 0, "Who", true, 0},  {"TITL", 2, -1, 0, "Gone", true, -1}, {"TITL", 1, -1, 0, "Lost", false, -1},
      {"STAT", -3, 1, 16, "", true, 0},    {"STAT", -3, 1, 32, "", true, -1},   {"STAT", -3, 2, 16, "", true, -1},
      {"STAT", 4, 1, 16, "", true, -1},    {"REPT", 1, 0, 0, "", true, 0},      {"REPT", 0, 1, 0, "", true, -1},
      {"HIDE", -1, 0, 0, "", true, 0},     {"HIDE", 0, 0, 0, "", true, -1},     {"HIDE", -4, 0, 0, "", true, -1},
      {"SHOW", 1, 0, 0, "", true, 0},      {"WHAT", 1, 0, 0, "", true, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(set(c.code, c.first, c.second, c.third, c.title, c.builder ? made.handle : notOurs), c.error)
        << c.code << " " << c.first << " " << c.second << " " << c.third;
  ASSERT_EQ(document.GetColumns().size(), 1u);
  EXPECT_EQ(document.GetColumns()[0].title.ToUTF8(), "Who");
  EXPECT_FALSE(document.GetColumns()[0].repeated);
  EXPECT_FALSE(document.GetColumns()[0].hidden);
  EXPECT_EQ(document.GetLayout().cells[std::make_pair(1, -3)].totals, 16);
  EXPECT_FALSE(document.IsRowShown(-1));
  EXPECT_EQ(set("SHOW", -1, 0, 0, "", made.handle), 0);
  EXPECT_EQ(text(1, 0), "Who\rAda\rBob\r2\r");
  QzHostCallBlock gone = Call(521, made);
  EXPECT_EQ(gone.error, 0);
  vuzorere::DisposeHandle(notOurs);
}

TEST_F(PluginPrinting, TheHostsResourceFilesByReference) {
  auto* database = reinterpret_cast<VQzDatabase*>(db->Database());
  CPseudoResManager* resources = database->GetPseudoResourceManager();
  ASSERT_NE(resources, nullptr);
  QzHostCallBlock out = Call(347);
  // The opened database's own container is its main one, a store of its manager.
  CPseudoResContainer* main = resources->GetMainContainer();
  ASSERT_NE(main, nullptr);
  EXPECT_GE(out.param1, 1);
  EXPECT_EQ(GetPseudoResContainerAt(out.param1), main);
  VResourceChain* chain = database->GetResourceChain();
  EXPECT_EQ(out.param2, chain ? chain->GetFirstFileRef() : 0);
}

}  // namespace

// The session is claimed only when free: another process's stays its own and is named.
TEST_F(PluginPrinting, TheSessionIsClaimedOnlyWhenNoOtherProcessHoldsIt) {
  ASSERT_FALSE(manager->IsOwnedByCurrentProcess());
  QzHostCallBlock in{};
  in.long1 = 99;
  QzHostCallBlock out = Call(120, in);
  EXPECT_EQ(out.error, 0);
  EXPECT_EQ(out.long1, 0);
  EXPECT_TRUE(manager->IsOwnedByCurrentProcess());
  EXPECT_EQ(Call(120, in).long1, 0) << "held already";
  Call(105);
  EXPECT_FALSE(manager->IsOwnedByCurrentProcess());
  const nexa::sWORD other = nexa::sWORD(CurrentProcessNumber() + 5);
  manager->SetOwner(nexa::sWORD(-other));
  EXPECT_EQ(Call(120, in).long1, other);
  EXPECT_EQ(manager->GetOwner(), -other);
  manager->SetOwner(0);
}

namespace {

// The resource file that was current as printing opened, while it is open; none before.
TEST_F(PluginPrinting, TheResourceFileOfPrinting) {
  QzHostCallBlock in{};
  in.long4 = 7;
  EXPECT_EQ(Call(426, in).long4, 0);
  const nexa::uWORD kept = VQzLegacyGlobals::GetResFile();
  VQzLegacyGlobals::SetResFile(5);
  manager->OpenPrinting();
  const QzHostCallBlock open = Call(426, in);
  EXPECT_EQ(open.error, 0);
  EXPECT_EQ(open.long4, 5);
  manager->AbortPrinting();
  VQzLegacyGlobals::SetResFile(kept);
  EXPECT_EQ(Call(426, in).long4, 0);
}

}  // namespace
