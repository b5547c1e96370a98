#pragma once
// The system's drawing services of the classic Windows look, drawn on a graphic context: frame
// controls (buttons, check boxes, radio buttons, scroll arrows, menu arrows), 3D edges, focus
// rectangles, fills and frames, two-colour gradients and text with ellipses and word breaks.
// Coordinates are whole pixels; a rectangle's right and bottom edges lie outside it.
#include <string>

#include "platform/fundus/Kernel.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VRect.h"
#include "platform/win32/gdi/TextFormat.h"

namespace nexa {

class VGraphicContext;
class VString;

struct XWinRect {
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  XWinRect() = default;
  XWinRect(sLONG l, sLONG t, sLONG r, sLONG b) : left(l), top(t), right(r), bottom(b) {}
  // Each edge truncated toward zero, as a float rectangle becomes an integer one.
  static XWinRect FromRect(const VRect& rect);
  VRect ToRect() const { return VRect::FromEdges(left, top, right, bottom); }
  sLONG Width() const { return right - left; }
  sLONG Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  void Inset(sLONG dx, sLONG dy) { left += dx; top += dy; right -= dx; bottom -= dy; }
  void Offset(sLONG dx, sLONG dy) { left += dx; right += dx; top += dy; bottom += dy; }
  bool operator==(const XWinRect&) const = default;
  // "left top right bottom"
  std::string ToText() const;
};

// DrawFrameControl kinds and states.
enum : uLONG {
  DFC_MENU = 2,
  DFC_SCROLL = 3,
  DFC_BUTTON = 4,
  DFC_POPUPMENU = 5,
  DFCS_BUTTONCHECK = 0x0000,
  DFCS_BUTTONRADIO = 0x0004,
  DFCS_BUTTON3STATE = 0x0008,
  DFCS_BUTTONPUSH = 0x0010,
  DFCS_SCROLLUP = 0x0000,
  DFCS_SCROLLDOWN = 0x0001,
  DFCS_SCROLLLEFT = 0x0002,
  DFCS_SCROLLRIGHT = 0x0003,
  DFCS_SCROLLCOMBOBOX = 0x0005,
  DFCS_MENUARROWDOWN = 0x0010,
  DFCS_INACTIVE = 0x0100,
  DFCS_PUSHED = 0x0200,
  DFCS_CHECKED = 0x0400,
  DFCS_TRANSPARENT = 0x0800,
};

// DrawEdge edges and borders.
enum : uLONG {
  BDR_RAISEDOUTER = 0x1,
  BDR_SUNKENOUTER = 0x2,
  BDR_RAISEDINNER = 0x4,
  BDR_SUNKENINNER = 0x8,
  EDGE_RAISED = 0x5,
  EDGE_ETCHED = 0x6,
  EDGE_BUMP = 0x9,
  EDGE_SUNKEN = 0xA,
  BF_LEFT = 0x1,
  BF_TOP = 0x2,
  BF_RIGHT = 0x4,
  BF_BOTTOM = 0x8,
  BF_RECT = 0xF,
  BF_MIDDLE = 0x800,
  BF_SOFT = 0x1000,
  BF_ADJUST = 0x2000,
};

// DrawText formats: the system's own. The looks' text boxes are the drawing layer's, breaking
// lines as GDI does (a word longer than the line only with DT_EDITCONTROL); they keep no
// prefixes.
using win32::DT_BOTTOM;
using win32::DT_CENTER;
using win32::DT_END_ELLIPSIS;
using win32::DT_LEFT;
using win32::DT_RIGHT;
using win32::DT_SINGLELINE;
using win32::DT_VCENTER;
using win32::DT_WORDBREAK;

// GradientFill modes.
enum : uLONG { GRADIENT_FILL_RECT_H = 0, GRADIENT_FILL_RECT_V = 1 };

// The device context of one native drawing bracket: made on a graphic context, whose state it
// saves and gives back when it goes.
class XWinNativeDC {
 public:
  explicit XWinNativeDC(VGraphicContext* context);
  ~XWinNativeDC();
  XWinNativeDC(const XWinNativeDC&) = delete;
  XWinNativeDC& operator=(const XWinNativeDC&) = delete;

  VGraphicContext* GetContext() const { return fContext; }

  bool DrawFrameControl(const XWinRect& rect, uLONG kind, uLONG state);
  // With BF_ADJUST the rectangle comes back inside the edge.
  bool DrawEdge(XWinRect& rect, uLONG edge, uLONG flags);
  void DrawFocusRect(const XWinRect& rect);
  void FillRect(const XWinRect& rect, const VColor& color);
  // With the brush of a system colour.
  void FillRectSys(const XWinRect& rect, sLONG sysColor);
  void FrameRect(const XWinRect& rect, const VColor& color);
  bool GradientFill(const XWinRect& rect, const VColor& from, const VColor& to, uLONG mode);
  // Answers the height of the text drawn.
  sLONG DrawText(const VString& text, const XWinRect& rect, uLONG format, const VColor& color);

  // The pixel work shared with the theme layer: a rectangle of pixels, one-pixel lines.
  void Pixels(sLONG left, sLONG top, sLONG right, sLONG bottom, const VColor& color);
  // The four sides of a one-pixel frame, top-left in one colour and bottom-right in another.
  void Bevel(const XWinRect& rect, const VColor& topLeft, const VColor& bottomRight);
  // A solid arrow of 'size' lines pointing up (0), down (1), left (2) or right (3), centred.
  void Arrow(const XWinRect& rect, sLONG direction, sLONG size, const VColor& color);
  // A check mark of seven columns whose top-left is at the point.
  void CheckMark(sLONG left, sLONG top, const VColor& color);

 private:
  void PushFace(const XWinRect& rect, bool pushed);
  VGraphicContext* fContext;
};

}  // namespace nexa
