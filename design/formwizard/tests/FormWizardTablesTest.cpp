// The wizard's helpers over a real database: fields of another table in the field groups, and
// the names proposed for a table's new form against that table's own form list.
#include <gtest/gtest.h>

#include <memory>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "design/FieldObject.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/FormNames.h"
#include "design/formwizard/LayoutChains.h"
#include "design/formwizard/VWordArray.h"
#include "design/formwizard/AFormSample.h"
#include "design/formwizard/WizardResources.h"
#include "design/formwizard/tests/WizardTestRecords.h"
#include "language/interpreter/VQzTokens.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"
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

// --- related tables ---------------------------------------------------------------------------------

namespace {

// Invoices name their customer and their seller (both companies: Company is related through two
// fields); a line names its invoice, whose customer loads by itself; Region and Company name each
// other, a cycle.
const char* kRelatedStructure = R"(<base name="Related" uuid="5A1E0C0DE0000000000000000000F0A2">
  <table name="Company"><field name="id" type="4" unique="true"/><field name="title" type="10" limiting_length="40"/>
    <field name="region" type="4"/></table>
  <table name="Invoice"><field name="number" type="4" unique="true"/><field name="customer" type="4"/>
    <field name="seller" type="4"/></table>
  <table name="Line"><field name="invoice" type="4"/><field name="amount" type="6"/></table>
  <table name="Region"><field name="id" type="4" unique="true"/><field name="capital" type="4"/></table>
  <relation name_Nto1="customer" name_1toN="bought">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Invoice"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Company"/></field_ref></related_field>
  </relation>
  <relation name_Nto1="seller" name_1toN="sold">
    <related_field kind="source"><field_ref name="seller"><table_ref name="Invoice"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Company"/></field_ref></related_field>
  </relation>
  <relation name_Nto1="invoice" name_1toN="lines" auto_load_Nto1="true">
    <related_field kind="source"><field_ref name="invoice"><table_ref name="Line"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="number"><table_ref name="Invoice"/></field_ref></related_field>
  </relation>
  <relation name_Nto1="region" name_1toN="companies">
    <related_field kind="source"><field_ref name="region"><table_ref name="Company"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Region"/></field_ref></related_field>
  </relation>
  <relation name_Nto1="capital" name_1toN="capitalOf">
    <related_field kind="source"><field_ref name="capital"><table_ref name="Region"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Company"/></field_ref></related_field>
  </relation>
  <index name="company_id" unique_keys="true"><field_ref name="id"><table_ref name="Company"/></field_ref></index>
  <index name="invoice_number" unique_keys="true"><field_ref name="number"><table_ref name="Invoice"/></field_ref></index>
  <index name="region_id" unique_keys="true"><field_ref name="id"><table_ref name="Region"/></field_ref></index>
</base>)";

class FormWizardRelated : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallFormListServices(); }
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    for (const char* name : {"Company", "Invoice", "Line", "Region"})
      tables.push_back(db.Database()->GetTableProxy(db.TableNumber(name)));
    for (VDBQzTableProxy* t : tables) ASSERT_TRUE(t);
  }
  VDBQzTableProxy* T(size_t i) const { return tables[i]; }
  static std::vector<sWORD> Words(const VWordArray& a) {
    std::vector<sWORD> out;
    for (sLONG i = 0; i < a.GetCount(); ++i) out.push_back(a.GetWord(i));
    return out;
  }

  DatabaseCommandRunner db{kRelatedStructure};
  std::vector<VDBQzTableProxy*> tables;
};

}  // namespace

TEST_F(FormWizardRelated, ATableRelatedThroughTwoFieldsIsListedOnce) {
  std::vector<sLONG> entries;
  std::vector<VString> names;
  EXPECT_EQ(ListRelatedTables(entries, T(0), names), 2);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].ToUTF8(), "[Invoice]");
  EXPECT_EQ(entries[0], -T(1)->GetTableNumber());
  EXPECT_EQ(names[1].ToUTF8(), "[Region]");
  EXPECT_EQ(ListRelatedTables(entries, nullptr, names), 0);
  EXPECT_EQ(names.size(), 2u) << "nothing added without a table";
  // The first table of the database is searched too.
  std::vector<sLONG> regionEntries;
  std::vector<VString> regionNames;
  EXPECT_EQ(ListRelatedTables(regionEntries, T(3), regionNames), 1);
  ASSERT_EQ(regionNames.size(), 1u);
  EXPECT_EQ(regionNames[0].ToUTF8(), "[Company]");
}

TEST_F(FormWizardRelated, TheMethodRelatesTheFieldsLeadingToTheOtherTablesOnce) {
  const sLONG company = T(0)->GetTableNumber(), region = T(3)->GetTableNumber();
  struct Case {
    const char* what;
    size_t form;
    std::vector<std::pair<sLONG, sLONG>> fields;
    std::vector<sWORD> expected;
  };
  const std::vector<Case> cases = {
      {"the form's own fields need no relation", 1, {{0, 1}, {0, 2}}, {}},
      // Company first through customer (field 2), the first field that leads there.
      {"two fields of one table give one relation", 1, {{0, 1}, {company, 2}, {company, 1}}, {2}},
      {"through Company to Region", 1, {{region, 1}}, {2}},
      {"the invoice a line loads by itself is not related", 2, {{0, 2}, {T(1)->GetTableNumber(), 1}}, {}},
      {"a Region's capital is a company", 3, {{company, 2}}, {2}},
      // Region leads to Company, which leads back to Region only: the search ends.
      {"the cycle between Region and Company ends", 3, {{T(2)->GetTableNumber(), 2}}, {}},
      {"a field number outside its table is passed", 1, {{company, 9}}, {}},
  };
  for (const Case& c : cases) {
    AFieldGroupArray groups;
    auto group = std::make_unique<AFieldGroup>(T(c.form));
    for (const auto& [table, field] : c.fields) group->Append(table, field);
    groups.Append(std::move(group));
    VWordArray out(1, 0);
    out.AddWord(99);
    groups.CollectRelationFields(T(c.form), out);
    EXPECT_EQ(Words(out), c.expected) << c.what;
  }
}

TEST_F(FormWizardRelated, AGeneratedFormRelatesTheCompanyItShowsInItsMethod) {
  WizardTestRecords records;
  ASSERT_TRUE(records.Open());
  VDBQzTableProxy* invoice = T(1);
  AFieldGroupArray groups;
  auto group = std::make_unique<AFieldGroup>(invoice);
  group->Append(0, 1);
  group->Append(T(0)->GetTableNumber(), 2);
  groups.Append(std::move(group));
  VLayoutDocument* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  std::unique_ptr<AFormSample> sample(OpenSample(1, 863, invoice, &groups, document, VString("With company")));
  ASSERT_TRUE(sample);
  const sLONG id = sample->GenerateForm(0);
  ASSERT_GT(id, 0);
  VRefPtr<VFormInfo> info =
      VRefPtr<VFormInfo>::Adopt(db.Database()->GetTableFormList(invoice)->NewFormInfoByKey(id));
  ASSERT_TRUE(info);
  const sLONG method = info->GetFormMethodID();
  ASSERT_GT(method, 0) << "the form has its method";
  std::vector<uBYTE> stored;
  ASSERT_EQ(GetUserResources()->GetResource(kResType_MethodCode, method, stored), 0);
  VRefPtr<VQzTokens> expected = db.Parse("Relate one([Invoice]customer)");
  ASSERT_TRUE(expected) << db.ParseErrors();
  std::vector<uint8_t> code;
  ASSERT_TRUE(expected->Serialize(code));
  EXPECT_EQ(std::vector<uBYTE>(code.begin(), code.end()), stored);

  // A form of the invoice's own fields has no method.
  AFieldGroupArray own;
  auto mine = std::make_unique<AFieldGroup>(invoice);
  mine->Append(0, 1);
  own.Append(std::move(mine));
  std::unique_ptr<AFormSample> plain(OpenSample(1, 863, invoice, &own, document, VString("Plain")));
  ASSERT_TRUE(plain);
  const sLONG second = plain->GenerateForm(0);
  ASSERT_GT(second, 0);
  info = VRefPtr<VFormInfo>::Adopt(db.Database()->GetTableFormList(invoice)->NewFormInfoByKey(second));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetFormMethodID(), 0);
  plain.reset();
  sample.reset();
  document->Release();
}
