#pragma once
// Controls that carry a view of their own and hand it the drawing, the mouse, the wheel, the
// keys and the focus: the picture field's viewer, the chooser's cell view. The host never makes
// the view: its subclass builds it and hands it over (SetFrame), and the host owns it from then.
#include "forms/objects/controls/VFormObject_Control.h"

// The view a frame host carries. Points are in window coordinates, as the form gives them.
class VHostedFrame {
 public:
  virtual ~VHostedFrame() = default;
  virtual void SetBounds(const nexa::VRect& bounds) = 0;
  virtual const nexa::VRect& GetBounds() const = 0;
  virtual void Draw(nexa::VGraphicContext* context, bool printing) = 0;
  virtual void MouseDown(const VFormMouseEvent& event) = 0;
  virtual void MouseUp(const VFormMouseEvent&) {}
  // True once after a MouseDown during which the press was already released (a wait for a drag
  // that turned out to be a click took the release): the press ends there.
  virtual bool TakePressReleased() { return false; }
  virtual void MouseMoved(const VFormPoint&) {}
  // The mouse while the view holds the capture (a press being dragged).
  virtual void HandleMouseCaptureIdle(const VFormPoint&) {}
  virtual bool ScrollWheel(const VFormWheelEvent&) { return false; }
  virtual bool KeyDown(const VFormKeyEvent&) { return false; }
  virtual bool HitTest(const VFormPoint& point) const;
  virtual void SwitchFocus(bool focused) { fFocused = focused; }
  bool HasFocus() const { return fFocused; }

 private:
  bool fFocused = false;
};

class VFormFrame_Base : public VFormObject_Control {
 public:
  VFormFrame_Base(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormFrame_Base() override;

  // Owned from now on; a frame set before is not deleted (the subclass clears it first).
  void SetFrame(VHostedFrame* frame) { fFrame = frame; }
  VHostedFrame* GetFrame() const { return fFrame; }

  // Scroll bar settings: 0 never, 1 always, 2 when needed (the subclass gives them meaning).
  virtual void SetScrollBars(nexa::sLONG horizontal, nexa::sLONG vertical, nexa::sLONG mode);
  void GetScrollBarModes(nexa::sLONG* outHorizontal, nexa::sLONG* outVertical) const;
  virtual void GetScrollBars(bool* outHorizontal, bool* outVertical) const;
  void SetDrawBorder(bool flag) { fDrawBorder = flag; }
  bool GetDrawBorder() const { return fDrawBorder; }

  // --- VFormObject ---
  nexa::sLONG GetVScrollBarWidth() const override { return 0; }
  nexa::sLONG GetHScrollBarHeight() const override { return 0; }
  void Draw(nexa::VGraphicContext* context, nexa::sLONG mode) override;
  bool DrawForPrint(nexa::VGraphicContext* context) override;
  void DrawFocus(nexa::VGraphicContext* context) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void MouseEnter(const VFormPoint& point) override;
  void MouseLeave(const VFormPoint& point) override;
  void MouseMove(const VFormPoint& point) override;
  void MouseMoveUnheard(const VFormPoint& point) override;
  void TrackMouse(const VFormPoint& point) override;
  bool MouseWheel(const VFormWheelEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool LostFocus(bool raiseEvent) override;
  void Attach(nexa::sLONG) override {}
  void BoundsChanged(const nexa::VRect& before, const nexa::VRect& after) override;
  bool HitTest(const VFormPoint& point, nexa::sLONG mode) const override;

 protected:
  // The state a duplicate takes: the control's, both scroll bar settings and the border flag;
  // never the frame, which the duplicate builds when it is attached.
  void CopyFrameHostState(const VFormFrame_Base& other);
  // The frame's border and focus ring as the painters draw them; kind is the painter's kind.
  void DrawFrameFocus(nexa::VGraphicContext* context, nexa::sLONG kind);

 private:
  nexa::sLONG fHorizontalScrollBar = 0;
  nexa::sLONG fVerticalScrollBar = 0;
  bool fDrawBorder = true;
  VHostedFrame* fFrame = nullptr;  // owned
};
