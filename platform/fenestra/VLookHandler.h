#pragma once
// The look of the toolkit's controls: a look handler answers the colours (by the toolbox's
// numbers) and the sizes of its look; VLookHelper draws the standard parts with the default
// handler's answers (check boxes, drop-down boxes, list headers, the boxes that open and close
// a row of a hierarchy, the background of items).
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

namespace nexa {

// Colour numbers.
enum : sLONG {
  kLookShadow = 19,         // the dark side of a raised edge
  kLookHighlight = 20,      // the light side
  kLookEdge = 21,           // frames of controls
  kLookLightEdge = 22,
  kLookFace = 23,           // the face of buttons and headers
  kLookText = 25,
  kLookBackground = 27,     // of lists and entries
  kLookSelectedText = 28,
  kLookDisabledText = 29,
  kLookSelection = 30,      // the background of a selected item in a focused list
  kLookInactiveSelection = 31,
  kLookHover = 32,          // an item under the mouse
  kLookTreeLine = 54,
};

// Sizes.
enum : sLONG { kLookCheckBoxSize = 1, kLookDropDownButtonWidth = 2, kLookMinHeaderHeight = 3, kLookExpandBoxSize = 4 };

class VLookHandler : public VRefCountable {
 public:
  static VLookHandler* GetDefaultLookHandler();
  // Black for a number it does not know.
  virtual VColor GetColor(sLONG index) const;
  // 0 for a metric it does not know.
  virtual GReal GetMetric(sLONG metric) const;

 protected:
  ~VLookHandler() override = default;
};

// Check box states: the value (unchecked, checked, mixed) times 3 plus the look (normal,
// pressed, disabled).
enum : sLONG {
  kCheckBoxUnchecked = 0, kCheckBoxUncheckedPressed = 1, kCheckBoxUncheckedDisabled = 2,
  kCheckBoxChecked = 3, kCheckBoxCheckedPressed = 4, kCheckBoxCheckedDisabled = 5,
  kCheckBoxMixed = 6, kCheckBoxMixedPressed = 7, kCheckBoxMixedDisabled = 8,
};

// Paint states of items and boxes: 0 normal, 5 under the mouse, 6 selected or open (focused),
// 10 open and under the mouse; 1 pressed and 2 disabled for controls.
enum : sLONG { kPaintNormal = 0, kPaintPressed = 1, kPaintDisabled = 2, kPaintHover = 5, kPaintSelected = 6,
               kPaintSelectedHover = 10 };

class VLookHelper {
 public:
  static void DrawCheckBox(VGraphicContext* gc, const VRect& rect, sLONG state, bool focused);
  // A closed drop-down box with its text and its button at the right.
  static void DrawDropDown(VGraphicContext* gc, const VRect& rect, const VString& text, sLONG state);
  static GReal GetDropDownButtonWidth();
  // A cell of a list header with its title (state: normal, pressed, or hover).
  static void DrawListHeader(VGraphicContext* gc, const VRect& rect, const VString& text, sLONG state);
  static GReal GetMinHeaderHeight();
  // The box that opens (collapsed, pointing right) or closes (expanded, pointing down) a row.
  static void DrawCollapseExpand(VGraphicContext* gc, const VRect& rect, sLONG state);
  static void DrawItemBackground(VGraphicContext* gc, const VRect& rect, sLONG state, bool focused);
  static VColor GetItemTextColor(sLONG state);
};

}  // namespace nexa
