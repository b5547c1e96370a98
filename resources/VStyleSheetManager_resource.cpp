#include "resources/VStyleSheetManager_resource.h"

#include "resources/QzResourceTypes.h"

namespace {
constexpr nexa::OsType kStyleSheetList = nexa::MakeOsType('S', 't', 'l', 'x');
}

VStyleSheetManager_resource::VStyleSheetManager_resource(CPseudoResManager* resources) : fResources(resources) {}

bool VStyleSheetManager_resource::Load() {
  if (!fResources) return true;
  nexa::sWORD err = 0;
  fResources->GetResource(kStyleSheetList, 0, fList, &err);
  return err == 0 || err == kResErr_NotFound;
}
