#pragma once
// The process-wide tool tip: controls ask it to show a tip for a frame, which the engine shows
// through its host (-305) or, in the program itself, as the toolkit's tool tip; the event loop
// marks user actions on it.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VFrame;
class VString;

class VTip : public VObject {
 public:
  // The point is in the frame's coordinates; null shows the tip at the frame.
  void Show(const VString& text, VFrame* frame, const sLONG* pointX, const sLONG* pointY);
  void SetUserActed(bool flag) { fUserActed = flag; }
  bool HasUserActed() const { return fUserActed; }

  static VTip* GetProcessTip();
  static void SetProcessTip(VTip* tip);

 private:
  bool fUserActed = false;
};

}  // namespace oldbox
