#pragma once
// The toolbox's own scroll bar, a plain frame in a view scroller: it draws its parts through
// its look, answers which part lies under a point and tracks the mouse while the button is
// held, turning arrows, page areas and the thumb into scroll requests to its scroller. It never
// moves its own value in answer to the mouse: the scroller sets it to what really scrolled.
//
// Parts: 0 none, 1 backward arrow, 2 forward arrow, 3 backward page, 4 forward page, 5 thumb,
// 6 the frame, 7 the whole bar drawn by a themed look.
#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

class VViewScroller;

class VScrollBar : public VFrame {
 public:
  VScrollBar(VViewScroller* parent, bool horizontal, bool small);

  // The thickness is the look's, whatever is asked.
  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  void Activate(bool active) override;
  void SetLookKind(sWORD kind) override;

  virtual void SetActive(bool active, sLONG mode);

  void SetValue(sLONG value, sLONG mode);
  void SetMaximum(sLONG maximum, sLONG mode);
  void SetPageSize(sLONG page, sLONG mode);
  void SetDisabled(bool flag);
  void GetThumbRect(sWORD& left, sWORD& top, sWORD& right, sWORD& bottom) const;
  sLONG HitTest(sLONG x, sLONG y) const;
  void DrawPart(VPainter& painter, sLONG part);

  sLONG GetValue() const { return fValue; }
  sLONG GetMaximum() const { return fMaximum; }
  sLONG GetPageSize() const { return fPageSize; }
  sLONG GetThumbLength() const { return fThumbLength; }
  sLONG GetThumbTravel() const { return fThumbTravel; }
  bool IsBarActive() const { return fActive; }
  bool IsHorizontal() const { return fHorizontal; }
  sLONG GetPressedPart() const { return fPressedPart; }

 protected:
  sLONG Length() const { return fHorizontal ? fWidth : fHeight; }
  sLONG Thickness() const { return fHorizontal ? fHeight : fWidth; }
  void ComputeGeometry();
  // The part redrawn at once through the scroller.
  void RedrawNow();
  // The step the content view gives for a part (1 to 4).
  sLONG StepFor(sLONG part);

  sLONG fMaximum = 0;
  sLONG fValue = 0;
  sLONG fPageSize = 0;
  sLONG fThumbLength = 0;
  sLONG fThumbTravel = 0;
  sLONG fPressedPart = 0;
  bool fHorizontal = false;
  bool fWindowActive = true;
  bool fActive = false;
  bool fDisabled = false;
  bool fArrowsTogether = false;
  bool fSmall = false;
};

}  // namespace oldbox
