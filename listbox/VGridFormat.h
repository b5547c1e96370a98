#pragma once
// The display format of a list box part (a column's cells, a header, a footer): how a value of
// each kind becomes text or a picture in a cell. The named alpha and numeric formats are
// resolved through the controller once per change of the raw format.
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
class VValueBag;
class VValueSingle;
}  // namespace nexa
class IGridViewController;
class VGridFont;

class VGridFormat {
 public:
  // Parts Copy copies.
  enum : nexa::sLONG {
    kFormatAlpha = 0x001,
    kFormatNumeric = 0x002,
    kFormatDate = 0x004,
    kFormatTime = 0x008,
    kFormatPicture = 0x010,
    kFormatBoolean = 0x020,
    kFormatTrueText = 0x040,
    kFormatFalseText = 0x080,
    kFormatCheckBoxTitle = 0x100,
    kFormatMultiStyle = 0x200,
    kFormatStoreWithDefault = 0x400,
    kFormatWordWrap = 0x800,
    kFormatAll = -1,
  };

  VGridFormat() = default;
  VGridFormat(const VGridFormat& other, nexa::sLONG mask) { Copy(other, mask); }
  VGridFormat(const VGridFormat&) = default;
  VGridFormat& operator=(const VGridFormat&) = default;

  void Copy(const VGridFormat& other, nexa::sLONG mask);

  void SetAlphaFormat(const nexa::VString& text);
  void SetNumericFormat(const nexa::VString& text);
  const nexa::VString& GetAlphaFormat() const { return fAlpha; }
  const nexa::VString& GetNumericFormat() const { return fNumeric; }
  // The raw format resolved by the controller on first use after a change.
  void ResolvedAlphaFormat(IGridViewController* controller, nexa::VString& out);
  void ResolvedNumericFormat(IGridViewController* controller, nexa::VString& out);

  nexa::sLONG GetDateFormat() const { return fDate; }
  void SetDateFormat(nexa::sLONG v) { fDate = v & 0xFF; }
  nexa::sLONG GetTimeFormat() const { return fTime; }
  void SetTimeFormat(nexa::sLONG v) { fTime = v & 0xFF; }
  nexa::sLONG GetPictureFormat() const { return fPicture; }
  void SetPictureFormat(nexa::sLONG v) { fPicture = v & 0xFF; }
  bool IsBlankIfNull() const { return fBlankIfNull; }
  void SetBlankIfNull(bool v) { fBlankIfNull = v; }
  // 1 the true or false text (or a drop-down of them), 2 a check box.
  nexa::sLONG GetBooleanKind() const { return fBoolean; }
  void SetBooleanKind(nexa::sLONG v) { fBoolean = v; }
  const nexa::VString& GetTrueText() const { return fTrueText; }
  void SetTrueText(const nexa::VString& v) { fTrueText = v; }
  const nexa::VString& GetFalseText() const { return fFalseText; }
  void SetFalseText(const nexa::VString& v) { fFalseText = v; }
  const nexa::VString& GetCheckBoxTitle() const { return fCheckBoxTitle; }
  void SetCheckBoxTitle(const nexa::VString& v) { fCheckBoxTitle = v; }
  bool IsMultiStyle() const { return fMultiStyle; }
  void SetMultiStyle(bool v) { fMultiStyle = v; }
  bool IsWordWrap() const { return fWordWrap; }
  void SetWordWrap(bool v) { fWordWrap = v; }
  bool IsStoreWithDefault() const { return fStoreWithDefault; }
  void SetStoreWithDefault(bool v) { fStoreWithDefault = v; }

  // Element "format"; a format read without "boolean" takes 2, a new one has 1.
  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;
  void LoadFromBag(const nexa::VValueBag& bag);

  // The resolved texts do not count.
  bool operator==(const VGridFormat& o) const;

  // The text a cell shows for the value: booleans as the true or false text (kind 1) or as
  // numbers, numbers, dates, times and strings in their formats. False (nothing to draw) for a
  // null date, a picture, a BLOB and anything else without a text.
  bool GetValueText(IGridViewController* controller, const nexa::VValueSingle* value, nexa::VString& out);
  // Draws the value's text in the cell with the font (inset by 2, never outside the cell).
  void DrawValue(IGridViewController* controller, nexa::VGraphicContext* gc, const nexa::VValueSingle* value,
                 const nexa::VRect& cell, const VGridFont& font);
  void DrawText(nexa::VGraphicContext* gc, const nexa::VString& text, const nexa::VRect& cell, const VGridFont& font);

  // A box of the size within the rectangle: vertical and horizontal 0 start, 1 centre, else end
  // (horizontal: only 1 and 2 move it, and only when the rectangle is wider than the box); with
  // clampTop the box never starts above the rectangle.
  static void PlaceBox(nexa::VRect& rect, nexa::GReal width, nexa::GReal height, nexa::sLONG vertical,
                       nexa::sLONG horizontal, bool clampTop);

 private:
  nexa::VString fAlpha, fAlphaResolved;
  nexa::VString fNumeric, fNumericResolved;
  nexa::sLONG fDate = 1, fTime = 1, fPicture = 1;
  bool fBlankIfNull = false;
  nexa::sLONG fBoolean = 1;
  nexa::VString fTrueText, fFalseText, fCheckBoxTitle;
  bool fMultiStyle = false, fWordWrap = false, fStoreWithDefault = false;
};
