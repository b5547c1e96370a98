#include "legacy/toolbox/docking/VToolbarsUserDialog.h"

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/views/VArrayView.h"
#include "legacy/toolbox/views/VViewScroller.h"

namespace oldbox {

VToolbarsUserDialog::VToolbarsUserDialog(VArrayBoolean* flags, VArrayString* names)
    : VDialQz(0, "ToolbarsUser"), fFlags(flags), fNames(names) {}

VToolbarsUserDialog::~VToolbarsUserDialog() = default;

VView* VToolbarsUserDialog::CreateAreaView(const VString& area, void* hostEvent) {
  VStr<40> wanted;
  wanted.SetCString("vCheckList", kCharSetAnsi);
  if (area.GetLength() != wanted.GetLength() || area.CompareTo(wanted, true) != 0) return nullptr;
  auto* plugIn = new VPlugIn(this, area, static_cast<VAreaRecord*>(hostEvent));
  auto* scroller = new VViewScroller(plugIn, true, false, false, false);
  plugIn->SetContentView(scroller);
  auto* list = new VCheckList(scroller, 0, 0);
  list->SetTwoColumns(fFlags, fNames);
  scroller->SetContentView(list, true);
  return plugIn;
}

bool VToolbarsUserDialog::PrepareOpen() {
  DeclareExternalArea("vCheckList");
  return true;
}

bool VToolbarsUserDialog::Run(std::vector<bool>& shown, const std::vector<const VString*>& names) {
  VArrayBoolean flags(sLONG(shown.size()));
  VArrayString texts;
  for (size_t i = 0; i < shown.size(); ++i) flags.FromBoolean(shown[i], sLONG(i + 1));
  for (const VString* name : names) texts.AppendString(*name, false);
  VToolbarsUserDialog dialog(&flags, &texts);
  if (!dialog.RunModal()) return false;
  for (size_t i = 0; i < shown.size(); ++i) shown[i] = flags.GetBoolean(sLONG(i + 1));
  return true;
}

}  // namespace oldbox
