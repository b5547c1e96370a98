#pragma once
// Lets the user choose which tool bars of a dock view are shown: a dialog on the form
// "ToolbarsUser", whose plug-in area "vCheckList" is a check list of the bars' names, each
// ticked while its bar is shown.
#include <vector>

#include "legacy/toolbox/engine/VDialQz.h"

namespace oldbox {

class VArrayBoolean;
class VArrayString;
class VString;

class VToolbarsUserDialog : public VDialQz {
 public:
  // The arrays stay the caller's and outlive the dialog; the check list ticks the flags in place.
  VToolbarsUserDialog(VArrayBoolean* flags, VArrayString* names);
  ~VToolbarsUserDialog() override;

  // The plug-in view of the area "vCheckList": a check list in a scroller with a vertical bar;
  // no view for an area of any other name.
  VView* CreateAreaView(const VString& area, void* hostEvent) override;
  // The form's plug-in area "vCheckList" is the dialog's: declared before the form opens.
  bool PrepareOpen() override;

  // The dialog run on the bars' shown flags (edited in place) and names: true when the user
  // confirmed.
  static bool Run(std::vector<bool>& shown, const std::vector<const VString*>& names);

 private:
  VArrayBoolean* fFlags;
  VArrayString* fNames;
};

}  // namespace oldbox
