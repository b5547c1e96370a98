#include "app/QzApplicationTexts.h"

#include <cstdlib>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "platform/tagwork/VLocalizationManager.h"

using namespace nexa;

namespace {

// Units of groups of this kind are texts by key (their resname).
constexpr const char* kKeyedGroup = "x-keys";

}  // namespace

bool LoadApplicationTexts(const std::string& resourcesFolder) {
  auto loader = VRefPtr<VLocalizationManager>::Adopt(new VLocalizationManager());
  if (loader->LoadDefaultLocalizationFolders(resourcesFolder) != VE_OK) return false;
  VQzLocalizationManager* texts = VQzLocalizationManager::GetApplicationManager();
  VRefPtr<VQzLocalizationManager> made;
  if (!texts) {
    made = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
    VQzLocalizationManager::SetApplicationManager(made.Get());
    texts = made.Get();
  }
  std::vector<VXLIFFGroup> groups;
  loader->GetGroupsByRestype("x-STR#", groups);
  for (const VXLIFFGroup& group : groups) {
    auto list = group.attributes.find("resname");
    if (list == group.attributes.end()) continue;
    sLONG listID = std::atoi(list->second.ToUTF8().c_str());
    for (const VXLIFFGroup::Unit& unit : group.units) {
      auto index = unit.attributes.find("resname");
      if (index != unit.attributes.end())
        texts->SetIndexedString(listID, std::atoi(index->second.ToUTF8().c_str()), unit.target);
    }
  }
  groups.clear();
  loader->GetGroupsByRestype(kKeyedGroup, groups);
  for (const VXLIFFGroup& group : groups)
    for (const VXLIFFGroup::Unit& unit : group.units)
      if (auto key = unit.attributes.find("resname"); key != unit.attributes.end()) texts->SetKeyedString(key->second, unit.target);
  return true;
}
