#pragma once
// What labels and group boxes share: a static text record's font, colours and alignment, and a
// title that may be localized and may show values between "<" and ">". The title holds the last
// expansion of the reference text when there is one.
#include <optional>

#include "forms/objects/VFormObject.h"

class VIObj;
class VStaticTextRecord;

class VFormObject_TitledText : public VFormObject {
 public:
  VFormObject_TitledText(VFormContext* context, VObjectRecord* record, nexa::sLONG page);

  VStaticTextRecord* GetTextRecord() const;
  // The text with its references; none when the text has none.
  const std::optional<nexa::VString>& GetReferenceText() const { return fReference; }

  void SetTitle(const nexa::VString& text, nexa::sLONG mode) override;
  nexa::sLONG GetTextAlignment() const override;
  void SetTextAlignment(nexa::sLONG code) override;
  void GetColors(VQzColor& outFore, VQzColor& outBack) const override;
  VLayoutObjectFontSpec* GetFontSpec() const override;
  void Loaded(nexa::sLONG mode) override;
  bool Update(bool force) override;
  bool DrawForPrint(nexa::VGraphicContext* context) override;

 protected:
  // The title brought up to date with the values it shows; true when it changed.
  bool RefreshTitle();
  // The painters' state of the text: the window bounds and the record's font.
  void FillTextState(VIObj& obj) const;
  // The record's text colour on the context (the automatic one when the record has none).
  void ApplyTextColor(nexa::VGraphicContext* context) const;
  // The painters' horizontal alignment of an alignment code (8 left, 9 right, 11 centre).
  static nexa::sLONG HorizontalAlign(nexa::sLONG code);
  void CopyTitleFrom(const VFormObject_TitledText& other) { fReference = other.fReference; }

 private:
  std::optional<nexa::VString> fReference;
};
