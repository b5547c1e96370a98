#include "commands/CompressedBlob.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "maintenance/archive/ARCompression.h"
#include "maintenance/archive/LZ3ACompression.h"
#include "forms/RotatingXorChecksum.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::uLONG;

namespace {

constexpr uint8_t kMagic[4] = {0x4A, 0x69, 0x56, 0x61};
constexpr uLONG kTagAR = 0x4C5A5353;    // 'LZSS'
constexpr uLONG kTagLZ3A = 0x4C5A3361;  // 'LZ3a'
constexpr uLONG kChunkStored = 0;
constexpr uLONG kChunkCompressed = 1;

std::atomic<sLONG8> sExpansionLimit{sLONG8(1) << 30};

uLONG ReadBig32(const uint8_t* p) { return uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]; }
void WriteBig32(uint8_t* p, uLONG value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

sLONG MethodOfTag(uLONG tag) { return tag == kTagAR ? kBlobMethodAR : tag == kTagLZ3A ? kBlobMethodLZ3A : kBlobMethodNone; }

bool HasMagic(const uint8_t* bytes, sLONG8 length) {
  return length >= kBlobHeaderSize && std::memcmp(bytes, kMagic, sizeof kMagic) == 0;
}

void WriteChunkHeader(uint8_t* p, uLONG payloadLength, uLONG chunkChecksum, uLONG payloadChecksum, uLONG flag) {
  WriteBig32(p, payloadLength);
  WriteBig32(p + 4, chunkChecksum);
  WriteBig32(p + 8, payloadChecksum);
  WriteBig32(p + 12, flag);
}

sLONG CompressChunk(sLONG method, const uint8_t* chunk, sLONG length, uint8_t* scratch) {
  return method == kBlobMethodAR ? ARCompressBlock(chunk, length, scratch) : LZ3ACompressBlock(chunk, length, scratch);
}

// One chunk record of the copy at `offset` into `out` (expected bytes): 0, or the failure code.
sLONG ExpandChunk(sLONG method, const std::vector<uint8_t>& data, size_t& offset, uint8_t* out, sLONG expected,
                  uint8_t* scratch) {
  if (data.size() - offset < size_t(kBlobChunkHeaderSize)) return kBlobErrBadPayload;
  const uint8_t* header = data.data() + offset;
  uLONG payloadLength = ReadBig32(header);
  uLONG chunkChecksum = ReadBig32(header + 4);
  uLONG payloadChecksum = ReadBig32(header + 8);
  uLONG flag = ReadBig32(header + 12);
  offset += kBlobChunkHeaderSize;
  if (payloadLength > data.size() - offset || payloadLength > uLONG(2 * kBlobChunkSize)) return kBlobErrBadPayload;
  const uint8_t* payload = data.data() + offset;
  offset += payloadLength;
  uLONG checksum = ComputeRotatingXorChecksum(payload, payloadLength);
  if (flag == kChunkStored) {
    if (checksum != chunkChecksum || sLONG(payloadLength) != expected) return kBlobErrBadPayload;
    std::memcpy(out, payload, size_t(expected));
    return 0;
  }
  if (flag != kChunkCompressed || checksum != payloadChecksum) return kBlobErrBadPayload;
  sLONG produced = method == kBlobMethodAR ? ARExpandBlock(payload, sLONG(payloadLength), scratch, expected)
                                           : LZ3AExpandBlock(payload, sLONG(payloadLength), scratch, kBlobChunkSize);
  if (produced == kBlobErrMemory) return kBlobErrMemory;
  if (produced != expected) return kBlobErrBadChunk;
  std::memcpy(out, scratch, size_t(expected));
  if (ComputeRotatingXorChecksum(out, expected) != chunkChecksum) return kBlobErrBadChunk;
  return 0;
}

}  // namespace

sLONG CompressBlobHandle(sLONG method, Handle handle) {
  if (!handle) return 0;
  sLONG8 size = GetHandleSizeOrZero(handle);
  if (size < kBlobMinCompressibleSize) return kBlobErrTooSmall;
  if (HasMagic(reinterpret_cast<const uint8_t*>(*handle), size) &&
      MethodOfTag(ReadBig32(reinterpret_cast<const uint8_t*>(*handle) + 4)) != kBlobMethodNone)
    return kBlobErrAlreadyCompressed;
  if (method != kBlobMethodAR && method != kBlobMethodLZ3A) method = kBlobMethodAR;
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[2 * kBlobChunkSize]);
  if (!scratch) return kBlobErrMemory;
  // The largest the container can become: every chunk stored as it is.
  sLONG8 largest = 28 + size + kBlobChunkHeaderSize * (size / kBlobChunkSize);
  if (largest > vuzorere::kMaxHandleSize || SetHandleSizeChecked(handle, largest) != 0) return kBlobErrMemory;
  auto* bytes = reinterpret_cast<uint8_t*>(*handle);
  std::memmove(bytes + kBlobHeaderSize, bytes, size_t(size));
  std::memcpy(bytes, kMagic, sizeof kMagic);
  WriteBig32(bytes + 4, method == kBlobMethodAR ? kTagAR : kTagLZ3A);
  WriteBig32(bytes + 8, uLONG(size));

  // The records are written behind each other at w; the data not read yet starts at r and
  // ends at dataEnd (w <= r throughout).
  sLONG8 w = kBlobHeaderSize, r = kBlobHeaderSize, dataEnd = kBlobHeaderSize + size;
  while (r < dataEnd) {
    sLONG length = sLONG(std::min<sLONG8>(kBlobChunkSize, dataEnd - r));
    uLONG chunkChecksum = ComputeRotatingXorChecksum(bytes + r, length);
    sLONG packed = CompressChunk(method, bytes + r, length, scratch.get());
    if (packed >= 0 && packed + kBlobChunkHeaderSize <= length) {
      WriteChunkHeader(bytes + w, uLONG(packed), chunkChecksum, ComputeRotatingXorChecksum(scratch.get(), packed),
                       kChunkCompressed);
      std::memcpy(bytes + w + kBlobChunkHeaderSize, scratch.get(), size_t(packed));
      w += kBlobChunkHeaderSize + packed;
      r += length;
      continue;
    }
    sLONG8 room = w + kBlobChunkHeaderSize - r;
    if (room > 0) {
      std::memmove(bytes + r + length + room, bytes + r + length, size_t(dataEnd - r - length));
      dataEnd += room;
    }
    std::memmove(bytes + w + kBlobChunkHeaderSize, bytes + r, size_t(length));
    WriteChunkHeader(bytes + w, uLONG(length), chunkChecksum, 0, kChunkStored);
    w += kBlobChunkHeaderSize + length;
    r += (room > 0 ? room : 0) + length;
  }
  SetHandleSizeChecked(handle, w);
  return sLONG(w);
}

sLONG ExpandBlobHandle(Handle handle) {
  if (!handle) return 0;
  sLONG8 size = GetHandleSizeOrZero(handle);
  const auto* bytes = reinterpret_cast<const uint8_t*>(*handle);
  if (size < 28 || !HasMagic(bytes, size)) return kBlobErrNotCompressed;
  sLONG method = MethodOfTag(ReadBig32(bytes + 4));
  if (method == kBlobMethodNone) return kBlobErrUnknownMethod;
  sLONG8 expanded = ReadBig32(bytes + 8);
  sLONG8 chunks = (expanded + kBlobChunkSize - 1) / kBlobChunkSize;
  // Every chunk has a record header: a size the data cannot hold is damage, not an allocation.
  if (expanded == 0 || kBlobHeaderSize + chunks * kBlobChunkHeaderSize > size) return kBlobErrBadPayload;
  if (expanded > GetBlobExpansionLimit() || expanded > vuzorere::kMaxHandleSize) return kBlobErrMemory;

  std::vector<uint8_t> copy;
  std::unique_ptr<uint8_t[]> scratch;
  try {
    copy.assign(bytes, bytes + size);
    scratch.reset(new uint8_t[kBlobChunkSize]);
  } catch (const std::bad_alloc&) {
    return kBlobErrMemory;
  }
  if (SetHandleSizeChecked(handle, expanded) != 0 || GetHandleSizeOrZero(handle) != expanded) {
    SetHandleSizeChecked(handle, size);
    return kBlobErrMemory;
  }
  auto* out = reinterpret_cast<uint8_t*>(*handle);
  size_t offset = kBlobHeaderSize;
  sLONG result = 0;
  for (sLONG8 done = 0; done < expanded && result == 0; done += kBlobChunkSize) {
    sLONG expected = sLONG(std::min<sLONG8>(kBlobChunkSize, expanded - done));
    result = ExpandChunk(method, copy, offset, out + done, expected, scratch.get());
  }
  if (result != 0) {
    // The caller keeps what it had.
    if (SetHandleSizeChecked(handle, size) == 0) std::memcpy(*handle, copy.data(), copy.size());
    return result;
  }
  return sLONG(expanded);
}

void GetBlobCompressionInfo(const void* data, sLONG8 length, sLONG* method, sLONG8* expandedSize) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  *method = kBlobMethodNone;
  *expandedSize = length;
  if (!bytes || length <= 28 || !HasMagic(bytes, length)) return;
  *expandedSize = ReadBig32(bytes + 8);
  *method = MethodOfTag(ReadBig32(bytes + 4));
}

void GetBlobCompressionInfo(Handle handle, sLONG* method, sLONG8* size, sLONG8* expandedSize) {
  *size = GetHandleSizeOrZero(handle);
  GetBlobCompressionInfo(handle ? *handle : nullptr, *size, method, expandedSize);
  if (!handle) *expandedSize = 0;
}

sLONG8 GetBlobExpansionLimit() { return sExpansionLimit.load(); }
void SetBlobExpansionLimit(sLONG8 bytes) { sExpansionLimit.store(bytes); }
