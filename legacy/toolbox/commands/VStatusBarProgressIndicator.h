#pragma once
// Progress of a long operation shown in a status bar once a delay has passed: what came before
// is added to the first advance, so that the bar starts where the work is.
#include "legacy/toolbox/commands/VProgressCallBack.h"

namespace oldbox {

class VResourceFile;
class VStatusBar;

class VStatusBarProgressIndicator : public VProgressCallBack {
 public:
  // Inactive (every report ignored) when the bar is not visible.
  VStatusBarProgressIndicator(VStatusBar* bar, VResourceFile* file, sWORD listId, sWORD index, sLONG total,
                              uLONG delayTicks);
  // Ends the bar's indicator when it was shown.
  ~VStatusBarProgressIndicator() override;
  VStatusBarProgressIndicator(const VStatusBarProgressIndicator&) = delete;
  VStatusBarProgressIndicator& operator=(const VStatusBarProgressIndicator&) = delete;

  // Never asks to stop.
  bool Progress(sLONG amount) override;
  bool IsShown() const { return fShown; }

 private:
  VStatusBar* fBar = nullptr;
  VResourceFile* fFile;
  sWORD fListId;
  sWORD fIndex;
  sLONG fTotal;
  uLONG fShowTime = 0;
  sLONG fAccumulated = 0;
  bool fShown = false;
};

}  // namespace oldbox
