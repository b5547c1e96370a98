#pragma once
// The small window a floating tool bar shows a copy of itself in, in its dock view's floater
// task. What the copy reports reaches the bar itself: at once when the bar's process runs,
// else as the bar's pending message, answered at the bar's idle time. Closing the window (or
// the bar's own "dock" and "hide" choices) puts the bar back where it was docked.
#include "legacy/toolbox/views/VWindow.h"

namespace oldbox {

class VToolBar;

class VToolBarWindow : public VWindow {
 public:
  explicit VToolBarWindow(VToolBar* bar);
  ~VToolBarWindow() override;

  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  bool DispatchClick(VClic& click) override;
  VToolBar* GetToolBar() const { return fToolBar; }
  // The messages a floating window hands across tasks.
  static bool IsForwarded(sLONG message);

 private:
  VToolBar* fToolBar;
};

}  // namespace oldbox
