#pragma once
// The parameters of a bevel button, from its thirteen-field parameter string "title;icon;
// background;title position;title shown;icon shown;style;horizontal margin;vertical margin;
// icon offset;pop-up kind;hyperlink;icon states": what the painters and trackers read, the
// title's escapes, which frame of a multi-state icon shows, and the pop-up arrow's hit test.
#include "platform/fundus/VString.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
}
class GCVI_Handler;
class VIObj;

class VI_BevelInfoBlock {
 public:
  VI_BevelInfoBlock() { Reset(); }

  void Reset();
  // Splits the string; answers whether the icon and the background references changed (both
  // true when the text cannot be split).
  void ParseParameters(const nexa::VString& text, bool& outIconChanged, bool& outBackgroundChanged);
  // "\\" is one backslash; a backslash before anything else, or last, is a line break (LF for a
  // form object's button, CR otherwise).
  void ConvertTitleEscapes(bool forFormObject);
  // Where the whole icon picture is drawn so that the frame for the state shows in the icon
  // rectangle: frame 0 at rest, 1 pressed (or a 3D check box or radio button that is on), 2 under
  // the mouse, 3 disabled; a picture of fewer frames shows its last one instead of none.
  nexa::VRect GetIconSourceRect(const VIObj& obj) const;
  // 2 for a press that opens the pop-up menu, 1 a press on the button, 0 none.
  nexa::sLONG HitTestPopup(nexa::GReal x, nexa::GReal y) const;
  // The styles that never track a press.
  bool IsTracked() const;
  // The content rectangle from the painter, then the icon and title placed in it by the title
  // position (5: the title over the icon, both centred; without an icon the title is centred).
  void ComputeLayout(GCVI_Handler* painter, nexa::VGraphicContext* context, const VIObj& obj);
  // Where a background of four frames of the button's size is drawn for the state (style 4), or
  // the bounds (1966, 1967).
  nexa::VRect GetBackgroundSourceRect(const VIObj& obj) const;

  bool parsed = false;
  nexa::VString title, iconReference, backgroundReference;
  nexa::sWORD titlePosition = 0;
  bool titleVisible = false, iconVisible = false;
  nexa::sWORD style = 1;
  nexa::sWORD horizontalMargin = 10, verticalMargin = 10, iconOffset = 0;
  nexa::sWORD popupKind = 0;
  bool hyperlink = false, multiLine = false;
  nexa::sWORD iconStateCount = 1;
  nexa::sWORD iconPictureWidth = 0, iconPictureHeight = 0;
  nexa::VRect iconRect, arrowRect, objectRect;
  nexa::VRect titleRect, contentRect;
  // The pictures the form object loaded from the references (empty: none).
  nexa::VPicture icon, background;
};
