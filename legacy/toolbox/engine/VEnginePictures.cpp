#include "legacy/toolbox/engine/VEngine.h"

#include <cstdint>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

namespace {

constexpr uLONG kEmfType = MakeFourCharCode('E', 'M', 'F', ' ');
constexpr uLONG kWmfType = MakeFourCharCode('W', 'M', 'F', ' ');

}  // namespace

uLONG VEngine::NewPicture(const void* data, sLONG size) {
  IEngineDelegate* host = GetEngineDelegate();
  if (!host || size < 0 || (size > 0 && !data)) return 0;
  return host->NewHostPicture(size > 0 ? data : nullptr, size);
}

void VEngine::DisposePicture(uLONG picture) {
  if (IEngineDelegate* host = GetEngineDelegate(); host && picture) host->DisposeHostPicture(picture);
}

VHandle VEngine::FlattenPicture(uLONG picture) {
  IEngineDelegate* host = GetEngineDelegate();
  return host && picture ? host->FlattenHostPicture(picture) : nullptr;
}

void VEngine::SetPictureData(uLONG picture, const void* data, sLONG size) {
  IEngineDelegate* host = GetEngineDelegate();
  if (host && picture && size >= 0 && (size == 0 || data)) host->SetHostPictureData(picture, data, size);
}

void VEngine::GetPictureSize(uLONG picture, sLONG* outWidth, sLONG* outHeight) {
  *outWidth = *outHeight = 0;
  if (IEngineDelegate* host = GetEngineDelegate(); host && picture) host->GetHostPictureSize(picture, outWidth, outHeight);
}

sLONG VEngine::GetPictureWidth(uLONG picture) {
  sLONG width, height;
  GetPictureSize(picture, &width, &height);
  return width;
}

sLONG VEngine::GetPictureHeight(uLONG picture) {
  sLONG width, height;
  GetPictureSize(picture, &width, &height);
  return height;
}

sLONG VEngine::DrawPicture(uLONG picture, win32::HDC dc, const win32::RECT& rect, sWORD mode, sWORD flags,
                           bool printing) {
  IEngineDelegate* host = GetEngineDelegate();
  if (!host || !picture || !dc) return -1;
  return host->DrawHostPicture(picture, dc, rect, mode, flags, printing);
}

void* VEngine::PictToEmf(VHandle pict) {
  IEngineDelegate* host = GetEngineDelegate();
  return host && pict ? host->ConvertPictToMetafile(pict, kEmfType) : nullptr;
}

void* VEngine::PictToWmf(VHandle pict) {
  IEngineDelegate* host = GetEngineDelegate();
  return host && pict ? host->ConvertPictToMetafile(pict, kWmfType) : nullptr;
}

VHandle VEngine::PictureValueToPictHandle(VValue& value, bool copy, bool) {
  if (value.GetValueKind() != 10) return nullptr;
  auto& picture = static_cast<VImageData&>(value);
  if (!picture.HasData()) return nullptr;
  if (picture.GetPictureKind() == 1) {
    auto handle = static_cast<VHandle>(picture.GetHandle());
    VMemoryMgr* memory = VMemoryMgr::Get();
    if (!handle || !memory) return nullptr;
    return copy ? memory->DuplicateHandle(handle) : static_cast<VHandle>(picture.DetachHandle());
  }
  if (picture.GetPictureKind() != 2 || !picture.GetHandle()) return nullptr;
  sLONG width = 0, height = 0;
  picture.GetSize(width, height);
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || int64_t(width) * height > 64 * 1024 * 1024)
    return nullptr;
  VOffscreenPainter painter(sWORD(width), sWORD(height), 32);
  if (!painter.GetDC()) return nullptr;
  win32::PatBlt(painter.GetDC(), 0, 0, width, height, win32::WHITENESS);
  const win32::RECT all{0, 0, width, height};
  win32::PlayEnhMetaFile(painter.GetDC(), static_cast<win32::HENHMETAFILE>(picture.GetHandle()), &all);
  VPictData* pict = painter.GetPictData();
  if (!pict) return nullptr;
  auto handle = static_cast<VHandle>(pict->DetachHandle());
  delete pict;
  return handle;
}

}  // namespace oldbox
