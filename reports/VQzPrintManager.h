#pragma once
// The one print session of the application. Every printing feature goes through it: at any time
// the session belongs to at most one language process (a process that wants it while another
// prints waits), it brackets documents and pages, and it keeps the application's print record.
//
// The print back end here is the virtual PDF printer: one printer, "PDF", whose documents are
// PDF files. A document is written whole when it closes (a temporary file renamed over the
// target), to the destination path when one is set, else to "<document name>.pdf" in the user's
// documents folder. An aborted document writes nothing.
//
// The print record is a handle of 120 bytes; the fields read by the program, 16-bit values in
// the machine's order at these offsets: 4 vertical and 6 horizontal resolution, 8 page rectangle
// and 16 paper rectangle (top, left, bottom, right, in points, both in paper coordinates), 62
// first page, 64 last page, 66 copies. The back end keeps its page setup in bytes of its own:
// 30 the orientation (0 portrait, 1 landscape), 34 the scale in percent.
#include <map>
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"

namespace nexa {
class VDrawSurface;
class VGraphicContext;
}  // namespace nexa

constexpr nexa::sLONG kPrintRecordSize = 120;
constexpr nexa::sWORD kPrintAbortError = 128;
// The back end could not write its document.
constexpr nexa::sWORD kPrintWriteError = -1;

// The page setup as the back end keeps it in a print record.
struct QzPageSetup {
  nexa::sWORD paperWidth = 595, paperHeight = 842;  // portrait, in points
  bool landscape = false;
  nexa::sWORD scale = 100;  // percent
};
// The known paper names ("A4", "A5", "Letter", "Legal") and their portrait sizes; false for others.
bool GetPaperSize(const nexa::VString& name, nexa::sWORD& outWidth, nexa::sWORD& outHeight);
nexa::VString GetPaperName(nexa::sWORD width, nexa::sWORD height);
// The record's page setup; the record made consistent again from one (paper and page rectangles
// turned with the orientation, a margin of 18 points, the scale kept between 10 and 400).
QzPageSetup ReadPageSetup(vuzorere::Handle record);
void WritePageSetup(vuzorere::Handle record, const QzPageSetup& setup);

class VQzPrintManager : public nexa::VObject {
 public:
  // Made on first use, kept while the application runs.
  static VQzPrintManager* Get();
  static void CreatePrintManager();
  // The application's print record (made with the back end's defaults on first use).
  static vuzorere::Handle GetPrintRecord();

  // --- the session ---
  bool IsOwnedByCurrentProcess() const;
  // Negative: reserved by that process (opened, no page begun yet); positive: printing.
  nexa::sWORD GetOwner() const { return fOwner; }
  void SetOwner(nexa::sWORD owner) { fOwner = owner; }
  // Waits, yielding to the other processes, while the slot is not 0; ends early when the waiting
  // process is aborted. The caller tests the slot again.
  void WaitWhileBusy(const nexa::sWORD& slot);
  void WaitForPrintSession() { WaitWhileBusy(fOwner); }
  void OpenPrinting();
  void ClosePrinting();

  // --- documents and pages ---
  void SetDocumentName(const nexa::VString& name) { fDocumentName = name; }
  void SetDocumentNameOption(const nexa::VString& name) { fDocumentNameOption = name; }
  // Where the next documents go; empty: the user's documents folder.
  void SetDestinationPath(const std::string& path) { fDestinationPath = path; }
  const std::string& GetDestinationPath() const { return fDestinationPath; }
  // Where the next document alone goes (the PDF printer's automatic saving sets it as the job
  // starts); it wins over the destination path.
  void SetNextDocumentPath(const std::string& path) { fNextDocumentPath = path; }
  // The file the last document was written to (empty when none was).
  const std::string& GetLastDocumentPath() const { return fLastDocumentPath; }
  nexa::sLONG GetLastDocumentPageCount() const { return fLastDocumentPages; }
  bool OpenPrintDocument();
  bool IsPrintDocumentOpen() const { return fDocumentPort != nullptr; }
  nexa::VDrawSurface* GetDocumentPort() const { return fDocumentPort; }
  // False when the back end reports an error (the caller then aborts).
  bool BeginPage();
  void EndPage();
  bool IsPageOpen() const { return !fNoPageOpen; }
  void ClosePrintDocument();
  // The context on the page while one is open, retained; null otherwise. Drawing is in points.
  nexa::VGraphicContext* RetainGraphicContext();
  nexa::sLONG GetPageCount() const { return fPageCount; }

  // --- dialogs ---
  // The page setup dialog on the record; true when confirmed (the record then holds the choice).
  bool RunPageSetupDialog(vuzorere::Handle record);

  // --- errors and aborting ---
  nexa::sWORD GetPrintError() const { return fPrintError; }
  void SetPrintError(nexa::sWORD error) { fPrintError = error; }
  void CancelPrinting() { fPrintError = kPrintAbortError; }
  // Ends everything the current process has open in the session; its document is not written.
  void AbortPrinting();
  void AbortIfPageOpen();
  void AbortIfOwnedByCurrentProcess();

  void InitDefaultPrintRecord();

 private:
  VQzPrintManager() = default;
  ~VQzPrintManager() override;
  std::string ChooseDocumentPath();

  bool fJobOpen = false;
  nexa::sWORD fOwner = 0;
  bool fNoPageOpen = true;
  nexa::VString fDocumentName;
  nexa::VString fDocumentNameOption;
  nexa::sLONG fPageCount = 0;
  nexa::sWORD fDialogOwner = 0;
  nexa::VDrawSurface* fDocumentPort = nullptr;  // owned
  nexa::VGraphicContext* fGraphicContext = nullptr;  // owned, while a page is open
  std::string fDocumentPath;
  std::string fDestinationPath;
  std::string fNextDocumentPath;
  std::string fLastDocumentPath;
  nexa::sLONG fLastDocumentPages = 0;
  nexa::sWORD fPrintError = 0;
  // The processes with an open document (the flag the process record keeps).
  std::map<nexa::sLONG, bool> fPrintDocumentOpen;
};

// The printable rectangle of the record (top, left, bottom, right), after the margins: a margin
// of -1 takes that side from the page rectangle, others are measured from the paper's edges.
void GetPrintablePageRect(nexa::sWORD outRect[4], vuzorere::Handle record, const nexa::sWORD margins[4]);

// The back end's printers: the one virtual PDF printer.
nexa::VString GetPdfPrinterDeviceName();
// The current printer's name; false (and empty) when there is none.
bool GetCurrentPrinterName(nexa::VString& out);
// Only a printer the back end has is accepted.
bool SetCurrentPrinterName(const nexa::VString& name);

// The user's documents folder: XDG_DOCUMENTS_DIR (from the environment or the user-dirs file of
// the configuration folder), else ~/Documents.
std::string GetUserDocumentsFolder();
