#pragma once
#include <array>

#include "platform/fundus/VObject.h"

namespace nexa {

class VString;

// MD5 digests (RFC 1321) over data given in chunks. MD5 is kept for the formats and protocols
// that name it (stored password digests, HTTP Digest); it is not a safe hash for new uses.
class VChecksumMD5 : public VObject {
 public:
  using Digest = std::array<uBYTE, 16>;

  VChecksumMD5();
  ~VChecksumMD5() override;
  VChecksumMD5(const VChecksumMD5&) = delete;
  VChecksumMD5& operator=(const VChecksumMD5&) = delete;

  // Starts a new digest.
  VError Reset();
  VError Update(const void* data, VSize size);
  // Ends the digest; the object is then ready for a new one.
  VError GetChecksum(Digest& out);

  static VError GetChecksumFromBytes(const void* data, VSize size, Digest& out);
  // 32 lower-case hexadecimal digits, two per byte, high half first.
  static VError GetChecksumFromBytesHexa(const void* data, VSize size, VString& out);
  static VError GetChecksumFromStringUTF8Hexa(const VString& text, VString& out);
  static void EncodeChecksumHexa(const Digest& digest, VString& out);
  // Standard Base64 with padding and no line break: 24 characters.
  static void EncodeChecksumBase64(const Digest& digest, VString& out);

 private:
  struct Context;
  Context* fContext;
};

}  // namespace nexa
