// The application database following structure changes the engine made while it was open: a
// table deleted and made again at its number under a new UUID, a new table, and forms moved
// between the lists of two tables.
#include <gtest/gtest.h>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "forms/VFormList.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/DBQzDefinitions.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

using nexa::sLONG;
using nexa::VString;

namespace {

const char* kSyncStructure = R"(<base name="Sync">
  <table name="Customer"><field name="name" type="10" limiting_length="40"/></table>
  <table name="Item">
    <table_extra trigger_insert="true"/>
    <field name="label" type="10" limiting_length="40"/>
  </table>
</base>)";

std::string SyncForm(const char* name) {
  return std::string(R"({"name": ")") + name + R"(", "pages": [{"objects": []}]})";
}

// The forms of a list as "name=key,...".
std::string SyncFormNames(const VFormList* list) {
  std::string out;
  for (sLONG i = 1; list && i <= list->CountForms(); ++i) {
    sLONG key = 0;
    VString name;
    list->GetFormAt(i, &key, &name);
    out += name.ToUTF8() + ",";
  }
  return out;
}

class StructureSync : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallFormListServices(); }
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    database = db.Database();
  }
  sLONG FormListID(sLONG table) {
    return GetParameterEntryLong(database->GetParameterResource(), table, kEntryFormList);
  }
  sLONG KeyOf(const VFormList* list, const char* name) {
    return list ? list->GetEntryValueByName(VString(name)) : 0;
  }

  DatabaseCommandRunner db{kSyncStructure,
                           {{"tables/Customer/forms/Entry.json", SyncForm("Entry")},
                            {"tables/Customer/forms/List.json", SyncForm("List")},
                            {"tables/Item/forms/Entry.json", SyncForm("Entry")},
                            {"tables/Item/trigger.txt", "$0:=0"}}};
  VQzDatabase_application_impl* database = nullptr;
};

TEST_F(StructureSync, WithoutAStampChangeOrForceNothingHappens) {
  database->SyncStructureChanges(false, nullptr);  // what the open's last steps changed
  VDBQzTableProxy* customer = database->GetTableProxy(1);
  const nexa::sLONG stamp = database->GetSourceCodeStamp();
  bool changed = true;
  database->SyncStructureChanges(false, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(database->GetTableProxy(1), customer);
  EXPECT_EQ(database->CountRemovedProxies(), 0u);
  EXPECT_EQ(database->GetSourceCodeStamp(), stamp);
  // Forced, the same structure keeps its proxies too.
  database->SyncStructureChanges(true, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(database->GetTableProxy(1), customer);
  EXPECT_EQ(database->CountRemovedProxies(), 0u);
}

// The engine keeps a deleted table's number (its slot stays, marked deleted), so a table goes
// and another comes in one pass.
TEST_F(StructureSync, ATableDeletedAndAnotherMadeAreRemovedAndAddedInOnePass) {
  database->SyncStructureChanges(false, nullptr);
  nexa::CDBQzBase* engine = db.Engine();
  nexa::CDBQzBaseContext* context = db.BaseContext()->GetEngineContext();
  const nexa::DBQzUUID oldUUID = engine->RetainTable(2)->GetUUID();
  const sLONG oldList = FormListID(2);
  ASSERT_NE(oldList, 0);
  const sLONG trigger = database->GetTriggerMethodId(database->GetTableProxy(2));
  ASSERT_NE(trigger, 0);
  ASSERT_EQ(engine->DeleteTable(2, context), nexa::VE_OK);
  nexa::DBQzTableDefinition note;
  note.name = VString("Note");
  nexa::DBQzFieldDefinition text;
  text.name = VString("text");
  text.kind = nexa::DB_LONG;
  note.fields.push_back(text);
  ASSERT_EQ(engine->CreateTable(note, context), nexa::VE_OK);

  const nexa::sLONG stamp = database->GetSourceCodeStamp();
  bool changed = false;
  database->SyncStructureChanges(false, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(database->GetTableProxy(2), nullptr);
  EXPECT_EQ(database->CountRemovedProxies(), 1u);
  EXPECT_GT(database->GetSourceCodeStamp(), stamp);
  // The deleted table's form joined the project forms, its list resource went, and its entry
  // names no list nor trigger any more.
  EXPECT_EQ(SyncFormNames(database->GetProjectFormList()), "Entry,");
  // (the new table's list may take the freed id).
  EXPECT_EQ(database->GetPseudoResourceManager()->GetMainContainer()->HasResource(kResType_FormList, oldList),
            FormListID(3) == oldList);
  EXPECT_EQ(FormListID(2), 0);
  EXPECT_EQ(GetParameterEntryLong(database->GetParameterResource(), 2, kEntryTriggerMethod), 0);
  // Its trigger is kept as a project method.
  EXPECT_EQ(GetDatabaseServices().findMethodID(*database->GetMethodList(), VString("___Orphan___Trigger")), trigger);
  // The new table has its proxy and a list of its own; the parameter resource describes it.
  VDBQzTableProxy* added = database->GetTableProxy(3);
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->HasTableUUID(engine->RetainTable(3)->GetUUID()));
  EXPECT_FALSE(added->HasTableUUID(oldUUID));
  EXPECT_NE(added->GetFormList(), nullptr);
  EXPECT_NE(FormListID(3), 0);
  EXPECT_EQ(GetParameterTableCount(database->GetParameterResource()), 3);
  // A second pass finds nothing more to do.
  database->SyncStructureChanges(false, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(database->CountRemovedProxies(), 1u);
  EXPECT_EQ(database->GetTableProxy(3), added);
}

TEST_F(StructureSync, AFormWhoseNameTheTargetHasStaysAndIsNamed) {
  VFormList* customer = database->GetTableProxy(1)->GetFormList();
  VFormList* item = database->GetTableProxy(2)->GetFormList();
  ASSERT_EQ(SyncFormNames(customer), "Entry,List,");
  ASSERT_EQ(SyncFormNames(item), "Entry,");
  const sLONG listKey = KeyOf(customer, "List");
  const size_t dialogs = db.Responder().GetRequests().size();
  ASSERT_TRUE(database->MoveForms({{1, KeyOf(customer, "Entry")}, {1, listKey}}, 0, 2));
  EXPECT_EQ(SyncFormNames(customer), "Entry,");
  EXPECT_EQ(SyncFormNames(item), "Entry,List,");
  EXPECT_EQ(KeyOf(item, "List"), listKey);  // the same form, not a copy
  ASSERT_EQ(db.Responder().GetRequests().size(), dialogs + 1);
  std::string said;
  const QzDialogRequest& alert = db.Responder().GetRequests().back();
  said = alert.form;
  for (const auto& [name, text] : alert.texts) said += " " + name + "=" + text.ToUTF8();
  EXPECT_NE(said.find("same names: Entry"), std::string::npos) << said;
  // Onto no table: the project's list.
  ASSERT_TRUE(database->MoveForms({{1, KeyOf(customer, "Entry")}}, 0, 0));
  EXPECT_EQ(SyncFormNames(customer), "");
  EXPECT_EQ(SyncFormNames(database->GetProjectFormList()), "Entry,");
  // Stored: the lists read again say the same.
  std::unique_ptr<VFormList> reread(VFormList::Load(*database, database->GetTableProxy(2), FormListID(2)));
  EXPECT_EQ(SyncFormNames(reread.get()), "Entry,List,");
}

}  // namespace
