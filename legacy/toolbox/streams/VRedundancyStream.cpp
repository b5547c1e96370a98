#include "legacy/toolbox/streams/VRedundancyStream.h"

#include <algorithm>
#include <cstring>

namespace oldbox {

namespace {

uLONG RdcyLE32(const uBYTE* p) { return uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24; }
uWORD RdcyLE16(const uBYTE* p) { return uWORD(p[0] | p[1] << 8); }
bool RdcyIsTag(uLONG value, uLONG tag) { return value == tag || value == __builtin_bswap32(tag); }

struct RdcyRecord {
  bool known = false;
  bool old = false;
  uLONG fill = 0;
  uWORD serial = 0;
};

RdcyRecord RdcyParse(const uBYTE* record) {
  RdcyRecord parsed;
  const uLONG tag = RdcyLE32(record);
  if (RdcyIsTag(tag, VSecuredBlock::kTag)) {
    parsed.known = true;
    parsed.fill = RdcyLE32(record + 4);
  } else if (RdcyIsTag(tag, VSecuredBlock::kOldTag)) {
    parsed.known = parsed.old = true;
    parsed.serial = RdcyLE16(record + 4);
    parsed.fill = RdcyLE16(record + 6);
  }
  return parsed;
}

// A record whose tag, fill or digest is wrong is damaged: its data would otherwise be lost
// without a word.
bool RdcyIntact(const uBYTE* record) {
  const RdcyRecord parsed = RdcyParse(record);
  if (!parsed.known || parsed.fill > uLONG(VRedundancyStream::kPayloadSize)) return false;
  uBYTE digest[16];
  VSecuredBlock::ComputeDigest(digest, parsed.old ? VSecuredBlock::kOldTag : VSecuredBlock::kTag, record + 8,
                               VRedundancyStream::kPayloadSize, parsed.fill, parsed.serial);
  return VChecksumMD5::IsEqual(digest, record + 8 + VRedundancyStream::kPayloadSize);
}

void RdcyPutLE32(uBYTE* p, uLONG v) {
  p[0] = uBYTE(v);
  p[1] = uBYTE(v >> 8);
  p[2] = uBYTE(v >> 16);
  p[3] = uBYTE(v >> 24);
}

}  // namespace

VSecuredBlock::VSecuredBlock(sLONG recordSize)
    : fPayload(size_t(std::max<sLONG>(recordSize, 24)), 0), fPayloadSize(recordSize - 24) {}

sLONG VSecuredBlock::Fill(const uBYTE* data, sLONG length) {
  if (fFill == 0) {
    ++fSerial;
    ClearPayload();
  }
  const sLONG taken = std::max<sLONG>(std::min(fPayloadSize - fFill, length), 0);
  if (taken > 0 && data) std::memcpy(fPayload.data() + fFill, data, size_t(taken));
  fFill += taken;
  return taken;
}

void VSecuredBlock::ClearPayload() { std::fill(fPayload.begin(), fPayload.end(), 0); }

void VSecuredBlock::ComputeDigest(uBYTE* out16, uLONG tag, const uBYTE* payload, sLONG payloadSize, uLONG fill,
                                  uWORD serial) {
  VChecksumMD5 md5;
  md5.Update(payload, uWORD(payloadSize));
  uBYTE tail[4];
  if (RdcyIsTag(tag, kOldTag)) {
    tail[0] = uBYTE(serial);
    tail[1] = uBYTE(serial >> 8);
    tail[2] = uBYTE(fill);
    tail[3] = uBYTE(fill >> 8);
  } else {
    RdcyPutLE32(tail, fill);
  }
  md5.Update(tail, 4);
  md5.GetChecksum(out16);
}

sWORD VSecuredBlock::WriteRecord(VStream* stream) {
  if (!stream) return kStreamNoMedium;
  if (fPayloadSize <= 0) return -1;
  uBYTE digest[16];
  ComputeDigest(digest, kTag, fPayload.data(), fPayloadSize, uLONG(fFill), 0);
  stream->PutLong(sLONG(kTag));
  stream->PutLong(fFill);
  stream->PutData(fPayload.data(), fPayloadSize);
  stream->PutData(digest, 16);
  fFill = 0;
  return stream->GetError();
}

VSecuredChecksumBlock::VSecuredChecksumBlock(sLONG recordSize)
    : fParity(size_t(std::max<sLONG>(recordSize, 24)), 0), fPayloadSize(recordSize - 24) {}

void VSecuredChecksumBlock::Combine(const VSecuredBlock& block) {
  const uBYTE* payload = block.GetPayload();
  for (sLONG i = 0; i < fPayloadSize; ++i) fParity[size_t(i)] ^= payload[i];
  fFillParity ^= uLONG(block.GetFill());
  ++fCount;
}

sWORD VSecuredChecksumBlock::WriteRecord(VStream* stream) {
  if (!stream) return kStreamNoMedium;
  uBYTE digest[16];
  VSecuredBlock::ComputeDigest(digest, VSecuredBlock::kTag, fParity.data(), fPayloadSize, fFillParity, 0);
  stream->PutLong(sLONG(VSecuredBlock::kTag));
  stream->PutLong(sLONG(fFillParity));
  stream->PutData(fParity.data(), fPayloadSize);
  stream->PutData(digest, 16);
  return stream->GetError();
}

void VSecuredChecksumBlock::ClearParity() {
  std::fill(fParity.begin(), fParity.end(), 0);
  fCount = 0;
  fFillParity = 0;
}

VRedundancyStream::VRedundancyStream(VStream* inner, uLONG groupSize)
    : VLayerStream(inner, 0), fGroupSize(std::max<uLONG>(groupSize, 1)), fBlock(kRecordSize), fParity(kRecordSize) {}

VRedundancyStream::~VRedundancyStream() = default;

sWORD VRedundancyStream::Prepare(uLONG state) {
  if (state == 2) {
    fAccumulation.assign(size_t(kPayloadSize), 0);
    fBufferFill = 0;
    fParity.ClearParity();
  } else {
    fAccumulation.assign(size_t(GroupLength(fGroupSize)), 0);
    fDelivery.clear();
    fDeliveryPosition = 0;
  }
  return kStreamOK;
}

sWORD VRedundancyStream::WriteBlock() {
  if (fParity.GetCount() == 0) fInner->PutLong(sLONG(kGroupTag));
  fBlock.SetFill(0);
  fBlock.Fill(fAccumulation.data(), sLONG(fBufferFill));
  fParity.Combine(fBlock);
  sWORD status = fBlock.WriteRecord(fInner);
  fBufferFill = 0;
  if (fParity.GetCount() >= fGroupSize) {
    status = fParity.WriteRecord(fInner);
    fParity.ClearParity();
  }
  return status;
}

sWORD VRedundancyStream::DoPutData(const void* source, sLONG count) {
  if (fState != 2 || !source) return kStreamOK;
  const auto* bytes = static_cast<const uBYTE*>(source);
  sWORD status = kStreamOK;
  while (count > 0 && status == kStreamOK) {
    const sLONG taken = std::min<sLONG>(count, kPayloadSize - sLONG(fBufferFill));
    std::memcpy(fAccumulation.data() + fBufferFill, bytes, size_t(taken));
    fBufferFill += uLONG(taken);
    bytes += taken;
    count -= taken;
    if (fBufferFill == uLONG(kPayloadSize)) status = WriteBlock();
  }
  return status;
}

sWORD VRedundancyStream::CloseWriting(bool) {
  if (const sWORD state = CheckState(2)) return state;
  sWORD status = fStatus;
  if (status == kStreamOK) {
    // The stream ends with a whole group, the bytes pending (perhaps none) in its first record.
    if (fParity.GetCount() == 0) fInner->PutLong(sLONG(kGroupTag));
    fBlock.SetFill(0);
    fBlock.Fill(fAccumulation.data(), sLONG(fBufferFill));
    fParity.Combine(fBlock);
    status = fBlock.WriteRecord(fInner);
    while (status == kStreamOK && fParity.GetCount() < fGroupSize) {
      fBlock.SetFill(0);
      fBlock.Fill(nullptr, 0);
      fParity.Combine(fBlock);
      status = fBlock.WriteRecord(fInner);
    }
    if (status == kStreamOK) status = fParity.WriteRecord(fInner);
  }
  fParity.ClearParity();
  fAccumulation.clear();
  fBufferFill = 0;
  return FinishWriting(status);
}

sWORD VRedundancyStream::CheckAndRepair() {
  uBYTE* group = fAccumulation.data();
  if (!RdcyIsTag(RdcyLE32(group), kGroupTag)) return kStreamBadFormat;
  sLONG damaged = -1;
  for (uLONG i = 0; i < fGroupSize; ++i) {
    if (RdcyIntact(group + 4 + i * kRecordSize)) continue;
    if (damaged >= 0) return kStreamBadFormat;
    damaged = sLONG(i);
  }
  if (damaged < 0) return kStreamOK;
  // The fill and the payload come back as the XOR of the other records' (the parity record's
  // among them); the tag is the group's and the digest is made again.
  uBYTE* rebuilt = group + 4 + damaged * kRecordSize;
  std::vector<uBYTE> sum(size_t(kRecordSize), 0);
  uLONG tag = VSecuredBlock::kTag;
  for (uLONG i = 0; i <= fGroupSize; ++i) {
    if (sLONG(i) == damaged) continue;
    const uBYTE* record = group + 4 + i * kRecordSize;
    if (i < fGroupSize && RdcyParse(record).old) tag = VSecuredBlock::kOldTag;
    for (sLONG b = 4; b < 8 + kPayloadSize; ++b) sum[size_t(b)] ^= record[b];
  }
  RdcyPutLE32(sum.data(), tag);
  const RdcyRecord parsed = RdcyParse(sum.data());
  if (parsed.fill > uLONG(kPayloadSize)) return kStreamBadFormat;
  VSecuredBlock::ComputeDigest(sum.data() + 8 + kPayloadSize, tag, sum.data() + 8, kPayloadSize, parsed.fill,
                               parsed.serial);
  std::memcpy(rebuilt, sum.data(), sum.size());
  return kStreamOK;
}

void VRedundancyStream::Extract() {
  fDelivery.clear();
  fDeliveryPosition = 0;
  const uBYTE* group = fAccumulation.data();
  for (uLONG i = 0; i < fGroupSize; ++i) {
    const uBYTE* record = group + 4 + i * kRecordSize;
    const RdcyRecord parsed = RdcyParse(record);
    if (parsed.known && parsed.fill <= uLONG(kPayloadSize))
      fDelivery.insert(fDelivery.end(), record + 8, record + 8 + parsed.fill);
  }
}

sWORD VRedundancyStream::ReadGroup() {
  const sLONG wanted = GroupLength(fGroupSize);
  sLONG length = wanted;
  const sWORD read = fInner->GetData(fAccumulation.data(), &length);
  if (length < wanted) return read != kStreamOK ? read : sWORD(kStreamEndOfData);
  const sWORD status = CheckAndRepair();
  if (status == kStreamOK) Extract();
  return status;
}

sWORD VRedundancyStream::DoGetData(void* target, sLONG* inOutCount) {
  return Deliver(
      target, inOutCount,
      [this] { return std::pair<const uBYTE*, uLONG>(fDelivery.data(), uLONG(fDelivery.size())); },
      fDeliveryPosition, [this] { return ReadGroup(); });
}

sWORD VRedundancyStream::CloseReading() {
  if (const sWORD state = CheckState(1)) return state;
  fAccumulation.clear();
  fDelivery.clear();
  return FinishReading();
}

}  // namespace oldbox
