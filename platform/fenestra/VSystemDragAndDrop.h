#pragma once
// A drag between the program's windows: its scrap (the data dragged), an image that follows
// the mouse, and the loop that runs it (DoDragDrop): the drop target under the mouse is found
// (a window's locator, else the frames under the point that are IDropable), told as the drag
// enters, passes and leaves it, and given the drop when the button is released over it.
// Escape cancels. While it runs, VDragAndDrop::GetScrap answers its scrap. Out of the program's
// windows its texts and files go to other programs' windows through the window server.
#include "platform/fenestra/IDropable.h"
#include "platform/fenestra/VFrame.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"

namespace nexa {

class VDrawSurface;

class VSystemDragAndDrop : public VRefCountable, public IEventDispatcher {
 public:
  explicit VSystemDragAndDrop(sLONG dragType = 0);

  sLONG GetDragType() const { return fType; }
  VScrap* GetScrap() const { return fScrap.Get(); }
  // The picture shown under the mouse, its hot spot at the mouse (retained; null: none).
  void SetDragImage(VDrawSurface* image, const VPoint& hotSpot);
  // Where the drag starts, global (the press that began it).
  void UpdateMousePosition(const VPoint& global) { fMouse = global; }
  const VPoint& GetMousePosition() const { return fMouse; }

  // Runs the drag from the press of the event (its button still down); the effects allowed.
  // Answers the effect of the drop, 0 when it was refused or cancelled.
  sLONG DoDragDrop(VMouseEvent* event, sLONG allowedEffects, IDragSource* source = nullptr);
  bool IsDragging() const { return fDragging; }
  // The target under the mouse now, null when none takes the drag.
  IDropable* GetCurrentTarget() const { return fAccepted ? fTarget : nullptr; }
  VWindow GetImageWindow() const { return fImageWindow; }

  // The target under a global point (a window's locator first, else the frames there).
  static IDropable* FindDropTarget(const VPoint& global, const VWindow& except);
  // Whether the mouse moved far enough from where it was pressed to start a drag.
  static bool IsDragGesture(const VPoint& pressed, const VPoint& now);
  static constexpr GReal kDragThreshold = 4;
  // Set while a press waits to become a drag or a click, so that input played by a script waits
  // for the release it already sent.
  static void SetDetectingGesture(bool detecting);
  static bool IsDetectingGesture();

  bool DispatchEvent(VEvent* event) override;

  // Another program's drag over the program's windows (the window server's outside drag events):
  // its texts and files fill the drag's scrap, the targets under it are told as for a drag of
  // ours, and the server gets the answers.
  static void HandleOutsideDrag(const WSEvent& event);
  // The outside drag under way, null when none.
  static VSystemDragAndDrop* GetOutsideDrag();

 protected:
  ~VSystemDragAndDrop() override;

 private:
  void MoveTo(VMouseEvent* event);
  void LeaveTarget(VMouseEvent* event);
  VMouseEvent* Relative(VMouseEvent* event, const VPoint& global) const;
  // Other programs' windows: the drag is offered to them once it leaves ours, and withdrawn
  // (drop false) or dropped there at its end.
  void FollowOutside();
  sLONG EndOutside(bool drop);

  sLONG fType;
  VRefPtr<VScrap> fScrap;
  VRefPtr<VDrawSurface> fImage;
  VPoint fHotSpot, fMouse;
  VWindow fImageWindow;
  bool fDragging = false, fDone = false;
  sLONG fAllowed = 0;
  sLONG fAnswer = 0;
  sLONG fResult = 0;
  IDropable* fTarget = nullptr;
  VRefPtr<VFrame> fTargetFrame;
  bool fAccepted = false;
  WindowID fFrom = 0;
  bool fOut = false;          // offered to other programs
  bool fOverOutside = false;  // over another program's window that takes drops
};

}  // namespace nexa
