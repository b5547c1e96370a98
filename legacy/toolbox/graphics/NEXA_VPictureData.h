#pragma once
// A picture of the host (picture kind 109): the value holds no bytes, only the reference of a
// picture that lives in the host's picture system, and asks the host (VEngine's picture
// services) for everything. It streams as the host's QuickDraw rendering of the picture, so that
// what it writes reads back as a QuickDraw picture value or as another host picture.
#include "legacy/toolbox/graphics/VImageData.h"

namespace oldbox {

class NEXA_VPictureData : public VImageDataWithoutBytes {
 public:
  // A new, empty host picture, owned.
  NEXA_VPictureData();
  // Adopts a host picture; with owns it goes with the value.
  NEXA_VPictureData(uLONG picture, bool owns) : fPicture(picture), fOwns(owns) {}
  ~NEXA_VPictureData() override;
  NEXA_VPictureData(const NEXA_VPictureData&) = delete;
  NEXA_VPictureData& operator=(const NEXA_VPictureData&) = delete;

  // The size, then that many bytes that become the picture's content: 100 when the block
  // cannot be had (the picture unchanged), else the code of reading the size.
  sLONG ReadFromStream(VStream* stream, uLONG tag) override;
  // The flattened picture behind its size (with 'VVAL', the kinds first); 100, with nothing
  // written, when the host makes no flattened picture.
  sLONG WriteToStream(VStream* stream, uLONG tag) override;
  // A new host picture of the same content, owned; null when the host makes no flattened picture.
  VValue* Clone() const override;
  sLONG GetPictureKind() const override { return 109; }
  bool HasData() const override { return true; }
  sLONG GetWidth() const override;
  sLONG GetHeight() const override;
  void GetSize(sLONG& width, sLONG& height) const override;
  // The reference, not a memory handle.
  void* GetHandle() const override;
  // The reference goes to the caller; the value takes a new, empty host picture.
  void* DetachHandle() override;

  uLONG GetPictureReference() const { return fPicture; }
  bool OwnsPicture() const { return fOwns; }

 private:
  uLONG fPicture = 0;
  bool fOwns = false;
};

}  // namespace oldbox
