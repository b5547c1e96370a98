#pragma once
// A colour icon resource ('cicn') as a shape: its data is found in a resource file or, failing
// that, in the engine's, and its size is the pixel map's. The Windows bitmaps painters draw with
// (mask, one-bit icon, colours) are made on first draw and dropped with the icon.
#include "legacy/toolbox/graphics/VShape.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

class VPainter;
class VPicture;
class VResourceFile;
class VString;

constexpr uLONG kColorIconType = 0x6369636E;  // 'cicn'

class VIcon : public VShape {
 public:
  // The painter is not used; the engine's resource file, then the toolbox's own, are asked when
  // the file is null or lacks the icon.
  VIcon(VPainter* painter, VResourceFile* file, sWORD id);
  VIcon(VPainter* painter, VResourceFile* file, const VString& name);
  VIcon(VPainter* painter, VResourceFile* file, const char* name);
  // A name of one length byte and its characters.
  VIcon(VPainter* painter, VResourceFile* file, const uBYTE* pascalName);
  // The data and id, not the bitmaps (made again on first draw).
  VIcon(const VIcon& other);
  VIcon& operator=(const VIcon&) = delete;
  ~VIcon() override;

  sWORD GetResourceId() const { return fResourceId; }
  bool HasData() const { return fData != nullptr; }
  VHandle GetData() const { return fData; }
  void SetBoundsFromData();
  void DeleteBitmaps();
  // Makes the three bitmaps for the painter; false (and none made) when the data is no colour
  // icon.
  bool BuildBitmaps(VPainter& painter);
  bool HasBitmaps() const { return fIconBitmap && fMaskBitmap && fColorBitmap; }
  win32::HBITMAP GetIconBitmap() const { return fIconBitmap; }
  win32::HBITMAP GetMaskBitmap() const { return fMaskBitmap; }
  win32::HBITMAP GetColorBitmap() const { return fColorBitmap; }
  // The icon drawn over the back colour (0xBBGGRR) as a recorded picture (the caller owns it);
  // null when no recording can be made.
  VPicture* GetPicture(win32::COLORREF backColor);

 private:
  template <class Find>
  void Load(VResourceFile* file, Find find);

  VHandle fData = nullptr;
  win32::HBITMAP fIconBitmap = nullptr;
  win32::HBITMAP fMaskBitmap = nullptr;
  win32::HBITMAP fColorBitmap = nullptr;
  sWORD fResourceId = -1;
};

}  // namespace oldbox
