#pragma once
// Lets the user choose which tool bars of a dock view are shown: a dialog on the form
// "ToolbarsUser", whose plug-in area "vCheckList" is a check list of the bars' names.
#include <vector>

#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VString;

class VToolbarsUserDialog {
 public:
  // The flags are edited in place; true when the user confirmed. Without the host's
  // resource-built dialogs nothing is shown and the answer is false.
  static bool Run(std::vector<bool>& shown, const std::vector<const VString*>& names);
};

}  // namespace oldbox
