#pragma once
#include "platform/fundus/VValue.h"

namespace nexa {

// A value holding bytes the toolbox does not interpret. Subclasses choose where the bytes live.
// Errors: VE_INVALID_PARAMETER for a missing buffer or a range past 64 bits, VE_MEMORY_FULL when
// the bytes cannot be stored, VE_STREAM_EOF when fewer bytes than asked could be read.
class VBlob : public VValueSingle {
 public:
  ~VBlob() override;
  ValueKind GetValueKind() const override { return VK_BLOB; }

  virtual VSize GetSize() const = 0;
  // Bytes added by growing are zero.
  virtual VError SetSize(VSize size) = 0;
  // Copies up to `count` bytes from `offset`; `outRead` receives how many were copied.
  virtual VError GetData(void* buffer, VSize count, VSize offset = 0, VSize* outRead = nullptr) const = 0;
  // Writes at `offset`, growing the blob as needed; the value is then not null.
  virtual VError PutData(const void* data, VSize count, VSize offset = 0) = 0;
  // Replaces the whole content.
  virtual VError FromData(const void* data, VSize count);

  bool FromValueSameKind(const VValue* other) override;
  // Byte by byte; a blob that is a prefix of another is smaller.
  CompareResult CompareToSameKind(const VValue* other, bool diacritical = false) const override;
  void Clear() override;

  // A 32-bit byte count, then the bytes. Blobs past 4 GB have no such form: GetSpace answers 0
  // and WriteToPtr writes nothing.
  QZ_VALUE_MEMORY_FORM_OVERRIDES;
};

// A blob whose bytes live in one block of the toolbox's memory.
class VBlobWithPtr final : public VBlob {
 public:
  VBlobWithPtr() = default;
  VBlobWithPtr(const void* data, VSize size);  // copies; an empty blob when memory runs out
  VBlobWithPtr(const VBlobWithPtr& other);
  VBlobWithPtr& operator=(const VBlobWithPtr& other);
  ~VBlobWithPtr() override;

  VValue* Clone() const override { return new VBlobWithPtr(*this); }

  // Takes over a block allocated with VMemory::Malloc.
  void AdoptData(void* data, VSize size);
  const void* GetDataPtr() const { return fData; }
  void* GetDataPtr() { return fData; }

  VSize GetSize() const override { return fSize; }
  VError SetSize(VSize size) override;
  VError GetData(void* buffer, VSize count, VSize offset = 0, VSize* outRead = nullptr) const override;
  VError PutData(const void* data, VSize count, VSize offset = 0) override;

 private:
  void Release();

  uBYTE* fData = nullptr;
  VSize fSize = 0;
};

}  // namespace nexa
