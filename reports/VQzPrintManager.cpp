#include "reports/VQzPrintManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <utility>

#include <unistd.h>

#include "app/base/QzApplicationFlags.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/saisierec.h"
#include "language/interpreter/calcblock.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/vuzorere/printing/PrintOptions.h"
#include "platform/win32/KnownFolders.h"
#include "platform/win32/Winspool.h"
#include "reports/PDFCreatorMgr.h"
#include "reports/PrintPreview.h"
#include "reports/ReportDialogs.h"
#include "reports/VMessagePrDialogs.h"
#include "resources/CPseudoResManager.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzStringLists.h"
#include "runtime/VQzLegacyGlobals.h"

using namespace nexa;

namespace {

constexpr sLONG kWaitTicks = 300;
constexpr sLONG kPausedState = 5;  // GetProcessState of a paused process
constexpr sLONG kPmWaitingList = 173, kPmJobNameList = 852, kPmJobNameIndex = 60;
constexpr sLONG kPmErrorIndex = 45;
constexpr nexa::OsType kPmPrintSettingsType = 0x5053515A;  // 'PSQZ' 

vuzorere::Handle gPrintRecord = nullptr;
VQzPrintManager* gPmManager = nullptr;
bool gPmInterrupt = false;
bool gPmFormCancel = false;
sWORD gPmLastPrintError = 0;
sWORD gPmGlobalFrame[4] = {0, 0, 0, 0};

// The session's number of the calling process; the tasks outside the processes (the main task)
// share one.
sLONG SessionNumber() {
  const sLONG n = CurrentProcessNumber();
  return n > 0 ? n : 32767;
}

bool IsRecord(vuzorere::Handle record) { return vuzorere::IsPrintRecord(record); }

// A name that cannot leave the documents folder nor hide the file.
std::string SafeFileName(const VString& name) {
  std::string out;
  for (const char c : name.ToUTF8()) out += (c == '/' || c == '\\' || c == '\0' || c == ':') ? '_' : c;
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  return out.empty() ? std::string("Document") : out;
}

VString PmProcessName(sLONG n) {
  VString name;
  if (VTask* task = ProcessTask(n)) task->GetName(name);
  if (name.IsEmpty()) name = VString(("Process " + std::to_string(n)).c_str());
  return name;
}

bool PmProgressPreference() {
  // The database preference "print_progress" (interface/user): the host database's, else the
  // program's dialog database's; on unless one says off.
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (database && database->GetHostDatabase()) database = database->GetHostDatabase();
  if (!database) database = GetDialogDatabase();
  VPreferences* preferences = database ? database->GetPreferences() : nullptr;
  return !preferences || preferences->GetBooleanPref("interface/user", "print_progress", true);
}

// The dialogs of the back end, shown by the program's forms.
bool PmStyleDialog(vuzorere::Handle record) {
  QzPageSetup setup = ReadPageSetup(record);
  if (!RunPageSetupDialogOf(setup)) return false;
  WritePageSetup(record, setup);
  return true;
}

bool PmJobDialog(vuzorere::Handle record) { return RunPrintJobDialogOf(record); }

sLONG PmAskingProcess() {
  const taskuser* user = GetCurrentTaskUser();
  return user ? user->GetProcessNumber() : 0;
}

bool PmIsAborted(sLONG process) {
  taskuser* user = GetProcessTaskUser(process);
  return user && user->IsAbortRequested();
}

void PmProcessEnded() {
  if (!gPmManager) return;
  // A process that ends of itself prints what it left open; one stopped drops it, which is said:
  // nobody else learns that its pages went nowhere.
  if (!IsProcessStopped()) {
    gPmManager->EndProcessJob();
  } else if (gPmManager->HasProcessDocumentOpen()) {
    const sLONG pages = gPmManager->GetPageCount();
    std::fprintf(stderr, "qzdeskrun: the %s of the process \"%s\" was not printed: the process was stopped before it %s (%ld %s dropped)\n",
                 gPmManager->IsJobOpen() ? "print job" : "document", PmProcessName(CurrentProcessNumber()).ToUTF8().c_str(),
                 gPmManager->IsJobOpen() ? "closed the job" : "ended the page", long(pages), pages == 1 ? "page" : "pages");
  }
  gPmManager->AbortIfOwnedByCurrentProcess();
  gPmManager->ForgetCurrentProcess();
}

}  // namespace

bool GetPrintInterruptFlag() { return gPmInterrupt; }
void SetPrintInterruptFlag(bool set) {
  gPmInterrupt = set;
  // A cancel no printing took (a label's method) is not left for the next one.
  if (!set) gPmFormCancel = false;
}

void CancelFormPrinting() {
  gPmFormCancel = true;
  gPmInterrupt = true;
}

bool TakeFormPrintingCancel() { return std::exchange(gPmFormCancel, false); }

VString GetPrintingString(sLONG list, sLONG index) {
  VString text;
  if (LookupIndexedString(text, list, index)) return text;
  if (list == kPmWaitingList) {
    switch (index) {
      case 1: return VString("Printing");
      case 2: return VString(" waits for the printer, used by ");
      case 3: return VString("The process ");
      default: break;
    }
  }
  if (list == kPmJobNameList && index == kPmJobNameIndex) return VString("Print job ");
  return text;
}

void GetPrintablePageRect(sWORD out[4], vuzorere::Handle record, const sWORD margins[4]) {
  using namespace vuzorere;
  if (!IsRecord(record)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const sWORD paper[4] = {PrReadWord(record, kPrPaperRect), PrReadWord(record, kPrPaperRect + 2),
                          PrReadWord(record, kPrPaperRect + 4), PrReadWord(record, kPrPaperRect + 6)};
  const sWORD page[4] = {PrReadWord(record, kPrPageRect), PrReadWord(record, kPrPageRect + 2),
                         PrReadWord(record, kPrPageRect + 4), PrReadWord(record, kPrPageRect + 6)};
  for (int side = 0; side < 4; ++side) {
    if (margins[side] == -1)
      out[side] = page[side];
    else
      out[side] = side < 2 ? sWORD(paper[side] + margins[side]) : sWORD(paper[side] - margins[side]);
  }
}

void GetPrintableFrame(vuzorere::Handle record, sWORD out[4]) {
  GetPrintablePageRect(out, record, VQzPrintManager::Get()->CurrentProcessState().fPrintMargins);
  out[2] = sWORD(out[2] - out[0]);
  out[3] = sWORD(out[3] - out[1]);
  out[0] = out[1] = 0;
}

const sWORD* GetGlobalPrintablePageRect(vuzorere::Handle record) {
  GetPrintablePageRect(gPmGlobalFrame, record, VQzPrintManager::Get()->CurrentProcessState().fPrintMargins);
  return gPmGlobalFrame;
}

void ResetPrintMargins(QzProcessPrintState& state) {
  for (sWORD& margin : state.fPrintMargins) margin = -1;
}

VString GetPdfPrinterDeviceName() { return VString(vuzorere::kPrPdfPrinterName); }

bool GetCurrentPrinterName(VString& out) {
  std::string name;
  if (!vuzorere::PrGetRecordOptionText(VQzPrintManager::GetPrintRecord(), vuzorere::kPrOptionPrinterName, name)) {
    out.Clear();
    return false;
  }
  out = VString(name.c_str());
  return true;
}

bool SetCurrentPrinterName(const VString& name) {
  const std::string text = name.ToUTF8();
  if (text.empty() || text.size() > 256) return false;
  const sLONG kept = vuzorere::PrSetLayerOption(1, 61, 0);
  const bool accepted = vuzorere::PrSetRecordOptionText(VQzPrintManager::GetPrintRecord(), vuzorere::kPrOptionPrinterName, text);
  vuzorere::PrSetLayerOption(1, 61, kept);
  return accepted;
}

std::string GetUserDocumentsFolder() {
  std::string folder = win32::GetXdgUserDir("DOCUMENTS", "Documents");
  // Without a home the documents go below the working folder.
  return folder.empty() ? std::string("./Documents") : folder;
}

void CopyPrintRecordBytes(const void* source, void* destination) {
  if (source && destination) std::memmove(destination, source, kPrintRecordSize);
}

void ReplacePrintRecord(const void* recordBytes, bool resetJob) {
  vuzorere::Handle copy = vuzorere::PrNewRecordFrom(recordBytes);
  if (!copy) return;
  vuzorere::PrDisposeRecord(gPrintRecord);
  gPrintRecord = copy;
  if (resetJob) {
    vuzorere::PrWriteWord(copy, vuzorere::kPrFirstPage, 0);
    vuzorere::PrWriteWord(copy, vuzorere::kPrLastPage, 0);
    vuzorere::PrWriteWord(copy, vuzorere::kPrCopies, 1);
  }
}

void StorePrintRecordAndDropResource(vuzorere::Handle record, void* destination, sLONG resourceID) {
  vuzorere::PrCopyRecord(record, destination);
  if (resourceID == 0) return;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  if (CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr)
    resources->RemoveResource(kPmPrintSettingsType, resourceID);
}

void StorePrintRecordAndEmptyHandle(vuzorere::Handle record, void* destination, vuzorere::Handle* slot) {
  vuzorere::PrCopyRecord(record, destination);
  if (slot && *slot) vuzorere::SetHandleSize(*slot, 0);
}

vuzorere::Handle NewPrintRecordFromBlock(sLONG length, const void* bytes) {
  // A block of another size is no print record: nothing is read past it.
  if (!bytes || length != sLONG(kPrintRecordSize)) return nullptr;
  vuzorere::Handle record = vuzorere::PrNewRecordFrom(bytes);
  if (record) vuzorere::PrValidate(record);
  return record;
}

bool RunPageSetupOnRecordBytes(void* recordBytes) {
  VQzPrintManager* manager = VQzPrintManager::Get();
  if (!manager || !recordBytes) return false;
  vuzorere::Handle h = vuzorere::PrNewRecordFrom(recordBytes);
  if (!h) return false;
  manager->OpenPrinting();
  const bool confirmed = manager->RunPageSetupDialog(h);
  manager->ClosePrinting();
  if (confirmed) vuzorere::PrCopyRecord(h, recordBytes);
  vuzorere::DisposeHandle(h);
  return confirmed;
}

bool ApplyFormPrintSettings(VQzDatabase* database, sLONG formKey) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  std::vector<uBYTE> bytes;
  if (!resources || formKey == 0 || !resources->GetResource(kPmPrintSettingsType, formKey, bytes)) return false;
  vuzorere::Handle record = NewPrintRecordFromBlock(sLONG(bytes.size()), bytes.data());
  if (!record) return false;
  ReplacePrintRecord(*record, false);
  vuzorere::DisposeHandle(record);
  return true;
}

void PrintRecordToBuffer(vuzorere::Handle record, std::vector<uBYTE>& buffer) {
  buffer.clear();
  if (!record || !*record) return;
  const sLONG size = vuzorere::GetHandleSize(record);
  buffer.assign(reinterpret_cast<const uBYTE*>(*record), reinterpret_cast<const uBYTE*>(*record) + size);
}

sWORD GetLastPrintError() { return gPmLastPrintError; }

void ReportPrintError() {
  const sWORD code = TakeLastPrintError();
  if (gPmInterrupt || code == 0) return;
  gPmInterrupt = true;
  ReportPrintErrorCode(code);
}

sWORD TakeLastPrintError() { return gPmLastPrintError = vuzorere::PrError(); }

void ReportPrintErrorCode(sWORD code) {
  QzProcessPrintState& state = VQzPrintManager::Get()->CurrentProcessState();
  const bool command = std::exchange(state.fPrintCommandRunning, false);
  const bool footer = std::exchange(state.fPrintingFooter, false);
  // A document that could not be written says where and why, not the text its code has elsewhere.
  const std::string& why = vuzorere::PrGetWriteFailure();
  if (code == kPrintWriteError && !why.empty())
    ReportIndexedErrorDescribed(GetCurrentCalcBlock(), kPmErrorIndex, code, VString(why.c_str()), false);
  else
    ReportIndexedError(GetCurrentCalcBlock(), kPmErrorIndex, code);
  state.fPrintCommandRunning = command;
  state.fPrintingFooter = footer;
}

VString GetDocumentWriteFailure() {
  const std::string& why = vuzorere::PrGetWriteFailure();
  return VString(why.empty() ? "The document could not be written." : why.c_str());
}

void ReportPrintFailure(calcblock* block, const VString& reason) {
  ReportIndexedErrorDescribed(block, kPmErrorIndex, kPrintWriteError, reason, true);
}

// --- the manager ------------------------------------------------------------------------------------

VQzPrintManager* VQzPrintManager::Get() {
  if (!gPmManager) {
    gPmManager = new VQzPrintManager;
    vuzorere::PrSetDialogHandlers(PmStyleDialog, PmJobDialog);
    AddProcessEndHook(PmProcessEnded);
    // A form's step ends the job its methods opened.
    SetProcessPrintJobHooks([] { return gPmManager->HasProcessDocumentOpen(); }, [] { gPmManager->EndProcessJob(); });
  }
  return gPmManager;
}

void VQzPrintManager::CreatePrintManager() { Get()->InitDefaultPrintRecord(); }

vuzorere::Handle VQzPrintManager::GetPrintRecord() {
  if (!gPrintRecord) Get()->InitDefaultPrintRecord();
  return gPrintRecord;
}

VQzPrintManager::~VQzPrintManager() {
  if (fGraphicContext) fGraphicContext->Release();
  vuzorere::PrDisposePort(fDocumentPort);
}

QzProcessPrintState& VQzPrintManager::CurrentProcessState() { return fProcessStates[SessionNumber()]; }

void VQzPrintManager::ForgetCurrentProcess() {
  const sLONG self = SessionNumber();
  if (fOptionsOwner == self) fOptionsOwner = 0;
  fProcessStates.erase(self);
  std::erase(fSessionWaiters, self);
  if (fSessionGrantedTo == self) fSessionGrantedTo = 0;
}

void VQzPrintManager::InitDefaultPrintRecord() {
  if (gPrintRecord) return;
  const uWORD kept = VQzLegacyGlobals::GetResFile();
  vuzorere::PrOpen();
  if (vuzorere::PrError() != 0) VQzLegacyGlobals::SetResFile(kept);
  gPrintRecord = vuzorere::NewHandleClear(kPrintRecordSize);
  if (gPrintRecord) {
    const sLONG option = vuzorere::PrSetLayerOption(1, 61, 0);
    vuzorere::PrintDefault(gPrintRecord);
    vuzorere::PrSetLayerOption(1, 61, option);
    vuzorere::PrSetLayerOption(1, 1002, 0);
  }
  vuzorere::PrClose();
}

bool VQzPrintManager::IsOwnedByCurrentProcess() const {
  return fOwner != 0 && std::abs(sLONG(fOwner)) == SessionNumber();
}

void VQzPrintManager::SetOwner(sWORD owner) {
  if (owner == 0) {
    ReleaseSession();
    return;
  }
  fOwner = owner;
}

void VQzPrintManager::ReleaseSession() {
  fOwner = 0;
  WakeNextWaiter();
}

sLONG VQzPrintManager::NextWaiter() {
  while (!fSessionWaiters.empty() && !ProcessExists(fSessionWaiters.front())) fSessionWaiters.pop_front();
  // A paused waiter keeps its place but not the others from printing: its turn comes once resumed.
  for (const sLONG waiter : fSessionWaiters)
    if (ProcessExists(waiter) && GetProcessState(waiter) != kPausedState) return waiter;
  return 0;
}

void VQzPrintManager::WakeNextWaiter() {
  // Its delay ends: it looks at the session in the next round, not when the delay runs out.
  if (fOwner != 0) return;
  if (const sLONG next = NextWaiter()) DelayProcess(next, 0);
}

bool VQzPrintManager::IsSessionFreeFor(sLONG self) {
  // A process that ended never keeps the session.
  if (fOwner != 0 && std::abs(sLONG(fOwner)) != self && !ProcessExists(std::abs(sLONG(fOwner)))) ReleaseSession();
  if (fOwner != 0) return std::abs(sLONG(fOwner)) == self;
  if (CurrentProcessNumber() <= 0) return true;
  if (fSessionGrantedTo != 0 && gSchedulerYields.load(std::memory_order_relaxed) == fSessionGrantYields)
    return fSessionGrantedTo == self;
  fSessionGrantedTo = 0;
  const sLONG next = NextWaiter();
  return next == 0 || next == self;
}

bool VQzPrintManager::WaitUntil(const std::function<bool()>& turn, const std::function<sLONG()>& holder) {
  const sLONG self = SessionNumber();
  if (turn()) return true;
  VString text = GetPrintingString(kPmWaitingList, 3);
  text += PmProcessName(CurrentProcessNumber());
  text += GetPrintingString(kPmWaitingList, 2);
  StProgressActivity progress(GetPrintingString(kPmWaitingList, 1));
  bool ready = false;
  while (!(ready = turn())) {
    fWaitingMessage = text;
    fWaitingMessage += PmProcessName(holder());
    VProgressManager::SetOperation(progress.GetActivity(), 1, fWaitingMessage);
    if (CurrentProcessNumber() <= 0) break;  // the main task cannot wait for a process
    if (VProgressManager::IsUserAborted(progress.GetActivity()) || ApplicationQuitFlag || PmIsAborted(self)) break;
    DelayProcess(self, kWaitTicks);
    YieldToScheduler();
  }
  fWaitingMessage.Clear();
  return ready;
}

void VQzPrintManager::WaitWhileBusy(const sWORD& slot) {
  if (&slot == &fOwner) {
    WaitForPrintSession();
    return;
  }
  const sLONG self = SessionNumber();
  WaitUntil([&] { return slot == 0 || std::abs(sLONG(slot)) == self; }, [&] { return std::abs(sLONG(slot)); });
}

bool VQzPrintManager::WaitForPrintSession() {
  const sLONG self = SessionNumber();
  if (IsSessionFreeFor(self)) return true;
  if (CurrentProcessNumber() <= 0) return false;
  if (std::find(fSessionWaiters.begin(), fSessionWaiters.end(), self) == fSessionWaiters.end())
    fSessionWaiters.push_back(self);
  const bool turn = WaitUntil([&] { return IsSessionFreeFor(self); }, [&] { return SessionHolder(); });
  std::erase(fSessionWaiters, self);
  if (turn && fOwner == 0) {
    // Its to take before it next yields; the others keep their places.
    fSessionGrantedTo = self;
    fSessionGrantYields = gSchedulerYields.load(std::memory_order_relaxed);
  } else if (!turn) {
    WakeNextWaiter();
  }
  return turn;
}

sLONG VQzPrintManager::SessionHolder() {
  if (fOwner != 0) return std::abs(sLONG(fOwner));
  if (fSessionGrantedTo != 0) return fSessionGrantedTo;
  return NextWaiter();
}

void VQzPrintManager::NoteSessionBusy() {
  fBusyText = VString(fOwner != 0 ? "The print session is held by " : "The print session is promised to ");
  fBusyText += PmProcessName(SessionHolder());
  fBusyText += VString(".");
}

bool VQzPrintManager::OpenPrinting() {
  fBusyText.Clear();
  if (fJobOpen && IsOwnedByCurrentProcess()) return true;
  const sLONG self = SessionNumber();
  if (!WaitForPrintSession()) {
    NoteSessionBusy();
    return false;
  }
  if (fOwner == 0) {
    fOwner = sWORD(-self);
    fSessionGrantedTo = 0;
    vuzorere::PrSetError(0);  // a session taken anew starts without the last one's error
    ClaimProcessOptions();
  }
  if (fSavedResFile == 0) fSavedResFile = VQzLegacyGlobals::GetResFile();
  GetPrintRecord();
  vuzorere::PrOpen();
  fPrintingResFile = VQzLegacyGlobals::GetResFile();
  VQzLegacyGlobals::SetMemError(vuzorere::PrError());
  if (vuzorere::PrError() != 0) VQzLegacyGlobals::SetResFile(fSavedResFile);
  return true;
}

void VQzPrintManager::KeepOptionsIn(QzProcessPrintState& state) {
  vuzorere::Handle record = GetPrintRecord();
  state.fOwnRecord.assign(reinterpret_cast<const uBYTE*>(*record), reinterpret_cast<const uBYTE*>(*record) + kPrintRecordSize);
  state.fOwnDestination = vuzorere::PrGetFileDestination();
  state.fOwnDocumentName = fDocumentNameOption;
  state.fHasOwnOptions = true;
}

void VQzPrintManager::PutOptionsFrom(QzProcessPrintState& state) {
  if (!state.fHasOwnOptions) return;
  if (state.fOwnRecord.size() >= size_t(kPrintRecordSize)) CopyPrintRecordBytes(state.fOwnRecord.data(), *GetPrintRecord());
  vuzorere::PrSetFileDestination(state.fOwnDestination);
  fDocumentNameOption = state.fOwnDocumentName;
  state.fHasOwnOptions = false;
  state.fOwnRecord.clear();
}

void VQzPrintManager::ClaimProcessOptions() {
  const sLONG self = SessionNumber();
  if (fOptionsOwner == self) return;
  if (fOptionsOwner != 0) {
    auto earlier = fProcessStates.find(fOptionsOwner);
    if (earlier != fProcessStates.end() && (fOptionsOwner == 32767 || ProcessExists(fOptionsOwner)))
      KeepOptionsIn(earlier->second);
  }
  PutOptionsFrom(CurrentProcessState());
  fOptionsOwner = self;
}

void VQzPrintManager::WithProcessOptions(const std::function<void()>& use) {
  if (fOwner == 0 || IsOwnedByCurrentProcess()) {
    if (fOwner == 0) ClaimProcessOptions();
    use();
    return;
  }
  // Another process prints with the record: this process's options are put in for the change
  // alone, and the printing process's put back.
  QzProcessPrintState& mine = CurrentProcessState();
  QzProcessPrintState printing;
  KeepOptionsIn(printing);
  if (!mine.fHasOwnOptions) KeepOptionsIn(mine);
  PutOptionsFrom(mine);
  use();
  KeepOptionsIn(mine);
  PutOptionsFrom(printing);
}

void VQzPrintManager::ClosePrinting() {
  if (fJobOpen || !IsOwnedByCurrentProcess()) return;
  vuzorere::PrClose();
  if (fSavedResFile != 0) VQzLegacyGlobals::SetResFile(fSavedResFile);
  fSavedResFile = 0;
  fPrintingResFile = 0;
  ReleaseSession();
}

void VQzPrintManager::ChooseDocumentName() {
  const VString& name = !fDocumentNameOption.IsEmpty() ? fDocumentNameOption : fDocumentName;
  if (!name.IsEmpty()) vuzorere::PrSetDocumentName(std::u16string(name.View()));
}

std::string VQzPrintManager::ChooseDocumentPath() {
  VString name = !fDocumentNameOption.IsEmpty() ? fDocumentNameOption : fDocumentName;
  fDocumentName.Clear();
  if (!fNextDocumentPath.empty() || fNextFormat == vuzorere::PrOutputFormat::kNowhere)
    return std::exchange(fNextDocumentPath, std::string());
  if (!vuzorere::PrGetFileDestination().empty()) return vuzorere::PrGetFileDestination();
  if (!fDestinationPath.empty()) return fDestinationPath;
  std::string file = SafeFileName(name);
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".pdf") != 0) file += ".pdf";
  // The name the print options ask for is taken as asked.
  if (!fDocumentNameOption.IsEmpty()) return GetUserDocumentsFolder() + "/" + file;
  // "List.pdf", then "List 2.pdf"...: never an earlier document, nor one printing meanwhile.
  bool claimed = false;
  std::string path = win32::UnusedDocumentPath(GetUserDocumentsFolder(), file, claimed);
  if (claimed) fClaimedDocumentPath = path;
  return path;
}

std::string VQzPrintManager::ChooseToolboxDocumentPath(const std::string& name) {
  std::string file = win32::SafeDocumentFileName(name);
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".pdf") != 0) file += ".pdf";
  bool claimed = false;
  return win32::UnusedDocumentPath(GetUserDocumentsFolder(), file, claimed);
}

bool VQzPrintManager::OpenPrintDocument() {
  QzProcessPrintState& state = CurrentProcessState();
  if (state.fPrintDocumentOpen && fDocumentPort) return true;
  ChooseDocumentName();
  // The PDF printer's job may choose where its document goes, and in what format.
  if (!state.fPrintPreviewForJob) PdfDocumentOpening();
  vuzorere::PrOutputFormat format = std::exchange(fNextFormat, vuzorere::PrOutputFormat::kPDF);
  if (state.fPrintPreviewForJob) {
    // A previewed job's pages are pictures for the preview, in a folder of their own that goes
    // when they are shown.
    // The folder is made anew with a name no one else can guess or plant (mode 0700), so no other
    // user reads the pages and the cleanup never deletes a folder that is not the preview's own.
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    std::string folder = error || temp.empty() ? std::string() : (temp / "qz-preview-XXXXXX").string();
    if (folder.empty() || !mkdtemp(folder.data())) {
      fPreviewFolder.clear();
      fDocumentPath.clear();
      vuzorere::PrSetError(kPrintWriteError);
      VQzLegacyGlobals::SetMemError(kPrintWriteError);
      PdfDocumentFailed();
      return true;
    }
    fPreviewFolder = folder;
    fDocumentPath = fPreviewFolder + "/page.png";
    format = vuzorere::PrOutputFormat::kPNG;
  } else {
    fPreviewFolder.clear();
    fDocumentPath = ChooseDocumentPath();
  }
  std::error_code ignored;  // a folder that cannot be made fails the write, which says so
  if (!fDocumentPath.empty())
    std::filesystem::create_directories(std::filesystem::path(fDocumentPath).parent_path(), ignored);
  vuzorere::PrSetNextOutput(fDocumentPath, format);
  uint8_t block[8] = {0};
  const sWORD operation = 7;
  std::memcpy(block, &operation, 2);
  vuzorere::PrGeneral(block);
  fDocumentPort = vuzorere::PrOpenDoc(GetPrintRecord());
  vuzorere::PrClearNextOutput();
  fPageCount = 0;
  VQzLegacyGlobals::SetMemError(vuzorere::PrError());
  if (vuzorere::PrError() != 0 || !fDocumentPort) {
    if (vuzorere::PrError() == 0) vuzorere::PrSetError(kPrintWriteError);
    win32::ReleaseUnwrittenDocument(std::exchange(fClaimedDocumentPath, std::string()));
    PdfDocumentFailed();
    vuzorere::PrDisposePort(fDocumentPort);
    fDocumentPort = nullptr;
    return true;
  }
  state.fPrintDocumentOpen = true;
  return true;
}

bool VQzPrintManager::BeginPage() {
  const bool ownedOnEntry = IsOwnedByCurrentProcess();
  // Waits for its turn: drawing on another process's page would put these pages in its document.
  if (!ownedOnEntry && !OpenPrinting()) return false;
  if (!ownedOnEntry || fOwner < 0) {
    StartPrintProgress();
    fOwner = sWORD(std::abs(sLONG(fOwner)));
  }
  const uWORD previous = VQzLegacyGlobals::GetResFile();
  if (fPrintingResFile != 0) VQzLegacyGlobals::SetResFile(fPrintingResFile);
  OpenPrintDocument();
  if (fDocumentPort && fNoPageOpen) vuzorere::PrOpenPage(fDocumentPort);
  VQzLegacyGlobals::SetResFile(previous);
  if (fDocumentPort && fDocumentPort->pageOpen) {
    if (fNoPageOpen) fPageDrawn = false;
    fNoPageOpen = false;
    fPagePosition = -2;
    UpdatePrintProgress();
    if (!fProgressActivity) ++fPageCount;  // no progress counts the pages
  }
  fPagePosition = 0;
  return vuzorere::PrError() == 0 && fDocumentPort;
}

VGraphicContext* VQzPrintManager::RetainGraphicContext() {
  if (fGraphicContext) {
    // Asked for again after a command that drew nothing gave its page back undrawn.
    if (!fNoPageOpen) fPageDrawn = true;
    fGraphicContext->Retain();
    return fGraphicContext;
  }
  if (fNoPageOpen || !fDocumentPort) return nullptr;
  fPageDrawn = true;
  VDrawSurface* surface = vuzorere::PrGetPrinterSurface();
  if (!surface) return nullptr;
  fGraphicContext = VGraphicContext::Create(surface);
  if (!fGraphicContext) return nullptr;
  fGraphicContext->BeginUsingContext();
  fGraphicContext->Retain();
  return fGraphicContext;
}

bool VQzPrintManager::BeginQuickDrawDrawing() {
  if (fDrawingNesting != 0) {
    ++fDrawingNesting;
    return false;
  }
  VGraphicContext* context = RetainGraphicContext();
  if (!context) return false;
  fDrawingNesting = 1;  // the reference taken is the bracket's
  return true;
}

void VQzPrintManager::EndQuickDrawDrawing() {
  if (fDrawingNesting <= 0) return;
  if (--fDrawingNesting > 0) return;
  if (fGraphicContext) {
    if (!fDocumentPort) fNoPageOpen = true;
    fGraphicContext->Release();
  }
}

void VQzPrintManager::EndPage() {
  if (fNoPageOpen || (fOwner != 0 && !IsOwnedByCurrentProcess())) return;
  if (fGraphicContext) {
    fGraphicContext->EndUsingContext();
    fGraphicContext->Release();
    fGraphicContext = nullptr;
  }
  vuzorere::PrClosePage(fDocumentPort);
  fNoPageOpen = true;
  fPagePosition = 0;
}

void VQzPrintManager::CloseDocumentPort(vuzorere::PrPort*& port) {
  if (!port) return;
  const sLONG pages = port->pages;
  vuzorere::PrCloseDoc(port);
  port = nullptr;
  win32::ReleaseUnwrittenDocument(std::exchange(fClaimedDocumentPath, std::string()));
  YieldToSchedulerIfDue();
  if (!fPreviewFolder.empty()) {
    ShowPreviewPages(pages);
    return;
  }
  if (vuzorere::PrError() == 0) {
    if (pages > 0 && !vuzorere::PrGetLastFiles().empty()) {
      fLastDocumentPath = vuzorere::PrGetLastFiles().front();
      fLastDocumentPages = pages;
    }
    PdfDocumentEnded();
  } else {
    PdfDocumentFailed();
  }
}

void VQzPrintManager::ShowPreviewPages(sLONG pages) {
  std::vector<VRefPtr<VDrawSurface>> shown;
  if (vuzorere::PrError() == 0 && pages > 0)
    for (const std::string& file : vuzorere::PrGetLastFiles())
      if (auto page = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::ReadPNG(VFilePath(VString(file.c_str())))))
        shown.push_back(page);
  std::error_code ignored;
  std::filesystem::remove_all(fPreviewFolder, ignored);
  fPreviewFolder.clear();
  ShowPrintPreview(fDocumentName, std::move(shown));
}

void VQzPrintManager::ClosePrintDocument() {
  // Another process's document is its own to close.
  if (fJobOpen || (fOwner != 0 && !IsOwnedByCurrentProcess())) return;
  EndPage();
  CloseDocumentPort(fDocumentPort);
  if (fGraphicContext) {
    fGraphicContext->Release();
    fGraphicContext = nullptr;
  }
  CurrentProcessState().fPrintDocumentOpen = false;
}

void VQzPrintManager::StartPrintProgress() {
  gPmInterrupt = false;
  if (PmProgressPreference() && !fProgressActivity) {
    fPageCount = 0;
    fPagePosition = -1;
    fProgressMessage = VString("Page : ");
    fProgressActivity = VProgressManager::BeginActivity(VString("Printing...."));
    VProgressManager::SetOperation(fProgressActivity, 1, fProgressMessage);
  }
  fPagePosition = 0;
}

void VQzPrintManager::UpdatePrintProgress() {
  if (!fProgressActivity) return;
  if (fPagePosition == -2) {
    ++fPageCount;
    fPagePosition = 0;
  }
  fProgressMessage = VString(("Page : " + std::to_string(fPageCount)).c_str());
  VProgressManager::SetOperation(fProgressActivity, 1, fProgressMessage);
  if (VProgressManager::IsUserAborted(fProgressActivity)) {
    gPmInterrupt = true;
    vuzorere::PrSetError(kPrintAbortError);
  }
}

void VQzPrintManager::EndPrintProgress() {
  if (fJobOpen) return;
  fPageCount = 0;
  if (fProgressActivity) {
    VProgressManager::EndActivity(fProgressActivity);
    fProgressActivity = 0;
    fProgressMessage.Clear();
  }
}

bool VQzPrintManager::OpenPrintJob() {
  QzProcessPrintState& state = CurrentProcessState();
  if (state.fPrintCommandRunning) return false;
  if (fJobOpen && IsOwnedByCurrentProcess()) return true;
  // Another process's job is its own: this one waits for its end.
  if (!WaitForPrintSession()) {
    NoteSessionBusy();
    return false;
  }
  if (!fJobOpen) {
    if (IsOwnedByCurrentProcess() && !fNoPageOpen) {
      EndPage();
      ClosePrintDocument();
      ClosePrinting();
    }
    if (!OpenPrinting()) return false;
    fDocumentName = GetPrintingString(kPmJobNameList, kPmJobNameIndex);
    fDocumentName += VString(std::to_string(fJobDocumentCounter).c_str());
    ++fJobDocumentCounter;
    fSavedLayerFlag = vuzorere::PrSetLayerFlag(1);
    state.fPrintPreviewForJob = state.fPrintPreviewRequested;
    OpenPrintDocument();
    if (state.fPrintDocumentOpen && fDocumentPort) fJobOpen = true;
    if (!fJobOpen) vuzorere::PrSetLayerFlag(fSavedLayerFlag);
  }
  return fJobOpen && IsOwnedByCurrentProcess();
}

bool VQzPrintManager::ClosePrintJob() {
  QzProcessPrintState& state = CurrentProcessState();
  if (state.fPrintCommandRunning || !fJobOpen || !IsOwnedByCurrentProcess()) return true;
  fJobOpen = false;
  const sWORD error = vuzorere::PrError();
  // The page a page break began for what never came is no page of the job's.
  if (!fNoPageOpen && !fPageDrawn) {
    vuzorere::PrDropPage(fDocumentPort);
    fNoPageOpen = true;
    fPagePosition = 0;
  }
  EndPage();
  if (error == 0) vuzorere::PrSetError(0);
  // A job that printed nothing writes no document, which its OK says; so does one whose format
  // the printer cannot write (its pages go nowhere).
  const bool printed =
      fDocumentPort && fDocumentPort->pages > 0 && fDocumentPort->format != vuzorere::PrOutputFormat::kNowhere;
  ClosePrintDocument();
  EndPrintProgress();
  ClosePrinting();
  state.fPrintPreviewForJob = false;
  vuzorere::PrSetLayerFlag(fSavedLayerFlag);
  return vuzorere::PrError() == 0 && printed;
}

bool VQzPrintManager::IsProcessJobOpen() const { return fJobOpen && IsOwnedByCurrentProcess(); }

bool VQzPrintManager::HasProcessDocumentOpen() const { return IsOwnedByCurrentProcess() && (fJobOpen || !fNoPageOpen); }

void VQzPrintManager::EndProcessJob() {
  if (IsProcessJobOpen()) {
    ClosePrintJob();
    return;
  }
  const QzProcessPrintState& state = CurrentProcessState();
  // A print command's own page is the command's to end.
  if (!IsOwnedByCurrentProcess() || fNoPageOpen || state.fPrintCommandRunning || state.fReportPrinting) return;
  EndPage();
  ClosePrintDocument();
  EndPrintProgress();
  ClosePrinting();
}

void VQzPrintManager::AbortPrinting() {
  if (!IsOwnedByCurrentProcess()) return;
  const sWORD kept = GetPendingLanguageErrorCode();
  if (fJobOpen) vuzorere::PrSetLayerFlag(fSavedLayerFlag);
  fJobOpen = false;
  if (fGraphicContext) {
    fGraphicContext->EndUsingContext();
    fGraphicContext->Release();
    fGraphicContext = nullptr;
  }
  fDrawingNesting = 0;
  fNoPageOpen = true;
  if (fDocumentPort) {
    // Dropped unfinished: nothing reaches the file, and the name it took is given back.
    vuzorere::PrDisposePort(fDocumentPort);
    fDocumentPort = nullptr;
    win32::ReleaseUnwrittenDocument(std::exchange(fClaimedDocumentPath, std::string()));
    PdfDocumentFailed();
  }
  if (fProgressActivity) {
    VProgressManager::EndActivity(fProgressActivity);
    fProgressActivity = 0;
    fProgressMessage.Clear();
  }
  fPageCount = 0;
  ClosePrinting();
  CurrentProcessState().fPrintDocumentOpen = false;
  if (GetPendingLanguageErrorCode() == 0) SetPendingLanguageErrorCode(kept);
}

void VQzPrintManager::AbortIfPageOpen() {
  if (!fNoPageOpen) AbortPrinting();
}

void VQzPrintManager::AbortIfOwnedByCurrentProcess() {
  if (IsOwnedByCurrentProcess()) AbortPrinting();
}

bool VQzPrintManager::RunPageSetupDialog(vuzorere::Handle record) {
  if (!IsRecord(record)) return false;
  if (fDialogOwner != 0) {
    WaitWhileBusy(fDialogOwner);
    if (fDialogOwner != 0) return false;
  }
  fDialogOwner = sWORD(SessionNumber());
  vuzorere::PrValidate(record);
  const bool confirmed = RunStyleDialogOnMainTask(record);
  fDialogOwner = 0;
  return confirmed;
}

bool VQzPrintManager::RunJobDialogOnMainTask(vuzorere::Handle record) {
  auto message = VRefPtr<VMessagePrJobDialog>::Adopt(new VMessagePrJobDialog(record, PmAskingProcess()));
  return RunPrDialogOnMainTask(message.Get());
}

bool VQzPrintManager::RunStyleDialogOnMainTask(vuzorere::Handle record) {
  const sLONG option = vuzorere::PrSetLayerOption(1, 61, 0);
  auto message = VRefPtr<VMessagePrStlDialog>::Adopt(new VMessagePrStlDialog(record, PmAskingProcess()));
  const bool confirmed = RunPrDialogOnMainTask(message.Get());
  vuzorere::PrSetLayerOption(1, 61, option);
  vuzorere::PrSetLayerOption(1, 1002, 0);
  return confirmed;
}

bool VQzPrintManager::RunJobDialog(vuzorere::Handle record, bool withPreview) {
  if (!IsRecord(record)) return false;
  if (fDialogOwner != 0) {
    WaitWhileBusy(fDialogOwner);
    if (fDialogOwner != 0) return false;
  }
  fDialogOwner = sWORD(SessionNumber());
  QzProcessPrintState& state = CurrentProcessState();
  SetPrintJobDialogPreview(withPreview, state.fPrintPreviewRequested);
  const bool confirmed = RunJobDialogOnMainTask(record);
  if (withPreview) state.fPrintPreviewForJob = GetPrintJobDialogPreview();
  fDialogOwner = 0;
  return confirmed;
}
