#pragma once
// The vocabulary between painters, controls and looks for the standard control parts: part
// kinds, part states, the record headers hand over, and the few drawing steps every look's
// parts are made of.
#include "legacy/toolbox/core/VObject.h"
#include "platform/win32/gdi/Gdi.h"

namespace oldbox {

class VIcon;
class VLookHandler;
class VLookIcons;
class VPainter;
class VString;

enum : uLONG {
  kPartFace = 0,
  kPartSeparator = 1,
  kPartTitledFace = 2,
  kPartListCell = 3,
  kPartEditField = 4,
  kPartMenuTitle = 5,
  kPartMenuItem = 6,
  kPartMenuSeparator = 7,
  kPartMenuItem2 = 8,
  kPartPushButton = 9,
  kPartToolButton = 10,
  kPartButtonTitle = 11,
  kPartRadioButton = 12,
  kPartCheckBox = 13,
  kPartGripper = 14,
  kPartDivider = 15,
  kPartRaisedFrame = 16,
  kPartSunkenFrame = 17,
  kPartEtchedFrame = 18,
  kPartScrollTrackH = 19,
  kPartScrollTrackV = 20,
  kPartScrollThumbH = 21,
  kPartScrollThumbV = 22,
  kPartScrollCorner = 23,
  kPartRaisedBoxH = 24,
  kPartRaisedBoxV = 25,
  kPartArrowLeft = 26,
  kPartArrowRight = 27,
  kPartArrowUp = 28,
  kPartArrowDown = 29,
  kPartDropButton = 30,
  kPartSelection = 31,
  kPartComboBox = 32,
  kPartComboCell = 33,
  kPartComboBox2 = 34,
  kPartComboCell2 = 35,
  kPartScrollBar = 36,
  kPartHeader = 39,
  kPartHeaderLeft = 40,
  kPartHeaderRight = 41,
  kPartSortUp = 42,
  kPartSortDown = 43,
  kPartBevelButton = 44,
  kPartDisclosure = 45,
};

enum : sLONG {
  kStateNormal = 0,
  kStateChecked = 1,  // also a button held in
  kStateMixed = 2,
  kStateHot = 3,
  kStateHotChecked = 4,
  kStateHotMixed = 5,
  kStatePushed = -100,
  kStatePushedChecked = -99,
  kStatePushedHot = -98,
  kStatePushedMixed = -97,
  kStateDisabled = -96,
  kStateDisabledChecked = -95,
  kStateDisabledMixed = -94,
  kStateInactive = -93,  // scroll bars
};

// What a header part is handed: bit 0 shows the ascending sort mark, bit 1 the descending one.
class VHeaderPartInfo : public VObject {
 public:
  explicit VHeaderPartInfo(sLONG headerFlags = 0) : flags(headerFlags) {}
  sLONG flags = 0;
};

// What a whole scroll bar part is handed (the themed look draws it): its range, value and page,
// and the sub-part held down (1 the first arrow, 2 the second, 5 the thumb, others none).
class VScrollPartInfo : public VObject {
 public:
  VScrollPartInfo(sLONG min, sLONG max, sLONG at, sLONG pageSize, sLONG held = 0)
      : minimum(min), maximum(max), value(at), page(pageSize), pressed(held) {}
  sLONG minimum = 0, maximum = 0, value = 0, page = 0, pressed = 0;
};

// Where a themed scroll bar's sub-parts go in its device rectangle; empty rectangles for what is
// not drawn (a disabled bar has no thumb and no track parts).
struct VScrollBarLayout {
  bool horizontal = false, disabled = false;
  win32::RECT first{}, second{}, lowerTrack{}, upperTrack{}, thumb{};
  sLONG thumbLength = 0;
};
VScrollBarLayout LayoutScrollBar(const win32::RECT& bar, const VScrollPartInfo& info, sLONG state, sLONG minimumThumb);

namespace parts {

bool IsPushed(sLONG state);
bool IsDisabled(sLONG state);
// The end of a check box's or radio button's icon name for the state ("Normal", "Checked",
// "PushedMixed", ...).
const char* ToggleIconSuffix(sLONG state);
// "ArrowLeft", "ArrowRight", "ArrowTop", "ArrowBottom" (the drop-down button's too).
const char* ArrowIconName(uLONG part);

// Drawing in one look's colours (index n as the handler gives it) on a painter.
class PartPen {
 public:
  PartPen(VPainter& painter, VLookHandler& handler) : fPainter(painter), fHandler(handler) {}
  VPainter& Painter() { return fPainter; }
  VLookHandler& Handler() { return fHandler; }

  // Solid patterns, width 1, copy mode: how every part starts.
  void Reset();
  void Line(uLONG index);
  void Fill(uLONG index);
  void Back(uLONG index);
  void Text(uLONG index);
  // From the bottom-left corner up and then right; right and then up.
  void TopLeft(sLONG x, sLONG y, sLONG w, sLONG h);
  void BottomRight(sLONG x, sLONG y, sLONG w, sLONG h);
  // A one-pixel frame of (x, y, w - 1, h - 1): its top-left edge in one colour, the other in
  // another.
  void Edges(uLONG topLeft, uLONG bottomRight, sLONG x, sLONG y, sLONG w, sLONG h);
  // Nothing without a title.
  void Title(const VString* title, uLONG colour, sWORD horizontal, sWORD vertical, sLONG x, sLONG y, sLONG w,
             sLONG h, bool truncate);
  // The face in colour 17 with a black outer and a light and shadow inner edge.
  void Raised(sLONG x, sLONG y, sLONG w, sLONG h);
  void Icon(VIcon& icon, sLONG x, sLONG y, bool embossed);
  // A cell or field's area in the fill colour (the selection's when pushed) and its title on
  // one line, cut with an ellipsis.
  void FieldText(sLONG state, uLONG fill, sLONG x, sLONG y, sLONG w, sLONG h, const VString* title);
  // A menu title or item: its face, then its title (disabled, over a highlight copy).
  void MenuItem(uLONG part, sLONG state, sLONG x, sLONG y, sLONG w, sLONG h, const VString* title, uLONG pushedTitle,
                sWORD align);
  // A menu's separator: its face in colour 33 with a line in colour 29 from its top-left corner.
  void MenuSeparator(sLONG x, sLONG y, sLONG w, sLONG h);
  // A button's face by its state: colour 17, a half-tone when held in or mixed, none otherwise.
  void ButtonFace(sLONG state, sLONG x, sLONG y, sLONG w, sLONG h);
  // A header's sort mark (ascending wins) at its right end, in the painter's colour index.
  void HeaderMark(sLONG flags, sLONG x, sLONG y, sLONG w, sLONG h, uLONG colour);

 private:
  VPainter& fPainter;
  VLookHandler& fHandler;
};

// A check box (or radio button) with the state's icon of the look's set ("Win", "Cop") and its
// title.
void DrawTogglePart(PartPen& pen, VLookIcons& icons, const char* look, uLONG part, sLONG state, sLONG x, sLONG y,
                    sLONG w, sLONG h, const VString* title);
// A part as the classic Windows look draws it, in the handler's colours; its sub-parts go back
// through the handler's DrawPart, so a look's own parts apply within them.
void DrawClassicPart(VLookHandler& handler, VLookIcons& icons, VPainter* painter, uLONG part, sLONG state, sLONG x,
                     sLONG y, sLONG w, sLONG h, const VString* title, VObject* extra);
// The white rectangle framed in black of the kinds a look has no drawing for.
void DrawPlainPart(VPainter& painter, sLONG x, sLONG y, sLONG w, sLONG h);

}  // namespace parts

}  // namespace oldbox
