// The journal browsing dialog's delegate over a recorded form: the list filled in batches while
// the thermometer climbs, a close that stops the parsing, the integrate button's states; the
// restore information the language reads.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <fstream>
#include <thread>

#include "commands/tests/CommandTestSupport.h"
#include "database/VQzDatabase.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/center/VJournalBrowser.h"
#include "maintenance/VBackupDates.h"
#include "maintenance/center/VRestoreInfo.h"
#include "maintenance/tests/JournalFixtures.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "ui/dialogs/VQzDialog.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

// Everything the delegate did to its form.
struct RecordedForm : IJournalBrowserForm {
  std::vector<size_t> batches;
  std::vector<std::string> firstOperations;  // of each batch
  std::vector<sLONG> thermometer;
  bool thermometerShown = false;
  std::map<std::string, bool> enabled;
  sLONG ticks = 0;
  sLONG8 rows = 0, selected = 0;
  std::vector<std::string> operations;  // of every row, in the order appended
  bool reversed = false;                 // shown sorted the other way round
  bool confirm = true, accepted = false;
  std::vector<std::string> questions;

  void ClearRows() override { rows = 0; }
  void AppendRows(const std::vector<VRefPtr<VParsedJournalOp>>& added) override {
    batches.push_back(added.size());
    firstOperations.push_back(added.front()->operation.ToUTF8());
    rows += sLONG8(added.size());
    for (const auto& op : added) operations.push_back(op->operation.ToUTF8());
  }
  void SetThermometer(sLONG percent) override { thermometer.push_back(percent); }
  void ShowThermometer(bool shown) override { thermometerShown = shown; }
  bool IsThermometerShown() override { return thermometerShown; }
  void SetEnabled(const char* object, bool on) override { enabled[object] = on; }
  void SetTickPeriod(sLONG period) override { ticks = period; }
  sLONG8 GetSelectedRow() override { return selected; }
  VString GetOperationAt(sLONG8 row) override {
    if (row < 1 || row > sLONG8(operations.size())) return VString();
    return VString(operations[size_t(reversed ? sLONG8(operations.size()) - row : row - 1)].c_str());
  }
  bool Confirm(const VString& question) override {
    questions.push_back(question.ToUTF8());
    return confirm;
  }
  void Accept() override { accepted = true; }
};

struct JournalBrowser : ::testing::Test {
  TempDir dir;
  VRefPtr<CDBQzBase> base;
  std::string journal;
  void SetUp() override {
    base = storex_test::CreateBase(dir.File("j.QZB"));
    ASSERT_EQ(base->CreateTable(storex_test::Table("Customers", {storex_test::Field("name", DB_TEXT)}), nullptr), VE_OK);
    // 10,000 operations: 1,000 transactions of eight rows.
    journal = dir.File("j.journal");
    ASSERT_EQ(journal_fixture::WriteJournal(journal, std::vector<sLONG8>(1000, 8)), VE_OK);
  }
  void TearDown() override { base->Close(); }
  // Ticks as the dialog's period would, until the parsing is over.
  static void TickToTheEnd(VRollbackDialogDelegate& browser, RecordedForm& form) {
    for (int i = 0; i < 60000 && browser.IsParsing(); ++i) {
      browser.Tick(form);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(JournalBrowser, TenThousandOperationsFillTheListInBatchesOfAThousandAsTheThermometerClimbs) {
  VRollbackDialogDelegate browser(journal, base.Get(), std::string());
  RecordedForm form;
  browser.Created(form);
  browser.Opened(form);
  EXPECT_FALSE(form.enabled["b_Integrate"]);
  EXPECT_TRUE(form.thermometerShown);
  EXPECT_EQ(form.ticks, 15);
  TickToTheEnd(browser, form);
  ASSERT_FALSE(browser.IsParsing());
  EXPECT_EQ(form.rows, 10000);
  EXPECT_EQ(browser.CountRows(), 10000);
  EXPECT_GE(form.batches.size(), 10u);
  for (size_t batch : form.batches) EXPECT_LE(batch, 1000u);
  ASSERT_FALSE(form.thermometer.empty());
  EXPECT_EQ(form.thermometer.front(), 0);
  EXPECT_EQ(form.thermometer.back(), 100);
  for (size_t i = 1; i < form.thermometer.size(); ++i) EXPECT_GE(form.thermometer[i], form.thermometer[i - 1]);
  // Over: the thermometer hidden, the period cleared, the tools usable.
  EXPECT_FALSE(form.thermometerShown);
  EXPECT_EQ(form.ticks, 0);
  for (const char* button : {"BAK_C_b_Analyse", "BAK_C_b_Browse", "BAK_C_b_ExportLog"}) EXPECT_TRUE(form.enabled[button]) << button;
}

TEST_F(JournalBrowser, ClosingDuringTheParsingStopsItAndReopeningStartsFromTheFirstOperation) {
  RecordedForm form;
  {
    VRollbackDialogDelegate browser(journal, base.Get(), std::string());
    browser.Created(form);
    browser.Opened(form);
    for (int i = 0; i < 2000 && form.rows == 0; ++i) {
      browser.Tick(form);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(form.rows, 0);
    browser.Closing(form);
    EXPECT_FALSE(browser.IsParsing());
    EXPECT_EQ(form.ticks, 0);
    EXPECT_LT(form.rows, 10000);
  }
  RecordedForm again;
  VRollbackDialogDelegate browser(journal, base.Get(), std::string());
  browser.Created(again);
  browser.Opened(again);
  TickToTheEnd(browser, again);
  ASSERT_FALSE(again.firstOperations.empty());
  EXPECT_EQ(again.firstOperations.front(), form.firstOperations.front());  // operation 1 again
  EXPECT_EQ(again.rows, 10000);
}

TEST_F(JournalBrowser, TheIntegrateButtonNeedsARowAndTheLastBackup) {
  const std::string archive = dir.File("Shop[0001].QBK");
  std::ofstream(archive) << "an archive";
  for (const bool backedUp : {false, true}) {
    SCOPED_TRACE(backedUp);
    VRollbackDialogDelegate browser(journal, base.Get(), backedUp ? archive : dir.File("gone.QBK"));
    RecordedForm form;
    browser.Created(form);
    browser.Opened(form);
    TickToTheEnd(browser, form);
    form.selected = 0;
    browser.Clicked(form, VString("LB_Backup"));
    EXPECT_FALSE(form.enabled["b_Integrate"]);  // no row selected
    form.selected = 13;  // the second transaction's second row (each takes ten rows)
    browser.Clicked(form, VString("LB_Backup"));
    EXPECT_EQ(form.enabled["b_Integrate"], backedUp);
    // Asked first; refused, the dialog stays.
    form.confirm = false;
    browser.Clicked(form, VString("b_Integrate"));
    EXPECT_EQ(form.questions.size(), 1u);
    EXPECT_FALSE(form.accepted);
    form.confirm = true;
    browser.Clicked(form, VString("b_Integrate"));
    EXPECT_TRUE(form.accepted);
    EXPECT_EQ(std::make_pair(browser.GetPicked().transaction, browser.GetPicked().rowsThrough), std::make_pair(sLONG8(2), sLONG8(2)));
  }
}

// A row's own operation is integrated up to, wherever the list shows it: far down the list, or
// after a sort reordered the rows.
TEST_F(JournalBrowser, TheIntegratePickIsTheOperationOfTheRowPickedWhateverItsPlace) {
  const std::string archive = dir.File("Shop[0001].QBK");
  std::ofstream(archive) << "an archive";
  const std::string large = dir.File("large.journal");
  ASSERT_EQ(journal_fixture::WriteJournal(large, std::vector<sLONG8>(4000, 8)), VE_OK);  // 40,000 operations
  struct Case {
    const char* what;
    bool reversed;
    sLONG8 row;
  };
  // Operation 33,335: the fifth of transaction 3,334 (its start, then rows 1 to 8, then the commit).
  for (Case c : {Case{"in the order read", false, 33335}, Case{"sorted the other way", true, 40001 - 33335}}) {
    SCOPED_TRACE(c.what);
    VRollbackDialogDelegate browser(large, base.Get(), archive);
    RecordedForm form;
    browser.Created(form);
    browser.Opened(form);
    TickToTheEnd(browser, form);
    ASSERT_EQ(form.rows, 40000);
    form.reversed = c.reversed;
    form.selected = c.row;
    browser.Clicked(form, VString("LB_Backup"));
    EXPECT_TRUE(form.enabled["b_Integrate"]);
    browser.Clicked(form, VString("b_Integrate"));
    EXPECT_TRUE(form.accepted);
    EXPECT_EQ(std::make_pair(browser.GetPicked().transaction, browser.GetPicked().rowsThrough), std::make_pair(sLONG8(3334), sLONG8(4)));
  }
  // A row showing no operation of the journal picks nothing.
  VRollbackDialogDelegate browser(journal, base.Get(), archive);
  RecordedForm form;
  browser.Created(form);
  browser.Opened(form);
  TickToTheEnd(browser, form);
  form.operations[4] = "not a number";
  form.selected = 5;
  browser.Clicked(form, VString("LB_Backup"));
  EXPECT_FALSE(form.enabled["b_Integrate"]);
  browser.Clicked(form, VString("b_Integrate"));
  EXPECT_FALSE(form.accepted);
  EXPECT_EQ(browser.GetPicked(), VJournalPick());
}

// The browser over the program's own form: the delegate fills the form's arrays, shows and hides
// its thermometer and reads the row the user selected in its list.
class JournalBrowserDialog : public FormSessionTest {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(QzTestSourceFolder()) + "/app/Resources/Dialogs/forms/BackupLogReader.json");
    const std::string form((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(form.empty());
    OpenSession(R"(<base name="Shop"><table name="Item"><field name="name" type="10"/></table></base>)",
                {{"forms/BackupLogReader.json", form}});
  }
  void TearDown() override { CloseSession(); }
  VRefPtr<VDataSource_variable> Variable(VQzDialog* dialog, const char* name) {
    return VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name), 5));
  }
  TempDir dir;
};

TEST_F(JournalBrowserDialog, TheFormsListFillsAndTheSelectedRowIsIntegratedUpTo) {
  const std::string journal = dir.File("Shop.journal"), archive = dir.File("Shop[0001].QBK");
  ASSERT_EQ(journal_fixture::WriteJournal(journal, std::vector<sLONG8>(300, 8)), VE_OK);  // 3,000 operations
  std::ofstream(archive) << "an archive";
  VRollbackDialogDelegate delegate(journal, db->Engine(), archive);
  VQzDialog* dialog = NewDialogFromForm(db->Database(), VString("BackupLogReader"), &delegate, false);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->OpenWindow(0, 0));
  EXPECT_TRUE(dialog->IsObjectVisible(VString("BAK_C_the_ThermoLog"), false));
  EXPECT_FALSE(dialog->IsObjectEnabled(VString("b_Integrate"), false));
  for (int i = 0; i < 60000 && delegate.IsParsing(); ++i) {
    delegate.Idle(dialog);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(delegate.IsParsing());
  EXPECT_FALSE(dialog->IsObjectVisible(VString("BAK_C_the_ThermoLog"), false));
  EXPECT_TRUE(dialog->IsObjectEnabled(VString("BAK_C_b_ExportLog"), false));
  // Every column has a row per operation, of its own kind.
  for (auto [name, kind] : {std::pair{"LB_Backup", VT_ARRAY_BOOLEAN}, {"Bkp_Operation", VT_ARRAY_UNITEXT},
                            {"Bkp_Table", VT_ARRAY_UNITEXT}, {"Bkp_Date", VT_ARRAY_DATE}, {"Bkp_Size", VT_ARRAY_REAL}}) {
    SCOPED_TRACE(name);
    VRefPtr<VDataSource_variable> variable = Variable(dialog, name);
    VDataSource_array array(variable.Get());
    EXPECT_EQ(array.GetValueType(nullptr), kind);
    EXPECT_EQ(array.GetCount(), 3000);
  }
  VString text;
  VRefPtr<VDataSource_variable> operations = Variable(dialog, "Bkp_Operation");
  VDataSource_array column(operations.Get());
  ASSERT_EQ(column.GetTextElement(13, text), 0);
  EXPECT_EQ(text.ToUTF8(), "13");
  VRefPtr<VDataSource_variable> tables = Variable(dialog, "Bkp_Table");
  VDataSource_array tableColumn(tables.Get());
  ASSERT_EQ(tableColumn.GetTextElement(13, text), 0);
  EXPECT_EQ(text.ToUTF8(), "Item");
  // The user selects row 13 (the second transaction's second row) and integrates up to it.
  {
    VRefPtr<VDataSource_variable> selection = Variable(dialog, "LB_Backup");
    VDataSource_array rows(selection.Get());
    ValueCell on{};
    on.type = VT_BOOLEAN;
    on.u.boolean = 1;
    ASSERT_EQ(rows.SetElementCell(13, &on, 0), 0);
    rows.Commit();
  }
  delegate.ObjectClicked(dialog, 0, VString("LB_Backup"));
  EXPECT_TRUE(dialog->IsObjectEnabled(VString("b_Integrate"), false));
  delegate.ObjectClicked(dialog, 0, VString("b_Integrate"));  // confirmed: nobody at the screen accepts
  EXPECT_EQ(std::make_pair(delegate.GetPicked().transaction, delegate.GetPicked().rowsThrough), std::make_pair(sLONG8(2), sLONG8(2)));
  EXPECT_EQ(delegate.GetPicked().operation, 13);  // what a rollback after a restart goes back to
  EXPECT_TRUE(dialog->IsAccepted());
  VQzDialog::CloseAndReleaseDialog(&dialog);
}

TEST(JournalBrowserScheduler, NoScheduledBackupStartsWhileTheBrowserIsOpen) {
  VBackupScheduler& scheduler = GetBackupScheduler();
  const bool before = scheduler.IsStarted();
  for (const bool started : {true, false}) {
    SCOPED_TRACE(started);
    if (started) scheduler.Start();
    else scheduler.Stop();
    bool seen = true, held = false;
    RunWithBackupsHeld([&] {
      seen = scheduler.IsStarted();
      held = AreBackupsHeld();
      return true;
    });
    EXPECT_FALSE(seen);
    EXPECT_TRUE(held);  // nor one asked for
    EXPECT_FALSE(AreBackupsHeld());
    EXPECT_EQ(scheduler.IsStarted(), started);  // as it was once the browser closed
  }
  if (before) scheduler.Start();
  else scheduler.Stop();
}

TEST(RestoreInfo, TheDateAndTimeOfDayPartsAndTheStreamForm) {
  VRestoreInfo info;
  EXPECT_FALSE(info.IsKnown());
  sWORD day = 1, month = 1, year = 1;
  info.GetDate(day, month, year);
  EXPECT_EQ(day + month + year, 0);
  EXPECT_EQ(info.GetTimeOfDay(), 0);
  VTime when;
  when.FromLocalTime(2009, 3, 7, 9, 5, 7);
  info.SetDateFrom(when);
  info.SetTimeOfDayFrom(when);
  EXPECT_EQ(info.GetTime(), when);
  info.GetDate(day, month, year);
  EXPECT_EQ(std::vector<sWORD>({day, month, year}), std::vector<sWORD>({7, 3, 2009}));
  EXPECT_EQ(info.GetTimeOfDay(), 9 * 3600 + 5 * 60 + 7);
  // The texts in the user's formats.
  VRefPtr<VIntlMgr> keep(VIntlMgr::GetDefaultMgr());  // SetDefaultMgr releases the one it replaces
  std::map<DialectCode, std::pair<std::string, std::string>> texts;
  for (DialectCode dialect : {DC_FRENCH, DC_ENGLISH_US}) {
    VRefPtr<VIntlMgr> intl = VRefPtr<VIntlMgr>::Adopt(VIntlMgr::Create(dialect));
    ASSERT_TRUE(intl);
    VIntlMgr::SetDefaultMgr(intl.Get());
    texts[dialect] = {info.GetDateText().ToUTF8(), info.GetTimeText().ToUTF8()};
    // The backup dialogs write the last backup the same way.
    VString date, clock;
    FormatDateAndTime(when, date, clock);
    EXPECT_EQ(date.ToUTF8(), texts[dialect].first);
    EXPECT_EQ(clock.ToUTF8(), texts[dialect].second);
  }
  VIntlMgr::SetDefaultMgr(keep.Get());
  EXPECT_EQ(texts[DC_FRENCH].first, "07/03/2009");
  EXPECT_EQ(texts[DC_ENGLISH_US].first, "3/7/09");
  EXPECT_NE(texts[DC_FRENCH].second.find("09:05:07"), std::string::npos) << texts[DC_FRENCH].second;
  EXPECT_NE(texts[DC_ENGLISH_US].second.find("9:05:07"), std::string::npos) << texts[DC_ENGLISH_US].second;
  EXPECT_EQ(VRestoreInfo().GetDateText().ToUTF8(), "");
  // Each part alone moves into another time, whose other part stays.
  VTime other;
  other.FromUTCTime(2020, 1, 2, 3, 4, 5);
  VTime dated = other, timed = other;
  info.CopyDateTo(dated);
  info.CopyTimeOfDayTo(timed);
  sWORD y, mo, d, h, mi, s, ms;
  dated.GetUTCTime(y, mo, d, h, mi, s, ms);
  sWORD wy, wmo, wd, wh, wmi, ws, wms;
  when.GetUTCTime(wy, wmo, wd, wh, wmi, ws, wms);
  EXPECT_EQ(std::vector<sWORD>({y, mo, d, h, mi, s}), std::vector<sWORD>({wy, wmo, wd, 3, 4, 5}));
  timed.GetUTCTime(y, mo, d, h, mi, s, ms);
  EXPECT_EQ(std::vector<sWORD>({y, mo, d, h, mi, s}), std::vector<sWORD>({2020, 1, 2, wh, wmi, ws}));
  // Written and read back; a cut stream is refused and leaves the value.
  VPtrStream stream;
  ASSERT_EQ(stream.OpenWriting(), VE_OK);
  ASSERT_EQ(info.WriteToStream(&stream), VE_OK);
  stream.CloseWriting();
  VRestoreInfo back;
  ASSERT_EQ(stream.OpenReading(), VE_OK);
  ASSERT_EQ(back.ReadFromStream(&stream), VE_OK);
  EXPECT_EQ(back.GetTime(), when);
  EXPECT_NE(back.ReadFromStream(&stream), VE_OK);
  EXPECT_EQ(back.GetTime(), when);
}

}  // namespace
