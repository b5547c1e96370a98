#pragma once
// The knobs the form editor draws around a selected object and the user drags to resize it: the
// resize knobs (one picture for all eight places) and the building knobs of an object open for
// building (one picture per place). Their pictures are the program's own PNGs
// (Resources/Images/FormEditor/Handles/), tinted with the look's accent colour.
//
// Knob places are the bits of a knob mask: 1 top-left, 2 top-right, 4 bottom-left, 8
// bottom-right, 16 top-middle, 32 bottom-middle, 64 middle-left, 128 middle-right; a mask of 0
// is all of them. Hit tests answer the knob's number: 1 to 4 the corners in that order, 5 and 6
// middle-left and middle-right, 7 and 8 top-middle and bottom-middle, 0 none.
#include <string>
#include <vector>

#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"
#include "platform/pictor/VPicture.h"

namespace nexa {
class VGraphicContext;
}

class VObjectResizeKnob_Base : public nexa::VObject {
 public:
  ~VObjectResizeKnob_Base() override = default;
  // Null for an unknown bit or a picture that could not be loaded.
  virtual const nexa::VPicture* GetKnobPicture(nexa::uLONG bit) const = 0;
  virtual nexa::sLONG GetKnobWidth(nexa::uLONG bit) const = 0;
  virtual nexa::sLONG GetKnobHeight(nexa::uLONG bit) const = 0;
  virtual nexa::sLONG GetMaxKnobWidth() const = 0;
  virtual nexa::sLONG GetMaxKnobHeight() const = 0;
  // Whether every picture was found.
  virtual bool LoadPictures() = 0;

  bool IsLoaded() const { return loaded; }
  void ReloadKnobs() { loaded = LoadPictures(); }
  // The knob's own width by height rectangle, centred on the point: where it is drawn and hit.
  LegacyRect GetKnobRect(nexa::sWORD h, nexa::sWORD v, nexa::uLONG bit) const;
  // Nothing unless every picture was loaded.
  void DrawKnob(nexa::VGraphicContext& context, nexa::sWORD h, nexa::sWORD v, nexa::uLONG bit) const;
  bool HitKnob(nexa::sWORD h, nexa::sWORD v, nexa::sWORD testH, nexa::sWORD testV, nexa::uLONG bit) const;
  // The knobs of the mask that the rectangle shows: no bottom knobs for a rectangle without
  // height, no right ones without width, middle knobs only along a side longer than four knobs.
  void DrawKnobs(nexa::VGraphicContext& context, const LegacyRect& r, nexa::uLONG mask) const;
  nexa::sLONG HitTestKnobs(const LegacyRect& r, nexa::sWORD h, nexa::sWORD v) const;
  // The knobs' places in their drawing order, as knob bits with their points.
  struct Place {
    nexa::uLONG bit;
    nexa::sWORD h, v;
  };
  std::vector<Place> GetKnobPlaces(const LegacyRect& r, nexa::uLONG mask) const;

  // 0 to 7 for the bits 1 to 128; -1 for any other value.
  static nexa::sLONG KnobIndex(nexa::uLONG bit);
  // The picture of the file recoloured with the look's accent colour (white takes the colour,
  // black stays, transparency is kept); false when the file holds no picture.
  static bool TintKnobPicture(const std::string& file, nexa::VPicture& outPicture);

 protected:
  bool loaded = false;
};

class VObjectResizeKnob : public VObjectResizeKnob_Base {
 public:
  // The picture's path below the form editor's pictures (Images/FormEditor/Handles/Bullet.png).
  explicit VObjectResizeKnob(const std::string& path);
  const nexa::VPicture* GetKnobPicture(nexa::uLONG) const override { return loaded ? &tintedPicture : nullptr; }
  nexa::sLONG GetKnobWidth(nexa::uLONG) const override { return knobWidth; }
  nexa::sLONG GetKnobHeight(nexa::uLONG) const override { return knobHeight; }
  nexa::sLONG GetMaxKnobWidth() const override { return knobWidth; }
  nexa::sLONG GetMaxKnobHeight() const override { return knobHeight; }
  bool LoadPictures() override;

 private:
  std::string pictureSource;
  nexa::sLONG knobWidth = 0;
  nexa::sLONG knobHeight = 0;
  nexa::VPicture tintedPicture;
};

class VObjectBuildingKnob : public VObjectResizeKnob_Base {
 public:
  // prefix + each name, for the bits 1, 2, 4, 8, 16, 32, 64 and 128 in this order.
  VObjectBuildingKnob(const std::string& prefix, const std::vector<std::string>& names);
  const nexa::VPicture* GetKnobPicture(nexa::uLONG bit) const override;
  nexa::sLONG GetKnobWidth(nexa::uLONG bit) const override;
  nexa::sLONG GetKnobHeight(nexa::uLONG bit) const override;
  nexa::sLONG GetMaxKnobWidth() const override { return knobWidths[8]; }
  nexa::sLONG GetMaxKnobHeight() const override { return knobHeights[8]; }
  bool LoadPictures() override;

 private:
  nexa::sWORD knobWidths[9] = {};
  nexa::sWORD knobHeights[9] = {};
  std::string pictureSources[8];
  nexa::VPicture tintedPictures[8];
  bool present[8] = {};
};

// The full path of one of the form editor's pictures: in the folder set for them, else the
// dialog database's Resources folder when it is open, else the program's own resources.
std::string GetFormEditorPicturePath(const std::string& path);
// The folder of the form editor's pictures (tests: the sources' app/Resources); empty: as above.
void SetFormEditorPicturesFolder(const std::string& folder);
// The form editor's two knob sets, made on first use and kept until ReleaseFormEditorKnobs.
VObjectResizeKnob_Base& GetResizeKnobs();
VObjectResizeKnob_Base& GetBuildingKnobs();
void ReleaseFormEditorKnobs();
// One of the form editor's other pictures (placeholders, badges) by its path under their folder,
// read once and kept until ReleaseFormEditorKnobs; null while it cannot be read (tried again).
const nexa::VPicture* GetFormEditorPicture(const std::string& path);
