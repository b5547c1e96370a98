#pragma once
// A text of the form: its record's text in its font and colours, turned by its rotation and
// framed by its border style. A text that names values between "<" and ">" shows them as they
// are at each update; the stored text is localized once, when the form is loaded.
#include "forms/objects/static/VFormObject_TitledText.h"
#include "platform/pictor/PictorTypes.h"

class VIObj;

class VFormObject_StaticText : public VFormObject_TitledText {
 public:
  using VFormObject_TitledText::VFormObject_TitledText;

  nexa::sLONG GetObjectType() const override { return 1; }
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  bool GetBestSize(nexa::VGraphicContext* context, nexa::GReal* outWidth, nexa::GReal* outHeight,
                   nexa::sLONG mode) override;
  VFormObject* Duplicate(VDuplicateFromObjectParam& parameters) override;
};

// Where a label's text stands in its box, in the state's font (applied to the context): at the
// top, or centred for one line in a box shorter than the line, whose height may then grow.
nexa::AlignStyle LabelVerticalAlign(nexa::VGraphicContext* context, const VIObj& obj, const nexa::VString& text,
                                    nexa::VRect& inOutBox);
