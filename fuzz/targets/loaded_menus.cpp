// Menu bars as an open database loads them from its structure: the bar list, the bars and the
// shared menus of the structure's resources come from the input, then the database's menu list
// reads them as a writer does (a damaged bar list is reset) and every bar is made as a process
// shows it, its shared menus linked in.
//
// The input is a series of records: a kind byte (0 the bar list, 1 a bar, 2 a shared menu;
// anything else ends the series), the id as 16 bits, the length as 16 bits (both little-endian),
// then that many bytes. A bar is named after its id.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "database/OpenHostDatabase.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "fuzz/FuzzDatabase.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"

namespace {

namespace fs = std::filesystem;
using namespace nexa;

// Built and opened once: a structure of one table with a data file, as the program opens it.
VQzDatabase_application_impl* OpenedDatabase() {
  static VQzDatabase_application_impl* database = [] {
    UseFixedInternationalSettings();
    if (!LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources")) std::abort();
    InstallMenuServices();
    auto texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
    texts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources");
    VQzLocalizationManager::SetApplicationManager(texts.Get());
    VQzDatabase_application_impl* opened = QzFuzzOpenDatabase(
        "loaded-menus", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<base name=\"Menus\">\n"
                        "  <table name=\"T\"><field name=\"f\" type=\"8\"/></table>\n</base>\n");
    if (!opened->GetMenuList()) std::abort();
    return opened;
  }();
  return database;
}

CPseudoResContainer* Structure(VQzDatabase& database) {
  CPseudoResManager* resources = database.GetPseudoResourceManager();
  return resources ? resources->GetMainContainer() : nullptr;
}

// Every bar list, bar and shared menu removed: each input starts from a structure without them.
void RemoveMenuResources(CPseudoResContainer& container) {
  for (OsType type : {kResType_Libraries, kResType_MenuBar, kResType_SharedMenu})
    for (sLONG id : container.GetResourceIDs(type)) container.RemoveResource(type, id);
}

// Walks what a shown bar holds, as the menu bar reads it.
size_t Walk(VTreeMenu& menu, int depth) {
  size_t seen = 0;
  for (sLONG i = 1; i <= menu.GetItemCount() && seen < 100000; ++i) {
    VTreeMenuItem* item = menu.GetMenuItemAt(i);
    if (!item) __builtin_trap();
    seen += 1 + item->GetText().GetLength() + item->GetMethodName().GetLength();
    if (VTreeMenu* below = item->GetSubMenu(); below && depth < 64) seen += Walk(*below, depth + 1);
  }
  return seen;
}

}  // namespace

QZ_FUZZ_SETUP(loaded_menus) { OpenedDatabase(); }

QZ_FUZZ_TARGET(loaded_menus) {
  if (size > 256 * 1024) return 0;
  VQzDatabase_application_impl* database = OpenedDatabase();
  CPseudoResContainer* container = Structure(*database);
  if (!container) return 0;
  RemoveMenuResources(*container);
  size_t at = 0;
  for (int records = 0; records < 32 && at + 5 <= size; ++records) {
    const uint8_t kind = data[at];
    if (kind > 2) break;
    const sLONG id = sLONG(int16_t(uint16_t(data[at + 1] | data[at + 2] << 8)));
    const size_t length = std::min<size_t>(size_t(data[at + 3] | data[at + 4] << 8), size - at - 5);
    const uBYTE* bytes = data + at + 5;
    at += 5 + length;
    const OsType type = kind == 0 ? kResType_Libraries : kind == 1 ? kResType_MenuBar : kResType_SharedMenu;
    VString name;
    name.FromLong(id);
    container->WriteResource(type, id, bytes, length, kind == 1 ? &name : nullptr);
  }
  {
    // A list of its own on the database: the design list's numbers are shared with it.
    VMenuList menus(*database);
    menus.LoadMenuBars(false);
    for (sLONG n = 1; n <= menus.CountMenus(); ++n) {
      const VString reference = menus.GetMenuRefAt(n);
      if (reference.IsEmpty()) __builtin_trap();
      VRefPtr<VTreeMenu> bar = VRefPtr<VTreeMenu>::Adopt(menus.NewInstanceOfBar(reference));
      if (!bar) continue;
      Walk(*bar.Get(), 0);
      (void)menus.FindMenuRefByName(bar->GetDistantName());
    }
    std::vector<VTreeMenu*> shared;
    menus.ListSharedMenus(shared);
    for (VTreeMenu* menu : shared) Walk(*menu, 0);
    (void)menus.NextMenuBarNumber();
    (void)menus.NextSharedMenuId();
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
