#pragma once
// The one print session of the application. Every printing feature goes through it: at any time
// the session belongs to at most one language process (a process that wants it while another
// prints waits), it brackets documents and pages, and it keeps the application's print record.
//
// The print back end is the compatibility layer's printing interface
// (platform/vuzorere/printing): its virtual PDF printer writes each document whole when it
// closes, to the destination path when one is set, else to "<document name>.pdf" in the user's
// documents folder; an aborted document writes nothing. With a CUPS printer chosen, the document
// goes to it as one job. The print record's layout is the back end's.
#include <deque>
#include <functional>
#include <vector>
#include <map>
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/printing/PrintingManager.h"

class calcblock;

class VQzDatabase;

namespace nexa {
class VDrawSurface;
class VGraphicContext;
}  // namespace nexa

// What printing keeps for each language process.
struct QzProcessPrintState {
  bool fPrintDocumentOpen = false;
  bool fPrintPreviewRequested = false;
  bool fPrintPreviewForJob = false;
  bool fPrintCommandRunning = false;  // a print command runs: jobs neither open nor close
  bool fPrintingFooter = false;
  bool fFormPrinting = false;     // a form area prints (Print form)
  bool fPrintingArea = false;     // Print form runs, the wait for the session included
  bool fReportPrinting = false;   // its area's form method runs
  bool fSettingsChanged = false;  // the print settings were set by a method since the last print
  nexa::uBYTE fOption14 = 0;
  nexa::sWORD fPrintMargins[4] = {-1, -1, -1, -1};  // top, left, bottom, right; -1 the page's
  // The process's print options while another process's are in the print record (the record's
  // bytes, the file destination, the document name option); empty while its own are there.
  std::vector<nexa::uBYTE> fOwnRecord;
  std::string fOwnDestination;
  nexa::VString fOwnDocumentName;
  bool fHasOwnOptions = false;
};

// The application-wide interrupt flag: long print and data operations clear it at their start
// and test it in their loops; a cancel, a reported print error or an error in a print event sets
// it.
bool GetPrintInterruptFlag();
void SetPrintInterruptFlag(bool set);
// A form's method cancelling while its form prints: the interrupt flag is set, and the printing
// that runs the form takes the cancel as its user's (a selection) or leaves out the area (a form).
void CancelFormPrinting();
bool TakeFormPrintingCancel();

class VQzPrintManager : public nexa::VObject {
 public:
  // Made on first use, kept while the application runs.
  static VQzPrintManager* Get();
  // The resource file that was current right after printing was opened; 0 while it is not open.
  nexa::uWORD GetPrintingResFile() const { return fPrintingResFile; }
  static void CreatePrintManager();
  // The application's print record (made with the back end's defaults on first use).
  static vuzorere::Handle GetPrintRecord();

  // --- the session ---
  bool IsOwnedByCurrentProcess() const;
  // Negative: reserved by that process (opened, no page begun yet); positive: printing.
  nexa::sWORD GetOwner() const { return fOwner; }
  void SetOwner(nexa::sWORD owner);
  // Waits, yielding to the other processes, while the slot is not 0, with a progress naming the
  // process in the slot; ends early when the waiting process is aborted or the application
  // quits. The caller tests the slot again. For the session, see WaitForPrintSession.
  void WaitWhileBusy(const nexa::sWORD& slot);
  // Waits for the session's turn of the current process: the processes that ask while it is busy
  // get it in the order they asked, each woken as the session is given back. True when it is the
  // current process's to take now (OpenPrinting takes it), false when the wait ended early.
  bool WaitForPrintSession();
  // The message the waiting shows now (empty while nobody waits).
  const nexa::VString& GetWaitingMessage() const { return fWaitingMessage; }
  // Takes the session for the current process, waiting while another holds it, and puts the
  // process's own print options in the print record. False when the session stays another's
  // (the wait was aborted, the application quits, or the caller cannot wait): nothing of the
  // other process's printing is touched then, and GetBusyText says why.
  bool OpenPrinting();
  // "The print session is held by PROCESS." for the last OpenPrinting that failed.
  const nexa::VString& GetBusyText() const { return fBusyText; }
  // Print options are each process's own: a change (or a look) made while another process
  // prints goes to the current process's options, not to the record the other one prints with.
  // The function runs with the current process's options in the print record.
  void WithProcessOptions(const std::function<void()>& use);
  void ClosePrinting();

  // --- documents and pages ---
  void SetDocumentName(const nexa::VString& name) { fDocumentName = name; }
  void SetDocumentNameOption(const nexa::VString& name) { fDocumentNameOption = name; }
  const nexa::VString& GetDocumentNameOption() const { return fDocumentNameOption; }
  // Where the next documents go; empty: the user's documents folder.
  void SetDestinationPath(const std::string& path) { fDestinationPath = path; }
  const std::string& GetDestinationPath() const { return fDestinationPath; }
  // Where the next document alone goes, and as what (the PDF printer's automatic saving sets it
  // as the job starts); it wins over the destination path.
  void SetNextDocumentPath(const std::string& path,
                           vuzorere::PrOutputFormat format = vuzorere::PrOutputFormat::kPDF) {
    fNextDocumentPath = path;
    fNextFormat = format;
  }
  // The file the last document was written to (empty when none was).
  const std::string& GetLastDocumentPath() const { return fLastDocumentPath; }
  nexa::sLONG GetLastDocumentPageCount() const { return fLastDocumentPages; }
  bool OpenPrintDocument();
  bool IsPrintDocumentOpen() const { return fDocumentPort != nullptr; }
  vuzorere::PrPort* GetDocumentPort() const { return fDocumentPort; }
  // False when the back end reports an error (the caller then aborts).
  bool BeginPage();
  void EndPage();
  bool IsPageOpen() const { return !fNoPageOpen; }
  // Whether something drew on the open page; a command that drew nothing gives back what it found,
  // so that a page only it asked for is no page of the job's.
  bool IsPageDrawn() const { return !fNoPageOpen && fPageDrawn; }
  void RestorePageDrawn(bool drawn) {
    if (!fNoPageOpen) fPageDrawn = drawn;
  }
  void ClosePrintDocument();
  // The context on the page while one is open, retained; null otherwise. Drawing is in points.
  nexa::VGraphicContext* RetainGraphicContext();
  bool BeginQuickDrawDrawing();
  void EndQuickDrawDrawing();
  nexa::sLONG GetPageCount() const { return fPageCount; }
  // The vertical position on the page (form printing advances it; the progress shows it).
  nexa::sLONG GetPagePosition() const { return fPagePosition; }
  void SetPagePosition(nexa::sLONG position) { fPagePosition = position; }

  // --- print jobs: the pages of several print commands in one document ---
  bool OpenPrintJob();
  // False when the job's document could not be written (the print error says why) or when it
  // printed nothing (no document is written).
  bool ClosePrintJob();
  bool IsJobOpen() const { return fJobOpen; }
  // The open job is the current process's; ending it writes its document.
  bool IsProcessJobOpen() const;
  // The current process has a job open, or a page that Print form began outside a job.
  bool HasProcessDocumentOpen() const;
  // Ends the process's job, or the page Print form began outside one, writing its document: what
  // the form's step or the process that began it leaves at its end is printed, not dropped.
  void EndProcessJob();

  // Where the program's next document goes: the path asked for it (which it uses up), else the
  // file destination, else the destination path, else the print options' document name as asked,
  // else its name (made safe and unused) in the user's documents folder, claimed there at once so
  // that a document another program prints at the same time takes the next name. The name is
  // forgotten.
  std::string ChooseDocumentPath();
  // Where a toolbox document goes: its name, without folder parts, unused in the user's documents
  // folder (made if missing). The program's pending document settings are left to the program.
  static std::string ChooseToolboxDocumentPath(const std::string& name);

  // --- dialogs (run on the main task) ---
  // The page setup dialog on the record; true when confirmed (the record then holds the choice).
  bool RunPageSetupDialog(vuzorere::Handle record);
  // The print job dialog (first and last page, copies; with the preview check box when asked).
  bool RunJobDialog(vuzorere::Handle record, bool withPreview);
  // The back end's dialogs where the main task runs: at once on the GUI thread, sent to the main
  // task from another thread and waited for. The style dialog runs without the dialogs' own
  // patches (layer option 61, kept) and leaves the page setup's validation (1002) off.
  static bool RunJobDialogOnMainTask(vuzorere::Handle record);
  static bool RunStyleDialogOnMainTask(vuzorere::Handle record);
  // The pages of the previewed document just closed, shown in the preview.
  void ShowPreviewPages(nexa::sLONG pages);
  nexa::sWORD GetDialogOwner() const { return fDialogOwner; }

  // --- progress ---
  void StartPrintProgress();
  void UpdatePrintProgress();
  void EndPrintProgress();
  // The message the progress shows ("Page : 3"), empty without a progress.
  const nexa::VString& GetProgressMessage() const { return fProgressMessage; }
  bool HasProgress() const { return fProgressActivity != 0; }

  // --- errors and aborting ---
  nexa::sWORD GetPrintError() const { return vuzorere::PrError(); }
  void SetPrintError(nexa::sWORD error) { vuzorere::PrSetError(error); }
  void CancelPrinting() { vuzorere::PrSetError(kPrintAbortError); }
  // Ends everything the current process has open in the session; its document is not written.
  void AbortPrinting();
  void AbortIfPageOpen();
  void AbortIfOwnedByCurrentProcess();
  // The ending process's print state goes: a process given its number later starts afresh, and
  // the options it left in the print record stay in force as nobody's own.
  void ForgetCurrentProcess();

  void InitDefaultPrintRecord();

  // What printing keeps for the current process (the main task has one of its own).
  QzProcessPrintState& CurrentProcessState();

 private:
  VQzPrintManager() = default;
  ~VQzPrintManager() override;
  void ChooseDocumentName();
  // The print record holds the options of fOptionsOwner: the current process's take their place,
  // the earlier owner's kept as its own.
  void ClaimProcessOptions();
  void KeepOptionsIn(QzProcessPrintState& state);
  void PutOptionsFrom(QzProcessPrintState& state);
  void CloseDocumentPort(vuzorere::PrPort*& port);
  // Free, and the current process's turn: nobody waits before it (the main task, which cannot
  // wait, takes a free session at once). A holder or a waiter that ended is dropped first.
  bool IsSessionFreeFor(nexa::sLONG self);
  void ReleaseSession();
  // The process that holds the session, or whose turn it is.
  nexa::sLONG SessionHolder();
  // The first waiter that may take the session now (one paused is passed over), 0 when none.
  nexa::sLONG NextWaiter();
  void NoteSessionBusy();  // the busy text for a session the current process did not get
  void WakeNextWaiter();
  // Shows the waiting progress and waits while the turn has not come.
  bool WaitUntil(const std::function<bool()>& turn, const std::function<nexa::sLONG()>& holder);

  bool fJobOpen = false;
  nexa::sWORD fOwner = 0;
  // The processes waiting for the session, in the order they asked; the one whose turn came has
  // it to take until it next yields.
  std::deque<nexa::sLONG> fSessionWaiters;
  nexa::sLONG fSessionGrantedTo = 0;
  nexa::uLONG8 fSessionGrantYields = 0;
  bool fNoPageOpen = true;
  bool fPageDrawn = false;  // the open page's graphic context was asked for: something drew on it
  nexa::sLONG fJobDocumentCounter = 0;
  nexa::VString fDocumentName;
  nexa::VString fDocumentNameOption;
  nexa::sLONG fPageCount = 0;
  nexa::sLONG fPagePosition = 0;
  nexa::uBYTE fSavedLayerFlag = 0;
  nexa::uWORD fSavedResFile = 0;
  nexa::uWORD fPrintingResFile = 0;
  nexa::sWORD fDialogOwner = 0;
  nexa::sLONG fProgressActivity = 0;  // the progress indicator; 0 none
  vuzorere::PrPort* fDocumentPort = nullptr;
  nexa::VGraphicContext* fGraphicContext = nullptr;  // owned, while a page is open
  nexa::sLONG fDrawingNesting = 0;
  nexa::VString fWaitingMessage;
  nexa::VString fBusyText;
  nexa::sLONG fOptionsOwner = 0;
  nexa::VString fProgressMessage;
  std::string fDocumentPath;
  std::string fDestinationPath;
  std::string fNextDocumentPath;
  vuzorere::PrOutputFormat fNextFormat = vuzorere::PrOutputFormat::kPDF;
  std::string fLastDocumentPath;
  // The unused name the next document took (made as an empty file, so that no other program
  // takes it too); given back at the end of the document when nothing was written to it.
  std::string fClaimedDocumentPath;
  std::string fPreviewFolder;  // the pages of a previewed document, while it is open
  nexa::sLONG fLastDocumentPages = 0;
  std::map<nexa::sLONG, QzProcessPrintState> fProcessStates;
};

// Reads the print error into the last print error and reports it to the language once: the
// interrupt flag is set so that it is not reported again.
void ReportPrintError();
nexa::sWORD GetLastPrintError();
// Reads the print error into the last print error and answers it.
nexa::sWORD TakeLastPrintError();
// Reports the print error to the language (error 45 with the code), whatever print command runs.
void ReportPrintErrorCode(nexa::sWORD code);
// Why the last document could not be written: its path and the system's reason when the back end
// knows them.
nexa::VString GetDocumentWriteFailure();
// A print that failed for a reason the program gives (a document not written, the session busy):
// "Cannot print." with the reason as the error's text; the code becomes the pending one.
void ReportPrintFailure(calcblock* block, const nexa::VString& reason);
// The string of list 173 (waiting) or 852 (job documents), the program's own text without one.
nexa::VString GetPrintingString(nexa::sLONG list, nexa::sLONG index);

// The printable rectangle of the record (top, left, bottom, right), after the margins: a margin
// of -1 takes that side from the page rectangle, others are measured from the paper's edges.
void GetPrintablePageRect(nexa::sWORD outRect[4], vuzorere::Handle record, const nexa::sWORD margins[4]);
// With the current process's margins; then moved to (0, 0); kept globally (the page frame).
void GetPrintableFrame(vuzorere::Handle record, nexa::sWORD outRect[4]);
const nexa::sWORD* GetGlobalPrintablePageRect(vuzorere::Handle record);
void ResetPrintMargins(QzProcessPrintState& state);

// The back end's printers: "PDF" and a CUPS server's.
nexa::VString GetPdfPrinterDeviceName();
// The current printer's name (record option 100); false (and empty) when there is none.
bool GetCurrentPrinterName(nexa::VString& out);
// Only a printer the back end has is accepted (at most 256 bytes).
bool SetCurrentPrinterName(const nexa::VString& name);

// Copies of the print record (a record's own copies are the printing layer's PrNewRecordFrom and
// PrCopyRecord).
void CopyPrintRecordBytes(const void* source, void* destination);
// The copy replaces the application's print record; with resetJob first and last page 0, one copy.
void ReplacePrintRecord(const void* recordBytes, bool resetJob);
void PrintRecordToBuffer(vuzorere::Handle record, std::vector<nexa::uBYTE>& buffer);
// The record copied out, then the form's stored print settings (pseudo-resource 'PSQZ' of that
// id, none for 0) dropped from the current database.
void StorePrintRecordAndDropResource(vuzorere::Handle record, void* destination, nexa::sLONG resourceID);
// The record copied out, then the handle in the slot (when there is one) emptied.
void StorePrintRecordAndEmptyHandle(vuzorere::Handle record, void* destination, vuzorere::Handle* slot);
// A record made from stored bytes: exactly one record's bytes, validated by the back end; null
// for anything else.
vuzorere::Handle NewPrintRecordFromBlock(nexa::sLONG length, const void* bytes);
// The page set-up dialog on a record's bytes (kPrintRecordSize), inside a print session of its
// own; when confirmed (true) the bytes hold the choice.
bool RunPageSetupOnRecordBytes(void* recordBytes);

// The print settings a form keeps (pseudo-resource 'PSQZ' of the form's key in the database)
// replace the application's print record; false when the form keeps none or they are no record.
bool ApplyFormPrintSettings(VQzDatabase* database, nexa::sLONG formKey);

// The print settings block of plug-ins: 186 bytes, the print record embedded at the offset its
// first field gives (66), in the writer's byte order.
constexpr nexa::sLONG kPrintSettingsBlockSize = 186;
vuzorere::Handle NewPrintSettingsBlock(vuzorere::Handle record);
bool SetPrintRecordFromBlock(vuzorere::Handle record, vuzorere::Handle block);
// To the other byte order in place; a block of another version than 1 has only its first two
// fields turned.
void SwapPrintSettingsBlock(vuzorere::Handle block);
// A print record's fields (its kPrintRecordSize bytes) to the other byte order in place.
void SwapPrintRecordBytes(nexa::uBYTE* record);

// The user's documents folder: XDG_DOCUMENTS_DIR (from the environment or the user-dirs file of
// the configuration folder), else ~/Documents.
std::string GetUserDocumentsFolder();
