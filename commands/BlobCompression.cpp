#include "commands/BlobCompression.h"

#include "commands/CompressedBlob.h"

using nexa::sLONG;
using nexa::sLONG8;

namespace {

constexpr sLONG8 kGzipFlagsOffset = 8;
constexpr uint8_t kGzipBest = 2;
constexpr uint8_t kGzipFastest = 4;

}  // namespace

bool IsGzipBlob(const void* bytes, sLONG8 length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return p && length >= 3 && p[0] == 0x1F && p[1] == 0x8B && p[2] == 0x08;
}

bool IsCompressedBlob(const void* bytes, sLONG8 length) {
  sLONG method = 0;
  sLONG8 expanded = 0;
  GetBlobCompression(bytes, length, &method, &expanded);
  return method != kBlobMethodNone || IsGzipBlob(bytes, length);
}

void GetBlobCompression(const void* bytes, sLONG8 length, sLONG* method, sLONG8* expandedSize) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (IsGzipBlob(bytes, length)) {
    uint8_t flags = length > kGzipFlagsOffset ? p[kGzipFlagsOffset] : 0;
    *method = flags == kGzipBest ? -1 : flags == kGzipFastest ? -2 : 0;
    *expandedSize = length >= 4 ? sLONG8(uint32_t(p[length - 4]) | uint32_t(p[length - 3]) << 8 |
                                         uint32_t(p[length - 2]) << 16 | uint32_t(p[length - 1]) << 24)
                                : 0;
    return;
  }
  GetBlobCompressionInfo(bytes, length, method, expandedSize);
}
