#pragma once
// The drawing state of one control for a painter: what to draw (the draw kind), where, in which
// colours and state, with which text and value. Form objects fill one per drawing from
// themselves; a mouse tracker keeps one for the length of a press.
#include "forms/themes/VQzColor.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
}
class GCVI_Handler;
class IVIControl;

// Draw kinds: which painter operation draws the control.
enum : nexa::sLONG {
  kDrawBackground = 0,
  kDrawLine = 1,
  kDrawRectangle = 2,
  kDrawGroupBox = 3,
  kDrawPushButton = 4,
  kDrawRadioButton = 5,
  kDrawCheckBox = 6,
  kDrawBooleanField = 7,
  kDrawFrame = 8,
  kDrawOval = 9,
  kDrawRoundRectangle = 10,
  kDrawThermometer = 11,
  kDrawRuler = 12,
  kDrawDial = 13,
  kDrawPopup = 14,
  kDrawBevelButton = 15,
  kDrawButtonGrid = 16,
  kDrawSplitter = 17,
  kDrawTabControl = 18,
  kDrawComboBox = 19,
  kDrawScrollBar = 20,
  kDrawHighlightButton = 21,
  kDrawRadioPicture = 22,
  kDrawPictureButton = 23,
  kDrawStepper = 24,
  kDrawPopupMenu = 25,
};

// State flags.
enum : nexa::uLONG {
  kVIEnabled = 1,
  kVIFocused = 2,        // the current object of its form
  kVIWritable = 4,       // the data source takes values
  kVIDefaultButton = 8,
  kVIThreeStates = 0x10,
  kVIFocusRing = 0x20,   // draw the focus ring
  kVIHideFocus = 0x40,
  kVIDropHighlight = 0x80,
};

// Tracker states the painters draw.
enum : nexa::uLONG {
  kTrackRest = 0,
  kTrackPressed = 1,
  kTrackPressedOutside = 2,
  kTrackHover = 3,
  kTrackPopupPressed = 4,
  kTrackFirstArrow = 5,
  kTrackFirstArrowOutside = 6,
  kTrackSecondArrow = 8,
  kTrackSecondArrowOutside = 9,
  kTrackPageBefore = 11,
  kTrackPageAfter = 12,
  kTrackThumb = 13,
  // The labels of a two-label boolean field: the true one pressed (inside, outside), the false one.
  kTrackTrueLabel = 15,
  kTrackTrueLabelOutside = 16,
  kTrackFalseLabel = 18,
  kTrackFalseLabelOutside = 19,
};

// The draw kind of a control kind; a ruler with its stepper option is a stepper.
nexa::sLONG DrawKindOfControl(nexa::sLONG controlKind, bool stepper = false);

class VIObj {
 public:
  VIObj() = default;

  // The draw kind and the enabled flag.
  void SetKind(nexa::sLONG drawKind, bool enabled);
  void SetBounds(const nexa::VRect& bounds);
  const nexa::VRect& GetBounds() const { return fBounds; }
  // Moves every edge inwards (negative: outwards).
  void InsetBounds(nexa::GReal dx, nexa::GReal dy);
  bool IsEnabled() const { return state & kVIEnabled; }
  // The point lies in the bounds, edges on the right and bottom excluded (a legacy rectangle).
  bool Contains(nexa::GReal x, nexa::GReal y) const;
  // Draws with its own painter, else the given one, else the printer painter on a printing
  // context and the screen painter on the others.
  void Draw(nexa::VGraphicContext* context, GCVI_Handler* painter = nullptr);
  GCVI_Handler* GetPainter(GCVI_Handler* given = nullptr) const;
  // The two labels of a boolean field, true first; false with one label.
  bool GetBooleanTexts(nexa::VString& outFalse, nexa::VString& outTrue) const;
  // The two numbers at the head of the format (a button grid's columns and rows), 0 when missing.
  void GetFormatNumbers(double& outFirst, double& outSecond) const;
  // The font's alignment code as a text alignment: 8 -> 0, 9 -> 2, 11 -> 1, any other -> 4.
  nexa::sLONG GetAlignmentCode() const;
  // A design-only pop-up: the format is exactly "!".
  bool IsBangFormat() const;
  // The bounds as a legacy rectangle (top, left, bottom, right), which the trackers hit-test.
  void SetLegacyBounds(nexa::sWORD top, nexa::sWORD left, nexa::sWORD bottom, nexa::sWORD right);
  // The painter's IsCheckOrRadio kept in hitFlag.
  void CacheCheckOrRadio();

  nexa::sLONG drawKind = kDrawBackground;
  nexa::sLONG objectType = 255;  // the control kind of the object drawn; 255 none
  nexa::uLONG state = kVIEnabled;
  nexa::uLONG trackState = kTrackRest;
  uint8_t valueType = 5;  // the value cell's type; 5 undefined
  nexa::sLONG borderStyle = 0;
  VQzColor foreColor{nexa::sWORD(-1)};  // automatic
  VQzColor backColor{nexa::sWORD(-2)};  // automatic
  nexa::VString title;
  nexa::VString format;  // the control's format or parameter string
  nexa::VString fontName;  // empty: the standard control font
  nexa::sWORD fontSize = 12;
  nexa::uWORD fontStyle = 0;
  nexa::sLONG textAlign = 0;
  nexa::sLONG value = 0;
  double realValue = 0;
  nexa::sLONG hitFlag = 0;
  nexa::sWORD trackResult = 0;  // 1 a click, 2 the pop-up part pressed
  nexa::sWORD clickCount = 0;
  nexa::sLONG lineWidth = 1;
  bool designMode = false;
  // Set by the form editor's objects for their drawing; no painter reads them (the painters
  // draw from the colours and the font alone). layoutFlags: bit 0 for an object without data
  // entry (objects with data entry leave it 0).
  bool transparent = false;
  bool fontSet = false;
  nexa::uLONG layoutFlags = 0;
  // 0 after each set-up; 1 when the border style asks for nothing the painter draws (the form
  // object then draws the frame itself).
  nexa::sWORD drawStatus = 0;
  bool shapeOption = false;  // a line rises from left to right
  bool printing = false;     // drawn on paper: set by Draw from its context
  GCVI_Handler* painter = nullptr;   // not owned
  IVIControl* control = nullptr;     // the control drawn, not owned; null for a bare state
  void* infoBlock = nullptr;         // the parameter block of the control, not owned

 private:
  nexa::VRect fBounds;
};
