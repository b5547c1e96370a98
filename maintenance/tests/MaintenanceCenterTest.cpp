// The maintenance center over the program's own page forms: the page a startup bag asks for, the
// page buttons at idle and while a run goes on, switching pages in one window, the page kept for
// the next opening, and the first page's files and tables.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>
#include <thread>
#include <functional>
#include <optional>
#include <map>
#include <type_traits>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "maintenance/center/VJournalBrowser.h"
#include "maintenance/center/VLastToolResult.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzTable.h"
#include "platform/storex/DBQzDataTableAnalysis.h"
#include "platform/storex/DBQzJournal.h"
#include "maintenance/CompactDataTools.h"
#include "maintenance/GenericDataTools.h"
#include "maintenance/VDataFileMaintenance.h"
#include "maintenance/VBackupDates.h"
#include "maintenance/VBackupCompletion.h"
#include "maintenance/VBackupRestore.h"
#include "platform/tagwork/VPreferences.h"
#include "maintenance/VBackupDialogs.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupProcess.h"
#include "maintenance/VerifyDataTools.h"
#include "maintenance/VBackupJournal.h"
#include "maintenance/VBackupRun.h"
#include "app/base/taskuser.h"
#include "app/process/QzLanguageProcess.h"
#include "maintenance/VBackupScheduler.h"
#include "platform/fundus/VTask.h"
#include "maintenance/VMaintenanceCenterLink.h"
#include "maintenance/center/VCountRecordsTask.h"
#include "maintenance/center/VDataSwap.h"
#include "maintenance/center/VExportJournalTask.h"
#include "maintenance/center/VInDialogProgressIndicatorProxy.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzStringLists.h"
#include "runtime/VQzScheduler.h"
#include "maintenance/center/VMaintenanceCenter.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/tests/JournalFixtures.h"
#include "maintenance/tests/SmallVolume.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzJournalReader.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "ui/dialogs/VQzDialog.h"
#include "forms/objects/VFormObject.h"
#include "forms/VFormContext.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"

namespace {

using namespace nexa;
namespace fs = std::filesystem;

// Holds the record count at its first table while closed (a count that takes long), until the
// count is asked to end.
std::atomic<bool> gCountsMayGo{true};
void HoldCounting(const char* step) {
  if (std::string(step) != "count-records") return;
  while (!gCountsMayGo && !VTask::GetCurrent()->IsDying()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The backup and the rollback run in language processes of their own: the test's main task runs
// them whenever a page yields, as the application's scheduler does. Installed by the user's
// action on the page (the session's actions are done only while no scheduler runs), it stays
// until the page closed: the page waits there for a run it stops.
class StProcessScheduler {
 public:
  StProcessScheduler() : fOwn(VQzScheduler::Get() == nullptr) {
    if (fOwn) InstallScheduler();
  }
  ~StProcessScheduler() {
    if (fOwn) UninstallScheduler();
  }

 private:
  bool fOwn;
};

// The process's backup schedule as it was before a test ran backups, for the tests after it.
class StBackupScheduleKept {
 public:
  StBackupScheduleKept() : fWasStarted(GetBackupScheduler().IsStarted()), fReference(GetBackupScheduler().GetReferenceTime()) {}
  ~StBackupScheduleKept() {
    VBackupScheduler& scheduler = GetBackupScheduler();
    if (!fWasStarted) scheduler.Stop();
    scheduler.SetReferenceTime(fReference);
    scheduler.ResetFailures();
    ResetScheduledBackupCheck();
  }

 private:
  bool fWasStarted;
  sLONG8 fReference;
};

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
    SetMaintenanceRestartHandler(nullptr);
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
      } else if constexpr (std::is_same_v<T, double>) {
        array.GetRealElement(i, &value);
      } else {
        array.GetLongElement(i, &value);
      }
      out.push_back(value);
    }
    return out;
  }
  static std::vector<std::string> Texts(VQzDialog* dialog, const char* name) { return Elements<std::string>(dialog, name); }
  // A repair page's analysis: data tables as a scan by tags finds them (no name: none given).
  struct FoundTable {
    sLONG datatable, table, records;
    const char* name = nullptr;
  };
  static VValueBag FoundDataTables(std::initializer_list<FoundTable> tables) {
    VValueBag found;
    for (const FoundTable& f : tables) {
      VValueBag* element = found.AddElement(VString("datatable"));
      element->SetLong(VString("datatable_num"), f.datatable);
      element->SetLong(VString("table_num"), f.table);
      element->SetLong(VString("records_count"), f.records);
      if (f.name) element->SetString(VString("table_name"), VString(f.name));
    }
    return found;
  }
  // A repair by tags on the repair page: the scan's data tables in `ids`, `match` changing the
  // matching before the repair runs; false when the page did not show.
  bool RepairByTags(std::vector<sLONG>& ids, VError& repaired, const std::function<void(VQzDialog*)>& match = {}) {
    OnPage([&](MSC_Verify& page) {
      VQzDialog* dialog = page.GetDialog();
      page.ObjectClicked(dialog, 0, VString("DT_RepairScanTables"));
      ids = Elements<sLONG>(dialog, "DT_X_TagTableIDs");
      if (match) match(dialog);
      page.ObjectClicked(dialog, 0, VString("DT_RepairData"));
      page.GetToolResult(repaired);
      Close(page);
    });
    testing::internal::CaptureStdout();
    const bool shown = ShowMaintenancePage(8, false, structure, data, Parameters(nullptr).Get());
    testing::internal::GetCapturedStdout();
    return shown;
  }

  // One element of the form's longint array, as the user's choice in a list sets it.
  static void SetLongElement(VQzDialog* dialog, const char* name, sLONG index, sLONG value) {
    VRefPtr<VDataSource_variable> variable =
        VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
    VDataSource_array array(variable.Get());
    array.SetLongElement(index, value);
    array.Commit();
  }
  static std::vector<bool> Booleans(VQzDialog* dialog, const char* name) {
    VRefPtr<VDataSource_variable> variable =
        VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
    VDataSource_array array(variable.Get());
    std::vector<bool> out;
    for (sLONG i = 1; i <= array.GetCount(); ++i) {
      bool on = false;
      array.GetBooleanElement(i, &on);
      out.push_back(on);
    }
    return out;
  }
  static std::vector<double> Reals(VQzDialog* dialog, const char* name) {
    uint8_t type = 0;
    std::vector<double> reals = Elements<double>(dialog, name, &type);
    EXPECT_EQ(type, VT_ARRAY_REAL) << name;
    return reals;
  }
  static void FillArray(VQzDialog* dialog, const char* name, const std::vector<std::string>& texts) {
    VRefPtr<VDataSource_variable> variable =
        VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
    VDataSource_array array(variable.Get());
    array.EnsureArrayKind(VT_ARRAY_UNITEXT, 0);
    for (const std::string& text : texts) array.AppendText(VString(text.c_str()));
    array.Commit();
  }
  // The counts as the page shows them once the count beside it has ended.
  static void WaitForCounts(MSC_Verify& page) {
    ASSERT_NE(page.GetCountTask(), nullptr);
    ASSERT_TRUE(page.GetCountTask()->WaitFinished(60000));
    page.TimerFired(page.GetDialog());
  }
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
  // The files of their own with a journal, backed up with their two records, then given two more,
  // each in its own transaction: rows 1-3 of the journal make the third record, 4-6 the fourth.
  void MakeFilesWithABackup() {
    MakeFilesOfTheirOwn(true);
    VError err;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, true, err);
    ASSERT_TRUE(base);
    ASSERT_EQ(base->OpenDataFile(data, true), VE_OK);
    journal = dir.File("Stock.journal");
    ASSERT_EQ(DBQzCreateJournal(*base, journal), VE_OK);
    ASSERT_EQ(base->AttachJournal(journal), VE_OK);
    VBackupSettings settings;
    settings.SetDefaults(fs::path(structure).parent_path().string());
    settings.destinationFolder = dir.File("backups");
    VBackupRunResult result;
    ASSERT_EQ(RunBackup(*base, structure, GetBackupSettingsPath(structure), settings, nullptr, &result), kBackupOK);
    backupArchive = result.archive;
    journal = base->GetJournalPath();  // the backup began a new one
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    for (int i = 0; i < 2; ++i) ASSERT_EQ(base->RetainTable(1)->NewRecord(bc.Get(), err)->Save(), VE_OK);
    bc = nullptr;
    context = nullptr;
    base->Close();
  }
  // The records of table 1 of the data file, read by the engine as the next run would.
  sLONG8 CountParts() {
    VError err;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
    if (!base || base->OpenDataFile(data, false) != VE_OK) return -1;
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    const sLONG8 count = base->RetainTable(1)->CountRecords(bc.Get());
    bc = nullptr;
    context = nullptr;
    base->Close();
    return count;
  }
  // On page 7 in maintenance mode: waits for the journal's `rows` rows, selects `row` and clicks
  // the rollback button, as the user does. Whether the button was on, the rollback's result and
  // what the user was told.
  struct PageRollback {
    bool buttonOn = false, ran = false;
    VError result = VE_OK;
    std::string told;
  };
  // The backup made recorded for the running application's data file, as the restore page lists it.
  void RecordTheBackupForTheHost() {
    VQzDatabase* host = db->Database();
    if (!host->GetUserPreferences()) host->CreateUserPreferences();
    RecordBackupCompletion(*host->GetUserPreferences(), backupArchive, host->GetStructureFile().ToUTF8(),
                           host->GetDataFile().ToUTF8(), 0);
  }
  // On the restore page: the first backup listed restored into the destination by its button, its
  // process run by a scheduler from then on.
  static MSC_Restore& StartPageRestore(MSC_Verify& shownPage, const std::string& destination,
                                       std::optional<StProcessScheduler>& processes) {
    auto& page = static_cast<MSC_Restore&>(shownPage);
    VQzDialog* dialog = page.GetDialog();
    page.SelectBackup(dialog, 1);
    page.ObjectClicked(dialog, 0, VString("BAK_X_Backup_list_LB"));
    dialog->SetTextVariable(VString("BAK_C_txt_DestFolderRe"), VString(destination.c_str()));
    processes.emplace();
    page.ObjectClicked(dialog, 0, VString("BAK_C_b_Restore"));
    return page;
  }
  PageRollback RollBackOnPage7(size_t rows, sLONG row) {
    PageRollback out;
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    OnPage([&](MSC_Verify& page) {
      ASSERT_EQ(page.GetPageNumber(), 7);
      VQzDialog* dialog = page.GetDialog();
      PickRow(page, rows, row);
      out.buttonOn = dialog->IsObjectEnabled(VString("BAK_C_b_Rollback"), false);
      page.ObjectClicked(dialog, 0, VString("BAK_C_b_Rollback"));
      WaitForRollback(page);
      out.ran = static_cast<MSC_Rollback&>(page).GetRollbackResult(out.result);
      Close(page);
    });
    testing::internal::CaptureStdout();
    const bool shown = ShowMaintenancePage(7, false, structure, data, Parameters(nullptr).Get());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(shown);
    for (const QzDialogRequest& request : responder.GetRequests()) out.told += request.Text("mess0").ToUTF8();
    return out;
  }
  // Page 7's list once it shows the journal's `rows` rows, `row` clicked in it.
  static void PickRow(MSC_Verify& page, size_t rows, sLONG row) {
    VQzDialog* dialog = page.GetDialog();
    for (int i = 0; i < 30000 && Texts(dialog, "Bkp_Operation").size() < rows; ++i) {
      page.TimerFired(dialog);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Texts(dialog, "Bkp_Operation").size(), rows);
    SelectRow(dialog, row);
    page.ObjectClicked(dialog, 0, VString("LB_Backup"));
  }
  // A rollback whose swap fails and cannot be undone: the first file exchanged, its kept name then
  // taken by `outBlocker`, and the plan (whole in `outPlan`) made unreadable.
  PageRollback RollBackLeavingASwapThatCannotBeUndone(std::string& outPlan, std::string& outBlocker) {
    const std::string planPath = dir.File(kDataSwapPlanName);
    SetDataSwapStepHook([&](int step) {
      if (step != 1) return;
      outPlan = Bytes(planPath);
      std::istringstream lines(outPlan);
      std::string line;
      for (int i = 0; i < 6 && std::getline(lines, line); ++i) {
        if (i == 5) outBlocker = line;  // the first file's kept name
      }
      std::ofstream(outBlocker) << "taken";
      std::ofstream(planPath, std::ios::trunc) << "damaged";
    });
    const PageRollback rollback = RollBackOnPage7(6, 3);
    SetDataSwapStepHook(nullptr);
    return rollback;
  }
  // Every file under the test's folder, with its bytes.
  std::map<std::string, std::string> FolderBytes() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
      if (entry.is_regular_file()) files[entry.path().string()] = Bytes(entry.path().string());
    return files;
  }
  // The page's timer, as its loop fires it, until the rollback it runs in its own process ended.
  static void WaitForRollback(MSC_Verify& page, const std::function<void()>& eachTick = nullptr) {
    auto& rollback = static_cast<MSC_Rollback&>(page);
    VError result;
    for (int i = 0; i < 200000 && (rollback.IsRollingBack() || !rollback.GetRollbackResult(result)); ++i) {
      YieldToScheduler();
      page.TimerFired(page.GetDialog());
      if (eachTick) eachTick();
    }
    ASSERT_FALSE(rollback.IsRollingBack());
  }
  // The page's timer until the backup it started in its own process ended.
  static void WaitForBackup(MSC_Verify& page, const std::function<void()>& eachTick = nullptr) {
    for (int i = 0; i < 200000 && GetBackupProcessNumber() > 0; ++i) {
      YieldToScheduler();
      page.TimerFired(page.GetDialog());
      if (eachTick) eachTick();
    }
    ASSERT_EQ(GetBackupProcessNumber(), 0);
    page.TimerFired(page.GetDialog());
    if (eachTick) eachTick();
  }
  static std::string IndexedText(sLONG list, sLONG index) {
    VString text;
    GetIndexedStringOrRef(list, index, text);
    return text.ToUTF8();
  }
  // The list's row selected, as a click on it does.
  static void SelectRow(VQzDialog* dialog, sLONG row) {
    VRefPtr<VDataSource_variable> selection =
        VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("LB_Backup"), 5));
    VDataSource_array list(selection.Get());
    ValueCell on{};
    on.type = VT_BOOLEAN;
    on.u.boolean = 1;
    ASSERT_EQ(list.SetElementCell(row, &on, 0), 0);
    list.Commit();
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  // The repair page's button clicked: the run goes through, and its alert is the one message.
  void RepairOnThePage(std::string& outTold) {
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    VError result = -1;
    OnPage([&](MSC_Verify& page) {
      page.ObjectClicked(page.GetDialog(), 0, VString("DT_RepairData"));
      page.GetToolResult(result);
      Close(page);
    });
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ShowMaintenancePage(8, false, structure, data, Parameters(nullptr).Get()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, VE_OK);
    ASSERT_EQ(responder.GetRequests().size(), 1u);
    outTold = responder.GetRequests()[0].Text("mess0").ToUTF8();
  }
  VRefPtr<VDatabaseStartupParameters> Parameters(const char* whichOperation) {
    VRefPtr<VDatabaseStartupParameters> parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters());
    parameters->fStructureFile = VString(structure.c_str());
    if (whichOperation) parameters->GetExtraBag()->SetString(VString("which_operation"), VString(whichOperation));
    return parameters;
  }

  // The text of a key, its marks replaced by the values given.
  static std::string LocalizedText(const char* key, const std::vector<std::pair<std::string, std::string>>& values) {
    std::string text = Localized(key);
    for (const auto& [mark, value] : values)
      if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
  }
  static std::string Localized(const char* key) {
    VString text;
    GetLocalizedStringByKeyString(VString(key), text);
    return text.ToUTF8();
  }
  // The restarts asked go to `restarts` in place of ending the program.
  void RecordRestarts() {
    SetMaintenanceRestartHandler([this](VDatabaseStartupParameters* parameters) { restarts.emplace_back(parameters); });
  }

  VRefPtr<VQzDatabase_dialQz> dialogs;
  std::vector<VRefPtr<VDatabaseStartupParameters>> restarts;
  storex_test::TempDir dir;
  std::string structure, data, journal, backupArchive;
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
  EXPECT_EQ(paths[0], structure);
  EXPECT_EQ(paths[1], data);
  for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(seen[0].buttons[n], n != 3) << n;
}

// The file rows: the structure, the data file, their index files and the logs folder, each with
// its kind and its size; a file that is not there counts 0 bytes. Nothing is counted in
// maintenance mode, so the used sizes stay zero.
TEST_F(MaintenanceCenter, TheFileRowsGiveEachFileItsKindAndSizeAndAMissingOneZero) {
  MakeFilesOfTheirOwn(true);
  const std::string dataIndex = (fs::path(data).replace_extension(".QzIndx")).string();
  { std::ofstream(dataIndex) << "12345"; }
  for (const bool withData : {true, false}) {
    SCOPED_TRACE(withData);
    const std::string shown = withData ? data : dir.File("Missing.QZD");
    std::vector<std::string> paths;
    std::vector<sLONG> kinds;
    std::vector<double> sizes, used;
    std::string path;
    OnPage([&](MSC_Verify& page) {
      VQzDialog* dialog = page.GetDialog();
      paths = Texts(dialog, "DT_W_Path");
      kinds = Elements<sLONG>(dialog, "DT_W_PathType");
      sizes = Reals(dialog, "DT_W_FileSize");
      used = Reals(dialog, "DT_W_FileSizeUsed");
      VString text;
      dialog->GetTextVariable(VString("DT_Path"), text);
      path = text.ToUTF8();
      EXPECT_EQ(page.GetCountTask(), nullptr);
      Close(page);
    });
    ASSERT_TRUE(ShowMaintenancePage(1, false, structure, shown, Parameters(nullptr).Get()));
    const fs::path folder = fs::path(structure).parent_path();
    EXPECT_EQ(paths, std::vector<std::string>({structure, shown, (folder / "Stock.QzIndy").string(),
                                               fs::path(shown).replace_extension(".QzIndx").string(),
                                               (folder / "Logs").string()}));
    EXPECT_EQ(kinds, std::vector<sLONG>({2, 1, 4, 3, 5}));
    EXPECT_EQ(sizes, std::vector<double>({double(fs::file_size(structure)), withData ? double(fs::file_size(data)) : 0.0,
                                          0.0, withData ? 5.0 : 0.0, 0.0}));
    EXPECT_EQ(used, std::vector<double>(4, 0.0));
    EXPECT_EQ(path, structure);
  }
}

// Beside a running application the records are counted beside the window, which shows at once
// and fills the counts and the used sizes in once they come; a page reached meanwhile shows them.
TEST_F(MaintenanceCenter, RecordsAreCountedBesideTheWindowAndShownAsTheyCome) {
  ASSERT_EQ(db->Run("CREATE RECORD([Item])\nSAVE RECORD([Item])\nCREATE RECORD([Item])\nSAVE RECORD([Item])\n"
                    "CREATE RECORD([Item])\nSAVE RECORD([Item])\n"),
            0);
  std::vector<sLONG> before, after;
  std::vector<double> usedBefore, used;
  VCountRecordsTask* task = nullptr;
  SetBackupStepHook(HoldCounting);
  gCountsMayGo = false;
  OnPage([&](MSC_Verify& page) {
    task = page.GetCountTask();
    page.TimerFired(page.GetDialog());
    before = Records(page.GetDialog());
    usedBefore = Reals(page.GetDialog(), "DT_W_FileSizeUsed");
    ASSERT_NE(task, nullptr);
    task->Retain();  // kept past the window, to see it stopped
    gCountsMayGo = true;
    Click(page, 2);
  });
  OnPage([&](MSC_Verify& page) {
    EXPECT_EQ(page.GetCountTask(), task);  // handed over, not counted again
    WaitForCounts(page);
    after = Records(page.GetDialog());
    used = Reals(page.GetDialog(), "DT_W_FileSizeUsed");
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
  SetBackupStepHook(nullptr);
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->IsFinished());
  task->Release();
  EXPECT_EQ(before, std::vector<sLONG>({-1}));  // the window showed before anything was counted
  EXPECT_EQ(usedBefore, std::vector<double>(4, 0.0));
  EXPECT_EQ(after, std::vector<sLONG>({3}));
  ASSERT_EQ(used.size(), 4u);
  EXPECT_GT(used[1], 0);  // the data file's pages in use, those of its write-ahead log among them
}

// Closing the center while it counts ends the count at once: the window waits for no table.
TEST_F(MaintenanceCenter, ClosingTheCenterWhileItCountsEndsTheCount) {
  SetBackupStepHook(HoldCounting);
  gCountsMayGo = false;
  VCountRecordsTask* task = nullptr;
  OnPage([&](MSC_Verify& page) {
    task = page.GetCountTask();
    ASSERT_NE(task, nullptr);
    task->Retain();
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
  SetBackupStepHook(nullptr);
  gCountsMayGo = true;
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->IsFinished());
  std::map<sLONG, sLONG8> counts;
  task->CopyCounts(counts);
  EXPECT_TRUE(counts.empty());
  task->Release();
}

// Asked again for the page it shows, the center brings its window to the front and makes no
// other page; the page a button shows opens where the user moved the window.
TEST_F(MaintenanceCenter, AnOpenPageComesToTheFrontAndTheNextOneOpensWhereTheWindowWasMoved) {
  WindowID pageWindow = 0, frontAfter = 0;
  MSC_Verify* first = nullptr;
  const VRect moved(140, 90, 700, 480);
  VRect shownAt;
  OnPage([&](MSC_Verify& page) {
    first = &page;
    pageWindow = page.GetDialog()->GetWindow().GetNativeWindow();
    VWindow other = VWindow::Create(EWindowKind::Document, VRect(10, 10, 300, 200), VString("Other"));
    other.Show();
    other.Raise();
    ASSERT_NE(Front(), pageWindow);
    EXPECT_TRUE(OpenMaintenanceCenter(1, nullptr));
    frontAfter = Front();
    EXPECT_EQ(GetCurrentMaintenancePage(), &page);
    other.Close();
    page.GetDialog()->GetWindow().SetBounds(moved);
    Click(page, 4);
  });
  OnPage([&](MSC_Verify& page) {
    shownAt = page.GetDialog()->GetWindow().GetBounds();
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
  EXPECT_EQ(frontAfter, pageWindow);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].page, 4);
  EXPECT_EQ(shownAt, moved);
}

// Beside a running application: its records counted; a page button shows that page in the
// first one's place with the form variables kept; a run leaves only its own page's button on; the page's
// own button only marks it again.
TEST_F(MaintenanceCenter, PagesSwitchInTheFirstOnesPlaceAndARunLeavesOnlyItsOwnButtonOn) {
  std::vector<sLONG> records;
  std::map<std::string, Seen> during;
  OnPage([&](MSC_Verify& page) {
    WaitForCounts(page);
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
      WaitForCounts(page);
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

// A restart asked from a page ends the center and hands the next run its parameters: the
// running application's files in maintenance mode, the rollback keys, the page's action and saved
// values; the next opening without a page number shows the page asked for, once.
TEST_F(MaintenanceCenter, ARestartHandsTheNextRunTheFilesTheRollbackAndThePageToReopen) {
  RecordRestarts();
  const RollbackInfos rollback("/data/Shop.journal", "/backups/Shop[0003].QBK", 42, 17);
  bool asked = false;
  OnPage([&](MSC_Verify& page) {
    FillArray(page.GetDialog(), "DT_SaveValues", {"first", "second"});
    asked = RequestMaintenanceRestart(4, &rollback, true);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
  EXPECT_TRUE(asked);
  EXPECT_EQ(GetCurrentMaintenancePage(), nullptr);  // the center closed
  ASSERT_EQ(restarts.size(), 1u);
  VDatabaseStartupParameters& next = *restarts[0];
  EXPECT_TRUE(next.fOpenTools);
  EXPECT_EQ(next.fStructureFile.ToUTF8(), db->Database()->GetStructureFile().ToUTF8());
  EXPECT_EQ(next.fDataFile.ToUTF8(), db->Engine()->GetDataPath());
  VValueBag* bag = next.GetExtraBag();
  sLONG8 operation = 0;
  VString text;
  EXPECT_TRUE(bag->GetLong8(VString(kRollbackOperationKey), operation));
  EXPECT_EQ(operation, 42);
  sLONG8 transaction = 0;
  EXPECT_TRUE(bag->GetLong8(VString(kRollbackTransactionKey), transaction));
  EXPECT_EQ(transaction, 17);
  ASSERT_TRUE(bag->GetString(VString(kRollbackBackupKey), text));
  EXPECT_EQ(text.ToUTF8(), "/backups/Shop[0003].QBK");
  ASSERT_TRUE(bag->GetString(VString(kRollbackJournalKey), text));
  EXPECT_EQ(text.ToUTF8(), "/data/Shop.journal");
  ASSERT_TRUE(bag->GetString(VString(kRollbackFolderKey), text));
  EXPECT_EQ(text.ToUTF8(), (fs::path(db->Engine()->GetDataPath()).parent_path() / "rollback.tmp").string());
  ASSERT_TRUE(bag->GetString(VString("which_operation"), text));
  EXPECT_EQ(text.ToUTF8(), "rollback");
  ASSERT_EQ(bag->GetElementsCount(VString("extra_array")), 2);
  bag->GetElement(VString("extra_array"), 2)->GetString(VString("extra_array_elem"), text);
  EXPECT_EQ(text.ToUTF8(), "second");
  // Without a rollback the page asked for comes first, once.
  OnPage([&](MSC_Verify&) { EXPECT_TRUE(RequestMaintenanceRestart(4, nullptr, true)); });
  OnPage(Close);
  OnPage(Close);
  ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
  ASSERT_TRUE(OpenMaintenanceCenter(0, nullptr));
  ASSERT_TRUE(OpenMaintenanceCenter(0, nullptr));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].page, 4);
  EXPECT_EQ(seen[3].page, 1);
  ASSERT_EQ(restarts.size(), 2u);
  ASSERT_TRUE(restarts[1]->GetExtraBag()->GetString(VString("which_operation"), text));
  EXPECT_EQ(text.ToUTF8(), "");
  // Nobody to restart the program: nothing is asked.
  SetMaintenanceRestartHandler(nullptr);
  EXPECT_FALSE(RequestMaintenanceRestart(4, nullptr, true));
}

// A rollback carried by the startup bag runs when page 7 opens, and its keys are used up; one
// whose backup is not there changes nothing (without it the data would be rebuilt from the
// journal alone).
TEST_F(MaintenanceCenter, ARollbackCarriedOverARestartRunsOnPage7AndWithoutItsBackupChangesNothing) {
  MakeFilesOfTheirOwn(true);
  auto bytes = Bytes;
  const std::string before = bytes(data);
  VRefPtr<VDatabaseStartupParameters> parameters = Parameters("rollback");
  VValueBag* bag = parameters->GetExtraBag();
  bag->SetLong8(VString(kRollbackOperationKey), 1);
  bag->SetString(VString(kRollbackBackupKey), VString(dir.File("missing.QBK").c_str()));
  bag->SetString(VString(kRollbackJournalKey), VString(dir.File("Stock.journal").c_str()));
  bool ran = false;
  VError result = VE_OK;
  OnPage([&](MSC_Verify& page) {
    ASSERT_EQ(page.GetPageNumber(), 7);
    WaitForRollback(page);
    ran = static_cast<MSC_Rollback&>(page).GetRollbackResult(result);
    Close(page);
  });
  ASSERT_TRUE(ShowMaintenancePage(1, false, structure, data, parameters.Get()));
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, VE_FILE_NOT_FOUND);
  EXPECT_EQ(bytes(data), before);
  sLONG8 operation = 0;
  EXPECT_FALSE(bag->GetLong8(VString(kRollbackOperationKey), operation));
  EXPECT_FALSE(fs::exists(dir.File("rollback.tmp")));
}

// The rollback's outcome as the user reads it, from the localized texts: nothing changed is said
// only when the files are as they were, and a data file not opened again is said too.
TEST_F(MaintenanceCenter, TheRollbackResultSaysWhatBecameOfTheFiles) {
  const std::string done = Localized("MSC_RollbackDone"), kept = Localized("MSC_RollbackKept"),
                    failed = Localized("MSC_RollbackFailed"), unchanged = Localized("MSC_RollbackNothingChanged"),
                    recovering = Localized("MSC_RollbackRecovering"), reopen = Localized("MSC_RollbackReopenFailed");
  for (const std::string* text : {&done, &kept, &failed, &unchanged, &recovering, &reopen}) ASSERT_FALSE(text->empty());
  auto replaced = [](std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [mark, value] : values) text.replace(text.find(mark), mark.size(), value);
    return text;
  };
  const std::string failedAt5 = replaced(failed, {{"{operation}", "5"}, {"{error}", "44"}, {"{problem}", ": the disk"}});
  struct Case {
    const char* name;
    VError err;
    std::string kept;
    bool recovering;
    VError reopened;
    std::string expected;
  } cases[] = {
      {"done", VE_OK, "", false, VE_OK, replaced(done, {{"{operation}", "5"}})},
      {"done, previous kept", VE_OK, "/d/Old.data", false, VE_OK,
       replaced(done, {{"{operation}", "5"}}) + " " + replaced(kept, {{"{FileName}", "/d/Old.data"}})},
      {"failed, files as they were", MakeDBError(44), "", false, VE_OK, failedAt5 + " " + unchanged},
      {"failed, files still being put back", MakeDBError(44), "", true, VE_OK, failedAt5 + " " + recovering},
      {"failed, not opened again", MakeDBError(44), "", false, MakeDBError(1173),
       failedAt5 + " " + unchanged + " " + replaced(reopen, {{"{FileName}", "/d/Shop.data"}, {"{error}", "1173"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RollbackResultText(c.err, 5, c.err == VE_OK ? "" : "the disk", c.kept, c.recovering, c.reopened, "/d/Shop.data"),
              c.expected);
  }
}

// Refused, the restart question leaves the center as it was, its action emptied.
TEST_F(MaintenanceCenter, ARefusedRestartChangesNothingAndEmptiesTheAction) {
  RecordRestarts();
  VQzScriptedDialogResponder responder;
  QzDialogAnswer no;
  no.cancelled = true;
  responder.Push(no);
  StDialogResponderInstaller installed(&responder);
  const RollbackInfos rollback("/data/Shop.journal", "/backups/Shop[0003].QBK", 42, 17);
  bool asked = true;
  VString action("unset");
  OnPage([&](MSC_Verify& page) {
    page.GetDialog()->SetTextVariable(VString("DT_W_Action"), VString("verify"));
    asked = RequestMaintenanceRestart(7, &rollback);
    page.GetDialog()->GetTextVariable(VString("DT_W_Action"), action);
    EXPECT_EQ(GetCurrentMaintenancePage(), &page);  // still open
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(2, nullptr));
  EXPECT_FALSE(asked);
  EXPECT_EQ(action.ToUTF8(), "");
  EXPECT_TRUE(restarts.empty());
  VString question;
  GetLocalizedStringByKeyString(VString("MSC4_ConfirmRestart"), question);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].Text("mess0").ToUTF8(), question.ToUTF8());
  EXPECT_EQ(GetRememberedMaintenancePage(), 1);
}

// The journal browser's rollback pick restarts into the center only once the user agreed to the
// restart, with the picked operation's transaction, and never without the backup it starts from.
TEST_F(MaintenanceCenter, TheBrowsersRollbackPickAsksBeforeTheRestartAndNeedsTheLastBackup) {
  RecordRestarts();
  CDBQzBase* engine = db->Engine();
  const std::string journal = (fs::path(db->Folder()) / "Shop.journal").string();
  ASSERT_EQ(DBQzCreateJournal(*engine, journal), VE_OK);
  ASSERT_EQ(engine->AttachJournal(journal), VE_OK);
  auto addRecord = [engine] {
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(engine);
    VError err;
    ASSERT_EQ(engine->RetainTable(1)->NewRecord(bc.Get(), err)->Save(), VE_OK);
  };
  // The user waits for the list, selects its first row and integrates up to it.
  sLONG8 pickedTransaction = -1;
  auto pickFirstRow = [&] {
    actions.push_back([&] {
      VRefPtr<VQzDialog> held = VRefPtr<VQzDialog>::Adopt(VQzDialog::GetDialogOfWindow(VWindowMgr::Get()->GetFrontWindow()));
      VQzDialog* dialog = held.Get();
      ASSERT_TRUE(dialog);
      auto* browser = static_cast<VRollbackDialogDelegate*>(dialog->GetDelegate());
      for (int i = 0; i < 60000 && browser->IsParsing(); ++i) {
        browser->Idle(dialog);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ASSERT_GT(browser->CountRows(), 0);
      SelectRow(dialog, 1);
      browser->ObjectClicked(dialog, 0, VString("b_Integrate"));
      pickedTransaction = browser->GetPicked().transaction;
      if (!dialog->IsAccepted()) dialog->Cancel();
    });
  };
  VString question;
  GetLocalizedStringByKeyString(VString("MSC4_ConfirmRestart"), question);
  auto asked = [&](const VQzScriptedDialogResponder& responder) {
    int count = 0;
    for (const QzDialogRequest& request : responder.GetRequests()) count += request.Text("mess0").ToUTF8() == question.ToUTF8();
    return count;
  };
  const uLONG rollbackCommand = MakeOsType('r', 'l', 'b', 'k');
  addRecord();
  {
    SCOPED_TRACE("no backup yet");
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    pickFirstRow();
    EXPECT_TRUE(RunBackupApplicationCommand(rollbackCommand, 0));
    EXPECT_GT(pickedTransaction, 0);
    EXPECT_EQ(asked(responder), 0);
    EXPECT_TRUE(restarts.empty());
  }
  ASSERT_EQ(RunFullBackup(*db->Database()), kBackupOK);
  addRecord();
  {
    SCOPED_TRACE("the restart refused");
    VQzScriptedDialogResponder responder;
    responder.Push(QzDialogAnswer());  // integrate: yes
    QzDialogAnswer no;
    no.cancelled = true;
    responder.Push(no);
    StDialogResponderInstaller installed(&responder);
    pickFirstRow();
    EXPECT_TRUE(RunBackupApplicationCommand(rollbackCommand, 0));
    EXPECT_EQ(asked(responder), 1);
    EXPECT_TRUE(restarts.empty());
  }
  {
    SCOPED_TRACE("the restart agreed to");
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    pickFirstRow();
    EXPECT_TRUE(RunBackupApplicationCommand(rollbackCommand, 0));
    EXPECT_EQ(asked(responder), 1);
    ASSERT_EQ(restarts.size(), 1u);
    sLONG8 operation = 0, transaction = 0;
    VValueBag* bag = restarts[0]->GetExtraBag();
    EXPECT_TRUE(bag->GetLong8(VString(kRollbackOperationKey), operation));
    EXPECT_EQ(operation, 1);
    EXPECT_TRUE(bag->GetLong8(VString(kRollbackTransactionKey), transaction));
    EXPECT_GT(pickedTransaction, 0);
    EXPECT_EQ(transaction, pickedTransaction);
  }
}

// The journal switched by a backup between the pick and the restart: its row is another
// operation, so the rollback is refused and the data stay as they were, byte for byte.
TEST_F(MaintenanceCenter, ARollbackWhoseRowIsAnotherOperationNowIsRefusedWithNothingChanged) {
  MakeFilesOfTheirOwn(true);
  auto bytes = Bytes;
  const std::string journal = dir.File("Stock.journal"), backup = dir.File("Stock[0001].QBK");
  ASSERT_EQ(journal_fixture::WriteJournal(journal, {1, 1}), VE_OK);
  std::ofstream(backup) << "archive";
  DBQzJournalReader reader;
  sLONG8 count = 0;
  DBQzJournalOperation first;
  ASSERT_EQ(reader.Open(journal, &count), VE_OK);
  ASSERT_EQ(reader.GetOperation(1, first), VE_OK);
  const std::string before = bytes(data), journalBefore = bytes(journal);
  VRefPtr<VDatabaseStartupParameters> parameters = Parameters("rollback");
  VValueBag* bag = parameters->GetExtraBag();
  bag->SetLong8(VString(kRollbackOperationKey), 1);
  bag->SetLong8(VString(kRollbackTransactionKey), first.transaction + 1000);
  bag->SetString(VString(kRollbackBackupKey), VString(backup.c_str()));
  bag->SetString(VString(kRollbackJournalKey), VString(journal.c_str()));
  bool ran = false;
  VError result = VE_OK;
  OnPage([&](MSC_Verify& page) {
    WaitForRollback(page);
    ran = static_cast<MSC_Rollback&>(page).GetRollbackResult(result);
    Close(page);
  });
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(1, false, structure, data, parameters.Get()));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ran);
  EXPECT_EQ(result, MakeDBError(kDBErr_JournalOfOtherData));
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  const std::string alert = responder.GetRequests()[0].Text("mess0").ToUTF8();
  EXPECT_EQ(alert.rfind(Localized("MSC_RollbackFailed").substr(0, 20), 0), 0u) << alert;
  EXPECT_NE(alert.find("is not the one picked"), std::string::npos) << alert;
  EXPECT_NE(alert.find(Localized("MSC_RollbackNothingChanged")), std::string::npos) << alert;
  EXPECT_EQ(bytes(data), before);
  EXPECT_EQ(bytes(journal), journalBefore);
  EXPECT_EQ(bytes(backup), "archive");
  EXPECT_FALSE(fs::exists(dir.File("rollback.tmp")));
  sLONG8 left = 0;
  EXPECT_FALSE(bag->GetLong8(VString(kRollbackTransactionKey), left));
}

// Page 7 beside the running application holds backups while it lists the journal: a backup asked
// meanwhile is refused, and the hold ends with the page.
TEST_F(MaintenanceCenter, ABackupAskedWhileTheRollbackPageIsOpenIsHeld) {
  bool held = false;
  sWORD status = kBackupOK;
  OnPage([&](MSC_Verify& page) {
    ASSERT_EQ(page.GetPageNumber(), 7);
    held = AreBackupsHeld();
    status = RunFullBackup(*db->Database());
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(7, nullptr));
  EXPECT_TRUE(held);
  EXPECT_EQ(status, kBackupCannotLock);
  EXPECT_FALSE(AreBackupsHeld());
  EXPECT_EQ(RunFullBackup(*db->Database()), kBackupOK);
}

// The backup page shows the destination and, once a backup was taken from its button, the
// date and time of the last backup; the first backup with nothing failed shows none.
TEST_F(MaintenanceCenter, TheBackupPageTakesABackupAndShowsWhenTheLastOneWas) {
  StBackupScheduleKept kept;
  std::optional<StProcessScheduler> processes;
  SetBackupStatus(0);
  std::map<std::string, std::string> before, after;
  auto read = [](VQzDialog* dialog) {
    std::map<std::string, std::string> texts;
    for (const char* name : {"BAK_C_txt_DestFolderBK", "BAK_C_txt_LastDate", "BAK_C_txt_LastTime", "txt_LastBkStatusExpl"}) {
      VString text;
      dialog->GetTextVariable(VString(name), text);
      texts[name] = text.ToUTF8();
    }
    VString title;
    dialog->GetObjectTitle(VString("BAK_C_b_Backup"), false, title);
    texts["title"] = title.ToUTF8();
    texts["thermometer"] = dialog->IsObjectVisible(VString("BAK_C_the_ThermoBK"), false) ? "shown" : "hidden";
    return texts;
  };
  std::map<std::string, std::string> during;
  std::vector<sLONG> shown;
  OnPage([&](MSC_Verify& page) {
    before = read(page.GetDialog());
    processes.emplace();
    page.ObjectClicked(page.GetDialog(), 0, VString("BAK_C_b_Backup"));
    during = read(page.GetDialog());
    EXPECT_GT(GetBackupProcessNumber(), 0);
    WaitForBackup(page, [&] { shown.push_back(page.GetDialog()->GetLongVariable(VString("BAK_C_the_ThermoBK"))); });
    after = read(page.GetDialog());
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(3, nullptr));
  EXPECT_EQ(before["BAK_C_txt_DestFolderBK"], db->Folder().substr(0, db->Folder().find_last_not_of('/') + 1));
  EXPECT_EQ(before["BAK_C_txt_LastDate"], "");
  EXPECT_EQ(before["txt_LastBkStatusExpl"], "");
  EXPECT_EQ(before["thermometer"], "hidden");
  // While it runs the button stops it and the thermometer shows how far it got.
  EXPECT_EQ(during["title"], IndexedText(1065, 4));
  EXPECT_EQ(during["thermometer"], "shown");
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  EXPECT_EQ(shown.back(), 100);
  EXPECT_EQ(GetBackupStatus(), kBackupOK);
  EXPECT_EQ(after["title"], IndexedText(3100, 8));
  EXPECT_EQ(after["thermometer"], "hidden");
  VString date, clock;
  FormatDateAndTime(GetDatabaseBackupSettings(*db->Database()).lastBackupTime, date, clock);
  EXPECT_FALSE(after["BAK_C_txt_LastDate"].empty());
  EXPECT_EQ(after["BAK_C_txt_LastDate"], date.ToUTF8());
  EXPECT_EQ(after["BAK_C_txt_LastTime"], clock.ToUTF8());
}

// In maintenance mode the backup page shows the settings beside the files it was opened on and
// its button backs them up: the archive in the destination, a journal line, the last backup shown.
TEST_F(MaintenanceCenter, TheBackupPageInMaintenanceModeShowsTheFilesSettingsAndBacksThemUp) {
  StBackupScheduleKept kept;
  MakeFilesOfTheirOwn(true);
  const fs::path destination = fs::path(dir.File("Backups"));
  fs::create_directories(destination);
  VBackupSettings settings;
  settings.SetDefaults(fs::path(structure).parent_path().string());
  settings.destinationFolder = destination.string();
  ASSERT_EQ(SaveBackupSettingsFile(GetBackupSettingsPath(structure), data, settings), VE_OK);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  std::string shownDestination, freeSize, lastDate;
  OnPage([&](MSC_Verify& page) {
    VString text;
    page.GetDialog()->GetTextVariable(VString("BAK_C_txt_DestFolderBK"), text);
    shownDestination = text.ToUTF8();
    page.GetDialog()->GetTextVariable(VString("BAK_C_txt_FreeSize"), text);
    freeSize = text.ToUTF8();
    page.ObjectClicked(page.GetDialog(), 0, VString("BAK_C_b_Backup"));
    page.GetDialog()->GetTextVariable(VString("BAK_C_txt_LastDate"), text);
    lastDate = text.ToUTF8();
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(3, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(fs::path(shownDestination).lexically_normal(), destination.lexically_normal());
  EXPECT_NE(freeSize, "???");
  EXPECT_FALSE(lastDate.empty());
  EXPECT_EQ(GetBackupStatus(), kBackupOK);
  size_t archives = 0;
  for (const auto& entry : fs::recursive_directory_iterator(destination))
    if (entry.path().extension() == ".QBK") ++archives;
  EXPECT_EQ(archives, 1u);
  std::ifstream journal(GetBackupJournalPath(structure));
  const std::string lines((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(lines.empty());
  EXPECT_TRUE(responder.GetRequests().empty());
}

// A backup whose process cannot be made says so, and the page stays as it was.
TEST_F(MaintenanceCenter, ABackupThatCannotStartSaysSo) {
  StBackupScheduleKept kept;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  bool thermometer = true;
  OnPage([&](MSC_Verify& page) {
    page.ObjectClicked(page.GetDialog(), 0, VString("BAK_C_b_Backup"));  // no scheduler: no process
    thermometer = page.GetDialog()->IsObjectVisible(VString("BAK_C_the_ThermoBK"), false);
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(3, nullptr));
  EXPECT_FALSE(thermometer);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].Text("mess0").ToUTF8(), Localized("MSC_BackupNotStarted"));
}

// A restore into a relative folder is refused with its reason: no process, nothing written
// beside the program's working folder.
TEST_F(MaintenanceCenter, ARestoreIntoARelativeFolderIsRefused) {
  MakeFilesWithABackup();
  RecordTheBackupForTheHost();
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  std::optional<StProcessScheduler> processes;
  sLONG number = -1;
  OnPage([&](MSC_Verify& shownPage) {
    MSC_Restore& page = StartPageRestore(shownPage, "restored-here", processes);
    number = GetRestoreProcessNumber();
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(6, nullptr));
  processes.reset();
  EXPECT_EQ(number, 0);
  EXPECT_FALSE(fs::exists("restored-here"));
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].Text("mess0").ToUTF8(), Localized("MSC_RestoreDestinationNotAbsolute"));
}

// The backup page shows the space on the destination's volume and the files the backup adds, as
// the settings say; the settings button shows what they say once changed. A destination whose
// volume cannot be told shows "???".
TEST_F(MaintenanceCenter, TheBackupPageShowsTheDestinationsSpaceAndTheFilesAdded) {
  VQzDatabase* host = db->Database();
  const std::string structure = host->GetStructureFile().ToUTF8(), settingsPath = GetBackupSettingsPath(structure);
  const std::string attachment = dir.File("notes.txt");
  std::ofstream(attachment) << "notes";
  auto save = [&](const std::string& destination, std::vector<std::string> attachments) {
    VBackupSettings settings = GetDatabaseBackupSettings(*host);
    settings.destinationFolder = destination;
    settings.attachments = std::move(attachments);
    ASSERT_EQ(SaveBackupSettingsFile(settingsPath, host->GetDataFile().ToUTF8(), settings), VE_OK);
  };
  save(dir.File("backups/new"), {attachment});
  std::map<std::string, std::string> first, second;
  std::vector<std::string> contents, contentsAfter, scanned;
  auto read = [](VQzDialog* dialog) {
    std::map<std::string, std::string> texts;
    for (const char* name : {"BAK_C_txt_DestFolderBK", "BAK_C_txt_UsedSize", "BAK_C_txt_FreeSize"}) {
      VString text;
      dialog->GetTextVariable(VString(name), text);
      texts[name] = text.ToUTF8();
    }
    return texts;
  };
  OnPage([&](MSC_Verify& page) {
    VQzDialog* dialog = page.GetDialog();
    first = read(dialog);
    contents = Texts(dialog, "BAK_C_ContentName");
    scanned = Texts(dialog, "BAK_C_sca_ContentName");
    save("", {});
    page.ObjectClicked(dialog, 0, VString("BAK_C_b_Prefs"));
    second = read(dialog);
    contentsAfter = Texts(dialog, "BAK_C_ContentName");
    Close(page);
  });
  // Other programs write to the volume meanwhile: the page's figures lie between a reading taken
  // before it and one taken after.
  std::error_code ec;
  const fs::space_info before = fs::space(dir.Path(), ec);
  ASSERT_FALSE(ec);
  ASSERT_TRUE(OpenMaintenanceCenter(3, nullptr));
  const fs::space_info after = fs::space(dir.Path(), ec);
  ASSERT_FALSE(ec);
  const auto between = [](sLONG8 value, uintmax_t a, uintmax_t b) {
    const double slack = 64.0 * 1024 * 1024;
    return double(value) >= double(std::min(a, b)) - slack && double(value) <= double(std::max(a, b)) + slack;
  };
  const std::string unit = " " + IndexedText(3010, 3);
  EXPECT_EQ(first["BAK_C_txt_DestFolderBK"], dir.File("backups/new"));
  // The folder does not exist yet: the volume it would be made on.
  EXPECT_EQ(first["BAK_C_txt_UsedSize"].substr(first["BAK_C_txt_UsedSize"].size() - unit.size()), unit);
  const sLONG8 free = std::stoll(first["BAK_C_txt_FreeSize"]), used = std::stoll(first["BAK_C_txt_UsedSize"]);
  EXPECT_TRUE(between(free, before.available, after.available)) << free;
  EXPECT_TRUE(between(used, before.capacity - before.available, after.capacity - after.available)) << used;
  EXPECT_EQ(contents, std::vector<std::string>{attachment});
  EXPECT_TRUE(scanned.empty());
  EXPECT_EQ(second["BAK_C_txt_UsedSize"], "???");
  EXPECT_EQ(second["BAK_C_txt_FreeSize"], "???");
  EXPECT_TRUE(contentsAfter.empty());
  fs::remove(settingsPath);
}

// In maintenance mode page 7 rolls back at once: the row picked is the commit of the first record
// added after the backup, and the data read afterwards hold the backup's records and that one.
TEST_F(MaintenanceCenter, Page7sButtonInMaintenanceModeRollsTheDataBackToThePickedOperation) {
  MakeFilesWithABackup();
  ASSERT_EQ(CountParts(), 4);
  const PageRollback rollback = RollBackOnPage7(6, 3);
  EXPECT_TRUE(rollback.buttonOn);
  ASSERT_TRUE(rollback.ran);
  EXPECT_EQ(rollback.result, VE_OK) << rollback.told;
  EXPECT_EQ(rollback.told.rfind(LocalizedText("MSC_RollbackDone", {{"{operation}", "3"}}), 0), 0u) << rollback.told;
  EXPECT_EQ(CountParts(), 3);
  EXPECT_FALSE(fs::exists(dir.File("rollback.tmp")));
  EXPECT_FALSE(fs::exists(dir.File(kDataSwapPlanName)));
  // The data as they were stay beside the rolled-back ones, under a dated name.
  size_t kept = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    kept += entry.path().filename().string().rfind("Stock 2", 0) == 0 && entry.path().extension() == ".QZD";
  EXPECT_EQ(kept, 1u);
}

// Picked on the first row (the start of the first transaction after the backup), the data are
// the backup's alone: nothing of the journal is integrated past that operation.
TEST_F(MaintenanceCenter, Page7RolledBackToItsFirstRowGivesTheBackupsDataAlone) {
  MakeFilesWithABackup();
  ASSERT_EQ(CountParts(), 4);
  const PageRollback rollback = RollBackOnPage7(6, 1);
  ASSERT_TRUE(rollback.ran);
  EXPECT_EQ(rollback.result, VE_OK) << rollback.told;
  EXPECT_EQ(rollback.told.rfind(LocalizedText("MSC_RollbackDone", {{"{operation}", "1"}}), 0), 0u) << rollback.told;
  EXPECT_EQ(CountParts(), 2);
}

// A rollback whose swap fails and cannot be undone (its plan unreadable) says the files are still
// being put back and leaves the data file closed: it holds neither the old data nor the new. Once
// the plan reads again, the recovery gives back the data byte for byte.
TEST_F(MaintenanceCenter, ARollbackThatCannotBeUndoneLeavesTheDataClosedUntilTheFilesAreBack) {
  MakeFilesWithABackup();
  const std::string before = Bytes(data), planPath = dir.File(kDataSwapPlanName);
  std::string plan, blocker;
  const PageRollback rollback = RollBackLeavingASwapThatCannotBeUndone(plan, blocker);
  ASSERT_FALSE(blocker.empty());
  ASSERT_TRUE(rollback.ran);
  EXPECT_NE(rollback.result, VE_OK);
  EXPECT_NE(rollback.told.find(LocalizedText("MSC_RollbackRecovering", {})), std::string::npos) << rollback.told;
  EXPECT_EQ(rollback.told.find(LocalizedText("MSC_RollbackNothingChanged", {})), std::string::npos) << rollback.told;
  const std::string notOpened = LocalizedText("MSC_RollbackReopenFailed", {{"{FileName}", data}, {"{error}", ""}});
  EXPECT_NE(rollback.told.find(notOpened.substr(0, notOpened.find("(error"))), std::string::npos) << rollback.told;
  EXPECT_TRUE(fs::exists(planPath));
  // The plan whole again and the name free: everything goes back.
  std::ofstream(planPath, std::ios::trunc) << plan;
  fs::remove(blocker);
  EXPECT_TRUE(RecoverDataSwap(dir.Path()));
  EXPECT_EQ(Bytes(data), before);
  EXPECT_EQ(CountParts(), 4);
}

// Files a rollback left half exchanged are neither the old data nor the new: the center does not
// open them, and verify, compact and repair refuse with the rollback's words, every file (the data
// file, rollback.tmp, the plan) left as it was. Once the plan reads again, the data come back.
TEST_F(MaintenanceCenter, TheToolsRefuseFilesARollbackCouldNotPutBack) {
  MakeFilesWithABackup();
  const std::string before = Bytes(data), planPath = dir.File(kDataSwapPlanName);
  std::string plan, blocker;
  const PageRollback rollback = RollBackLeavingASwapThatCannotBeUndone(plan, blocker);
  ASSERT_FALSE(blocker.empty());
  ASSERT_NE(rollback.result, VE_OK);
  ASSERT_TRUE(fs::exists(dir.File("rollback.tmp")));
  const std::map<std::string, std::string> files = FolderBytes();
  const std::string recovering = LocalizedText("MSC_RollbackRecovering", {});
  const std::pair<sLONG, const char*> cases[] = {{2, "b_Verify"}, {4, "DT_CompactDataFileBasic"}, {8, "DT_RepairData"}};
  for (const auto& [number, button] : cases) {
    SCOPED_TRACE(button);
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    VError result = VE_OK;
    bool ran = false, dataFree = false;
    OnPage([&, button = button](MSC_Verify& page) {
      const int other = ::open(data.c_str(), O_RDONLY);
      dataFree = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) == 0;
      if (other >= 0) ::close(other);
      page.ObjectClicked(page.GetDialog(), 0, VString(button));
      ran = page.GetToolResult(result);
      Close(page);
    });
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ShowMaintenancePage(number, false, structure, data, Parameters(nullptr).Get()));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(dataFree);
    EXPECT_TRUE(ran);
    EXPECT_NE(result, VE_OK);
    // Said at the opening, and again at the click.
    ASSERT_EQ(responder.GetRequests().size(), 2u);
    for (const QzDialogRequest& request : responder.GetRequests())
      EXPECT_NE(request.Text("mess0").ToUTF8().find(recovering), std::string::npos) << request.Text("mess0").ToUTF8();
    EXPECT_EQ(FolderBytes(), files);
  }
  std::ofstream(planPath, std::ios::trunc) << plan;
  fs::remove(blocker);
  EXPECT_TRUE(RecoverDataSwap(dir.Path()));
  EXPECT_EQ(Bytes(data), before);
  EXPECT_EQ(CountParts(), 4);
}

// A rollback that succeeded but whose data file another program took meanwhile says both.
TEST_F(MaintenanceCenter, ARolledBackDataFileThatCannotBeOpenedAgainIsSaid) {
  MakeFilesWithABackup();
  int holder = -1;
  SetDataSwapStepHook([&](int step) {
    if (step < 3 || holder >= 0) return;  // the plan removed: the new file is the data
    if (!fs::exists(dir.File(kDataSwapPlanName))) {
      holder = ::open(data.c_str(), O_RDWR);
      ::flock(holder, LOCK_EX);
    }
  });
  const PageRollback rollback = RollBackOnPage7(6, 3);
  SetDataSwapStepHook(nullptr);
  ASSERT_GE(holder, 0);
  ::close(holder);
  ASSERT_TRUE(rollback.ran);
  EXPECT_EQ(rollback.result, VE_OK);
  EXPECT_EQ(rollback.told.rfind(LocalizedText("MSC_RollbackDone", {{"{operation}", "3"}}), 0), 0u) << rollback.told;
  const std::string notOpened = LocalizedText("MSC_RollbackReopenFailed", {{"{FileName}", data}, {"{error}", ""}});
  EXPECT_NE(rollback.told.find(notOpened.substr(0, notOpened.find("(error"))), std::string::npos) << rollback.told;
  EXPECT_EQ(CountParts(), 3);
}

// A backup asked for (by request 47 or 888: run by the backup process) while backups are held is
// refused with 1405, which the status says meanwhile, and tried again: once the hold ends it runs
// and its own result is the answer, never a success for a backup that did not run.
TEST_F(MaintenanceCenter, ABackupAskedForUnderAHoldRunsOnceTheHoldEnds) {
  SetBackupStatus(0);
  const sLONG before = GetDatabaseBackupSettings(*db->Database()).backupNumber;
  VBackupScheduler& scheduler = GetBackupScheduler();
  StBackupScheduleKept kept;
  std::vector<sWORD> statuses;
  ASSERT_TRUE(HoldBackups(true));
  bool held = true;
  scheduler.backupEndedSignal.push_back([&] {
    statuses.push_back(GetBackupStatus());
    if (held) held = !HoldBackups(false);
  });
  scheduler.RequestBackup(true);
  RunBackupProcess(*db->Database());
  scheduler.backupEndedSignal.pop_back();
  scheduler.RequestBackup(false);
  if (held) HoldBackups(false);
  EXPECT_EQ(statuses, (std::vector<sWORD>{kBackupCannotLock, kBackupOK}));
  EXPECT_EQ(GetBackupStatus(), kBackupOK);
  EXPECT_EQ(GetDatabaseBackupSettings(*db->Database()).backupNumber, before + 1);
}

// The button clicked again during the backup stops it: no archive, the status says cancelled.
MSC_Verify* gStoppingPage = nullptr;
void ClickBackupAgainHalfway(const char* step) {
  if (gStoppingPage && std::string(step) == "archive-middle")
    gStoppingPage->ObjectClicked(gStoppingPage->GetDialog(), 0, VString("BAK_C_b_Backup"));
}

TEST_F(MaintenanceCenter, TheBackupPagesButtonStopsTheBackupItStarted) {
  StBackupScheduleKept kept;
  std::optional<StProcessScheduler> processes;
  SetBackupStatus(0);
  const sLONG number = GetDatabaseBackupSettings(*db->Database()).backupNumber;
  bool stillAsked = true;
  sWORD stopped = 0;
  sLONG numberAfterStop = 0;
  OnPage([&](MSC_Verify& page) {
    gStoppingPage = &page;
    SetBackupStepHook(ClickBackupAgainHalfway);
    processes.emplace();
    page.ObjectClicked(page.GetDialog(), 0, VString("BAK_C_b_Backup"));
    WaitForBackup(page);
    SetBackupStepHook(nullptr);
    gStoppingPage = nullptr;
    // The stop was for that backup alone: the next one (a scheduled one, the page still open) runs
    // to its end.
    stillAsked = static_cast<MSC_Backup&>(page).IsBackupStopRequested();
    stopped = GetBackupStatus();
    numberAfterStop = GetDatabaseBackupSettings(*db->Database()).backupNumber;
    ASSERT_GT(StartBackupProcess(), 0);
    WaitForBackup(page);
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(3, nullptr));
  processes.reset();
  EXPECT_FALSE(stillAsked);
  EXPECT_EQ(stopped, kBackupCanceled);
  EXPECT_EQ(numberAfterStop, number);
  EXPECT_EQ(GetBackupStatus(), kBackupOK);
  EXPECT_EQ(GetDatabaseBackupSettings(*db->Database()).backupNumber, number + 1);
}

// The rollback runs in its own process and reports into the page: its thermometer shows how far
// it got. Closing the page meanwhile stops it, and the data stay as they were.
TEST_F(MaintenanceCenter, TheRollbackShowsItsProgressAndClosingThePageStopsIt) {

  MakeFilesWithABackup();
  const std::string before = Bytes(data);
  std::vector<sLONG> shown;
  bool ranInItsProcess = false;
  sLONG process = 0;
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed while it runs" : "to its end");
    std::optional<StProcessScheduler> processes;
    shown.clear();
    VError result = VE_OK;
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    OnPage([&](MSC_Verify& page) {
      auto& rollback = static_cast<MSC_Rollback&>(page);
      VQzDialog* dialog = page.GetDialog();
      PickRow(page, 6, 3);
      processes.emplace();
      page.ObjectClicked(dialog, 0, VString("BAK_C_b_Rollback"));
      ranInItsProcess = rollback.IsRollingBack();
      process = rollback.GetRollbackProcessNumber();
      if (close) {
        Close(page);
        return;
      }
      WaitForRollback(page, [&] {
        if (dialog->IsObjectVisible(VString("BAK_C_the_ThermoRollBk"), false))
          shown.push_back(dialog->GetLongVariable(VString("BAK_C_the_ThermoRollBk")));
      });
      rollback.GetRollbackResult(result);
      Close(page);
    });
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ShowMaintenancePage(7, false, structure, data, Parameters(nullptr).Get()));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ranInItsProcess);
    EXPECT_GT(process, 0);
    EXPECT_FALSE(ProcessExists(process)) << "the rollback process ended with the page";
    if (close) {
      EXPECT_EQ(Bytes(data), before);
      EXPECT_EQ(CountParts(), 4);
      ASSERT_EQ(responder.GetRequests().size(), 1u);
      EXPECT_NE(responder.GetRequests()[0].Text("mess0").ToUTF8().find(Localized("MSC_RollbackNothingChanged")), std::string::npos);
    } else {
      EXPECT_EQ(result, VE_OK);
      EXPECT_EQ(CountParts(), 3);
      ASSERT_FALSE(shown.empty());
      EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](sLONG p) { return p >= 0 && p <= 100; }));
      EXPECT_GT(*std::max_element(shown.begin(), shown.end()), 0) << "the thermometer moved";
    }
  }
}

// A stop the page asks while the rollback lets the others run (its close) is seen wherever the
// rollback then is: restoring the backup, before the integration, and after it, where no further
// step comes before the files are exchanged. The data stay as they were, and the user is told.
MSC_Verify* gRollbackStopPage = nullptr;
const char* gRollbackStopStep = "";
bool gRollbackStopCloses = false;
void StopRollbackAt(const char* step) {
  MSC_Verify* page = gRollbackStopPage;
  if (!page || std::string(step) != gRollbackStopStep) return;
  gRollbackStopPage = nullptr;
  if (gRollbackStopCloses)
    page->DialogClosing(page->GetDialog());
  else
    static_cast<MSC_Rollback*>(page)->RequestStop(true);
}

TEST_F(MaintenanceCenter, ARollbackStoppedAtAnyStageChangesNothing) {
  MakeFilesWithABackup();
  const std::string before = Bytes(data);
  struct Case {
    const char* step;
    bool ownProcess;  // else in the page's process, which closes meanwhile
  } cases[] = {{"restore-middle", true},
               {"before-rollback-integration", true},
               {"after-rollback-integration", true},
               {"after-rollback-integration", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + (c.ownProcess ? " in its process" : " in the page's, closed"));
    std::optional<StProcessScheduler> processes;
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    VError result = VE_OK;
    bool ran = false;
    OnPage([&](MSC_Verify& page) {
      auto& rollback = static_cast<MSC_Rollback&>(page);
      VQzDialog* dialog = page.GetDialog();
      PickRow(page, 6, 3);
      gRollbackStopPage = &page;
      gRollbackStopStep = c.step;
      gRollbackStopCloses = !c.ownProcess;
      SetBackupStepHook(StopRollbackAt);
      if (c.ownProcess) processes.emplace();
      page.ObjectClicked(dialog, 0, VString("BAK_C_b_Rollback"));
      if (c.ownProcess) WaitForRollback(page);
      SetBackupStepHook(nullptr);
      EXPECT_EQ(gRollbackStopPage, nullptr) << "the stage was reached";
      gRollbackStopPage = nullptr;
      ran = rollback.GetRollbackResult(result);
      Close(page);
    });
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ShowMaintenancePage(7, false, structure, data, Parameters(nullptr).Get()));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, VE_USER_ABORTED);
    EXPECT_TRUE(Bytes(data) == before) << "the data file as it was";
    EXPECT_EQ(CountParts(), 4);
    EXPECT_FALSE(fs::exists(dir.File(kDataSwapPlanName)));
    std::string told;
    for (const QzDialogRequest& request : responder.GetRequests()) told += request.Text("mess0").ToUTF8();
    EXPECT_NE(told.find(Localized("MSC_RollbackNothingChanged")), std::string::npos) << told;
  }
}

// From the click on, only the rollback page's button is on, before its process ran at all. A
// process ended before it ran the rollback (disposed of) ends the page's wait: nothing changed.
TEST_F(MaintenanceCenter, ARollbackWhoseProcessEndedBeforeItRanChangesNothing) {
  MakeFilesWithABackup();
  const std::string before = Bytes(data);
  std::optional<StProcessScheduler> processes;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  VError result = VE_OK;
  bool ran = false;
  Seen clicked;
  OnPage([&](MSC_Verify& page) {
    auto& rollback = static_cast<MSC_Rollback&>(page);
    PickRow(page, 6, 3);
    processes.emplace();
    page.ObjectClicked(page.GetDialog(), 0, VString("BAK_C_b_Rollback"));
    clicked = Look(page);
    ASSERT_GT(rollback.GetRollbackProcessNumber(), 0);
    DisposeProcess(rollback.GetRollbackProcessNumber());
    WaitForRollback(page);
    ran = rollback.GetRollbackResult(result);
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(7, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(clicked.buttons[n], n == 7) << n;
  EXPECT_TRUE(ran);
  EXPECT_NE(result, VE_OK);
  EXPECT_TRUE(Bytes(data) == before);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_NE(responder.GetRequests()[0].Text("mess0").ToUTF8().find(Localized("MSC_RollbackNothingChanged")), std::string::npos);
}

// The page closing before any tick noticed the disposed process: the center is idle again for the
// next one opened, and the user still hears that nothing changed.
TEST_F(MaintenanceCenter, ARollbackProcessDisposedOfBeforeThePageClosedLeavesTheCenterIdle) {
  MakeFilesWithABackup();
  const std::string before = Bytes(data);
  std::optional<StProcessScheduler> processes;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  OnPage([&](MSC_Verify& page) {
    auto& rollback = static_cast<MSC_Rollback&>(page);
    PickRow(page, 6, 3);
    processes.emplace();
    page.ObjectClicked(page.GetDialog(), 0, VString("BAK_C_b_Rollback"));
    ASSERT_GT(rollback.GetRollbackProcessNumber(), 0);
    DisposeProcess(rollback.GetRollbackProcessNumber());
    page.GetDialog()->SetTickPeriod(0);  // no tick before the close
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(7, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  processes.reset();
  EXPECT_EQ(GetMaintenanceCenterBusy(), kMaintenanceIdle);
  EXPECT_TRUE(Bytes(data) == before);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_NE(responder.GetRequests()[0].Text("mess0").ToUTF8().find(Localized("MSC_RollbackNothingChanged")), std::string::npos);
}

// A restore process disposed of before it ran, noticed by the page's tick or by the page closing
// first: the center is idle again (every page button usable) and the run's parameters are freed.
TEST_F(MaintenanceCenter, ARestoreProcessDisposedOfBeforeItRanLeavesTheCenterIdle) {
  MakeFilesWithABackup();
  RecordTheBackupForTheHost();
  for (const bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "the page closes first" : "the page's tick");
    const std::string destination = dir.File(closeFirst ? "closed" : "ticked");
    std::optional<StProcessScheduler> processes;
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    sLONG busyAfter = -1;
    OnPage([&](MSC_Verify& shownPage) {
      MSC_Restore& page = StartPageRestore(shownPage, destination, processes);
      VQzDialog* dialog = page.GetDialog();
      ASSERT_GT(GetRestoreProcessNumber(), 0);
      DisposeProcess(GetRestoreProcessNumber());
      if (closeFirst) {
        dialog->SetTickPeriod(0);  // no tick before the close
      } else {
        page.TimerFired(dialog);
        EXPECT_FALSE(dialog->IsObjectVisible(VString("BAK_C_the_ThermoRe"), false));
        busyAfter = GetMaintenanceCenterBusy();
      }
      Close(page);
    });
    ASSERT_TRUE(OpenMaintenanceCenter(6, nullptr));
    processes.reset();
    if (!closeFirst) {
      EXPECT_EQ(busyAfter, kMaintenanceIdle);
    }
    EXPECT_EQ(GetMaintenanceCenterBusy(), kMaintenanceIdle);
    EXPECT_EQ(GetRestoreProcessNumber(), 0);
    EXPECT_FALSE(fs::exists(destination));
  }
}

// The restore page lists the archives recorded for the running application's data file that
// still exist, each once (not those of another data file of the same structure); an archive's
// external data files show as one row, and unchecking it leaves them all out of the restore,
// which runs in its own process with its thermometer; the button stops it during the run.
// Browsing to a listed archive selects it and adds nothing.
const char* gRestoreStopStep = "";
MSC_Verify* gRestoreStopPage = nullptr;
void ClickRestoreAgainAt(const char* step) {
  if (gRestoreStopPage && std::string(step) == gRestoreStopStep) {
    MSC_Verify* page = gRestoreStopPage;
    gRestoreStopPage = nullptr;
    page->ObjectClicked(page->GetDialog(), 0, VString("BAK_C_b_Restore"));
  }
}

TEST_F(MaintenanceCenter, TheRestorePageRestoresTheCheckedEntriesOfARecordedBackup) {
  const fs::path external = dir.File("Stock.ExternalData");
  fs::create_directories(external / "pictures");
  for (const char* name : {"a.bin", "b.bin", "pictures/c.bin"}) std::ofstream(external / name) << name;
  MakeFilesWithABackup();
  const std::string other = dir.File("Other[0001].QBK");
  fs::copy_file(backupArchive, other);
  VQzDatabase* host = db->Database();
  if (!host->GetUserPreferences()) host->CreateUserPreferences();
  VPreferences& preferences = *host->GetUserPreferences();
  const std::string hostStructure = host->GetStructureFile().ToUTF8(), hostData = host->GetDataFile().ToUTF8();
  RecordBackupCompletion(preferences, backupArchive, hostStructure, hostData, 0);
  RecordBackupCompletion(preferences, other, hostStructure, dir.File("Other.QZD"), 0);  // another data file
  RecordBackupCompletion(preferences, dir.File("Gone[0002].QBK"), hostStructure, hostData, 0);  // no longer there
  RecordBackupCompletion(preferences, backupArchive, hostStructure, hostData, 0);  // twice
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "to its end");
    const std::string destination = dir.File(stop ? "stopped" : "restored");
    std::optional<StProcessScheduler> processes;
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    std::vector<std::string> listed, rows, listedAfterBrowse;
    std::vector<bool> checksOff, checksOn;
    std::string path, proposed;
    bool restoreOffBeforeSelection = true;
    std::vector<sLONG> shown;
    OnPage([&](MSC_Verify& shownPage) {
      auto& page = static_cast<MSC_Restore&>(shownPage);
      VQzDialog* dialog = page.GetDialog();
      listed = Texts(dialog, "BAK_X_Backup_list");
      restoreOffBeforeSelection = !dialog->IsObjectEnabled(VString("BAK_C_b_Restore"), false);
      page.SelectBackup(dialog, 1);
      page.ObjectClicked(dialog, 0, VString("BAK_X_Backup_list_LB"));
      rows = Texts(dialog, "BAK_C_ContentName");
      path = page.GetSelectedArchive(dialog);
      VString text;
      dialog->GetTextVariable(VString("BAK_C_txt_DestFolderRe"), text);
      proposed = text.ToUTF8();
      page.BrowseArchive(dialog, backupArchive);
      listedAfterBrowse = Texts(dialog, "BAK_X_Backup_list");
      // Every entry off, then on again.
      page.ObjectClicked(dialog, 0, VString("BAK_C_b_UncheckAll"));
      checksOff = Booleans(dialog, "BAK_C_ContentSel");
      page.ObjectClicked(dialog, 0, VString("BAK_C_b_CheckAll"));
      checksOn = Booleans(dialog, "BAK_C_ContentSel");
      // The external data row unchecked, into a folder of the test's.
      const std::vector<std::string> names = Texts(dialog, "BAK_C_ContentName");
      VRefPtr<VDataSource_variable> checks =
          VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString("BAK_C_ContentSel"), 5));
      VDataSource_array array(checks.Get());
      for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].find(".ExternalData/") == std::string::npos) continue;
        ValueCell off{};
        off.type = VT_BOOLEAN;
        off.u.boolean = 0;
        array.SetElementCell(sLONG(i + 1), &off, 0);
      }
      array.Commit();
      dialog->SetTextVariable(VString("BAK_C_txt_DestFolderRe"), VString(destination.c_str()));
      gRestoreStopPage = stop ? &page : nullptr;
      gRestoreStopStep = "restore-middle";
      SetBackupStepHook(ClickRestoreAgainAt);
      VString idleTitle;
      dialog->GetObjectTitle(VString("BAK_C_b_Restore"), false, idleTitle);
      processes.emplace();
      page.ObjectClicked(dialog, 0, VString("BAK_C_b_Restore"));
      for (int i = 0; i < 200000 && GetRestoreProcessNumber() > 0; ++i) {
        YieldToScheduler();
        page.TimerFired(dialog);
        if (dialog->IsObjectVisible(VString("BAK_C_the_ThermoRe"), false)) {
          shown.push_back(dialog->GetLongVariable(VString("BAK_C_the_ThermoRe")));
          // Meanwhile the button stops the restore, and only the restore page can be chosen.
          VString title;
          dialog->GetObjectTitle(VString("BAK_C_b_Restore"), false, title);
          if (!stop && GetRestoreProcessNumber() > 0) {
            EXPECT_EQ(title.ToUTF8(), IndexedText(1065, 4));
            Seen during = Look(page);
            for (sLONG n = 1; n <= kMaintenancePageCount; ++n) EXPECT_EQ(during.buttons[n], n == 6) << n;
          }
        }
      }
      page.TimerFired(dialog);
      shown.push_back(dialog->GetLongVariable(VString("BAK_C_the_ThermoRe")));  // the last it showed
      VString afterTitle;
      dialog->GetObjectTitle(VString("BAK_C_b_Restore"), false, afterTitle);
      EXPECT_EQ(afterTitle.ToUTF8(), idleTitle.ToUTF8());
      SetBackupStepHook(nullptr);
      EXPECT_EQ(gRestoreStopPage, nullptr);
      gRestoreStopPage = nullptr;
      EXPECT_FALSE(dialog->IsObjectVisible(VString("BAK_C_the_ThermoRe"), false));
      Close(page);
    });
    ASSERT_TRUE(OpenMaintenanceCenter(6, nullptr));
    processes.reset();
    EXPECT_EQ(listed, std::vector<std::string>{fs::path(backupArchive).filename().string()});
    EXPECT_TRUE(restoreOffBeforeSelection);
    EXPECT_EQ(path, backupArchive);
    EXPECT_EQ(proposed, (fs::path(hostData).parent_path().parent_path() / fs::path(backupArchive).stem()).string() + "/");
    EXPECT_EQ(listedAfterBrowse, listed);
    EXPECT_EQ(checksOff, std::vector<bool>(rows.size(), false));
    EXPECT_EQ(checksOn, std::vector<bool>(rows.size(), true));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find(".ExternalData") != std::string::npos; }), 1)
        << ::testing::PrintToString(rows);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Stock.ExternalData/"), 1) << ::testing::PrintToString(rows);
    std::vector<std::string> restored;
    if (fs::exists(destination))
      for (const auto& entry : fs::recursive_directory_iterator(destination))
        if (entry.is_regular_file()) restored.push_back(entry.path().filename().string());
    if (stop) {
      EXPECT_TRUE(restored.empty()) << ::testing::PrintToString(restored);
      EXPECT_FALSE(fs::exists(destination)) << "no half restored folder";
    } else {
      EXPECT_NE(std::find(restored.begin(), restored.end(), "Stock.QZD"), restored.end()) << ::testing::PrintToString(restored);
      for (const char* name : {"a.bin", "b.bin", "c.bin"})
        EXPECT_EQ(std::find(restored.begin(), restored.end(), name), restored.end()) << name;
      ASSERT_FALSE(shown.empty());
      EXPECT_GT(*std::max_element(shown.begin(), shown.end()), 0);
    }
  }
}

// In maintenance mode the restore page offers the backups the application recorded for these
// files, then the last one the data name, each once. An archive whose catalog cannot be read
// shows no entries, leaves the buttons on, and its restore says it failed and restores nothing.
TEST_F(MaintenanceCenter, InMaintenanceModeTheRestorePageOffersTheRecordedBackupsAndADamagedOneRestoresNothing) {
  MakeFilesWithABackup();
  const std::string older = dir.File("Stock[0000].QBK"), damaged = dir.File("Stock[0009].QBK");
  fs::copy_file(backupArchive, older);
  std::ofstream(damaged, std::ios::binary) << std::string(3000, 'x');
  {
    // What the application recorded when it ran on these files.
    auto files = VRefPtr<VQzDatabase_application_impl>::Adopt(new VQzDatabase_application_impl(Parameters(nullptr).Get(), false, false));
    ASSERT_TRUE(files->CreateUserPreferences());
    for (const std::string& archive : {older, damaged, backupArchive})
      RecordBackupCompletion(*files->GetUserPreferences(), archive, structure, data, 0);
    RecordBackupCompletion(*files->GetUserPreferences(), dir.File("Gone[0003].QBK"), structure, data, 0);
    ASSERT_TRUE(files->SaveUserPreferences());
  }
  const std::string destination = dir.File("restored");
  std::optional<StProcessScheduler> processes;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  std::vector<std::string> listed, rows;
  bool restoreOn = false, checkAllOn = false;
  OnPage([&](MSC_Verify& shownPage) {
    auto& page = static_cast<MSC_Restore&>(shownPage);
    VQzDialog* dialog = page.GetDialog();
    listed = Texts(dialog, "BAK_X_Backup_list");
    page.SelectBackup(dialog, 2);
    page.ObjectClicked(dialog, 0, VString("BAK_X_Backup_list_LB"));
    rows = Texts(dialog, "BAK_C_ContentName");
    restoreOn = dialog->IsObjectEnabled(VString("BAK_C_b_Restore"), false);
    checkAllOn = dialog->IsObjectEnabled(VString("BAK_C_b_CheckAll"), false);
    dialog->SetTextVariable(VString("BAK_C_txt_DestFolderRe"), VString(destination.c_str()));
    processes.emplace();
    page.ObjectClicked(dialog, 0, VString("BAK_C_b_Restore"));
    for (int i = 0; i < 200000 && GetRestoreProcessNumber() > 0; ++i) {
      YieldToScheduler();
      page.TimerFired(dialog);
    }
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(6, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  processes.reset();
  EXPECT_EQ(listed, (std::vector<std::string>{"Stock[0000].QBK", "Stock[0009].QBK", fs::path(backupArchive).filename().string()}));
  EXPECT_TRUE(rows.empty()) << ::testing::PrintToString(rows);
  EXPECT_TRUE(restoreOn);
  EXPECT_TRUE(checkAllOn);
  EXPECT_EQ(GetRestoreProcessNumber(), 0);
  EXPECT_EQ(GetMaintenanceCenterBusy(), 0);
  std::string told;
  for (const QzDialogRequest& request : responder.GetRequests()) told += request.Text("mess0").ToUTF8();
  EXPECT_NE(told.find(IndexedText(3100, 83)), std::string::npos) << told;
  bool restored = false;
  if (fs::exists(destination))
    for (const auto& entry : fs::recursive_directory_iterator(destination)) restored = restored || entry.is_regular_file();
  EXPECT_FALSE(restored);
  EXPECT_EQ(CountParts(), 4);  // the data as they were
}

// Closing the restore page while its restore runs lets the restore finish first: the center idle
// afterwards, the data restored.
TEST_F(MaintenanceCenter, ClosingTheRestorePageLetsItsRestoreFinish) {
  MakeFilesWithABackup();
  RecordTheBackupForTheHost();
  const std::string destination = dir.File("restored");
  std::optional<StProcessScheduler> processes;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  bool running = false;
  OnPage([&](MSC_Verify& shownPage) {
    MSC_Restore& page = StartPageRestore(shownPage, destination, processes);
    running = GetRestoreProcessNumber() > 0;
    Close(page);
  });
  ASSERT_TRUE(OpenMaintenanceCenter(6, nullptr));
  processes.reset();
  EXPECT_TRUE(running);
  EXPECT_EQ(GetRestoreProcessNumber(), 0);
  EXPECT_EQ(GetMaintenanceCenterBusy(), 0);
  bool restored = false;
  if (fs::exists(destination))
    for (const auto& entry : fs::recursive_directory_iterator(destination))
      restored = restored || entry.path().filename() == "Stock.QZD";
  EXPECT_TRUE(restored);
}

// The restore at open asks with its forms: "BackupRestoreManual" shows its question naming the
// kept file, starts on "rd_Rename" and deletes instead once "rd_Delete" is clicked;
// "BackupIntegrat" starts checked and answers 2 once unchecked, 1 when left; a cancelled dialog
// says so. The buttons are clicked as the user clicks them.
VRefPtr<VQzDialog> FrontDialog() {
  return VRefPtr<VQzDialog>::Adopt(VQzDialog::GetDialogOfWindow(VWindowMgr::Get()->GetFrontWindow()));
}

// The window server of a display that refuses every new window.
class VRefusingWindowServer : public VHeadlessWindowServer {
 public:
  WindowID CreateWindow(EWindowKind, const VRect&, const VString&, WindowID) override { return 0; }
};

class MaintenanceCenterForms : public MaintenanceCenter {
 protected:
  // A click in the middle of the front dialog's object.
  void Click(const char* name) {
    actions.push_back([this, name] {
      const VRefPtr<VQzDialog> shown = FrontDialog();
      ASSERT_NE(shown.Get(), nullptr);
      VFormObject* object = shown->FindObject(VString(name));
      ASSERT_NE(object, nullptr) << name;
      VRect bounds;
      object->GetWindowBounds(bounds);
      server.InjectClick(Front(), sLONG(bounds.GetX() + bounds.GetWidth() / 2), sLONG(bounds.GetY() + bounds.GetHeight() / 2));
    });
  }
  void Look(const std::function<void(VQzDialog&)>& look) {
    actions.push_back([look] {
      const VRefPtr<VQzDialog> shown = FrontDialog();
      ASSERT_NE(shown.Get(), nullptr);
      look(*shown);
    });
  }
};

TEST_F(MaintenanceCenterForms, TheRestoreQuestionsAtOpenAreFormsWithTheirChoices) {
  struct Case {
    const char* click;  // before the dialog ends
    const char* end;
    bool accepted, keep;
  } manual[] = {{nullptr, "b_next", true, true},
                {"rd_Delete", "b_next", true, false},
                {"rd_Delete", "rd_Rename", true, true},
                {"rd_Delete", "bCancel", false, true}};
  for (const Case& c : manual) {
    SCOPED_TRACE(std::string(c.click ? c.click : "as it opens") + ", then " + c.end);
    VString message, renameTitle;
    bool thermometerShown = true;
    sLONG renameMark = 0;
    Look([&](VQzDialog& dialog) {
      dialog.GetObjectTitle(VString("tMessage"), false, message);
      dialog.GetObjectTitle(VString("rd_Rename"), false, renameTitle);
      thermometerShown = dialog.IsObjectVisible(VString("thermo_Restore"), false);
      renameMark = dialog.GetLongVariable(VString("rd_Rename"));
    });
    if (c.click) Click(c.click);
    Click(c.end);
    if (std::string(c.end) == "rd_Rename") Click("b_next");
    bool keep = !c.keep;
    EXPECT_EQ(RunBackupRestoreManualDialog(VString("Stock 2026-12-31 10-00-00.QZD"), &keep), std::optional<bool>(c.accepted));
    if (c.accepted) {
      EXPECT_EQ(keep, c.keep);
    }
    EXPECT_TRUE(actions.empty());
    // The question is the form's message; the answers keep their own labels.
    EXPECT_NE(message.ToUTF8().find("Stock 2026-12-31 10-00-00.QZD"), std::string::npos) << message.ToUTF8();
    EXPECT_EQ(renameTitle.ToUTF8().find("Stock 2026-12-31"), std::string::npos) << renameTitle.ToUTF8();
    EXPECT_FALSE(renameTitle.IsEmpty());
    EXPECT_FALSE(thermometerShown);
    EXPECT_EQ(renameMark, 1);
  }
  struct Integrate {
    bool uncheck;
    const char* end;
    bool accepted;
    sLONG answer;
  } integrate[] = {{false, "b_OK", true, 1}, {true, "b_OK", true, 2}, {false, "bCancel", false, 1}};
  for (const Integrate& c : integrate) {
    SCOPED_TRACE(std::string(c.uncheck ? "unchecked" : "left checked") + ", then " + c.end);
    sLONG preset = 0;
    Look([&](VQzDialog& dialog) { preset = dialog.GetLongVariable(VString("br_Integrate")); });
    if (c.uncheck) Click("br_Integrate");
    Click(c.end);
    sLONG answer = 0;
    EXPECT_EQ(RunBackupIntegrateDialog(&answer), std::optional<bool>(c.accepted));
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(preset, 1);
    EXPECT_EQ(answer, c.answer);
  }
}

// The database's own question at open is the form when someone is at the screen: the user's
// choice there is the answer, the responder is not asked.
TEST_F(MaintenanceCenterForms, TheDatabasesRestoreQuestionIsTheForm) {
  InstallBackupServices();
  VQzScriptedDialogResponder nobody;
  const StDialogResponderInstaller installed(&nobody);
  Click("rd_Delete");
  Click("b_next");
  bool keep = true;
  EXPECT_TRUE(db->Database()->ConfirmRestoreFromBackup(VString("Shop 2026-12-31 10h00m00.QZD"), &keep));
  EXPECT_FALSE(keep);
  Click("bCancel");
  keep = false;
  EXPECT_FALSE(db->Database()->ConfirmRestoreFromBackup(VString("Shop 2026-12-31 10h00m00.QZD"), &keep));
  EXPECT_TRUE(actions.empty());
  for (const QzDialogRequest& request : nobody.GetRequests()) EXPECT_NE(request.form, "BackupRestoreManual");
}

// The journal that cannot be used: "bOpen" and "bCreate" end the form only once a file was
// chosen (a cancelled file dialog leaves it open), a new journal takes the journal extension and
// is proposed under the data file's name; "bDebug" and "bCancel" end it cancelled.
TEST_F(MaintenanceCenterForms, TheJournalNotFoundFormEndsOnceAJournalWasChosen) {
  storex_test::TempDir dir;
  const std::string data = dir.File("Sales.QZD");
  const std::string other = dir.File("Other.journal");
  std::ofstream(other) << "x";
  auto file = [](const char* hit, const std::string& path = std::string()) {
    QzDialogAnswer a;
    a.hit = hit;
    if (!path.empty()) a.values = {{"path", VString(path.c_str())}};
    return a;
  };
  struct Case {
    const char* name;
    std::vector<const char*> clicks;
    std::vector<QzDialogAnswer> fileDialogs;
    bool accepted;
    QzJournalChoice choice;
    std::string path;
  } cases[] = {
      {"open", {"bOpen"}, {file("ok", other)}, true, kJournalChoiceOpen, other},
      {"open, the file dialog cancelled, then no journal", {"bOpen", "bDebug"}, {file("cancel")}, false,
       kJournalChoiceNoJournal, ""},
      {"create without extension", {"bCreate"}, {file("ok", dir.File("Fresh"))}, true, kJournalChoiceCreate,
       dir.File("Fresh.journal")},
      {"cancel", {"bCancel"}, {}, false, kJournalChoiceNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VQzScriptedDialogResponder responder;
    for (const QzDialogAnswer& a : c.fileDialogs) responder.Push(a);
    const StDialogResponderInstaller installed(&responder);
    for (const char* click : c.clicks) Click(click);
    VString path("unchanged");
    QzJournalChoice choice = kJournalChoiceOpen;
    EXPECT_EQ(RunJournalFileDialog(VString(data.c_str()), path, choice), std::optional<bool>(c.accepted));
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(path.ToUTF8(), c.path);
    ASSERT_EQ(responder.GetRequests().size(), c.fileDialogs.size());
    for (const QzDialogRequest& request : responder.GetRequests()) {
      EXPECT_EQ(request.form, "file_dialog");
      EXPECT_EQ(request.Text("types").ToUTF8(), "journal");
      if (request.Text("kind").ToUTF8() == "save") {
        EXPECT_EQ(request.Text("name").ToUTF8(), "Sales.journal");
      }
    }
  }
  // The open's own question goes through the form when someone is at the screen.
  Click("bDebug");
  VString path;
  QzJournalChoice choice = kJournalChoiceNone;
  InstallBackupServices();
  VQzScriptedDialogResponder nobody;
  const StDialogResponderInstaller installed(&nobody);
  EXPECT_FALSE(RunJournalOpenCreateDialog(VString(data.c_str()), path, choice));
  EXPECT_EQ(choice, kJournalChoiceNoJournal);
  EXPECT_TRUE(nobody.GetRequests().empty());
  SetJournalFileWindowRunner(nullptr);
}

// A form that cannot be shown is no answer: nobody at the screen, or a window that does not
// open, and the caller asks the dialog responder instead of taking it for a refusal.
TEST_F(MaintenanceCenterForms, AFormThatCannotBeShownIsNoAnswer) {
  for (const bool refusingDisplay : {false, true}) {
    SCOPED_TRACE(refusingDisplay ? "the window does not open" : "nobody at the screen");
    VRefusingWindowServer refusing;
    present = !refusingDisplay ? false : true;
    if (refusingDisplay) SetWindowServer(&refusing);
    bool keep = false;
    sLONG answer = 0;
    VString path;
    QzJournalChoice choice = kJournalChoiceOpen;
    EXPECT_EQ(RunBackupRestoreManualDialog(VString("Stock.QZD"), &keep), std::nullopt);
    EXPECT_EQ(RunBackupIntegrateDialog(&answer), std::nullopt);
    EXPECT_EQ(RunJournalFileDialog(VString("/data/Stock.QZD"), path, choice), std::nullopt);
    EXPECT_EQ(choice, kJournalChoiceNone);
    // The integration question then goes to the responder, whose answer counts (after the alert
    // saying the window could not be opened).
    VQzScriptedDialogResponder responder;
    if (refusingDisplay) responder.Push(QzDialogAnswer());
    QzDialogAnswer integrate;
    integrate.hit = "b_OK";
    integrate.values = {{"br_Integrate", VString("0")}};
    responder.Push(integrate);
    const StDialogResponderInstaller installed(&responder);
    EXPECT_TRUE(AskJournalIntegration(&answer));
    EXPECT_EQ(answer, 2);
    ASSERT_EQ(responder.GetRequests().size(), refusingDisplay ? 2u : 1u);
    EXPECT_EQ(responder.GetRequests().back().form, "BackupIntegrat");
    if (refusingDisplay) SetWindowServer(&server);
    present = true;
  }
}

// What a run reports through the proxy reaches its page: 0 at the start, the percent of the
// session at each step, -1 at the end, and the page's stop ends the run at its next step.
TEST(ProgressProxy, TheRunsStepsReachThePageAndItsStopEndsTheRun) {
  MSC_ActivityAnalysis page(false, "/none/Shop.QZB", "");
  page.SetProgress(-1);
  VInDialogProgressIndicatorProxy proxy(&page);
  proxy.BeginSession(200, VString("Rolling back"));
  EXPECT_EQ(page.GetProgress(), 0);
  EXPECT_TRUE(proxy.Progress(50));
  EXPECT_EQ(page.GetProgress(), 25);
  EXPECT_TRUE(proxy.Progress(199));
  EXPECT_EQ(page.GetProgress(), 99);  // truncated
  page.RequestStop(true);
  EXPECT_FALSE(proxy.Progress(200));
  EXPECT_EQ(page.GetProgress(), 100);
  proxy.EndSession();
  EXPECT_EQ(page.GetProgress(), -1);
  // A session of unknown length shows 0.
  page.RequestStop(false);
  proxy.BeginSession(0, VString("Reading"));
  EXPECT_TRUE(proxy.Progress(12345));
  EXPECT_EQ(page.GetProgress(), 0);
  proxy.EndSession();
}

// The page's stop asked while the run lets the other processes go on (the page closing) ends the
// run at that very step, and is seen between steps too.
void AskThePagesStop(taskuser* record) { static_cast<MSC_ActivityAnalysis*>(record->GetEntryData())->RequestStop(true); }

TEST(ProgressProxy, AStopAskedWhileTheOthersRunEndsTheRunAtThatStep) {
  StProcessScheduler processes;
  MSC_ActivityAnalysis page(false, "/none/Shop.QZB", "");
  VInDialogProgressIndicatorProxy proxy(&page);
  proxy.BeginSession(10, VString("Rolling back"));
  EXPECT_FALSE(proxy.IsInterrupted());
  ASSERT_GT(CreateLanguageProcess(&AskThePagesStop, VString("Closer"), -21, 0, 64 * 1024, &page, true), 0);
  EXPECT_FALSE(proxy.Progress(1));
  EXPECT_TRUE(proxy.IsInterrupted());
  proxy.EndSession();
}

// A process of its own reading a page's tool thermometer each time it runs.
struct ThermometerSampler {
  VQzDialog* dialog = nullptr;
  bool on = true;
  std::vector<sLONG> seen;
};
void SampleThermometer(taskuser* record) {
  auto* sampler = static_cast<ThermometerSampler*>(record->GetEntryData());
  while (sampler->on) {
    sampler->seen.push_back(sampler->dialog->GetLongVariable(VString("DT_W_Thermo")));
    YieldToScheduler();
  }
}

// A verify in its own language process; the page's one shows its progress through the hook, which
// asks it to stop, and keeps the hook until the other run ended.
struct HookedVerify {
  std::string structure, data;
  const HookedVerify* other = nullptr;  // set: this run is the page's
  VError result = -1;
  int shown = 0;
  bool done = false;
};
void RunHookedVerify(taskuser* record) {
  auto* run = static_cast<HookedVerify*>(record->GetEntryData());
  if (run->other) SetDataToolProgressShown([run](sLONG) {
      ++run->shown;
      YieldToScheduler();
      return false;
    });
  VerifyDataTools tool(run->structure, run->data);
  tool.SetVerifyAll(true);
  run->result = tool.Execute(nullptr);
  if (run->other) {
    while (!run->other->done) YieldToScheduler();
    SetDataToolProgressShown(nullptr);
  }
  run->done = true;
}

// The progress shown by a page (and its stop) belongs to the page's process: a tool another
// process runs meanwhile is neither shown there nor cancelled by the page closing.
TEST_F(MaintenanceCenter, ThePagesProgressStopsOnlyTheToolOfItsOwnProcess) {
  MakeFilesOfTheirOwn(true);
  HookedVerify other{structure, data}, page{structure, data, &other};
  {
    StProcessScheduler processes;
    for (HookedVerify* run : {&page, &other})
      ASSERT_GT(CreateLanguageProcess(&RunHookedVerify, VString("Verify"), -21, 0, 512 * 1024, run, true), 0);
    for (int i = 0; i < 200000 && !(page.done && other.done); ++i) YieldToScheduler();
  }
  ASSERT_TRUE(page.done && other.done);
  EXPECT_GT(page.shown, 0);
  EXPECT_NE(page.result, VE_OK);
  EXPECT_EQ(other.result, VE_OK);
}

// A run whose log another run is writing waits for it to end: the other's log stays as it wrote
// it meanwhile, and this run then writes a whole log of its own with its own result.
struct LogHolder {
  std::string log, seen;
  bool released = false;
};
void HoldLog(taskuser* record) {
  auto* holder = static_cast<LogHolder*>(record->GetEntryData());
  const int fd = ::open(holder->log.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) {
    const std::string text = "<verifylog operation=\"Other\">\n";
    if (::write(fd, text.data(), text.size()) == ssize_t(text.size())) {
      for (int i = 0; i < 50; ++i) YieldToScheduler();
      std::ifstream in(holder->log);
      holder->seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  if (fd >= 0) ::close(fd);
  holder->released = true;
}
void RunVerify(taskuser* record) {
  auto* run = static_cast<HookedVerify*>(record->GetEntryData());
  VerifyDataTools tool(run->structure, run->data);
  tool.SetVerifyAll(true);
  run->result = tool.Execute(nullptr);
  run->done = true;
}

TEST_F(MaintenanceCenter, ARunWaitsForTheRunWritingItsLogAndWritesAWholeOneAfter) {
  MakeFilesOfTheirOwn(true);
  LogHolder holder;
  holder.log = GetDataToolLogOfFiles(structure, 1);
  fs::create_directories(fs::path(holder.log).parent_path());
  HookedVerify run{structure, data};
  {
    StProcessScheduler processes;
    ASSERT_GT(CreateLanguageProcess(&HoldLog, VString("Other"), -21, 0, 512 * 1024, &holder, true), 0);
    ASSERT_GT(CreateLanguageProcess(&RunVerify, VString("Verify"), -21, 0, 512 * 1024, &run, true), 0);
    for (int i = 0; i < 200000 && !(holder.released && run.done); ++i) YieldToScheduler();
  }
  ASSERT_TRUE(holder.released && run.done);
  EXPECT_EQ(holder.seen, "<verifylog operation=\"Other\">\n");
  EXPECT_EQ(run.result, VE_OK);
  std::ifstream in(holder.log);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(log.find("Other"), std::string::npos) << log;
  EXPECT_EQ(log.rfind("<verifylog", 0), 0u) << log;
  EXPECT_NE(log.find("success=\"true\""), std::string::npos) << log;
}

// In maintenance mode the verify, compact and repair pages work on the files themselves: every
// record is there afterwards, the old file is kept in a folder beside the structure, and the
// center's own view of the data opens again.
TEST_F(MaintenanceCenter, VerifyCompactAndRepairInMaintenanceModeKeepEveryRecord) {
  MakeFilesOfTheirOwn(true);
  struct Case {
    sLONG page;
    const char* button;
    const char* doneKey;
    bool keeps;  // the old file in a folder of its own
    bool steps = true;  // the tool reports steps (a structure file is copied whole)
  } cases[] = {{2, "b_Verify", "MSC_VerifyDone", false},
               {4, "DT_CompactDataFileBasic", "MSC_CompactDone", true},
               {8, "DT_RepairData", "MSC_RepairDone", true},
               // The structure file, which the center itself holds open.
               {4, "DT_CompactStructureFileBasic", "MSC_CompactDone", true, false},
               {8, "DT_RepairStructure", "MSC_RepairDone", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    VError result = -1;
    bool ran = false;
    Seen after;
    std::optional<StProcessScheduler> processes;
    ThermometerSampler sampler;
    OnPage([&](MSC_Verify& page) {
      ASSERT_EQ(page.GetPageNumber(), c.page);
      processes.emplace();
      sampler.dialog = page.GetDialog();
      const sLONG process = CreateLanguageProcess(&SampleThermometer, VString("Sampler"), -21, 0, 64 * 1024, &sampler, true);
      ASSERT_GT(process, 0);
      page.ObjectClicked(page.GetDialog(), 0, VString(c.button));
      ran = page.GetToolResult(result);
      after = Look(page);
      sampler.on = false;
      while (ProcessExists(process)) YieldToScheduler();
      Close(page);
    });

    testing::internal::CaptureStdout();
    ASSERT_TRUE(ShowMaintenancePage(c.page, false, structure, data, Parameters(nullptr).Get()));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ran);
    EXPECT_EQ(result, VE_OK);
    ASSERT_EQ(responder.GetRequests().size(), 1u);
    const std::string told = responder.GetRequests()[0].Text("mess0").ToUTF8();
    const std::string done = Localized(c.doneKey);
    EXPECT_EQ(told.substr(0, 20), done.substr(0, 20)) << told;
    // The files were sound and lost nothing: the one kept is not called damaged.
    EXPECT_EQ(told.find("the damaged one"), std::string::npos) << told;
    if (c.keeps) {
      const size_t at = done.find("{FileName}");
      ASSERT_NE(at, std::string::npos);
      const std::string kept = told.substr(at, told.size() - at - (done.size() - at - 10));
      EXPECT_TRUE(fs::is_directory(kept)) << kept;
      EXPECT_EQ(fs::path(kept).parent_path(), fs::path(structure).parent_path());
      EXPECT_FALSE(fs::is_empty(kept)) << kept;
    }
    EXPECT_EQ(after.buttons[c.page], true);  // idle again
    // Other processes ran during the run, and saw its thermometer move.
    ASSERT_FALSE(sampler.seen.empty());
    if (c.steps) {
      EXPECT_GT(*std::max_element(sampler.seen.begin(), sampler.seen.end()), 0);
    }
    EXPECT_EQ(CountParts(), 2);
  }
}

// A repair that had to leave records out says how many in its alert.
TEST_F(MaintenanceCenter, ARepairThatLostRecordsCountsThemInItsAlert) {
  MakeFilesOfTheirOwn(true);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "WITH RECURSIVE n(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO t1(rn, f1) SELECT i, 'part number ' || i || ' of the stock' FROM n; "
                           "PRAGMA wal_checkpoint(TRUNCATE);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff(fs::file_size(data) / 2 / 4096 * 4096));
    const std::string junk(4096, '\xA5');
    file.write(junk.data(), std::streamsize(junk.size()));
  }
  std::string told;
  ASSERT_NO_FATAL_FAILURE(RepairOnThePage(told));
  // The damaged table cannot be counted: what it held is told as an upper bound.
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(told, counts, std::regex("^The file was repaired, ([0-9]+) records recovered and up to ([0-9]+) lost")))
      << told;
  const int kept = std::stoi(counts[1]), lost = std::stoi(counts[2]);
  EXPECT_LT(kept, 3000);
  EXPECT_GE(kept + lost, 3000);
  EXPECT_LT(lost, 1000);
  // It names the log that lists them, each under its table's name with its record numbers.
  const std::string log = GetDataToolLogOfFiles(structure, 3);
  EXPECT_NE(told.find("the repair log " + log + " lists them by table and record number"), std::string::npos) << told;
  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_TRUE(std::regex_search(text, std::regex("Parts: (record [0-9]+|the records after [0-9]+ up to [0-9]+) cannot be read"))) << text;
}

// Records another program gave values their fields cannot hold: the repair mends them, and its
// alert counts them beside the file kept.
TEST_F(MaintenanceCenter, ARepairThatMendedRecordsCountsThemInItsAlert) {
  MakeFilesOfTheirOwn(true);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE t1 SET f1 = x'0102'; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::string told;
  ASSERT_NO_FATAL_FAILURE(RepairOnThePage(told));
  EXPECT_EQ(told.rfind("The file was repaired;", 0), 0u) << told;
  EXPECT_NE(told.find("Of the records kept, 2 had a value its field cannot hold"), std::string::npos) << told;
  EXPECT_NE(told.find("the repair log " + GetDataToolLogOfFiles(structure, 3)), std::string::npos) << told;
}

// A structure compacted in maintenance mode that the center cannot open again is said, with the
// file's name; the pages that read the data's journal through it go off until a later tool opens
// the files again.
std::string gStructureAtSwap;
std::string* gStructureBytes = nullptr;
void SpoilTheSwappedStructure(const char* step) {
  if (std::string(step) != "swapped" || !gStructureBytes) return;
  std::ifstream in(gStructureAtSwap, std::ios::binary);
  *gStructureBytes = std::string((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(gStructureAtSwap, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
}

TEST_F(MaintenanceCenter, AStructureTheCenterCannotOpenAgainIsSaidAndItsJournalPagesGoOff) {
  MakeFilesOfTheirOwn(true);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  std::string good;
  gStructureAtSwap = structure;
  gStructureBytes = &good;
  Seen before, failed, mended;
  std::string toldFailed;
  OnPage([&](MSC_Verify& page) {
    before = Look(page);
    CompactDataTools::SetStepHook(SpoilTheSwappedStructure);
    page.ObjectClicked(page.GetDialog(), 0, VString("DT_CompactStructureFileBasic"));
    CompactDataTools::SetStepHook(nullptr);
    failed = Look(page);
    ASSERT_FALSE(responder.GetRequests().empty());
    toldFailed = responder.GetRequests().back().Text("mess0").ToUTF8();
    // The user puts a sound structure back and runs the tool again.
    std::ofstream(structure, std::ios::binary | std::ios::trunc) << good;
    page.ObjectClicked(page.GetDialog(), 0, VString("DT_CompactStructureFileBasic"));
    mended = Look(page);
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(4, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  gStructureBytes = nullptr;
  ASSERT_FALSE(good.empty());
  const std::string reopen = Localized("MSC_RollbackReopenFailed");
  EXPECT_NE(toldFailed.find(reopen.substr(0, reopen.find('{'))), std::string::npos) << toldFailed;
  EXPECT_NE(toldFailed.find(structure), std::string::npos) << toldFailed;
  for (sLONG n : {5, 7}) {
    EXPECT_TRUE(before.buttons[n]) << n;
    EXPECT_FALSE(failed.buttons[n]) << n;
    EXPECT_TRUE(mended.buttons[n]) << n;
  }
  for (sLONG n : {1, 2, 4, 6, 8}) EXPECT_TRUE(failed.buttons[n]) << n;
  EXPECT_EQ(CountParts(), 2);
}

// A verification of a damaged data file says so; a compaction or a repair of a data file another
// program holds is refused and leaves the file byte for byte as it was.
TEST_F(MaintenanceCenter, ToolsThatFailSayWhyAndLeaveTheDataAsTheyWere) {
  struct Case {
    sLONG page;
    const char* button;
    const char* failedKey;
    bool damage;  // else held by another program
  } cases[] = {{2, "b_Verify", "MSC_VerifyFailed", true},
               {4, "DT_CompactDataFileBasic", "MSC_CompactFailed", true},
               {8, "DT_RepairData", "MSC_RepairFailed", true},
               // A file another program has is said to be in use, not to be damaged.
               {4, "DT_CompactDataFileBasic", "MSC_ToolFileInUse", false},
               {8, "DT_RepairData", "MSC_ToolFileInUse", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
    MakeFilesOfTheirOwn(true);
    if (c.damage) {
      std::fstream file(data, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(0);
      file << std::string(512, 'x');
    }
    const std::string before = Bytes(data);
    VQzScriptedDialogResponder responder;
    StDialogResponderInstaller installed(&responder);
    VError result = VE_OK;
    bool ran = false;
    OnPage([&](MSC_Verify& page) {
      page.ObjectClicked(page.GetDialog(), 0, VString(c.button));
      ran = page.GetToolResult(result);
      Close(page);
    });
    // The other program has the file before the center opens.
    const int holder = c.damage ? -1 : ::open(data.c_str(), O_RDWR);
    ASSERT_TRUE(c.damage || (holder >= 0 && ::flock(holder, LOCK_EX | LOCK_NB) == 0));
    testing::internal::CaptureStdout();
    const bool shown = ShowMaintenancePage(c.page, false, structure, data, Parameters(nullptr).Get());
    testing::internal::GetCapturedStdout();
    if (holder >= 0) ::close(holder);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(ran);
    EXPECT_NE(result, VE_OK);
    std::string told;
    for (const QzDialogRequest& request : responder.GetRequests()) told += request.Text("mess0").ToUTF8();
    const std::string failed = Localized(c.failedKey);
    EXPECT_NE(told.find(failed.substr(0, failed.find("{"))), std::string::npos) << told;
    // A failure names the file and says why in words beside the code.
    if (c.damage) {
      EXPECT_NE(told.find(data), std::string::npos) << told;
      EXPECT_TRUE(std::regex_search(told, std::regex("[a-z]{4,}( \\(error code|, error code is) -?[0-9]+"))) << told;
    }
    EXPECT_TRUE(Bytes(data) == before) << "the data file as it was";
  }
}

// Files on a read-only volume, where no Logs folder can be made: the verification does not run,
// and its alert names the folder and why.
TEST_F(MaintenanceCenter, AVerificationWithoutItsLogsFolderSaysWhichFolderAndWhy) {
  MakeFilesOfTheirOwn(true);
  const fs::path volume = fs::path(dir.Path()) / "Locked";
  StSmallVolume locked(volume, "size=8m", 0);
  if (!locked.IsMounted()) GTEST_SKIP() << "no file system can be mounted here";
  fs::copy_file(structure, volume / "Stock.QZB");
  fs::copy_file(data, volume / "Stock.QZD");
  structure = (volume / "Stock.QZB").string();
  data = (volume / "Stock.QZD").string();
  ASSERT_TRUE(locked.MakeReadOnly());
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  VError result = VE_OK;
  bool ran = false;
  OnPage([&](MSC_Verify& page) {
    page.ObjectClicked(page.GetDialog(), 0, VString("b_Verify"));
    ran = page.GetToolResult(result);
    Close(page);
  });
  testing::internal::CaptureStdout();
  const bool shown = ShowMaintenancePage(2, false, structure, data, Parameters(nullptr).Get());
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(shown);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(IsDBError(result, kDBErr_DataReadOnly)) << ErrorCode(result);
  std::string told;
  for (const QzDialogRequest& request : responder.GetRequests()) told += request.Text("mess0").ToUTF8();
  EXPECT_NE(told.find("The log folder " + (volume / "Logs").string() +
                      " cannot be made (Read-only file system): the verification did not run"),
            std::string::npos)
      << told;
}

// A compaction on a full volume says so, never that the file is damaged, and changes nothing.
TEST_F(MaintenanceCenter, ACompactionOnAFullVolumeSaysTheVolumeIsFull) {
  MakeFilesOfTheirOwn(true);
  const fs::path volume = fs::path(dir.Path()) / "Full";
  fs::create_directories(volume);
  const std::string options = "size=" + std::to_string(fs::file_size(structure) + fs::file_size(data) + (256 << 10));
  if (::mount("tmpfs", volume.c_str(), "tmpfs", 0, options.c_str()) != 0) GTEST_SKIP() << "no file system can be mounted here";
  struct StUnmount {
    fs::path folder;
    ~StUnmount() { ::umount2(folder.c_str(), MNT_DETACH); }
  } unmount{volume};
  fs::copy_file(structure, volume / "Stock.QZB");
  fs::copy_file(data, volume / "Stock.QZD");
  structure = (volume / "Stock.QZB").string();
  data = (volume / "Stock.QZD").string();
  {
    std::ofstream filler(volume / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), std::streamsize(block.size()))) {
    }
  }
  const std::string before = Bytes(data);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  VError result = VE_OK;
  OnPage([&](MSC_Verify& page) {
    page.ObjectClicked(page.GetDialog(), 0, VString("DT_CompactDataFileBasic"));
    page.GetToolResult(result);
    Close(page);
  });
  testing::internal::CaptureStdout();
  const bool shown = ShowMaintenancePage(4, false, structure, data, Parameters(nullptr).Get());
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(IsDBError(result, kDBErr_DiskFull)) << ErrorCode(result);
  std::string told;
  for (const QzDialogRequest& request : responder.GetRequests()) told += request.Text("mess0").ToUTF8();
  ASSERT_FALSE(Localized("MSC_ToolVolumeFull").empty());
  EXPECT_NE(told.find(Localized("MSC_ToolVolumeFull")), std::string::npos) << told;
  EXPECT_EQ(told.find("damaged"), std::string::npos) << told;
  EXPECT_TRUE(Bytes(data) == before) << "the data file as it was";
}

// Beside the running application a compact or a repair restarts the program into its page (the
// files cannot be replaced under the application); nothing else changes.
TEST_F(MaintenanceCenter, CompactAndRepairBesideTheRunningApplicationRestartIntoTheirPage) {
  RecordRestarts();
  for (const auto& [page, button] : {std::pair<sLONG, const char*>{4, "DT_CompactDataFileBasic"}, {8, "DT_RepairData"}}) {
    SCOPED_TRACE(button);
    restarts.clear();
    bool ran = true;
    VError result;
    OnPage([&, button = button](MSC_Verify& shown) {
      shown.ObjectClicked(shown.GetDialog(), 0, VString(button));
      ran = shown.GetToolResult(result);
      if (!shown.GetDialog()->IsAccepted()) Close(shown);
    });
    VQzScriptedDialogResponder responder;  // agrees to the restart
    StDialogResponderInstaller installed(&responder);
    ASSERT_TRUE(OpenMaintenanceCenter(page, nullptr));
    EXPECT_FALSE(ran);
    EXPECT_EQ(restarts.size(), 1u);
    EXPECT_EQ(GetRememberedMaintenancePage(), page);
    SetRememberedMaintenancePage(1);
  }
}

// The page's timer, as its loop fires it, until the analysis page lists or exports no more.
void WaitForAnalysis(MSC_Verify& page) {
  auto& analysis = static_cast<MSC_ActivityAnalysis&>(page);
  for (int i = 0; i < 30000 && (analysis.IsAnalysing() || analysis.IsExporting()); ++i) {
    page.TimerFired(page.GetDialog());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(analysis.IsAnalysing() || analysis.IsExporting());
}

// Page 5 lists the data's journal as it opens and exports it whole, a header line and one line
// per operation; an analysis stopped by its button leaves nothing to export.
TEST_F(MaintenanceCenter, TheAnalysisPageListsTheJournalAndExportsWhatItListedWhole) {
  MakeFilesWithABackup();
  const std::string text = dir.File("operations.txt");
  size_t listed = 0;
  bool buttonsOn = false, exported = false, exportedAfterStop = true;
  std::string analysed, afterStop = "unset";
  VError result = -1;
  OnPage([&](MSC_Verify& page) {
    auto& analysis = static_cast<MSC_ActivityAnalysis&>(page);
    VQzDialog* dialog = page.GetDialog();
    ASSERT_EQ(page.GetPageNumber(), 5);
    WaitForAnalysis(page);
    listed = Texts(dialog, "Bkp_Operation").size();
    analysed = analysis.GetAnalysedJournal();
    buttonsOn = dialog->IsObjectEnabled(VString("BAK_C_b_ExportLog"), false) && dialog->IsObjectEnabled(VString("BAK_C_b_Browse"), false);
    exported = analysis.ExportAnalysedJournal(dialog, text);
    WaitForAnalysis(page);
    analysis.GetExportResult(result);
    // Analyse again, stopped at once by the same button.
    page.ObjectClicked(dialog, 0, VString("BAK_C_b_Analyse"));
    page.ObjectClicked(dialog, 0, VString("BAK_C_b_Analyse"));
    afterStop = analysis.GetAnalysedJournal();
    exportedAfterStop = analysis.ExportAnalysedJournal(dialog, dir.File("none.txt"));
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(5, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(listed, 6u);
  EXPECT_EQ(analysed, journal);
  EXPECT_TRUE(buttonsOn);
  EXPECT_TRUE(exported);
  EXPECT_EQ(result, VE_OK);
  std::ifstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find_last_not_of('\r') + 1), VExportJournalTask::HeaderLine());
  EXPECT_EQ(afterStop, "");
  EXPECT_FALSE(exportedAfterStop);
  EXPECT_FALSE(fs::exists(dir.File("none.txt")));
}

// Leaving page 5 after a journal file was picked asks first when the file is larger than
// 104,857,600 bytes (its list took long to make); refused, the page stays.
TEST_F(MaintenanceCenter, LeavingTheAnalysisOfALargeJournalPickedAsksFirst) {
  MakeFilesWithABackup();
  struct Case {
    uintmax_t size;
    bool asks;
  } cases[] = {{104857601, true}, {104857600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string picked = dir.File("picked.journal");
    std::ofstream(picked).close();
    fs::resize_file(picked, c.size);  // sparse: no disk used
    VQzScriptedDialogResponder responder;
    responder.PushHit("bCancel");
    StDialogResponderInstaller installed(&responder);
    sLONG next = -1, mark = -1;
    OnPage([&](MSC_Verify& page) {
      VQzDialog* dialog = page.GetDialog();
      WaitForAnalysis(page);
      static_cast<MSC_ActivityAnalysis&>(page).AnalyseJournalFile(dialog, picked);
      WaitForAnalysis(page);  // not a journal: the list ends empty
      Click(page, 1);
      next = page.GetNextPage();
      mark = dialog->GetLongVariable(VString(MaintenancePageName(5).c_str()));
      if (next == 0) Close(page);
    });
    if (!c.asks) OnPage(Close);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ShowMaintenancePage(5, false, structure, data, Parameters(nullptr).Get()));
    testing::internal::GetCapturedStdout();
    fs::remove(picked);
    std::vector<std::string> asked;
    for (const QzDialogRequest& request : responder.GetRequests()) asked.push_back(request.Text("mess0").ToUTF8());
    if (c.asks) {
      EXPECT_EQ(asked, std::vector<std::string>{Localized("MSC_LeaveJournalAnalyse")});
      EXPECT_EQ(next, 0);
      EXPECT_EQ(mark, 1);
    } else {
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(next, 1);
    }
  }
}

// Page 7 offers the current journal, then the journal archives of the backups before it, from
// the last one down to the first number missing. An archived journal is only read: no rollback
// from it, nor from the current journal listed in place of an archive that cannot be read.
TEST_F(MaintenanceCenter, ThePage7ListOffersTheJournalArchivesDownToTheFirstMissingNumber) {
  MakeFilesWithABackup();
  VBackupSettings settings;
  settings.SetDefaults(fs::path(structure).parent_path().string());
  ASSERT_EQ(LoadBackupSettingsFile(GetBackupSettingsPath(structure), structure, data, settings), VE_OK);
  settings.backupNumber = 5;
  ASSERT_EQ(SaveBackupSettingsFile(GetBackupSettingsPath(structure), data, settings), VE_OK);
  for (const auto& entry : fs::directory_iterator(settings.destinationFolder))
    if (entry.path().extension() == ".QBL") fs::remove(entry.path());
  for (const char* name : {"Stock[0004].QBL", "Stock[0003].QBL", "Stock[0001].QBL"})
    std::ofstream(fs::path(settings.destinationFolder) / name) << "not an archive";
  std::vector<std::string> offered;
  bool listOn = false, buttonOnArchive = true;
  size_t rowsOnArchive = 0;
  OnPage([&](MSC_Verify& page) {
    auto& rollback = static_cast<MSC_Rollback&>(page);
    VQzDialog* dialog = page.GetDialog();
    offered = Texts(dialog, "BAK_C_b_BackupList");
    listOn = dialog->IsObjectEnabled(VString("BAK_C_b_BackupList"), false);
    rollback.SelectBackupListElement(dialog, 2);
    for (int i = 0; i < 30000 && Texts(dialog, "Bkp_Operation").size() < 6; ++i) {
      page.TimerFired(dialog);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    rowsOnArchive = Texts(dialog, "Bkp_Operation").size();
    SelectRow(dialog, 3);
    page.ObjectClicked(dialog, 0, VString("LB_Backup"));
    buttonOnArchive = dialog->IsObjectEnabled(VString("BAK_C_b_Rollback"), false);
    page.ObjectClicked(dialog, 0, VString("BAK_C_b_Rollback"));
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(7, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(offered, (std::vector<std::string>{IndexedText(8021, 1), "Stock[0004].QBL", "Stock[0003].QBL"}));
  EXPECT_FALSE(IndexedText(8021, 1).empty());
  EXPECT_TRUE(listOn);
  EXPECT_EQ(rowsOnArchive, 6u);  // the archive is none: the current journal instead
  EXPECT_FALSE(buttonOnArchive);
  EXPECT_EQ(CountParts(), 4);  // nothing rolled back
  EXPECT_FALSE(fs::exists(dir.File("rollback journal.tmp")));
}

// The information page marks a failed last backup in the toolbar's tags (bit 8, the others kept)
// and says how the last verification and compaction ended: never, for this database.
TEST_F(MaintenanceCenter, TheInformationPageShowsTheLastBackupsFailureAndTheLastToolRuns) {
  struct Case {
    sWORD status;
    sLONG tagsBefore, tagsAfter;
  } cases[] = {{kBackupCanceled, 1, 9}, {0, 9, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    SetBackupStatus(c.status);
    sLONG tags = -1;
    std::string verify, compact;
    actions.push_back([&] {
      // Before the page opens: the form's variable as the toolbar left it.
      if (MSC_Verify* page = GetCurrentMaintenancePage(); page && page->GetDialog()) {
        tags = page->GetDialog()->GetLongVariable(VString("DT_ToolbarTags"));
        VString text;
        page->GetDialog()->GetTextVariable(VString("DT_W_LastVerify"), text);
        verify = text.ToUTF8();
        page->GetDialog()->GetTextVariable(VString("DT_W_LastCompact"), text);
        compact = text.ToUTF8();
        page->GetDialog()->SetLongVariable(VString("DT_ToolbarTags"), c.tagsBefore);
        page->DialogOpened(page->GetDialog());
        tags = page->GetDialog()->GetLongVariable(VString("DT_ToolbarTags"));
        Close(*page);
      }
    });
    ASSERT_TRUE(OpenMaintenanceCenter(1, nullptr));
    EXPECT_EQ(tags, c.tagsAfter);
    EXPECT_EQ(verify, Localized("MSC_ToolResult0"));
    EXPECT_EQ(compact, Localized("MSC_ToolResult0"));
  }
  SetBackupStatus(0);
}

// In maintenance mode the information page reads the logs of the runs on the files themselves: a
// verification run from page 2 shows as succeeded, a compaction never run as never.
TEST_F(MaintenanceCenter, InMaintenanceModeTheInformationPageShowsTheToolsRunOnTheFiles) {
  MakeFilesOfTheirOwn(true);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  OnPage([&](MSC_Verify& page) {
    page.ObjectClicked(page.GetDialog(), 0, VString("b_Verify"));
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(2, false, structure, data, Parameters(nullptr).Get()));
  std::string verify, compact;
  OnPage([&](MSC_Verify& page) {
    VString text;
    page.GetDialog()->GetTextVariable(VString("DT_W_LastVerify"), text);
    verify = text.ToUTF8();
    page.GetDialog()->GetTextVariable(VString("DT_W_LastCompact"), text);
    compact = text.ToUTF8();
    Close(page);
  });
  ASSERT_TRUE(ShowMaintenancePage(1, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  const std::string succeeded = Localized("MSC_ToolResult3");
  ASSERT_GE(verify.size(), succeeded.size());
  EXPECT_EQ(verify.substr(verify.size() - succeeded.size()), succeeded) << verify;
  EXPECT_EQ(compact, Localized("MSC_ToolResult0"));
}

// What the page says of a run: when it ended and how, a stop by the user added.
TEST(LastToolResultText, SaysWhenAndHowTheRunEnded) {
  VTime ended;
  ended.FromLocalTime(2009, 3, 7, 9, 5, 7);
  VString date, clock;
  FormatDateAndTime(ended, date, clock);
  const std::string when = date.ToUTF8() + " " + clock.ToUTF8() + ": ";
  auto localized = [](const char* key) {
    VString text;
    GetLocalizedStringOrDefault(text, VString(key), nullptr);
    return text.ToUTF8();
  };
  EXPECT_EQ(LastToolResultText(kToolResultNone, VTime()), localized("MSC_ToolResult0"));
  EXPECT_EQ(LastToolResultText(kToolResultSucceeded, ended), when + localized("MSC_ToolResult3"));
  EXPECT_EQ(LastToolResultText(kToolResultFailed + kToolResultCanceled, ended),
            when + localized("MSC_ToolResult4") + " " + localized("MSC_ToolResultCanceled"));
  EXPECT_NE(localized("MSC_ToolResult3"), localized("MSC_ToolResult4"));
}

// A repair recovering records by their tags lists the data tables found that hold records, each
// with its expected and found count, what is missing of it as XML and whether it is recovered
// (not when it belongs to no table); the rows come back as the matching, an unchecked row -1.
TEST_F(MaintenanceCenter, TheRepairPageListsTheDataTablesFoundAndGivesBackTheMatching) {
  MakeFilesOfTheirOwn(true);
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
  ASSERT_TRUE(base);
  VValueBag found = FoundDataTables({{3, 1, 120, "Parts"}, {5, 3, 0, "Orders"}, {7, 0, 4, ""}});
  VValueBag* missing = found.AddElement(VString("missing_datatable"));
  missing->SetLong(VString("datatable_num"), 3);
  missing->SetLong(VString("missing"), 2);
  std::vector<std::string> names, xml, targets;
  std::vector<sLONG> ids, expected, recover, targetIds;
  std::vector<double> percent;
  std::vector<std::pair<sLONG, sLONG>> matching;
  OnPage([&](MSC_Verify& page) {
    auto& repair = static_cast<MSC_Repair&>(page);
    VQzDialog* dialog = page.GetDialog();
    repair.LoadDataTables(found, base.Get());
    names = Texts(dialog, "DT_X_TagTableNames");
    ids = Elements<sLONG>(dialog, "DT_X_TagTableIDs");
    expected = Elements<sLONG>(dialog, "DT_W_TagExpectedRecords");
    percent = Elements<double>(dialog, "DT_W_TagPercentRecords");
    recover = Elements<sLONG>(dialog, "DT_X_TagRecoverRecords");
    xml = Texts(dialog, "DT_W_TagXMLRecords");
    targets = Texts(dialog, "DT_W_TagTableNames");
    targetIds = Elements<sLONG>(dialog, "DT_W_TagTableIDs");
    // The user leaves the first row out.
    SetLongElement(dialog, "DT_X_TagRecoverRecords", 1, 0);
    VValueBag answer;
    repair.BuildTableMatching(answer);
    for (VIndex i = 1; i <= answer.GetElementsCount(VString("matching_datatable")); ++i) {
      const VValueBag* row = answer.GetElement(VString("matching_datatable"), i);
      sLONG table = 0, datatable = 0;
      row->GetLong(VString("table_num"), table);
      row->GetLong(VString("datatable_num"), datatable);
      matching.emplace_back(table, datatable);
    }
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(8, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  base->Close();
  EXPECT_EQ(names, (std::vector<std::string>{"Parts", ""}));
  EXPECT_EQ(ids, (std::vector<sLONG>{1, 0}));
  EXPECT_EQ(expected, (std::vector<sLONG>{120, 4}));
  EXPECT_EQ(percent, (std::vector<double>{10000, 10000}));
  EXPECT_EQ(recover, (std::vector<sLONG>{1, 0}));
  ASSERT_EQ(xml.size(), 2u);
  EXPECT_EQ(xml[0].rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<foundrecords", 0), 0u) << xml[0];
  EXPECT_NE(xml[0].find("missing=\"2\""), std::string::npos) << xml[0];
  EXPECT_EQ(xml[1], "");
  EXPECT_EQ(targets, (std::vector<std::string>{"Parts", "Orders"}));
  EXPECT_EQ(targetIds, (std::vector<sLONG>{1, 3}));
  EXPECT_EQ(matching, (std::vector<std::pair<sLONG, sLONG>>{{-1, 3}, {-1, 7}}));
}

// Sorted, the rows keep their data tables: every column moves, the hidden order with them. A
// matching that sends two data tables into one table, or one into no live table, is refused with
// an alert before anything is written.
TEST_F(MaintenanceCenter, TheRepairMatchingFollowsASortAndRefusesCollidingTargets) {
  MakeFilesOfTheirOwn(true);
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
  ASSERT_TRUE(base);
  VValueBag found = FoundDataTables({{1, 1, 5}, {3, 3, 2}, {9, -1, 4}});
  auto matchingOf = [](MSC_Repair& repair) {
    VValueBag answer;
    repair.BuildTableMatching(answer);
    std::vector<std::pair<sLONG, sLONG>> out;
    for (VIndex i = 1; i <= answer.GetElementsCount(VString("matching_datatable")); ++i) {
      const VValueBag* row = answer.GetElement(VString("matching_datatable"), i);
      sLONG table = 0, datatable = 0;
      row->GetLong(VString("table_num"), table);
      row->GetLong(VString("datatable_num"), datatable);
      out.emplace_back(table, datatable);
    }
    return out;
  };
  auto text = [](const char* problem) { return std::string(problem ? problem : "none"); };
  std::vector<std::pair<sLONG, sLONG>> sorted, chosen;
  std::string twice, nowhere, fine;
  const std::string before = Bytes(data);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  OnPage([&](MSC_Verify& page) {
    auto& repair = static_cast<MSC_Repair&>(page);
    VQzDialog* dialog = page.GetDialog();
    repair.LoadDataTables(found, base.Get());
    // The user sorts the list backwards: every column of the list is reordered alike.
    for (const char* name : {"DT_X_TagTableIDs", "DT_X_TagRecoverRecords", "DT_X_TagTableOrder"}) {
      const std::vector<sLONG> values = Elements<sLONG>(dialog, name);
      for (size_t i = 0; i < values.size(); ++i) SetLongElement(dialog, name, sLONG(i + 1), values[values.size() - 1 - i]);
    }
    sorted = matchingOf(repair);
    // t9, now the first row, into Orders while t3 still goes there.
    SetLongElement(dialog, "DT_X_TagTableIDs", 1, 3);
    twice = text(repair.MatchingProblem());
    repair.SetMatchingHandle(1);
    page.ObjectClicked(dialog, 0, VString("DT_RepairData"));
    repair.SetMatchingHandle(0);
    SetLongElement(dialog, "DT_X_TagTableIDs", 1, 2);  // no table of the structure
    nowhere = text(repair.MatchingProblem());
    SetLongElement(dialog, "DT_X_TagTableIDs", 1, 3);
    SetLongElement(dialog, "DT_X_TagRecoverRecords", 2, 0);  // t3 left out
    fine = text(repair.MatchingProblem());
    chosen = matchingOf(repair);
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(8, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  base->Close();
  EXPECT_EQ(sorted, (std::vector<std::pair<sLONG, sLONG>>{{-1, 9}, {3, 3}, {1, 1}}));
  EXPECT_EQ(twice, "MSC_RepairTableTwice");
  EXPECT_EQ(nowhere, "MSC_RepairNoSuchTable");
  EXPECT_EQ(fine, "none");
  EXPECT_EQ(chosen, (std::vector<std::pair<sLONG, sLONG>>{{3, 9}, {-1, 3}, {1, 1}}));
  // The refused repair told why and left the file as it was.
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].Text("mess0").ToUTF8(), Localized("MSC_RepairTableTwice"));
  EXPECT_EQ(Bytes(data), before);
}

// A repair recovering records by their tags on page 8: the scan lists the data tables of the
// file; the repair then puts each one's records into the table the user matched it with, the
// close box held meanwhile, and lets the analysis go. Closing the page after a scan lets it go too.
std::string gCloseBoxDuringRepair;
void NoteCloseBoxMethod(const char* step) {
  if (std::string(step) != "copied") return;
  if (auto* page = dynamic_cast<MSC_Repair*>(GetCurrentMaintenancePage())) gCloseBoxDuringRepair = page->GetCloseBoxMethod().ToUTF8();
}

TEST_F(MaintenanceCenter, ARepairByTagsRecoversEachDataTableIntoTheTableTheUserMatched) {
  MakeFilesOfTheirOwn(true);
  {
    // Records of a table the structure no longer has under that number.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t9(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1);"
                           "INSERT INTO t9(rn, f1) VALUES(1, 'x'), (2, 'y'), (5, 'z');"
                           // A name no table of ours has: listed nowhere, recovered nowhere.
                           "CREATE TABLE t99999999999(rn INTEGER PRIMARY KEY, st, f1); INSERT INTO t99999999999 VALUES(1, 1, 'w')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  std::vector<std::string> names;
  std::vector<sLONG> ids, expected;
  VError scanned = -1, repaired = -1;
  sLONG heldAfterScan = 0, heldAfterRepair = -1, heldAtClose = 0;
  std::string closeBoxAfter = "?";
  OnPage([&](MSC_Verify& page) {
    auto& repairPage = static_cast<MSC_Repair&>(page);
    VQzDialog* dialog = page.GetDialog();
    page.ObjectClicked(dialog, 0, VString("DT_RepairScanTables"));
    page.GetToolResult(scanned);
    heldAfterScan = repairPage.GetMatchingHandle();
    names = Texts(dialog, "DT_X_TagTableNames");
    ids = Elements<sLONG>(dialog, "DT_X_TagTableIDs");
    expected = Elements<sLONG>(dialog, "DT_W_TagExpectedRecords");
    // The user sends the records of the second row into "Orders" (table 3).
    SetLongElement(dialog, "DT_X_TagTableIDs", 2, 3);
    CompactDataTools::SetStepHook(NoteCloseBoxMethod);
    page.ObjectClicked(dialog, 0, VString("DT_RepairData"));
    page.GetToolResult(repaired);
    CompactDataTools::SetStepHook(nullptr);
    heldAfterRepair = repairPage.GetMatchingHandle();
    closeBoxAfter = repairPage.GetCloseBoxMethod().ToUTF8();
    // A second scan, and the page closed before any repair.
    page.ObjectClicked(dialog, 0, VString("DT_RepairScanTables"));
    heldAtClose = repairPage.GetMatchingHandle();
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(8, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(scanned, VE_OK);
  EXPECT_GT(heldAfterScan, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"Parts", ""}));
  EXPECT_EQ(ids, (std::vector<sLONG>{1, -1}));
  EXPECT_EQ(expected, (std::vector<sLONG>{2, 3}));
  EXPECT_EQ(repaired, VE_OK);
  EXPECT_EQ(gCloseBoxDuringRepair, "DT_Repair_OnClose");
  EXPECT_EQ(closeBoxAfter, "");
  EXPECT_EQ(heldAfterRepair, 0);
  ASSERT_GT(heldAtClose, 0);
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
  ASSERT_TRUE(base);
  std::vector<DBQzDataTable> kept;
  for (sLONG handle : {heldAfterScan, heldAtClose}) EXPECT_FALSE(DBQzGetDataTableAnalysis(handle, base->GetUUID().ToText(), kept)) << handle;
  ASSERT_EQ(base->OpenDataFile(data, false), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  EXPECT_EQ(base->RetainTable(1)->CountRecords(bc.Get()), 2);
  EXPECT_EQ(base->RetainTable(3)->CountRecords(bc.Get()), 3);
  bc = nullptr;
  context = nullptr;
  base->Close();
}

// A field deleted from a table leaves its column in the table's data table: the table's records
// are still recovered into it by default, that column alone left out and said so in the log.
TEST_F(MaintenanceCenter, ARepairByTagsKeepsTheRecordsOfATableWhoseFieldWasDeleted) {
  MakeFilesOfTheirOwn(true);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE t1 ADD COLUMN f9; UPDATE t1 SET f9 = 'gone'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  std::vector<sLONG> ids;
  VError repaired = -1;
  ASSERT_TRUE(RepairByTags(ids, repaired));
  EXPECT_EQ(ids, (std::vector<sLONG>{1}));
  EXPECT_EQ(repaired, VE_OK);
  std::string log;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(data).parent_path()))
    if (entry.path().filename().string().find("Repair_Log") != std::string::npos) log += Bytes(entry.path().string());
  EXPECT_NE(log.find("Table : data table Parts: field f9 not recovered"), std::string::npos) << log;
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
  ASSERT_TRUE(base);
  ASSERT_EQ(base->OpenDataFile(data, false), VE_OK);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  EXPECT_EQ(base->RetainTable(1)->CountRecords(bc.Get()), 2);
  bc = nullptr;
  context = nullptr;
  base->Close();
}

// What a repair by tags leaves beside the data file: the records of a data table the user sent
// into a table carry its field values and raise the table's automatic sequence past theirs; a data
// table named like none of ours ("t007") is neither taken for "t7" nor mixed into its table, and
// empty ones are no loss; the journal, whose operations were made on the old records, is filed
// with the damaged file and a new one begun, while the values stored outside the data file stay
// where they are.
TEST_F(MaintenanceCenter, ARepairByTagsRaisesTheSequencesAndFilesTheJournalAway) {
  MakeFilesOfTheirOwn(true);
  std::string journalFile;
  {
    VError err;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, true, err);
    ASSERT_TRUE(base);
    ASSERT_EQ(base->OpenDataFile(data, true), VE_OK);
    DBQzFieldDefinition number = storex_test::Field("number", DB_LONG);
    number.autoSequence = true;
    ASSERT_EQ(base->RetainTable(3)->AddField(number, nullptr), VE_OK);
    journalFile = dir.File("Stock.journal");
    ASSERT_EQ(DBQzCreateJournal(*base, journalFile), VE_OK);
    base->Close();
  }
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t7(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1, f2);"
                           "INSERT INTO t7(rn, f1, f2) VALUES(1, 'x', 7), (2, 'y', 8), (5, 'z', 9);"
                           "CREATE TABLE t007(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1, f2);"
                           "INSERT INTO t007(rn, f1, f2) VALUES(3, 'w', 40);"
                           "CREATE TABLE t8(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string external = dir.File("Stock.ExternalData");
  fs::create_directories(external);
  std::ofstream(external + "/blob1") << "outside";
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  std::vector<sLONG> datatables;
  VError repaired = -1;
  ASSERT_TRUE(RepairByTags(datatables, repaired, [](VQzDialog* dialog) {
    SetLongElement(dialog, "DT_X_TagTableIDs", 2, 3);  // t7 into Orders
  }));
  // Parts and t7; t3 and t8 have no records, "t007" is no data table of ours.
  EXPECT_EQ(datatables, (std::vector<sLONG>{1, -1}));
  ASSERT_EQ(repaired, VE_OK);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(data.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> orders;
    storex_test::EachRow(db, "SELECT rn || ':' || f1 || ':' || f2 FROM t3 ORDER BY rn",
                         [&](sqlite3_stmt* s) { orders.push_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))); });
    EXPECT_EQ(orders, (std::vector<std::string>{"1:x:7", "2:y:8", "5:z:9"}));
    sLONG8 next = 0;
    storex_test::EachRow(db, "SELECT next FROM qz_seq WHERE tbl = 3", [&](sqlite3_stmt* s) { next = sqlite3_column_int64(s, 0); });
    EXPECT_EQ(next, 10);
    sqlite3_close(db);
  }
  std::string log, filedJournal;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    if (entry.path().filename().string().find("Repair_Log") != std::string::npos) log += Bytes(entry.path().string());
    if (entry.path().filename() == "Stock.journal" && entry.path().parent_path() != fs::path(dir.Path()))
      filedJournal = entry.path().string();
  }
  EXPECT_NE(log.find("data table t007: 1 record not recovered"), std::string::npos) << log;
  EXPECT_EQ(log.find(": 0 records not recovered"), std::string::npos) << log;
  // The repaired data begin a journal of their own in its place, which no backup's journal fits.
  ASSERT_FALSE(filedJournal.empty());
  DBQzJournalHeader filedHeader, freshHeader;
  ASSERT_EQ(DBQzReadJournalHeader(filedJournal, filedHeader), VE_OK);
  ASSERT_EQ(DBQzReadJournalHeader(journalFile, freshHeader), VE_OK);
  EXPECT_NE(filedHeader.dataLink, freshHeader.dataLink);
  EXPECT_EQ(Bytes(external + "/blob1"), "outside");
  // The verification finds the repaired file sound, and the next record takes the next number.
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
  ASSERT_TRUE(base);
  std::unique_ptr<VDataFileMaintenance> check = VDataFileMaintenance::Open(structure, data, false, nullptr, err);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->CheckData(), VE_OK);
  check.reset();
  ASSERT_EQ(base->OpenDataFile(data, false), VE_OK);
  std::string named;
  DBQzUUID link;
  ASSERT_EQ(DBQzGetDataJournal(*base, std::string(), named, link), VE_OK);
  EXPECT_TRUE(fs::equivalent(named, journalFile));
  EXPECT_EQ(link, freshHeader.dataLink);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  VRefPtr<CDBQzRecord> record = base->RetainTable(3)->NewRecord(bc.Get(), err);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->GetSequenceNumber(), 10);
  record = nullptr;
  bc = nullptr;
  context = nullptr;
  base->Close();
}

// A matching holds for the file its analysis read and for the data tables found there only.
TEST_F(MaintenanceCenter, ARepairByTagsRefusesTheAnalysisOfAnotherFileAndDataTablesNotFound) {
  MakeFilesOfTheirOwn(true);
  const std::string other = dir.File("Other.QZD");
  fs::copy_file(data, other);
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, false, err);
  ASSERT_TRUE(base);
  VValueBag ofOther, ofData;
  sLONG otherHandle = 0, dataHandle = 0;
  ASSERT_EQ(base->AnalyseDataTables(other, ofOther, otherHandle), VE_OK);
  ASSERT_EQ(base->AnalyseDataTables(data, ofData, dataHandle), VE_OK);
  std::unique_ptr<VDataFileMaintenance> m = VDataFileMaintenance::Open(structure, data, true, nullptr, err);
  ASSERT_TRUE(m);
  const VError refused = MakeDBError(kDBErr_InvalidArgument);
  EXPECT_EQ(m->RepairByTagsInto(dir.File("a.QZD"), {{1, 1}}, otherHandle), refused);
  EXPECT_EQ(m->RepairByTagsInto(dir.File("b.QZD"), {{1, 1}, {5, 3}}, dataHandle), refused);
  EXPECT_FALSE(fs::exists(dir.File("a.QZD")));
  EXPECT_FALSE(fs::exists(dir.File("b.QZD")));
  EXPECT_EQ(m->RepairByTagsInto(dir.File("c.QZD"), {{1, 1}}, dataHandle), VE_OK);
  m.reset();
  EXPECT_EQ(base->ReleaseDataTableMatching(otherHandle), VE_OK);
  EXPECT_EQ(base->ReleaseDataTableMatching(dataHandle), VE_OK);
  base->Close();
}

// During a repair the close box stops the run and leaves the page open (the data file as it
// was); then it closes again. A matching let go of is no longer shown, so that the next click
// does not seem to follow it. A scan the close box stopped tells no failure, and the page is
// told the run ended.
void (*gDuringRun)() = nullptr;
void CallDuringRun(const std::string&) {
  if (gDuringRun) gDuringRun();
}
void ReachedDuringRun(const char* step) {
  if (gDuringRun && std::string(step) == "scanning") gDuringRun();
}

TEST_F(MaintenanceCenter, TheCloseBoxStopsARepairOrAScanAndAStoppedScanTellsNoFailure) {
  MakeFilesOfTheirOwn(true);
  const std::string before = Bytes(data);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  static MSC_Verify* shown = nullptr;
  static bool finishedByCloseBox = true;
  VError repaired = VE_OK;
  std::vector<std::string> namesAfter = {"?"}, targetsAfter = {"?"};
  sLONG handleAfter = -1;
  bool closesAfter = false;
  OnPage([&](MSC_Verify& page) {
    VQzDialog* dialog = page.GetDialog();
    shown = &page;
    page.ObjectClicked(dialog, 0, VString("DT_RepairScanTables"));
    gDuringRun = [] { finishedByCloseBox = shown->GetDialog()->GetFormController()->HandleCloseBox(); };
    VDataFileMaintenance::SetOutputHook(CallDuringRun);
    page.ObjectClicked(dialog, 0, VString("DT_RepairData"));
    VDataFileMaintenance::SetOutputHook(nullptr);
    gDuringRun = nullptr;
    page.GetToolResult(repaired);
    namesAfter = Texts(dialog, "DT_X_TagTableNames");
    targetsAfter = Texts(dialog, "DT_W_TagTableNames");
    handleAfter = static_cast<MSC_Repair&>(page).GetMatchingHandle();
    closesAfter = dialog->GetFormController()->HandleCloseBox();
    if (!closesAfter) Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(8, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(finishedByCloseBox);
  EXPECT_NE(repaired, VE_OK);
  EXPECT_EQ(Bytes(data), before);
  EXPECT_TRUE(namesAfter.empty());
  EXPECT_TRUE(targetsAfter.empty());
  EXPECT_EQ(handleAfter, 0);
  EXPECT_TRUE(closesAfter);

  // The page closes while the scan reads.
  const size_t toldBefore = responder.GetRequests().size();
  bool runningAfter = true;
  sLONG scanHandle = -1;
  MSC_Repair* scanned = nullptr;
  OnPage([&](MSC_Verify& page) {
    shown = &page;
    scanned = static_cast<MSC_Repair*>(&page);
    finishedByCloseBox = true;
    gDuringRun = [] { finishedByCloseBox = shown->GetDialog()->GetFormController()->HandleCloseBox(); };
    CompactDataTools::SetStepHook(ReachedDuringRun);
    page.ObjectClicked(page.GetDialog(), 0, VString("DT_RepairScanTables"));
    CompactDataTools::SetStepHook(nullptr);
    gDuringRun = nullptr;
    runningAfter = scanned->IsRepairRunning();
    scanHandle = scanned->GetMatchingHandle();
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(8, false, structure, data, Parameters(nullptr).Get()));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(finishedByCloseBox);
  EXPECT_FALSE(runningAfter);
  EXPECT_EQ(scanHandle, 0);
  for (size_t i = toldBefore; i < responder.GetRequests().size(); ++i)
    EXPECT_EQ(responder.GetRequests()[i].Text("mess0").ToUTF8().find("epair"), std::string::npos);
  EXPECT_EQ(said.find(Localized("MSC_RepairFailed").substr(0, 12)), std::string::npos) << said;
}

// The repair page's form shows what the page fills and offers the buttons it answers: the data
// tables found with their recover flag and the table the user sends them into, the structure's
// tables as the targets, the scan and both repairs.
TEST_F(MaintenanceCenter, TheRepairPageFormShowsTheDataTablesFoundAndTheirTargets) {
  MakeFilesOfTheirOwn(true);
  std::map<std::string, bool> buttons;
  std::map<std::string, std::vector<std::string>> columns;  // variable, "+" when typed into, "~" when hidden
  OnPage([&](MSC_Verify& page) {
    VQzDialog* dialog = page.GetDialog();
    for (const char* name : {"DT_RepairScanTables", "DT_RepairData", "DT_RepairStructure", "DT_W_Thermo"})
      buttons[name] = dialog->HasObject(VString(name));
    VFormContext* form = dialog->GetFormController() ? dialog->GetFormController()->GetFormContext() : nullptr;
    for (const char* name : {"DT_X_TagTables", "DT_W_TagTables"}) {
      auto* list = form ? dynamic_cast<VListBoxRecord*>(form->FindObjectRecordByName(VString(name))) : nullptr;
      std::vector<std::string>& shown = columns[name];
      const VValueBag* view = list && list->bag ? list->bag->GetElement(VString("view"), 1) : nullptr;
      for (VIndex i = 1; view && i <= view->GetElementsCount(VString("column")); ++i) {
        const VValueBag* column = view->GetElement(VString("column"), i);
        VString variable;
        column->GetString(VString("variable"), variable);
        bool typed = false;
        if (const VValueBag* entry = column->GetElement(VString("enterability"), 1)) entry->GetBool(VString("enterable"), typed);
        bool visible = true;
        if (const VValueBag* display = column->GetElement(VString("display"), 1)) display->GetBool(VString("visible"), visible);
        shown.push_back(variable.ToUTF8() + (typed ? "+" : "") + (visible ? "" : "~"));
      }
    }
    Close(page);
  });
  testing::internal::CaptureStdout();
  ASSERT_TRUE(ShowMaintenancePage(8, false, structure, data, Parameters(nullptr).Get()));
  testing::internal::GetCapturedStdout();
  for (const auto& [name, there] : buttons) EXPECT_TRUE(there) << name;
  EXPECT_EQ(columns["DT_X_TagTables"], (std::vector<std::string>{"DT_X_TagRecoverRecords+", "DT_X_TagTableNames", "DT_W_TagExpectedRecords",
                                                                  "DT_W_TagFoundRecords", "DT_X_TagTableIDs+",
                                                                  // the rows' data tables, moved with every sort
                                                                  "DT_X_TagTableOrder~"}));
  EXPECT_EQ(columns["DT_W_TagTables"], (std::vector<std::string>{"DT_W_TagTableIDs", "DT_W_TagTableNames"}));
}

// A busy analysis page leaves only its own button on: page 5 with the analysis's state, page 7
// with the rollback's; not busy, every page is on again.
TEST_F(MaintenanceCenter, ABusyAnalysisOrRollbackPageLeavesOnlyItsOwnButtonOn) {
  MakeFilesOfTheirOwn(true);
  for (const sLONG shown : {5, 7}) {
    SCOPED_TRACE(shown);
    Seen busy, idle;
    OnPage([&](MSC_Verify& page) {
      auto& analysis = static_cast<MSC_ActivityAnalysis&>(page);
      analysis.SetBusy(true);
      busy = Look(page);
      analysis.SetBusy(false);
      idle = Look(page);
      Close(page);
    });
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ShowMaintenancePage(shown, false, structure, data, Parameters(nullptr).Get()));
    testing::internal::GetCapturedStdout();
    for (sLONG n = 1; n <= kMaintenancePageCount; ++n) {
      EXPECT_EQ(busy.buttons[n], n == shown) << n;
      EXPECT_EQ(idle.buttons[n], n != 3) << n;
    }
  }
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
