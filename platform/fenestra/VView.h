#pragma once
// A view: a frame that holds frames, drawn after it in their order (the last on top). A view
// may keep a back buffer (pictor's VBackBuffer): it then draws only its invalid parts into the
// buffer and copies the buffer to the window.
#include <vector>

#include "platform/fenestra/VFrame.h"
#include "platform/pictor/VColor.h"

namespace nexa {

class VBackBuffer;

class VView : public VFrame {
 public:
  VView();
  explicit VView(const VRect& bounds);

  // Retained while it is a child.
  void AddChild(VFrame* child);
  void RemoveChild(VFrame* child);
  sLONG CountChildren() const { return sLONG(fChildren.size()); }
  VFrame* GetChild(sLONG index) const;
  // The frame of that name in the view's tree (itself included); null when none.
  VFrame* FindFrameByName(const VString& name);

  void Draw(VGraphicContext* gc, const VRegion& windowRegion) override;
  VFrame* HitTest(const VPoint& parentPoint) override;

  void SetBackBuffer(bool use);
  bool HasBackBuffer() const;
  VBackBuffer* GetBackBuffer() const;
  // Forgets what the buffer holds (all of it is drawn again).
  void ClearBackBuffer();
  void BackBufferSetDirty(bool dirty);
  // Marks a part of the view (its coordinates) for drawing again in the buffer.
  void BackBufferInvalidate(const VRect& rect);

 protected:
  ~VView() override;
  // Its own drawing and its children's, the context's origin at the view's corner.
  void DrawContent(VGraphicContext* gc, const VRegion& viewRegion);

 private:
  std::vector<VRefPtr<VFrame>> fChildren;
  VRefPtr<VBackBuffer> fBackBuffer;
};

// The root view of a window's content; it fills the window.
class VContentView : public VView {
 public:
  VContentView();

  VWindow GetWindow() const;
  void SetBackgroundColor(const VColor& color);
  const VColor& GetBackgroundColor() const { return fBackground; }
  void DoDraw(VGraphicContext* gc, const VRect& updateRect) override;

 protected:
  ~VContentView() override;

 private:
  friend class VWindow;
  WindowID fWindow = 0;
  VColor fBackground;
};

}  // namespace nexa
