#pragma once
#include "platform/fundus/Kernel.h"

// A process's menu bar. Headless, installing it only makes it the current bar.
class VQzMenuBar {
 public:
  VQzMenuBar() = default;  // a new empty bar, one reference
  VQzMenuBar(const VQzMenuBar&) = delete;
  VQzMenuBar& operator=(const VQzMenuBar&) = delete;

  bool IsInstalled() const { return sInstalled == this; }
  // Makes it the current menu bar, for that process (nothing when it already is).
  void Install(nexa::sLONG processNumber);
  static VQzMenuBar* GetInstalled() { return sInstalled; }
  static nexa::sLONG GetInstalledProcess() { return sInstalledProcess; }

 private:
  friend void RetainMenuBar(VQzMenuBar*);
  friend void ReleaseMenuBar(VQzMenuBar*);
  ~VQzMenuBar();
  nexa::sLONG fRefCount = 1;
  static VQzMenuBar* sInstalled;
  static nexa::sLONG sInstalledProcess;
};

void RetainMenuBar(VQzMenuBar* bar);   // null allowed
void ReleaseMenuBar(VQzMenuBar* bar);  // deletes the bar at 0; null allowed
