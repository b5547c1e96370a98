#pragma once
// The menu bars of a database, read from its structure when they are first needed. The menus
// themselves come with the menu subsystem; the list is made when the database opens.
#include "platform/fundus/VObject.h"

class VQzDatabase;

class VMenuList : public nexa::VObject {
 public:
  explicit VMenuList(VQzDatabase& database) : fDatabase(&database) {}
  VQzDatabase* GetDatabase() const { return fDatabase; }
  nexa::sLONG CountMenus() const { return 0; }
  // True: there are no stored menu bars to load yet.
  bool LoadMenuBars() { return true; }

 private:
  VQzDatabase* fDatabase;  // not retained
};

// The database's use of menu lists (see VDatabaseServices).
void InstallMenuServices();
