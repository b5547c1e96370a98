// The journal's operations as the maintenance tools list and export them: display records,
// the parsing task's batches and the export's text, read back by Python's csv module.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <thread>

#include "maintenance/center/VExportJournalTask.h"
#include "maintenance/center/VParseJournalTask.h"
#include "maintenance/tests/JournalFixtures.h"
#include "platform/fundus/VProgressIndicator.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Milliseconds since 1970 of a local date and time.
sLONG8 LocalTime(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return sLONG8(std::mktime(&tm)) * 1000;
}

struct JournalTools : ::testing::Test {
  TempDir dir;
  VRefPtr<CDBQzBase> base;
  void SetUp() override {
    base = storex_test::CreateBase(dir.File("j.QZB"));
    ASSERT_EQ(base->CreateTable(storex_test::Table("Customers", {storex_test::Field("name", DB_TEXT)}), nullptr), VE_OK);
  }
  void TearDown() override { base->Close(); }

  // Runs an export to its end; its error.
  VError Export(const std::string& journal, const std::string& text, VProgressIndicator* progress = nullptr) {
    VRefPtr<VExportJournalTask> task = VRefPtr<VExportJournalTask>::Adopt(new VExportJournalTask(journal, text, base.Get(), progress));
    EXPECT_TRUE(task->Run());
    EXPECT_TRUE(task->WaitFinished(120000));
    return task->GetError();
  }
};

TEST_F(JournalTools, TheBatchLimitFollowsTheJournalsSize) {
  struct Case {
    sLONG8 operations;
    sLONG limit;
  };
  for (Case c : {Case{50, 2048}, Case{5000, 500}, Case{30000, 2048}}) {
    SCOPED_TRACE(c.operations);
    const std::string journal = dir.File("j" + std::to_string(c.operations) + ".journal");
    ASSERT_EQ(journal_fixture::WriteJournal(journal, {c.operations - 2}), VE_OK);
    VRefPtr<VParseJournalTask> task = VRefPtr<VParseJournalTask>::Adopt(new VParseJournalTask(journal, base.Get(), nullptr));
    std::vector<VRefPtr<VParsedJournalOp>> ops;
    EXPECT_EQ(task->TakeParsedOps(ops), 0);  // nothing before the task runs
    ASSERT_TRUE(task->Run());
    sLONG8 total = 0;
    size_t largest = 0;
    if (c.limit < c.operations) {
      // Nothing taken: the task reads a batch and waits there, longer than its 250 ms naps.
      for (int i = 0; i < 6000 && task->CountRead() < c.limit; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(task->CountRead(), c.limit);
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      EXPECT_EQ(task->CountRead(), c.limit);
      EXPECT_FALSE(task->IsFinished());
    }
    while (!task->IsFinished() || total == 0 || sLONG8(ops.size()) < total) {
      const size_t before = ops.size();
      total = task->TakeParsedOps(ops);
      largest = std::max(largest, ops.size() - before);
      if (task->IsFinished() && total > 0 && sLONG8(ops.size()) >= total) break;
      if (task->IsFinished() && total == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(task->GetBatchLimit(), c.limit);
    EXPECT_LE(largest, size_t(c.limit));
    EXPECT_EQ(task->GetError(), VE_OK);
    ASSERT_EQ(sLONG8(ops.size()), c.operations);
    for (size_t i = 0; i < ops.size(); ++i) ASSERT_EQ(ops[i]->operation, VString(std::to_string(i + 1))) << i;
  }
}

TEST_F(JournalTools, AJournalThatCannotBeReadEndsTheParsingWithItsError) {
  VRefPtr<VParseJournalTask> task = VRefPtr<VParseJournalTask>::Adopt(new VParseJournalTask(dir.File("none.journal"), base.Get(), nullptr));
  ASSERT_TRUE(task->Run());
  ASSERT_TRUE(task->WaitFinished(60000));
  std::vector<VRefPtr<VParsedJournalOp>> ops;
  EXPECT_EQ(task->TakeParsedOps(ops), 0);
  EXPECT_TRUE(ops.empty());
  EXPECT_EQ(task->GetError(), MakeDBError(kDBErr_JournalNotFound));
}

TEST_F(JournalTools, ADisplayRecordShowsEveryColumnAsText) {
  DBQzJournalOperation op;
  op.kind = 24;
  op.number = 12;
  op.table = 1;
  op.stamped = true;
  op.time = LocalTime(2009, 3, 7, 14);
  op.process = 5;
  op.size = 40;
  op.user = "Ann";
  op.values = {std::string("a"), std::nullopt, std::string("c")};
  op.primaryKey = {"7", "", "9"};
  VRefPtr<VParsedJournalOp> parsed = MakeParsedJournalOp(op, base.Get());
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->operation, VString("12"));
  EXPECT_EQ(parsed->action, JournalActionText(1));
  EXPECT_EQ(parsed->table, VString("Customers"));
  EXPECT_EQ(parsed->value, VString("a ;  ; c"));
  EXPECT_EQ(parsed->primaryKey, VString("7 ; 9"));
  EXPECT_EQ(parsed->day, 7);
  EXPECT_EQ(parsed->month, 3);
  EXPECT_EQ(parsed->year, 2009);
  EXPECT_EQ(parsed->hour, VString("14:00:00"));
  EXPECT_EQ(parsed->user, VString("Ann"));
  EXPECT_EQ(parsed->process, 5);
  EXPECT_EQ(parsed->size, 40);
  EXPECT_EQ(parsed->records, VString(""));
  // The action names: kinds sharing an index share a text, an unknown kind has index 0.
  const std::pair<sLONG, sLONG> indexes[] = {{1, 1}, {24, 1}, {2, 3}, {3, 2}, {26, 2}, {4, 4}, {30, 4}, {31, 5},
                                             {6, 6}, {9, 0}, {15, 16}, {22, 16}, {27, 18}, {29, 20}, {23, 23}, {99, 0}};
  for (auto [kind, index] : indexes) EXPECT_EQ(JournalActionIndex(kind), index) << kind;
  EXPECT_EQ(JournalActionText(9), VString("Unknown operation"));
  EXPECT_NE(JournalActionText(1), JournalActionText(3));
  // A deleted table shows its identity; a number the structure never had, its data table.
  DBQzUUID uuid = base->RetainTable(1)->GetUUID();
  ASSERT_EQ(base->DeleteTable(1, nullptr), VE_OK);
  EXPECT_EQ(MakeParsedJournalOp(op, base.Get())->table, VString(uuid.ToText()));
  op.table = 40;
  EXPECT_EQ(MakeParsedJournalOp(op, base.Get())->table, VString("t40"));
  // A record of the first kind has no time.
  op.stamped = false;
  parsed = MakeParsedJournalOp(op, base.Get());
  EXPECT_EQ(parsed->year, 0);
  EXPECT_EQ(parsed->hour, VString(""));
  // The values' own " ; " separator would shift the columns: those fields are quoted.
  EXPECT_EQ(VExportJournalTask::FormatLine(*parsed, 0), "12;" + JournalActionText(1).ToUTF8() + ";t40;\"7 ; 9\";5;40;;;Ann;\"a ;  ; c\";");
  EXPECT_EQ(VExportJournalTask::FormatLine(*parsed, 2).substr(0, 4), "\t\t12");
}

TEST_F(JournalTools, AnEmptyJournalExportsTheHeaderLineOnly) {
  const std::string journal = dir.File("empty.journal"), text = dir.File("empty.txt");
  ASSERT_EQ(journal_fixture::WriteJournal(journal, {}), VE_OK);
  ASSERT_EQ(Export(journal, text), VE_OK);
  EXPECT_EQ(ReadText(text), "Operation;Action;Table;PrimaryKey;Process;Size;Date;Hour;User;Value;Records\r\n");
}

TEST_F(JournalTools, TheExportIsReadableAsAnyNewFileOfTheUser) {
  const std::string journal = dir.File("m.journal"), text = dir.File("m.txt");
  ASSERT_EQ(journal_fixture::WriteJournal(journal, {1}), VE_OK);
  const mode_t before = ::umask(027);
  const VError err = Export(journal, text);
  ::umask(before);
  ASSERT_EQ(err, VE_OK);
  struct stat st{};
  ASSERT_EQ(::stat(text.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(JournalTools, ATransactionsRowsAreIndentedByOneTabAndTheDateIsMonthDayYear) {
  const std::string journal = dir.File("t.journal"), text = dir.File("t.txt");
  ASSERT_EQ(journal_fixture::WriteJournal(journal, {2, 1}, LocalTime(2009, 3, 7, 9)), VE_OK);
  ASSERT_EQ(Export(journal, text), VE_OK);
  std::istringstream in(ReadText(text));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 8u);
  const std::string start = JournalActionText(4).ToUTF8(), commit = JournalActionText(5).ToUTF8(),
                    insert = JournalActionText(1).ToUTF8();
  EXPECT_EQ(lines[1].substr(0, 2 + start.size()), "1;" + start);
  // The row's size: its kind, flag, record number, state and text in the changeset.
  EXPECT_EQ(lines[2], "\t2;" + insert + ";Customers;1;3;27;03-07-2009;09:00:00;Designer;row 1;");
  EXPECT_EQ(lines[3].substr(0, 3), "\t3;");
  EXPECT_EQ(lines[4].substr(0, 2 + commit.size()), "4;" + commit);
  EXPECT_EQ(lines[6].substr(0, 3), "\t6;");
  EXPECT_EQ(lines[7].substr(0, 2), "7;");
}

TEST_F(JournalTools, ATextHoldingTheSeparatorQuotesOrLineBreaksIsOneQuotedColumn) {
  const std::string journal = dir.File("q.journal"), text = dir.File("q.txt");
  const std::string user = "Smith; \"JJ\"\r\nJunior";
  ASSERT_EQ(journal_fixture::WriteJournal(journal, {1}, LocalTime(2009, 3, 7, 9), "a;b\nc ", user), VE_OK);
  ASSERT_EQ(Export(journal, text), VE_OK);
  // Python's csv module reads every line back with its eleven columns and the texts whole.
  const std::string script = dir.File("read.py"), out = dir.File("read.out");
  std::ofstream(script) << "import csv, sys\n"
                           "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter=';'))\n"
                           "out = open(sys.argv[2], 'w', encoding='utf-8')\n"
                           "for r in rows: out.write('%d|%s|%s\\n' % (len(r), repr(r[8]), repr(r[9])))\n";
  ASSERT_EQ(std::system(("python3 '" + script + "' '" + text + "' '" + out + "'").c_str()), 0);
  const std::string expected = "11|'User'|'Value'\n"
                               "11|" "'Smith; \"JJ\"\\r\\nJunior'|''\n"
                               "11|" "'Smith; \"JJ\"\\r\\nJunior'|'a;b\\nc 1'\n"
                               "11|" "'Smith; \"JJ\"\\r\\nJunior'|''\n";
  EXPECT_EQ(ReadText(out), expected);
}

TEST_F(JournalTools, ACancelledExportLeavesNoFile) {
  const std::string journal = dir.File("c.journal"), text = dir.File("c.txt");
  ASSERT_EQ(journal_fixture::WriteJournal(journal, {500, 500}), VE_OK);
  // The user stops the activity the export runs in: its first progress report ends it.
  VProgressIndicator progress;
  progress.BeginSession(10, VString("Analysing activity"));
  storex_test::StopActivities("Analysing activity");
  ASSERT_TRUE(progress.IsInterrupted());
  EXPECT_EQ(Export(journal, text, &progress), VE_USER_ABORTED);
  EXPECT_FALSE(std::filesystem::exists(text));
  progress.EndSession();
  // A text file already there stays as it was when an export over it is stopped partway.
  ASSERT_EQ(journal_fixture::WriteJournal(journal, std::vector<sLONG8>(100, 1000)), VE_OK);
  std::ofstream(text) << "an earlier export";
  VProgressIndicator exporting;
  VRefPtr<VExportJournalTask> task = VRefPtr<VExportJournalTask>::Adopt(new VExportJournalTask(journal, text, base.Get(), &exporting));
  ASSERT_TRUE(task->Run());
  for (int i = 0; i < 12000 && task->CountWritten() < 100 && !task->IsFinished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  storex_test::StopActivities("Exporting journal");
  ASSERT_TRUE(task->WaitFinished(120000));
  EXPECT_EQ(task->GetError(), VE_USER_ABORTED);
  EXPECT_GT(task->CountWritten(), 0);
  EXPECT_LT(task->CountWritten(), 100 * 1002);
  EXPECT_EQ(ReadText(text), "an earlier export");
  for (const auto& entry : std::filesystem::directory_iterator(dir.File("")))
    EXPECT_EQ(entry.path().filename().string().find("c.txt."), std::string::npos) << entry.path();  // no work file left
  // A folder that does not exist: the export fails and writes nothing.
  EXPECT_NE(Export(journal, dir.File("no/such/folder.txt")), VE_OK);
  EXPECT_FALSE(std::filesystem::exists(dir.File("no")));
}

}  // namespace
