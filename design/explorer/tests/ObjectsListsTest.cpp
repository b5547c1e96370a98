// The design tools' shared lists: built once on first use, then kept in step with the structure
// item by item, so that what a view shows of them (selection, expansion) survives a change.
#include <gtest/gtest.h>

#include <set>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/StructureProperties.h"
#include "database/VDatabaseServices.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "design/explorer/VObjectsLists.h"
#include "platform/components/sqls/VSQLServer.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "lists/VEnumManager.h"
#include "design/explorer/tests/TestComponents.h"
#include "platform/pictor/VPicture.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginList.h"
#include "resources/VPictureLibrary.h"
#include "resources/VResListeners.h"
#include "resources/VQzPictureManager.h"
#include "ui/VMenuList.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kSharedListsStructure = R"(<base name="Lists" uuid="5A1E0C0DE0000000000000000000D1B1">
  <table name="Item"><field name="name" type="10" limiting_length="40"/><field name="price" type="1"/></table>
  <table name="Shop"><field name="town" type="10" limiting_length="40"/></table>
</base>)";

class ObjectsLists : public DialogSessionTest {
 protected:
  void SetUp() override {
    fServices = GetDatabaseServices();
    InstallMenuServices();  // the database reads its menu bars as it opens
    OpenDialogSession(kSharedListsStructure, {{"methods/Alpha.txt", "$0:=1"},
                                   {"methods/Beta.txt", "$0:=2"},
                                   {"forms/Start.json", R"({"name": "Start", "pages": [{"objects": []}]})"},
                                   {"tables/Item/forms/Entry.json", R"({"name": "Entry", "pages": [{"objects": []}]})"},
                                   {"menus/Tools.json", R"({"number": 1, "menus": [{"title": "Tools", "items": [{"text": "Quit", "action": 27}]}]})"}});
  }
  void TearDown() override {
    VObjectsLists::Forget(db->Database());
    CloseDialogSession();
    GetDatabaseServices().newMenuList = fServices.newMenuList;
    GetDatabaseServices().deleteMenuList = fServices.deleteMenuList;
  }
  VObjectsLists* Lists() { return VObjectsLists::Get(db->Database(), true); }
  VDatabaseServices fServices;
  static std::string Text(const VTree* list, sLONG position) { return list->GetItemAt(position)->GetTextRef().ToUTF8(); }
  static sLONG X(const VTreeItem* item) { return item->GetLongProperty(VString("X"), -99); }
};

TEST_F(ObjectsLists, AListIsBuiltOnceAtItsFirstUseAndItsItemsNameTheirObjects) {
  VObjectsLists* lists = Lists();
  // Nothing is known of a table's fields before the list was first asked for.
  EXPECT_EQ(lists->GetFieldsListOfTable(1), nullptr);
  EXPECT_EQ(lists->GetHolder(kObjectsListTablesAndFields).useCount, 0);
  VTree* list = lists->GetTablesAndFieldsList();
  EXPECT_EQ(lists->GetTablesAndFieldsList(), list);
  EXPECT_EQ(lists->GetHolder(kObjectsListTablesAndFields).useCount, 2);
  EXPECT_EQ(lists->GetHolder(kObjectsListTablesAndFields).generation, 1);
  ASSERT_EQ(list->GetItemCount(), 2);
  VTreeItem* item = list->GetItemAt(1);
  VDBQzTableProxy* proxy = db->Database()->GetTableProxy(1);
  EXPECT_EQ(Text(list, 1), "Item");
  EXPECT_EQ(item->GetUserData(), proxy);
  EXPECT_EQ(X(item), 0);
  EXPECT_EQ(item->GetIconRef(), kObjectsTableIcon);
  EXPECT_TRUE(item->IsEnterable());
  // Its fields, sorted, each under the table as its owner with its number.
  VTree* fields = lists->GetFieldsListOfTable(1);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields, item->GetSubList());
  ASSERT_EQ(fields->GetItemCount(), 2);
  EXPECT_EQ(Text(fields, 1), "name");
  EXPECT_EQ(Text(fields, 2), "price");
  EXPECT_EQ(fields->GetItemAt(2)->GetUserData(), proxy);
  EXPECT_EQ(X(fields->GetItemAt(2)), 2);
  EXPECT_EQ(fields->GetItemAt(2)->GetLongProperty(VString("Xl"), -99), 0);
  EXPECT_EQ(lists->GetFieldsListOfTable(0), nullptr);
  EXPECT_EQ(lists->GetFieldsListOfTable(3), nullptr);
  // The references count the items made for the list, tables and fields alike.
  EXPECT_EQ(lists->GetHolder(kObjectsListTablesAndFields).lastReference, 5);
}

TEST_F(ObjectsLists, ARenamedTableKeepsItsItemsAndASecondRefreshDoesNothing) {
  VObjectsLists* lists = Lists();
  VTree* list = lists->GetTablesAndFieldsList();
  VTree* tables = lists->GetTablesList();
  VTreeItem* shop = list->GetItemAt(2);
  VTreeItem* town = shop->GetSubList()->GetItemAt(1);
  VTreeItem* item = list->GetItemAt(1);
  shop->SetCollapsed(false);
  list->SetCurrentItem(shop);
  const sLONG generation = lists->GetHolder(kObjectsListTablesAndFields).generation;
  EXPECT_FALSE(lists->RefreshStructureLists(nullptr));  // nothing moved since it was built

  ASSERT_EQ(SetTableName(db->Database()->GetTableProxy(2), VString("Zone"), db->Database(), nullptr), VE_OK);
  EXPECT_TRUE(lists->RefreshStructureLists(nullptr));
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemAt(2), shop);
  EXPECT_EQ(list->GetItemAt(1), item);
  EXPECT_EQ(Text(list, 2), "Zone");
  EXPECT_EQ(shop->GetSubList()->GetItemAt(1), town);
  EXPECT_FALSE(shop->IsCollapsed());
  VRefPtr<VTreeItem> current = VRefPtr<VTreeItem>::Adopt(list->RetainCurrentItem());
  EXPECT_EQ(current.Get(), shop);
  EXPECT_EQ(Text(tables, 2), "Zone");
  EXPECT_GT(lists->GetHolder(kObjectsListTablesAndFields).generation, generation);

  // The same stamp again: nothing is touched.
  const sLONG after = lists->GetHolder(kObjectsListTablesAndFields).generation;
  EXPECT_FALSE(lists->RefreshStructureLists(nullptr));
  EXPECT_EQ(lists->GetHolder(kObjectsListTablesAndFields).generation, after);

  // Named first in the order now: the items move, they are not made again.
  ASSERT_EQ(SetTableName(db->Database()->GetTableProxy(2), VString("Atelier"), db->Database(), nullptr), VE_OK);
  EXPECT_TRUE(lists->RefreshStructureLists(db->Database()->GetTableProxy(2)));
  EXPECT_EQ(list->GetItemAt(1), shop);
  EXPECT_EQ(list->GetItemAt(2), item);
  EXPECT_EQ(Text(list, 1), "Atelier");
}

TEST_F(ObjectsLists, AMethodRenamedOrTrashedIsFollowedOnItsOwnItem) {
  VObjectsLists* lists = Lists();
  VTree* list = lists->GetProjectMethodsList();
  const sLONG count = list->GetItemCount();  // the session's own error method besides
  ASSERT_GE(count, 2);
  EXPECT_EQ(Text(list, 1), "Alpha");
  EXPECT_EQ(Text(list, 2), "Beta");
  VMethodList* methods = db->Database()->GetMethodList();
  const sLONG beta = methods->FindIdByName(VString("Beta"));
  VTreeItem* item = list->GetItemAt(2);
  EXPECT_EQ(X(item), beta);
  EXPECT_EQ(item->GetUserData(), nullptr);
  EXPECT_TRUE(item->IsEnterable());

  ASSERT_TRUE(methods->RenameMethod(beta, VString("Aardvark")));
  lists->RefreshProjectMethodInLists(beta);
  ASSERT_EQ(list->GetItemCount(), count);
  EXPECT_EQ(list->GetItemAt(1), item);
  EXPECT_EQ(Text(list, 1), "Aardvark");

  // In the trash the method is no longer usable: its item goes.
  uBYTE record[kMethodRecordSize];
  std::memcpy(record, methods->GetRecordById(beta), kMethodRecordSize);
  record[kMethodRecordTrashed] = 1;
  ASSERT_TRUE(methods->SetMethodRecord(beta, record));
  lists->RefreshProjectMethodInLists(beta);
  ASSERT_EQ(list->GetItemCount(), count - 1);
  EXPECT_EQ(Text(list, 1), "Alpha");
}

TEST_F(ObjectsLists, FormsAreListedByTableAndAsProjectFormsOnOneCounter) {
  VObjectsLists* lists = Lists();
  VTree* project = lists->GetProjectFormsList();
  ASSERT_EQ(project->GetItemCount(), 1);
  EXPECT_EQ(Text(project, 1), "Start");
  EXPECT_EQ(project->GetItemAt(1)->GetUserData(), nullptr);
  EXPECT_EQ(X(project->GetItemAt(1)), db->Database()->GetProjectFormList()->GetKeyAtIndex(1));
  EXPECT_EQ(project->GetItemAt(1)->GetIconRef(), kObjectsFormIcon);

  VTree* byTable = lists->GetTableFormsList();
  ASSERT_EQ(byTable->GetItemCount(), 2);
  VTreeItem* item = byTable->GetItemAt(1);
  EXPECT_EQ(Text(byTable, 1), "Item");
  EXPECT_FALSE(item->IsEnterable());
  ASSERT_NE(item->GetSubList(), nullptr);
  ASSERT_EQ(item->GetSubList()->GetItemCount(), 1);
  VTreeItem* entry = item->GetSubList()->GetItemAt(1);
  EXPECT_EQ(entry->GetTextRef().ToUTF8(), "Entry");
  EXPECT_EQ(entry->GetUserData(), db->Database()->GetTableProxy(1));
  // The methods' twin shows the same forms under another table icon.
  VTree* methods = lists->GetTableFormMethodsList();
  EXPECT_EQ(methods->GetItemAt(1)->GetIconRef(), kObjectsTableFormMethodsIcon);
  EXPECT_EQ(methods->GetItemAt(1)->GetSubList()->GetItemAt(1)->GetTextRef().ToUTF8(), "Entry");

  // A form renamed: its item follows in every list, the same item.
  VFormList* forms = db->Database()->GetTableProxy(1)->GetFormList();
  ASSERT_TRUE(forms->RenameByKey(X(entry), VString("Input")));
  lists->RefreshFormInLists(db->Database()->GetTableProxy(1), X(entry));
  EXPECT_EQ(item->GetSubList()->GetItemAt(1), entry);
  EXPECT_EQ(entry->GetTextRef().ToUTF8(), "Input");
  EXPECT_EQ(methods->GetItemAt(1)->GetSubList()->GetItemAt(1)->GetTextRef().ToUTF8(), "Input");
}

TEST_F(ObjectsLists, CommandsKeepTheCatalogsThemeOrderAndTheFlatListIsSorted) {
  VObjectsLists* lists = Lists();
  const VLegacyLanguage& language = VLegacyLanguage::Get();
  VTree* themes = lists->GetCommandsByThemeList();
  ASSERT_EQ(themes->GetItemCount(), language.CountThemes());
  for (sLONG theme = 1; theme <= language.CountThemes(); ++theme) {
    VString name;
    language.GetSortedThemeName(theme, name);
    EXPECT_EQ(themes->GetItemAt(theme)->GetTextRef().ToUTF8(), name.ToUTF8());
  }
  VTree* commands = lists->GetCommandsList();
  ASSERT_GT(commands->GetItemCount(), 1);
  // Sorted by name: sorting it again moves no name.
  std::vector<std::string> names;
  for (sLONG i = 1; i <= commands->GetItemCount(); ++i) names.push_back(Text(commands, i));
  commands->SortItems(true, nullptr, nullptr);
  for (sLONG i = 1; i <= commands->GetItemCount(); ++i) EXPECT_EQ(Text(commands, i), names[i - 1]);
  VTreeItem* first = commands->GetItemAt(1);
  EXPECT_GT(X(first), 0);
  VString tip;
  EXPECT_TRUE(first->GetTip(tip));
  EXPECT_NE(tip.ToUTF8().find("(" + std::to_string(X(first)) + ")"), std::string::npos);
}

TEST_F(ObjectsLists, ChoiceListsAreListedByNameAndRebuiltWhenTheyChange) {
  VObjectsLists* lists = Lists();
  EXPECT_FALSE(lists->IsChoiceListsListInUse());
  VEnumManager_resource* manager = GetDatabaseEnumManager(db->Database());
  ASSERT_NE(manager, nullptr);
  auto content = VRefPtr<VTree>::Adopt(new VTree(db->Database()));
  content->AppendItem(VString("red"), 1);
  sLONG towns = 0, colours = 0;
  ASSERT_EQ(manager->SaveList(content.Get(), VString("Towns"), nullptr, &towns), 0);
  VTree* list = lists->GetChoiceListsList();
  EXPECT_TRUE(lists->IsChoiceListsListInUse());
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(Text(list, 1), "Towns");
  EXPECT_EQ(X(list->GetItemAt(1)), towns);
  EXPECT_EQ(list->GetItemAt(1)->GetIconRef(), kObjectsChoiceListIcon);
  // A new list shows once the lists are rebuilt, in name order.
  ASSERT_EQ(manager->SaveList(content.Get(), VString("Colours"), nullptr, &colours), 0);
  EXPECT_EQ(list->GetItemCount(), 1);
  lists->RebuildChoiceListsList();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(Text(list, 1), "Colours");
  EXPECT_EQ(X(list->GetItemAt(1)), colours);
}

TEST_F(ObjectsLists, FieldItemsShowTheIconOfTheirType) {
  VObjectsLists* lists = Lists();
  std::unique_ptr<VPicture> alpha(lists->NewFieldTypeIcon(0));
  ASSERT_NE(alpha, nullptr) << "the structure editor's field pictures are the dialog database's";
  EXPECT_FALSE(alpha->IsEmpty());
  EXPECT_EQ(std::unique_ptr<VPicture>(lists->NewFieldTypeIcon(5)), nullptr);  // no type 5
  VTree* fields = lists->GetTablesAndFieldsList()->GetItemAt(1)->GetSubList();
  ASSERT_NE(fields->GetItemAt(1)->GetIconPicture(), nullptr);
  EXPECT_FALSE(fields->GetItemAt(1)->GetIconPicture()->IsEmpty());
}

TEST_F(ObjectsLists, EachComponentListsItsSharedMethodsInItsOwnOrder) {
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "listed_components";
  AddTestComponents(db->Database(), folder, {"Zeta", "Able"});
  VTree* list = Lists()->GetComponentMethodsList();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(Text(list, 1), "Zeta");  // the components' order, not the names'
  EXPECT_EQ(list->GetItemAt(2)->GetLongProperty(VString("Xl"), -99), 2);
  EXPECT_EQ(X(list->GetItemAt(2)), 0);
  EXPECT_FALSE(list->GetItemAt(1)->IsEnterable());
  VTree* shared = list->GetItemAt(2)->GetSubList();
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->GetItemCount(), 1);
  EXPECT_EQ(Text(shared, 1), "Able_shared");
  EXPECT_EQ(X(shared->GetItemAt(1)), db->Database()->GetSubDatabase(2)->GetMethodList()->FindIdByName(VString("Able_shared")));
  EXPECT_EQ(shared->GetItemAt(1)->GetLongProperty(VString("Xl"), -99), 2);
  std::filesystem::remove_all(folder);
}

TEST_F(ObjectsLists, PicturesAreKeyedByTheirPlaceAndShowTheirNumber) {
  VObjectsLists* lists = Lists();
  VPictureLibrary* library = db->Database()->GetPictureLibrary()->GetPictureLibrary();
  ASSERT_NE(library, nullptr);
  std::unique_ptr<VPicture> picture(lists->NewFieldTypeIcon(0));
  ASSERT_NE(picture, nullptr);
  sLONG numbers[] = {40, 12};
  ASSERT_EQ(library->SetPicture(numbers[0], VString("Alpha"), *picture, 0), VE_OK);
  ASSERT_EQ(library->SetPicture(numbers[1], VString("Beta"), *picture, 0), VE_OK);
  VTree* list = lists->GetPicturesList();
  ASSERT_EQ(list->GetItemCount(), 2);
  struct {
    const char* name;
    sLONG number, position;
  } const cases[] = {{"Alpha", numbers[0], 1}, {"Beta", numbers[1], 0}};
  for (const auto& c : cases) {
    VTreeItem* item = list->GetItemAt(c.name[0] == 'A' ? 1 : 2);
    EXPECT_EQ(item->GetTextRef().ToUTF8(), c.name);
    EXPECT_EQ(item->GetUserData(), reinterpret_cast<void*>(intptr_t(c.number)));
    EXPECT_EQ(X(item), c.position) << c.name;
    VString text;
    ASSERT_TRUE(item->GetAdditionalText(text));
    EXPECT_EQ(text.ToUTF8(), std::to_string(c.number));
    EXPECT_EQ(item->GetIconRef(), kObjectsPictureIcon);
  }
  // Removed: it goes at the next rebuild, which numbers the items again.
  ASSERT_EQ(library->RemovePicture(numbers[1]), VE_OK);
  NotifyResourceChange(MakeOsType('P', 'I', 'C', '#'), 0, kResChange_Data);
  DispatchResourceMessages();
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(X(list->GetItemAt(1)), 0);
  EXPECT_EQ(list->GetItemAt(1)->GetRef(), 1);
}

TEST_F(ObjectsLists, PluginsListTheirThemesWithTheCommandsOfEach) {
  VQzPluginHost& host = VQzPluginHost::Get();
  host.Clear();
  auto plugins = VRefPtr<VQzPluginList>::Adopt(new VQzPluginList);
  auto hidden = std::make_unique<VQzPlugin>();
  hidden->fName = VString("Inner");
  hidden->fID = 14900;
  auto charts = std::make_unique<VQzPlugin>();
  charts->fName = VString("Charts");
  charts->fIndex = 2;
  for (const char* syntax : {"Draw(&L)", "Axis(&L)", "Clear"}) host.RegisterPluginCommand(VString(syntax), *charts, 7, sWORD(host.CountCommands() + 1));
  charts->fThemeLists = {{2, 1}, {3}};
  plugins->Append(std::move(hidden));
  plugins->Append(std::move(charts));
  SetHostPluginList(plugins.Get());
  VObjectsLists* lists = Lists();
  EXPECT_EQ(lists->FindPluginNumber(VString("Charts")), 0) << "not built yet";
  VTree* list = lists->GetPluginsList();
  ASSERT_EQ(list->GetItemCount(), 1);  // the program's own is not listed
  EXPECT_EQ(Text(list, 1), "Charts");
  EXPECT_EQ(lists->FindPluginNumber(VString("Charts")), 2);
  VTree* themes = lists->GetPluginThemesList(2);
  ASSERT_NE(themes, nullptr);
  EXPECT_EQ(lists->GetPluginThemesList(1), nullptr);
  ASSERT_EQ(themes->GetItemCount(), 2);
  // The first theme's commands, sorted, each keyed by its place in the theme.
  VTreeItem* first = X(themes->GetItemAt(1)) == 1 ? themes->GetItemAt(1) : themes->GetItemAt(2);
  VTree* commands = first->GetSubList();
  ASSERT_NE(commands, nullptr);
  ASSERT_EQ(commands->GetItemCount(), 2);
  EXPECT_EQ(Text(commands, 1), "Axis");
  EXPECT_EQ(X(commands->GetItemAt(1)), 1);
  EXPECT_EQ(Text(commands, 2), "Draw");
  EXPECT_EQ(X(commands->GetItemAt(2)), 2);
  EXPECT_EQ(commands->GetItemAt(1)->GetIconRef(), kObjectsPluginCommandIcon);
  SetHostPluginList(nullptr);
  host.Clear();
}

TEST_F(ObjectsLists, MenuBarsAreListedByTheirStoredNames) {
  VTree* list = Lists()->GetMenusList();
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(Text(list, 1), "Tools");
  EXPECT_EQ(X(list->GetItemAt(1)), 1);
  EXPECT_EQ(list->GetItemAt(1)->GetUserData(), reinterpret_cast<void*>(intptr_t(1)));
  EXPECT_EQ(list->GetItemAt(1)->GetIconRef(), kObjectsMenuBarIcon);
  EXPECT_TRUE(list->GetItemAt(1)->IsEnterable());
  // A bar stored anew is heard of in this process: the list is built again.
  const sLONG generation = Lists()->GetHolder(kObjectsListMenus).generation;
  NotifyResourceChange(kResType_MenuBar, 1, kResChange_Data);
  DispatchResourceMessages();
  EXPECT_EQ(Lists()->GetHolder(kObjectsListMenus).generation, generation + 1);
  EXPECT_EQ(list->GetItemCount(), 1);
}

TEST_F(ObjectsLists, ARebuildLeavesAListNobodyAskedForUnbuiltAndNumbersAnew) {
  VObjectsLists* lists = Lists();
  EXPECT_EQ(lists->FindPluginNumber(VString("anything")), 0);
  ObjectsListHolder& tables = const_cast<ObjectsListHolder&>(lists->GetHolder(kObjectsListTables));
  lists->RebuildList(tables);
  EXPECT_EQ(tables.useCount, 0);
  EXPECT_FALSE(tables.list->HasItems());
  VTree* list = lists->GetTablesList();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(tables.lastReference, 2);
  const sLONG generation = tables.generation;
  lists->RebuildList(tables);
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(tables.lastReference, 2);
  EXPECT_EQ(list->GetItemAt(1)->GetRef() + list->GetItemAt(2)->GetRef(), 3);
  EXPECT_EQ(tables.generation, generation + 2);  // the whole synchronisation and the rebuild
  EXPECT_FALSE(list->GetItemAt(1)->IsEnterable());
}

// The SQL name lists are the application's SQL component's: empty without one; with it its
// keywords and its functions, each once, sorted, not enterable and without keys.
TEST_F(ObjectsLists, TheSQLNameListsAreTheSQLComponentsKeywordsAndFunctions) {
  ASSERT_FALSE(nexa::VSQLServer::RetainComponent());
  VObjectsLists* lists = Lists();
  VTree* keywords = lists->GetSQLNameList1();
  EXPECT_FALSE(keywords->HasItems());
  auto component = VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
  nexa::VSQLServer::RegisterComponent(component.Get());
  // Built once: a component that came later shows at the next rebuild.
  EXPECT_FALSE(lists->GetSQLNameList1()->HasItems());
  lists->RebuildList(const_cast<ObjectsListHolder&>(lists->GetHolder(kObjectsListSQLNames1)));
  VTree* functions = lists->GetSQLNameList2();
  nexa::VSQLServer::RegisterComponent(nullptr);
  for (VTree* list : {keywords, functions}) {
    ASSERT_TRUE(list->HasItems());
    std::set<std::string> names;
    for (sLONG i = 1; i <= list->GetItemCount(); ++i) {
      const VTreeItem* item = list->GetItemAt(i);
      EXPECT_TRUE(names.insert(Text(list, i)).second) << Text(list, i);
      EXPECT_EQ(item->GetIconRef(), kObjectsSQLNameIcon);
      EXPECT_EQ(item->GetUserData(), nullptr);
      EXPECT_FALSE(item->IsEnterable());
      EXPECT_EQ(X(item), -99);
    }
    // Already in the list sort's order.
    std::vector<std::string> built;
    for (sLONG i = 1; i <= list->GetItemCount(); ++i) built.push_back(Text(list, i));
    list->SortItems(true, nullptr, nullptr);
    for (sLONG i = 1; i <= list->GetItemCount(); ++i) EXPECT_EQ(Text(list, i), built[size_t(i - 1)]);
  }
  const auto has = [](const VTree* list, const char* name) { return list->FindItemByText(VString(name)) != nullptr; };
  EXPECT_TRUE(has(keywords, "SELECT"));
  EXPECT_TRUE(has(keywords, "WHERE"));
  EXPECT_FALSE(has(keywords, "UPPER"));
  EXPECT_TRUE(has(functions, "UPPER"));
  EXPECT_TRUE(has(functions, "COUNT"));
  EXPECT_FALSE(has(functions, "SELECT"));
}

}  // namespace
