#pragma once
// MD5 digests (RFC 1321) of data given in pieces of at most 65,535 bytes.
#include "legacy/toolbox/core/VObject.h"

namespace nexa {
class VChecksumMD5;
}

namespace oldbox {

class VChecksumMD5 : public VObject {
 public:
  VChecksumMD5();
  ~VChecksumMD5() override;
  VChecksumMD5(const VChecksumMD5&) = delete;
  VChecksumMD5& operator=(const VChecksumMD5&) = delete;

  void Clear();
  // Nothing for a null pointer or a length of 0.
  void Update(const void* data, uWORD length);
  // Finishes the digest; call Clear before the next one.
  void GetChecksum(uBYTE* out16);
  void Checksum(const void* data, uWORD length, uBYTE* out16);
  static bool IsEqual(const uBYTE* a, const uBYTE* b);

 private:
  nexa::VChecksumMD5* fContext;
  bool fFinished = false;
  uBYTE fDigest[16] = {};
};

}  // namespace oldbox
