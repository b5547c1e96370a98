#include "platform/fundus/VBlob.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/fundus/VMemory.h"

namespace nexa {

namespace {

constexpr VSize kBlobChunk = 64 * 1024;
constexpr VSize kMaxPtrFormSize = VSize(std::numeric_limits<sLONG>::max());

}  // namespace

VBlob::~VBlob() = default;

VError VBlob::FromData(const void* data, VSize count) {
  if (count && !data) return VE_INVALID_PARAMETER;
  VError err = SetSize(count);
  if (err == VE_OK && count) err = PutData(data, count, 0);
  if (err == VE_OK) SetNull(false);
  return err;
}

bool VBlob::FromValueSameKind(const VValue* other) {
  if (!IsSameKind(other)) return false;
  if (other == this) return true;
  const auto& source = *static_cast<const VBlob*>(other);
  VSize size = source.GetSize();
  if (SetSize(size) != VE_OK) return false;
  std::vector<uBYTE> chunk(std::min(size, kBlobChunk));
  for (VSize offset = 0; offset < size; offset += chunk.size()) {
    VSize n = std::min(chunk.size(), size - offset);
    if (source.GetData(chunk.data(), n, offset) != VE_OK || PutData(chunk.data(), n, offset) != VE_OK) return false;
  }
  SetNull(source.IsNull());
  return true;
}

CompareResult VBlob::CompareToSameKind(const VValue* other, bool) const {
  if (!IsSameKind(other)) return CR_UNRELEVANT;
  const auto& b = *static_cast<const VBlob*>(other);
  VSize common = std::min(GetSize(), b.GetSize());
  std::vector<uBYTE> left(std::min(common, kBlobChunk)), right(left.size());
  for (VSize offset = 0; offset < common; offset += left.size()) {
    VSize n = std::min(left.size(), common - offset);
    if (GetData(left.data(), n, offset) != VE_OK || b.GetData(right.data(), n, offset) != VE_OK) return CR_UNRELEVANT;
    int c = std::memcmp(left.data(), right.data(), n);
    if (c != 0) return c < 0 ? CR_SMALLER : CR_BIGGER;
  }
  return CompareValues(GetSize(), b.GetSize());
}

void VBlob::Clear() {
  SetSize(0);
  SetNull(false);
}

VSize VBlob::GetSpace() const {
  VSize size = GetSize();
  return size > kMaxPtrFormSize ? 0 : sizeof(sLONG) + size;
}

void* VBlob::WriteToPtr(void* ptr) const {
  VSize size = GetSize();
  if (size > kMaxPtrFormSize) return ptr;
  sLONG count = sLONG(size);
  std::memcpy(ptr, &count, sizeof count);
  uBYTE* bytes = static_cast<uBYTE*>(ptr) + sizeof count;
  if (GetData(bytes, size, 0) != VE_OK) std::memset(bytes, 0, size);
  return bytes + size;
}

const void* VBlob::LoadFromPtr(const void* ptr) {
  sLONG count = 0;
  std::memcpy(&count, ptr, sizeof count);
  const uBYTE* bytes = static_cast<const uBYTE*>(ptr) + sizeof count;
  if (count > 0) {
    FromData(bytes, VSize(count));
    return bytes + count;
  }
  FromData(nullptr, 0);
  return bytes;
}

VBlobWithPtr::VBlobWithPtr(const void* data, VSize size) {
  if (FromData(data, size) != VE_OK) Release();
}

VBlobWithPtr::VBlobWithPtr(const VBlobWithPtr& other) : VBlob(other) {
  if (FromData(other.fData, other.fSize) != VE_OK) Release();
  fIsNull = other.fIsNull;
}

VBlobWithPtr& VBlobWithPtr::operator=(const VBlobWithPtr& other) {
  if (this != &other) {
    if (FromData(other.fData, other.fSize) != VE_OK) Release();
    fIsNull = other.fIsNull;
  }
  return *this;
}

VBlobWithPtr::~VBlobWithPtr() { Release(); }

void VBlobWithPtr::Release() {
  VMemory::Free(fData);
  fData = nullptr;
  fSize = 0;
}

void VBlobWithPtr::AdoptData(void* data, VSize size) {
  Release();
  fData = static_cast<uBYTE*>(data);
  fSize = data ? size : 0;
  fIsNull = false;
}

VError VBlobWithPtr::SetSize(VSize size) {
  if (size == 0) {
    Release();
  } else if (size != fSize) {
    void* grown = VMemory::Realloc(fData, size);
    if (!grown) return VE_MEMORY_FULL;
    fData = static_cast<uBYTE*>(grown);
    if (size > fSize) std::memset(fData + fSize, 0, size - fSize);
    fSize = size;
  }
  fIsNull = false;
  return VE_OK;
}

VError VBlobWithPtr::GetData(void* buffer, VSize count, VSize offset, VSize* outRead) const {
  if (outRead) *outRead = 0;
  if (count && !buffer) return VE_INVALID_PARAMETER;
  VSize n = offset < fSize ? std::min(count, fSize - offset) : 0;
  if (n) std::memcpy(buffer, fData + offset, n);
  if (outRead) *outRead = n;
  return n < count ? VE_STREAM_EOF : VE_OK;
}

VError VBlobWithPtr::PutData(const void* data, VSize count, VSize offset) {
  if (count == 0) return VE_OK;
  if (!data) return VE_INVALID_PARAMETER;
  VSize end;
  if (__builtin_add_overflow(offset, count, &end)) return VE_INVALID_PARAMETER;
  if (end > fSize) {
    // Growing may move the block: copy bytes that come from it first.
    const uBYTE* source = static_cast<const uBYTE*>(data);
    bool inside = fData && source >= fData && source < fData + fSize;
    std::vector<uBYTE> copy;
    if (inside) copy.assign(source, source + count);
    VError err = SetSize(end);
    if (err != VE_OK) return err;
    if (inside) data = copy.data();
    std::memmove(fData + offset, data, count);
  } else {
    std::memmove(fData + offset, data, count);
  }
  fIsNull = false;
  return VE_OK;
}

}  // namespace nexa
