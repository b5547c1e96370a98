#pragma once
// The application's pictures as the legacy toolbox sees them: each a picture of the picture
// library, named by a reference the toolbox keeps (its host picture values), and the toolbox's
// conversion of QuickDraw pictures to metafiles, played through the QuickDraw bridge.
//
// The bytes the toolbox gives are the picture library's stored form, or a QuickDraw picture with
// its header in the machine's order (what Flatten hands out, and so what the toolbox streams).
#include <map>
#include <memory>

#include "legacy/toolbox/core/OldTypes.h"

namespace nexa {
class VPicture;
}
namespace win32 {
struct DeviceContext;
struct RECT;
}  // namespace win32

class VQzHostPictures {
 public:
  VQzHostPictures();
  ~VQzHostPictures();
  VQzHostPictures(const VQzHostPictures&) = delete;
  VQzHostPictures& operator=(const VQzHostPictures&) = delete;

  oldbox::uLONG New(const void* data, oldbox::sLONG size);
  void Dispose(oldbox::uLONG picture);
  // A new memory handle of the picture as a QuickDraw picture (header in the machine's order);
  // null for an unknown or empty picture, or one the bridge cannot write.
  oldbox::VHandle Flatten(oldbox::uLONG picture) const;
  void SetData(oldbox::uLONG picture, const void* data, oldbox::sLONG size);
  void GetSize(oldbox::uLONG picture, oldbox::sLONG* outWidth, oldbox::sLONG* outHeight) const;
  // Drawn through a bitmap of the rectangle, copied into the device so that its clip, whatever
  // its kind (window, printer page, recorder), applies; flags 8 leave white out. 0 when drawn.
  oldbox::sLONG Draw(oldbox::uLONG picture, win32::DeviceContext* dc, const win32::RECT& rect, oldbox::sWORD mode,
                     oldbox::sWORD flags) const;
  // The picture's pixels at its natural size, recorded as an enhanced metafile; null for a
  // picture that draws nothing or past the size the painters draw.
  static void* PictToEmf(oldbox::VHandle pict);
  // That metafile as a Windows metafile (its 16-bit records), for callers of the older format.
  static void* PictToWmf(oldbox::VHandle pict);
  oldbox::sLONG Count() const { return oldbox::sLONG(fPictures.size()); }

 private:
  std::map<oldbox::uLONG, std::unique_ptr<nexa::VPicture>> fPictures;
  oldbox::uLONG fLast = 0;
};
