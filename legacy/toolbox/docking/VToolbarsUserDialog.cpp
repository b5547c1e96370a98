#include "legacy/toolbox/docking/VToolbarsUserDialog.h"

namespace oldbox {

bool VToolbarsUserDialog::Run(std::vector<bool>& shown, const std::vector<const VString*>& names) {
  (void)shown, (void)names;
  return false;
}

}  // namespace oldbox
