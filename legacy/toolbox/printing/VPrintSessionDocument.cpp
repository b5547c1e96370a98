// The print session's dialogs and the printing of a document page by page.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/printing/VPrintSessionPrivate.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

using namespace win32;

namespace {

// The client/server time-out a process gets while a modal print dialog may keep it waiting.
constexpr sLONG kDialogConnectionTimeout = 43200;

sLONG SessionTrunc(double v) { return sLONG(std::trunc(v)); }

}  // namespace

bool VPrintSession::DoPageSetupDialog(VFrame*) {
  if (fDocumentOpen || !BeginUse(true)) return false;
  PAGESETUPDLGA dialog;
  dialog.hDevMode = fPrinterSettings;
  dialog.hDevNames = fDeviceNames;
  dialog.Flags = PSD_MARGINS | PSD_INHUNDREDTHSOFMILLIMETERS;
  {
    StSettingsLock lock(fPrinterSettings);
    DEVMODEA* mode = lock.Get();
    if (!mode) {
      EndUse();
      return false;
    }
    mode->dmPaperSize = fSetup.paperCode;
    mode->dmScale = fSetup.scale;
    mode->dmOrientation = fSetup.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    sLONG width = fSetup.paperWidth, height = fSetup.paperHeight;
    sLONG margins[4] = {fSetup.pageMarginLeft, fSetup.pageMarginTop, fSetup.pageMarginRight, fSetup.pageMarginBottom};
    if (fSetup.scale != 100) {
      const double f = fSetup.scale / 100.0;
      width = SessionTrunc(width * f), height = SessionTrunc(height * f);
      for (sLONG& m : margins) m = SessionTrunc(m * f);
    }
    dialog.ptPaperSize = POINT{width, height};
    dialog.rtMargin = RECT{margins[0], margins[1], margins[2], margins[3]};
    if (mode->dmPaperSize == 0) {
      mode->dmPaperWidth = SHORT(dialog.ptPaperSize.x / 10);
      mode->dmPaperLength = SHORT(dialog.ptPaperSize.y / 10);
    }
  }
  const bool confirmed = PageSetupDlgA(&dialog) != 0;
  fPrinterSettings = dialog.hDevMode;
  fDeviceNames = dialog.hDevNames;
  if (confirmed) {
    {
      StSettingsLock lock(fPrinterSettings);
      if (DEVMODEA* mode = lock.Get()) {
        const double f = (mode->dmFields & DM_SCALE) && mode->dmScale > 0 ? 100.0 / mode->dmScale : 1.0;
        mode->dmPaperWidth = SHORT(dialog.ptPaperSize.x / 10);
        mode->dmPaperLength = SHORT(dialog.ptPaperSize.y / 10);
        fSetup.pageMarginLeft = SessionTrunc(dialog.rtMargin.left * f);
        fSetup.pageMarginRight = SessionTrunc(dialog.rtMargin.right * f);
        fSetup.pageMarginTop = SessionTrunc(dialog.rtMargin.top * f);
        fSetup.pageMarginBottom = SessionTrunc(dialog.rtMargin.bottom * f);
      }
    }
    fPrinterSettingsCurrent = 1;
    Synchronize();
  }
  EndUse();
  return confirmed;
}

bool VPrintSession::DoPrintDialog(VFrame*) {
  if (fDocumentOpen || !BeginUse(true)) return false;
  PRINTDLGA dialog;
  // The owner window is the toolbox's own; the dialogs here are the program's forms, which find
  // their owner themselves.
  dialog.hDevMode = fPrinterSettings;
  dialog.hDevNames = fDeviceNames;
  const uLONG to = std::min(uLONG(fLastPage), uLONG(fPageCount));
  dialog.nToPage = WORD(to);
  dialog.nFromPage = WORD(fFirstPage < sLONG(dialog.nToPage) ? fFirstPage : dialog.nToPage);
  dialog.nMinPage = 1;
  dialog.nMaxPage = WORD(fPageCount);
  dialog.nCopies = WORD(fCopies);
  if (dialog.nToPage == 0xFFFF) dialog.nToPage = dialog.nFromPage;
  dialog.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOSELECTION;
  if (VSystem::GetSystemVersion() != 8 && !(fFirstPage == 1 && fLastPage == -1)) dialog.Flags |= PD_PAGENUMS;
  if (fOutputKind == 2) dialog.Flags |= PD_PRINTTOFILE;
  {
    StSettingsLock lock(fPrinterSettings);
    DEVMODEA* mode = lock.Get();
    if (!mode) {
      EndUse();
      return false;
    }
    mode->dmCopies = SHORT(fCopies);
    mode->dmPaperSize = fSetup.paperCode;
    if (fSetup.paperCode == 0) {
      mode->dmPaperWidth = PageUnitsToTenths(fSetup.paperWidth, fSetup.scale);
      mode->dmPaperLength = PageUnitsToTenths(fSetup.paperHeight, fSetup.scale);
    }
    mode->dmOrientation = fSetup.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode->dmScale = fSetup.scale;
  }
  VEngine::SetProcessConnectionTimeout(kDialogConnectionTimeout);
  const bool confirmed = PrintDlgA(&dialog) != 0;
  fPrinterSettings = dialog.hDevMode;
  fDeviceNames = dialog.hDevNames;
  if (confirmed) {
    fPrinterSettingsCurrent = 1;
    Synchronize();
    const bool pages = (dialog.Flags & PD_PAGENUMS) != 0;
    fFirstPage = pages ? dialog.nFromPage : 1;
    fLastPage = pages ? dialog.nToPage : -1;
    // The dialog's "to file" choice is the output from now on; the file is the one set before,
    // else the documents folder's.
    if (dialog.Flags & PD_PRINTTOFILE)
      fOutputKind = 2;
    else if (fOutputKind == 2)
      fOutputKind = 1;
    if (fDocumentContext && fDocumentContext != dialog.hDC && !fEngineJobDevice) DeleteDC(fDocumentContext);
    fDocumentContext = dialog.hDC;
  } else if (dialog.hDC) {
    DeleteDC(dialog.hDC);
  }
  EndUse();
  return confirmed;
}

void VPrintSession::PlacePagePainter() {
  double zx = 1, zy = 1;
  fPagePainter->GetDeviceZoom(zx, zy);
  fPagePainter->PushOrigin(-SessionTrunc(GetDeviceCaps(fDocumentContext, PHYSICALOFFSETX) / zx),
                           -SessionTrunc(GetDeviceCaps(fDocumentContext, PHYSICALOFFSETY) / zy));
}

VPainter* VPrintSession::StartDocument(const VString* name) {
  if (fDocumentOpen || !BeginUse(true)) return nullptr;
  HDC engineDC = nullptr;
  fEngineJobDevice = VEngine::GetPrintJobDC(&engineDC) ? 1 : 0;
  // In unsigned arithmetic: a last page of -1 is a budget without end, and no range overflows.
  fPagesToPrint = uLONG(fLastPage) - uLONG(fFirstPage) + 1u;
  fCurrentPage = 1;
  bool started = false;
  if (fEngineJobDevice) {
    // The print dialog's own context is not drawn into: it goes rather than leaks.
    if (fDocumentContext && fDocumentContext != engineDC) DeleteDC(fDocumentContext);
    fDocumentContext = engineDC;
    started = true;
  } else {
    if (fPrinterSettings && !fDocumentContext) {
      StSettingsLock lock(fPrinterSettings);
      if (DEVMODEA* mode = lock.Get()) fDocumentContext = CreateDCA(fDriver, fDevice, nullptr, mode);
    }
    if (!fDocumentContext) {
      EndUse();
      return nullptr;
    }
    char documentName[250] = {};
    char output[512] = {};
    if (name) ToSystemText(*name, documentName, sizeof documentName);
    DOCINFOA info;
    info.lpszDocName = documentName;
    if (fOutputKind == 2) {
      ToSystemText(fOutputPath, output, sizeof output);
      info.lpszOutput = output;
    }
    started = StartDocA(fDocumentContext, &info) > 0;
  }
  if (started && StartPage(fDocumentContext) > 0) {
    SetMapMode(fDocumentContext, MM_TEXT);
    SetViewportOrgEx(fDocumentContext, 0, 0, nullptr);
    HDC screen = CreateCompatibleDC(nullptr);
    const double screenX = std::max(GetDeviceCaps(screen, LOGPIXELSX), 1);
    const double screenY = std::max(GetDeviceCaps(screen, LOGPIXELSY), 1);
    DeleteDC(screen);
    const double rx = GetDeviceCaps(fDocumentContext, LOGPIXELSX) / screenX;
    const double ry = GetDeviceCaps(fDocumentContext, LOGPIXELSY) / screenY;
    fDocumentOpen = 1;
    fPagePainter = new VPrinterPainter(fDocumentContext, rx, ry);
    PlacePagePainter();
    return fPagePainter;
  }
  // A document begun and then refused its page is dropped.
  if (started && !fEngineJobDevice) AbortDoc(fDocumentContext);
  if (!fEngineJobDevice && fDocumentContext) DeleteDC(fDocumentContext);
  fDocumentContext = nullptr;
  fEngineJobDevice = 0;
  EndUse();
  return nullptr;
}

bool VPrintSession::NextPage() {
  if (!fDocumentOpen || fUseCount <= 0 || !fDocumentContext || !fPagePainter) return false;
  fPagePainter->AttachDC(nullptr);
  const int ended = EndPage(fDocumentContext);
  ++fCurrentPage;
  if (ended <= 0) return false;
  if (uLONG(fCurrentPage) > fPagesToPrint) return true;
  if (StartPage(fDocumentContext) <= 0) return false;
  double zx = 1, zy = 1;
  fPagePainter->GetDeviceZoom(zx, zy);
  SetMapMode(fDocumentContext, MM_TEXT);
  SetViewportOrgEx(fDocumentContext, 0, 0, nullptr);
  fPagePainter->AttachDC(fDocumentContext);
  fPagePainter->SetDeviceZoom(zx, zy);
  PlacePagePainter();
  return true;
}

bool VPrintSession::EndDocument(bool abort) {
  if (!fDocumentOpen || fUseCount <= 0 || !fDocumentContext || !fPagePainter) return false;
  bool ended = true;
  if (abort) {
    ended = AbortDoc(fDocumentContext) > 0;
  } else {
    if (uLONG(fCurrentPage) <= fPagesToPrint) ended = EndPage(fDocumentContext) > 0;
    // A document that could not be written is the caller's to report, not a success.
    if (!fEngineJobDevice) ended = EndDoc(fDocumentContext) > 0 && ended;
  }
  fPagesToPrint = 0;
  fCurrentPage = 0;
  fDocumentOpen = 0;
  delete fPagePainter;
  fPagePainter = nullptr;
  if (!fEngineJobDevice) DeleteDC(fDocumentContext);
  fDocumentContext = nullptr;
  fEngineJobDevice = 0;
  EndUse();
  return ended;
}

}  // namespace oldbox
