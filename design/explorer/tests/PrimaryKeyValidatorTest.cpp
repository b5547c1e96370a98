// The primary keys the journal needs: the engine's answer counted, shown in the errors dialog
// and the wizard window, and what the open sequence makes of the counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/explorer/VPrimaryKeyValidator.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

std::string gKeyCheckAnswer;  // the engine's answer the tests give, JSON text

void KeyCheckOfTheTest(VQzDatabase&, VJSONObject& out) {
  VJSONValue value;
  ASSERT_EQ(VJSONImporter::ParseString(VString(gKeyCheckAnswer.c_str()), value), VE_OK) << gKeyCheckAnswer;
  VJSONObject* object = value.GetObject();
  ASSERT_TRUE(object);
  for (sLONG i = 0; i < object->GetPropertyCount(); ++i) out.SetProperty(object->GetNthName(i), object->GetNthValue(i));
}

class PrimaryKeys : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(R"(<base name="Keys" uuid="5A1E0C0DE0000000000000000000BE1B">
  <table name="Customer"><field name="id" type="4"/></table>
  <table name="Invoice"><field name="id" type="4"/></table>
  <table name="Old"><field name="id" type="4"/></table>
</base>)");
    previous = SetPrimaryKeyCheck(&KeyCheckOfTheTest);
  }
  void TearDown() override {
    ClosePrimaryKeyWizard();
    SetPrimaryKeyCheck(previous);
    CloseDialogSession();
  }
  std::string Uuid(sLONG table) const {
    return db->Database()->GetEngineDatabase()->RetainTable(table)->GetUUID().ToText();
  }
  std::string Entry(sLONG table, const char* name, sLONG state) const {
    return R"({"id":")" + Uuid(table) + R"(","name":")" + name + R"(","number":)" + std::to_string(table) +
           R"(,"primaryKeyValidityState":)" + std::to_string(state) + "}";
  }
  // Customer's key holds duplicates, Invoice has none, Old (in the trash) holds nulls; then a
  // table the engine no longer knows and an entry without id.
  void GiveMixedAnswer() {
    ASSERT_TRUE(db->Database()->GetTableProxy(3)->SetTrashed(true, nullptr));
    gKeyCheckAnswer = R"({"tables":[)" + Entry(1, "Customer", 2) + "," + Entry(2, "Invoice", 4) + "," + Entry(3, "Old", 3) +
              R"(,{"id":"0123456789ABCDEF0123456789ABCDEF","name":"Gone","number":9,"primaryKeyValidityState":2},)" +
              R"({"name":"NoId","number":1,"primaryKeyValidityState":2}]})";
  }
  static VRefPtr<VQzDialog> FrontDialog() {
    return VRefPtr<VQzDialog>::Adopt(VQzDialog::GetDialogOfWindow(VWindowMgr::Get()->GetFrontWindow()));
  }
  static std::vector<std::string> Texts(VQzDialog* dialog, const char* name) {
    auto variable =
        VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
    VDataSource_array array(variable.Get());
    std::vector<std::string> out;
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      VString text;
      array.GetTextElement(i, text);
      out.push_back(text.ToUTF8());
    }
    return out;
  }
  PrimaryKeyCheck previous = nullptr;
};

TEST_F(PrimaryKeys, TheEngineKeysEveryRecordByItsNumberSoNothingIsReported) {
  SetPrimaryKeyCheck(nullptr);  // the engine's own
  VPrimaryKeyValidator validator(db->Database());
  EXPECT_EQ(validator.Validate(), VE_OK);
  EXPECT_EQ(validator.GetIssueCount(), 0);
  EXPECT_EQ(validator.GetJournaledIssueCount(), 0);
  // The dialog still opens when asked, with no table in it.
  std::vector<std::string> tables{"?"};
  actions.push_back([&] {
    tables = Texts(FrontDialog().Get(), "tTxt_tables");
    server.InjectKey(kKeyEnter, 0);
  });
  VError error = -1;
  EXPECT_EQ(validator.ShowErrors(&error, 2), 1);
  EXPECT_EQ(error, VE_OK);
  EXPECT_TRUE(tables.empty());
}

TEST_F(PrimaryKeys, WithoutADatabaseTheCheckFailsAndNothingIsShown) {
  VPrimaryKeyValidator validator(nullptr);
  EXPECT_EQ(validator.Validate(), kPrimaryKeyNoDatabase);
  EXPECT_EQ(validator.GetIssueCount(), 0);
  VError error = VE_OK;
  EXPECT_EQ(validator.ShowErrors(&error, 1), 1);
  EXPECT_EQ(error, kPrimaryKeyNoDatabase);
}

TEST_F(PrimaryKeys, OnlyTablesTheStructureHoldsOutsideTheTrashAreCountedAndListed) {
  GiveMixedAnswer();
  VPrimaryKeyValidator validator(db->Database());
  ASSERT_EQ(validator.Validate(), VE_OK);
  EXPECT_EQ(validator.GetIssueCount(), 2);
  EXPECT_EQ(validator.GetJournaledIssueCount(), 2);

  // The dialog lists them with their messages; choosing the wizard answers 2.
  std::vector<std::string> tables, messages;
  bool compiledOnly = true, wizardShown = false;
  sLONG context = 0;
  actions.push_back([&] {
    VRefPtr<VQzDialog> dialog = FrontDialog();
    ASSERT_TRUE(dialog);
    tables = Texts(dialog.Get(), "tTxt_tables");
    messages = Texts(dialog.Get(), "tTxt_messages");
    compiledOnly = dialog->GetBooleanVariable(VString("pkCompiledOnly"));
    wizardShown = dialog->IsObjectVisible(VString("bWizard"), false);
    context = dialog->GetLongVariable(VString("PKerrorContext"));
    server.InjectClick(Front(), 355, 273);  // "Mend keys..."
  });
  VError error = -1;
  EXPECT_EQ(validator.ShowErrors(&error, 2), 2);
  EXPECT_EQ(error, VE_OK);
  EXPECT_EQ(tables, (std::vector<std::string>{"Customer", "Invoice"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"The primary key holds duplicate values.", "The table has no primary key."}));
  // A missing key in a structure with its source code: the wizard may make one.
  EXPECT_FALSE(compiledOnly);
  EXPECT_TRUE(wizardShown);
  EXPECT_EQ(context, 2);

  // Continue (the default button) answers 1, closing the window 0.
  actions.push_back([&] { server.InjectKey(kKeyEnter, 0); });
  EXPECT_EQ(validator.ShowErrors(&error, 1), 1);
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  EXPECT_EQ(validator.ShowErrors(&error, 1), 0);
}

TEST_F(PrimaryKeys, OnlyBadValuesNeedNoWizard) {
  gKeyCheckAnswer = R"({"tables":[)" + Entry(1, "Customer", 3) + "]}";
  VPrimaryKeyValidator validator(db->Database());
  ASSERT_EQ(validator.Validate(), VE_OK);
  bool compiledOnly = false;
  actions.push_back([&] {
    VRefPtr<VQzDialog> dialog = FrontDialog();
    ASSERT_TRUE(dialog);
    compiledOnly = dialog->GetBooleanVariable(VString("pkCompiledOnly"));
    server.InjectKey(kKeyEnter, 0);
  });
  EXPECT_EQ(validator.ShowErrors(nullptr, 1), 1);
  EXPECT_TRUE(compiledOnly);
}

TEST_F(PrimaryKeys, TheWizardIsOneWindowListingDuplicateAndNullKeys) {
  GiveMixedAnswer();
  EXPECT_FALSE(IsPrimaryKeyWizardOpen());
  OpenPrimaryKeyWizard(db->Database());
  ASSERT_TRUE(IsPrimaryKeyWizardOpen());
  VRefPtr<VQzDialog> dialog = FrontDialog();
  ASSERT_TRUE(dialog);
  // Every entry of the answer with duplicate or null values, by number, as the engine gave it; a
  // missing key is not the wizard's.
  auto variable =
      VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("pk_C_statusIDs"), 5));
  std::vector<sLONG> numbers;
  {
    VDataSource_array array(variable.Get());
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      sLONG n = 0;
      array.GetLongElement(i, &n);
      numbers.push_back(n);
    }
  }
  EXPECT_EQ(numbers, (std::vector<sLONG>{1, 3, 9, 1}));
  const std::string duplicates = "The primary key holds duplicate values.";
  EXPECT_EQ(Texts(dialog.Get(), "pk_C_statusErrorMessages"),
            (std::vector<std::string>{duplicates, "The primary key holds null values.", duplicates, duplicates}));
  // A second open brings the same window forward.
  std::vector<VWindow> before, after;
  VWindowMgr::Get()->GetWindows(before);
  OpenPrimaryKeyWizard(db->Database());
  VWindowMgr::Get()->GetWindows(after);
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(FrontDialog(), dialog);
  // Closed, the next open makes a new one.
  ClosePrimaryKeyWizard();
  EXPECT_FALSE(IsPrimaryKeyWizardOpen());
  OpenPrimaryKeyWizard(nullptr);  // without a database: the window with empty lists
  EXPECT_TRUE(IsPrimaryKeyWizardOpen());
}

TEST_F(PrimaryKeys, TheOpenSequenceHearsTheCountsThroughItsHook) {
  InstallPrimaryKeyValidation();
  GiveMixedAnswer();
  sLONG issues = -1, journaled = -1;
  ASSERT_TRUE(GetDatabaseServices().validatePrimaryKeys);
  EXPECT_EQ(GetDatabaseServices().validatePrimaryKeys(*db->Database(), &issues, &journaled), VE_OK);
  EXPECT_EQ(issues, 2);
  EXPECT_EQ(journaled, 2);
  GetDatabaseServices().validatePrimaryKeys = nullptr;
}

}  // namespace
