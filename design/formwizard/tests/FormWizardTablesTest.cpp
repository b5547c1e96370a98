// The wizard's helpers over a real database: fields of another table in the field groups, and
// the names proposed for a table's new form against that table's own form list.
#include <gtest/gtest.h>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "design/FieldObject.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/FormNames.h"
#include "design/formwizard/LayoutChains.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "lists/VTree.h"

using namespace nexa;

namespace {

const char* kWizardTablesStructure = R"(<base name="Wizard" uuid="5A1E0C0DE0000000000000000000F0A1">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="born" type="8"/></table>
  <table name="Company"><field name="title" type="10" limiting_length="40"/><field name="city" type="10" limiting_length="40"/></table>
</base>)";

class FormWizardTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallFormListServices(); }
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    person = db.Database()->GetTableProxy(db.TableNumber("Person"));
    company = db.Database()->GetTableProxy(db.TableNumber("Company"));
    ASSERT_TRUE(person && company);
  }
  static void AddField(VTree* into, VDBQzTableProxy* table, sLONG field) {
    VTreeItem* item = into->AddNewItem(VString("f"), field, 0, table, -1);
    item->SetLongProperty(VString("X"), field);
    item->Release();
  }

  DatabaseCommandRunner db{kWizardTablesStructure};
  VDBQzTableProxy* person = nullptr;
  VDBQzTableProxy* company = nullptr;
};

}  // namespace

TEST_F(FormWizardTables, AFieldOfAnotherTableKeepsItsTableNumber) {
  VTree* chosen = new VTree;
  AddField(chosen, person, 1);
  AddField(chosen, company, 2);
  AddField(chosen, person, 2);
  AFieldGroupArray groups;
  BuildFieldGroups(chosen, person, groups);
  chosen->Release();
  ASSERT_EQ(groups.Count(), 1);
  AFieldGroup* group = groups.GetGroup(0);
  EXPECT_EQ(group->GetTable(), person);
  ASSERT_EQ(group->Count(), 3);
  sLONG field = 0;
  EXPECT_EQ(group->GetAt(0, &field).table, 0) << "the form's own table is 0";
  EXPECT_EQ(field, 1);
  const AFieldDesc other = group->GetAt(1, &field);
  EXPECT_EQ(other.table, company->GetTableNumber());
  EXPECT_EQ(field, 2);
  EXPECT_EQ(other.AsLong(), uLONG(uWORD(company->GetTableNumber())) | (uLONG(2) << 16));
  EXPECT_EQ(group->GetAt(2).table, 0);
}

TEST_F(FormWizardTables, ANewFormNameIsFreeInItsOwnTablesList) {
  VQzDatabase* database = db.Database();
  VFormList* people = database->GetTableFormList(person);
  VFormList* companies = database->GetTableFormList(company);
  ASSERT_TRUE(people && companies);
  ASSERT_NE(people, companies);
  const VString base("Output ");
  EXPECT_EQ(MakeUniqueFormName(database, person, base).ToUTF8(), "Output 1");
  ASSERT_TRUE(people->AddForm(9001, VString("Output 1")));
  ASSERT_TRUE(people->AddForm(9002, VString("Output 3")));
  ASSERT_TRUE(companies->AddForm(9003, VString("Output 2")));
  EXPECT_TRUE(FormNameExists(database, person, VString("Output 3")));
  EXPECT_FALSE(FormNameExists(database, person, VString("Output 2"))) << "another table's form";
  EXPECT_FALSE(FormNameExists(database, nullptr, VString("Output 1"))) << "the project's list is its own";
  EXPECT_EQ(MakeUniqueFormName(database, person, base).ToUTF8(), "Output 2");
  EXPECT_EQ(MakeUniqueFormName(database, company, base).ToUTF8(), "Output 1");
  ASSERT_TRUE(people->AddForm(9004, VString("Output 2")));
  EXPECT_EQ(MakeUniqueFormName(database, person, base).ToUTF8(), "Output 4");
}

// --- chains thrown away -------------------------------------------------------------------------

namespace {

// Tells, when it is destroyed, which object method it still held.
template <class T>
class MethodWitness : public T {
 public:
  MethodWitness(VLayoutDocument* d, sLONG method, sLONG* seen) : T(d), fSeen(seen) { this->SetObjectMethodID(method); }
  ~MethodWitness() override { *fSeen = this->GetObjectMethodID(); }

 private:
  sLONG* fSeen;
};

}  // namespace

TEST(FormWizardChainsDeleted, FieldsAndVariablesLetGoOfTheirMethodsOnlyWhenAsked) {
  VLayoutDocument* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  for (bool detach : {true, false}) {
    sLONG seenField = -1, seenVariable = -1;
    LayoutObject* tail = nullptr;
    auto* field = new MethodWitness<FieldObject>(d, 41, &seenField);
    auto* variable = new MethodWitness<VarObject>(d, 42, &seenVariable);
    AppendChain(field, tail);
    AppendChain(variable, tail);
    DeleteChain(variable, detach);  // from any object of the chain
    EXPECT_EQ(seenField, detach ? 0 : 41) << detach;
    EXPECT_EQ(seenVariable, detach ? 0 : 42) << detach;
  }
  DeleteChain(nullptr, true);
  d->Release();
}
