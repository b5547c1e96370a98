#pragma once
// Shows files and folders in the desktop's file manager. The file managers of this system open
// folders rather than select items, so revealing an item opens the folder that holds it.
#include <string>
#include <vector>

#include "platform/fundus/VFilePath.h"

namespace nexa {

class VFileBrowser {
 public:
  // Opens the folder that holds the item; false when no file manager can be reached (without a
  // display, or when it cannot be started).
  static bool RevealInFinder(const VFilePath& item);
  // Opens the folder itself.
  static bool OpenFolder(const VFilePath& folder);

  // Starts the program with its arguments (the first is its name) and does not wait for it;
  // tests put their own in place. Returns the previous one.
  using Launcher = bool (*)(const std::vector<std::string>& arguments);
  static Launcher SetLauncher(Launcher launcher);
};

}  // namespace nexa
