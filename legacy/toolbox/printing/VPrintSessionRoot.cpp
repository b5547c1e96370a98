#include <algorithm>
#include <cstdlib>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

constexpr uLONG kChunkPageSetup = 0x55505249;  // 'UPRI'
constexpr uLONG kChunkMac = 0x4D505249;        // 'MPRI'
constexpr uLONG kChunkWindows = kPrintChunkWindows;
constexpr uLONG kChunkCross = 0x43505249;      // 'CPRI'
constexpr uLONG kMagicSwapped = 0x49525058;

void DisposeSessionBlock(VHandle& handle) {
  if (handle && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(handle);
  handle = nullptr;
}

sLONG ScaledLength(sLONG v, sLONG scale) { return sLONG(sLONG8(v) * scale / 100); }

}  // namespace

// ---- Paper sizes.

void PaperSizeForCode(sLONG code, sLONG* outWidth, sLONG* outHeight) {
  win32::LONG w = 0, h = 0;
  win32::GetPaperCodeSize(code, w, h);
  if (outWidth) *outWidth = w;
  if (outHeight) *outHeight = h;
}

sLONG PaperCodeForSize(sLONG width, sLONG height) {
  const sLONG w = width / 10 * 10, h = height / 10 * 10;
  for (sLONG code = 1; code <= 68; ++code) {
    sLONG tw = 0, th = 0;
    PaperSizeForCode(code, &tw, &th);
    if (tw > 0 && th > 0 && tw == w && th == h) return code;
  }
  // Both taken portrait: a product of the differences would be 0 for any paper that shares one
  // side, so A4 turned sideways would go to A3.
  const sLONG8 pw = std::min(w, h), ph = std::max(w, h);
  sLONG best = 0;
  sLONG8 bestDistance = 0;
  for (sLONG code = 1; code <= 68; ++code) {
    sLONG tw = 0, th = 0;
    PaperSizeForCode(code, &tw, &th);
    if (tw <= 0 || th <= 0) continue;
    const sLONG8 d = std::llabs(pw - std::min(tw, th)) + std::llabs(ph - std::max(tw, th));
    if (best == 0 || d < bestDistance) best = code, bestDistance = d;
  }
  return best;
}

// ---- The session.

VPrintSession_Root::VPrintSession_Root() { InitFields(); }

VPrintSession_Root::~VPrintSession_Root() {
  // Opened and never closed: the engine's print job would stay held for every other process.
  if (fUseCount > 0) {
    fUseCount = 1;
    EndUse();
  }
  DisposeBlocks();
}

void VPrintSession_Root::DisposeBlocks() {
  DisposeSessionBlock(fWindowsBlock);
  DisposeSessionBlock(fMacBlock);
  DisposeSessionBlock(fCrossBlock);
}

void VPrintSession_Root::InitFields() {
  fUseCount = 0;
  fPrinterSettingsCurrent = fDocumentOpen = fSavedCopyValid = 0;
  fSetup = PrintPageSetup{};
  fSavedSetup = fSetup;
  fFirstPage = 1;
  fLastPage = -1;
  fPageCount = -1;
  fCopies = 1;
  fPagesToPrint = 0;
  fCurrentPage = 0;
  fMacBlock = fCrossBlock = fWindowsBlock = nullptr;
  fOutputKind = 0;
  fOutputPath.Clear();
  fEngineJobDevice = 0;
}

sLONG VPrintSession_Root::ReadFromStream(VStream* stream, uLONG tag) { return ReadSettings(stream, tag, 0); }

sLONG VPrintSession_Root::WriteToStream(VStream* stream, uLONG tag) {
  if (!stream) return -3;
  stream->PutLong(sLONG(kPrintSettingsMagic));
  stream->PutLong(3);
  return WriteChunks(stream, 2, tag);
}

bool VPrintSession_Root::Open() { return BeginUse(true); }
void VPrintSession_Root::Close() { EndUse(); }
bool VPrintSession_Root::DoPageSetupDialog(VFrame*) { return false; }
bool VPrintSession_Root::DoPrintDialog(VFrame*) { return false; }
void VPrintSession_Root::GetDocumentName(VString& out) const { out.AssignValue(fDocumentName); }

void VPrintSession_Root::SetFirstPage(sLONG n) {
  fFirstPage = n;
  fPrinterSettingsCurrent = 0;
}
void VPrintSession_Root::SetLastPage(sLONG n) {
  fLastPage = n;
  fPrinterSettingsCurrent = 0;
}
void VPrintSession_Root::SetCopies(sLONG n) {
  fCopies = n;
  fPrinterSettingsCurrent = 0;
}
void VPrintSession_Root::SetPageCount(sLONG n) {
  fPageCount = n;
  fPrinterSettingsCurrent = 0;
}
void VPrintSession_Root::SetDocumentName(const VString& name) { fDocumentName.AssignValue(name); }
VPainter* VPrintSession_Root::StartDocument(const VString*) { return nullptr; }
bool VPrintSession_Root::EndDocument(bool) { return false; }
bool VPrintSession_Root::NextPage() { return false; }

void VPrintSession_Root::SetScale(sLONG percent) {
  if (!IsScale(percent) || percent == fSetup.scale) return;
  const double factor = double(fSetup.scale) / double(percent);
  for (sLONG* v : {&fSetup.paperWidth, &fSetup.paperHeight, &fSetup.printerMarginLeft, &fSetup.printerMarginRight,
                   &fSetup.printerMarginTop, &fSetup.printerMarginBottom, &fSetup.pageMarginLeft,
                   &fSetup.pageMarginRight, &fSetup.pageMarginTop, &fSetup.pageMarginBottom})
    *v = sLONG(double(*v) * factor);
  fSetup.scale = sWORD(percent);
}

void VPrintSession_Root::SetMargins(sLONG left, sLONG top, sLONG right, sLONG bottom) {
  fSetup.pageMarginLeft = left;
  fSetup.pageMarginTop = top;
  fSetup.pageMarginRight = right;
  fSetup.pageMarginBottom = bottom;
}

void VPrintSession_Root::GetMargins(sLONG* left, sLONG* top, sLONG* right, sLONG* bottom) const {
  if (left) *left = fSetup.pageMarginLeft;
  if (top) *top = fSetup.pageMarginTop;
  if (right) *right = fSetup.pageMarginRight;
  if (bottom) *bottom = fSetup.pageMarginBottom;
}

void VPrintSession_Root::SetPaperMargins(sLONG left, sLONG top, sLONG right, sLONG bottom) {
  if (fSetup.scale != 100 && fSetup.scale > 0) {
    const double f = 100.0 / fSetup.scale;
    left = sLONG(left * f), top = sLONG(top * f), right = sLONG(right * f), bottom = sLONG(bottom * f);
  }
  SetMargins(left, top, right, bottom);
}

void VPrintSession_Root::GetPaperMargins(sLONG* left, sLONG* top, sLONG* right, sLONG* bottom) const {
  sLONG l = 0, t = 0, r = 0, b = 0;
  GetMargins(&l, &t, &r, &b);
  if (fSetup.scale != 100) {
    const double f = fSetup.scale / 100.0;
    l = sLONG(l * f), t = sLONG(t * f), r = sLONG(r * f), b = sLONG(b * f);
  }
  if (left) *left = l;
  if (top) *top = t;
  if (right) *right = r;
  if (bottom) *bottom = b;
}

void VPrintSession_Root::GetPageSize(sLONG* width, sLONG* height) const {
  if (width) *width = fSetup.paperWidth;
  if (height) *height = fSetup.paperHeight;
}

void VPrintSession_Root::GetPrintableSize(sLONG* width, sLONG* height) const {
  if (width) *width = fSetup.paperWidth - fSetup.printerMarginLeft - fSetup.printerMarginRight;
  if (height) *height = fSetup.paperHeight - fSetup.printerMarginTop - fSetup.printerMarginBottom;
}

void VPrintSession_Root::GetPrinterMargins(sLONG* left, sLONG* top, sLONG* right, sLONG* bottom) const {
  if (left) *left = fSetup.printerMarginLeft;
  if (top) *top = fSetup.printerMarginTop;
  if (right) *right = fSetup.printerMarginRight;
  if (bottom) *bottom = fSetup.printerMarginBottom;
}

void VPrintSession_Root::GetPaperSize(sLONG* width, sLONG* height) const {
  sLONG w = 0, h = 0;
  GetPageSize(&w, &h);
  if (width) *width = fSetup.scale != 100 ? ScaledLength(w, fSetup.scale) : w;
  if (height) *height = fSetup.scale != 100 ? ScaledLength(h, fSetup.scale) : h;
}

void VPrintSession_Root::GetPaperPrintableSize(sLONG* width, sLONG* height) const {
  sLONG w = 0, h = 0;
  GetPrintableSize(&w, &h);
  if (width) *width = fSetup.scale != 100 ? ScaledLength(w, fSetup.scale) : w;
  if (height) *height = fSetup.scale != 100 ? ScaledLength(h, fSetup.scale) : h;
}

void VPrintSession_Root::GetPaperPrinterMargins(sLONG* left, sLONG* top, sLONG* right, sLONG* bottom) const {
  sLONG v[4] = {};
  GetPrinterMargins(&v[0], &v[1], &v[2], &v[3]);
  if (fSetup.scale != 100)
    for (sLONG& x : v) x = ScaledLength(x, fSetup.scale);
  if (left) *left = v[0];
  if (top) *top = v[1];
  if (right) *right = v[2];
  if (bottom) *bottom = v[3];
}

sLONG VPrintSession_Root::ReadSettings(VStream* stream, uLONG tag, sLONG flag) {
  if (!stream) return -3;
  const bool granted = BeginUse(false);
  fPrinterSettingsCurrent = 0;
  Clear();
  sWORD from = 0, to = 0;
  stream->GetPlatforms(&from, &to);
  sLONG result = 0;
  uLONG magic = uLONG(stream->GetLong());
  if (stream->GetError() == 0 && magic == kMagicSwapped) {
    magic = kPrintSettingsMagic;
    stream->SetPlatforms(-2, -3);
  }
  if (stream->GetError() == kStreamEndOfData) {
    // Too short to hold the magic: no record, the same as one that starts with anything else.
    result = kPrintSettingsNoMagic;
  } else if (stream->GetError() != 0) {
    result = stream->GetError();
  } else if (magic == kPrintSettingsMagic) {
    const sLONG version = stream->GetLong();
    result = stream->GetError();
    while (result == 0) {
      const uLONG chunk = uLONG(stream->GetLong());
      if (stream->GetError() != 0) {
        result = stream->GetError();
        break;
      }
      result = ReadChunk(stream, chunk, version, tag, flag);
    }
    if (result == kStreamEndOfData || result == kStreamBadFormat) result = 0;
  } else {
    result = kPrintSettingsNoMagic;
  }
  stream->SetPlatforms(from, to);
  if (result == 0 && !fPrinterSettingsCurrent) {
    Reset();
    result = kPrintSettingsNotAdopted;
  } else if (result != 0) {
    Reset();
  }
  if (!SamePrinterSetup(fSavedSetup, fSetup)) result = kPrintSettingsChanged;
  if (granted) EndUse();
  return result;
}

void VPrintSession_Root::SetPageSetup(const PrintPageSetup& setup) {
  const PrintPageSetup before = fSetup;
  fSetup = setup;
  // The printer's margins become at least what the page kept: each page margin then stays at
  // least the printer margin of its side once Synchronize has raised them.
  fSetup.printerMarginLeft = std::max(before.pageMarginLeft, setup.printerMarginLeft);
  fSetup.printerMarginRight = std::max(before.pageMarginRight, setup.printerMarginRight);
  fSetup.printerMarginTop = std::max(before.pageMarginTop, setup.printerMarginTop);
  fSetup.printerMarginBottom = std::max(before.pageMarginBottom, setup.printerMarginBottom);
  Synchronize();
}

void VPrintSession_Root::ClampMargins() {
  fSetup.pageMarginLeft = std::max(fSetup.pageMarginLeft, fSetup.printerMarginLeft);
  fSetup.pageMarginRight = std::max(fSetup.pageMarginRight, fSetup.printerMarginRight);
  fSetup.pageMarginTop = std::max(fSetup.pageMarginTop, fSetup.printerMarginTop);
  fSetup.pageMarginBottom = std::max(fSetup.pageMarginBottom, fSetup.printerMarginBottom);
}

void VPrintSession_Root::SetPaperSizeInPixels(sLONG width, sLONG height) {
  const sLONG r = GetScreenResolution() > 0 ? GetScreenResolution() : 96;
  fSetup.paperCode = 0;
  fSetup.paperWidth = sLONG(width * 2.54 / r * 1000);
  fSetup.paperHeight = sLONG(height * 2.54 / r * 1000);
  fPrinterSettingsCurrent = 0;
  Synchronize();
}

sLONG VPrintSession_Root::ReadChunk(VStream* stream, uLONG chunk, sLONG version, uLONG tag, sLONG) {
  return ReadBaseChunk(stream, chunk, version, tag);
}

sLONG VPrintSession_Root::ReadBaseChunk(VStream* stream, uLONG chunk, sLONG, uLONG) {
  if (!stream) return -3;
  switch (chunk) {
    case kChunkPageSetup: {
      PrintPageSetup& s = fSetup;
      s.paperCode = stream->GetWord();
      s.landscape = uBYTE(stream->GetWord());
      s.paperWidth = stream->GetLong();
      s.paperHeight = stream->GetLong();
      s.pageMarginLeft = stream->GetLong();
      s.pageMarginRight = stream->GetLong();
      s.pageMarginTop = stream->GetLong();
      s.pageMarginBottom = stream->GetLong();
      s.scale = stream->GetWord();
      s.resolutionX = stream->GetWord();
      s.resolutionY = stream->GetWord();
      if (stream->GetError() == 0) SaveSetupCopy();
      return stream->GetError();
    }
    case kChunkMac:
    case kChunkWindows:
    case kChunkCross: {
      const sLONG n = stream->GetLong();
      if (stream->GetError() != 0 || n < 1) return stream->GetError();
      // A length past the bytes there are fails the stream, nothing allocated for it.
      if (stream->CheckReadLength(n) != 0) return stream->GetError();
      VMemoryMgr* memory = VMemoryMgr::Get();
      VHandle block = memory ? memory->NewHandle(n, 0) : nullptr;
      if (!block) {
        stream->SkipBytes(n);
        return stream->GetError();
      }
      sLONG count = n;
      stream->GetData(memory->LockHandle(block), &count);
      memory->UnlockHandle(block);
      if (stream->GetError() != 0 || count != n) {
        memory->DisposeHandle(block);
        return stream->GetError() ? stream->GetError() : sLONG(kStreamEndOfData);
      }
      VHandle& slot = chunk == kChunkMac ? fMacBlock : chunk == kChunkWindows ? fWindowsBlock : fCrossBlock;
      DisposeSessionBlock(slot);
      slot = block;
      return 0;
    }
    default:
      stream->SetPosByOffset(-4);
      return kStreamBadFormat;
  }
}

sLONG VPrintSession_Root::WriteChunks(VStream* stream, sLONG, uLONG) {
  if (!stream) return -3;
  const PrintPageSetup& s = fSetup;
  stream->PutLong(sLONG(kChunkPageSetup));
  stream->PutWord(s.paperCode);
  stream->PutWord(s.landscape);
  for (sLONG v : {s.paperWidth, s.paperHeight, s.pageMarginLeft, s.pageMarginRight, s.pageMarginTop,
                  s.pageMarginBottom})
    stream->PutLong(v);
  stream->PutWord(s.scale);
  stream->PutWord(s.resolutionX);
  stream->PutWord(s.resolutionY);
  const sLONG result = stream->GetError();
  VMemoryMgr* memory = VMemoryMgr::Get();
  for (const auto& [chunk, block] : {std::pair{kChunkMac, fMacBlock}, std::pair{kChunkWindows, fWindowsBlock},
                                     std::pair{kChunkCross, fCrossBlock}}) {
    if (!block || !memory) continue;
    const sLONG size = memory->GetHandleSize(block);
    stream->PutLong(sLONG(chunk));
    stream->PutLong(size);
    stream->PutData(memory->LockHandle(block), size);
    memory->UnlockHandle(block);
  }
  return result;
}

void VPrintSession_Root::Synchronize() {
  ClampMargins();
  if (!fSavedCopyValid) return;
  if (SamePrinterSetup(fSavedSetup, fSetup)) return;
  DisposeBlocks();
  fSavedCopyValid = 0;
}

void VPrintSession_Root::ForgetPaperAndJob(sWORD paperCode) {
  fSetup.paperCode = paperCode;
  fSetup.landscape = 0;
  fSetup.paperWidth = fSetup.paperHeight = 0;
  fSetup.printerMarginLeft = fSetup.printerMarginRight = fSetup.printerMarginTop = fSetup.printerMarginBottom = 0;
  fSetup.scale = 100;
  fSetup.resolutionX = fSetup.resolutionY = 0;
  fFirstPage = 1;
  fLastPage = -1;
  fPageCount = -1;
  fCopies = 1;
}

void VPrintSession_Root::Reset() {
  ForgetPaperAndJob(-1);
  fSetup.pageMarginLeft = fSetup.pageMarginRight = fSetup.pageMarginTop = fSetup.pageMarginBottom = 0;
  fPagesToPrint = 0;
  fCurrentPage = 0;
  Synchronize();
  auto above = [](sLONG printer) { return (printer + 500) / 500 * 500; };
  fSetup.pageMarginLeft = above(fSetup.printerMarginLeft);
  fSetup.pageMarginTop = above(fSetup.printerMarginTop);
  fSetup.pageMarginRight = above(fSetup.printerMarginRight);
  fSetup.pageMarginBottom = above(fSetup.printerMarginBottom);
}

void VPrintSession_Root::Clear() {
  DisposeBlocks();
  ForgetPaperAndJob(0);
  fSavedCopyValid = 0;
}

bool VPrintSession_Root::BeginUse(bool exclusive) {
  if (fUseCount == 0) {
    bool flag = false;
    if (VEngine::AcquirePrintJob(exclusive, &flag)) fUseCount = 1;
  } else {
    ++fUseCount;
  }
  return fUseCount > 0;
}

void VPrintSession_Root::EndUse() {
  if (fUseCount <= 0) return;
  if (fUseCount == 1) VEngine::ReleasePrintJob();
  --fUseCount;
}

void VPrintSession_Root::SaveSetupCopy() {
  fSavedSetup = fSetup;
  fSavedCopyValid = 1;
}

bool VPrintSession_Root::SamePrinterSetup(const PrintPageSetup& a, const PrintPageSetup& b) {
  return a.paperCode == b.paperCode && a.landscape == b.landscape && a.paperWidth == b.paperWidth &&
         a.paperHeight == b.paperHeight && a.printerMarginLeft == b.printerMarginLeft &&
         a.printerMarginRight == b.printerMarginRight && a.printerMarginTop == b.printerMarginTop &&
         a.printerMarginBottom == b.printerMarginBottom && a.scale == b.scale;
}

bool VPrintSession_Root::SameLayout(const PrintPageSetup& a, const PrintPageSetup& b) {
  return a.paperCode == b.paperCode && a.landscape == b.landscape && a.paperWidth == b.paperWidth &&
         a.paperHeight == b.paperHeight && a.pageMarginLeft / 100 == b.pageMarginLeft / 100 &&
         a.pageMarginRight / 100 == b.pageMarginRight / 100 && a.pageMarginTop / 100 == b.pageMarginTop / 100 &&
         a.pageMarginBottom / 100 == b.pageMarginBottom / 100 && a.scale == b.scale;
}

bool VPrintSession_Root::MarginsWithinPrinter() const {
  return fSetup.pageMarginLeft >= fSetup.printerMarginLeft && fSetup.pageMarginRight >= fSetup.printerMarginRight &&
         fSetup.pageMarginTop >= fSetup.printerMarginTop && fSetup.pageMarginBottom >= fSetup.printerMarginBottom;
}

VHandle VPrintSession_Root::GetBlock(uLONG chunk) const {
  return chunk == kChunkMac ? fMacBlock : chunk == kChunkWindows ? fWindowsBlock : chunk == kChunkCross ? fCrossBlock
                                                                                                        : nullptr;
}

}  // namespace oldbox
