#pragma once
// The looks of a platform rather than a drawn theme: a band that carries the button bar, the
// information objects and the title, and the list form's row in the platform's way. Styles 1
// (Classic), 2 (Web), 10 (XP) and 11 (OSX).
#include "design/formwizard/AFormDecorator.h"

class AFormBanded : public AFormDecorator {
 public:
  LayoutObject* BuildPageFrame(const LegacyRect& page, LegacyRect& outFree) override;
  nexa::sWORD GetListWidthSpacing(nexa::sLONG count) override {
    return count <= 1 ? nexa::sWORD(fBand + 25) : nexa::sWORD(fBand + 13 * count + 12);
  }
  nexa::sWORD GetBandSize() const { return fBand; }

 protected:
  explicit AFormBanded(nexa::sWORD band) : fBand(band) {}
  // The band's thickness for the bar (vertical: a side bar).
  virtual void FitBandToBar(const LegacyRect& bar, bool vertical) = 0;
  // The frame objects of the form rectangle and the band; the information objects in it.
  virtual LayoutObject* BuildFrameObjects(const LegacyRect& form, const LegacyRect& band, bool vertical,
                                          LegacyRect& ioInfo, bool& outTopInfo) = 0;
  // The fields' rectangle left by the frame and the band on the bar's side.
  virtual LegacyRect FreeRect(const LegacyRect& form, const LegacyRect& band, nexa::sWORD placement, bool topInfo) const = 0;
  // XP and OSX: a line along the band's inner edge, the buttons spanning the band.
  virtual bool SeparatesBand() const { return true; }
  // The information objects (record and page number, date and time, title) in a strip.
  LayoutObject* MakeInfoObjects(const LegacyRect& strip, bool vertical, nexa::sWORD& outUsed);

  nexa::sWORD fBand;
};

class AFormClassic : public AFormBanded {
 public:
  AFormClassic() : AFormBanded(36) {}
  nexa::sWORD GetStyleNumber() const override { return 1; }
  LayoutObject* BuildListForm(nexa::sLONG width, const VWordArray& widths) override;
  ListSpacing GetListSpacing() const override { return {10, 9, 4, 4, 5, 5}; }

 protected:
  void FitBandToBar(const LegacyRect& bar, bool vertical) override;
  LayoutObject* BuildFrameObjects(const LegacyRect& form, const LegacyRect& band, bool vertical, LegacyRect& ioInfo,
                                  bool& outTopInfo) override;
  LegacyRect FreeRect(const LegacyRect& form, const LegacyRect& band, nexa::sWORD placement, bool topInfo) const override;
  bool SeparatesBand() const override { return false; }
};

class AFormWeb : public AFormDecorator {
 public:
  nexa::sWORD GetStyleNumber() const override { return 2; }
  LayoutObject* BuildPageFrame(const LegacyRect& page, LegacyRect& outFree) override;
  LayoutObject* BuildListForm(nexa::sLONG width, const VWordArray& widths) override;
  nexa::sWORD GetListWidthSpacing(nexa::sLONG count) override {
    return count <= 1 ? nexa::sWORD(20) : nexa::sWORD(5 * count + 15);
  }
};

class AFormXP : public AFormBanded {
 public:
  AFormXP() : AFormBanded(78) {}
  nexa::sWORD GetStyleNumber() const override { return 10; }
  LayoutObject* BuildListForm(nexa::sLONG width, const VWordArray& widths) override;
  TextObject* MakeObjectCaption(LayoutObject* object, const nexa::VString& text) override;
  nexa::sWORD GetButtonBarMinWidth() override;
  void GetWindowOffsets(nexa::sWORD& outFirst, nexa::sWORD& outSecond) override;
  LayoutObject* DecorateList(nexa::sWORD innerTop, const VWordArray& edges, const LegacyRect& slot, LayoutObject* bar,
                             LayoutObject* labels, LayoutObject* fields) override;
  PageSpacing GetPageSpacing() const override { return {9, 5, 15, 1, 6}; }
  ListSpacing GetListSpacing() const override { return {6, 12, 4, -4, 15, 0}; }
  bool PlaceFieldGroup(const LegacyRect& r, nexa::sLONG group, nexa::sLONG& ioNext, LayoutObject*& outFirst,
                       LayoutObject*& outDecoration) override;

 protected:
  AFormXP(nexa::sWORD band) : AFormBanded(band) {}
  void FitBandToBar(const LegacyRect& bar, bool vertical) override;
  LayoutObject* BuildFrameObjects(const LegacyRect& form, const LegacyRect& band, bool vertical, LegacyRect& ioInfo,
                                  bool& outTopInfo) override;
  LegacyRect FreeRect(const LegacyRect& form, const LegacyRect& band, nexa::sWORD placement, bool topInfo) const override;
  // The picture behind the label row of a list, and the grey of its separators.
  virtual const char* LabelRowPicture() const { return "Images/Buttons/Common/PICT_2025.png"; }
  virtual nexa::sWORD ListFrameLineHeight() const { return 50; }
};

class AFormOSX : public AFormXP {
 public:
  AFormOSX() : AFormXP(78) {}
  nexa::sWORD GetStyleNumber() const override { return 11; }
  void GetWindowOffsets(nexa::sWORD& outFirst, nexa::sWORD& outSecond) override;
  PageSpacing GetPageSpacing() const override { return {10, 5, 15, 23, 16}; }
  ListSpacing GetListSpacing() const override { return {6, 32, 4, 0, 24, 0}; }
  void PlaceLabelAndField(LayoutObject* label, LayoutObject* field, const LegacyRect& r, nexa::sWORD gap,
                          bool labels) override;
  bool PlaceFieldGroup(const LegacyRect& r, nexa::sLONG group, nexa::sLONG& ioNext, LayoutObject*& outFirst,
                       LayoutObject*& outDecoration) override {
    return AFormDecorator::PlaceFieldGroup(r, group, ioNext, outFirst, outDecoration);
  }
  void SetLabelAxis(nexa::sWORD axis) { fLabelAxis = axis; }
  bool WasPairPlaced() const { return fPairPlaced; }

 protected:
  void FitBandToBar(const LegacyRect& bar, bool vertical) override;
  LayoutObject* BuildFrameObjects(const LegacyRect& form, const LegacyRect& band, bool vertical, LegacyRect& ioInfo,
                                  bool& outTopInfo) override;
  LegacyRect FreeRect(const LegacyRect& form, const LegacyRect& band, nexa::sWORD placement, bool topInfo) const override;
  const char* LabelRowPicture() const override { return "Images/Buttons/Common/PICT_2082.png"; }
  nexa::sWORD ListFrameLineHeight() const override { return 40; }

  nexa::sWORD fLabelAxis = 0;
};
