#pragma once
// A picture a form or a list uses: of the picture library (kind 5), a legacy picture resource
// (3), an icon resource (4), or a file of the Resources folder (1). Library pictures arrive in
// the target's library, under their own number when it is free there; the other kinds travel by
// reference and keep what they name.
#include "design/mover/VQzObject.h"

class VPictureLibrary;

class VQzPict : public VQzObject {
 public:
  VQzPict(VQzDatabase* database, nexa::sLONG number, nexa::sWORD pictureKind);
  VQzPict(VQzDatabase* database, const nexa::VString& path);
  nexa::VError SaveToBag(nexa::VValueBag& bag) override;
  void LoadFromBag(const nexa::VValueBag& bag) override;
  QZ_MOVER_OVERRIDES;
  bool IsDataReadable() const override;
  bool IsPicture() const override { return true; }

  nexa::sWORD fPictureKind = 5;
};

// Copies a file through a temporary file renamed into place, so that a failed or cancelled copy
// never leaves a damaged destination (an existing one is replaced only when asked). 0, or the
// errno of the failure.
int CopyMoverFile(const std::string& source, const std::string& destination, bool replace);

// The picture library of a database; null without one.
VPictureLibrary* GetMoverPictureLibrary(VQzDatabase* database);
