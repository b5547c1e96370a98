#include "maintenance/archive/VRedundancyStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "maintenance/archive/ArchiveFormat.h"
#include "platform/fundus/VChecksumMD5.h"

using namespace nexa;
using namespace archive;

namespace {

constexpr sLONG kTrailer = 16;

VChecksumMD5::Digest BlockDigest(const uBYTE* payload, sLONG payloadSize, const uBYTE* tail, sLONG tailSize) {
  VChecksumMD5 md5;
  md5.Update(payload, VSize(payloadSize));
  md5.Update(tail, VSize(tailSize));
  VChecksumMD5::Digest digest{};
  md5.GetChecksum(digest);
  return digest;
}

bool DigestMatches(const VChecksumMD5::Digest& digest, const uBYTE* block) {
  return std::memcmp(digest.data(), block + VRedundancyStream::kBlockSize - kTrailer, kTrailer) == 0;
}

VError WriteChecked(VStream* stream, uLONG fill, const uBYTE* payload, sLONG payloadSize) {
  uBYTE head[8];
  PutLE32(head, kTagBlock);
  PutLE32(head + 4, fill);
  VChecksumMD5::Digest digest = BlockDigest(payload, payloadSize, head + 4, 4);
  if (VError err = stream->PutData(head, sizeof head); err != VE_OK) return err;
  if (VError err = stream->PutData(payload, VSize(payloadSize)); err != VE_OK) return err;
  return stream->PutData(digest.data(), digest.size());
}

}  // namespace

VSecuredBlock::VSecuredBlock(sLONG blockSize) : fPayloadSize(blockSize - 24), fPayload(size_t(blockSize - 24)) {}

sLONG VSecuredBlock::Fill(const uBYTE* data, sLONG length) {
  if (fFill == 0) {
    ++fCounter;
    std::fill(fPayload.begin(), fPayload.end(), 0);
  }
  sLONG take = std::min(length, fPayloadSize - fFill);
  std::memcpy(fPayload.data() + fFill, data, size_t(take));
  fFill += take;
  return take;
}

VError VSecuredBlock::WriteTo(VStream* stream) {
  if (!stream) return kErrBlockNoStream;
  VError err = WriteChecked(stream, uLONG(fFill), fPayload.data(), fPayloadSize);
  fFill = 0;
  return err;
}

VSecuredChecksumBlock::VSecuredChecksumBlock(sLONG blockSize)
    : fPayloadSize(blockSize - 24), fPayload(size_t(blockSize - 24)) {}

void VSecuredChecksumBlock::Add(const VSecuredBlock& block) {
  if (block.GetPayloadSize() != fPayloadSize) return;
  const uBYTE* p = block.GetPayload();
  for (sLONG i = 0; i < fPayloadSize; ++i) fPayload[size_t(i)] ^= p[i];
  fFillXor ^= uLONG(block.GetFill());
  ++fCount;
}

VError VSecuredChecksumBlock::WriteTo(VStream* stream) {
  if (!stream) return kErrBlockNoStream;
  return WriteChecked(stream, fFillXor, fPayload.data(), fPayloadSize);
}

void VSecuredChecksumBlock::Clear() {
  fCount = 0;
  fFillXor = 0;
  std::fill(fPayload.begin(), fPayload.end(), 0);
}

VRedundancyStream::VRedundancyStream(VStream* lower, sLONG blocksPerGroup)
    : VArchiveLayer(lower), fN(std::max<sLONG>(1, blocksPerGroup)), fBlock(kBlockSize), fParity(kBlockSize) {}

VRedundancyStream::~VRedundancyStream() { CloseAny(); }

VError VRedundancyStream::DoOpenWriting() {
  if (!fLower) return kErrNoStream;
  if (VError err = fLower->OpenWriting(); err != VE_OK) return err;
  try {
    fStaging.assign(kPayloadSize, 0);
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  fStaged = 0;
  fParity.Clear();
  return VE_OK;
}

VError VRedundancyStream::DoOpenReading() {
  if (!fLower) return kErrNoStream;
  if (VError err = fLower->OpenReading(); err != VE_OK) return err;
  try {
    fGroup.assign(size_t(GroupSize(fN)), 0);
    fGroupData.assign(size_t(fN) * kPayloadSize, 0);
  } catch (const std::bad_alloc&) {
    return kErrMemory;
  }
  fNext = fEnd = 0;
  return VE_OK;
}

VError VRedundancyStream::DoCloseWriting(bool) {
  std::vector<uBYTE>().swap(fStaging);
  return fLower && fLower->IsWriting() ? fLower->CloseWriting() : VE_OK;
}

VError VRedundancyStream::DoCloseReading() {
  std::vector<uBYTE>().swap(fGroup);
  std::vector<uBYTE>().swap(fGroupData);
  return fLower && fLower->IsReading() ? fLower->CloseReading() : VE_OK;
}

// Writes the staged bytes as the next data block of the group (with the group's tag first), and
// the parity when the group is then full.
VError VRedundancyStream::WriteStaged(sLONG fill) {
  if (fParity.GetCount() == 0) {
    uBYTE tag[4];
    PutLE32(tag, kTagGroup);
    if (VError err = fLower->PutData(tag, 4); err != VE_OK) return err;
  }
  fBlock.SetFill(0);
  fBlock.Fill(fStaging.data(), fill);
  fParity.Add(fBlock);
  if (VError err = fBlock.WriteTo(fLower); err != VE_OK) return err;
  fStaged = 0;
  if (fParity.GetCount() < fN) return VE_OK;
  VError err = fParity.WriteTo(fLower);
  fParity.Clear();
  return err;
}

VError VRedundancyStream::DoPutData(const void* data, VSize count) {
  if (fStaging.empty()) return kErrNoStream;
  const uBYTE* bytes = static_cast<const uBYTE*>(data);
  while (count > 0) {
    VSize take = std::min<VSize>(count, VSize(kPayloadSize - fStaged));
    std::memcpy(fStaging.data() + fStaged, bytes, take);
    fStaged += sLONG(take);
    bytes += take;
    count -= take;
    if (fStaged == kPayloadSize)
      if (VError err = WriteStaged(kPayloadSize); err != VE_OK) return err;
  }
  return VE_OK;
}

VError VRedundancyStream::DoFlush() {
  if (fStaging.empty() || (fStaged == 0 && fParity.GetCount() == 0)) return VE_OK;
  if (fStaged > 0)
    if (VError err = WriteStaged(fStaged); err != VE_OK) return err;
  while (fParity.GetCount() > 0 && fParity.GetCount() < fN) {
    // An empty block pads the group.
    fBlock.SetFill(0);
    fBlock.Fill(fStaging.data(), 0);
    fParity.Add(fBlock);
    if (VError err = fBlock.WriteTo(fLower); err != VE_OK) return err;
  }
  if (fParity.GetCount() == fN) {
    VError err = fParity.WriteTo(fLower);
    fParity.Clear();
    if (err != VE_OK) return err;
  }
  return fLower->Flush();
}

// Reads and checks one group into fGroupData. A block that fails its digest, whose tag is not a
// block tag or whose fill count is out of range is damaged; one per group is rebuilt from the
// others and the parity, two make the group unreadable.
VError VRedundancyStream::ReadGroup(bool* outEnd) {
  *outEnd = false;
  VSize got = 0;
  VError err = fLower->GetData(fGroup.data(), fGroup.size(), &got);
  if (got == 0 && err == VE_STREAM_EOF) {
    *outEnd = true;
    return VE_OK;
  }
  if (got < fGroup.size()) return err != VE_OK && err != VE_STREAM_EOF ? err : kErrDamaged;  // cut short

  // The group's own tag is not required: a damaged one must not cost the group's data, which the
  // blocks' digests vouch for.
  uBYTE* group = fGroup.data();
  uLONG kind = 0;  // the tag of the group's sound blocks
  sLONG damaged = -1;
  for (sLONG j = 0; j < fN; ++j) {
    const uBYTE* block = group + 4 + size_t(j) * kBlockSize;
    uLONG tag = GetLE32(block);
    bool sound = false;
    if (IsTag(tag, kTagBlock)) {
      uLONG fill = GetLE32(block + 4);
      sound = fill <= uLONG(kPayloadSize) &&
              DigestMatches(BlockDigest(block + 8, kPayloadSize, block + 4, 4), block);
    } else if (IsTag(tag, kTagOldBlock)) {
      // Counter and fill count follow the payload in the older digest.
      sWORD fill = sWORD(GetLE16(block + 6));
      uBYTE tail[4] = {block[4], block[5], block[6], block[7]};
      sound = fill >= 0 && fill <= kPayloadSize &&
              DigestMatches(BlockDigest(block + 8, kPayloadSize, tail, 4), block);
    }
    if (sound) {
      if (kind == 0) kind = IsTag(tag, kTagOldBlock) ? kTagOldBlock : kTagBlock;
      continue;
    }
    if (damaged >= 0) return kErrDamaged;
    damaged = j;
  }
  if (damaged >= 0) {
    uBYTE* target = group + 4 + size_t(damaged) * kBlockSize;
    for (sLONG i = 4; i < 8 + kPayloadSize; ++i) {
      uBYTE x = 0;
      for (sLONG j = 0; j <= fN; ++j)
        if (j != damaged) x ^= group[4 + size_t(j) * kBlockSize + size_t(i)];
      target[i] = x;
    }
    PutLE32(target, kind ? kind : kTagBlock);
  }
  fEnd = 0;
  fNext = 0;
  for (sLONG j = 0; j < fN; ++j) {
    const uBYTE* block = group + 4 + size_t(j) * kBlockSize;
    sLONG fill = IsTag(GetLE32(block), kTagOldBlock) ? sLONG(sWORD(GetLE16(block + 6))) : sLONG(GetLE32(block + 4));
    if (fill < 0 || fill > kPayloadSize) return kErrDamaged;  // a rebuilt count still out of range
    std::memcpy(fGroupData.data() + fEnd, block + 8, size_t(fill));
    fEnd += size_t(fill);
  }
  return VE_OK;
}

VError VRedundancyStream::DoGetData(void* buffer, VSize* ioCount) {
  if (fGroup.empty()) return kErrNoStream;
  return Serve(buffer, ioCount, fGroupData, fNext, fEnd, [this](bool* end) { return ReadGroup(end); });
}
