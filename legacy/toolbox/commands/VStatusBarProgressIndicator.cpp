#include "legacy/toolbox/commands/VStatusBarProgressIndicator.h"

#include "legacy/toolbox/docking/VStatusBar.h"
#include "legacy/toolbox/system/VSystem.h"

namespace oldbox {

VStatusBarProgressIndicator::VStatusBarProgressIndicator(VStatusBar* bar, VResourceFile* file, sWORD listId,
                                                         sWORD index, sLONG total, uLONG delayTicks)
    : fFile(file), fListId(listId), fIndex(index), fTotal(total) {
  if (!bar || !bar->IsVisible()) return;
  fBar = bar;
  fShowTime = VSystem::GetTicks() + delayTicks;
}

VStatusBarProgressIndicator::~VStatusBarProgressIndicator() {
  if (fShown) fBar->HideProgress();
}

bool VStatusBarProgressIndicator::Progress(sLONG amount) {
  if (!fBar) return false;
  if (fShown) {
    fBar->AddProgress(amount);
    return false;
  }
  // Signed distance, so that a wrapped tick count still reads as passed.
  if (sLONG(VSystem::GetTicks() - fShowTime) >= 0) {
    fBar->ShowProgress(fFile, fListId, fIndex, fTotal);
    fBar->AddProgress(fAccumulated + amount);
    fShown = true;
    return false;
  }
  fAccumulated += amount;
  return false;
}

}  // namespace oldbox
