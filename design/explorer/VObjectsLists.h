#pragma once
// The ready-made hierarchical lists the design tools show (tables and fields, forms, methods,
// the language's constants and commands, plug-ins...), one store per host database. Each list is
// built the first time somebody asks for it and then kept: the structure lists follow changes
// item by item, so that an item still standing for its object keeps its identity (and with it
// its selection and expansion in every view); the others are rebuilt whole.
//
// Items carry "X" (the object's number within its kind: field number, form key, method id,
// command number...) and "Xl" (a component's index, else 0) in their property bags, and the
// object they stand for as user data (a table proxy, a constant record), so callers find the
// design object again.
#include <functional>
#include <map>

#include "lists/VTree.h"
#include "platform/fundus/VObject.h"
#include "platform/pictor/VPicture.h"

class VDBQzTableProxy;
class VFormList;
class VQzDatabase;

enum ObjectsListKind : nexa::sLONG {
  kObjectsListNoRebuild = 0,
  kObjectsListTablesAndFields = 1,
  kObjectsListTableForms = 2,
  kObjectsListProjectMethods = 3,
  kObjectsListChoiceLists = 4,
  kObjectsListMenus = 5,
  kObjectsListPictures = 6,
  kObjectsListTableFormMethods = 7,
  kObjectsListMacros = 8,
  kObjectsListFolders = 9,
  kObjectsListProjectForms = 10,
  kObjectsListComponentMethods = 11,
  kObjectsListTables = 12,
  kObjectsListSQLNames1 = 13,
  kObjectsListSQLNames2 = 14,
  kObjectsListRESTMethods = 15,
};

struct ObjectsListHolder {
  nexa::VRefPtr<VTree> list;
  nexa::sLONG kind = kObjectsListNoRebuild;
  nexa::sLONG useCount = 0;       // 0: never built
  nexa::sLONG lastReference = 0;  // the reference of the last item made for the list
  nexa::sLONG generation = 0;     // counts the rebuilds and whole synchronisations
};

// Icons of the lists' items ('cicn' numbers).
enum : nexa::sLONG {
  kObjectsTableIcon = 600,
  kObjectsFormIcon = 601,
  kObjectsTableFormMethodsIcon = 621,
  kObjectsSubtableIcon = 157,
  kObjectsConstantThemeIcon = 664,
  kObjectsCommandThemeIcon = 608,
  kObjectsCommandIcon = 604,
  kObjectsPluginIcon = 2131,
  kObjectsPluginThemeIcon = 610,
  kObjectsPluginCommandIcon = 609,
  kObjectsChoiceListIcon = 924,
  kObjectsComponentIcon = 606,
  kObjectsPictureIcon = 925,
  kObjectsMenuBarIcon = 923,
  kObjectsSQLNameIcon = 604,
};

class VObjectsLists : public nexa::VObject {
 public:
  // The store of the host database, made on first use with create.
  static VObjectsLists* Get(VQzDatabase* database, bool create);
  // The database closes: its lists go.
  static void Forget(VQzDatabase* database);

  explicit VObjectsLists(VQzDatabase* database);
  ~VObjectsLists() override;

  // Each getter builds its list when nobody asked for it before, then counts a use. The list
  // stays the store's (not retained for the caller).
  VTree* GetTablesList();
  VTree* GetTablesAndFieldsList();
  VTree* GetTableFormsList();
  VTree* GetTableFormMethodsList();
  VTree* GetProjectFormsList();
  VTree* GetProjectMethodsList();
  VTree* GetComponentMethodsList();
  VTree* GetRESTMethodsList();
  VTree* GetChoiceListsList();
  VTree* GetMenusList();
  VTree* GetPicturesList();
  VTree* GetConstantsList();
  VTree* GetCommandsByThemeList();
  VTree* GetCommandsList();
  VTree* GetPluginsList();
  VTree* GetMacrosList();
  VTree* GetFoldersList();
  // The two name lists of the application's SQL component ('SQLS'): its keywords and its
  // functions; empty without the component.
  VTree* GetSQLNameList1();
  VTree* GetSQLNameList2();

  // The holder of a kind (for the kind 0 lists, the first of them: the constants').
  const ObjectsListHolder& GetHolder(nexa::sLONG kind) const;
  bool IsTableFormsListInUse() const { return GetHolder(kObjectsListTableForms).useCount > 0; }
  bool IsProjectMethodsListInUse() const { return GetHolder(kObjectsListProjectMethods).useCount > 0; }
  bool IsTableFormMethodsListInUse() const { return GetHolder(kObjectsListTableFormMethods).useCount > 0; }
  bool IsChoiceListsListInUse() const { return GetHolder(kObjectsListChoiceLists).useCount > 0; }

  // The field sub-list of a table of the tables-and-fields list; null for a number outside the
  // tables seen so far (so always before that list was first built).
  VTree* GetFieldsListOfTable(nexa::sWORD table);
  // The themes sub-list of plug-in N (builds the plug-ins list); null when none.
  VTree* GetPluginThemesList(nexa::sWORD plugin);
  // The "X" of the plug-in of that name in the plug-ins list as it stands (no build); 0 when none.
  nexa::sWORD FindPluginNumber(const nexa::VString& name) const;
  // A copy of the icon of a field type (a language value type code); null when none.
  nexa::VPicture* NewFieldTypeIcon(nexa::sLONG fieldType) const;

  // Empties a list somebody asked for and fills it again; a list never built stays so.
  void RebuildList(ObjectsListHolder& holder);
  void RebuildChoiceListsList() { RebuildList(Holder(kObjectsListChoiceLists)); }
  void RebuildPicturesList() { RebuildList(Holder(kObjectsListPictures)); }
  void RebuildMenusList() { RebuildList(Holder(kObjectsListMenus)); }

  // The structure lists follow a change of the structure (of one table, or of any): nothing when
  // the structure's stamp did not move since the last call. False then.
  bool RefreshStructureLists(VDBQzTableProxy* table);
  // The same whatever the stamp, every table item filled again (a name typed over an item and
  // refused shows the object's own again); the stamp is remembered.
  void SyncStructureLists(VDBQzTableProxy* table, bool forced);
  // Project forms, project methods and REST methods followed whole.
  void SyncProjectLists();
  // A form of a table (none: a project form) was made, renamed or deleted.
  void RefreshFormInLists(VDBQzTableProxy* table, nexa::sLONG key);
  // A project method was made, renamed, trashed or deleted (0: any).
  void RefreshProjectMethodInLists(nexa::sLONG id);
  // Fills any list with a table's fields, in number order.
  void FillTableFields(VDBQzTableProxy* table, VTree* list);

 private:
  ObjectsListHolder& Holder(nexa::sLONG kind);
  VTree* Use(ObjectsListHolder& holder);
  void Build(ObjectsListHolder& holder);
  // Numbered from the holder's counter.
  VTreeItem* AddItem(VTree* list, ObjectsListHolder& counter, const nexa::VString& text, nexa::sLONG icon, void* owner,
                     bool enterable);  // retained

  nexa::sLONG CurrentStructureStamp() const;
  // The table items of a list follow the tables (one table's alone when its item is found);
  // fill gives an item its table's state (forced: whatever its stamp), added sees each new item.
  void SyncTableItems(nexa::sLONG kind, VDBQzTableProxy* table, bool forced, nexa::sLONG icon, bool enterable,
                      const std::function<void(VTreeItem*, VDBQzTableProxy*, bool)>& fill,
                      const std::function<void(VTreeItem*, nexa::sLONG)>& added = nullptr);
  void SyncTablesList(VDBQzTableProxy* table, bool forced = false);
  void SyncTablesAndFieldsList(VDBQzTableProxy* table, bool forced = false);
  void SyncTableFormsList(nexa::sLONG kind, VDBQzTableProxy* table, bool forced);
  void SyncProjectFormsList();
  void SyncProjectMethodsList(nexa::sLONG id);
  void SyncRESTMethodsList();
  bool UpdateTableFieldsItem(VTree* list, VTreeItem* item, nexa::sLONG stamp, bool forced);
  bool UpdateTableFormsItem(nexa::sLONG kind, VTree* list, VTreeItem* item, nexa::sLONG stamp, bool forced);
  void SyncFieldItems(VTree* list, VDBQzTableProxy* table);
  void UpdateFieldItem(VTreeItem* item, VDBQzTableProxy* table, nexa::sLONG field);
  void SyncTableFormsItems(VTree* list, VDBQzTableProxy* table);
  void SyncFormItems(VTree* list, VDBQzTableProxy* owner, const VFormList* forms);
  void UpdateFormItem(VTreeItem* item, nexa::sLONG key, const VFormList* forms);
  void UpdateMethodItem(VTreeItem* item, nexa::sLONG id);
  void BuildChoiceListsList();
  void BuildComponentMethodsList();
  void BuildPicturesList();
  void BuildMenusList();
  void BuildConstantsList();
  void BuildCommandsByThemeList();
  void BuildCommandsList();
  void BuildPluginsList();
  void BuildSQLNameList(nexa::sLONG kind);

  VQzDatabase* fDatabase;  // not owned: the database outlives its lists
  std::map<nexa::sLONG, ObjectsListHolder> fHolders;  // by kind, the kind 0 ones below
  ObjectsListHolder fConstants, fCommandsByTheme, fCommands, fPlugins;
  std::vector<nexa::VRefPtr<VTree>> fFieldSubLists;  // by table number - 1
  std::map<nexa::sLONG, nexa::VPicture> fFieldTypeIcons;
  nexa::sLONG fStructureStamp = 0;
};
