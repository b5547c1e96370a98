// The PDF output's automation of the virtual PDF printer: its strings, collections, connection
// points and event sink, and the manager's running check, printer stop and printer switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "reports/PDFCreatorMgr.h"
#include "reports/VPDFPrinterServer.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

// An object that offers no connection points and no class information.
class PlainObject : public IQzAutomationObject {
 public:
  sLONG GetIDOfName(const VString&) override { return -1; }
  QzHRESULT Invoke(sLONG, InvokeKind, const std::vector<QzVariant>&, QzVariant*) override {
    return kQzDISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace

TEST(PDFAutomation, StringsAndCollections) {
  QzBSTR empty;
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_TRUE(empty.ToString().IsEmpty());
  QzBSTR empty2{VString()};
  EXPECT_EQ(empty2.Get(), nullptr);
  QzBSTR text{VString("Grüße")};
  EXPECT_EQ(text.GetLength(), 5u);
  EXPECT_EQ(text.Get()[5], 0);
  EXPECT_EQ(text.ToString().ToUTF8(), "Grüße");

  auto printers = VRefPtr<IQzAutomationObject>::Adopt(new QzTextCollection({VString("PDF"), VString("Other")}));
  EXPECT_EQ(CollectionCount(printers.Get()), 2);
  EXPECT_EQ(CollectionItem(printers.Get(), QzVariant::ULong(2)).text.ToUTF8(), "Other");
  for (const sLONG bad : {0, 3}) {
    try {
      CollectionItem(printers.Get(), QzVariant::ULong(uLONG(bad)));
      ADD_FAILURE() << "no error for item " << bad;
    } catch (const QzComError& error) {
      EXPECT_EQ(error.result, kQzDISP_E_BADINDEX);
      EXPECT_EQ(error.collection, printers.Get());
      EXPECT_EQ(error.interface, kQzIID_ICollection);
    }
  }
  auto plain = VRefPtr<IQzAutomationObject>::Adopt(new PlainObject);
  EXPECT_THROW(CollectionCount(plain.Get()), QzComError);
  EXPECT_EQ(kQzIID_ICollection, QzInterfaceIDFromString("{A4C46780-499F-101B-BB78-00AA00383CBB}"));
  EXPECT_EQ(kQzIID_ICollection[0], 0x80);  // stored as the Windows structure lies in memory
}

TEST(PDFAutomation, ConnectionPointsAndTheEventInterface) {
  auto plain = VRefPtr<IQzAutomationObject>::Adopt(new PlainObject);
  IQzConnectionPoint* kept = reinterpret_cast<IQzConnectionPoint*>(0x1);
  IQzConnectionPoint* point = kept;
  // Without connection points: the container's failure, the out value untouched.
  EXPECT_EQ(FindEventConnectionPoint(plain.Get(), VPDFPrinterServer::kEventInterface, &point), kQzE_NOINTERFACE);
  EXPECT_EQ(point, kept);
  // An object that is not the server: its invoker is never ready, whatever the identifier.
  auto invoker = VRefPtr<PDFCreatorInvoker>::Adopt(PDFCreatorInvoker::Create(plain.Get()));
  EXPECT_FALSE(invoker->IsReady());
  EXPECT_FALSE(invoker->IsEventInterface(QzInterfaceID{}));
  EXPECT_EQ(invoker->PutPrinterStop(true), kQzE_NOINTERFACE);
  EXPECT_EQ(invoker->GetDispId(VString("cPrinterStop")), -1);

  auto server = VRefPtr<IQzAutomationObject>::Adopt(new VPDFPrinterServer);
  EXPECT_EQ(FindEventConnectionPoint(server.Get(), kQzIID_IDispatch, &point), kQzE_NOINTERFACE);
  EXPECT_EQ(FindEventConnectionPoint(server.Get(), VPDFPrinterServer::kEventInterface, &point), kQzS_OK);
  EXPECT_NE(point, kept);
  auto ready = VRefPtr<PDFCreatorInvoker>::Adopt(PDFCreatorInvoker::Create(server.Get()));
  EXPECT_TRUE(ready->IsReady());
  EXPECT_TRUE(ready->IsEventInterface(VPDFPrinterServer::kEventInterface));
  EXPECT_FALSE(ready->IsEventInterface(kQzIID_IDispatch));
}

TEST(PDFAutomation, TheSinkAnswersItsInterfacesAndPassesItsEvents) {
  PDFCreatorMgr manager;
  ASSERT_EQ(manager.EnsureStarted(), kQzS_OK);
  auto* sink = new PDFCreatorEventSink(&manager);
  for (const QzInterfaceID& id : {kQzIID_IUnknown, kQzIID_IDispatch, kQzIID_IExternalConnection,
                                  VPDFPrinterServer::kEventInterface}) {
    EXPECT_EQ(sink->QueryInterface(id), kQzS_OK);
    sink->Release();
  }
  EXPECT_EQ(sink->QueryInterface(kQzIID_ICollection), kQzE_NOINTERFACE);
  sLONG id = 0;
  EXPECT_EQ(sink->GetIDsOfNames(VString("x"), &id), kQzDISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(sink->Invoke(1), kQzS_OK);
  EXPECT_EQ(sink->Invoke(9), kQzS_OK);
  EXPECT_EQ(manager.GetJobReadyCount(), 1);
  EXPECT_EQ(sink->Release(), 0u);
  // The server's own event reaches the manager through its connection.
  VPDFPrinterServer::GetCurrent()->FireJobReady();
  EXPECT_EQ(manager.GetJobReadyCount(), 2);
}

TEST(PDFAutomation, PrinterStopIsSentOnlyToARunningServerAndStopsOnlyForOne) {
  PDFCreatorMgr manager;
  EXPECT_FALSE(manager.IsRunning());
  EXPECT_EQ(manager.SetPrinterStop(1), 1);  // never started: nothing sent
  EXPECT_FALSE(manager.IsEventInterface(VPDFPrinterServer::kEventInterface));
  ASSERT_EQ(manager.EnsureStarted(), kQzS_OK);
  EXPECT_TRUE(manager.IsEventInterface(VPDFPrinterServer::kEventInterface));
  VPDFPrinterServer* server = VPDFPrinterServer::GetCurrent();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetPrinterStopPuts(), std::vector<bool>{false});  // the first start clears the stop
  for (const uBYTE stop : {uBYTE(1), uBYTE(0), uBYTE(2), uBYTE(255)}) EXPECT_EQ(manager.SetPrinterStop(stop), kQzS_OK);
  EXPECT_EQ(server->GetPrinterStopPuts(), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(server->CountSinks(), 1u);
  // A server that went away is started again by the running check.
  server->SetCallFailure(kQzRPC_E_DISCONNECTED);
  EXPECT_TRUE(manager.IsRunning());
  // A new server (the old one's address may be reused): only its own start's put, and no failure.
  VPDFPrinterServer* again = VPDFPrinterServer::GetCurrent();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetPrinterStopPuts(), std::vector<bool>{false});
  EXPECT_EQ(manager.SetPrinterStop(1), kQzS_OK);
  EXPECT_EQ(again->GetPrinterStopPuts().back(), true);
  // A server closed by its user is started again too; any other failure is not running.
  ASSERT_EQ(manager.GetInvoker()->Call("cClose", IQzAutomationObject::kMethod, {}, nullptr), kQzS_OK);
  EXPECT_TRUE(manager.IsRunning());
  VPDFPrinterServer* third = VPDFPrinterServer::GetCurrent();
  EXPECT_FALSE(third->IsClosed());
  third->SetCallFailure(kQzE_FAIL);
  EXPECT_FALSE(manager.IsRunning());
  EXPECT_EQ(manager.SetPrinterStop(1), 1);
  EXPECT_EQ(VPDFPrinterServer::GetCurrent(), third);
  third->SetCallFailure(kQzS_OK);
  EXPECT_EQ(manager.Shutdown(), kQzS_OK);
  EXPECT_FALSE(manager.IsRunning());
  EXPECT_EQ(manager.SetPrinterStop(1), 1);
}

TEST(PDFAutomation, TheServersOptionsAreABagOfNamedValues) {
  PDFCreatorMgr manager;
  ASSERT_EQ(manager.EnsureStarted(), kQzS_OK);
  PDFCreatorInvoker* server = manager.GetInvoker();
  QzVariant value;
  ASSERT_EQ(server->Call("cOption", IQzAutomationObject::kPropertyPut,
                         {QzVariant::Text(VString("AutosaveFilename")), QzVariant::Text(VString("out"))}, nullptr),
            kQzS_OK);
  ASSERT_EQ(server->Call("cOption", IQzAutomationObject::kPropertyGet, {QzVariant::Text(VString("AutosaveFilename"))},
                         &value),
            kQzS_OK);
  EXPECT_EQ(value.text.ToUTF8(), "out");
  EXPECT_EQ(server->Call("cOption", IQzAutomationObject::kPropertyGet, {QzVariant::Text(VString("NoSuch"))}, &value),
            kQzDISP_E_BADINDEX);
  ASSERT_EQ(server->Call("cOptionsNames", IQzAutomationObject::kPropertyGet, {}, &value), kQzS_OK);
  const std::vector<VString> names = CollectionTexts(value.object.Get());
  EXPECT_EQ(names.size(), 7u);
  EXPECT_EQ(server->Call("cNoSuchMember", IQzAutomationObject::kMethod, {}, nullptr), kQzDISP_E_UNKNOWNNAME);
  ASSERT_EQ(server->Call("cPrinterStop", IQzAutomationObject::kPropertyGet, {}, &value), kQzS_OK);
  EXPECT_EQ(value.number, 0);  // cleared by the start
}

TEST(PDFAutomation, ThePrinterSwitchSavesAndRestoresTheCurrentPrinterAndClearsTheRequest) {
  PDFCreatorMgr manager;
  ASSERT_EQ(manager.EnsureStarted(), kQzS_OK);
  EXPECT_EQ(manager.GetPdfPrinterName().ToUTF8(), "PDF");
  EXPECT_TRUE(manager.IsPdfPrinter(VString("PDF")));
  EXPECT_TRUE(manager.IsPdfPrinter(VString()));  // the server's current printer
  EXPECT_FALSE(manager.IsPdfPrinter(VString("Laser")));
  // Without a request the job changes nothing.
  manager.PrepareJob();
  EXPECT_TRUE(manager.GetSavedPrinter().IsEmpty());
  manager.RequestPrinterSwitch();
  manager.PrepareJob();
  EXPECT_EQ(manager.GetSavedPrinter().ToUTF8(), "PDF");
  VString current;
  GetCurrentPrinterName(current);
  EXPECT_EQ(current.ToUTF8(), "PDF");
  manager.JobEnded();
  EXPECT_FALSE(manager.IsPrinterSwitchRequested());
  EXPECT_TRUE(manager.GetSavedPrinter().IsEmpty());
  manager.RequestPrinterSwitch();
  manager.Reset();
  EXPECT_FALSE(manager.IsPrinterSwitchRequested());
}

// An option of the running server, put as the language would.
static void PdfPutServerOption(PDFCreatorMgr* manager, const char* name, const QzVariant& value) {
  ASSERT_EQ(manager->GetInvoker()->Call("cOption", IQzAutomationObject::kPropertyPut,
                                        {QzVariant::Text(VString(name)), value}, nullptr),
            kQzS_OK);
}

// The server saves its jobs by itself into the folder.
static void PdfTurnAutosaveOn(PDFCreatorMgr* manager, const std::filesystem::path& folder) {
  PdfPutServerOption(manager, "UseAutosave", QzVariant::ULong(1));
  PdfPutServerOption(manager, "UseAutosaveDirectory", QzVariant::ULong(1));
  PdfPutServerOption(manager, "AutosaveDirectory", QzVariant::Text(VString(folder.string().c_str())));
}

TEST(PDFAutomation, AJobOfThePrintManagerIsSavedWhereTheServersAutosaveOptionsSay) {
  PDFCreatorMgr* manager = PDFCreatorMgr::Get();
  ASSERT_TRUE(manager->IsRunning());
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz-autosave-" + std::to_string(getpid()));
  auto put = [&](const char* name, const QzVariant& value) { PdfPutServerOption(manager, name, value); };
  PdfTurnAutosaveOn(manager, folder);
  put("AutosaveFilename", QzVariant::Text(VString("invoice")));
  EXPECT_EQ(manager->GetAutosavePath(), (folder / "invoice.pdf").string());
  put("AutosaveFilename", QzVariant::Text(VString("invoice.pdf")));  // no second extension
  EXPECT_EQ(manager->GetAutosavePath(), (folder / "invoice.pdf").string());
  manager->RequestPrinterSwitch();
  VQzPrintManager* printing = VQzPrintManager::Get();
  printing->OpenPrinting();
  ASSERT_TRUE(printing->BeginPage());
  EXPECT_TRUE(manager->IsJobPending());
  EXPECT_EQ(manager->GetSavedPrinter().ToUTF8(), "PDF");
  printing->EndPage();
  const sLONG ready = manager->GetJobReadyCount();
  printing->ClosePrintDocument();
  printing->ClosePrinting();
  // The document is where the server saves it; the server said the job is ready; the switch ended.
  EXPECT_EQ(printing->GetLastDocumentPath(), (folder / "invoice.pdf").string());
  EXPECT_TRUE(std::filesystem::exists(folder / "invoice.pdf"));
  EXPECT_EQ(manager->GetJobReadyCount(), ready + 1);
  EXPECT_FALSE(manager->IsJobPending());
  EXPECT_FALSE(manager->IsPrinterSwitchRequested());
  // A name pattern cannot be predicted: the manager's own destination applies.
  put("AutosaveFilename", QzVariant::Text(VString("<Title>")));
  EXPECT_TRUE(manager->GetAutosavePath().empty());
  PDFCreatorMgr::ShutdownPdfOutput();
  EXPECT_EQ(PDFCreatorMgr::GetIfExists(), nullptr);
  std::filesystem::remove_all(folder);
}

TEST(PDFAutomation, TheAutosaveFormatChoosesWhatThePrinterWritesAndAFormatItCannotWriteIsAnError) {
  PDFCreatorMgr* manager = PDFCreatorMgr::Get();
  ASSERT_TRUE(manager->IsRunning());
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz-autoformat-" + std::to_string(getpid()));
  auto put = [&](const char* name, const QzVariant& value) { PdfPutServerOption(manager, name, value); };
  PdfTurnAutosaveOn(manager, folder);
  put("AutosaveFilename", QzVariant::Text(VString("page")));
  VQzPrintManager* printing = VQzPrintManager::Get();
  auto printOnePage = [&] {
    printing->OpenPrinting();
    EXPECT_TRUE(printing->BeginPage());
    printing->EndPage();
    printing->ClosePrintDocument();
    printing->ClosePrinting();
  };
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  put("AutosaveFormat", QzVariant::ULong(6));
  EXPECT_EQ(manager->GetAutosavePath(), (folder / "page.ps").string());
  printOnePage();
  EXPECT_EQ(read(folder / "page.ps").rfind("%!PS-Adobe-3.0", 0), 0u);
  put("AutosaveFormat", QzVariant::ULong(14));
  printOnePage();
  ASSERT_TRUE(std::filesystem::exists(folder / "page.svg"));
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") == 0) {
    const std::string png = (folder / "svg.png").string();
    EXPECT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + (folder / "page.svg").string() + "'").c_str()), 0);
    EXPECT_EQ(read(png).rfind("\x89PNG", 0), 0u);
  }
  // TIFF: not a format the printer writes. The job makes nothing and the server reports it.
  put("AutosaveFormat", QzVariant::ULong(5));
  const sLONG errors = manager->GetErrorEventCount();
  printOnePage();
  EXPECT_FALSE(std::filesystem::exists(folder / "page.tif"));
  EXPECT_EQ(manager->GetErrorEventCount(), errors + 1);
  EXPECT_FALSE(manager->IsJobPending());
  EXPECT_EQ(printing->GetPrintError(), 0);
  // A name pattern: no pending job.
  put("AutosaveFormat", QzVariant::ULong(0));
  put("AutosaveFilename", QzVariant::Text(VString("a<Title>")));
  EXPECT_TRUE(manager->GetAutosavePath().empty());
  manager->PrepareJob();
  EXPECT_FALSE(manager->IsJobPending());
  manager->JobEnded();
  PDFCreatorMgr::ShutdownPdfOutput();
  std::filesystem::remove_all(folder);
}

// A value goes to an option in the option's own kind: the digits of a number for a numeric option
// (a text there read as format 0, PDF), a number's text for a text option; a text that is no
// number is refused, now or for the next job, leaving the option as it was.
TEST(PDFAutomation, AnOptionTakesAValueInItsOwnKindOrRefusesIt) {
  PDFCreatorMgr* manager = PDFCreatorMgr::Get();
  ASSERT_TRUE(manager->IsRunning());
  EXPECT_EQ(manager->SetOptionText("AutosaveFormat", VString("6"), true), 0);
  EXPECT_EQ(manager->GetAutosaveFormat(), 6);
  for (const char* refused : {"PNG", "", "6 pages", "-1"}) {
    EXPECT_NE(manager->SetOptionText("AutosaveFormat", VString(refused), true), 0) << refused;
    EXPECT_NE(manager->SetOptionText("AutosaveFormat", VString(refused), false), 0) << refused;
  }
  EXPECT_EQ(manager->GetAutosaveFormat(), 6);
  EXPECT_EQ(manager->SetOptionLong("AutosaveFilename", 2024, true), 0);
  EXPECT_EQ(manager->GetOption("AutosaveFilename").kind, QzVariant::kText);
  EXPECT_EQ(manager->GetOption("AutosaveFilename").text.ToUTF8(), "2024");
  PDFCreatorMgr::ShutdownPdfOutput();
}

TEST(PDFAutomation, OptionsSetBeforeAJobWaitForItAndAStandardResetWaitsForThePendingJob) {
  PDFCreatorMgr* manager = PDFCreatorMgr::Get();
  ASSERT_TRUE(manager->IsRunning());
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz-pending-" + std::to_string(getpid()));
  EXPECT_EQ(manager->SetOptionLong("NoSuchOption", 1, false), 1);
  EXPECT_EQ(manager->SetOptionLong("UseAutosave", 1, false), 0);
  EXPECT_EQ(manager->SetOptionLong("UseAutosaveDirectory", 1, false), 0);
  EXPECT_EQ(manager->SetOptionText("AutosaveDirectory", VString(folder.string().c_str()), false), 0);
  EXPECT_EQ(manager->SetOptionText("AutosaveFilename", VString("first"), false), 0);
  EXPECT_EQ(manager->SetOptionText("AutosaveFilename", VString("pending"), false), 0);  // replaces
  // Pending: the server has not seen them; the manager answers them.
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 0);
  QzVariant value;
  ASSERT_TRUE(manager->GetOptionValue("AutosaveFilename", value));
  EXPECT_EQ(value.text.ToUTF8(), "pending");
  EXPECT_FALSE(manager->GetVersion().IsEmpty());
  EXPECT_EQ(manager->GetJobCount(), 0);
  // The job applies them; they stay for the next.
  manager->PrepareJob();
  EXPECT_TRUE(manager->IsJobPending());
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 1);
  EXPECT_EQ(manager->GetAutosavePath(), (folder / "pending.pdf").string());
  // A reset asked while the job is pending waits for its end.
  manager->ResetStandardOptions();
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 1);
  EXPECT_FALSE(manager->GetOptionValue("NoSuchOption", value));
  // The server's event for another job's file leaves this one pending; for its own file it ends it.
  VPDFPrinterServer::GetCurrent()->SetOutputFilename((folder / "other.pdf").string());
  manager->OnJobReady();
  EXPECT_TRUE(manager->IsJobPending());
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 1);
  VPDFPrinterServer::GetCurrent()->SetOutputFilename((folder / "pending.pdf").string());
  manager->OnJobReady();
  EXPECT_FALSE(manager->IsJobPending());
  manager->JobEnded();
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 0);
  EXPECT_TRUE(manager->GetAutosavePath().empty());
  // Without a pending job the reset is at once; a failed job drops what was expected.
  EXPECT_EQ(manager->SetOptionLong("UseAutosave", 1, true), 0);
  manager->ResetStandardOptions();
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 0);
  VQzPrintManager::Get()->SetNextDocumentPath(std::string());
  PDFCreatorMgr::ShutdownPdfOutput();
  std::filesystem::remove_all(folder);
}

TEST(PDFAutomation, AJobHoldsTheServersOptionsAndPrinterStopAndGivesThemBackWhenItIsReady) {
  PDFCreatorMgr* manager = PDFCreatorMgr::Get();
  ASSERT_TRUE(manager->IsRunning());
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz-held-" + std::to_string(getpid())) / "deeper";
  ASSERT_EQ(manager->SetPrinterStop(1), kQzS_OK);
  EXPECT_TRUE(manager->IsPrinterStopped());
  EXPECT_EQ(manager->SetOptionLong("UseAutosave", 1, false), 0);
  EXPECT_EQ(manager->SetOptionLong("UseAutosaveDirectory", 1, false), 0);
  EXPECT_EQ(manager->SetOptionText("AutosaveDirectory", VString(folder.string().c_str()), false), 0);
  EXPECT_EQ(manager->SetOptionText("AutosaveFilename", VString("held"), false), 0);
  EXPECT_TRUE(manager->WaitForDriver());  // nothing printing: at once
  manager->PrepareJob();
  // The job runs with the pending options, without stop, its file expected and its folder made.
  EXPECT_TRUE(manager->IsJobPending());
  EXPECT_EQ(manager->GetExpectedOutput(), (folder / "held.pdf").string());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(manager->IsPrinterStopped());
  EXPECT_EQ(manager->GetOption("RemoveSpaces").number, 0);
  EXPECT_TRUE(manager->HasHeldOptions());
  // Ready: the options from before the job and the printer stop come back.
  VPDFPrinterServer::GetCurrent()->SetOutputFilename((folder / "held.pdf").string());
  manager->OnJobReady();
  EXPECT_FALSE(manager->IsJobPending());
  EXPECT_TRUE(manager->GetExpectedOutput().empty());
  EXPECT_FALSE(manager->HasHeldOptions());
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 0);
  EXPECT_EQ(manager->GetOption("RemoveSpaces").number, 1);
  EXPECT_TRUE(manager->IsPrinterStopped());
  // Synchronous: the options stay the job's until the wait at the document's end gives them back.
  manager->SetSynchronous(true);
  manager->PrepareJob();
  manager->OnJobReady();
  EXPECT_FALSE(manager->IsJobPending());
  EXPECT_TRUE(manager->HasHeldOptions());
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 1);
  manager->WaitWhilePrinting();
  EXPECT_FALSE(manager->HasHeldOptions());
  EXPECT_EQ(manager->GetOption("UseAutosave").number, 0);
  manager->SetSynchronous(false);
  // A format the printer cannot write: the server's last error says so and nothing is expected.
  EXPECT_EQ(manager->SetOptionLong("AutosaveFormat", 5, false), 0);
  manager->PrepareJob();
  EXPECT_FALSE(manager->IsJobPending());
  sLONG number = 0;
  VString text;
  ASSERT_TRUE(manager->GetLastError(&number, &text));
  EXPECT_EQ(number, kPdfPrinterErrFormat);
  EXPECT_FALSE(text.IsEmpty());
  EXPECT_FALSE(manager->HasHeldOptions());
  VQzPrintManager::Get()->SetNextDocumentPath(std::string());
  PDFCreatorMgr::ShutdownPdfOutput();
  std::filesystem::remove_all(folder.parent_path());
}
