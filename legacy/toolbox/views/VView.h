#pragma once
// A frame that owns frames: it draws its children after itself from the first to the last
// (later ones on top) and offers them clicks, wheel turns and hit tests from the last to the
// first; activation, idle time and the hidden and displayed flags go down the tree.
#include <vector>

#include "legacy/toolbox/views/VFrame.h"

namespace oldbox {

class VView : public VFrame {
 public:
  // Without a rectangle: at 0, 0 with the parent's size, added to its children.
  explicit VView(VView* parent);
  VView(VView* parent, sLONG x, sLONG y, sLONG width, sLONG height);
  ~VView() override;

  void UpdateGlobalPosition(bool parentIsScrolled) override;
  bool IsView() const override { return true; }
  VFrame* FindFrameAt(sLONG x, sLONG y) override;
  VFrame* FindDropTarget(VDragger& dragger, sLONG x, sLONG y) override;
  VFrame* FindClickTarget(sLONG x, sLONG y, bool clickableOnly) override;
  void Close() override;
  void ActivateAll(bool active) override;
  void Update(VPainter& painter) override;
  void IdleAll(bool mouseDown) override;
  bool DispatchClick(VClic& click) override;
  void DispatchWheel(VClic& click) override;
  void SetHidden(bool flag) override;
  void SetDisplayed(bool flag) override;

  // Nothing when the frame is already a child.
  virtual void AddChild(VFrame* frame);
  // Without deleting it.
  virtual void RemoveChild(VFrame* frame);

  sLONG CountChildren() const { return sLONG(fChildren.size()); }
  // 1-based; null outside.
  VFrame* GetChild(sLONG index) const;
  const std::vector<VFrame*>& GetChildren() const { return fChildren; }

 protected:
  // To the topmost visible child under the wheel, in its coordinates; whether there was one.
  bool DispatchWheelToChild(VClic& click);
  // Draws the visible children, each at its place and in the look its parent draws with.
  void UpdateChildren(VPainter& painter, sWORD look);
  // The children after the frame, visible, subtracted from the region (window coordinates).
  void SubtractChildrenAbove(const VFrame* frame, VRegion& region) const;
  friend class VFrame;

  std::vector<VFrame*> fChildren;
};

// Walks the frames of a view, with recursive set depth first (a view before its children).
class VFrameIterator : public VObject {
 public:
  VFrameIterator(VView* root, bool recursive) { Reset(root, recursive); }
  ~VFrameIterator() override;
  VFrameIterator(const VFrameIterator&) = delete;
  VFrameIterator& operator=(const VFrameIterator&) = delete;

  void Reset(VView* root, bool recursive);
  VFrame* Current();
  VFrame* First();
  VFrame* Next();
  VFrame* Last();
  VFrame* Previous();
  // Frames refused here are skipped by every step.
  virtual bool Accept(VFrame* frame) { (void)frame; return true; }

 private:
  VFrame* ChildAt(sLONG index) const;
  void DropSub();
  // A walk of the current frame's children when it is a view that has some.
  bool MakeSub();

  VView* fRoot = nullptr;
  bool fRecursive = false;
  bool fStarted = false;
  sLONG fIndex = 0;  // 1-based position of the current child, 0 past either end
  VFrame* fCurrent = nullptr;
  VFrameIterator* fSub = nullptr;
};

}  // namespace oldbox
