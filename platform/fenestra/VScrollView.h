#pragma once
// A scroll view: shows part of a larger frame (the scrolled frame, its bounds the whole size)
// with a vertical scroll bar. The wheel and the bar scroll it; a scroll moves the pixels still
// shown within the window and draws only the strip that comes into view.
#include "platform/fenestra/VScrollBar.h"
#include "platform/fenestra/VView.h"

namespace nexa {

// What scrolls by lines: how far a wheel step goes.
class IScrollable {
 public:
  virtual ~IScrollable() = default;
  virtual GReal GetLineHeight() const = 0;
};

class VScrollView : public VView, public IScrollable {
 public:
  explicit VScrollView(const VRect& bounds);

  // The frame shown (retained); its size is the size of the whole.
  void SetScrolledFrame(VFrame* frame);
  VFrame* GetScrolledFrame() const { return fScrolled.Get(); }
  VScrollBar* GetVerticalBar() const { return fBar.Get(); }
  // The visible part of the scrolled frame, in its coordinates.
  VRect GetVisibleRect() const;

  // 0 at the top; clamped to what there is.
  void ScrollTo(GReal y);
  GReal GetScrollPosition() const { return fScrollY; }
  // Call when the scrolled frame changed size.
  void UpdateScrollBar();

  GReal GetLineHeight() const override { return fLineHeight; }
  void SetLineHeight(GReal height) { fLineHeight = height; }
  // Lines a wheel step scrolls.
  static constexpr sLONG kLinesPerWheelStep = 3;

  bool DoMouseWheel(VMouseEvent* event) override;

 protected:
  ~VScrollView() override;

 private:
  VRefPtr<VView> fClip;
  VRefPtr<VFrame> fScrolled;
  VRefPtr<VScrollBar> fBar;
  GReal fScrollY = 0;
  GReal fLineHeight = 16;
  bool fSettingBar = false;
};

}  // namespace nexa
