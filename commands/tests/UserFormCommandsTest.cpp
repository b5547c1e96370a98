// Users' own copies of a form through the commands: created once per name, listed while they
// match the form, replaced after the form changed, deleted with their directory.
#include <gtest/gtest.h>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/UserFormDirectory.h"
#include "design/VLayoutDocument.h"
#include "forms/VFormList.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "tools/MethodSourceTokens.h"

using nexa::sLONG;
using nexa::uBYTE;

namespace {

const char* kUserFormCommandsStructure = R"(<base name="Users">
  <table name="Person"><field name="name" type="10" limiting_length="40"/></table>
</base>)";
const char* kForm = R"({"name": "Entry",
  "pages": [{"objects": [{"class": "field", "name": "fName", "rect": [10, 10, 30, 200], "field": "name"}]}]})";

class UserFormCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    InstallFormListServices();
  }
  void SetUp() override {
    db = std::make_unique<DatabaseCommandRunner>(kUserFormCommandsStructure, std::map<std::string, std::string>{
                                                                 {"tables/Person/forms/Entry.json", kForm}});
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
    store = db->Database()->GetPseudoResourceManager()->GetMainContainer();
    ASSERT_NE(store, nullptr);
    const std::vector<sLONG> ids = store->GetResourceIDs(kResType_Form);
    ASSERT_EQ(ids.size(), 1u);
    baseId = ids[0];
  }

  double Run(const std::string& text) {
    const double error = db->Run(text);
    EXPECT_EQ(db->ParseErrors(), "");
    return error;
  }
  std::string List() {
    EXPECT_EQ(Run("Text array($names;1)\r$names{1}:=\"kept\"\rUser form list([Person];\"Entry\";$names)\r"
                  "vAll:=\"\"\rFor ($i;1;Size of array($names))\rvAll:=vAll+$names{$i}+\";\"\rEnd for"),
              0);
    return db->Text("vAll");
  }
  // A change of the form as the editor saves it: a new protection stamp in its layout.
  void ChangeBaseForm(sLONG stamp) {
    std::vector<uBYTE> data;
    ASSERT_EQ(store->GetResource(kResType_Form, baseId, data), 0);
    auto* document = new VLayoutDocument(nullptr, baseId, baseId, store, false);
    document->LoadFromBytes(data, 0);
    document->properties.protectionStamp = stamp;
    std::vector<uBYTE> saved;
    EXPECT_TRUE(document->Save(saved, false));
    document->Release();
    ASSERT_EQ(store->WriteResource(kResType_Form, baseId, saved.data(), saved.size()), 0);
  }
  bool HasDirectory() {
    std::vector<uBYTE> data;
    return store->GetResource(nexa::MakeOsType('F', 'O', 'Q', 'U'), baseId, data) == 0;
  }

  std::unique_ptr<DatabaseCommandRunner> db;
  CPseudoResContainer* store = nullptr;
  sLONG baseId = 0;
};

TEST_F(UserFormCommands, ANameIsCreatedOnceAndListedAfterTheArraysElements) {
  EXPECT_EQ(Run("Create user form([Person];\"Entry\";\"Mine\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(Run("Create user form([Person];\"Entry\";\"Mine\")"), kUserFormErrExists);
  EXPECT_EQ(Run("Create user form([Person];\"Entry\";\"Yours\")"), 0);
  EXPECT_EQ(List(), "kept;Mine;Yours;");
  // The copy holds the form's definition.
  std::vector<uBYTE> base, copy;
  store->GetResource(kResType_Form, baseId, base);
  UserFormDirectory directory(store, store);
  const sLONG copyId = directory.EnsureUserForm(baseId, "Mine", false);
  ASSERT_NE(copyId, 0);
  EXPECT_NE(copyId, baseId);
  store->GetResource(kResType_Form, copyId, copy);
  EXPECT_EQ(copy, base);
}

TEST_F(UserFormCommands, AChangedFormHidesItsCopiesUntilTheyAreMadeAgain) {
  ASSERT_EQ(Run("Create user form([Person];\"Entry\";\"Mine\")"), 0);
  ChangeBaseForm(42);
  EXPECT_EQ(List(), "kept;");
  EXPECT_EQ(Run("Delete user form([Person];\"Entry\";\"Mine\")\rvOK:=OK"), kUserFormErrNotFound);
  // Made again, the copy takes the changed form and is listed once.
  EXPECT_EQ(Run("Create user form([Person];\"Entry\";\"Mine\")"), 0);
  EXPECT_EQ(List(), "kept;Mine;");
  EXPECT_EQ(GetFormDefinitionStamp(store, UserFormDirectory(store, store).EnsureUserForm(baseId, "Mine", false)), 42);
}

TEST_F(UserFormCommands, DeletingTheLastCopyRemovesTheDirectory) {
  ASSERT_EQ(Run("Create user form([Person];\"Entry\";\"A\")\rCreate user form([Person];\"Entry\";\"B\")"), 0);
  const sLONG copyA = UserFormDirectory(store, store).EnsureUserForm(baseId, "A", false);
  EXPECT_EQ(Run("Delete user form([Person];\"Entry\";\"A\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  std::vector<uBYTE> gone;
  EXPECT_NE(store->GetResource(kResType_Form, copyA, gone), 0);
  EXPECT_EQ(List(), "kept;B;");
  EXPECT_TRUE(HasDirectory());
  EXPECT_EQ(Run("Delete user form([Person];\"Entry\";\"B\")"), 0);
  EXPECT_FALSE(HasDirectory());
  EXPECT_EQ(List(), "kept;");
}

TEST_F(UserFormCommands, BadNamesAndFormsAnswerTheirErrors) {
  struct Case {
    const char* code;
    double error;
  };
  const Case cases[] = {
      {"Create user form([Person];\"Entry\";\"\")", kUserFormErrEmptyName},
      {"Delete user form([Person];\"Entry\";\"\")", kUserFormErrNotFound},
      {"Delete user form([Person];\"Entry\";\"Never made\")", kUserFormErrNotFound},
      {"Create user form([Person];\"No such form\";\"Mine\")", kUserFormErrNoForm},
      {"Text array($n;0)\rUser form list([Person];\"No such form\";$n)", kUserFormErrNoForm},
      {"Edit user form([Person];\"No such form\")", kUserFormErrNoForm},
      {"Edit user form([Person];\"Entry\";\"\")", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(c.code) + "\rvOK:=OK"), c.error) << c.code;
  }
  // Nobody is there to act on the editor: it ends at once and nothing was saved.
  EXPECT_EQ(Run("vOK:=1\rEdit user form([Person];\"Entry\")\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 0);
  // A definition gone from the store.
  ASSERT_EQ(store->RemoveResource(kResType_Form, baseId), 0);
  EXPECT_EQ(Run("Create user form([Person];\"Entry\";\"Mine\")"), kUserFormErrNotHostForm);
  EXPECT_EQ(Run("Edit user form([Person];\"Entry\")"), kUserFormErrNotHostForm);
}

}  // namespace
