// The design explorer's groups of a real structure: what loading lists, the trash it saves when
// there is none, the default groups of a new structure, and groups read back from their resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "ui/GroupMgr.h"

using namespace nexa;

namespace {

const char* kGroupMgrStructure = R"(<base name="Groups" uuid="5A1E0C0DE0000000000000000000D1A5">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
  <table name="City"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

const char* kForm = R"({"name": "%s", "pages": [{"objects": [
  {"class": "text", "name": "t", "rect": [10, 10, 30, 100], "text": "x"}]}]})";

std::string Form(const char* name) {
  std::string text(kForm);
  text.replace(text.find("%s"), 2, name);
  return text;
}

class Groups : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kGroupMgrStructure, {{"forms/Start.json", Form("Start")},
                             {"tables/Person/forms/List.json", Form("List")},
                             {"methods/Hello.txt", "ALERT(\"Hello\")"}});
  }
  void TearDown() override { CloseSession(); }
  VRefPtr<GroupMgr> Load(bool createDefaults) {
    return VRefPtr<GroupMgr>::Adopt(NewGroupMgr(db->Database(), createDefaults));
  }
};

TEST_F(Groups, WithoutGroupsTheObjectsAreListedAndATrashIsSaved) {
  auto groups = Load(false);
  ASSERT_EQ(groups->GetTables().size(), 2u);
  EXPECT_LT(groups->GetTables()[0].id, groups->GetTables()[1].id);
  // The project form before the tables' forms.
  ASSERT_EQ(groups->GetForms().size(), 2u);
  EXPECT_EQ(groups->GetForms()[0].table, 0);
  EXPECT_GT(groups->GetForms()[1].table, 0);
  // Every project method of the database's own list, in its order.
  VMethodList* methods = db->Database()->GetMethodList();
  ASSERT_NE(methods, nullptr);
  ASSERT_EQ(groups->GetMethods().size(), size_t(methods->CountMethods()));
  const ExplorerObject hello{ExplorerObject::kMethod, 0, methods->FindIdByName(VString("Hello"))};
  EXPECT_NE(std::find(groups->GetMethods().begin(), groups->GetMethods().end(), hello), groups->GetMethods().end());
  EXPECT_TRUE(groups->GetGroups().empty());
  ASSERT_NE(groups->GetTrash(), nullptr);
  EXPECT_FALSE(groups->GetTrash()->name.IsEmpty());
  // The trash was saved: the next load finds it and still has no group.
  auto again = Load(true);
  ASSERT_NE(again->GetTrash(), nullptr);
  EXPECT_EQ(again->GetTrash()->name, groups->GetTrash()->name);
}

TEST_F(Groups, ANewStructureGetsTheDefaultGroupsAndTheyComeBackFromTheirResources) {
  auto groups = Load(true);
  ASSERT_EQ(groups->GetGroups().size(), 4u);
  const ObjectQzGroup& top = groups->GetGroups()[0];
  ASSERT_EQ(top.members.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(top.members[i].kind, ExplorerObject::kGroup);
    EXPECT_EQ(top.members[i].id, groups->GetGroups()[i + 1].id);
  }
  EXPECT_EQ(groups->GetGroups()[1].members, groups->GetTables());
  EXPECT_EQ(groups->GetGroups()[2].members, groups->GetForms());
  EXPECT_EQ(groups->GetGroups()[3].members, groups->GetMethods());
  // Opened again (asked for the defaults too): the stored groups, no new ones, the trash apart.
  auto again = Load(true);
  ASSERT_EQ(again->GetGroups().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(again->GetGroups()[i].name, groups->GetGroups()[i].name) << i;
    EXPECT_EQ(again->GetGroups()[i].members, groups->GetGroups()[i].members) << i;
    EXPECT_NE(again->GetGroups()[i].id, 0);
  }
  ASSERT_NE(again->GetTrash(), nullptr);
  EXPECT_EQ(again->FindGroup(again->GetTrash()->name), nullptr);
}

TEST(GroupMembers, StoredAsACountAndTripletsAndDamagedDataReadsAsNothing) {
  const std::vector<ExplorerObject> members = {{ExplorerObject::kTable, 2, 2}, {ExplorerObject::kForm, 0, -7}};
  const std::vector<uBYTE> data = GroupMgr::WriteMembers(members);
  const std::vector<uBYTE> expected = {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2,
                                       0, 0, 0, 2, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF9};
  EXPECT_EQ(data, expected);
  std::vector<ExplorerObject> read;
  ASSERT_TRUE(GroupMgr::ReadMembers(data, read));
  EXPECT_EQ(read, members);
  std::vector<uBYTE> shorter(data.begin(), data.end() - 1);
  std::vector<uBYTE> miscounted = data;
  miscounted[3] = 3;
  for (const auto& bad : {std::vector<uBYTE>{}, std::vector<uBYTE>{0, 0}, shorter, miscounted})
    EXPECT_FALSE(GroupMgr::ReadMembers(bad, read)) << bad.size();
}

}  // namespace
