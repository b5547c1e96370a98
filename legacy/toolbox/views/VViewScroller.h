#pragma once
// The view that puts toolbox-drawn scroll bars around one scrolled view: it lays them out,
// keeps them equal to what the content reports and carries out every scroll request (bars,
// wheel, keys, a dragger's automatic scrolling), redrawing at once or through invalidation.
#include "legacy/toolbox/views/VView.h"

namespace oldbox {

class VScrolledView;
class VScrollBar;

class VViewScroller : public VView {
 public:
  VViewScroller(VView* parent, bool verticalBar, bool horizontalBar, bool smallBars, bool verticalBarOnLeft);

  void SetSize(sLONG width, sLONG height, sLONG mode) override;
  void Draw(VPainter& painter) override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  void Close() override;
  VPainter* GetPainter() override;
  void ReleasePainter() override;

  virtual void ShowHorizontalBar(bool show, bool layout);
  virtual void ShowVerticalBar(bool show, bool layout);
  virtual void SetHorizontalBarActive(bool active, sLONG mode);
  virtual void SetVerticalBarActive(bool active, sLONG mode);
  virtual void ScrollBy(sLONG dx, sLONG dy, sLONG mode);
  VScrolledView* GetContentView() const { return fContentView; }
  virtual void Layout(sLONG mode);
  virtual void ScrollContentWithPainter(VPainter& painter, sLONG dx, sLONG dy);
  virtual void MoveContentBy(sLONG dx, sLONG dy);

  void SetContentView(VScrolledView* view, bool layout);
  VScrollBar* GetHorizontalBar() const { return fHorizontalBar; }
  VScrollBar* GetVerticalBar() const { return fVerticalBar; }
  bool HasVisibleHorizontalBar() const;
  // A frame of the scroller (a bar while it tracks) drawn at once.
  void RedrawChildNow(VFrame* frame);
  void ScrollAndRedrawMarked(sLONG dx, sLONG dy);
  void ScrollAndRedrawAll(sLONG dx, sLONG dy);
  // The bar shows the content's scroll state: inactive and empty without room to scroll.
  static void FeedScrollBar(VScrollBar* bar, sLONG position, sLONG maximum, sLONG page, sLONG mode);

  bool GetDeferDrawing() const { return fDeferDrawing; }
  void SetDeferDrawing(bool flag) { fDeferDrawing = flag; }
  void SetBlitScrolling(bool flag) { fBlitScrolling = flag; }
  void SetScrollMode(sLONG mode) { fScrollMode = mode; }
  bool IsLiveScrolling() const { return fLivePainter != nullptr; }

 protected:
  // The window is resizable and the scroller's bottom-right corner lies within 2 pixels of its.
  bool TouchesSizeBox();
  VPainter* FreshPainter(bool& fresh);
  void DoneWithPainter(VPainter* painter, bool fresh);

  VScrolledView* fContentView = nullptr;
  VScrollBar* fHorizontalBar = nullptr;
  VScrollBar* fVerticalBar = nullptr;
  VPainter* fLivePainter = nullptr;
  bool fAtGrowBox = false;
  bool fBlitScrolling = false;
  bool fSmallBars = false;
  sLONG fScrollMode = 2;
  bool fVerticalBarOnLeft = false;
  bool fDeferDrawing = true;
};

}  // namespace oldbox
