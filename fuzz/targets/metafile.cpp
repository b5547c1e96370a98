// Enhanced metafiles as the GDI layer reads them: the bytes checked and kept, their header read,
// played at their frame and scaled onto a small surface, given back unchanged, and converted to
// a Windows metafile and back; bytes that are not an enhanced metafile are read as a Windows one.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/win32/gdi/Gdi.h"

QZ_FUZZ_SETUP(metafile) {
  nexa::PictorSetup(nexa::VString((std::string(QZ_SOURCE_DIR) + "/platform/pictor/fonts/fonts.conf").c_str()));
  // The fonts' caches go at the end, so that the leak checker sees nothing left.
  std::atexit([] { nexa::PictorShutdown(); });
}

QZ_FUZZ_TARGET(metafile) {
  if (size > 1 << 20) return 0;
  win32::HENHMETAFILE m = win32::SetEnhMetaFileBits(win32::UINT(size), data);
  if (!m) {
    // Not an enhanced metafile: a Windows one, converted.
    m = win32::SetWinMetaFileBits(win32::UINT(size), data, nullptr, nullptr);
    if (m) win32::DeleteEnhMetaFile(m);
    return 0;
  }
  win32::ENHMETAHEADER header;
  win32::GetEnhMetaFileHeader(m, sizeof header, &header);
  nexa::VDrawSurface* surface = nexa::VDrawSurface::Create(48, 48);
  if (win32::HDC dc = win32::CreateSurfaceDC(surface)) {
    const win32::RECT small{0, 0, 48, 48}, shifted{-20, 5, 100, 30};
    win32::PlayEnhMetaFile(dc, m, &small);
    win32::PlayEnhMetaFile(dc, m, &shifted);
    win32::DeleteDC(dc);
  }
  if (surface) surface->Release();
  std::vector<uint8_t> back(win32::GetEnhMetaFileBits(m, 0, nullptr));
  win32::GetEnhMetaFileBits(m, win32::UINT(back.size()), back.data());
  if (back.size() != size || !std::equal(back.begin(), back.end(), data)) __builtin_trap();
  // As a Windows metafile and back.
  std::vector<uint8_t> wmf(win32::GetWinMetaFileBits(m, 0, nullptr, win32::MM_TEXT, nullptr));
  if (!wmf.empty() && win32::GetWinMetaFileBits(m, win32::UINT(wmf.size()), wmf.data(), win32::MM_TEXT, nullptr)) {
    if (win32::HENHMETAFILE again = win32::SetWinMetaFileBits(win32::UINT(wmf.size()), wmf.data(), nullptr, nullptr))
      win32::DeleteEnhMetaFile(again);
  }
  win32::DeleteEnhMetaFile(m);
  return 0;
}
