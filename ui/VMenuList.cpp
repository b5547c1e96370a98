#include "ui/VMenuList.h"

#include "database/VDatabaseServices.h"

void InstallMenuServices() {
  VDatabaseServices& s = GetDatabaseServices();
  s.newMenuList = [](VQzDatabase& database) {
    auto* list = new VMenuList(database);
    list->LoadMenuBars();
    return list;
  };
  s.deleteMenuList = [](VMenuList* list) { delete list; };
}
