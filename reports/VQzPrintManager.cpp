#include "reports/VQzPrintManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/fundus/VFilePath.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/win32/KnownFolders.h"
#include "reports/ReportDialogs.h"
#include "reports/PDFCreatorMgr.h"
#include "runtime/QzProcessAPI.h"

using namespace nexa;

namespace {

constexpr size_t kVerticalResolution = 4, kHorizontalResolution = 6, kPageRect = 8, kPaperRect = 16;
constexpr size_t kOrientation = 30, kScale = 34, kCopies = 66;
constexpr sWORD kMargin = 18;
constexpr sLONG kWaitTicks = 300;

vuzorere::Handle gPrintRecord = nullptr;
VQzPrintManager* gManager = nullptr;
VString gCurrentPrinter;

// The session's number of the calling process; the tasks outside the processes (the main task)
// share one.
sLONG SessionNumber() {
  const sLONG n = CurrentProcessNumber();
  return n > 0 ? n : 32767;
}

bool IsRecord(vuzorere::Handle record) {
  return record && *record && vuzorere::GetHandleSize(record) >= kPrintRecordSize;
}

sWORD ReadWord(vuzorere::Handle record, size_t offset) {
  sWORD value = 0;
  std::memcpy(&value, *record + offset, 2);
  return value;
}

void WriteWord(vuzorere::Handle record, size_t offset, sWORD value) { std::memcpy(*record + offset, &value, 2); }

void WriteRect(vuzorere::Handle record, size_t offset, sWORD top, sWORD left, sWORD bottom, sWORD right) {
  WriteWord(record, offset, top);
  WriteWord(record, offset + 2, left);
  WriteWord(record, offset + 4, bottom);
  WriteWord(record, offset + 6, right);
}

struct Paper {
  const char* name;
  sWORD width, height;
};
constexpr Paper kPapers[] = {{"A4", 595, 842}, {"A5", 420, 595}, {"Letter", 612, 792}, {"Legal", 612, 1008}};

// A name that cannot leave the documents folder nor hide the file.
std::string SafeFileName(const VString& name) {
  std::string out;
  for (const char c : name.ToUTF8()) out += (c == '/' || c == '\\' || c == '\0' || c == ':') ? '_' : c;
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(out.begin());
  return out.empty() ? std::string("Document") : out;
}

// A document named after what printed it (its form, its table) never replaces an earlier one:
// "List.pdf", then "List 2.pdf", "List 3.pdf"...
std::string UnusedDocumentPath(const std::string& folder, const std::string& file) {
  const std::string stem = file.substr(0, file.size() - 4);
  std::error_code ec;
  std::string path = folder + "/" + file;
  for (int n = 2; std::filesystem::exists(path, ec); ++n) path = folder + "/" + stem + " " + std::to_string(n) + ".pdf";
  return path;
}

}  // namespace

bool GetPaperSize(const VString& name, sWORD& outWidth, sWORD& outHeight) {
  for (const Paper& p : kPapers) {
    if (name.EqualToString(VString(p.name))) {
      outWidth = p.width, outHeight = p.height;
      return true;
    }
  }
  return false;
}

VString GetPaperName(sWORD width, sWORD height) {
  for (const Paper& p : kPapers)
    if ((p.width == width && p.height == height) || (p.width == height && p.height == width)) return VString(p.name);
  return VString();
}

QzPageSetup ReadPageSetup(vuzorere::Handle record) {
  QzPageSetup setup;
  if (!IsRecord(record)) return setup;
  const sWORD width = ReadWord(record, kPaperRect + 6) - ReadWord(record, kPaperRect + 2);
  const sWORD height = ReadWord(record, kPaperRect + 4) - ReadWord(record, kPaperRect);
  setup.landscape = (*record)[kOrientation] == 1;
  if (width > 0 && height > 0) {
    setup.paperWidth = setup.landscape ? height : width;
    setup.paperHeight = setup.landscape ? width : height;
  }
  const sWORD scale = ReadWord(record, kScale);
  setup.scale = scale >= 10 && scale <= 400 ? scale : 100;
  return setup;
}

void WritePageSetup(vuzorere::Handle record, const QzPageSetup& setup) {
  if (!IsRecord(record)) return;
  const sWORD portraitWidth = std::clamp<sWORD>(setup.paperWidth, 72, 14400);
  const sWORD portraitHeight = std::clamp<sWORD>(setup.paperHeight, 72, 14400);
  const sWORD width = setup.landscape ? portraitHeight : portraitWidth;
  const sWORD height = setup.landscape ? portraitWidth : portraitHeight;
  WriteWord(record, kVerticalResolution, 72);
  WriteWord(record, kHorizontalResolution, 72);
  WriteRect(record, kPaperRect, 0, 0, height, width);
  WriteRect(record, kPageRect, kMargin, kMargin, sWORD(height - kMargin), sWORD(width - kMargin));
  (*record)[kOrientation] = setup.landscape ? 1 : 0;
  WriteWord(record, kScale, std::clamp<sWORD>(setup.scale, 10, 400));
}

void GetPrintablePageRect(sWORD out[4], vuzorere::Handle record, const sWORD margins[4]) {
  if (!IsRecord(record)) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  const sWORD paper[4] = {ReadWord(record, kPaperRect), ReadWord(record, kPaperRect + 2),
                          ReadWord(record, kPaperRect + 4), ReadWord(record, kPaperRect + 6)};
  const sWORD page[4] = {ReadWord(record, kPageRect), ReadWord(record, kPageRect + 2), ReadWord(record, kPageRect + 4),
                         ReadWord(record, kPageRect + 6)};
  for (int side = 0; side < 4; ++side) {
    if (margins[side] == -1)
      out[side] = page[side];
    else
      out[side] = side < 2 ? sWORD(paper[side] + margins[side]) : sWORD(paper[side] - margins[side]);
  }
}

VString GetPdfPrinterDeviceName() { return VString("PDF"); }

bool GetCurrentPrinterName(VString& out) {
  if (gCurrentPrinter.IsEmpty()) gCurrentPrinter = GetPdfPrinterDeviceName();
  out = gCurrentPrinter;
  return !out.IsEmpty();
}

bool SetCurrentPrinterName(const VString& name) {
  if (!name.EqualToString(GetPdfPrinterDeviceName())) return false;
  gCurrentPrinter = name;
  return true;
}

std::string GetUserDocumentsFolder() {
  std::string folder = win32::GetXdgUserDir("DOCUMENTS", "Documents");
  // Without a home the documents go below the working folder.
  return folder.empty() ? std::string("./Documents") : folder;
}

// --- the manager ------------------------------------------------------------------------------------

VQzPrintManager* VQzPrintManager::Get() {
  if (!gManager) gManager = new VQzPrintManager;
  return gManager;
}

void VQzPrintManager::CreatePrintManager() { Get()->InitDefaultPrintRecord(); }

vuzorere::Handle VQzPrintManager::GetPrintRecord() {
  if (!gPrintRecord) Get()->InitDefaultPrintRecord();
  return gPrintRecord;
}

VQzPrintManager::~VQzPrintManager() {
  if (fGraphicContext) fGraphicContext->Release();
  if (fDocumentPort) fDocumentPort->Release();
}

void VQzPrintManager::InitDefaultPrintRecord() {
  if (gPrintRecord) return;
  gPrintRecord = vuzorere::NewHandleClear(kPrintRecordSize);
  if (!gPrintRecord) return;
  WritePageSetup(gPrintRecord, QzPageSetup());
  WriteWord(gPrintRecord, kCopies, 1);
}

bool VQzPrintManager::IsOwnedByCurrentProcess() const {
  return fOwner != 0 && std::abs(sLONG(fOwner)) == SessionNumber();
}

void VQzPrintManager::WaitWhileBusy(const sWORD& slot) {
  const sLONG self = SessionNumber();
  while (slot != 0 && std::abs(sLONG(slot)) != self) {
    // A process that ended never keeps the session.
    if (&slot == &fOwner && !ProcessExists(std::abs(sLONG(slot)))) {
      fOwner = 0;
      break;
    }
    if (CurrentProcessNumber() <= 0) break;  // the main task cannot wait for a process
    DelayProcess(self, kWaitTicks);
    YieldToScheduler();
  }
}

void VQzPrintManager::OpenPrinting() {
  if (fJobOpen) return;
  if (fOwner != 0 && !IsOwnedByCurrentProcess()) WaitWhileBusy(fOwner);
  if (fOwner == 0) {
    fOwner = sWORD(-SessionNumber());
    fPrintError = 0;  // a session taken anew starts without the last one's error
  }
  GetPrintRecord();
}

void VQzPrintManager::ClosePrinting() {
  if (fJobOpen || !IsOwnedByCurrentProcess()) return;
  fOwner = 0;
}

std::string VQzPrintManager::ChooseDocumentPath() {
  VString name = !fDocumentNameOption.IsEmpty() ? fDocumentNameOption : fDocumentName;
  fDocumentName.Clear();
  if (!fNextDocumentPath.empty()) return std::exchange(fNextDocumentPath, std::string());
  if (!fDestinationPath.empty()) return fDestinationPath;
  std::string file = SafeFileName(name);
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".pdf") != 0) file += ".pdf";
  // The name the print options ask for is taken as asked.
  if (!fDocumentNameOption.IsEmpty()) return GetUserDocumentsFolder() + "/" + file;
  return UnusedDocumentPath(GetUserDocumentsFolder(), file);
}

bool VQzPrintManager::OpenPrintDocument() {
  const sLONG process = SessionNumber();
  if (fPrintDocumentOpen[process] && fDocumentPort) return true;
  // The PDF printer's job may choose where its document goes.
  PdfDocumentOpening();
  fDocumentPath = ChooseDocumentPath();
  std::error_code ignored;  // a folder that cannot be made fails the write, which says so
  std::filesystem::create_directories(std::filesystem::path(fDocumentPath).parent_path(), ignored);
  const QzPageSetup setup = ReadPageSetup(GetPrintRecord());
  const GReal width = setup.landscape ? setup.paperHeight : setup.paperWidth;
  const GReal height = setup.landscape ? setup.paperWidth : setup.paperHeight;
  fDocumentPort = VDrawSurface::CreatePDF(VFilePath(VString(fDocumentPath.c_str())), width, height);
  fPageCount = 0;
  if (!fDocumentPort) {
    fPrintError = kPrintWriteError;
    PdfDocumentFailed();
    return true;
  }
  fPrintDocumentOpen[process] = true;
  return true;
}

bool VQzPrintManager::BeginPage() {
  const bool ownedOnEntry = IsOwnedByCurrentProcess();
  if (fOwner != 0 && !ownedOnEntry) {
    WaitWhileBusy(fOwner);
    if (fOwner != 0 && !IsOwnedByCurrentProcess()) return fPrintError == 0;
  }
  if (fOwner == 0) OpenPrinting();
  if (!ownedOnEntry || fOwner < 0) fOwner = sWORD(std::abs(sLONG(fOwner)));
  OpenPrintDocument();
  if (fDocumentPort && fNoPageOpen) {
    // The document starts with its first page: later pages are begun here.
    if (fPageCount > 0) fDocumentPort->NextPage();
    ++fPageCount;
    fNoPageOpen = false;
  }
  return fPrintError == 0 && fDocumentPort;
}

VGraphicContext* VQzPrintManager::RetainGraphicContext() {
  if (fNoPageOpen || !fDocumentPort) return nullptr;
  if (!fGraphicContext) {
    fGraphicContext = VGraphicContext::Create(fDocumentPort);
    if (!fGraphicContext) return nullptr;
    fGraphicContext->BeginUsingContext();
  }
  fGraphicContext->Retain();
  return fGraphicContext;
}

void VQzPrintManager::EndPage() {
  if (fNoPageOpen) return;
  if (fGraphicContext) {
    fGraphicContext->EndUsingContext();
    fGraphicContext->Release();
    fGraphicContext = nullptr;
  }
  fNoPageOpen = true;
}

void VQzPrintManager::ClosePrintDocument() {
  if (fJobOpen) return;
  EndPage();
  if (fDocumentPort) {
    if (fPageCount > 0) {
      if (fDocumentPort->Finish() != VE_OK) fPrintError = kPrintWriteError;
      if (fPrintError == 0) {
        fLastDocumentPath = fDocumentPath;
        fLastDocumentPages = fPageCount;
      }
    }
    fDocumentPort->Release();
    fDocumentPort = nullptr;
    if (fPrintError == 0)
      PdfDocumentEnded();
    else
      PdfDocumentFailed();
  }
  fPrintDocumentOpen[SessionNumber()] = false;
}

void VQzPrintManager::AbortPrinting() {
  if (!IsOwnedByCurrentProcess()) return;
  fJobOpen = false;
  if (fGraphicContext) {
    fGraphicContext->EndUsingContext();
    fGraphicContext->Release();
    fGraphicContext = nullptr;
  }
  fNoPageOpen = true;
  if (fDocumentPort) {
    // Dropped unfinished: nothing reaches the file.
    fDocumentPort->Release();
    fDocumentPort = nullptr;
    PdfDocumentFailed();
  }
  fPageCount = 0;
  ClosePrinting();
  fPrintDocumentOpen[SessionNumber()] = false;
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
  QzPageSetup setup = ReadPageSetup(record);
  WritePageSetup(record, setup);  // the back end validates the record first
  const bool confirmed = RunPageSetupDialogOf(setup);
  if (confirmed) WritePageSetup(record, setup);
  fDialogOwner = 0;
  return confirmed;
}
