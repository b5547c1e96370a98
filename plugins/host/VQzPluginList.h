#pragma once
// The plug-ins of the open databases: one list that the host database, the internal dialog
// database and the components share. Plug-ins are found in the "Plugins" folders of the
// structure and of the program: a bundle folder whose name ends with ".bundle".
#include <string>
#include <vector>

#include "platform/fundus/VObject.h"

class VQzDatabase;

class VQzPluginList : public nexa::VRefCountable {
 public:
  struct Entry {
    std::string name;    // the bundle's name without ".bundle"
    std::string folder;  // the bundle folder
    bool loaded = false;
  };

  nexa::sLONG CountEntries() const { return nexa::sLONG(fEntries.size()); }
  const Entry* GetEntry(nexa::sLONG index) const;  // 1-based; null outside
  const Entry* FindByName(const std::string& name) const;
  bool IsLoaded() const { return fLoaded; }
  void SetLoaded() { fLoaded = true; }
  void Add(Entry entry) { fEntries.push_back(std::move(entry)); }

 private:
  std::vector<Entry> fEntries;
  bool fLoaded = false;
};

// Finds the plug-ins of the database's folders into the list, once each by name (the
// structure's first). Their code is not run yet: the entry protocol comes with the plug-in
// interface, and until then no plug-in counts as loaded. True.
bool LoadPlugins(VQzPluginList& list, VQzDatabase& database);
// Tells every loaded plug-in an event (-1 a database was opened, -2 it is unloaded).
void BroadcastToPlugins(nexa::sLONG event);
// The quit of the application: every plug-in, from the last to the first, is told that it is
// unloaded, then the host database releases the plug-in lists.
void UnloadPlugins();

// The database's use of plug-in lists (see VDatabaseServices).
void InstallPluginServices();
