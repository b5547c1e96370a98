#pragma once
// A picture a form uses: of the picture library, a legacy picture resource, or a file of the
// Resources folder. It travels by reference: the target's picture of that name is used.
#include "design/mover/VQzFilter.h"

class VQzPict : public VQzNamedToolboxObject {
 public:
  VQzPict(VQzDatabase* database, nexa::sLONG number, nexa::sWORD pictureKind)
      : VQzNamedToolboxObject(database, number, kMoverKindPicture), fPictureKind(pictureKind) {}
  VQzPict(VQzDatabase* database, const nexa::VString& path)
      : VQzNamedToolboxObject(database, -1, kMoverKindPictureFile), fPictureKind(1) {
    fName = path;
  }
  nexa::VError SaveToBag(nexa::VValueBag& bag) override {
    fAttributes = nexa::uLONG(nexa::uWORD(fPictureKind));
    return VQzObject::SaveToBag(bag);
  }
  void LoadFromBag(const nexa::VValueBag& bag) override {
    VQzObject::LoadFromBag(bag);
    fPictureKind = nexa::sWORD(fAttributes & 0xFFFF);
  }
  bool IsPicture() const override { return true; }

  nexa::sWORD fPictureKind = 5;
};
