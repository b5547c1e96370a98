#include "platform/pictor/VPicture.h"

#include <cstring>

namespace nexa {

namespace {
constexpr uint8_t kBlobMagic[4] = {'V', 'P', 'i', 'c'};
constexpr VSize kBlobHeader = 12;
}  // namespace

VPicture::VPicture() = default;
VPicture::VPicture(const VPicture& other) = default;
VPicture& VPicture::operator=(const VPicture& other) = default;
VPicture::~VPicture() = default;

void VPicture::FromVPicture_Retain(const VPicture& source, bool, bool) {
  if (&source == this) return;
  fData = source.fData;
  fKind = source.fKind;
}

void VPicture::FromPtr(const void* data, VSize size) { FromData(data, size, DataKind::MacPict); }

void VPicture::FromData(const void* data, VSize size, DataKind kind) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  fData.assign(bytes, bytes + (data ? size : 0));
  fKind = fData.empty() ? DataKind::None : kind;
}

void VPicture::Clear() {
  fData.clear();
  fKind = DataKind::None;
}

bool VPicture::IsSamePictData(const VPicture* other) const {
  return other && (other == this || (other->fKind == fKind && other->fData == fData));
}

VError VPicture::SaveToBlob(std::vector<uint8_t>& out) const {
  if (fData.size() > 0x7FFFFFFF - kBlobHeader) return VE_INVALID_PARAMETER;
  out.resize(kBlobHeader + fData.size());
  std::memcpy(out.data(), kBlobMagic, 4);
  out[4] = uint8_t(fKind);
  out[5] = out[6] = out[7] = 0;
  uint32_t n = uint32_t(fData.size());
  for (int i = 0; i < 4; ++i) out[8 + i] = uint8_t(n >> (24 - 8 * i));
  if (!fData.empty()) std::memcpy(out.data() + kBlobHeader, fData.data(), fData.size());
  return VE_OK;
}

bool VPicture::IsVPictureData(const void* data, VSize size) {
  if (!data || size < kBlobHeader || std::memcmp(data, kBlobMagic, 4) != 0) return false;
  const auto* b = static_cast<const uint8_t*>(data);
  uint32_t n = (uint32_t(b[8]) << 24) | (uint32_t(b[9]) << 16) | (uint32_t(b[10]) << 8) | b[11];
  return b[4] <= uint8_t(DataKind::MacPict) && n == size - kBlobHeader;
}

VError VPicture::ReadFromBlob(const void* data, VSize size) {
  if (!IsVPictureData(data, size)) return VE_STREAM_BAD_DATA;
  const auto* b = static_cast<const uint8_t*>(data);
  FromData(b + kBlobHeader, size - kBlobHeader, DataKind(b[4]));
  return VE_OK;
}

}  // namespace nexa
