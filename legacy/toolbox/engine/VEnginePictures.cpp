#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"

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

}  // namespace oldbox
