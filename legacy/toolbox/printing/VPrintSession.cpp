// The Windows print session: its printer, the printer's settings in step with the page setup,
// and their stream chunk.
#include <algorithm>
#include <cstring>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/files/VPath.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/printing/VPrintSessionPrivate.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

using namespace win32;

namespace {

constexpr sLONG kSettingsSize = sLONG(sizeof(DEVMODEA));

sLONG SwappedLength(sLONG n) {
  const uLONG u = uLONG(n);
  if ((u >> 24) == 0) return n;
  return sLONG((u >> 24) | ((u >> 8) & 0xFF00) | ((u << 8) & 0xFF0000) | (u << 24));
}

// The stored settings' members that both printers announce.
void MergeMembers(DEVMODEA& d, const DEVMODEA& s) {
  const DWORD both = d.dmFields & s.dmFields;
  auto take = [&](DWORD bit, auto& member, const auto& stored) {
    if (both & bit) member = stored;
  };
  take(DM_ORIENTATION, d.dmOrientation, s.dmOrientation);
  take(DM_PAPERSIZE, d.dmPaperSize, s.dmPaperSize);
  take(DM_PAPERLENGTH, d.dmPaperLength, s.dmPaperLength);
  take(DM_PAPERWIDTH, d.dmPaperWidth, s.dmPaperWidth);
  take(DM_SCALE, d.dmScale, s.dmScale);
  take(DM_COPIES, d.dmCopies, s.dmCopies);
  take(DM_DEFAULTSOURCE, d.dmDefaultSource, s.dmDefaultSource);
  take(DM_PRINTQUALITY, d.dmPrintQuality, s.dmPrintQuality);
  take(DM_COLOR, d.dmColor, s.dmColor);
  take(DM_DUPLEX, d.dmDuplex, s.dmDuplex);
  take(DM_YRESOLUTION, d.dmYResolution, s.dmYResolution);
  take(DM_TTOPTION, d.dmTTOption, s.dmTTOption);
  take(DM_COLLATE, d.dmCollate, s.dmCollate);
  if (both & DM_FORMNAME) std::memcpy(d.dmFormName, s.dmFormName, sizeof d.dmFormName);
  take(DM_ICMMETHOD, d.dmICMMethod, s.dmICMMethod);
  take(DM_ICMINTENT, d.dmICMIntent, s.dmICMIntent);
  take(DM_MEDIATYPE, d.dmMediaType, s.dmMediaType);
  take(DM_DITHERTYPE, d.dmDitherType, s.dmDitherType);
}

}  // namespace

void ToSystemText(const VString& text, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  // The system's ANSI code page is UTF-8: a character is never cut in half.
  const std::string utf8 = PathTextToUtf8(text);
  size_t n = std::min(utf8.size(), capacity - 1);
  if (n < utf8.size())
    while (n > 0 && (uBYTE(utf8[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, utf8.data(), n);
  out[n] = 0;
}

StSettingsLock::StSettingsLock(HGLOBAL settings)
    : fSettings(settings),
      fMode(settings && GlobalSize(settings) >= sizeof(DEVMODEA) ? static_cast<DEVMODEA*>(GlobalLock(settings))
                                                                 : nullptr) {}

StSettingsLock::~StSettingsLock() {
  if (fMode) GlobalUnlock(fSettings);
}

// ---- Construction.

VPrintSession::VPrintSession() { InitPrinter(true); }

VPrintSession::VPrintSession(VStream* stream) {
  InitPrinter(true);
  ReadFromStream(stream, 0);
}

VPrintSession::VPrintSession(const VString& printerName) {
  ToSystemText(printerName, fDevice, 255);
  InitPrinter(false);
}

VPrintSession::~VPrintSession() {
  // A document left open is dropped (its pages were never all drawn) and gives back its use of
  // the print job, which the base then releases whatever the nesting.
  if (fDocumentOpen) EndDocument(true);
  delete fPagePainter;
  fPagePainter = nullptr;
  if (fDocumentContext && !fEngineJobDevice) DeleteDC(fDocumentContext);
  FreePrinterSettings();
  if (fDeviceNames) GlobalFree(fDeviceNames);
  ForgetReferenceContext();
}

void VPrintSession::InitPrinter(bool useDefault) {
  fPrinterSettings = fDeviceNames = nullptr;
  fDocumentContext = fReferenceContext = nullptr;
  fFontOwner = nullptr;
  if (useDefault) fDevice[0] = 0;
  fDriver[0] = 0;
  fPort[0] = 0;
  if (useDefault)
    ResetToDefaultPrinter();
  else
    ResetToNamedPrinter();
}

void VPrintSession::FreePrinterSettings() {
  if (fPrinterSettings) GlobalFree(fPrinterSettings);
  fPrinterSettings = nullptr;
}

void VPrintSession::ForgetReferenceContext() {
  if (!fReferenceContext) return;
  SelectObject(fReferenceContext, GetStockObject(SYSTEM_FONT));
  DeleteDC(fReferenceContext);
  fReferenceContext = nullptr;
}

VPainter* VPrintSession::GetPagePainter() const { return fPagePainter; }

// ---- The printer.

void VPrintSession::SplitDeviceEntry(char* device, char* driver) {
  char* comma = std::strchr(device, ',');
  if (!comma) return;
  *comma = 0;
  const char* from = comma + 1;
  size_t n = 0;
  while (from[n] && from[n] != ',' && n < 255) ++n;
  std::memcpy(driver, from, n);
  driver[n] = 0;
}

void VPrintSession::GetDefaultPrinter(char* device, char* driver) {
  GetProfileStringA("windows", "device", "", device, 255);
  SplitDeviceEntry(device, driver);
}

void VPrintSession::UsePrinter(const char* device) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSA defaults;
  defaults.DesiredAccess = PRINTER_ACCESS_USE;
  if (!OpenPrinterA(device, &printer, &defaults) || !printer) return;
  const LONG n = DocumentPropertiesA(nullptr, printer, device, nullptr, nullptr, 0);
  if (n > 0) {
    fPrinterSettings = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size_t(std::max<LONG>(n, kSettingsSize)));
    if (void* mode = fPrinterSettings ? GlobalLock(fPrinterSettings) : nullptr) {
      if (DocumentPropertiesA(nullptr, printer, device, static_cast<DEVMODEA*>(mode), nullptr, DM_OUT_BUFFER) == IDOK)
        fPrinterSettingsCurrent = 1;
      GlobalUnlock(fPrinterSettings);
    }
    if (!fPrinterSettingsCurrent) FreePrinterSettings();
  }
  ClosePrinter(printer);
}

void VPrintSession::UseDefaultPrinter() {
  FreePrinterSettings();
  char device[256] = {}, driver[256] = {};
  GetDefaultPrinter(device, driver);
  if (!device[0]) return;
  std::memcpy(fDevice, device, 255);
  std::memcpy(fDriver, driver, 255);
  UsePrinter(fDevice);
}

void VPrintSession::UseNamedPrinter() {
  FreePrinterSettings();
  fDriver[0] = 0;
  if (!fDevice[0]) return;
  UsePrinter(fDevice);
}

void VPrintSession::ResetToPrinter(bool useDefault) {
  FreePrinterSettings();
  if (fDeviceNames) GlobalFree(fDeviceNames);
  fDeviceNames = nullptr;
  fPrinterSettingsCurrent = 0;
  fFontOwner = nullptr;
  if (useDefault)
    UseDefaultPrinter();
  else
    UseNamedPrinter();
  VPrintSession_Root::Reset();
}

void VPrintSession::MergePrinterSettings() {
  if (!fPrinterSettings || !BeginUse(false)) return;
  {
    StSettingsLock lock(fPrinterSettings);
    if (DEVMODEA* mode = lock.Get()) {
      char device[CCHDEVICENAME + 1] = {};
      std::memcpy(device, mode->dmDeviceName, CCHDEVICENAME);
      HANDLE printer = nullptr;
      if (OpenPrinterA(device, &printer, nullptr) && printer) {
        SetLastError(0);
        DEVMODEA in = *mode;
        DocumentPropertiesA(nullptr, printer, device, mode, &in, DM_IN_BUFFER | DM_OUT_BUFFER);
        ClosePrinter(printer);
      }
    }
  }
  EndUse();
}

void VPrintSession::SetPrinterName(const VString& name) { ToSystemText(name, fDevice, 255); }

// ---- Settings.

void VPrintSession::SetCopies(sLONG n) {
  if (n == fCopies) return;
  {
    StSettingsLock lock(fPrinterSettings);
    if (DEVMODEA* mode = lock.Get()) {
      mode->dmFields |= DM_COPIES;
      mode->dmCopies = SHORT(n);
    }
  }
  VPrintSession_Root::SetCopies(n);
}

void VPrintSession::SetLandscape(bool landscape) {
  if (landscape == (fSetup.landscape != 0)) return;
  fSetup.landscape = landscape ? 1 : 0;
  StSettingsLock lock(fPrinterSettings);
  DEVMODEA* mode = lock.Get();
  if (!mode) return;
  mode->dmFields |= DM_ORIENTATION;
  mode->dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  GetSettingsPaper(*mode, landscape, fSetup.paperWidth, fSetup.paperHeight);
  fSetup.paperWidth = PaperToPageUnits(fSetup.paperWidth, fSetup.scale);
  fSetup.paperHeight = PaperToPageUnits(fSetup.paperHeight, fSetup.scale);
}

void VPrintSession::SetScale(sLONG percent) {
  if (!IsScale(percent) || percent == fSetup.scale) return;
  {
    StSettingsLock lock(fPrinterSettings);
    if (DEVMODEA* mode = lock.Get()) {
      mode->dmFields |= DM_SCALE;
      mode->dmScale = SHORT(percent);
    }
  }
  VPrintSession_Root::SetScale(percent);
}

sLONG VPrintSession::GetPaperSource() {
  StSettingsLock lock(fPrinterSettings);
  const DEVMODEA* mode = lock.Get();
  return mode && (mode->dmFields & DM_DEFAULTSOURCE) ? sLONG(mode->dmDefaultSource) : sLONG(DMBIN_AUTO);
}

void VPrintSession::SetPaperSource(sLONG bin) {
  if (!((bin >= 1 && bin <= 15) || bin >= 256)) return;
  StSettingsLock lock(fPrinterSettings);
  if (DEVMODEA* mode = lock.Get()) {
    mode->dmFields |= DM_DEFAULTSOURCE;
    mode->dmDefaultSource = SHORT(bin);
  }
}

sLONG VPrintSession::GetColorMode() {
  StSettingsLock lock(fPrinterSettings);
  const DEVMODEA* mode = lock.Get();
  if (!mode || !(mode->dmFields & DM_COLOR)) return -1;
  return mode->dmColor == DMCOLOR_MONOCHROME || mode->dmColor == DMCOLOR_COLOR ? mode->dmColor : -1;
}

void VPrintSession::SetColorMode(sLONG value) {
  StSettingsLock lock(fPrinterSettings);
  if (DEVMODEA* mode = lock.Get()) {
    mode->dmFields |= DM_COLOR;
    if (value == 1 || value == 2) mode->dmColor = SHORT(value);
  }
}

void VPrintSession::SetDuplex(sLONG value) {
  StSettingsLock lock(fPrinterSettings);
  if (DEVMODEA* mode = lock.Get()) {
    mode->dmFields |= DM_DUPLEX;
    mode->dmDuplex = SHORT(value);
  }
}

sLONG VPrintSession::GetDuplex() {
  StSettingsLock lock(fPrinterSettings);
  const DEVMODEA* mode = lock.Get();
  return mode && (mode->dmFields & DM_DUPLEX) ? mode->dmDuplex : -1;
}

void VPrintSession::SetOutput(sLONG kind, const VString& path) {
  if (kind != 1 && kind != 2) return;
  fOutputKind = kind;
  fOutputPath.AssignValue(path);
}

void VPrintSession::GetOutput(sLONG* kind, VString* path) const {
  if (kind) *kind = fOutputKind;
  if (path) path->AssignValue(fOutputPath);
}

void VPrintSession::Synchronize() {
  if (fPrinterSettings) {
    StSettingsLock lock(fPrinterSettings);
    if (DEVMODEA* mode = lock.Get()) {
      if (fPrinterSettingsCurrent) {
        const char* device = fDevice;
        std::vector<char> names;
        if (fDeviceNames && GlobalSize(fDeviceNames) >= sizeof(DEVNAMES)) {
          const auto* block = static_cast<const char*>(GlobalLock(fDeviceNames));
          const size_t size = GlobalSize(fDeviceNames);
          DEVNAMES header;
          std::memcpy(&header, block, sizeof header);
          if (header.wDeviceOffset < size) {
            names.assign(block + header.wDeviceOffset, block + size);
            names.push_back(0);
            device = names.data();
          }
          GlobalUnlock(fDeviceNames);
        }
        fCopies = mode->dmCopies;
        if (HDC info = CreateICA("winspool", device, nullptr, mode)) {
          const bool landscape = mode->dmOrientation == DMORIENT_LANDSCAPE;
          fSetup.landscape = landscape ? 1 : 0;
          fSetup.paperCode = mode->dmPaperSize;
          sLONG width = 0, height = 0;
          // A custom paper keeps its sides as the settings give them, turned or not.
          const bool coded = fSetup.paperCode > 0 && fSetup.paperCode <= 68;
          GetSettingsPaper(*mode, landscape && coded, width, height);
          fSetup.scale = (mode->dmFields & DM_SCALE) && mode->dmScale > 0 ? mode->dmScale : 100;
          fSetup.paperWidth = PaperToPageUnits(width, fSetup.scale);
          fSetup.paperHeight = PaperToPageUnits(height, fSetup.scale);
          const int rx = std::max(GetDeviceCaps(info, LOGPIXELSX), 1), ry = std::max(GetDeviceCaps(info, LOGPIXELSY), 1);
          fSetup.resolutionX = sWORD(rx);
          fSetup.resolutionY = sWORD(ry);
          const sLONG printableWidth = PixelsToHundredths(GetDeviceCaps(info, HORZRES), rx);
          const sLONG printableHeight = PixelsToHundredths(GetDeviceCaps(info, VERTRES), ry);
          fSetup.printerMarginLeft = PixelsToHundredths(GetDeviceCaps(info, PHYSICALOFFSETX), rx);
          fSetup.printerMarginTop = PixelsToHundredths(GetDeviceCaps(info, PHYSICALOFFSETY), ry);
          // The printer turns a custom paper in landscape all the same: its strips are measured on
          // the sides it prints, or the right one would be the difference of the two sides.
          const bool turned = landscape && !coded;
          fSetup.printerMarginRight = (turned ? height : width) - fSetup.printerMarginLeft - printableWidth;
          fSetup.printerMarginBottom = (turned ? width : height) - fSetup.printerMarginTop - printableHeight;
          // Less than a device pixel is the paper's size rounded to whole pixels, not a strip the
          // printer cannot reach: A4 at 600 dpi would otherwise never match a stored page setup.
          if (fSetup.printerMarginRight > 0 && sLONG8(fSetup.printerMarginRight) * rx < 2540)
            fSetup.printerMarginRight = 0;
          if (fSetup.printerMarginBottom > 0 && sLONG8(fSetup.printerMarginBottom) * ry < 2540)
            fSetup.printerMarginBottom = 0;
          DeleteDC(info);
        }
      } else if (BeginUse(true)) {
        if (mode->dmFields & DM_ORIENTATION) mode->dmOrientation = fSetup.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        if (mode->dmFields & DM_SCALE) mode->dmScale = fSetup.scale;
        if (mode->dmFields & DM_PAPERSIZE) {
          mode->dmPaperSize = fSetup.paperCode;
          if (fSetup.paperCode == 0) {
            mode->dmFields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
            mode->dmPaperWidth = PageUnitsToTenths(fSetup.paperWidth, fSetup.scale);
            mode->dmPaperLength = PageUnitsToTenths(fSetup.paperHeight, fSetup.scale);
          }
        }
        MergePrinterSettings();
        EndUse();
      }
    }
  }
  ForgetReferenceContext();
  VPrintSession_Root::Synchronize();
}

void VPrintSession::Reset() { ResetToDefaultPrinter(); }

void VPrintSession::AdoptPrinterSettings() {
  fPrinterSettingsCurrent = 1;
  Synchronize();
}

void VPrintSession::Clear() {
  fPrinterSettingsCurrent = 0;
  VPrintSession_Root::Clear();
}

HDC VPrintSession::GetReferenceContext() {
  if (!fReferenceContext && fPrinterSettings) {
    StSettingsLock lock(fPrinterSettings);
    if (DEVMODEA* mode = lock.Get()) {
      fReferenceContext = CreateDCA(fDriver, fDevice, nullptr, mode);
      if (fReferenceContext) SelectObject(fReferenceContext, GetStockObject(SYSTEM_FONT));
    }
  }
  return fReferenceContext;
}

bool VPrintSession::SetFontOwner(VPainter* painter) {
  const bool changed = painter != fFontOwner;
  fFontOwner = painter;
  return changed;
}

// ---- The stream chunk.

sLONG VPrintSession::ReadChunk(VStream* stream, uLONG chunk, sLONG version, uLONG tag, sLONG flag) {
  if (!stream) return -3;
  if (chunk != kPrintChunkWindows) return ReadBaseChunk(stream, chunk, version, tag);
  (void)flag;
  if (version == 1) stream->GetLong();
  const sLONG n = SwappedLength(stream->GetLong());
  if (stream->GetError() != 0) return stream->GetError();
  // Every length is checked against the bytes there are before anything is read or skipped.
  // A negative length fails the stream too: it is damage, not the end of the record.
  if (stream->CheckReadLength(n) != 0) return stream->GetError();
  if (n < kSettingsSize) {
    stream->SkipBytes(n);
    Reset();
  } else {
    std::vector<char> bytes;
    try {
      bytes.resize(size_t(n));
    } catch (const std::bad_alloc&) {
      bytes.clear();
    }
    bool read = false;
    if (bytes.empty()) {
      stream->SkipBytes(n);
    } else {
      sLONG count = n;
      stream->GetData(bytes.data(), &count);
      read = stream->GetError() == 0 && count == n;
    }
    if (read && fPrinterSettings && BeginUse(true)) {
      {
        StSettingsLock lock(fPrinterSettings);
        if (DEVMODEA* mode = lock.Get()) {
          DEVMODEA stored;
          std::memcpy(&stored, bytes.data(), sizeof stored);
          MergeMembers(*mode, stored);
        }
      }
      MergePrinterSettings();
      EndUse();
    }
    if (stream->GetError() != 0) return stream->GetError();
    AdoptPrinterSettings();
  }
  if (version == 1) {
    const sLONG m = SwappedLength(stream->GetLong());
    if (stream->GetError() == 0 && m > 0 && stream->CheckReadLength(m) == 0) stream->SkipBytes(m);
  }
  return stream->GetError();
}

sLONG VPrintSession::WriteChunks(VStream* stream, sLONG version, uLONG tag) {
  if (!stream) return -3;
  const sLONG result = VPrintSession_Root::WriteChunks(stream, version, tag);
  if (result != 0 || !fPrinterSettings) return result;
  stream->PutLong(sLONG(kPrintChunkWindows));
  stream->PutLong(kSettingsSize);
  StSettingsLock lock(fPrinterSettings);
  if (const DEVMODEA* mode = lock.Get())
    stream->PutData(mode, kSettingsSize);
  else
    stream->SetPosByOffset(kSettingsSize);
  return stream->GetError();
}

}  // namespace oldbox
