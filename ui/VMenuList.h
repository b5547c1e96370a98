#pragma once
// The menu bars and shared menus of one database, as tree menus, indexed by number and by menu
// reference. They are stored in the structure's pseudo-resources: "LIBA" the list of bar ids, one
// "BAQZ" per bar (named with the bar's name) and one "MENQ" per shared menu, each the menu's bag
// in the bag stream form. A bar item opens a shared menu linked by its id ("DistantChildrenID")
// or carries its own submenu.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

// The resources a database's bars and shared menus are stored in.
constexpr nexa::OsType kResType_MenuBar = nexa::MakeOsType('B', 'A', 'Q', 'Z');
constexpr nexa::OsType kResType_SharedMenu = nexa::MakeOsType('M', 'E', 'N', 'Q');

class CPseudoResContainer;
class VIdMenuManger;
class VQzDatabase;
class VTreeMenu;
namespace nexa {
class VValueBag;
}

class VMenuList : public nexa::VObject {
 public:
  explicit VMenuList(VQzDatabase& database);
  ~VMenuList() override;
  VQzDatabase* GetDatabase() const { return fDatabase; }

  // Reads the bars and shared menus from the database's structure. Without the no-lock flag a
  // damaged bar list is reset first (every stored bar and shared menu goes); a read-only load
  // reads what it can. Missing or empty resources are skipped.
  bool LoadMenuBars(bool noLock = true);
  // The same from a given container (the structure builder's).
  void LoadFrom(const CPseudoResContainer& container);
  void Clear();

  bool AddMenuBarEntry(VTreeMenu* menu, nexa::sLONG id);
  bool AddSharedMenuEntry(VTreeMenu* menu);
  void RemoveMenuBarEntry(VTreeMenu* menu);
  void RemoveSharedMenuEntry(VTreeMenu* menu);
  // The bar id entered for the reference, 0 when none.
  nexa::sLONG FindEntry(const nexa::VString& reference) const;
  nexa::VString GetRefOfNumber(nexa::sLONG id) const;
  nexa::VString GetRefOfSharedId(nexa::sLONG id) const;

  // Bars whose reference still names a menu, in the order they were made.
  nexa::sLONG CountMenus() const;
  nexa::VString GetMenuRefAt(nexa::sLONG index) const;  // from 1; empty outside
  nexa::VString FindMenuRefById(nexa::sLONG barNumber) const;  // by "Qz_id": the first one
  nexa::VString FindMenuRefByName(const nexa::VString& name) const;
  nexa::sLONG CountSharedMenus() const;
  nexa::VString GetSharedMenuRefAt(nexa::sLONG index) const;
  // Each retained, in the order they were made.
  void ListMenuBars(std::vector<VTreeMenu*>& out) const;
  void ListSharedMenus(std::vector<VTreeMenu*>& out) const;

  // A bar or shared menu stored again or dropped, at once in the structure. Each stored resource
  // is replaced whole, never emptied first, so a crash leaves the old or the new list: a bar
  // leaves the bar list before its resource goes. A bar not yet in the list is added under its
  // resource id (a new unique one when it has none). False on a read-only list, an unknown
  // reference or a refused write; the list in memory then stays as it was.
  bool SaveMenuBar(VTreeMenu* menu);
  bool DeleteMenuBar(const nexa::VString& reference);
  bool SaveSharedMenu(VTreeMenu* menu);
  bool DeleteSharedMenu(const nexa::VString& reference);
  bool IsReadOnly() const { return fReadOnly; }

  // A structure without menu bars gets bar 1 with File (Quit), Edit (the editing actions) and
  // Mode (Design) menus, shared menus 32001 to 32003, in memory only. Whether it was added.
  bool AddDefaultMenuBar();
  // Whether the bars are only that default one.
  bool HasOnlyDefaultMenuBar() const { return fDefaultBar && CountMenus() == 1; }

  nexa::sLONG NextMenuBarNumber();
  nexa::sLONG NextSharedMenuId();

  // A bar as a process shows it: a deep copy whose items linked to a shared menu hold a copy of
  // it. A menu met again below itself is not opened again. Retained; null for an unknown reference.
  VTreeMenu* NewInstanceOfBar(const nexa::VString& reference) const;

  // Writes the menu as a new "BAQZ" (id 0: the menu's own resource id), named with its
  // "DistantName", and appends the id to the bar list. The id; 0 for a null menu or a refused write.
  static nexa::sLONG WriteMenuBar(CPseudoResContainer& container, const VTreeMenu* menu, nexa::sLONG id);
  static bool WriteSharedMenu(CPseudoResContainer& container, const VTreeMenu* menu);
  static bool IsMenuBarListDamaged(const CPseudoResContainer& container);
  // An empty bar list written back, every "BAQZ" and "MENQ" removed.
  static void ResetMenuResources(CPseudoResContainer& container);

 private:
  nexa::VString RefAt(const std::map<std::string, nexa::sLONG>& byRef, nexa::sLONG index) const;
  CPseudoResContainer* Container() const;

  VQzDatabase* fDatabase;  // not retained
  bool fReadOnly = true;
  bool fDefaultBar = false;
  std::map<nexa::sLONG, std::string> fBarRefsById, fSharedRefsById;
  std::map<std::string, nexa::sLONG> fBarIdsByRef, fSharedIdsByRef;
  std::set<VTreeMenu*> fKept;  // each retained
  VIdMenuManger* fIds;         // retained
};

// A value bag to and from the bytes of a resource (the bag's stream form). False when the bytes
// hold no bag.
std::vector<uint8_t> MenuBagToBytes(const nexa::VValueBag& bag);
bool MenuBagFromBytes(const std::vector<uint8_t>& bytes, nexa::VValueBag& bag);

// The database's use of menu lists (see VDatabaseServices).
void InstallMenuServices();
