#pragma once
// The view a picture field carries: the picture in one of its display formats, scroll bars
// when the format keeps the picture at its natural size from the top-left corner (4), the
// picture moved by the mouse when the format draws it at its stored position (3), and form
// points turned into picture coordinates.
//
// Display formats: 1 centred, 2 scaled to fit, 3 on background at the picture's end position,
// 4 natural size from the top-left corner and scrollable, 5 scaled proportionally, 6 scaled
// proportionally and centred, 7 repeated (8 and 9 are not offered to users).
#include "forms/objects/controls/VFormFrame_Base.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VPicture.h"

class VFormObject_Picture;
class VPictureViewer;

// The scale mode (PictureMosaic) that draws a display format.
nexa::sWORD PictureFormatToMosaic(nexa::sLONG format);

// What the viewer sends its area's owner: the picture moved (its end position changed), the
// field must be drawn again.
enum : nexa::sLONG { kPictureMovedMessage = 2000, kPictureRedrawMessage = 2001 };

class VPictureViewArea {
 public:
  explicit VPictureViewArea(VPictureViewer* viewer) : fViewer(viewer) {}

  void SetDisplayFormat(nexa::sLONG format, bool relayout);
  nexa::sLONG GetDisplayFormat() const { return fDisplayFormat; }
  void SetScrollBarModes(nexa::sLONG horizontal, nexa::sLONG vertical, bool relayout);
  void Relayout();
  // A copy of the picture (flipped across when mirrored); then the layout again.
  void SetPicture(const nexa::VPicture* picture, bool mirror);
  const nexa::VPicture& GetPicture() const { return fPicture; }
  void SetBackground(bool transparent, const nexa::VColor& color);
  // A point of the window turned into the picture's coordinates in place; offset: without
  // display data, the point relative to the rectangle's origin.
  bool MapPoint(nexa::VPoint& ioPoint, const nexa::VRect& rect, bool offset) const;
  // Moves the picture's end position and tells the owner (kPictureMovedMessage).
  void OffsetPicture(nexa::sLONG dx, nexa::sLONG dy);
  void DoDraw(nexa::VGraphicContext* context, bool printing);

  // The area's place in the window and its scrolling.
  const nexa::VRect& GetBounds() const { return fBounds; }
  void SetBounds(const nexa::VRect& bounds) { fBounds = bounds; }
  nexa::GReal GetVirtualX() const { return fVirtualX; }
  nexa::GReal GetVirtualY() const { return fVirtualY; }
  nexa::GReal GetVirtualWidth() const;
  nexa::GReal GetVirtualHeight() const;
  // Clamped to what the virtual size allows; true when it moved.
  bool SetVirtualPosTo(nexa::GReal x, nexa::GReal y);

  bool fDrawContent = true;  // while false the area draws nothing
  bool fDisabled = false;    // no focus rectangle

 private:
  VPictureViewer* fViewer;  // the parent, not owned
  nexa::VPicture fPicture;
  nexa::sLONG fDisplayFormat = 4;
  nexa::sLONG fHorizontalScrollBar = 2;  // 0 never, 1 always, 2 when needed
  nexa::sLONG fVerticalScrollBar = 2;
  bool fBackgroundTransparent = true;
  nexa::VColor fBackgroundColor{255, 255, 255};
  nexa::VRect fBounds;
  // The virtual size is the picture's in format 4, else bound to the area's size.
  bool fBindVirtualWidth = true, fBindVirtualHeight = true;
  nexa::GReal fVirtualWidth = 0, fVirtualHeight = 0;
  nexa::GReal fVirtualX = 0, fVirtualY = 0;
};

class VPictureViewer : public VHostedFrame {
 public:
  static constexpr nexa::GReal kScrollbarSize = 16;
  static constexpr nexa::GReal kLineStep = 16;

  explicit VPictureViewer(VFormObject_Picture* field);

  VPictureViewArea* GetArea() { return &fArea; }
  const VPictureViewArea* GetArea() const { return &fArea; }
  VFormObject_Picture* GetField() const { return fField; }

  void AllowHScroll(bool allow) { fHScrollVisible = allow; }
  void AllowVScroll(bool allow) { fVScrollVisible = allow; }
  bool IsHScrollBarVisible() const { return fHScrollVisible; }
  bool IsVScrollBarVisible() const { return fVScrollVisible; }
  // The area fills the viewer less the scroll bars shown.
  void AdjustChildren();

  // Scrolls by kind: 0 a pixel, 2 a line, 3 a page, 4 to the end; steps across and down.
  // True when the position moved.
  bool Scroll(nexa::sLONG kind, nexa::sLONG horizontal, nexa::sLONG vertical);
  // Sent by the area and by the scroll bars: a scroll (3 to 9), the picture moved (2000), the
  // field to draw again (2001).
  bool DoFrameMessage(nexa::sLONG message);
  // Whether the point lies on the area (not on a scroll bar nor outside).
  bool IsOnArea(const VFormPoint& point) const;

  // --- VHostedFrame ---
  void SetBounds(const nexa::VRect& bounds) override;
  const nexa::VRect& GetBounds() const override { return fBounds; }
  void Draw(nexa::VGraphicContext* context, bool printing) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void HandleMouseCaptureIdle(const VFormPoint& point) override;
  bool ScrollWheel(const VFormWheelEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;

 private:
  enum class Track { None, MovePicture, HorizontalThumb, VerticalThumb };
  nexa::VRect GetHBarRect() const;
  nexa::VRect GetVBarRect() const;
  void DrawScrollBar(nexa::VGraphicContext* context, const nexa::VRect& bar, bool horizontal) const;
  // The thumb of a bar: its place along the bar from the position and the virtual size.
  nexa::VRect GetThumbRect(const nexa::VRect& bar, bool horizontal) const;
  // A click on a bar: the arrows step a line, the areas beside the thumb a page, the thumb drags.
  void ClickScrollBar(const nexa::VRect& bar, bool horizontal, const VFormPoint& point);
  // Runs a scroll as a message of the bars: the owner hears of a moved picture.
  bool ScrollAsMessage(nexa::sLONG kind, nexa::sLONG horizontal, nexa::sLONG vertical);

  VFormObject_Picture* fField;  // not owned; null when the viewer serves no picture field
  VPictureViewArea fArea;
  nexa::VRect fBounds;
  bool fHScrollVisible = false, fVScrollVisible = false;
  Track fTrack = Track::None;
  VFormPoint fLastMouse;
  nexa::GReal fThumbGrab = 0;
};
