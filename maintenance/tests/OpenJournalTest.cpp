// The journal at open: each answer of the engine about the data file's journal, crossed with the
// user's answers, and what the open then does.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "app/base/VQzDialogResponder.h"
#include "database/tests/OpenTestSupport.h"
#include "maintenance/VBackupPref.h"
#include "maintenance/VBackupProcess.h"
#include "maintenance/VBackupRun.h"
#include "maintenance/VBackupScheduler.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/VJournalFileSelection.h"
#include "maintenance/center/VDataSwap.h"
#include "maintenance/center/VJournalBrowser.h"
#include "maintenance/tests/ShopOpenedTest.h"
#include "platform/storex/DBQzJournal.h"

namespace {

using namespace open_test;
namespace fs = std::filesystem;

enum class Journal { Fits, Missing, Ahead, OtherData, Behind };

QzDialogAnswer Hit(const char* hit, std::vector<std::pair<std::string, VString>> values = {}, bool cancelled = false) {
  QzDialogAnswer a;
  a.hit = hit;
  a.values = std::move(values);
  a.cancelled = cancelled;
  return a;
}

class OpenJournalTest : public ShopOpenedTest {
 public:
  void SetUp() override {
    InstallBackupServices();
    GetBackupScheduler().RequestBackup(false);
    OpenShop();
  }

  // The data file names the journal with the link L and holds 5 journaled operations; the journal
  // file is made to fit, be missing, be ahead, belong to other data or be behind.
  void Prepare(Journal state) {
    link = DBQzUUID::Generate();
    SetDataOperations(5);
    ASSERT_EQ(DBQzSetDataJournal(*engine, journal, link), VE_OK);
    DBQzJournalHeader header;
    header.dataLink = state == Journal::OtherData ? DBQzUUID::Generate() : link;
    header.operationCount = state == Journal::Ahead ? 9 : state == Journal::Behind ? 2 : 5;
    if (state != Journal::Missing) {
      ASSERT_EQ(DBQzWriteJournalHeader(journal, header), VE_OK);
    }
  }

  void SetDataOperations(sLONG8 count) {
    VRefPtr<DBQzBag> info = engine->RetainDataInfo();
    DBQzBag* element = info->FindElement("journal_file");
    if (!element) element = info->AddElement("journal_file");
    element->SetLong8("operation_count", count);
    ASSERT_EQ(engine->SetDataInfo(*info), VE_OK);
  }

  std::string NamedJournal() const {
    std::string path;
    DBQzUUID uuid;
    DBQzGetDataJournal(*engine, dir.File(""), path, uuid);
    return path;
  }

  std::string NextJournalPath() const {
    VString path;
    VRefPtr<DBQzBag> info = engine->RetainDataInfo();
    if (DBQzBag* element = info->FindElement("journal_file")) element->GetString("next_filepath", path);
    return path.ToUTF8();
  }

  DBQzUUID link;
};

struct Case {
  const char* name;
  Journal state;
  bool automaticIntegration;
  std::vector<QzDialogAnswer> answers;
  sWORD result;
  std::vector<std::string> forms;  // the dialogs shown, in order
  std::function<void(OpenJournalTest&)> check;
};

TEST_F(OpenJournalTest, EngineAnswersCrossedWithTheUsersAnswers) {
  const std::string other = dir.File("Other.journal");
  const std::string fresh = dir.File("Fresh.journal");
  std::vector<Case> cases = {
      {"fits", Journal::Fits, false, {}, 0, {}, [](OpenJournalTest& t) { EXPECT_EQ(t.NamedJournal(), t.journal); }},
      {"missing, go on without journal", Journal::Missing, false, {Hit("bDebug")}, 0, {"LogFileNotFound"},
       [](OpenJournalTest& t) {
         EXPECT_EQ(t.NamedJournal(), "");
         EXPECT_FALSE((*t.host)->IsJournalEnabled());
       }},
      {"missing, another journal chosen", Journal::Missing, false, {Hit("bOpen", {{"path", VString(other.c_str())}})}, 0,
       {"LogFileNotFound"}, [other](OpenJournalTest& t) { EXPECT_EQ(t.NamedJournal(), other); }},
      {"missing, a missing file chosen, then none", Journal::Missing, false,
       {Hit("bOpen", {{"path", VString("/no/such.journal")}}), Hit("bDebug")}, 0, {"LogFileNotFound", "LogFileNotFound"},
       [](OpenJournalTest& t) { EXPECT_EQ(t.NamedJournal(), ""); }},
      {"missing, a new journal after the next backup", Journal::Missing, false,
       {Hit("bCreate", {{"path", VString(fresh.c_str())}}), Hit("bOK")}, 0, {"LogFileNotFound", "daccord"},
       [fresh](OpenJournalTest& t) {
         EXPECT_EQ(t.NamedJournal(), "");
         EXPECT_EQ(t.NextJournalPath(), fresh);
         EXPECT_TRUE(GetBackupScheduler().IsBackupRequested());
       }},
      {"missing, dialog closed", Journal::Missing, false, {Hit("bCancel", {}, true)}, 4, {"LogFileNotFound", "attention"},
       nullptr},
      {"ahead, integrated automatically", Journal::Ahead, true, {}, 6, {"attention"},
       [](OpenJournalTest& t) { EXPECT_TRUE(fs::exists(t.journal)); }},
      {"ahead, integration declined", Journal::Ahead, false, {Hit("b_OK", {{"br_Integrate", VString("0")}})}, 0,
       {"BackupIntegrat"},
       [](OpenJournalTest& t) {
         // The journal keeps its operations under a dated name; a new one starts at its path.
         size_t dated = 0;
         for (const auto& entry : fs::directory_iterator(t.dir.File("")))
           if (entry.path().filename().string().rfind("Shop 2", 0) == 0 && entry.path().extension() == ".journal") ++dated;
         EXPECT_EQ(dated, 1u);
         DBQzJournalHeader header;
         ASSERT_EQ(DBQzReadJournalHeader(t.journal, header), VE_OK);
         EXPECT_EQ(header.operationCount, 5);
         EXPECT_FALSE((*t.host)->IsJournalEnabled());
       }},
      {"ahead, question cancelled", Journal::Ahead, false, {Hit("bCancel", {}, true)}, 6, {"BackupIntegrat", "attention"},
       nullptr},
      {"other data, then go on without", Journal::OtherData, false, {Hit("bOK"), Hit("bDebug")}, 0,
       {"attention", "LogFileNotFound"}, [](OpenJournalTest& t) { EXPECT_EQ(t.NamedJournal(), ""); }},
      {"behind the data", Journal::Behind, false, {}, 0, {},
       [](OpenJournalTest& t) {
         EXPECT_EQ(t.NextJournalPath(), t.journal);
         EXPECT_TRUE(GetBackupScheduler().IsBackupRequested());
       }},
  };
  // The chosen journal of "another journal chosen" belongs to this data file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetBackupScheduler().RequestBackup(false);
    for (const auto& entry : fs::directory_iterator(dir.File("")))
      if (entry.path().extension() == ".journal") fs::remove(entry.path());
    Prepare(c.state);
    if (c.answers.size() && c.answers[0].hit == "bOpen" && c.answers[0].values[0].second.ToUTF8() == other) {
      DBQzJournalHeader header;
      header.dataLink = link;
      header.operationCount = 5;
      ASSERT_EQ(DBQzWriteJournalHeader(other, header), VE_OK);
    }
    (*host)->GetPreferences()->SetBooleanPref("PreferencesQz/Backup/Settings/Advanced", "AutomaticLogIntegration",
                                              c.automaticIntegration);
    VQzScriptedDialogResponder responder;
    for (const QzDialogAnswer& a : c.answers) responder.Push(a);
    StDialogResponderInstaller installed(&responder);
    testing::internal::CaptureStdout();
    sWORD result = (*host)->OpenJournal(VString(data.c_str()));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result);
    std::vector<std::string> forms;
    for (const QzDialogRequest& r : responder.GetRequests()) forms.push_back(r.form);
    EXPECT_EQ(forms, c.forms);
    if (c.check) c.check(*this);
  }
}

TEST_F(OpenJournalTest, DataFileWithoutJournalOpensWithoutQuestion) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  EXPECT_EQ((*host)->OpenJournal(VString(data.c_str())), 0);
  EXPECT_TRUE(responder.GetRequests().empty());
}

// A program killed while it exchanged restored files with the current ones left the plan behind:
// the open puts the current files back before it reads them.
TEST_F(OpenJournalTest, TheOpenUndoesASwapOfFilesLeftHalfDone) {
  host.reset();
  const std::string before = FileBytes(data);
  const fs::path work = fs::path(dir.File("swap.tmp"));
  fs::create_directories(work);
  const std::string restored = (work / "Shop.QZD").string();
  std::ofstream(restored) << "restored bytes the journal beside them does not fit";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetDataSwapStepHook([](int step) {
      if (step == 1) ::kill(::getpid(), SIGKILL);
    });
    SwapInFiles(dir.File(""), {{restored, data, {}}});
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(fs::exists(dir.File(kDataSwapPlanName)));
  ASSERT_NE(FileBytes(data), before);

  host = std::make_unique<StHostDatabase>(Parameters(structure, data, false).Get());
  ASSERT_TRUE(host->database);
  EXPECT_FALSE(fs::exists(dir.File(kDataSwapPlanName)));
  EXPECT_EQ(FileBytes(restored), "restored bytes the journal beside them does not fit");
}

TEST_F(OpenJournalTest, ASwapRefusesAPathItsPlanCouldNotReadBack) {
  const std::string odd = dir.File("new\nname.QZD");
  std::ofstream(odd) << "new";
  const std::string before = FileBytes(data);
  EXPECT_EQ(SwapInFiles(dir.File(""), {{odd, data, {}}}), VE_INVALID_PARAMETER);
  EXPECT_EQ(SwapInFiles(dir.File(""), {{data, odd, {}}}), VE_INVALID_PARAMETER);
  EXPECT_FALSE(fs::exists(dir.File(kDataSwapPlanName)));
  EXPECT_EQ(FileBytes(data), before);
  EXPECT_EQ(FileBytes(odd), "new");
}

// The journal file the data file is to use next, its number in the sequence and a stopped journal,
// as the data file's properties record them.
TEST_F(OpenJournalTest, NextJournalSequenceNumberAndAStoppedJournal) {
  Prepare(Journal::Fits);
  ASSERT_EQ(engine->AttachJournal(journal), VE_OK);
  VQzDatabase* database = host->database.Get();
  VString path;
  sLONG kind = 0;
  EXPECT_FALSE(GetNextJournalPath(database, path));
  GetJournalPathAndKind(database, path, kind);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(path.ToUTF8(), journal);

  ChooseNextJournalPath(database, VString(journal.c_str()));  // the current one, nothing recorded
  EXPECT_FALSE(GetNextJournalPath(database, path));
  const std::string other = dir.File("Other.journal");
  ChooseNextJournalPath(database, VString(other.c_str()));
  ASSERT_TRUE(GetNextJournalPath(database, path));
  EXPECT_EQ(path.ToUTF8(), other);
  GetJournalPathAndKind(database, path, kind);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(path.ToUTF8(), other);
  ChooseNextJournalPath(database, VString(journal.c_str()));  // once one is recorded, any path is
  EXPECT_EQ(NextJournalPath(), journal);
  ChooseNextJournalPath(database, VString());
  EXPECT_EQ(NextJournalPath(), "");
  GetJournalPathAndKind(nullptr, path, kind);
  EXPECT_EQ(kind, -1);

  sLONG sequence = -1;
  EXPECT_FALSE(GetJournalSequenceNumber(database, sequence));
  EXPECT_EQ(sequence, 0);
  VRefPtr<DBQzBag> info = engine->RetainDataInfo();
  info->FindElement("journal_file")->SetLong("sequence_number", 3);
  ASSERT_EQ(engine->SetDataInfo(*info), VE_OK);
  EXPECT_TRUE(GetJournalSequenceNumber(database, sequence));
  EXPECT_EQ(sequence, 3);

  EXPECT_EQ(StopJournal(*database), VE_OK);
  EXPECT_EQ(engine->GetJournalPath(), "");
  EXPECT_EQ(NamedJournal(), "");
  EXPECT_FALSE(database->IsJournalEnabled());
}

// The application's look at the schedule: a backup due on unchanged data is put off, and the
// backup journal says so; a quitting application starts nothing.
TEST_F(OpenJournalTest, TheScheduleCheckPutsOffABackupOfUnchangedData) {
  VBackupSettings settings;
  settings.SetDefaults(fs::path(structure).parent_path().string());
  settings.frequency = 1;
  settings.hourlyEvery = 1;
  settings.backupIfDataChange = true;
  ASSERT_EQ(SaveBackupSettingsFile(GetBackupSettingsPath(structure), data, settings), VE_OK);
  ResetScheduledBackupCheck();
  CheckScheduledBackup(host->database.Get(), true);
  EXPECT_FALSE(IsScheduledBackupCheckRunning());
  CheckScheduledBackup(host->database.Get(), false);
  EXPECT_TRUE(IsScheduledBackupCheckRunning());
  EXPECT_EQ(GetBackupProcessNumber(), 0);
  EXPECT_GT(GetBackupScheduler().GetReferenceTime(), 0);  // moved on to now
  std::string text;
  for (const auto& entry : fs::directory_iterator(fs::path(structure).parent_path() / "Logs")) {
    std::ifstream in(entry.path());
    text += std::string((std::istreambuf_iterator<char>(in)), {});
  }
  EXPECT_NE(text.find("*** Full backup postponed to next scheduled time\r\n"
                      "No modification to data file detected since last backup\r\n"),
            std::string::npos);
  ResetScheduledBackupCheck();
  GetBackupScheduler().SetReferenceTime(0);
}

// While the journal is browsed no backup moves it away: neither one asked for nor a due one,
// which waits for the browser to close.
TEST_F(OpenJournalTest, NoBackupRunsWhileTheJournalIsBrowsed) {
  VBackupSettings settings;
  settings.SetDefaults(fs::path(structure).parent_path().string());
  settings.frequency = 1;
  settings.hourlyEvery = 1;
  ASSERT_EQ(SaveBackupSettingsFile(GetBackupSettingsPath(structure), data, settings), VE_OK);
  ResetScheduledBackupCheck();
  GetBackupScheduler().RequestBackup(true);
  sWORD run = 0;
  RunWithBackupsHeld([&] {
    CheckScheduledBackup(host->database.Get(), false);
    run = RunFullBackup(*host->database);
    return true;
  });
  EXPECT_EQ(GetBackupProcessNumber(), 0);
  EXPECT_TRUE(GetBackupScheduler().IsBackupRequested());  // still waiting
  EXPECT_EQ(run, kBackupCannotLock);
  EXPECT_FALSE(AreBackupsHeld());
  GetBackupScheduler().RequestBackup(false);
  ResetScheduledBackupCheck();
  GetBackupScheduler().SetReferenceTime(0);
}

}  // namespace
