#pragma once
// The drawing state of one control for a painter: what to draw (the draw kind), where, in which
// colours and state, with which text. Form objects fill one per drawing from themselves.
#include "forms/themes/VQzColor.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
}
class GCVI_Handler;

// Draw kinds.
enum : nexa::sLONG {
  kDrawBackground = 0,
  kDrawLine = 1,
  kDrawRectangle = 2,
  kDrawGroupBox = 3,
  kDrawPushButton = 4,
  kDrawCheckBox = 5,
  kDrawRadioButton = 6,
  kDrawBooleanField = 7,
  kDrawFrame = 8,
  kDrawOval = 9,
  kDrawRoundRectangle = 10,
  kDrawButtonGrid = 16,
  kDrawSplitter = 17,
};

// State bits.
enum : nexa::uLONG {
  kVIEnabled = 1,
  kVIPressed = 2,
  kVIFocused = 0x20,
  kVIWritable = 0x40,
  kVIDropHighlight = 0x80,
  kVIDefaultButton = 0x100,
};

class VIObj {
 public:
  VIObj() = default;

  void SetKind(nexa::sLONG drawKind, bool enabled);
  void SetBounds(const nexa::VRect& bounds) { fBounds = bounds; }
  const nexa::VRect& GetBounds() const { return fBounds; }
  // Draws with its own painter, else the given one, else the base painter.
  void Draw(nexa::VGraphicContext* context, GCVI_Handler* painter = nullptr);

  nexa::sLONG drawKind = kDrawBackground;
  nexa::sLONG objectType = 0;  // the control kind of the object drawn
  nexa::uLONG state = kVIEnabled;
  VQzColor foreColor{-1};  // automatic
  VQzColor backColor{-2};  // automatic
  nexa::VString title;
  nexa::VString fontName;  // empty: the standard control font
  nexa::sWORD fontSize = 12;
  nexa::uWORD fontStyle = 0;
  nexa::sLONG value = 0;
  nexa::sLONG lineWidth = 1;
  nexa::sLONG columns = 1, rows = 1;  // button grids
  bool vertical = false;               // splitters and sliders
  GCVI_Handler* painter = nullptr;     // not owned

 private:
  nexa::VRect fBounds;
};
