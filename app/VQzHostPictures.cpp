#include "app/VQzHostPictures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "platform/pictor/PictorTypes.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureDrawSettings.h"
#include "platform/win32/gdi/Gdi.h"

namespace {

using oldbox::sLONG;
using oldbox::uBYTE;

// The most pixels a picture is drawn or converted with, as the painters' own pictures.
constexpr int64_t kMostPixels = int64_t(64) * 1024 * 1024;

void SwapHeader(std::vector<uBYTE>& pict) {
  for (size_t i = 0; i + 1 < std::min<size_t>(pict.size(), 10); i += 2) std::swap(pict[i], pict[i + 1]);
}

void Fill(nexa::VPicture& picture, const void* data, sLONG size) {
  if (!data || size <= 0) {
    picture.Clear();
    return;
  }
  if (nexa::VPicture::IsVPictureData(data, nexa::VSize(size))) {
    picture.FromData(data, nexa::VSize(size), nexa::VPicture::DataKind::Container);
    return;
  }
  // A QuickDraw picture: the library keeps it all big-endian.
  std::vector<uBYTE> pict(static_cast<const uBYTE*>(data), static_cast<const uBYTE*>(data) + size);
  SwapHeader(pict);
  picture.FromMacPicHandle(pict.data(), pict.size());
}

// The legacy draw modes as the library's: natural size at the top-left, centred, tiled; scaled
// proportionally at the top-left; stretched; scaled proportionally and centred.
nexa::sWORD LibraryMode(oldbox::sWORD mode) {
  switch (mode) {
    case 2: return nexa::PM_CENTER;
    case 3: return nexa::PM_TILE;
    case 4: return nexa::PM_SCALE_EVEN;
    case 5: return nexa::PM_SCALE_TO_FIT;
    case 6: return nexa::PM_SCALE_EVEN_CENTER;
    default: return nexa::PM_TOPLEFT;
  }
}

// The picture drawn over white into a bitmap of the size.
nexa::VRefPtr<nexa::VDrawSurface> Render(const nexa::VPicture& picture, sLONG width, sLONG height, nexa::sWORD mode) {
  if (width <= 0 || height <= 0 || int64_t(width) * height > kMostPixels) return nullptr;
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
  if (!surface) return nullptr;
  uBYTE* bits = surface->GetPixelsForWrite();
  std::memset(bits, 0xFF, size_t(surface->GetStride()) * size_t(height));
  surface->MarkDirty();
  auto context = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
  if (!context) return nullptr;
  nexa::VPictureDrawSettings settings;
  settings.SetScaleMode(mode);
  picture.Draw(context.Get(), nexa::VRect(0, 0, width, height), &settings);
  context = nullptr;
  return surface;
}

// The bitmap's rows as a top-down 32-bit device-independent bitmap.
void DescribeBits(const nexa::VDrawSurface& surface, win32::BITMAPINFO& info) {
  info = win32::BITMAPINFO{};
  info.bmiHeader.biWidth = surface.GetPixelWidth();
  info.bmiHeader.biHeight = -surface.GetPixelHeight();
  info.bmiHeader.biBitCount = 32;
}

std::vector<uBYTE> PackedRows(const nexa::VDrawSurface& surface) {
  const sLONG width = surface.GetPixelWidth(), height = surface.GetPixelHeight();
  std::vector<uBYTE> rows(size_t(width) * size_t(height) * 4);
  for (sLONG y = 0; y < height; ++y)
    std::memcpy(&rows[size_t(y) * size_t(width) * 4], surface.GetPixels() + size_t(y) * size_t(surface.GetStride()),
                size_t(width) * 4);
  return rows;
}

}  // namespace

VQzHostPictures::VQzHostPictures() = default;
VQzHostPictures::~VQzHostPictures() = default;

oldbox::uLONG VQzHostPictures::New(const void* data, sLONG size) {
  auto picture = std::make_unique<nexa::VPicture>();
  Fill(*picture, data, size);
  // References are never 0 and never given twice in a run.
  if (++fLast == 0) ++fLast;
  fPictures[fLast] = std::move(picture);
  return fLast;
}

void VQzHostPictures::Dispose(oldbox::uLONG picture) { fPictures.erase(picture); }

oldbox::VHandle VQzHostPictures::Flatten(oldbox::uLONG picture) const {
  const auto found = fPictures.find(picture);
  oldbox::VMemoryMgr* memory = oldbox::VMemoryMgr::Get();
  std::vector<uBYTE> pict;
  if (found == fPictures.end() || !memory || found->second->IsEmpty() || !found->second->GetPicHandle(pict) ||
      pict.empty())
    return nullptr;
  SwapHeader(pict);
  return memory->NewHandleFromData(reinterpret_cast<const char*>(pict.data()), sLONG(pict.size()));
}

void VQzHostPictures::SetData(oldbox::uLONG picture, const void* data, sLONG size) {
  const auto found = fPictures.find(picture);
  if (found != fPictures.end()) Fill(*found->second, data, size);
}

void VQzHostPictures::GetSize(oldbox::uLONG picture, sLONG* outWidth, sLONG* outHeight) const {
  *outWidth = *outHeight = 0;
  const auto found = fPictures.find(picture);
  if (found == fPictures.end()) return;
  *outWidth = found->second->GetWidth();
  *outHeight = found->second->GetHeight();
}

sLONG VQzHostPictures::Draw(oldbox::uLONG picture, win32::DeviceContext* dc, const win32::RECT& rect,
                            oldbox::sWORD mode, oldbox::sWORD flags) const {
  const auto found = fPictures.find(picture);
  if (found == fPictures.end() || !dc) return -1;
  const sLONG width = rect.right - rect.left, height = rect.bottom - rect.top;
  nexa::VRefPtr<nexa::VDrawSurface> drawn = Render(*found->second, width, height, LibraryMode(mode));
  if (!drawn) return -1;
  win32::BITMAPINFO info;
  DescribeBits(*drawn, info);
  const std::vector<uBYTE> rows = PackedRows(*drawn);
  if (flags != 8) {
    win32::SetDIBitsToDevice(dc, rect.left, rect.top, rows.data(), rows.size(), &info, win32::DIB_RGB_COLORS);
    return 0;
  }
  // White left out: the bitmap goes through a memory device of its own.
  win32::HDC memory = win32::CreateCompatibleDC(dc);
  win32::HBITMAP bitmap = memory ? win32::CreateCompatibleBitmap(dc, width, height) : nullptr;
  if (!bitmap) {
    if (memory) win32::DeleteDC(memory);
    return -1;
  }
  win32::HGDIOBJ previous = win32::SelectObject(memory, bitmap);
  win32::SetDIBitsToDevice(memory, 0, 0, rows.data(), rows.size(), &info, win32::DIB_RGB_COLORS);
  win32::TransparentBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, width, height, 0xFFFFFF);
  win32::SelectObject(memory, previous);
  win32::DeleteObject(bitmap);
  win32::DeleteDC(memory);
  return 0;
}

void* VQzHostPictures::PictToEmf(oldbox::VHandle pict) {
  oldbox::VMemoryMgr* memory = oldbox::VMemoryMgr::Get();
  if (!pict || !memory || !*pict) return nullptr;
  nexa::VPicture picture;
  Fill(picture, *pict, memory->GetHandleSize(pict));
  if (picture.IsEmpty()) return nullptr;
  nexa::VRefPtr<nexa::VDrawSurface> drawn = Render(picture, picture.GetWidth(), picture.GetHeight(), nexa::PM_TOPLEFT);
  if (!drawn) return nullptr;
  // The frame in hundredths of a millimetre at the screen's 96 dots an inch.
  const win32::RECT frame{0, 0, sLONG(int64_t(drawn->GetPixelWidth()) * 2540 / 96),
                          sLONG(int64_t(drawn->GetPixelHeight()) * 2540 / 96)};
  win32::HDC recorder = win32::CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  if (!recorder) return nullptr;
  win32::BITMAPINFO info;
  DescribeBits(*drawn, info);
  const std::vector<uBYTE> rows = PackedRows(*drawn);
  win32::SetDIBitsToDevice(recorder, 0, 0, rows.data(), rows.size(), &info, win32::DIB_RGB_COLORS);
  return win32::CloseEnhMetaFile(recorder);
}

void* VQzHostPictures::PictToWmf(oldbox::VHandle pict) {
  auto enhanced = static_cast<win32::HENHMETAFILE>(PictToEmf(pict));
  if (!enhanced) return nullptr;
  std::vector<uBYTE> bits(win32::GetWinMetaFileBits(enhanced, 0, nullptr, win32::MM_ANISOTROPIC, nullptr));
  win32::HMETAFILE metafile = nullptr;
  if (!bits.empty() &&
      win32::GetWinMetaFileBits(enhanced, win32::UINT(bits.size()), bits.data(), win32::MM_ANISOTROPIC, nullptr) ==
          bits.size())
    metafile = win32::SetMetaFileBitsEx(win32::UINT(bits.size()), bits.data());
  win32::DeleteEnhMetaFile(enhanced);
  return metafile;
}
