#include "resources/VStyleSheetManager_resource.h"

using namespace nexa;

VStyleSheetManager_resource::VStyleSheetManager_resource(CPseudoResManager* resources) : fResources(resources) {}

bool VStyleSheetManager_resource::Load() {
  Clear();
  return LoadFromResources();
}

bool VStyleSheetManager_resource::AddMissingStyleSheet(sLONG id) {
  VString name("Missing_");
  name.AppendLong(id);
  AddStyleSheet(VRefPtr<VStyleSheet>::Adopt(NewDefaultStyleSheet(id, name)).Get());
  return Save();
}
