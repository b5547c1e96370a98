// A compressed BLOB as EXPAND BLOB and BLOB PROPERTIES take it from a field, a document or a
// peer: the program's container (a header, then chunk records of methods 1 and 2) or gzip. The
// first byte chooses how the rest is given:
//   0 as it is;
//   1 as a container whose chunk checksums the target makes right, so that the damage reaches
//     the chunk expanders instead of stopping at the checksums;
//   2 as bytes the program compresses (method 1 or 2 by the next byte), which expand back.
// A refused expansion leaves the BLOB as it was; one that succeeds is as large as its header says.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/BlobCompression.h"
#include "commands/CompressedBlob.h"
#include "forms/RotatingXorChecksum.h"
#include "fuzz/FuzzTarget.h"
#include "platform/components/VZipComponent.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "runtime/LegacyHandles.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBig32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// Each record's checksums as the writer computes them: of the payload, and (for a stored chunk,
// whose payload is the chunk) of the chunk.
void RightChecksums(Bytes& blob) {
  for (size_t at = size_t(kBlobHeaderSize); at + size_t(kBlobChunkHeaderSize) <= blob.size();) {
    uint8_t* header = blob.data() + at;
    const size_t length = std::min<size_t>(Big32(header), blob.size() - at - size_t(kBlobChunkHeaderSize));
    const uint32_t checksum = ComputeRotatingXorChecksum(header + kBlobChunkHeaderSize, nexa::sLONG8(length));
    PutBig32(Big32(header + 12) == 0 ? header + 4 : header + 8, checksum);
    at += size_t(kBlobChunkHeaderSize) + length;
  }
}

Bytes HandleBytes(Handle h) {
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  return Bytes(p, p + GetHandleSizeOrZero(h));
}

Handle NewHandleOf(const Bytes& bytes) {
  Handle h = NewHandleChecked(nexa::sLONG8(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

// What EXPAND BLOB does with the bytes: the container, else gzip.
void Expand(const Bytes& blob) {
  nexa::sLONG method = 0;
  nexa::sLONG8 expanded = 0;
  GetBlobCompression(blob.data(), nexa::sLONG8(blob.size()), &method, &expanded);
  Handle h = NewHandleOf(blob);
  if (!h) return;
  const nexa::sLONG result = ExpandBlobHandle(h);
  if (result > 0) {
    if (method <= 0 || GetHandleSizeOrZero(h) != result || result != expanded) std::abort();
  } else if (HandleBytes(h) != blob) {
    std::abort();  // a refused expansion keeps the BLOB
  }
  DisposeHandleIfAny(h);
  if (result == kBlobErrNotCompressed && IsGzipBlob(blob.data(), nexa::sLONG8(blob.size()))) {
    auto zip = nexa::VRefPtr<nexa::CZipComponent>::Adopt(
        static_cast<nexa::CZipComponent*>(nexa::VComponentManager::RetainComponent(nexa::kZipComponentType)));
    if (!zip) return;
    nexa::VPtrStream out;
    out.OpenWriting();
    const nexa::sLONG8 limit = GetBlobExpansionLimit();
    zip->ExpandMemory(blob.data(), nexa::sLONG8(blob.size()), &out, limit);
    out.CloseWriting();
    if (nexa::sLONG8(out.GetDataSize()) > limit) std::abort();
  }
}

void CompressAndExpand(uint8_t how, const Bytes& data) {
  Handle h = NewHandleOf(data);
  if (!h) return;
  const nexa::sLONG packed = CompressBlobHandle((how & 1) ? kBlobMethodLZ3A : kBlobMethodAR, h);
  if (packed > 0) {
    const nexa::sLONG expanded = ExpandBlobHandle(h);
    if (expanded != nexa::sLONG(data.size()) || HandleBytes(h) != data) std::abort();
  } else if (packed < 0 && HandleBytes(h) != data) {
    std::abort();
  }
  DisposeHandleIfAny(h);
}

}  // namespace

QZ_FUZZ_SETUP(compressed_blob) {
  nexa::RegisterZipComponent();
  // As large as a BLOB the fuzzer's memory allows: a header claims up to 4 GB.
  SetBlobExpansionLimit(nexa::sLONG8(64) << 20);
}

QZ_FUZZ_TARGET(compressed_blob) {
  if (size < 1 || size > 1 << 18) return 0;
  const uint8_t mode = data[0] % 3;
  Bytes rest(data + 1, data + size);
  if (mode == 2) {
    if (rest.empty()) return 0;
    const uint8_t how = rest[0];
    rest.erase(rest.begin());
    CompressAndExpand(how, rest);
  } else {
    if (mode == 1) RightChecksums(rest);
    Expand(rest);
  }
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
