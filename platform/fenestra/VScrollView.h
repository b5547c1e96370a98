#pragma once
// A scroll view: shows part of a larger frame (the scrolled frame, its bounds the whole size)
// with a vertical scroll bar, and a horizontal one when asked. The wheel and the bars scroll it
// (a sideways wheel, or the wheel with shift, goes across); a scroll moves the pixels still
// shown within the window and draws only the strips that come into view.
#include "platform/fenestra/VScrollBar.h"
#include "platform/fenestra/VView.h"

namespace nexa {

// What scrolls by lines: how far a wheel step goes.
class IScrollable {
 public:
  virtual ~IScrollable() = default;
  virtual GReal GetLineHeight() const = 0;
};

// Moves what a frame shows within the window's pixels as its content scrolls by dx, dy (positive:
// the content goes left and up) and marks only the strips uncovered for drawing. Call
// PrepareFrameScroll before the content moves, so that the pixels moved are up to date.
void PrepareFrameScroll(VFrame* area);
void ScrollFramePixels(VFrame* area, GReal dx, GReal dy);

class VScrollView : public VView, public IScrollable {
 public:
  explicit VScrollView(const VRect& bounds);
  VScrollView(const VRect& bounds, bool verticalBar, bool horizontalBar);

  // The frame shown (retained); its size is the size of the whole.
  void SetScrolledFrame(VFrame* frame);
  VFrame* GetScrolledFrame() const { return fScrolled.Get(); }
  VScrollBar* GetVerticalBar() const { return fBar.Get(); }
  VScrollBar* GetHorizontalBar() const { return fHBar.Get(); }  // null without one
  // The visible part of the scrolled frame, in its coordinates.
  VRect GetVisibleRect() const;

  // 0 at the top; clamped to what there is.
  void ScrollTo(GReal y);
  GReal GetScrollPosition() const { return fScrollY; }
  // 0 at the left; clamped to what there is.
  void ScrollTo(GReal x, GReal y);
  GReal GetHorizontalScrollPosition() const { return fScrollX; }
  // Call when the scrolled frame changed size.
  void UpdateScrollBar();

  GReal GetLineHeight() const override { return fLineHeight; }
  void SetLineHeight(GReal height) { fLineHeight = height; }
  // How far a sideways wheel step goes, divided by kLinesPerWheelStep.
  GReal GetColumnWidth() const { return fColumnWidth; }
  void SetColumnWidth(GReal width) { fColumnWidth = width; }
  // Lines a wheel step scrolls.
  static constexpr sLONG kLinesPerWheelStep = 3;

  bool DoMouseWheel(VMouseEvent* event) override;

 protected:
  ~VScrollView() override;

 private:
  VRefPtr<VView> fClip;
  VRefPtr<VFrame> fScrolled;
  VRefPtr<VScrollBar> fBar;
  VRefPtr<VScrollBar> fHBar;
  GReal fScrollX = 0, fScrollY = 0;
  GReal fLineHeight = 16;
  GReal fColumnWidth = 16;
  bool fSettingBar = false;
};

}  // namespace nexa
