#pragma once
#include "platform/pictor/VPictureData.h"

namespace nexa {

// A QuickDraw picture: its frame gives the size; the compatibility layer draws it (see
// VPictureQDBridgeBase). The bytes may carry the 512-byte header of PICT files.
class VPictureData_MacPicture : public VPictureData {
 public:
  VPictureData_MacPicture(VPictureDataProvider* provider, const VPictureCodec* decoder);
  // Where the picture proper starts in the bytes (0, or 512 after a file header), or -1.
  static sLONG FindPictStart(const uBYTE* data, VSize size);

 protected:
  VError DoLoad(sLONG& outWidth, sLONG& outHeight) override;
  VError DoDraw(cairo_t* cr, bool printing) const override;

 private:
  sLONG fStart = 0;
};

}  // namespace nexa
