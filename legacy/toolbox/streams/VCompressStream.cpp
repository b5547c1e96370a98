#include "legacy/toolbox/streams/VCompressStream.h"

#include <algorithm>
#include <cstring>

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/streams/VChecksumMD5.h"

namespace oldbox {

namespace {

constexpr uLONG kCompressNoDigests = 0x100;

uLONG CompLE32(const uBYTE* p, bool reversed) {
  const uLONG value = uLONG(p[0]) | uLONG(p[1]) << 8 | uLONG(p[2]) << 16 | uLONG(p[3]) << 24;
  return reversed ? __builtin_bswap32(value) : value;
}

void CompDigest(const uBYTE* data, sLONG size, uBYTE* out16) {
  // The digest takes at most 65,535 bytes at a time; a stored block may hold 65,536.
  VChecksumMD5 md5;
  for (sLONG at = 0; at < size; at += 0x8000) md5.Update(data + at, uWORD(std::min<sLONG>(size - at, 0x8000)));
  md5.GetChecksum(out16);
}

}  // namespace

VCompressStream::VCompressStream(VStream* inner, sLONG method, bool withMD5)
    : VLayerStream(inner, -2), fMethod(method), fWithMD5(withMD5) {}

VCompressStream::~VCompressStream() {
  if (fState == 2 && fStatus == kStreamOK) WriteBlock(true);
}

sWORD VCompressStream::Prepare(uLONG) {
  try {
    fCompressed.assign(size_t(kStoredBlockSize), 0);
    fRaw.assign(size_t(kRawBlockSize), 0);
  } catch (const std::bad_alloc&) {
    return kStreamNoMemory;
  }
  fRawFill = 0;
  fRawSize = 0;
  return kStreamOK;
}

sWORD VCompressStream::WriteBlock(bool final) {
  if (!final && fRawFill < uLONG(kRawBlockSize)) return kStreamOK;
  const sLONG raw = sLONG(fRawFill);
  const sLONG packed = raw > 0 ? VEngine::CompressBlock(fMethod, fRaw.data(), raw, fCompressed.data()) : 0;
  fInner->PutLong(sLONG(kTag));
  fInner->PutLong(sLONG(uLONG(fMethod & 0xFF) | (fWithMD5 ? 0 : kCompressNoDigests)));
  uBYTE rawDigest[16];
  if (fWithMD5) CompDigest(fRaw.data(), raw, rawDigest);
  sWORD status;
  if (packed > 0 && packed < raw) {
    fInner->PutLong(packed);
    fInner->PutLong(raw);
    if (fWithMD5) {
      uBYTE storedDigest[16];
      CompDigest(fCompressed.data(), packed, storedDigest);
      fInner->PutData(rawDigest, 16);
      fInner->PutData(storedDigest, 16);
    }
    status = fInner->PutData(fCompressed.data(), packed);
  } else {
    fInner->PutLong(raw);
    fInner->PutLong(raw);
    if (fWithMD5) {
      fInner->PutData(rawDigest, 16);
      fInner->PutData(rawDigest, 16);
    }
    status = raw > 0 ? fInner->PutData(fRaw.data(), raw) : fInner->GetError();
  }
  fRawFill = 0;
  return status;
}

sWORD VCompressStream::DoPutData(const void* source, sLONG count) {
  if (const sWORD state = CheckState(2)) return state;
  if (fRaw.empty()) return kStreamNotOpen;
  const auto* bytes = static_cast<const uBYTE*>(source);
  sWORD status = kStreamOK;
  while (count > 0 && status == kStreamOK) {
    const sLONG taken = std::min<sLONG>(count, kRawBlockSize - sLONG(fRawFill));
    std::memcpy(fRaw.data() + fRawFill, bytes, size_t(taken));
    fRawFill += uLONG(taken);
    bytes += taken;
    count -= taken;
    status = WriteBlock(false);
  }
  return status;
}

sWORD VCompressStream::CloseWriting(bool) {
  if (const sWORD state = CheckState(2)) return state;
  sWORD status = fStatus;
  if (status == kStreamOK) status = WriteBlock(true);
  fCompressed.clear();
  fRaw.clear();
  return FinishWriting(status);
}

sWORD VCompressStream::ReadBlock() {
  uBYTE header[16];
  sLONG got = 16;
  fInner->GetData(header, &got);
  if (got < 16) return fInner->GetError() > kStreamEndOfData ? fInner->GetError() : sWORD(kStreamEndOfData);
  const uLONG tag = CompLE32(header, false);
  const bool reversed = tag == __builtin_bswap32(kTag);
  if (tag != kTag && !reversed) return kStreamBadFormat;
  const uLONG word = CompLE32(header + 4, reversed);
  const uLONG stored = CompLE32(header + 8, reversed);
  const uLONG raw = CompLE32(header + 12, reversed);
  if (raw > uLONG(kRawBlockSize) || stored > uLONG(kStoredBlockSize)) return kStreamBadFormat;
  const bool digests = (word & kCompressNoDigests) == 0;
  uBYTE expected[32];
  if (digests) {
    got = 32;
    const sWORD status = fInner->GetData(expected, &got);
    if (status != kStreamOK) return status;
  }
  got = sLONG(stored);
  if (got > 0) {
    const sWORD status = fInner->GetData(fCompressed.data(), &got);
    if (status != kStreamOK) return status;
  }
  uBYTE digest[16];
  if (stored == raw) {
    std::memcpy(fRaw.data(), fCompressed.data(), stored);
    if (digests) {
      CompDigest(fRaw.data(), sLONG(raw), digest);
      if (!VChecksumMD5::IsEqual(digest, expected)) return kStreamBadFormat;
    }
  } else {
    if (digests) {
      CompDigest(fCompressed.data(), sLONG(stored), digest);
      if (!VChecksumMD5::IsEqual(digest, expected + 16)) return kStreamBadFormat;
    }
    const sLONG expanded =
        VEngine::ExpandBlock(sLONG(word & 0xFF), fCompressed.data(), sLONG(stored), fRaw.data(), sLONG(raw));
    if (expanded != sLONG(raw)) return kStreamBadFormat;
    if (digests) {
      CompDigest(fRaw.data(), sLONG(raw), digest);
      if (!VChecksumMD5::IsEqual(digest, expected)) return kStreamBadFormat;
    }
  }
  fRawSize = raw;
  fRawFill = 0;
  return kStreamOK;
}

sWORD VCompressStream::DoGetData(void* target, sLONG* inOutCount) {
  return Deliver(
      target, inOutCount, [this] { return std::pair<const uBYTE*, uLONG>(fRaw.data(), fRawSize); }, fRawFill,
      [this] { return ReadBlock(); });
}

sWORD VCompressStream::CloseReading() {
  if (const sWORD state = CheckState(1)) return state;
  // Data of a whole number of full blocks ends with an empty block; a reader that stops after
  // the last full one takes it too, so the next pass over the inner stream starts after it.
  if (fStatus == kStreamOK && fRawSize == uLONG(kRawBlockSize) && fRawFill == fRawSize) ReadBlock();
  fCompressed.clear();
  fRaw.clear();
  return FinishReading();
}

}  // namespace oldbox
