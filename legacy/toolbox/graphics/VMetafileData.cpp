// Enhanced and Windows metafiles as picture values.
#include <cmath>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VPictPixels.h"
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

std::vector<uBYTE> MetafileBits(win32::HENHMETAFILE metafile) {
  std::vector<uBYTE> bits;
  const win32::UINT size = metafile ? win32::GetEnhMetaFileBits(metafile, 0, nullptr) : 0;
  if (size == 0) return bits;
  bits.resize(size);
  if (win32::GetEnhMetaFileBits(metafile, size, bits.data()) != size) bits.clear();
  return bits;
}
}  // namespace

VEmfData::VEmfData(const VEmfData& other) : VImageData() {
  if (other.fMetafile) {
    fMetafile = win32::CopyEnhMetaFileW(other.fMetafile, nullptr);
    fOwns = fMetafile != nullptr;
  }
}

void VEmfData::ReleaseMetafile() {
  if (fMetafile && fOwns) win32::DeleteEnhMetaFile(fMetafile);
  fMetafile = nullptr;
  fOwns = false;
}

void* VEmfData::DetachHandle() {
  win32::HENHMETAFILE given = fMetafile;
  fMetafile = nullptr;
  fOwns = false;
  return given;
}

void VEmfData::SetHandle(void* handle, bool owns) {
  if (handle == fMetafile) fOwns = false;
  ReleaseMetafile();
  fMetafile = static_cast<win32::HENHMETAFILE>(handle);
  fOwns = owns;
}

void VEmfData::FromBlock(const void* data, sLONG size) {
  ReleaseMetafile();
  if (!data || size <= 0) return;
  fMetafile = win32::SetEnhMetaFileBits(win32::UINT(size), static_cast<const win32::BYTE*>(data));
  fOwns = fMetafile != nullptr;
}

void VEmfData::FromPicture(const VImageData& picture) {
  ReleaseMetafile();
  if (!picture.GetHandle()) return;
  if (picture.GetPictureKind() == 1) {
    // The host's conversion; without a host, a QuickDraw picture of one pixel map becomes a
    // metafile of its pixels and other QuickDraw pictures leave the value empty.
    auto handle = static_cast<VHandle>(picture.GetHandle());
    fMetafile = static_cast<win32::HENHMETAFILE>(VEngine::PictToEmf(handle));
    VMemoryMgr* memory = VMemoryMgr::Get();
    if (!fMetafile && memory && *handle)
      fMetafile = NewMetafileOfPictPixels(reinterpret_cast<const uBYTE*>(*handle), memory->GetHandleSize(handle));
  } else if (picture.GetPictureKind() == 2) {
    fMetafile = win32::CopyEnhMetaFileW(static_cast<win32::HENHMETAFILE>(picture.GetHandle()), nullptr);
  }
  fOwns = fMetafile != nullptr;
}

sLONG VEmfData::GetDataSize() const {
  return fMetafile ? sLONG(win32::GetEnhMetaFileBits(fMetafile, 0, nullptr)) : 0;
}

void VEmfData::GetSize(sLONG& width, sLONG& height) const {
  width = height = 0;
  win32::ENHMETAHEADER header;
  if (!fMetafile || !win32::GetEnhMetaFileHeader(fMetafile, sizeof header, &header)) return;
  win32::HDC screen = win32::CreateCompatibleDC(nullptr);
  if (!screen) return;
  const int64_t hs = win32::GetDeviceCaps(screen, win32::HORZSIZE), vs = win32::GetDeviceCaps(screen, win32::VERTSIZE);
  const int64_t hr = win32::GetDeviceCaps(screen, win32::HORZRES), vr = win32::GetDeviceCaps(screen, win32::VERTRES);
  win32::DeleteDC(screen);
  const int64_t fw = int64_t(header.rclFrame.right) - header.rclFrame.left;
  const int64_t fh = int64_t(header.rclFrame.bottom) - header.rclFrame.top;
  if (hs > 0) width = sLONG(std::ceil(float(fw * hr) / float(hs * 100)));
  if (vs > 0) height = sLONG(std::ceil(float(fh * vr) / float(vs * 100)));
}

sLONG VEmfData::ReadFromStream(VStream* stream, uLONG) {
  if (fMetafile && !fOwns) fMetafile = nullptr;
  ReleaseMetafile();
  fOwns = true;
  const sLONG size = stream->GetLong();
  if (stream->GetError() != kStreamOK || size == 0) return stream->GetError();
  if (stream->CheckReadLength(size) != kStreamOK) return stream->GetError();
  std::vector<uBYTE> bytes(static_cast<size_t>(size));
  sLONG count = size;
  stream->GetData(bytes.data(), &count);
  if (stream->GetError() == kStreamOK && count == size)
    fMetafile = win32::SetEnhMetaFileBits(win32::UINT(size), bytes.data());
  fOwns = fMetafile != nullptr;
  return stream->GetError();
}

sLONG VEmfData::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kValueStreamTag) {
    stream->PutLong(10);
    stream->PutLong(2);
  }
  const std::vector<uBYTE> bits = MetafileBits(fMetafile);
  stream->PutLong(sLONG(bits.size()));
  if (!bits.empty()) stream->PutData(bits.data(), sLONG(bits.size()));
  return stream->GetError();
}

void VEmfData::WriteHex(VStream* stream) {
  const std::vector<uBYTE> bits = MetafileBits(fMetafile);
  stream->PutHex(bits.data(), sLONG(bits.size()));
}

void VEmfData::WriteWmfHex(VStream* stream) {
  if (!fMetafile) return;
  win32::HDC reference = win32::CreateCompatibleDC(nullptr);
  if (!reference) return;
  win32::SetGraphicsMode(reference, win32::GM_COMPATIBLE);
  win32::SetStretchBltMode(reference, win32::COLORONCOLOR);
  win32::SetMapMode(reference, win32::MM_TEXT);
  const win32::UINT size = win32::GetWinMetaFileBits(fMetafile, 0, nullptr, win32::MM_ANISOTROPIC, reference);
  if (size) {
    std::vector<uBYTE> bits(size);
    if (win32::GetWinMetaFileBits(fMetafile, size, bits.data(), win32::MM_ANISOTROPIC, reference) == size)
      stream->PutHex(bits.data(), sLONG(size));
  }
  win32::DeleteDC(reference);
}

void VEmfData::FromWinMetafileBits(const void* bits, sLONG size, sLONG xExtent, sLONG yExtent) {
  ReleaseMetafile();
  if (!bits || size <= 0) return;
  win32::METAFILEPICT picture;
  picture.mm = win32::MM_ANISOTROPIC;
  picture.xExt = xExtent;
  picture.yExt = yExtent;
  fMetafile = win32::SetWinMetaFileBits(win32::UINT(size), static_cast<const win32::BYTE*>(bits), nullptr, &picture);
  fOwns = fMetafile != nullptr;
}

VWmfData::VWmfData(const VImageData& picture) {
  if (picture.GetPictureKind() == 1 && picture.GetHandle())
    fMetafile = static_cast<win32::HMETAFILE>(VEngine::PictToWmf(static_cast<VHandle>(picture.GetHandle())));
}

VWmfData::~VWmfData() {
  if (fMetafile) win32::DeleteMetaFile(fMetafile);
}

void VWmfData::WriteHex(VStream* stream) {
  std::vector<uBYTE> bits(fMetafile ? win32::GetMetaFileBitsEx(fMetafile, 0, nullptr) : 0);
  if (!bits.empty() && win32::GetMetaFileBitsEx(fMetafile, win32::UINT(bits.size()), bits.data()) == bits.size())
    stream->PutHex(bits.data(), sLONG(bits.size()));
}

}  // namespace oldbox
