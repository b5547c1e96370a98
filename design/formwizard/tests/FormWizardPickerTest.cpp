// The field picker and the choices of the new-form dialog: fields chosen once each, loose or in
// groups, the kinds offered with and without a table, the templates listed and the name proposed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/AFieldGroup.h"
#include "design/formwizard/FieldPicker.h"
#include "design/formwizard/FormNames.h"
#include "design/formwizard/tests/WizardTestRecords.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "lists/VTree.h"

using namespace nexa;

namespace {

const char* kPickerStructure = R"(<base name="Picker" uuid="5A1E0C0DE0000000000000000000F0D2">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="born" type="8"/>
    <field name="file" type="18"/><field name="city" type="10" limiting_length="40"/></table>
  <table name="Company"><field name="title" type="10" limiting_length="40"/></table>
</base>)";

class FormWizardPicker : public WizardDatabaseTest {
 protected:
  FormWizardPicker() : WizardDatabaseTest(kPickerStructure) {}
  void SetUp() override {
    person = OpenTable("Person");
    company = OpenTable("Company");
    ASSERT_TRUE(person && company);
    // The available list as the dialog fills it for fields of the table and its related tables:
    // the table's fields, then a node of the other table's.
    for (sLONG f = 1; f <= 4; ++f) AddField(available, person, f);
    VTreeItem* node = available->AddNewItem(VString("[Company]"), 0, 0, nullptr, -1);
    VRefPtr<VTree> sub = VRefPtr<VTree>::Adopt(node->RetainSubList());
    AddField(sub.Get(), company, 1);
    node->Release();
  }
  void TearDown() override {
    available->Release();
    chosen->Release();
  }
  static void AddField(VTree* into, VDBQzTableProxy* table, sLONG field) {
    VTreeItem* item = into->AddNewItem(VString("f"), field, 0, table, -1);
    item->SetLongProperty(VString("X"), field);
    item->Release();
  }
  // The chosen list as text: fields by their text, groups in parentheses.
  static std::string Shown(const VTree* list) {
    std::string out;
    VTreeItemIterator items(list);
    for (VTreeItem* item = items.Next(); item; item = items.Next()) {
      if (!out.empty()) out += ", ";
      out += item->GetTextRef().ToUTF8();
      if (!item->GetUserData()) out += "(" + (item->GetSubList() ? Shown(item->GetSubList()) : "") + ")";
    }
    return out;
  }
  bool Hit(const char* name, bool groups = true) {
    return ApplyPickerButton(VString(name), *available, *chosen, person, groups);
  }

  VDBQzTableProxy* person = nullptr;
  VDBQzTableProxy* company = nullptr;
  VTree* available = new VTree;
  VTree* chosen = new VTree;
};

}  // namespace

TEST_F(FormWizardPicker, AllTwiceAddsEachFieldOnceAndLeavesTheBlobOut) {
  EXPECT_TRUE(Hit("bAll"));
  EXPECT_EQ(Shown(chosen), "name, born, city, [Company]title");
  EXPECT_TRUE(Hit("bAll"));
  EXPECT_EQ(Shown(chosen), "name, born, city, [Company]title");
  EXPECT_TRUE(Hit("bRemoveAll"));
  EXPECT_EQ(Shown(chosen), "");
  EXPECT_FALSE(Hit("bOther")) << "not a picker button";
}

TEST_F(FormWizardPicker, OneWalksDownTheListAndGroupsHoldTheirFields) {
  available->SetCurrentItem(available->GetItemAt(1));
  EXPECT_TRUE(Hit("bOne"));
  EXPECT_TRUE(Hit("bOne"));
  EXPECT_EQ(Shown(chosen), "name, born") << "each click takes the next field";
  // A group only where groups are allowed.
  EXPECT_TRUE(Hit("bNewGroup", false));
  EXPECT_EQ(Shown(chosen), "name, born");
  EXPECT_TRUE(Hit("bNewGroup"));
  VTreeItem* group = chosen->GetItemAt(3);
  ASSERT_TRUE(group && !group->GetUserData());
  EXPECT_TRUE(group->IsEnterable()) << "its name can be typed";
  // The other table's node goes into the group; a field already chosen is not taken again.
  EXPECT_EQ(AddChosenItem(*available->GetItemAt(5), *chosen, person, group), 1);
  EXPECT_EQ(AddChosenItem(*available->GetItemAt(1), *chosen, person, group), 0);
  AddField(available, person, 4);
  EXPECT_EQ(AddChosenItem(*available->GetItemAt(6), *chosen, person), 1);
  EXPECT_EQ(Shown(chosen), "name, born, Group([Company]title), city");
  // Field, group, field: three groups, the named one in the middle.
  AFieldGroupArray groups;
  BuildFieldGroups(chosen, person, groups);
  ASSERT_EQ(groups.Count(), 3);
  EXPECT_FALSE(groups.GetGroup(0)->IsNamed());
  EXPECT_EQ(groups.GetGroup(1)->GetName().ToUTF8(), "Group");
  EXPECT_EQ(groups.GetGroup(1)->GetAt(0).table, company->GetTableNumber());
  EXPECT_EQ(groups.GetGroup(2)->Count(), 1);
  chosen->SetCurrentItem(chosen->GetItemAt(1));
  EXPECT_TRUE(Hit("bRemoveOne"));
  EXPECT_EQ(Shown(chosen), "born, Group([Company]title), city");
}

TEST_F(FormWizardPicker, WithoutATableTwoKindsAreOfferedTheSecondForPrinting) {
  EXPECT_EQ(CountOfferedKinds(false), 2);
  EXPECT_EQ(FormKindOfTypeItem(false, 1), 1);
  EXPECT_EQ(FormKindOfTypeItem(false, 2), 3);
  EXPECT_EQ(TypeItemOfFormKind(false, 3), 2);
  EXPECT_EQ(TypeItemOfFormKind(false, 2), 1) << "a list form needs a table";
  EXPECT_EQ(CountOfferedKinds(true), 4);
  for (sLONG kind = 1; kind <= 4; ++kind) {
    EXPECT_EQ(FormKindOfTypeItem(true, kind), kind);
    EXPECT_EQ(TypeItemOfFormKind(true, kind), kind);
  }
  EXPECT_EQ(FormKindOfTypeItem(true, 0), 1);
}

TEST_F(FormWizardPicker, TemplatesBelow700AreNeverListedAndTheRestAreByName) {
  for (sLONG kind = 1; kind <= 4; ++kind) {
    std::vector<VString> names;
    std::vector<sWORD> ids;
    const sLONG selected = ListFormTemplates(kind, 861, names, ids);
    ASSERT_FALSE(ids.empty()) << kind;
    for (sWORD id : ids) EXPECT_TRUE(id < 0 || id >= 700) << kind << " lists " << id;
    for (size_t i = 1; i < names.size(); ++i) EXPECT_FALSE(names[i] < names[i - 1]) << kind;
    const bool listed = std::find(ids.begin(), ids.end(), 861) != ids.end();
    EXPECT_EQ(selected, listed ? 861 : ids.front()) << kind;
  }
  std::vector<VString> names;
  std::vector<sWORD> ids;
  EXPECT_EQ(ListFormTemplates(9, 861, names, ids), 0) << "no templates of an unknown kind";
}

TEST_F(FormWizardPicker, TheProposedNameKeepsCountingPastTheTakenOnes) {
  VFormList* forms = person->GetFormList();
  const VString base("Form");
  ASSERT_TRUE(forms->AddForm(9001, VString("Form1")));
  ASSERT_TRUE(forms->AddForm(9002, VString("Form2")));
  EXPECT_EQ(MakeUniqueFormName(db.Database(), person, base).ToUTF8(), "Form3");
  for (sLONG n = 3; n <= 999; ++n) {
    VString name("Form");
    VString number;
    number.FromLong(n);
    name += number;
    ASSERT_TRUE(forms->AddForm(9000 + n, name));
  }
  EXPECT_EQ(MakeUniqueFormName(db.Database(), person, base).ToUTF8(), "Form1000");
}
