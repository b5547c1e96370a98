#include "platform/pictor/SurfacePicture.h"

#include <vector>

#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"

namespace nexa {

bool SurfaceToPicture(const VDrawSurface& surface, VPicture& outPicture) {
  auto factory = VRefPtr<VPictureCodecFactory>::Adopt(VPictureCodecFactory::RetainFactory());
  auto codec = VRefPtr<VPictureCodec>::Adopt(factory ? factory->RetainEncoderForExtension(VString("png")) : nullptr);
  auto* png = dynamic_cast<const VPictureCodec_Bitmap*>(codec.Get());
  std::vector<uBYTE> bytes;
  if (!png || png->EncodeBitmap(surface, nullptr, bytes) != VE_OK || bytes.empty()) return false;
  outPicture.FromData(bytes.data(), bytes.size());
  return true;
}

}  // namespace nexa
