#pragma once
// Picture buttons and picture menus show one cell of a picture cut into a grid: the cell drawn
// into a control, and the pop-up grid of a picture menu (the whole picture with the marked cell
// and the cell under the mouse framed).
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
class VPicture;
}  // namespace nexa

// The picture data of a picture button or picture menu.
struct VPictureButtonInfoBlock {
  const nexa::VPicture* picture = nullptr;  // not owned; null when none
  nexa::sLONG horizontalMargin = 0, verticalMargin = 0;
  nexa::sLONG columns = 1, rows = 1;
  nexa::uLONG options = 0;
  nexa::sLONG currentCell = 0;
  const nexa::VPicture* alternate = nullptr;  // drawn for a disabled control when set
  nexa::sLONG frameInterval = 0;              // ticks between two cells of an animated button; 0 none
  nexa::sLONG valueBeforePopup = 0;           // a picture menu's value when its pop-up opened
};

// Option bits a held click steps by (see StepPictureButtonValue).
enum : nexa::uLONG {
  kPictureButtonStepWhileHeld = 0x01,  // steps on and stops at the last cell
  kPictureButtonWraps = 0x02,          // steps on from the last cell to the first
};

// The format of a picture button ("columns;rows;picture;options;interval") or of a picture menu
// ("columns;rows;picture;horizontal margin;vertical margin;options"): the numbers into the block
// (a missing one reads 0, a negative interval 0), the picture field as the reference text (a
// variable's name when it is no reference; the legacy interprocess marker becomes "<>").
void ParsePictureButtonFormat(const nexa::VString& format, bool menuLayout, VPictureButtonInfoBlock& outBlock,
                              nexa::VString& outReference);
// The value a click gives a picture button: the next cell as its options say, from 0.
nexa::sLONG StepPictureButtonValue(const VPictureButtonInfoBlock& info, nexa::sLONG value, bool backwards);

// Option bits.
enum : nexa::uLONG {
  kPictureCellLastIsDisabled = 0x80,   // the last cell is the disabled image
  kPictureCellAlternateState = 0x10,   // the last cell shows while the control is in its other state
  kPictureCellWhiteTransparent = 0x40,
  kPictureMenuResetsValue = 0x20,
};

// The cell drawn into the destination: the whole picture scaled so that the cell covers it,
// clipped to it. Without a picture, a grey dotted frame.
void DrawPictureCell(const VPictureButtonInfoBlock& info, nexa::VGraphicContext* gc, const nexa::VRect& destination,
                     nexa::sLONG cell, bool disabled);

// The cell a picture control shows: the last cell when disabled (with its own disabled image),
// or in its other state; else its value plus the offset. outDisabled tells to draw it as disabled.
nexa::sLONG ChoosePictureControlCell(const VPictureButtonInfoBlock& info, bool disabled, nexa::sLONG state,
                                     bool tracking, nexa::sLONG value, nexa::sLONG offset, bool* outDisabled);

// The pop-up grid of a picture menu: its size (the picture and its margins), the cell under a
// point of it (0 outside), and its drawing with the marked and the hovered cells framed.
nexa::VRect GetPictureMenuBounds(const VPictureButtonInfoBlock& info);
nexa::sLONG FindPictureMenuCellAt(const VPictureButtonInfoBlock& info, const nexa::VPoint& point);
void DrawPictureMenu(const VPictureButtonInfoBlock& info, nexa::VGraphicContext* gc, nexa::sLONG marked,
                     nexa::sLONG hovered);
