// The maintenance center over the program's own page forms: the page a startup bag asks for, the
// page buttons at idle and while a run goes on, switching pages in one window, the page kept for
// the next opening, and the first page's files and tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <type_traits>

#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "maintenance/VMaintenanceCenterLink.h"
#include "maintenance/center/VMaintenanceCenter.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "ui/dialogs/VQzDialog.h"

namespace {

using namespace nexa;
namespace fs = std::filesystem;

// What one page showed while the center ran.
struct Seen {
  sLONG page = 0;
  std::map<sLONG, bool> buttons;  // page button enabled
  std::map<sLONG, sLONG> marks;   // page button variable
  bool stuffInited = false;
  VRect bounds;
};

class MaintenanceCenter : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(R"(<base name="Shop"><table name="Item"><field name="name" type="10"/></table></base>)", {});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs) << "the dialog database is built beside the program";
    SetDialogDatabase(dialogs.Get());
    SetRememberedMaintenancePage(1);
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  // Done by the user on the page shown, once it waits.
  void OnPage(const std::function<void(MSC_Verify&)>& act) {
    actions.push_back([this, act] {
      MSC_Verify* page = GetCurrentMaintenancePage();
      ASSERT_TRUE(page && page->GetDialog());
      seen.push_back(Look(*page));
      act(*page);
    });
  }
  static Seen Look(MSC_Verify& page) {
    Seen s;
    s.page = page.GetPageNumber();
    VQzDialog* dialog = page.GetDialog();
    for (sLONG n = 1; n <= kMaintenancePageCount; ++n) {
      const VString name(MaintenancePageName(n).c_str());
      s.buttons[n] = dialog->IsObjectEnabled(name, true);
      s.marks[n] = dialog->GetLongVariable(name);
    }
    s.stuffInited = dialog->GetBooleanVariable(VString("DT_StuffInited"));
    s.bounds = dialog->GetWindow().GetBounds();
    return s;
  }
  static void Close(MSC_Verify& page) { page.GetDialog()->Cancel(); }
  static void Click(MSC_Verify& page, sLONG button) {
    page.ObjectClicked(page.GetDialog(), 0, VString(MaintenancePageName(button).c_str()));
  }
  // The form array of that name, read element by element; its type when asked.
  template <typename T>
  static std::vector<T> Elements(VQzDialog* dialog, const char* name, uint8_t* type = nullptr) {
    VRefPtr<VDataSource_variable> variable =
        VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
    VDataSource_array array(variable.Get());
    if (type) *type = array.GetValueType(nullptr);
    std::vector<T> out;
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      T value{};
      if constexpr (std::is_same_v<T, std::string>) {
        VString text;
        array.GetTextElement(i, text);
        value = text.ToUTF8();
      } else {
        array.GetLongElement(i, &value);
      }
      out.push_back(value);
    }
    return out;
  }
  static std::vector<std::string> Texts(VQzDialog* dialog, const char* name) { return Elements<std::string>(dialog, name); }
  // The records counted, checked to be a longint array.
  static std::vector<sLONG> Records(VQzDialog* dialog) {
    uint8_t type = 0;
    std::vector<sLONG> records = Elements<sLONG>(dialog, "DT_W_TableRecords", &type);
    EXPECT_EQ(type, VT_ARRAY_LONGINT);
    return records;
  }
  // A structure of its own, with a table deleted, and its data file holding two records.
  void MakeFilesOfTheirOwn(bool withData) {
    structure = dir.File("Stock.QZB");
    data = dir.File("Stock.QZD");
    VRefPtr<CDBQzBase> base = storex_test::CreateBase(structure);
    for (const char* name : {"Parts", "Gone", "Orders"})
      ASSERT_EQ(base->CreateTable(storex_test::Table(name, {storex_test::Field("name", DB_TEXT)}), nullptr), VE_OK);
    ASSERT_EQ(base->DeleteTable(2, nullptr), VE_OK);
    if (withData) {
      ASSERT_EQ(base->CreateDataFile(data), VE_OK);
      VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
      VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
      for (int i = 0; i < 2; ++i) {
        VError err;
        ASSERT_EQ(base->RetainTable(1)->NewRecord(bc.Get(), err)->Save(), VE_OK);
      }
    }
    base->Close();
  }
  VRefPtr<VDatabaseStartupParameters> Parameters(const char* whichOperation) {
    VRefPtr<VDatabaseStartupParameters> parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters());
    parameters->fStructureFile = VString(structure.c_str());
    if (whichOperation) parameters->GetExtraBag()->SetString(VString("which_operation"), VString(whichOperation));
    return parameters;
  }

  VRefPtr<VQzDatabase_dialQz> dialogs;
  storex_test::TempDir dir;
  std::string structure, data;
  std::vector<Seen> seen;
};

// Asked for a rollback in any case, the center opens on page 7 whatever page was asked, and the
// ask is used up; without a data file, neither the backup nor the rollback page can be chosen.
TEST_F(MaintenanceCenter, ARollbackAskedAtStartOpensPage7AndWithoutDataFileBackupAndRollbackAreOff) {
  MakeFilesOfTheirOwn(false);
  VRefPtr<VDatabaseStartupParameters> parameters = Parameters("ROLLBACK");
  OnPage(Close);
  ASSERT_TRUE(ShowMaintenancePage(2, false, structure, "", parameters.Get()));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].page, 7);
  EXPECT_EQ(seen[0].marks[7], 1);
  EXPECT_EQ(seen[0].marks[2], 0);
  for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(seen[0].buttons[n], n != 3 && n != 7) << n;
  VString action;
  EXPECT_TRUE(parameters->GetExtraBag()->GetString(VString("which_operation"), action));
  EXPECT_EQ(action.ToUTF8(), "");
  EXPECT_EQ(GetCurrentMaintenancePage(), nullptr);
}

// In maintenance mode the tables that exist are listed, their records not counted (-1); with a
// data file the rollback page can be chosen, still not the backup page.
TEST_F(MaintenanceCenter, InMaintenanceModeTheTablesAreListedWithoutCountsAndADeletedOneIsNot) {
  MakeFilesOfTheirOwn(true);
  std::vector<std::string> names, paths;
  std::vector<sLONG> records;
  OnPage([&](MSC_Verify& page) {
    names = Texts(page.GetDialog(), "DT_W_TableNames");
    records = Records(page.GetDialog());
    paths = Texts(page.GetDialog(), "DT_W_Path");
    Close(page);
  });
  ASSERT_TRUE(ShowMaintenancePage(1, false, structure, data, Parameters(nullptr).Get()));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(names, std::vector<std::string>({"Parts", "Orders"}));
  EXPECT_EQ(records, std::vector<sLONG>({-1, -1}));
  EXPECT_EQ(paths, std::vector<std::string>({structure, data}));
  for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(seen[0].buttons[n], n != 3) << n;
}

// Beside a running application: its records counted; a page button shows that page in the
// first one's place with the form variables kept; a run leaves only its own page's button on; the page's
// own button only marks it again.
TEST_F(MaintenanceCenter, PagesSwitchInTheFirstOnesPlaceAndARunLeavesOnlyItsOwnButtonOn) {
  std::vector<sLONG> records;
  std::map<std::string, Seen> during;
  OnPage([&](MSC_Verify& page) {
    records = Records(page.GetDialog());
    Click(page, 1);  // its own: nothing but the marks
    EXPECT_EQ(GetCurrentMaintenancePage(), &page);
    Click(page, 2);
  });
  OnPage([&](MSC_Verify& page) {
    SetMaintenanceCenterBusy(kMaintenanceBackingUp);
    during["backup"] = Look(page);
    page.ApplyPageButtonState(kMaintenanceReapplyState);
    during["again"] = Look(page);
    SetMaintenanceCenterBusy(kMaintenanceIdle);
    during["idle"] = Look(page);
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(records, std::vector<sLONG>({0}));
  EXPECT_EQ(seen[0].page, 1);
  EXPECT_EQ(seen[1].page, 2);
  EXPECT_EQ(seen[1].bounds, seen[0].bounds);  // in the first one's place
  EXPECT_TRUE(seen[1].stuffInited);
  EXPECT_EQ(seen[1].marks[2], 1);
  EXPECT_EQ(seen[1].marks[1], 0);
  for (const char* state : {"backup", "again"})
    for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(during[state].buttons[n], n == 3) << state << " " << n;
  // Idle with a local database without a journal: all but the analysis and the rollback.
  for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(during["idle"].buttons[n], n != 5 && n != 7) << n;
  EXPECT_EQ(GetCurrentMaintenancePage(), nullptr);
}

// A second opening in the same process shows the files as they are then, not the rows the first
// window filled into the process's variables.
TEST_F(MaintenanceCenter, ASecondOpeningCountsTheRecordsAddedSinceTheFirst) {
  std::vector<std::vector<sLONG>> records;
  for (int opening = 0; opening < 2; ++opening) {
    OnPage([&](MSC_Verify& page) {
      records.push_back(Records(page.GetDialog()));
      Close(page);
    });
    ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
    ASSERT_EQ(db->Run("CREATE RECORD([Item])\nSAVE RECORD([Item])\nCREATE RECORD([Item])\nSAVE RECORD([Item])\n"), 0);
  }
  EXPECT_EQ(records, std::vector<std::vector<sLONG>>({{0}, {2}}));
}

// With nobody at the screen the center does not open, and a rollback asked at start is kept
// for the center that does.
TEST_F(MaintenanceCenter, ARefusedCenterKeepsTheRollbackAsked) {
  MakeFilesOfTheirOwn(false);
  VRefPtr<VDatabaseStartupParameters> parameters = Parameters("rollback");
  present = false;
  EXPECT_FALSE(ShowMaintenancePage(1, false, structure, "", parameters.Get()));
  VString action;
  EXPECT_TRUE(parameters->GetExtraBag()->GetString(VString("which_operation"), action));
  EXPECT_EQ(action.ToUTF8(), "rollback");
  present = true;
  OnPage(Close);
  ASSERT_TRUE(ShowMaintenancePage(1, false, structure, "", parameters.Get()));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].page, 7);
}

// The busy state belongs to the process: a center opened during a backup and a page shown by a
// switch during it both leave only the backup page's button on.
TEST_F(MaintenanceCenter, ABackupRunningAtOpeningAndOverASwitchKeepsOnlyItsButtonOn) {
  struct Idle {
    ~Idle() { SetMaintenanceCenterBusy(kMaintenanceIdle); }
  } idleAfter;
  SetMaintenanceCenterBusy(kMaintenanceBackingUp);
  OnPage([&](MSC_Verify& page) { Click(page, 3); });
  OnPage([&](MSC_Verify& page) {
    SetMaintenanceCenterBusy(kMaintenanceIdle);
    seen.push_back(Look(page));
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].page, 3);
  for (int i : {0, 1})
    for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(seen[i].buttons[n], n == 3) << i << " " << n;
  for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(seen[2].buttons[n], n != 5 && n != 7) << n;
}

// The page kept for the next opening is shown once, then page 1 again.
TEST_F(MaintenanceCenter, TheRememberedPageIsShownOnceThenPageOne) {
  SetRememberedMaintenancePage(4);
  OnPage(Close);
  OnPage(Close);
  ASSERT_TRUE(OpenMaintenanceCenter(0, nullptr));
  ASSERT_TRUE(OpenMaintenanceCenter(0, nullptr));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].page, 4);
  EXPECT_EQ(seen[1].page, 1);
  EXPECT_FALSE(OpenMaintenanceCenter(9, nullptr));  // no such page
}

}  // namespace
