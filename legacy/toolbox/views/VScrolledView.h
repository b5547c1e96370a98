#pragma once
// A view whose content is larger than its frame: the scroll origin is the content point at the
// frame's top-left corner (content = frame coordinates + origin). It tells its parent, the view
// scroller, when its content size changes and when a key asks to scroll; it never redraws by
// itself after a scroll.
#include "legacy/toolbox/views/VView.h"

namespace oldbox {

class VScrolledView : public VView {
 public:
  explicit VScrolledView(VView* parent);
  VScrolledView(VView* parent, sLONG x, sLONG y, sLONG width, sLONG height);

  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Invalidate(sLONG mode) override;
  // Content coordinates.
  void InvalidateRect(sLONG x, sLONG y, sLONG width, sLONG height, sLONG mode) override;
  void MouseOver(VClic& click, bool entered) override;
  VFrame* FindFrameAt(sLONG x, sLONG y) override;
  VFrame* FindDropTarget(VDragger& dragger, sLONG x, sLONG y) override;
  VFrame* FindClickTarget(sLONG x, sLONG y, bool clickableOnly) override;
  void Update(VPainter& painter) override;
  bool DispatchClick(VClic& click) override;
  void DispatchWheel(VClic& click) override;
  void DispatchStillDown(VClic& click) override;
  VPainter* GetPainter() override;
  void ScrollContents(sLONG dx, sLONG dy, VRegion& uncovered) override;
  void GetMousePosition(sLONG& x, sLONG& y) const override;
  bool IsScrolled() const override { return true; }
  VFrame* Clone(VView* parent, VPainter* measuring) override;
  void CopyFrom(VView* parent, VFrame* source, VPainter* measuring) override;
  void GetScrollPosition(sLONG& x, sLONG& y) const override {
    x = fOriginX;
    y = fOriginY;
  }

  virtual bool HandleScrollKey(VKeySwitch& key);
  virtual sLONG GetVerticalLineStep(bool backward) { (void)backward; return 20; }
  virtual sLONG GetHorizontalLineStep(bool backward) { (void)backward; return 20; }
  virtual sLONG GetHorizontalPageStep(bool backward) { (void)backward; return fWidth - 10; }
  virtual sLONG GetVerticalPageStep(bool backward) { (void)backward; return fHeight - 10; }
  virtual void ScrollToX(sLONG x, bool notify, sLONG data) { ScrollTo(x, fOriginY, notify, data); }
  virtual void ScrollToY(sLONG y, bool notify, sLONG data) { ScrollTo(fOriginX, y, notify, data); }
  virtual void ScrollTo(sLONG x, sLONG y, bool notify, sLONG data);
  virtual void SetWidthFollowsFrame(bool flag, sLONG data);
  virtual void SetHeightFollowsFrame(bool flag, sLONG data);
  virtual void SetContentHeight(sLONG height, bool notify, sLONG data);
  virtual void SetContentWidth(sLONG width, bool notify, sLONG data);
  // -1 on an axis: that axis follows the frame (with notify the flag is set from it).
  virtual void SetContentSize(sLONG width, sLONG height, bool notify, sLONG data);
  virtual sLONG AdjustVerticalDelta(sLONG dy) { return dy; }
  virtual sLONG AdjustHorizontalDelta(sLONG dx) { return dx; }
  virtual void ScrollContentsBy(VPainter& painter, sLONG dx, sLONG dy);
  virtual void OffsetOriginBy(sLONG dx, sLONG dy);
  virtual void GetHorizontalScrollInfo(sLONG& position, sLONG& maximum, sLONG& page);
  virtual void GetVerticalScrollInfo(sLONG& position, sLONG& maximum, sLONG& page);
  virtual sLONG ConstrainHorizontalDelta(sLONG dx);
  virtual sLONG ConstrainVerticalDelta(sLONG dy);
  virtual void OriginChanged() {}

  void SetMinimumOriginX(sLONG x);
  void SetMinimumOriginY(sLONG y);
  // Moves the origin only: no window positions, no parent told.
  void OffsetOrigin(sLONG dx, sLONG dy);
  // Sets the origin directly (painters' tests and owners that place content by hand).
  void SetScrollPosition(sLONG x, sLONG y) {
    fOriginX = x;
    fOriginY = y;
  }
  sLONG GetContentWidth() const { return fContentWidth; }
  sLONG GetContentHeight() const { return fContentHeight; }
  bool GetWidthFollowsFrame() const { return fWidthFollowsFrame; }
  bool GetHeightFollowsFrame() const { return fHeightFollowsFrame; }

 protected:
  // The parent's layout with the data, when the parent is a view scroller.
  void LayoutParent(sLONG data);
  sLONG Constrain(sLONG d, sLONG origin, sLONG size, sLONG content, sLONG minimum, bool vertical);

  bool fWidthFollowsFrame = false;
  bool fHeightFollowsFrame = false;
  sLONG fOriginX = 0, fOriginY = 0;
  sLONG fMinimumOriginX = 0, fMinimumOriginY = 0;
  sLONG fContentWidth = 0, fContentHeight = 0;
};

}  // namespace oldbox
