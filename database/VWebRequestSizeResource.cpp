#include "database/VWebRequestSizeResource.h"

#include <cstring>
#include <vector>

#include "database/VQzDatabase.h"
#include "resources/CPseudoResManager.h"

namespace {
constexpr nexa::OsType kRequestSizeResourceType = nexa::MakeOsType('r', 'm', 'a', 'x');
}

nexa::sLONG ReadRequestSizeResource(const VQzDatabase* database, nexa::sLONG id, nexa::sLONG defaultValue) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  std::vector<nexa::uBYTE> bytes;
  if (!resources || !resources->GetResource(kRequestSizeResourceType, id, bytes) || bytes.size() < sizeof(nexa::sLONG))
    return defaultValue;
  nexa::sLONG value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

bool WriteRequestSizeResource(VQzDatabase* database, nexa::sLONG id, nexa::sLONG value) {
  CPseudoResManager* resources = database ? database->GetPseudoResourceManager() : nullptr;
  return resources && resources->WriteResource(kRequestSizeResourceType, id, &value, sizeof value) == 0;
}
