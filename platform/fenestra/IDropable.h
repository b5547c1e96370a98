#pragma once
// The drop side of drag and drop between the program's windows. A drop target (IDropable) is
// asked whether it takes a drag, told when the drag enters, passes over and leaves it, and
// given the drop; answers are drag effects. Frames that are drop targets are found under the
// mouse; a window may also register a locator that finds the target under a point itself.
#include "platform/fenestra/VEvent.h"

namespace nexa {

class IScrollable;
class VSystemDragAndDrop;
class VWindow;

// What a drop does; a target answers one of those the drag allows (0: refused).
enum : sLONG { kDragEffectNone = 0, kDragEffectCopy = 1, kDragEffectMove = 2, kDragEffectLink = 4 };

class IDropable {
 public:
  virtual ~IDropable() = default;
  bool CanAcceptDrag(VMouseEvent* event, VSystemDragAndDrop* drag) { return DoCanAcceptDrag(event, drag); }
  void DragEnter(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer) { DoDragEnter(event, drag, answer); }
  void DragOver(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer) { DoDragOver(event, drag, answer); }
  void DragLeave(VMouseEvent* event, VSystemDragAndDrop* drag) { DoDragLeave(event, drag); }
  void ReceiveDrag(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer) { DoReceiveDrag(event, drag, answer); }
  // A target that scrolls (the drag near its edge scrolls it); null when it does not.
  virtual IScrollable* GetScrollableInterface() { return nullptr; }

 protected:
  virtual bool DoCanAcceptDrag(VMouseEvent* event, VSystemDragAndDrop* drag);
  virtual void DoDragEnter(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer);
  virtual void DoDragOver(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer);
  virtual void DoDragLeave(VMouseEvent* event, VSystemDragAndDrop* drag);
  virtual void DoReceiveDrag(VMouseEvent* event, VSystemDragAndDrop* drag, sLONG& answer);
  // Draws the target as one (or not any more).
  virtual void DoShowDragTarget(bool /*show*/) {}
};

// The source of a drag hears how it ended.
class IDragSource {
 public:
  virtual ~IDragSource() = default;
  virtual void DoDragEnded(VSystemDragAndDrop* drag, sLONG effect) = 0;
};

// Finds the drop target under a global point of a window (a form finds its objects).
class IDropableLocator : public VRefCountable {
 public:
  virtual IDropable* LocateDropable(const VPoint& global) = 0;
  // The locator of a window (retained while registered; one a window, the last wins).
  static void Register(const VWindow& window, IDropableLocator* locator);
  static void Unregister(const VWindow& window);
  static IDropableLocator* GetLocator(const VWindow& window);
};

}  // namespace nexa
