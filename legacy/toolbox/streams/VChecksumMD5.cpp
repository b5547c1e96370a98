#include "legacy/toolbox/streams/VChecksumMD5.h"

#include <cstring>

#include "platform/fundus/VChecksumMD5.h"

namespace oldbox {

VChecksumMD5::VChecksumMD5() : fContext(new nexa::VChecksumMD5) {}

VChecksumMD5::~VChecksumMD5() { delete fContext; }

void VChecksumMD5::Clear() {
  fContext->Reset();
  fFinished = false;
}

void VChecksumMD5::Update(const void* data, uWORD length) {
  if (!data || length == 0 || fFinished) return;
  fContext->Update(data, length);
}

void VChecksumMD5::GetChecksum(uBYTE* out16) {
  if (!out16) return;
  if (!fFinished) {
    nexa::VChecksumMD5::Digest digest;
    fContext->GetChecksum(digest);
    std::memcpy(fDigest, digest.data(), 16);
    fFinished = true;
  }
  std::memcpy(out16, fDigest, 16);
}

void VChecksumMD5::Checksum(const void* data, uWORD length, uBYTE* out16) {
  Clear();
  Update(data, length);
  GetChecksum(out16);
}

bool VChecksumMD5::IsEqual(const uBYTE* a, const uBYTE* b) { return std::memcmp(a, b, 16) == 0; }

}  // namespace oldbox
