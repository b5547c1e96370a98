#include "legacy/toolbox/graphics/VPainterKinds.h"

#include <cstdlib>
#include <new>
#include <vector>

#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPictWriter.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/views/VFrame.h"
#include "platform/vuzorere/PortDevices.h"

namespace oldbox {

namespace {

// The palette and bitmap that were there go back into the memory context; the painter's bitmap
// (the one selected now when none is given) and the context are deleted.
void FreeMemoryDC(win32::HDC memory, win32::HBITMAP bitmap, win32::HGDIOBJ previousBitmap,
                  win32::HPALETTE previousPalette) {
  if (!memory) {
    if (bitmap) win32::DeleteObject(bitmap);
    return;
  }
  if (previousPalette) win32::SelectObject(memory, previousPalette);
  win32::HGDIOBJ out = previousBitmap ? win32::SelectObject(memory, previousBitmap) : nullptr;
  if (!bitmap) bitmap = out;
  if (bitmap) win32::DeleteObject(bitmap);
  win32::DeleteDC(memory);
}

}  // namespace

// ---- Screen painter.

VScreenPainter::VScreenPainter(win32::HDC windowDC) : VPainter(windowDC, true) {}

VScreenPainter::~VScreenPainter() { AbandonOffscreen(); }

void VScreenPainter::Reset() {
  AbandonOffscreen();
  VPainter::Reset();
}

void VScreenPainter::BeginOffscreen(VFrame* frame) {
  if (!frame) return;
  sLONG wx, wy;
  frame->GetWindowPosition(wx, wy);
  fTextFraction = 0;
  if (IsDrawingOffscreen() || !fAttachedDC) return;
  win32::GdiFlush();
  win32::HDC window = fAttachedDC;
  win32::HDC memory = win32::CreateCompatibleDC(window);
  if (!memory) return;
  // Palettes are there only on devices of 256 colours or fewer.
  win32::HPALETTE previousPalette = nullptr;
  if (GetPaletteSize() > 0) {
    win32::HPALETTE palette = win32::GetCurrentObject(window, win32::OBJ_PAL);
    if (palette) {
      previousPalette = win32::SelectObject(memory, palette);
      win32::UnrealizeObject(palette);
    }
  }
  const sLONG width = frame->GetWidth(), height = frame->GetHeight();
  win32::HBITMAP bitmap = win32::CreateCompatibleBitmap(window, width, height);
  if (!bitmap) {
    win32::DeleteDC(memory);
    return;
  }
  fObjectStack.push_back(intptr_t(previousPalette));
  win32::SetTextAlign(memory, win32::TA_BASELINE | win32::TA_UPDATECP);
  SaveClip(true);
  fObjectStack.push_back(intptr_t(win32::SelectObject(memory, bitmap)));
  fCurrentDC = memory;
  PushOrigin(-wx, -wy);
  for (intptr_t v : {intptr_t(frame), intptr_t(width), intptr_t(height), intptr_t(wx), intptr_t(wy)})
    fObjectStack.push_back(v);
  MarkObjectsDirty();
  fFontDirty = 7;
  fColorMode = 0;
  win32::HRGN clip = win32::CreateRectRgn(0, 0, width, height);
  win32::SelectClipRgn(memory, clip);
  win32::DeleteObject(clip);
}

void VScreenPainter::DropBufferObjects(win32::HDC memory) {
  // Stock objects go in so that the pen, brush and font made for the buffer can be deleted.
  win32::HGDIOBJ brush = win32::SelectObject(memory, win32::GetStockObject(win32::WHITE_BRUSH));
  win32::HGDIOBJ pen = win32::SelectObject(memory, win32::GetStockObject(win32::BLACK_PEN));
  win32::HGDIOBJ font = win32::SelectObject(memory, win32::GetStockObject(win32::DEFAULT_GUI_FONT));
  if (brush == fFillBrush) fFillBrush = nullptr;
  if (pen == fPen) fPen = nullptr;
  if (brush && brush == fBackBrush) fBackBrush = nullptr;
  if (brush) win32::DeleteObject(brush);
  if (pen) win32::DeleteObject(pen);
  if (font) ForgetOwnFont(font);
  MarkObjectsDirty();
  fFontDirty = 7;
  fColorMode = 0;
}

void VScreenPainter::EndBuffering(VRegion* region, const VRect* rect, bool keep) {
  fTextFraction = 0;
  if (!IsDrawingOffscreen() || fObjectStack.size() < 7) return;
  win32::GdiFlush();
  win32::HDC memory = fCurrentDC;
  if (!keep) DropBufferObjects(memory);
  const size_t n = fObjectStack.size();
  const sLONG wy = sLONG(fObjectStack[n - 1]), wx = sLONG(fObjectStack[n - 2]);
  const sLONG height = sLONG(fObjectStack[n - 3]), width = sLONG(fObjectStack[n - 4]);
  auto* frame = reinterpret_cast<VFrame*>(fObjectStack[n - 5]);
  auto previousBitmap = reinterpret_cast<win32::HGDIOBJ>(fObjectStack[n - 6]);
  auto previousPalette = reinterpret_cast<win32::HPALETTE>(fObjectStack[n - 7]);
  sLONG scrollX = 0, scrollY = 0;
  if (frame && frame->IsScrolledView()) frame->GetScrollPosition(scrollX, scrollY);
  if (!keep) fObjectStack.resize(n - 7);
  fCurrentDC = fAttachedDC;
  win32::HRGN saved = nullptr;
  if (!fClipStack.empty()) {
    saved = fClipStack.back();
    fClipStack.pop_back();
  }
  win32::HDC window = fAttachedDC;
  if (region) {
    win32::HRGN copy = win32::CreateRectRgn(0, 0, 0, 0);
    win32::CombineRgn(copy, region->GetHandle(), nullptr, win32::RGN_COPY);
    win32::OffsetRgn(copy, sLONG(int64_t(wx) + fOriginX - scrollX), sLONG(int64_t(wy) + fOriginY - scrollY));
    if (saved) win32::CombineRgn(copy, copy, saved, win32::RGN_AND);
    win32::SelectClipRgn(window, copy);
    win32::DeleteObject(copy);
  } else {
    win32::SelectClipRgn(window, saved);
  }
  if (keep) fClipStack.push_back(saved);
  else if (saved) win32::DeleteObject(saved);
  sLONG sx = 0, sy = 0, sw = width, sh = height;
  if (rect) {
    sx = sLONG(int64_t(fOriginX) + rect->GetLeft() - scrollX);
    sy = sLONG(int64_t(fOriginY) + rect->GetTop() - scrollY);
    sw = rect->GetWidth(), sh = rect->GetHeight();
  } else if (region) {
    sx = sLONG(int64_t(fOriginX) + region->GetLeft() - scrollX);
    sy = sLONG(int64_t(fOriginY) + region->GetTop() - scrollY);
    sw = region->GetWidth(), sh = region->GetHeight();
  }
  win32::BitBlt(window, sx + wx, sy + wy, sw, sh, memory, sx, sy, win32::SRCCOPY);
  if (keep) {
    fCurrentDC = memory;
    return;
  }
  FreeMemoryDC(memory, nullptr, previousBitmap, previousPalette);
  PopOrigin();
}

void VScreenPainter::EndOffscreenRegion(VRegion* region, bool keep) { EndBuffering(region, nullptr, keep); }
void VScreenPainter::EndOffscreenRect(const VRect* rect, bool keep) { EndBuffering(nullptr, rect, keep); }
void VScreenPainter::EndOffscreen(bool keep) { EndBuffering(nullptr, nullptr, keep); }

void VScreenPainter::AbandonOffscreen() {
  fTextFraction = 0;
  if (!IsDrawingOffscreen() || fObjectStack.size() < 7) return;
  win32::HDC memory = fCurrentDC;
  const size_t n = fObjectStack.size();
  auto previousBitmap = reinterpret_cast<win32::HGDIOBJ>(fObjectStack[n - 6]);
  auto previousPalette = reinterpret_cast<win32::HPALETTE>(fObjectStack[n - 7]);
  fObjectStack.resize(n - 7);
  DropBufferObjects(memory);
  FreeMemoryDC(memory, nullptr, previousBitmap, previousPalette);
  PopOrigin();
  fCurrentDC = fAttachedDC;
  RestoreClip();
}

// ---- Printer painter.

VPrinterPainter::VPrinterPainter(win32::HDC printerDC) : VPainter(printerDC, true) {}

VPrinterPainter::VPrinterPainter(win32::HDC printerDC, double zoomX, double zoomY) : VPainter(printerDC, true) {
  SetDeviceZoom(zoomX, zoomY);
}

// ---- Picture recorder.

VPictureRecorder::VPictureRecorder(win32::HDC dc) : VPainter(dc, true) {}

VPictureRecorder::VPictureRecorder(win32::HDC reference, sLONG x, sLONG y, sLONG width, sLONG height, bool useScreen)
    : VPainter(nullptr, true), fRecording(true) {
  win32::HDC screen = nullptr;
  if (!reference) {
    reference = vuzorere::GetCurrentPortDC();
    vuzorere::GrafPtr defaultPort = vuzorere::GetDefaultPort();
    if (useScreen && defaultPort && reference == vuzorere::GetPortDC(defaultPort))
      reference = screen = win32::CreateCompatibleDC(nullptr);
  }
  const int64_t hs = reference ? win32::GetDeviceCaps(reference, win32::HORZSIZE) : 0;
  const int64_t hr = reference ? win32::GetDeviceCaps(reference, win32::HORZRES) : 0;
  const int64_t vs = reference ? win32::GetDeviceCaps(reference, win32::VERTSIZE) : 0;
  const int64_t vr = reference ? win32::GetDeviceCaps(reference, win32::VERTRES) : 0;
  auto frame = [](int64_t v, int64_t size, int64_t res) { return res ? win32::LONG(v * size * 100 / res) : 0; };
  fFrame = {frame(x, hs, hr), frame(y, vs, vr), frame(int64_t(x) + width, hs, hr), frame(int64_t(y) + height, vs, vr)};
  static const win32::WCHAR kDescription[] = u"Qz Engine\0";
  win32::HDC meta = win32::CreateEnhMetaFileW(nullptr, nullptr, &fFrame, kDescription);
  if (meta && reference && win32::GetDeviceCaps(reference, win32::NUMCOLORS) != -1) {
    win32::HPALETTE selected = win32::SelectObject(reference, win32::GetStockObject(win32::DEFAULT_PALETTE));
    if (selected) {
      win32::SelectObject(reference, selected);
      fSavedPalette = win32::SelectObject(meta, selected);
      win32::UnrealizeObject(selected);
    }
  }
  if (screen) win32::DeleteDC(screen);
  if (!meta) {
    fRecording = false;
    return;
  }
  AttachDC(meta);
  win32::SetGraphicsMode(meta, win32::GM_ADVANCED);
  win32::SetMapMode(meta, win32::MM_TEXT);
  win32::SetWindowOrgEx(meta, x, y, nullptr);
  // The clip is in device units, where the window's origin (x, y) lands at (0, 0).
  win32::HRGN clip = win32::CreateRectRgn(0, 0, width, height);
  win32::SelectClipRgn(meta, clip);
  win32::DeleteObject(clip);
}

VPictureRecorder::~VPictureRecorder() {
  if (fRecording)
    if (win32::HENHMETAFILE made = Close()) win32::DeleteEnhMetaFile(made);
}

win32::HENHMETAFILE VPictureRecorder::Close() {
  if (!fRecording) return nullptr;
  win32::HDC meta = fCurrentDC;
  RestoreDCState(true);
  if (fSavedPalette && meta) win32::SelectObject(meta, fSavedPalette);
  fSavedPalette = nullptr;
  fRecording = false;
  return meta ? win32::CloseEnhMetaFile(meta) : nullptr;
}

VEmfData* VPictureRecorder::CloseAsEmfData() {
  win32::HENHMETAFILE made = Close();
  if (!made) return nullptr;
  auto* data = new (std::nothrow) VEmfData(made, true);
  if (!data) win32::DeleteEnhMetaFile(made);
  return data;
}

VPicture* VPictureRecorder::CloseAsPicture() {
  VEmfData* data = CloseAsEmfData();
  if (!data) return nullptr;
  auto* picture = new (std::nothrow) VPicture(data);
  if (!picture) delete data;
  return picture;
}

// ---- Off-screen painter.

VOffscreenPainter::VOffscreenPainter(sWORD width, sWORD height, sWORD depth) : VPainter(nullptr, true) {
  fMemoryDC = win32::CreateCompatibleDC(vuzorere::GetCurrentPortDC());
  fWidth = width;
  fHeight = height;
  if (!fMemoryDC) return;
  if (depth == 0) depth = sWORD(win32::GetDeviceCaps(fMemoryDC, win32::BITSPIXEL));
  int colours = 0;
  switch (depth) {
    case 1: colours = 2; break;
    case 2: colours = 4; break;
    case 4: colours = 16; break;
    case 8: colours = 256; break;
    default: colours = 0;
  }
  std::vector<uint8_t> block(sizeof(win32::BITMAPINFOHEADER) + sizeof(win32::RGBQUAD) * size_t(colours > 0 ? colours : 1));
  auto* info = reinterpret_cast<win32::BITMAPINFO*>(block.data());
  info->bmiHeader = win32::BITMAPINFOHEADER{};
  info->bmiHeader.biSize = 40;
  info->bmiHeader.biWidth = width > 8 ? width : 8;
  info->bmiHeader.biHeight = -(height > 1 ? height : 1);
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = win32::WORD(depth);
  info->bmiHeader.biCompression = win32::BI_RGB;
  info->bmiHeader.biXPelsPerMeter = info->bmiHeader.biYPelsPerMeter = 2800;
  info->bmiHeader.biClrUsed = win32::UINT(colours);
  auto* table = reinterpret_cast<win32::RGBQUAD*>(block.data() + sizeof(win32::BITMAPINFOHEADER));
  // Two colours are white then black; larger tables come from the layer's shared palette,
  // which this layer does not have: they stay zero.
  if (colours == 2) table[0] = {255, 255, 255, 0}, table[1] = {0, 0, 0, 0};
  fBitmap = win32::CreateDIBSection(fMemoryDC, info, win32::DIB_RGB_COLORS, &fBits, nullptr, 0);
  if (!fBitmap) return;
  fColors.assign(table, table + colours);
  fPreviousBitmap = win32::SelectObject(fMemoryDC, fBitmap);
  AttachDC(fMemoryDC);
}

VOffscreenPainter::~VOffscreenPainter() {
  RestoreDCState(true);
  FreeMemoryDC(fMemoryDC, fBitmap, fPreviousBitmap, fPreviousPalette);
}

VPictData* VOffscreenPainter::GetPictData() const {
  win32::BITMAP section;
  if (!fBitmap || win32::GetObjectW(fBitmap, sizeof section, &section) == 0) return nullptr;
  win32::GdiFlush();
  VPictBitmap bitmap;
  bitmap.frameWidth = fWidth;
  bitmap.frameHeight = fHeight;
  bitmap.width = section.bmWidth;
  bitmap.height = std::abs(section.bmHeight);
  bitmap.depth = section.bmBitsPixel;
  bitmap.stride = section.bmWidthBytes;
  bitmap.bits = static_cast<const uBYTE*>(section.bmBits);
  bitmap.bottomUp = false;  // made top-down
  bitmap.colors = reinterpret_cast<const uBYTE*>(fColors.data());
  bitmap.colorCount = sLONG(fColors.size());
  std::vector<uBYTE> pict;
  if (WritePictFromBitmap(bitmap, pict) != 0) return nullptr;
  auto* picture = new (std::nothrow) VPictData(pict.data(), sLONG(pict.size()));
  if (picture && !picture->HasData()) {
    delete picture;
    return nullptr;
  }
  return picture;
}

// ---- Computing painter.

VComputingPainter::VComputingPainter() : VPainter(nullptr, true) {
  fMemoryDC = win32::CreateCompatibleDC(nullptr);
  if (fMemoryDC) {
    fBitmap = win32::CreateBitmap(1, 1, win32::UINT(win32::GetDeviceCaps(fMemoryDC, win32::PLANES)),
                                  win32::UINT(win32::GetDeviceCaps(fMemoryDC, win32::BITSPIXEL)), nullptr);
    if (fBitmap) fPreviousBitmap = win32::SelectObject(fMemoryDC, fBitmap);
  }
  AttachDC(fMemoryDC);
}

VComputingPainter::~VComputingPainter() {
  RestoreDCState(true);
  FreeMemoryDC(fMemoryDC, fBitmap, fPreviousBitmap, fPreviousPalette);
}

}  // namespace oldbox
