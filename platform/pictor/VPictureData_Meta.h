#pragma once
// Two pictures combined into one: side by side (mode 0, tops aligned), stacked (mode 1, left
// edges aligned) or superimposed (mode 2, the second moved by an offset). Each keeps its own
// settings. Stored by the ".qzmeta" codec, big-endian: "QZMT", version byte 1, mode byte, the
// 32-bit offsets x and y, then each picture's 32-bit length and stored form (VPicture blob).
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"

namespace nexa {

class VPictureData_Meta : public VPictureData {
 public:
  enum Mode : sLONG { kSideBySide = 0, kStacked = 1, kSuperimposed = 2 };

  // Null for an unknown mode or when a picture cannot be stored.
  static VPictureData_Meta* Create(const VPicture& first, const VPicture& second, sLONG mode, sLONG dx = 0, sLONG dy = 0);
  VPictureData_Meta(VPictureDataProvider* provider, const VPictureCodec* decoder);

  // Whether one of the pictures holds legacy (QuickDraw) data, looking into nested metas.
  bool FindDeprecatedPictureData(bool recursive = true, bool ignored = false) const;
  static bool LooksLikeMeta(const uBYTE* data, VSize size);

 protected:
  VError DoLoad(sLONG& outWidth, sLONG& outHeight) override;
  VError DoDraw(cairo_t* cr, bool printing) const override;

 private:
  VPicture fFirst, fSecond;
  sLONG fMode = kSideBySide, fDX = 0, fDY = 0;
  VRect fFirstRect, fSecondRect;  // where each goes, the whole starting at the origin
};

}  // namespace nexa
