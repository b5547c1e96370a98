#pragma once
// Shows the native menus of the legacy toolbox with the toolkit's menu tracker: a native menu
// becomes a toolkit menu item by item (texts, separators, sub-menus, checks, greyed items), and
// owner-drawn items are measured and drawn by the menu's owner on a device context of the
// pop-up's surface and told of the pointer at every idle round.
#include "platform/win32/Menus.h"

namespace oldbox {

class VToolkitMenuTracker : public win32::IMenuTracker {
 public:
  win32::UINT Track(win32::HMENU menu, win32::UINT flags, int x, int y, win32::IMenuOwner* owner) override;
  // Installed at toolbox start-up unless a tracker is there already (tests install their own).
  static void InstallUnlessSet();
  static void Uninstall();
};

}  // namespace oldbox
