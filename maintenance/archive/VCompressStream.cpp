#include "maintenance/archive/VCompressStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "maintenance/archive/ARCompression.h"
#include "maintenance/archive/HostBlockCompression.h"
#include "maintenance/archive/ArchiveFormat.h"
#include "maintenance/archive/LZ3ACompression.h"
#include "platform/fundus/VChecksumMD5.h"

using namespace nexa;
using namespace archive;

namespace {

constexpr sLONG kHeaderSize = 16;
constexpr sLONG kDigestSize = 16;
constexpr uLONG kNoDigests = 0x100;

VChecksumMD5::Digest MD5(const void* data, sLONG size) {
  VChecksumMD5::Digest digest{};
  VChecksumMD5::GetChecksumFromBytes(data, VSize(size), digest);
  return digest;
}

}  // namespace

sLONG VLZ3ACompressor::Compress(const void* source, sLONG length, void* destination) {
  if (length <= 0 || length > VCompressStream::kBlockSize) return 0;
  sLONG packed = LZ3ACompressBlock(source, length, destination);
  // Flag byte 1: the routine copied the data instead of compressing it.
  if (packed <= 0 || static_cast<const uBYTE*>(destination)[0] == 1 || packed >= length) return 0;
  return packed;
}

sLONG VLZ3ACompressor::Decompress(const void* source, sLONG length, void* destination, sLONG expected) {
  sLONG produced = LZ3AExpandBlock(source, length, destination, expected);
  return produced < 0 ? 0 : produced;
}

sLONG VARCompressor::Compress(const void* source, sLONG length, void* destination) {
  if (length <= 0 || length > VCompressStream::kBlockSize) return 0;
  sLONG packed = ARCompressBlock(source, length, destination);
  return packed <= 0 || packed >= length ? 0 : packed;
}

sLONG VARCompressor::Decompress(const void* source, sLONG length, void* destination, sLONG expected) {
  sLONG produced = ARExpandBlock(source, length, destination, expected);
  return produced < 0 ? 0 : produced;
}

sLONG HostBlockCompression(bool compress, sLONG method, const void* source, sLONG size, void* destination,
                           sLONG destinationSize) {
  if (!source || !destination || size < 0 || destinationSize < 0) return 0;
  VLZ3ACompressor fast;
  VARCompressor compact;
  ICompressionProvider& provider = method == 1 ? static_cast<ICompressionProvider&>(fast) : compact;
  if (compress) return destinationSize < VCompressStream::kStoredSize ? 0 : provider.Compress(source, size, destination);
  return provider.Decompress(source, size, destination, destinationSize);
}

VCompressStream::VCompressStream(VStream* lower, sLONG method, bool digests)
    : VArchiveLayer(lower), fMethod(method), fDigests(digests) {}

VCompressStream::~VCompressStream() {
  CloseAny();
  Release();
}

void VCompressStream::Release() {
  fCompressor.reset();
  std::vector<uBYTE>().swap(fData);
  std::vector<uBYTE>().swap(fStored);
}

VError VCompressStream::Prepare() {
  if (!fCompressor) {
    if (fMethod == 1)
      fCompressor = std::make_unique<VLZ3ACompressor>();
    else if (fMethod == 2)
      fCompressor = std::make_unique<VARCompressor>();
    else
      return kErrUnsupported;
  }
  try {
    fData.resize(kBlockSize);
    fStored.resize(kStoredSize);
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  fCount = 0;
  fBlockLength = 0;
  return VE_OK;
}

VError VCompressStream::DoOpenWriting() {
  if (!fLower) return kErrNoStream;
  if (!fLower->IsWriting())
    if (VError err = fLower->OpenWriting(); err != VE_OK) return err;
  return Prepare();
}

VError VCompressStream::DoOpenReading() {
  if (!fLower) return kErrNoStream;
  if (!fLower->IsReading())
    if (VError err = fLower->OpenReading(); err != VE_OK) return err;
  return Prepare();
}

VError VCompressStream::DoCloseWriting(bool) {
  VError err = VE_OK;
  if (fLower && fLower->IsWriting()) {
    err = FlushBlock(true);
    VError closed = fLower->CloseWriting();
    if (err == VE_OK) err = closed;
  }
  Release();
  return err;
}

VError VCompressStream::DoCloseReading() {
  Release();
  return fLower && fLower->IsReading() ? fLower->CloseReading() : VE_OK;
}

VError VCompressStream::DoFlush() {
  VError err = FlushBlock(true);
  return err == VE_OK && fLower ? fLower->Flush() : err;
}

VError VCompressStream::DoPutData(const void* data, VSize count) {
  if (!fLower || !fLower->IsWriting()) return kErrNotWriting;
  if (fData.empty()) return kErrNoStream;
  const uBYTE* bytes = static_cast<const uBYTE*>(data);
  while (count > 0) {
    VSize take = std::min<VSize>(count, VSize(kBlockSize) - fCount);
    std::memcpy(fData.data() + fCount, bytes, take);
    fCount += take;
    bytes += take;
    count -= take;
    if (VError err = FlushBlock(false); err != VE_OK) return err;
  }
  return VE_OK;
}

VError VCompressStream::FlushBlock(bool force) {
  if (fData.empty() || !fLower || !fLower->IsWriting()) return VE_OK;
  sLONG length = sLONG(fCount);
  if ((!force && length < kBlockSize) || length == 0) return VE_OK;
  sLONG stored = fCompressor->Compress(fData.data(), length, fStored.data());
  bool compressed = stored > 0 && stored < length;
  uBYTE header[kHeaderSize + 2 * kDigestSize];
  PutLE32(header, kTagCompressed);
  PutLE32(header + 4, uLONG(fMethod) | (fDigests ? 0 : kNoDigests));
  PutLE32(header + 8, uLONG(compressed ? stored : length));
  PutLE32(header + 12, uLONG(length));
  sLONG headerLength = kHeaderSize;
  if (fDigests) {
    VChecksumMD5::Digest whole = MD5(fData.data(), length);
    VChecksumMD5::Digest kept = compressed ? MD5(fStored.data(), stored) : whole;
    std::memcpy(header + kHeaderSize, whole.data(), kDigestSize);
    std::memcpy(header + kHeaderSize + kDigestSize, kept.data(), kDigestSize);
    headerLength += 2 * kDigestSize;
  }
  fCount = 0;
  if (VError err = fLower->PutData(header, VSize(headerLength)); err != VE_OK) return err;
  return compressed ? fLower->PutData(fStored.data(), VSize(stored)) : fLower->PutData(fData.data(), VSize(length));
}

// Reads the next block into fData; *outEnd when the lower stream ended cleanly before it.
VError VCompressStream::ReadBlock(bool* outEnd) {
  *outEnd = false;
  uBYTE header[kHeaderSize];
  VSize got = 0;
  VError err = fLower->GetData(header, kHeaderSize, &got);
  if (got == 0 && err == VE_STREAM_EOF) {
    *outEnd = true;
    return VE_OK;
  }
  if (got < VSize(kHeaderSize)) return err != VE_OK && err != VE_STREAM_EOF ? err : kErrHeaderIncomplete;
  if (!IsTag(GetLE32(header), kTagCompressed)) return kErrDamaged;
  uLONG flags = GetLE32(header + 4);
  uLONG stored = GetLE32(header + 8);
  uLONG length = GetLE32(header + 12);
  // Sizes beyond the buffers would overrun them: the block is not read.
  if (stored == 0 || length == 0 || stored > uLONG(kStoredSize) || length > uLONG(kBlockSize)) return kErrDamaged;
  bool digests = (flags & kNoDigests) == 0;
  uBYTE sums[2 * kDigestSize];
  // A block cut short is damage, not the end of the data.
  if (digests)
    if (VError e = fLower->GetData(sums, sizeof sums); e != VE_OK) return e == VE_STREAM_EOF ? kErrDamaged : e;
  if (VError e = fLower->GetData(fStored.data(), stored); e != VE_OK) return e == VE_STREAM_EOF ? kErrDamaged : e;
  if (stored == length) {
    // Both digests are those of the bytes kept as they are: checking them is what stops damage
    // in data that did not compress from being restored as if it were sound.
    if (digests) {
      VChecksumMD5::Digest whole = MD5(fStored.data(), sLONG(stored));
      if (std::memcmp(whole.data(), sums, kDigestSize) != 0 ||
          std::memcmp(whole.data(), sums + kDigestSize, kDigestSize) != 0)
        return kErrDamaged;
    }
    std::memcpy(fData.data(), fStored.data(), length);
  } else {
    if (digests) {
      VChecksumMD5::Digest kept = MD5(fStored.data(), sLONG(stored));
      if (std::memcmp(kept.data(), sums + kDigestSize, kDigestSize) != 0) return kErrDamaged;
    }
    sLONG produced = fCompressor->Decompress(fStored.data(), sLONG(stored), fData.data(), sLONG(length));
    if (produced != sLONG(length)) return kErrDamaged;
    if (digests) {
      VChecksumMD5::Digest whole = MD5(fData.data(), sLONG(length));
      if (std::memcmp(whole.data(), sums, kDigestSize) != 0) return kErrDamaged;
    }
  }
  fBlockLength = length;
  fCount = 0;
  return VE_OK;
}

VError VCompressStream::DoGetData(void* buffer, VSize* ioCount) {
  if (!fLower || !fLower->IsReading()) return kErrNotReading;
  if (fData.empty()) return kErrNoStream;
  return Serve(buffer, ioCount, fData, fCount, fBlockLength, [this](bool* end) { return ReadBlock(end); });
}
