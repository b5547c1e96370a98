// Pictures as a picture field, a BLOB or a file gives them to the picture layer: the bytes of an
// image file (every codec the layer decodes: PNG, JPEG, GIF, BMP, SVG, PICT, the program's own
// picture forms, pictures of pictures) or the stored picture form with its encodings. Every
// encoding is decoded and turned into pixels, as drawing it would.
#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"

QZ_FUZZ_SETUP(picture) {
  nexa::PictorSetup(nexa::VString((std::string(QZ_SOURCE_DIR) + "/platform/pictor/fonts/fonts.conf").c_str()));
}

QZ_FUZZ_TARGET(picture) {
  using namespace nexa;
  if (size > 4 << 20) return 0;
  VPicture picture;
  if (VPicture::IsVPictureData(data, size)) {
    if (picture.ReadFromBlob(data, size) != VE_OK) picture.FromData(data, size);
  } else {
    picture.FromData(data, size);
  }
  for (sLONG i = 1; i <= picture.CountPictData() && i <= 8; ++i) {
    VRefPtr<VPictureData> encoding = VRefPtr<VPictureData>::Adopt(picture.RetainNthPictData(i));
    if (!encoding || encoding->Load() != VE_OK) continue;
    VRefPtr<VDrawSurface> pixels = VRefPtr<VDrawSurface>::Adopt(encoding->CreateBitmap());
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
