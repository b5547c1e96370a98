// Properties beside tables, fields and relations; names; design locks; field type names.
#include <string>
#include <vector>

#include "database/StructureProperties.h"
#include "database/VDatabaseHooks.h"
#include "database/tests/DatabaseTestSupport.h"

using namespace nexa;
using namespace database_test;

namespace {

// Records what the structure layer asks of the upper layers.
struct HookLog {
  std::vector<std::pair<sLONG, sLONG>> alerts;
  std::vector<std::string> lockAlerts;
};
HookLog* gLog = nullptr;

class PropertiesFixture : public StructureFixture {
 protected:
  void SetUp() override {
    StructureFixture::SetUp();
    gLog = &log;
    GetDatabaseHooks().showIndexedAlert = [](void*, sLONG list, sLONG item) { gLog->alerts.emplace_back(list, item); };
    GetDatabaseHooks().showUserLockAlert = [](const char* title, const char*, const DBQzBag* holder,
                                              const DBQzBag* object, void*) {
      VString who, what;
      if (holder) holder->GetString("user_name", who);
      object->GetString("object_name", what);
      gLog->lockAlerts.push_back(std::string(title) + " " + what.ToUTF8() + " " + who.ToUTF8());
    };
  }
  void TearDown() override {
    GetDatabaseHooks() = VDatabaseHooks();
    gLog = nullptr;
    StructureFixture::TearDown();
  }

  void SetFieldBag(sLONG table, sLONG field, const VRefPtr<DBQzBag>& bag) {
    ASSERT_EQ(GetTableProxy(table)->RetainField(field)->SetExtraProperties(bag.Get(), nullptr), VE_OK);
  }

  HookLog log;
};

}  // namespace

TEST(SettingKeys, WritingTheDefaultRemovesTheAttribute) {
  VRefPtr<DBQzBag> bag = DBQzBag::New();
  SetBagBooleanWithDefault(kKeyTableVisible, bag.Get(), true);
  SetBagBooleanWithDefault(kKeyTableTrashed, bag.Get(), false);
  EXPECT_TRUE(bag->IsEmpty());
  SetBagBooleanWithDefault(kKeyTableTrashed, bag.Get(), true);
  EXPECT_TRUE(GetBagBooleanWithDefault(kKeyTableTrashed, bag.Get()));
  SetBagBooleanWithDefault(kKeyTableTrashed, bag.Get(), false);
  EXPECT_FALSE(bag->HasAttribute("trashed"));
  SetBagStringWithDefault(kKeyFieldMultiLine, bag.Get(), VString("default"));
  EXPECT_TRUE(bag->IsEmpty());
  SetBagBooleanWithDefault(kKeyTableTrashed, nullptr, true);  // no bag: nothing happens
  EXPECT_TRUE(GetBagBooleanWithDefault(kKeyTableVisible, nullptr));
  EXPECT_EQ(GetBagLongWithDefault(kKeyFieldEnumeration, nullptr), -1);
  VString text("x");
  EXPECT_FALSE(GetBagStringWithDefault(kKeyFieldMultiLine, nullptr, text));
  EXPECT_EQ(text.ToUTF8(), "default");
}

TEST_F(PropertiesFixture, FieldAttributesAndEntryProperties) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  // No bag at all: every default.
  EXPECT_EQ(GetFieldAttributes(customer, 1), (1u << 10) | (1u << 11));
  EXPECT_TRUE(IsFieldMultiLine(customer, 2));   // text, "default"
  EXPECT_FALSE(IsFieldMultiLine(customer, 1));  // alpha, "default"

  VRefPtr<DBQzBag> bag = DBQzBag::New();
  bag->SetLong("enumeration_id", 0);  // only -1 means none
  bag->SetBool("mandatory", true);
  bag->SetBool("visible", false);
  bag->SetBool("enterable", false);
  bag->SetBool("entry_autofill", true);
  bag->SetString("multi_line", VString("true"));
  SetFieldBag(1, 5, bag);
  EXPECT_EQ(GetFieldAttributes(customer, 5), (1u << 0) | (1u << 8) | (1u << 11) | (1u << 12) | (1u << 13) | (1u << 14));
  sLONG id = 7;
  EXPECT_TRUE(GetFieldEnumeration(customer, 5, &id));
  EXPECT_EQ(id, 0);
  EXPECT_FALSE(GetFieldEnumeration(customer, 1, &id));
  EXPECT_EQ(id, -1);
  EXPECT_TRUE(IsFieldMultiLine(customer, 5));
  EXPECT_FALSE(IsFieldVisible(customer, 5));
  EXPECT_TRUE(IsFieldMandatory(customer, 5));
  EXPECT_EQ(GetFieldAttributes(nullptr, 1), 0);

  DBQzIndexDefinition index;
  index.fields = {{1, 1}};
  ASSERT_EQ(engine->CreateIndex(index, nullptr), VE_OK);
  EXPECT_EQ(GetFieldAttributes(customer, 1) & (1u << 15), 1u << 15);
  EXPECT_TRUE(IsFieldIndexReachable(customer, 1));

  // Relation properties and the choice field.
  VDBQzTableProxy* line = GetTableProxy(2);
  VRefPtr<CDBQzRelation> relation = GetRelationOfField(line, 3);
  ASSERT_TRUE(relation);
  VRefPtr<DBQzBag> options = DBQzBag::New();
  options->SetBool("entry_create", true);
  options->SetLong("choice_field", 1);
  ASSERT_EQ(relation->SetExtraProperties(options.Get(), nullptr), VE_OK);
  EXPECT_TRUE(IsRelationEntryCreate(line, 3));
  EXPECT_FALSE(IsRelationWildcardEntry(line, 3));
  EXPECT_TRUE(IsRelationManyToOneAuto(line, 3));
  EXPECT_FALSE(IsRelationOneToManyAuto(line, 3));
  bool flag = false;
  EXPECT_TRUE(GetRelationBoolean(line, 3, "entry_create", &flag));
  EXPECT_TRUE(flag);
  EXPECT_FALSE(GetRelationBoolean(line, 3, "entry_autofill", &flag));
  sLONG value = 9;
  EXPECT_FALSE(GetRelationLong(line, 3, "missing", &value));
  EXPECT_EQ(value, 0);
  VDBQzTableProxy* choiceTable = nullptr;
  sLONG choiceField = 0;
  ASSERT_TRUE(GetRelationChoiceField(line, 3, &choiceTable, &choiceField));
  EXPECT_EQ(choiceTable, customer);
  EXPECT_EQ(choiceField, 1);
  options->SetLong("choice_field", 99);
  ASSERT_EQ(relation->SetExtraProperties(options.Get(), nullptr), VE_OK);
  EXPECT_FALSE(GetRelationChoiceField(line, 3, &choiceTable, &choiceField));
  EXPECT_EQ(choiceTable, nullptr);
}

TEST_F(PropertiesFixture, CommentsTipsAndSpatialSettings) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  VString text("stale");
  EXPECT_FALSE(GetTableComment(customer, text));
  EXPECT_TRUE(text.IsEmpty());
  SetTableComment(customer, VString("{\\rtf1 Clients}"), VString("Clients"), bc.Get());
  ASSERT_TRUE(GetTableComment(customer, text));
  EXPECT_EQ(text.ToUTF8(), "{\\rtf1 Clients}");
  VRefPtr<DBQzBag> bag = customer->RetainEngineTable()->RetainExtraProperties();
  ASSERT_EQ(bag->CountElements("comment"), 2);
  VString format;
  bag->FindElement("comment", 1)->GetString("format", format);
  EXPECT_EQ(format.ToUTF8(), "text");
  EXPECT_EQ(bag->FindElement("comment", 1)->GetCData().ToUTF8(), "Clients");
  // A second store replaces both texts and adds no element.
  SetTableComment(customer, VString("{\\rtf1 Buyers}"), VString("Buyers"), bc.Get());
  EXPECT_EQ(customer->RetainEngineTable()->RetainExtraProperties()->CountElements("comment"), 2);

  SetFieldComment(customer, 3, VString("{\\rtf1 Face}"), VString("Face"), bc.Get());
  ASSERT_TRUE(GetFieldComment(customer, 3, text));
  EXPECT_EQ(text.ToUTF8(), "{\\rtf1 Face}");

  VRefPtr<DBQzBag> field = GetFieldExtraProperties(customer, 3);
  field->AddElement("tip")->SetCData(VString("Smile"));
  DBQzBag* settings = field->AddElement("qt_spatial_settings");
  settings->SetLong("depth", 24);
  SetFieldBag(1, 3, field);
  EXPECT_TRUE(GetFieldTip(customer, 3, text));
  EXPECT_EQ(text.ToUTF8(), "Smile");
  EXPECT_FALSE(GetFieldTip(customer, 1, text));
  VRefPtr<DBQzBag> loaded = DBQzBag::New();
  ASSERT_TRUE(GetFieldSpatialSettings(customer, 3, *loaded));
  sLONG depth = 0;
  EXPECT_TRUE(loaded->GetLong("depth", depth));
  EXPECT_EQ(depth, 24);
  EXPECT_FALSE(GetFieldSpatialSettings(customer, 1, *loaded));
  EXPECT_TRUE(loaded->IsEmpty());
}

TEST_F(PropertiesFixture, VisibilityAndTrash) {
  VDBQzTableProxy* region = GetTableProxy(3);
  EXPECT_TRUE(TableHasVisibleField(region, true));
  EXPECT_EQ(FindFirstVisibleField(region), 1);
  VRefPtr<DBQzBag> hidden = DBQzBag::New();
  hidden->SetBool("visible", false);
  SetFieldBag(3, 1, hidden);
  EXPECT_FALSE(TableHasVisibleField(region, true));
  EXPECT_TRUE(TableHasVisibleField(region, false));
  EXPECT_EQ(FindFirstVisibleField(region), 0);

  ASSERT_TRUE(region->SetTrashed(true, bc.Get()));
  EXPECT_TRUE(region->IsTrashed());
  EXPECT_FALSE(TableHasVisibleField(region, false));
  EXPECT_FALSE(IsTableVisibleAndNotTrashed(region));
  // The flag comes back from the engine after a structure change.
  bool changed = false;
  region->SyncWithEngine(true, &changed, nullptr);
  EXPECT_TRUE(region->IsTrashed());
  ASSERT_TRUE(region->SetTrashed(false, bc.Get()));
  EXPECT_FALSE(region->RetainEngineTable()->RetainExtraProperties()->HasAttribute("trashed"));
}

TEST_F(PropertiesFixture, NamesAreCheckedAndRefusalsShown) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  EXPECT_FALSE(CheckTableName(VString("Line"), true, nullptr));
  EXPECT_FALSE(CheckTableName(VString("9lives"), true, nullptr));
  EXPECT_TRUE(CheckTableName(VString("Customer"), true, customer));  // its own name
  EXPECT_FALSE(CheckFieldName(VString("NAME"), true, customer, -1));
  EXPECT_FALSE(CheckFieldName(VString("a-b"), true, customer, 1));
  EXPECT_TRUE(CheckFieldName(VString("name"), true, customer, 1));
  EXPECT_TRUE(CheckFieldName(VString("a-b"), true, nullptr, 1));  // no table, no question
  EXPECT_FALSE(CheckTableName(VString("Line"), false, nullptr));
  EXPECT_EQ(log.alerts, (std::vector<std::pair<sLONG, sLONG>>{{550, 3}, {550, 4}, {550, 6}, {550, 5}}));

  EXPECT_EQ(SetTableName(customer, VString("Client"), database.Get(), nullptr), VE_OK);
  VString name;
  GetTableName(customer, name);
  EXPECT_EQ(name.ToUTF8(), "Client");
  EXPECT_EQ(SetFieldName(customer, 1, VString("label"), nullptr, bc.Get()), VE_OK);
  EXPECT_EQ(SetFieldName(customer, 40, VString("x"), nullptr, bc.Get()), MakeVError(kCOMPONENT_NEXA, 1));
  EXPECT_EQ(SetTableName(nullptr, VString("x"), nullptr, nullptr), MakeVError(kCOMPONENT_NEXA, 1));
}

TEST_F(PropertiesFixture, DesignLocksShowTheHolder) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  VRefPtr<CDBQzContext> other = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<DBQzBag> who = DBQzBag::New();
  who->SetString("user_name", VString("lin"));
  other->SetLockOwnerDescription(who.Get());
  VRefPtr<CDBQzBaseContext> ob = other->RetainBaseContext(engine.Get());
  EXPECT_NE(LockTableStructure(ob.Get(), customer, 0, kLockInteractive, nullptr), 0);
  EXPECT_EQ(LockTableStructure(bc.Get(), customer, 0, 0, nullptr), 0);  // silent
  EXPECT_TRUE(log.lockAlerts.empty());
  EXPECT_EQ(LockTableStructure(bc.Get(), customer, 0, kLockInteractive, nullptr), 0);
  EXPECT_NE(LockFieldStructure(ob.Get(), customer, 2, kLockWaiting, nullptr), 0);
  EXPECT_EQ(LockFieldStructure(bc.Get(), customer, 2, kLockInteractive, nullptr), 0);
  EXPECT_EQ(log.lockAlerts, (std::vector<std::string>{"LOCKED_CS_Table [Customer] lin", "LOCKED_CS_Field [Customer]notes lin"}));
  EXPECT_EQ(LockFieldStructure(bc.Get(), customer, 99, kLockInteractive, nullptr), 0);
}

TEST(FieldTypeNames, FromTheLocalizedGroup) {
  VString text("unchanged");
  GetFieldTypeName(kQzType_Longint, text);
  EXPECT_EQ(text.ToUTF8(), "unchanged");  // no group
  GetDatabaseHooks().getOrderedStringsOfGroup = [](const char* group, std::vector<VString>& out) {
    if (std::string(group) != "FieldType") return false;
    for (const char* n : {"Alpha", "Text", "Real", "Integer", "Longint", "Date", "Time", "Boolean", "Picture",
                          "Subtable", "BLOB", "Float", "Integer 64 bits"})
      out.emplace_back(n);
    return true;
  };
  struct Case {
    sLONG type;
    const char* name;
  } cases[] = {{kQzType_Alpha, "Alpha"}, {24, "Alpha"},        {kQzType_UnicodeText, "Text"}, {kQzType_Longint, "Longint"},
               {kQzType_PictureCell, "Picture"}, {kQzType_Integer64, "Integer 64 bits"}, {kQzType_Undefined, "kept"}};
  for (const Case& c : cases) {
    VString name("kept");
    GetFieldTypeName(c.type, name);
    EXPECT_EQ(name.ToUTF8(), c.name) << c.type;
  }
  GetDatabaseHooks() = VDatabaseHooks();
}
