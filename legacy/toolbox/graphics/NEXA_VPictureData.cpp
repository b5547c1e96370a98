#include "legacy/toolbox/graphics/NEXA_VPictureData.h"

#include <cstdint>
#include <new>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

constexpr sLONG kOutOfMemory = 100;

}  // namespace

NEXA_VPictureData::NEXA_VPictureData() : fPicture(VEngine::NewPicture(nullptr, 0)), fOwns(true) {}

NEXA_VPictureData::~NEXA_VPictureData() {
  if (fOwns) VEngine::DisposePicture(fPicture);
}

sLONG NEXA_VPictureData::ReadFromStream(VStream* stream, uLONG) {
  const sLONG size = stream->GetLong();
  if (stream->GetError() != kStreamOK) return stream->GetError();
  // A size past the bytes the stream holds is not believed: nothing is allocated.
  if (stream->CheckReadLength(size) != kStreamOK) return stream->GetError();
  auto* block = new (std::nothrow) uBYTE[size_t(size > 0 ? size : 1)];
  if (!block) return kOutOfMemory;
  sLONG count = size;
  if (size > 0) stream->GetData(block, &count);
  const sLONG error = stream->GetError();
  if (error == kStreamOK && count == size) VEngine::SetPictureData(fPicture, size > 0 ? block : nullptr, size);
  delete[] block;
  return error;
}

sLONG NEXA_VPictureData::WriteToStream(VStream* stream, uLONG tag) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  VHandle flat = memory ? VEngine::FlattenPicture(fPicture) : nullptr;
  if (!flat) return kOutOfMemory;
  if (tag == kValueStreamTag) {
    stream->PutLong(10);
    stream->PutLong(109);
  }
  const sLONG size = memory->GetHandleSize(flat);
  stream->PutLong(size);
  if (size > 0) {
    stream->PutData(memory->LockHandle(flat), size);
    memory->UnlockHandle(flat);
  }
  memory->DisposeHandle(flat);
  return stream->GetError();
}

VValue* NEXA_VPictureData::Clone() const {
  VMemoryMgr* memory = VMemoryMgr::Get();
  VHandle flat = memory ? VEngine::FlattenPicture(fPicture) : nullptr;
  if (!flat) return nullptr;
  const uLONG copy = VEngine::NewPicture(nullptr, 0);
  VEngine::SetPictureData(copy, memory->LockHandle(flat), memory->GetHandleSize(flat));
  memory->UnlockHandle(flat);
  memory->DisposeHandle(flat);
  auto* clone = new (std::nothrow) NEXA_VPictureData(copy, true);
  if (!clone) VEngine::DisposePicture(copy);
  return clone;
}

sLONG NEXA_VPictureData::GetWidth() const { return VEngine::GetPictureWidth(fPicture); }
sLONG NEXA_VPictureData::GetHeight() const { return VEngine::GetPictureHeight(fPicture); }
void NEXA_VPictureData::GetSize(sLONG& width, sLONG& height) const { VEngine::GetPictureSize(fPicture, &width, &height); }

void* NEXA_VPictureData::GetHandle() const { return reinterpret_cast<void*>(uintptr_t(fPicture)); }

void* NEXA_VPictureData::DetachHandle() {
  void* detached = GetHandle();
  fPicture = VEngine::NewPicture(nullptr, 0);
  return detached;
}

}  // namespace oldbox
