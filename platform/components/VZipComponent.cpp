#include "platform/components/VZipComponent.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "platform/fundus/ILocalizer.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VRefCountedImpl.h"
#include "platform/fundus/VStream.h"

namespace nexa {

namespace {

constexpr int kGzipWindowBits = 15 + 16;
constexpr size_t kBlockSize = 64 * 1024;
// zlib counts its input in 32-bit units; larger inputs go in slices.
constexpr sLONG8 kMaxSlice = 1 << 30;

// Once the stream has used up its input: the next slice of what is left.
void FeedSlice(z_stream& stream, const Bytef*& next, sLONG8& left) {
  if (stream.avail_in != 0 || left <= 0) return;
  sLONG8 slice = std::min(left, kMaxSlice);
  stream.next_in = const_cast<Bytef*>(next);
  stream.avail_in = uInt(slice);
  next += slice;
  left -= slice;
}

class VZipComponent final : public CZipComponent {
 public:
  VError CompressMemory(const void* bytes, sLONG8 size, sLONG level, VStream* out) override {
    int zlibLevel;
    if (level == kZipLevelFastest)
      zlibLevel = 1;
    else if (level == kZipLevelDefault)
      zlibLevel = 6;
    else if (level == kZipLevelBest)
      zlibLevel = 9;
    else
      return VE_ZIP_BAD_LEVEL;
    if (size < 0 || !out) return VE_INVALID_PARAMETER;
    z_stream stream{};
    const int memoryLevel = level == kZipLevelDefault ? 9 : 8;
    if (deflateInit2(&stream, zlibLevel, Z_DEFLATED, kGzipWindowBits, memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
      return VE_MEMORY_FULL;
    // The default level: the largest hash table and a longer search than zlib's level 6, so that
    // it is never larger than the gzip program's default output (on text and on sources alike)
    // for about its time; zlib's level 7 takes half as long again on text.
    if (level == kZipLevelDefault) deflateTune(&stream, 8, 16, 128, 160);
    bool headerToMark = level == kZipLevelDefault;
    std::vector<Bytef> block(kBlockSize);
    const auto* next = static_cast<const Bytef*>(bytes);
    sLONG8 left = size;
    VError err = VE_OK;
    int status = Z_OK;
    while (err == VE_OK && status != Z_STREAM_END) {
      FeedSlice(stream, next, left);
      stream.next_out = block.data();
      stream.avail_out = uInt(block.size());
      status = deflate(&stream, left > 0 || stream.avail_in > 0 ? Z_NO_FLUSH : Z_FINISH);
      if (status == Z_STREAM_ERROR) {
        err = VE_ZIP_FAILED;
        break;
      }
      size_t produced = block.size() - stream.avail_out;
      // The first output holds the whole 10-byte header: its extra flags (the ninth byte, which no
      // checksum covers) are set to the best level's mark.
      if (headerToMark && produced > 0) {
        if (produced >= 10) block[8] = 2;
        headerToMark = false;
      }
      if (produced > 0) err = out->PutData(block.data(), produced);
    }
    deflateEnd(&stream);
    return err;
  }

  VError ExpandMemory(const void* bytes, sLONG8 size, VStream* out, sLONG8 maxExpandedSize) override {
    if (size < 0 || !out) return VE_INVALID_PARAMETER;
    z_stream stream{};
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) return VE_MEMORY_FULL;
    std::vector<Bytef> block(kBlockSize);
    const auto* next = static_cast<const Bytef*>(bytes);
    sLONG8 left = size, total = 0;
    VError err = VE_OK;
    bool inMember = true;
    while (err == VE_OK) {
      FeedSlice(stream, next, left);
      if (!inMember) {
        if (stream.avail_in == 0) break;  // every member read
        if (inflateReset(&stream) != Z_OK) {
          err = VE_ZIP_FAILED;
          break;
        }
        inMember = true;
      }
      stream.next_out = block.data();
      stream.avail_out = uInt(block.size());
      int status = inflate(&stream, Z_NO_FLUSH);
      size_t produced = block.size() - stream.avail_out;
      total += sLONG8(produced);
      if (maxExpandedSize >= 0 && total > maxExpandedSize) {
        err = VE_ZIP_TOO_LARGE;
        break;
      }
      if (produced > 0) err = out->PutData(block.data(), produced);
      if (status == Z_STREAM_END) {
        inMember = false;
      } else if (status == Z_MEM_ERROR) {
        err = VE_MEMORY_FULL;
      } else if (status != Z_OK && !(status == Z_BUF_ERROR && (stream.avail_in > 0 || left > 0))) {
        // Damaged data, or input that ends inside a member.
        err = VE_ZIP_BAD_DATA;
      }
    }
    inflateEnd(&stream);
    return err;
  }
};

CComponent* CreateZipComponent() { return new VZipComponent; }

class VZipErrorLocalizer : public VRefCountedImpl<ILocalizer> {
 public:
  bool LocalizeErrorCode(VError error, VString& out) const override {
    const char* text = nullptr;
    if (error == VE_ZIP_BAD_LEVEL)
      text = "The zip component knows no such compression level (-1 compresses best, -2 fastest).";
    else if (error == VE_ZIP_BAD_DATA)
      text = "The data is not a complete gzip stream, or it fails the stream's own checks.";
    else if (error == VE_ZIP_TOO_LARGE)
      text = "The expanded data would pass the largest size allowed for it.";
    else if (error == VE_ZIP_FAILED)
      text = "The zip component failed.";
    if (!text) return false;
    out = VString(text);
    return true;
  }
  bool LocalizeStringWithKey(const VString&, VString&) const override { return false; }
  bool LocalizeStringWithIndex(sLONG, sLONG, VString&) const override { return false; }
  sLONG GetLocalizationLanguage() const override { return 0; }
};

}  // namespace

void RegisterZipComponent() {
  VComponentManager::RegisterComponentCreator(kZipComponentType, CreateZipComponent);
  auto localizer = VRefPtr<VZipErrorLocalizer>::Adopt(new VZipErrorLocalizer);
  VErrorBase::RegisterLocalizer(kZipComponentType, localizer.Get());
}

}  // namespace nexa
