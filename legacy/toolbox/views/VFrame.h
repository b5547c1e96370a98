#pragma once
// The legacy views' base: a frame placed in its parent view, with its position in the window's
// coordinates, its size and its look; a scrolled view adds a scroll position that applies to its
// contents.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VView;

class VFrame : public VObject {
 public:
  VFrame() = default;
  // Under the parent (null: a window's top frame), at (x, y) in it.
  VFrame(VView* parent, sLONG x, sLONG y, sLONG width, sLONG height);
  VFrame(const VFrame&) = delete;
  VFrame& operator=(const VFrame&) = delete;

  virtual void SetPosition(sLONG x, sLONG y, bool redraw);
  virtual void SetSize(sLONG width, sLONG height, bool redraw);
  // The position in window coordinates, from the parent's.
  virtual void UpdateGlobalPosition(bool flag);
  void GetWindowPosition(sLONG& x, sLONG& y) const {
    x = fWindowX;
    y = fWindowY;
  }
  sLONG GetX() const { return fX; }
  sLONG GetY() const { return fY; }
  sLONG GetWidth() const { return fWidth; }
  sLONG GetHeight() const { return fHeight; }
  VView* GetParent() const { return fParent; }

  // -2 or lower: the enclosing frame's look.
  sWORD GetLookKind() const { return fLookKind; }
  void SetLookKind(sWORD kind) { fLookKind = kind; }

  virtual bool IsScrolledView() const { return false; }
  // (0, 0) but for a scrolled view.
  virtual void GetScrollPosition(sLONG& x, sLONG& y) const {
    x = 0;
    y = 0;
  }

 protected:
  VView* fParent = nullptr;
  sLONG fX = 0, fY = 0, fWidth = 0, fHeight = 0;
  sLONG fWindowX = 0, fWindowY = 0;
  sWORD fLookKind = -2;
};

class VView : public VFrame {
 public:
  using VFrame::VFrame;
};

class VScrolledView : public VView {
 public:
  using VView::VView;
  bool IsScrolledView() const override { return true; }
  void GetScrollPosition(sLONG& x, sLONG& y) const override {
    x = fScrollX;
    y = fScrollY;
  }
  void SetScrollPosition(sLONG x, sLONG y) {
    fScrollX = x;
    fScrollY = y;
  }

 protected:
  sLONG fScrollX = 0, fScrollY = 0;
};

}  // namespace oldbox
