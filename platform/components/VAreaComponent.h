#pragma once
// Components of the group 'area': a component draws and drives rectangles of the program's
// windows (a form's component areas) through area instances it makes. The program finds a
// component by the four-character type its area name carries, asks it for an instance of a kind
// and places the instance's view where the area lies; the instance does the rest.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus_ipc/VComponentManager.h"
#include "platform/pictor/VRect.h"

namespace nexa {

class VFrame;
class VScrap;
class VStream;
class VUUID;

class CAreaInstance : public VRefCountable {
 public:
  // The state kept over a detachment; the host hands the streams in empty.
  virtual void RestoreState(VStream* /*stream*/) {}
  virtual void SaveState(VStream* /*stream*/) {}
  // Asked when the host updates the area: 0 asks the host to draw the area again.
  virtual sLONG8 UpdateContent() { return 1; }
  // The view was placed in a window, is about to leave it, has left it.
  virtual void AttachView() {}
  virtual void DetachView() {}
  virtual void CloseView() {}
  // The frame the instance draws and drives the area with (the instance owns it); null for none.
  virtual VFrame* GetView() = 0;
  virtual void GetEditState(bool& cut, bool& copy, bool& paste, bool& selectAll, bool& clear, bool& undo,
                            bool& redo) {
    cut = copy = paste = selectAll = clear = undo = redo = false;
  }
  virtual void Undo() {}
  virtual void Redo() {}
  virtual void Cut(VScrap* /*scrap*/) {}
  virtual void Copy(VScrap* /*scrap*/) {}
  virtual void Paste(VScrap* /*scrap*/) {}
  virtual void SelectAll() {}
  virtual void Clear() {}
  // The tip of a point of the area and the rectangle it covers, both in area coordinates; an
  // empty text for none.
  virtual void GetTip(const VPoint& /*point*/, VRect& /*outArea*/, VString& outText) { outText.Clear(); }
  // A command of the host's, its answer handed back unchanged.
  virtual sLONG8 DoCommand(sLONG /*code*/, sLONG8 /*first*/, sLONG8 /*second*/) { return 0; }

 protected:
  ~CAreaInstance() override = default;
};

class CAreaComponent : public CComponent {
 public:
  // Once right after the component is retained, once right before it is released.
  virtual void BeginUse() {}
  virtual void EndUse() {}
  // Kinds are numbered 1 to this bound minus 1.
  virtual sLONG CountAreaKinds() const = 0;
  virtual void GetAreaKindName(sLONG kind, VString& out) const = 0;
  // A new instance of the kind of that name (empty: the component's default), retained for the
  // caller; null when none can be made.
  virtual CAreaInstance* NewArea(const VString& kindName, const VUUID& identifier, const VUUID& database,
                                 sLONG options) = 0;
};

}  // namespace nexa
