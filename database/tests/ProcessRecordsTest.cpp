// Record access from language processes: each process has its own base context over its own
// engine context, as the scheduler runs them on the main thread.
#include <filesystem>
#include <functional>
#include <list>
#include <string>

#include "app/base/LanguageProcessTable.h"
#include "app/process/QzLanguageProcess.h"
#include "database/tests/RecordTestSupport.h"
#include "platform/fundus/VSystem.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"

namespace records_test {
namespace {

class ProcessRecordsTest : public RecordFixture {
 protected:
  nexa::VVirtualClock clock;
  nexa::StClockInstaller installClock{&clock};

  void SetUp() override {
    RecordFixture::SetUp();
    people = AddPeople(2);
    InstallScheduler();
    fixture = this;
  }
  void TearDown() override {
    EXPECT_EQ(LanguageProcessTable::Get().GetCount(), 0);
    UninstallScheduler();
    bodies.clear();
    RecordFixture::TearDown();
  }

  // A process whose body gets its own base context, described as the process's.
  sLONG Start(const char* name, std::function<void(VDBBaseContext*)> body) {
    bodies.push_back(std::move(body));
    return CreateLanguageProcess(Run, VString(name), 0, 0, 2 * 1024 * 1024, &bodies.back());
  }

  static void Run(taskuser* record) {
    ASSERT_TRUE(fixture->database->InitProcessLanguage(record));
    (*static_cast<std::function<void(VDBBaseContext*)>*>(record->GetEntryData()))(record->GetBaseContext());
    ReleaseProcessLanguage(record);
  }

  static void RunAll() {
    for (int i = 0; i < 50 && LanguageProcessTable::Get().GetCount() > 0; ++i) SchedulerRound(false, true);
  }

  static inline ProcessRecordsTest* fixture = nullptr;
  std::vector<sLONG> people;
  std::list<std::function<void(VDBBaseContext*)>> bodies;
};

TEST_F(ProcessRecordsTest, ARecordHeldByOneProcessLoadsReadOnlyInAnother) {
  bool loadedInA = false, doneInB = false;
  sLONG status = -1, process = -1;
  VString processName, hostName;
  bool readOnlyInB = false, writableInA = false, lockedError = false;
  sLONG a = Start("holder", [&](VDBBaseContext* base) {
    VDBTableContext* person = base->GetTableContextByNumber(1, true);
    ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
    writableInA = !person->IsCurrentRecordReadOnly();
    loadedInA = true;
    while (!doneInB) YieldToScheduler();
  });
  Start("reader", [&](VDBBaseContext* base) {
    while (!loadedInA) YieldToScheduler();
    VDBTableContext* person = base->GetTableContextByNumber(1, true);
    EXPECT_TRUE(person->GotoRecordNumber(people[0], 0));
    readOnlyInB = person->IsCurrentRecordReadOnly();
    status = person->GetLockInfo(&process, nullptr, nullptr, &hostName, &processName);
    // A read-only record is never written: the save of its changes says it wrote nothing.
    person->GetCurrentRecord()->SetFieldText(kName, VString("lost"));
    EXPECT_FALSE(person->SaveCurrentRecord(0));
    lockedError = !TaskErrors().empty();
    nexa::VTask::GetCurrent()->FlushErrors();
    doneInB = true;
  });
  RunAll();
  EXPECT_TRUE(writableInA);
  EXPECT_TRUE(readOnlyInB);
  EXPECT_TRUE(lockedError);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(process, a);
  EXPECT_EQ(processName.ToUTF8(), "holder");
  EXPECT_FALSE(hostName.IsEmpty());
}

TEST_F(ProcessRecordsTest, NestedTransactionsValidateAndCancelLevelByLevel) {
  std::vector<std::string> log;
  Start("transactions", [&](VDBBaseContext* base) {
    auto* person = dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContextByNumber(1, true));
    sLONG code = 1000;
    auto add = [&](const char* name) {
      person->CreateRecord(0);
      person->GetCurrentRecord()->SetFieldText(kName, VString(name));
      Cell unique;
      unique.c.type = VT_LONG8;
      unique.c.u.long8 = ++code;
      person->GetCurrentRecord()->SetFieldValue(kCode, unique.get(), 0);
      return person->SaveCurrentRecord(0);
    };
    auto names = [&] {
      std::string all;
      person->SelectAllRecords(kLoad_ReadOnly);
      for (sLONG i = 0; i < person->GetSelectionCount(); ++i) {
        person->GotoSelectedRecord(i, kLoad_ReadOnly);
        VString name;
        person->GetCurrentRecord()->GetFieldText(kName, 0, name);
        all += name.ToUTF8() + " ";
      }
      person->UnloadRecord(false);
      return all;
    };
    enum Op { kStart, kValidate, kCancel, kAdd };
    struct Step {
      Op op;
      const char* name;
      bool answer;
      sLONG level;
    };
    const Step steps[] = {
        {kValidate, nullptr, false, 0},  // no transaction to validate
        {kStart, nullptr, true, 1},   {kAdd, "outer", true, 1},    {kStart, nullptr, true, 2},
        {kAdd, "dropped", true, 2},   {kCancel, nullptr, true, 1}, {kStart, nullptr, true, 2},
        {kAdd, "inner", true, 2},     {kValidate, nullptr, true, 1}, {kCancel, nullptr, true, 0},
        {kStart, nullptr, true, 1},   {kAdd, "kept", true, 1},     {kStart, nullptr, true, 2},
        {kAdd, "kept too", true, 2},  {kValidate, nullptr, true, 1}, {kValidate, nullptr, true, 0},
    };
    for (const Step& s : steps) {
      bool answer = false;
      switch (s.op) {
        case kStart: answer = base->StartTransaction(); break;
        case kValidate: answer = base->ValidateTransaction(); break;
        case kCancel: answer = base->CancelTransaction(); break;
        case kAdd: answer = add(s.name); break;
      }
      EXPECT_EQ(answer, s.answer);
      EXPECT_EQ(base->GetTransactionLevel(), s.level);
      EXPECT_EQ(base->IsInTransaction(), s.level != 0);
      log.push_back(names());
    }
  });
  RunAll();
  ASSERT_EQ(log.size(), 16u);
  EXPECT_EQ(log[4], "p0 p1 outer dropped ");
  EXPECT_EQ(log[5], "p0 p1 outer ");            // the inner cancel drops its own record only
  EXPECT_EQ(log[8], "p0 p1 outer inner ");      // validated into the outer transaction
  EXPECT_EQ(log[9], "p0 p1 ");                  // cancelling the outer one leaves nothing of it
  EXPECT_EQ(log[15], "p0 p1 kept kept too ");
  EXPECT_EQ(Table(1)->CountRecordsInTable(), 4);  // seen from outside the process
}

// A validation whose commit cannot be written (a disk full: here, a file size limit) undoes the
// transaction, answers false and leaves the engine's error for the method to show.
TEST_F(ProcessRecordsTest, AValidationThatCannotBeWrittenUndoesTheTransactionAndSaysWhy) {
  bool answer = true, errorLeft = false;
  sLONG level = -1;
  Start("committer", [&](VDBBaseContext* base) {
    auto* person = dynamic_cast<VDBTableContext_dbqz_Table*>(base->GetTableContextByNumber(1, true));
    ASSERT_TRUE(base->StartTransaction());
    for (int i = 0; i < 200; ++i) {
      person->CreateRecord(0);
      person->GetCurrentRecord()->SetFieldText(kName, VString("in the transaction"));
      Cell unique;
      unique.c.type = VT_LONG8;
      unique.c.u.long8 = 5000 + i;
      person->GetCurrentRecord()->SetFieldValue(kCode, unique.get(), 0);
      ASSERT_TRUE(person->SaveCurrentRecord(0));
    }
    person->UnloadRecord(false);
    nexa::VTask::GetCurrent()->FlushErrors();
    // No file grows past its size now: the log of the commit cannot be written.
    const std::string wal = dir.File("d.QZD") + "-wal";
    std::error_code ec;
    const auto size = std::filesystem::exists(wal, ec) ? std::filesystem::file_size(wal, ec) : 0;
    {
      storex_test::StFileSizeLimit limit{rlim_t(size)};
      ASSERT_TRUE(limit.IsApplied());
      answer = base->ValidateTransaction();
    }
    level = base->GetTransactionLevel();
    nexa::VErrorContext* errors = nexa::VTask::GetCurrent()->GetErrorContext(false);
    errorLeft = errors && errors->GetLastError() != VE_OK;
    nexa::VTask::GetCurrent()->FlushErrors();
  });
  RunAll();
  EXPECT_FALSE(answer);
  EXPECT_TRUE(errorLeft);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(Table(1)->CountRecordsInTable(), 2);  // the old state: the two people only
}

}  // namespace

// A process aborted before it first ran starts aborted: its method stops at its first line.
TEST_F(ProcessRecordsTest, AnAbortBeforeTheFirstRunReachesTheLanguage) {
  bool aborting = false;
  sLONG number = Start("Early", [&](VDBBaseContext*) {
    aborting = GetCurrentTaskUser()->GetLanguageContext()->IsAborting();
  });
  ASSERT_GT(number, 0);
  taskuser* record = LanguageProcessTable::Get().FindByProcessNumber(number);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->GetLanguageContext(), nullptr) << "the process ran at once";
  record->SetAbortRequested(true);
  RunAll();
  EXPECT_TRUE(aborting);
}

}  // namespace records_test
