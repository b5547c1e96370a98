// A process killed in the middle of its saves leaves a data file that opens with every record
// whose save (or transaction) it had finished.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

// Runs in the child: saves records forever, writing each committed record number to the pipe.
[[noreturn]] void SaveForever(const std::string& structure, const std::string& data, int out, int perTransaction) {
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->OpenBase(structure, true, err);
  if (!base || base->OpenDataFile(data, true) != VE_OK) ::_exit(2);
  VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
  VRefPtr<CDBQzTable> table = base->RetainTable(1);
  std::vector<sLONG> pending;
  for (sLONG8 i = 0;; ++i) {
    if (perTransaction > 1 && pending.empty() && bc->StartTransaction() != VE_OK) ::_exit(3);
    VRefPtr<CDBQzRecord> record = table->NewRecord(bc.Get(), err);
    record->SetFieldValue(1, Int(i * 3));
    record->SetFieldValue(2, Str(std::string(200, char('a' + i % 26)).c_str()));
    if (record->Save() != VE_OK) ::_exit(4);
    pending.push_back(record->GetRecordNumber());
    if (perTransaction > 1 && sLONG(pending.size()) < perTransaction) continue;
    if (perTransaction > 1 && bc->ValidateTransaction() != VE_OK) ::_exit(5);
    for (sLONG n : pending)
      if (::write(out, &n, sizeof n) != sizeof n) ::_exit(6);
    pending.clear();
  }
}

}  // namespace

TEST(CDBQzCrash, KilledWriterLosesNoCommittedRecord) {
  for (int perTransaction : {1, 25}) {
    TempDir dir;
    std::string structure = dir.File("c.QZB"), data = dir.File("c.QZD");
    {
      VRefPtr<CDBQzBase> base = CreateBase(structure);
      ASSERT_EQ(base->CreateTable(Table("Log", {Field("n", DB_LONG8), Field("text", DB_TEXT)}), nullptr), VE_OK);
      ASSERT_EQ(base->CreateDataFile(data), VE_OK);
      ASSERT_EQ(base->Close(), VE_OK);
    }
    int status = 0;
    std::vector<sLONG> committed =
        KillWriterAfter([&](int out) { SaveForever(structure, data, out, perTransaction); }, 400, status);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with " << WEXITSTATUS(status);
    ASSERT_GE(committed.size(), 400u);

    VRefPtr<CDBQzBase> base = OpenBase(structure);
    ASSERT_EQ(base->OpenDataFile(data, true), VE_OK);
    std::vector<std::string> problems;
    EXPECT_EQ(base->VerifyDataFile(problems), VE_OK) << (problems.empty() ? "" : problems.front());
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    VRefPtr<CDBQzTable> table = base->RetainTable(1);
    for (sLONG record : committed) {
      VError err;
      VRefPtr<CDBQzRecord> r = table->LoadRecord(record, false, bc.Get(), err);
      ASSERT_TRUE(r) << "record " << record << " of " << committed.size();
      EXPECT_EQ(r->GetFieldValue(1)->GetInteger(), sLONG8(record - 1) * 3);
    }
    EXPECT_GE(table->CountRecords(bc.Get()), sLONG8(committed.size()));
    // New records go on after the ones the writer left.
    EXPECT_GT(AddRecord(*table, bc.Get(), {Int(-1), Str("after")}), committed.back());
  }
}
