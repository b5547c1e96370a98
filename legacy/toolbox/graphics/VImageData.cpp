#include "legacy/toolbox/graphics/VImageData.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VPictureKinds.h"
#include "legacy/toolbox/graphics/VQuickTimeCodecs.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

constexpr sLONG kPictHeader = 10;

void SwapWords(uBYTE* bytes, sLONG size) {
  for (sLONG i = 0; i + 1 < size && i < kPictHeader; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

}  // namespace

// ---- Every picture value.

sLONG VImageData::ReadFromStream(VStream* stream, uLONG) {
  const sLONG size = stream->GetLong();
  if (stream->GetError() != kStreamOK || size == 0) return stream->GetError();
  // A size beyond what the stream holds is not believed: nothing is read or allocated, and the
  // stream says so to whoever reads on.
  if (stream->CheckReadLength(size) != kStreamOK) return stream->GetError();
  std::vector<uBYTE> block;
  try {
    block.resize(size_t(size));
  } catch (const std::bad_alloc&) {
    stream->SetPosByOffset(size);
    return stream->GetError();
  }
  sLONG count = size;
  stream->GetData(block.data(), &count);
  if (stream->GetError() == kStreamOK && count == size) FromBlock(block.data(), size);
  return stream->GetError();
}

sLONG VImageData::WriteToStream(VStream* stream, uLONG tag) {
  if (tag == kValueStreamTag) {
    stream->PutLong(10);
    stream->PutLong(GetPictureKind());
  }
  VMemoryMgr* memory = VMemoryMgr::Get();
  auto handle = static_cast<VHandle>(GetHandle());
  if (!handle || !memory) {
    stream->PutLong(0);
    return stream->GetError();
  }
  const sLONG size = memory->GetHandleSize(handle);
  stream->PutLong(size);
  if (size > 0) {
    const char* bytes = memory->LockHandle(handle);
    stream->PutData(bytes, size);
    memory->UnlockHandle(handle);
  }
  return stream->GetError();
}

sLONG VImageData::GetWidth() const {
  sLONG w, h;
  GetSize(w, h);
  return w;
}

sLONG VImageData::GetHeight() const {
  sLONG w, h;
  GetSize(w, h);
  return h;
}

// ---- QuickDraw pictures.

VPictData::VPictData(const VPictData& other) : VImageData() {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (other.fHandle && memory) {
    fHandle = memory->DuplicateHandle(other.fHandle);
    fOwns = fHandle != nullptr;
    if (!fHandle) SetError(100);
  }
}

VPictData::~VPictData() { ReleasePicture(); }

void VPictData::ReleasePicture() {
  if (fHandle && fOwns)
    if (VMemoryMgr* memory = VMemoryMgr::Get()) memory->DisposeHandle(fHandle);
  fHandle = nullptr;
  fOwns = false;
  delete fRendition;
  fRendition = nullptr;
}

void VPictData::SetCachedRendition(VImageData* rendition) {
  if (rendition == fRendition) return;
  delete fRendition;
  fRendition = rendition;
}

void VPictData::SwapHeader() {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!fHandle || !memory) return;
  const sLONG size = memory->GetHandleSize(fHandle);
  auto* bytes = reinterpret_cast<uBYTE*>(memory->LockHandle(fHandle));
  if (bytes) SwapWords(bytes, size);
  memory->UnlockHandle(fHandle);
}

void VPictData::GetSize(sLONG& width, sLONG& height) const {
  width = height = 0;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!fHandle || !memory || memory->GetHandleSize(fHandle) < kPictHeader) return;
  const char* bytes = memory->LockHandle(fHandle);
  sWORD frame[4];
  std::memcpy(frame, bytes + 2, 8);
  memory->UnlockHandle(fHandle);
  width = sLONG(frame[3]) - frame[1];
  height = sLONG(frame[2]) - frame[0];
}

void* VPictData::DetachHandle() {
  VHandle given = fHandle;
  fHandle = nullptr;
  fOwns = false;
  delete fRendition;
  fRendition = nullptr;
  return given;
}

void VPictData::SetHandle(void* handle, bool owns) {
  // Its own handle given back is only adopted again, not disposed first.
  if (handle == fHandle) fOwns = false;
  ReleasePicture();
  fHandle = static_cast<VHandle>(handle);
  fOwns = owns;
}

void VPictData::FromBlock(const void* data, sLONG length) {
  ReleasePicture();
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory || length < 0 || (!data && length > 0)) return;
  fHandle = memory->NewHandleFromData(data, length);
  if (!fHandle) SetError(100);
  fOwns = fHandle != nullptr;
}

void VPictData::FromPicture(const VImageData& picture) {
  ReleasePicture();
  if (!picture.GetHandle() || picture.GetPictureKind() != 1) return;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory) return;
  fHandle = memory->DuplicateHandle(static_cast<VHandle>(picture.GetHandle()));
  if (!fHandle) SetError(100);
  fOwns = fHandle != nullptr;
}

void VPictData::FromFile(VFile& file) {
  ReleasePicture();
  fOwns = true;
  sLONG error = 0;
  fHandle = ImportPictureFile(file, &error);
  if (!fHandle) SetError(error);
}

sLONG VPictData::GetDataSize() const {
  VMemoryMgr* memory = VMemoryMgr::Get();
  return fHandle && memory ? memory->GetHandleSize(fHandle) : 0;
}

sLONG VPictData::ReadFromStream(VStream* stream, uLONG) {
  const sLONG size = stream->GetLong();
  if (stream->GetError() != kStreamOK) return stream->GetError();
  // A handle the value only references stays the caller's.
  if (fHandle && !fOwns) fHandle = nullptr;
  delete fRendition;
  fRendition = nullptr;
  fOwns = true;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (size == 0) {
    if (fHandle && memory) memory->DisposeHandle(fHandle);
    fHandle = nullptr;
    return stream->GetError();
  }
  if (stream->CheckReadLength(size) != kStreamOK) return stream->GetError();
  if (!memory) return kStreamNoMemory;
  if (fHandle) {
    if (!memory->SetHandleSize(fHandle, size) || memory->GetHandleSize(fHandle) != size) return kStreamNoMemory;
  } else {
    fHandle = memory->NewHandle(size, 0);
    if (!fHandle) return kStreamNoMemory;
  }
  auto* bytes = reinterpret_cast<uBYTE*>(memory->LockHandle(fHandle));
  sLONG count = size;
  stream->GetData(bytes, &count);
  SwapWords(bytes, count);
  memory->UnlockHandle(fHandle);
  return stream->GetError();
}

sLONG VPictData::WriteToStream(VStream* stream, uLONG tag) {
  SwapHeader();
  const sLONG result = VImageData::WriteToStream(stream, tag);
  SwapHeader();
  return result;
}

void VPictData::WriteHex(VStream* stream) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!fHandle || !memory) return;
  SwapHeader();
  const sLONG size = memory->GetHandleSize(fHandle);
  const auto* bytes = reinterpret_cast<const uBYTE*>(memory->LockHandle(fHandle));
  stream->PutHex(bytes, size);
  memory->UnlockHandle(fHandle);
  SwapHeader();
}

void VPictData::ReadHex(VStream* stream, UniChar terminator, sLONG headerFlag) {
  ReleasePicture();
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory) return;
  // The stream's end stops the reading as the terminator does; what was read stays.
  stream->GetHexHandle(uBYTE(terminator), &fHandle);
  if (!fHandle) {
    SetError(100);
    return;
  }
  fOwns = true;
  if (headerFlag == 1) SwapHeader();
}

// ---- The picture shape.

VPicture::VPicture(const void* data, sLONG length, sLONG pictureKind)
    : fPicture(static_cast<VImageData*>(NewPictureData(pictureKind))) {
  if (!fPicture) return;
  fPicture->FromBlock(data, length);
  SizeFromPicture();
}

VPicture::VPicture(VImageData* picture) : fPicture(picture) { SizeFromPicture(); }

VPicture::VPicture(VResourceFile* file, sWORD id, const VString* name) {
  if (!file) return;
  constexpr uLONG kPict = 0x50494354;  // 'PICT'
  VHandle resource = name ? file->GetNamedResource(kPict, *name, nullptr) : file->GetResource(kPict, id, nullptr);
  if (!resource) return;
  const char* bytes = file->LockResource(resource);
  const sLONG size = file->GetResourceSize(resource);
  if (bytes && size > 0) {
    fPicture = new (std::nothrow) VPictData(bytes, size);
    SizeFromPicture();
  }
  file->UnlockResource(resource);
  file->ReleaseResource(resource);
}

void VPicture::SizeFromPicture() {
  if (fPicture) SetSize(fPicture->GetWidth(), fPicture->GetHeight());
}

}  // namespace oldbox
