#include "app/base/VQzMenuBar.h"

VQzMenuBar* VQzMenuBar::sInstalled = nullptr;
nexa::sLONG VQzMenuBar::sInstalledProcess = -1;

VQzMenuBar::~VQzMenuBar() {
  if (sInstalled == this) {
    sInstalled = nullptr;
    sInstalledProcess = -1;
  }
}

void VQzMenuBar::Install(nexa::sLONG processNumber) {
  sInstalledProcess = processNumber;
  sInstalled = this;
}

void RetainMenuBar(VQzMenuBar* bar) {
  if (bar) ++bar->fRefCount;
}

void ReleaseMenuBar(VQzMenuBar* bar) {
  if (bar && --bar->fRefCount == 0) delete bar;
}
