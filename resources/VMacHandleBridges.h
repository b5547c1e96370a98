#pragma once
// The bridges between the legacy layer's relocatable handles and the toolbox: the allocator the
// picture layer makes its Mac handles with, a blob whose bytes live in a handle, and a value that
// is either a text or a handle's bytes.
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPictureQDBridgeBase.h"
#include "platform/vuzorere/MacMemory.h"

class VMacHandleAllocator : public nexa::VMacHandleAllocatorBase {
 public:
  void* Allocate(nexa::VSize size) override;  // counted when made
  void* AllocateWithData(const void* data, nexa::VSize size);
  void* Duplicate(void* handle);  // null when it cannot
  void Free(void* handle) override;
  bool Resize(void* handle, nexa::VSize size);
  nexa::VSize GetSize(void* handle) override;  // 0 for null
  void* Lock(void* handle) override;
  void Unlock(void* handle) override;
  bool IsValid(void* handle) const { return handle != nullptr; }
  // A copy of the bytes in the toolbox's memory (the caller frees it with VMemory::Free).
  void* CopyToPointer(void* handle, nexa::VSize& outSize);
  nexa::sLONG CountLiveHandles() const { return fLive; }

 private:
  nexa::sLONG fLive = 0;
};

class VBlobWithMacHandle final : public nexa::VBlob {
 public:
  VBlobWithMacHandle() = default;
  // Takes the handle over (disposed with the blob).
  explicit VBlobWithMacHandle(vuzorere::Handle handle) : fHandle(handle) {}
  VBlobWithMacHandle(const VBlobWithMacHandle& other);
  VBlobWithMacHandle& operator=(const VBlobWithMacHandle&) = delete;
  ~VBlobWithMacHandle() override;

  nexa::VValue* Clone() const override { return new VBlobWithMacHandle(*this); }
  vuzorere::Handle GetHandle() const { return fHandle; }
  // The caller owns the handle afterwards; the blob is empty.
  vuzorere::Handle StealHandle();

  nexa::VSize GetSize() const override;
  nexa::VError SetSize(nexa::VSize size) override;
  nexa::VError GetData(void* buffer, nexa::VSize count, nexa::VSize offset = 0, nexa::VSize* outRead = nullptr) const override;
  nexa::VError PutData(const void* data, nexa::VSize count, nexa::VSize offset = 0) override;

 private:
  vuzorere::Handle fHandle = nullptr;
};

class VStringOrBlob : public nexa::VRefCountable {
 public:
  bool IsString() const { return fIsString; }
  const nexa::VString& GetString() const { return fString; }
  void SetString(const nexa::VString& text);
  // Copies the bytes into a handle of its own; false when memory runs out (the value keeps
  // what it held).
  bool SetBytes(const void* data, nexa::VSize size);
  vuzorere::Handle GetHandle() const { return fIsString ? nullptr : fHandle; }

 protected:
  ~VStringOrBlob() override;

 private:
  nexa::VString fString;
  vuzorere::Handle fHandle = nullptr;
  bool fIsString = true;
};
