// The print session shared by the processes: waiting with a progress that names the owner, an
// aborted waiter, print jobs that gather several prints in one document, and the plug-ins'
// print settings block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/fundus/VProgressManager.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/vuzorere/printing/PrintOptions.h"
#include "platform/vuzorere/printing/tests/PrintedFiles.h"
#include "forms/saisierec.h"
#include "reports/VQzPrintManager.h"
#include "runtime/tests/SchedulerFixture.h"

using namespace nexa;

namespace {

class PrintSession : public SchedulerTest {
 protected:
  void SetUp() override {
    SchedulerTest::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("qz-session-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
    manager = VQzPrintManager::Get();
    manager->SetDestinationPath(std::string());
  }
  void TearDown() override {
    manager->SetDestinationPath(std::string());
    manager->SetOwner(0);
    SchedulerTest::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  sLONG SpawnNamed(const char* name, std::function<void()> body) {
    bodies.push_back(std::move(body));
    return NewProcess(VString(name), RunBody, 1, 256 * 1024, 0, &bodies.back());
  }
  // One page printed by the calling process, as a print command does.
  void PrintOnePage() {
    manager->OpenPrinting();
    if (manager->BeginPage()) manager->EndPage();
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
  }
  static void Pause(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      DelayProcess(CurrentProcessNumber(), 1);
      YieldToScheduler();
    }
  }
  // One round after the longest delay a process takes (the session's waits are 300 ticks).
  void Tick() {
    clock.AdvanceTicks(301);
    Rounds(1);
  }
  std::filesystem::path folder;
  VQzPrintManager* manager = nullptr;
};

}  // namespace

TEST_F(PrintSession, TheSecondProcessWaitsNamingTheFirstAndAnAbortedWaiterNeverOwnsIt) {
  manager->SetDestinationPath((folder / "shared.pdf").string());
  bool firstDone = false, secondPrinted = false, thirdGaveUp = false;
  sWORD ownerWhileSecondWaits = 0;
  SpawnNamed("Invoices", [&] {
    manager->OpenPrinting();
    ASSERT_TRUE(manager->BeginPage());
    Pause(40);  // the others come and wait meanwhile
    manager->EndPage();
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
    firstDone = true;
  });
  const sLONG second = SpawnNamed("Labels", [&] {
    Pause(2);
    ASSERT_TRUE(manager->BeginPage());
    ownerWhileSecondWaits = manager->GetOwner();
    secondPrinted = firstDone;
    manager->EndPage();
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
  });
  SpawnNamed("Impatient", [&] {
    Pause(3);
    manager->OpenPrinting();  // waits until the user gives up
    thirdGaveUp = !manager->IsOwnedByCurrentProcess();
    manager->ClosePrinting();  // not its own: nothing
  });
  // Wait until both wait; the progress names the first process.
  bool sawWaiting = false;
  for (int i = 0; i < 400 && !sawWaiting; ++i) {
    Tick();
    sawWaiting = manager->GetWaitingMessage().ToUTF8().find("Invoices") != std::string::npos;
  }
  ASSERT_TRUE(sawWaiting);
  // The user cancels the third process's wait (the last waiting activity begun).
  bool cancelled = false;
  for (int i = 0; i < 400 && !cancelled; ++i) {
    for (const auto& stack : VProgressManager::GetAllProgressInfo())
      if (stack.size() > 1 && stack[1].GetMessage().ToUTF8().find("Impatient") != std::string::npos)
        cancelled = VProgressManager::UserAbort(stack[0].GetUUID());
    if (!cancelled) Tick();
  }
  ASSERT_TRUE(cancelled);
  for (int i = 0; i < 2000 && AnyProcess(); ++i) Tick();
  EXPECT_FALSE(AnyProcess());
  EXPECT_TRUE(thirdGaveUp);
  EXPECT_TRUE(secondPrinted);
  EXPECT_EQ(ownerWhileSecondWaits, second);
  EXPECT_EQ(manager->GetOwner(), 0);
  EXPECT_TRUE(manager->GetWaitingMessage().IsEmpty());
}

// What it left open is printed: it ended of itself.
TEST_F(PrintSession, AProcessThatEndsHoldingTheSessionGivesItBack) {
  const std::string path = (folder / "left.pdf").string();
  manager->SetDestinationPath(path);
  SpawnNamed("Quitter", [&] {
    manager->OpenPrinting();
    manager->BeginPage();  // and ends without closing anything
  });
  for (int i = 0; i < 50 && AnyProcess(); ++i) Tick();
  EXPECT_EQ(manager->GetOwner(), 0);
  EXPECT_FALSE(manager->IsPrintDocumentOpen());
  EXPECT_TRUE(std::filesystem::exists(path));
}

// A job its process left open is printed as the process ends of itself; a process stopped (at the
// quit, by the user) drops it and says so on standard error, naming the process.
TEST_F(PrintSession, AJobLeftOpenIsPrintedAsItsProcessEndsOrDroppedSayingSoWhenItIsStopped) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped" : "ended");
    const std::string path = (folder / (stopped ? "stopped.pdf" : "ended.pdf")).string();
    manager->SetDestinationPath(path);
    ::testing::internal::CaptureStderr();
    SpawnNamed("Ledger", [&] {
      ASSERT_TRUE(manager->OpenPrintJob());
      ASSERT_TRUE(manager->BeginPage());
      manager->EndPage();
      ASSERT_TRUE(manager->BeginPage());
      if (stopped) NoteProcessStopped();
    });
    for (int i = 0; i < 50 && AnyProcess(); ++i) Tick();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::filesystem::exists(path), !stopped);
    EXPECT_EQ(said.find("qzdeskrun: the print job of the process \"Ledger\" was not printed: the process was stopped "
                        "before it closed the job (2 pages dropped)") != std::string::npos,
              stopped)
        << said;
    EXPECT_FALSE(manager->IsJobOpen());
    EXPECT_EQ(manager->GetOwner(), 0);
  }
}

// A job stopped unfinished gives back the name it took in the documents folder: no empty
// document is left under it.
TEST_F(PrintSession, AJobStoppedInTheDocumentsFolderLeavesNoEmptyDocument) {
  const std::filesystem::path docs = folder / "docs";
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  const auto count = [&] {
    std::error_code ec;
    return std::distance(std::filesystem::directory_iterator(docs, ec), std::filesystem::directory_iterator());
  };
  ::testing::internal::CaptureStderr();
  SpawnNamed("Ledger", [&] {
    ASSERT_TRUE(manager->OpenPrintJob());
    ASSERT_TRUE(manager->BeginPage());
    EXPECT_EQ(count(), 1);  // taken while the job prints
    NoteProcessStopped();
  });
  for (int i = 0; i < 50 && AnyProcess(); ++i) Tick();
  ::testing::internal::GetCapturedStderr();
  unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(manager->IsJobOpen());
}

// A form's step ends the print job its methods opened (one page written), but leaves a job that
// was open when the step began.
TEST_F(PrintSession, AFormStepEndsTheJobItsMethodsOpenedAndKeepsOneOpenBefore) {
  const std::string path = (folder / "step.pdf").string();
  manager->SetDestinationPath(path);
  bool keptDuringStep = false, endedWithStep = true, keptAfterOwnStep = false;
  SpawnNamed("Form", [&] {
    saisierec controller(nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(manager->OpenPrintJob());
    controller.BeginEventHandling(false);
    PrintOnePage();
    controller.EndEventPrintJob();
    keptDuringStep = manager->IsJobOpen();
    controller.LeaveEventHandling(false);
    manager->ClosePrintJob();
    controller.BeginEventHandling(false);
    ASSERT_TRUE(manager->OpenPrintJob());
    PrintOnePage();
    controller.EndEventPrintJob();
    endedWithStep = manager->IsJobOpen();
    controller.LeaveEventHandling(false);
    // A step that opened nothing ends nothing.
    ASSERT_TRUE(manager->OpenPrintJob());
    controller.BeginEventHandling(false);
    controller.EndEventPrintJob();
    keptAfterOwnStep = manager->IsJobOpen();
    controller.LeaveEventHandling(false);
    manager->ClosePrintJob();
  });
  for (int i = 0; i < 50 && AnyProcess(); ++i) Tick();
  EXPECT_TRUE(keptDuringStep);
  EXPECT_FALSE(endedWithStep);
  EXPECT_TRUE(keptAfterOwnStep);
  EXPECT_EQ(manager->GetOwner(), 0);
}

// A page begun outside a job, as Print form begins one, is printed when the form's step that
// began it ends, or the process: it was dropped, with nothing written.
TEST_F(PrintSession, APageBegunOutsideAJobIsPrintedWhenItsStepOrItsProcessEnds) {
  const std::string byStep = (folder / "step.pdf").string(), byProcess = (folder / "process.pdf").string();
  bool writtenByStep = false, keptByStep = false;
  SpawnNamed("Step", [&] {
    saisierec controller(nullptr, nullptr, nullptr, 0);
    manager->SetDestinationPath(byStep);
    controller.BeginEventHandling(false);
    manager->OpenPrinting();
    ASSERT_TRUE(manager->BeginPage());
    controller.EndEventPrintJob();
    controller.LeaveEventHandling(false);
    writtenByStep = std::filesystem::exists(byStep);
    // A page open when the step began is left to the method that began it.
    manager->SetDestinationPath(byProcess);
    manager->OpenPrinting();
    ASSERT_TRUE(manager->BeginPage());
    controller.BeginEventHandling(false);
    controller.EndEventPrintJob();
    controller.LeaveEventHandling(false);
    keptByStep = manager->IsPageOpen() && !std::filesystem::exists(byProcess);
  });
  for (int i = 0; i < 50 && AnyProcess(); ++i) Tick();
  EXPECT_TRUE(writtenByStep);
  EXPECT_TRUE(keptByStep);
  EXPECT_TRUE(std::filesystem::exists(byProcess));
  EXPECT_EQ(manager->GetOwner(), 0);
}

TEST_F(PrintSession, InJobModeThreePrintsMakeOneDocumentNamedAfterTheJob) {
  const std::string docs = (folder / "docs").string();
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  SpawnNamed("Job", [&] {
    ASSERT_TRUE(manager->OpenPrintJob());
    EXPECT_TRUE(manager->IsJobOpen());
    for (int i = 0; i < 3; ++i) PrintOnePage();
    EXPECT_TRUE(manager->IsPrintDocumentOpen());
    manager->ClosePrintJob();
    EXPECT_FALSE(manager->IsJobOpen());
    // A print command that runs does not open a job.
    manager->CurrentProcessState().fPrintCommandRunning = true;
    EXPECT_FALSE(manager->OpenPrintJob());
    manager->CurrentProcessState().fPrintCommandRunning = false;
  });
  for (int i = 0; i < 50 && AnyProcess(); ++i) Tick();
  unsetenv("XDG_DOCUMENTS_DIR");
  const std::string path = manager->GetLastDocumentPath();
  EXPECT_EQ(std::filesystem::path(path).parent_path().string(), docs);
  EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("Print job ", 0), 0u) << path;
  EXPECT_EQ(manager->GetLastDocumentPageCount(), 3);
  EXPECT_EQ(PrintedPdfPageCount(path), 3);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(docs), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(vuzorere::PrGetLayerFlag(), 0);
  EXPECT_EQ(manager->GetOwner(), 0);
}

TEST(PrintSettingsBlock, HoldsTheRecordAtItsOffsetAndTwoSwapsGiveTheSameBytes) {
  vuzorere::Handle record = vuzorere::NewHandleClear(kPrintRecordSize);
  vuzorere::PrintDefault(record);
  vuzorere::PrWriteWord(record, vuzorere::kPrCopies, 3);
  vuzorere::PrWriteWord(record, vuzorere::kPrLastPage, 9);
  EXPECT_EQ(NewPrintSettingsBlock(nullptr), nullptr);
  vuzorere::Handle block = NewPrintSettingsBlock(record);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(vuzorere::GetHandleSize(block), kPrintSettingsBlockSize);
  const auto* b = reinterpret_cast<const uBYTE*>(*block);
  sLONG offset = 0, copies = 0, last = 0;
  sWORD version = 0;
  double resolution = 0;
  std::memcpy(&offset, b, 4);
  std::memcpy(&version, b + 4, 2);
  std::memcpy(&copies, b + 16, 4);
  std::memcpy(&last, b + 24, 4);
  std::memcpy(&resolution, b + 40, 8);
  EXPECT_EQ(offset, 66);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(copies, 3);
  EXPECT_EQ(last, 9);
  EXPECT_EQ(resolution, 72.0);
  EXPECT_EQ(std::memcmp(b + 66, *record, kPrintRecordSize), 0);
  const std::vector<uBYTE> original(b, b + kPrintSettingsBlockSize);
  SwapPrintSettingsBlock(block);
  b = reinterpret_cast<const uBYTE*>(*block);
  EXPECT_EQ(b[3], 66);  // the other order
  EXPECT_EQ(b[5], 1);
  EXPECT_EQ(b[19], 3);   // copies turned too
  EXPECT_EQ(b[66 + 67], 3);  // and the record's copies
  EXPECT_NE(std::vector<uBYTE>(b, b + kPrintSettingsBlockSize), original);
  SwapPrintSettingsBlock(block);
  b = reinterpret_cast<const uBYTE*>(*block);
  EXPECT_EQ(std::vector<uBYTE>(b, b + kPrintSettingsBlockSize), original);
  // Read back into a record.
  vuzorere::Handle other = vuzorere::NewHandleClear(kPrintRecordSize);
  ASSERT_TRUE(SetPrintRecordFromBlock(other, block));
  EXPECT_EQ(vuzorere::PrReadWord(other, vuzorere::kPrCopies), 3);
  EXPECT_FALSE(SetPrintRecordFromBlock(nullptr, block));
  // A version 2 block: only the offset and the version turn.
  const sWORD two = 2;
  std::memcpy(*block + 4, &two, 2);
  const std::vector<uBYTE> before(b, b + kPrintSettingsBlockSize);
  SwapPrintSettingsBlock(block);
  b = reinterpret_cast<const uBYTE*>(*block);
  for (sLONG i = 6; i < kPrintSettingsBlockSize; ++i) ASSERT_EQ(b[i], before[size_t(i)]) << i;
  EXPECT_EQ(b[3], 66);
  EXPECT_EQ(b[5], 2);
  // An offset that points outside the block reads nothing.
  const sLONG far = 100;
  std::memcpy(*block, &far, 4);
  EXPECT_FALSE(SetPrintRecordFromBlock(other, block));
  vuzorere::DisposeHandle(other);
  vuzorere::DisposeHandle(block);
  vuzorere::DisposeHandle(record);
}

// A process that asks while another holds the session (between two of its pages) waits: it
// neither closes the other's document nor puts its pages in it, and each prints to the file its
// own options name, whichever set them first.
TEST_F(PrintSession, AWaitingProcessLeavesTheOtherDocumentWholeAndPrintsWithItsOwnOptions) {
  const std::string first = (folder / "first.pdf").string(), second = (folder / "second.pdf").string();
  bool secondDone = false;
  SpawnNamed("Region", [&] {
    manager->WithProcessOptions([&] { vuzorere::PrSetOption(VQzPrintManager::GetPrintRecord(), vuzorere::kPrOptionDestination, 2, 0, &first); });
    ASSERT_TRUE(manager->OpenPrinting());
    ASSERT_TRUE(manager->BeginPage());
    Pause(20);  // the other process sets its options and asks meanwhile
    manager->EndPage();
    ASSERT_TRUE(manager->BeginPage());
    manager->EndPage();
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
  });
  SpawnNamed("Sales", [&] {
    Pause(2);
    ASSERT_NE(manager->GetOwner(), 0);
    manager->WithProcessOptions([&] { vuzorere::PrSetOption(VQzPrintManager::GetPrintRecord(), vuzorere::kPrOptionDestination, 2, 0, &second); });
    // The printing process's own destination is untouched.
    EXPECT_EQ(vuzorere::PrGetFileDestination(), first);
    std::string seen;
    manager->WithProcessOptions([&] { seen = vuzorere::PrGetFileDestination(); });
    EXPECT_EQ(seen, second);
    // What a print command does first: what the process may hold of an earlier document ends.
    manager->ClosePrintDocument();
    manager->EndPage();
    ASSERT_TRUE(manager->OpenPrinting());  // waits for the other's end
    for (int page = 0; page < 3; ++page) {
      ASSERT_TRUE(manager->BeginPage());
      manager->EndPage();
    }
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
    secondDone = true;
  });
  for (int i = 0; i < 2000 && AnyProcess(); ++i) Tick();
  EXPECT_FALSE(AnyProcess());
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(PrintedPdfPageCount(first), 2);
  EXPECT_EQ(PrintedPdfPageCount(second), 3);
  vuzorere::PrSetFileDestination(std::string());
}

// The print record is the application's: a process that never set print options of its own prints
// with those in force (the destination another process set last included), never with those an
// ended process under the same number kept for itself.
TEST_F(PrintSession, AProcessWithoutOptionsOfItsOwnPrintsWithTheOnesInForceNotAnEndedProcesss) {
  const std::string invoices = (folder / "invoices.pdf").string(), region = (folder / "region.pdf").string();
  const auto setDestination = [&](const std::string& path) {
    manager->WithProcessOptions(
        [&] { vuzorere::PrSetOption(VQzPrintManager::GetPrintRecord(), vuzorere::kPrOptionDestination, 2, 0, &path); });
  };
  // Its options are its own while the other prints; it ends without printing.
  const sLONG ended = SpawnNamed("Region", [&] { Pause(2); setDestination(region); });
  SpawnNamed("Invoices", [&] {
    setDestination(invoices);
    ASSERT_TRUE(manager->OpenPrinting());
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(manager->BeginPage());
      Pause(10);  // the other process sets its options meanwhile
      manager->EndPage();
    }
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
  });
  for (int i = 0; i < 2000 && AnyProcess(); ++i) Tick();
  ASSERT_FALSE(AnyProcess());
  ASSERT_EQ(PrintedPdfPageCount(invoices), 2);
  std::string seen;
  bool done = false;
  const sLONG sales = SpawnNamed("Sales", [&] {
    manager->WithProcessOptions([&] { seen = vuzorere::PrGetFileDestination(); });
    PrintOnePage();
    done = true;
  });
  ASSERT_EQ(sales, ended);  // the number is the ended one's
  for (int i = 0; i < 2000 && AnyProcess(); ++i) Tick();
  EXPECT_TRUE(done);
  EXPECT_EQ(seen, invoices);
  EXPECT_EQ(PrintedPdfPageCount(invoices), 1);
  EXPECT_FALSE(std::filesystem::exists(region));
  vuzorere::PrSetFileDestination(std::string());
}

// The session goes to the processes in the order they asked for it, each woken as the one before
// gives it back: the clock here never reaches the end of a waiting process's delay, so a waiter
// that only looked again when its delay ran out would never print. The process that printed
// first and asks again comes after those already waiting.
TEST_F(PrintSession, WaitingProcessesGetTheSessionInTheOrderAskedAsSoonAsItIsGivenBack) {
  std::vector<std::string> order;
  const auto printPages = [&](const char* who, int pages) {
    ASSERT_TRUE(manager->OpenPrinting());
    order.push_back(who);
    for (int page = 0; page < pages; ++page) {
      ASSERT_TRUE(manager->BeginPage());
      Pause(3);
      manager->EndPage();
    }
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
  };
  manager->SetDestinationPath((folder / "shared.pdf").string());
  SpawnNamed("PA", [&] {
    printPages("PA", 2);
    printPages("PA again", 1);
  });
  SpawnNamed("PB", [&] {
    Pause(1);
    printPages("PB", 1);
  });
  SpawnNamed("PC", [&] {
    Pause(2);
    printPages("PC", 1);
  });
  for (int i = 0; i < 200 && AnyProcess(); ++i) {
    clock.AdvanceTicks(1);
    Rounds(1);
  }
  EXPECT_FALSE(AnyProcess());
  EXPECT_EQ(order, (std::vector<std::string>{"PA", "PB", "PC", "PA again"}));
  EXPECT_EQ(manager->GetOwner(), 0);
  for (int i = 0; i < 400 && AnyProcess(); ++i) Tick();  // a failed run's waiters end
}

// A process paused while it waits for the session keeps nobody from printing: the one behind it
// prints once the session is given back, the paused one reads as paused meanwhile, and once
// resumed it waits again and prints after. The clock never reaches the end of a waiting delay.
TEST_F(PrintSession, AProcessPausedWhileItWaitsLetsTheOnesBehindItPrintAndPrintsOnceResumed) {
  std::vector<std::string> order;
  const auto printPage = [&](const char* who, int rounds) {
    ASSERT_TRUE(manager->OpenPrinting());
    ASSERT_TRUE(manager->BeginPage());
    order.push_back(who);
    Pause(rounds);
    manager->EndPage();
    manager->ClosePrintDocument();
    manager->EndPrintProgress();
    manager->ClosePrinting();
  };
  const auto run = [&](int rounds, const std::function<bool()>& until) {
    for (int i = 0; i < rounds && !until(); ++i) {
      clock.AdvanceTicks(1);
      Rounds(1);
    }
  };
  manager->SetDestinationPath((folder / "shared.pdf").string());
  SpawnNamed("PA", [&] { printPage("PA", 10); });
  const sLONG paused = SpawnNamed("PB", [&] {
    Pause(1);
    printPage("PB", 1);
  });
  SpawnNamed("PC", [&] {
    Pause(2);
    printPage("PC", 1);
  });
  run(4, [] { return false; });
  ASSERT_EQ(order, std::vector<std::string>{"PA"});
  PauseProcess(paused);
  run(200, [&] { return order.size() >= 2 && manager->GetOwner() == 0; });
  EXPECT_EQ(order, (std::vector<std::string>{"PA", "PC"}));
  EXPECT_EQ(GetLanguageProcessState(paused), 2);
  EXPECT_TRUE(ProcessExists(paused));
  ResumeProcess(paused);
  run(200, [] { return !AnyProcess(); });
  EXPECT_FALSE(AnyProcess());
  EXPECT_EQ(order, (std::vector<std::string>{"PA", "PC", "PB"}));
  EXPECT_EQ(manager->GetOwner(), 0);
  for (int i = 0; i < 400 && AnyProcess(); ++i) Tick();  // a failed run's waiters end
}
