#include "resources/VResourcePictures.h"

#include <memory>

#include "platform/pictor/VPicture.h"
#include "resources/VLegacyIcons.h"

using namespace nexa;

namespace {

constexpr OsType kPICT = MakeOsType('P', 'I', 'C', 'T'), kMask = MakeOsType('M', 'A', 'S', 'K');
constexpr OsType kCicn = MakeOsType('c', 'i', 'c', 'n');

}  // namespace

EResourcePicture LoadStoredResourcePicture(const VResourceFetcher& fetch, OsType type, sWORD id, VPicture& out) {
  std::vector<uBYTE> bytes;
  if (!fetch(type, id, bytes)) return EResourcePicture::kNone;
  if (bytes.empty() || out.ReadFromBlob(bytes.data(), bytes.size()) != VE_OK) {
    out.Clear();
    return EResourcePicture::kUnreadable;
  }
  return EResourcePicture::kPicture;
}

EResourcePicture LoadPICTResourcePicture(const VResourceFetcher& fetch, sWORD id, VPicture& out) {
  std::vector<uBYTE> bytes;
  if (!fetch(kPICT, id, bytes)) return EResourcePicture::kNone;
  std::vector<uBYTE> mask;
  std::unique_ptr<VPicture> masked;
  if (fetch(kMask, id, mask)) masked.reset(MakeMaskedPicture(bytes, mask));
  // A mask that cannot be applied leaves the picture whole rather than none.
  if (masked)
    out.FromVPicture_Retain(*masked);
  else
    out.FromMacPicHandle(bytes.data(), bytes.size());
  return EResourcePicture::kPicture;
}

EResourcePicture LoadColorIconResourcePicture(const VResourceFetcher& fetch, sWORD id, VPicture& out) {
  std::vector<uBYTE> bytes;
  if (!fetch(kCicn, id, bytes)) return EResourcePicture::kNone;
  VPreparedColorIcon icon;
  std::unique_ptr<VPicture> picture(PrepareColorIcon(bytes, icon) ? NewPictureFromColorIcon(icon) : nullptr);
  if (!picture) return EResourcePicture::kUnreadable;
  out.FromVPicture_Retain(*picture);
  return EResourcePicture::kPicture;
}
