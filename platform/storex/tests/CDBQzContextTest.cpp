// Transactions, record locks between engine contexts, and design locks.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/fundus/VSystem.h"
#include "platform/storex/CDBQzQuery.h"
#include "platform/storex/CDBQzSelection.h"
#include "platform/storex/CDBQzSet.h"
#include "platform/storex/DBQzSQLite.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;

namespace {

class TwoContexts : public ::testing::Test {
 protected:
  void SetUp() override {
    base = CreateBase(dir.File("c.QZB"));
    DBQzFieldDefinition code = Field("code", DB_STRING, 10);
    code.unique = true;
    ASSERT_EQ(base->CreateTable(Table("Item", {code, Field("qty", DB_LONG)}), nullptr, &table), VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("c.QZD")), VE_OK);
    first = CDBQzManager::RetainManager()->NewContext();
    second = CDBQzManager::RetainManager()->NewContext();
    a = first->RetainBaseContext(base.Get());
    b = second->RetainBaseContext(base.Get());
    for (int i = 1; i <= 5; ++i) AddRecord(*table, a.Get(), {Str(("c" + std::to_string(i)).c_str()), Int(i)});
  }

  sLONG8 Quantity(sLONG record, CDBQzBaseContext* context) {
    VError err;
    VRefPtr<CDBQzRecord> r = table->LoadRecord(record, false, context, err);
    return r ? r->GetFieldValue(2)->GetInteger() : -999;
  }

  // One thread a list of taken: each with a context of its own makes `each` new records of the
  // table and notes the number its first field was given.
  std::vector<std::thread> StartTakers(CDBQzTable& tickets, int each, std::vector<std::vector<sLONG8>>& taken) {
    std::vector<std::thread> threads;
    for (size_t t = 0; t < taken.size(); ++t)
      threads.emplace_back([this, &tickets, each, &numbers = taken[t]] {
        VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
        VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
        VError err;
        for (int i = 0; i < each; ++i)
          if (VRefPtr<CDBQzRecord> r = tickets.NewRecord(bc.Get(), err)) numbers.push_back(r->GetFieldValue(1)->GetInteger());
      });
    return threads;
  }

  static std::vector<sLONG8> JoinTakers(std::vector<std::thread>& threads, const std::vector<std::vector<sLONG8>>& taken) {
    for (std::thread& t : threads) t.join();
    std::vector<sLONG8> all;
    for (const auto& numbers : taken) all.insert(all.end(), numbers.begin(), numbers.end());
    std::sort(all.begin(), all.end());
    return all;
  }

  void SetQuantity(sLONG record, sLONG8 qty) {
    VError err;
    VRefPtr<CDBQzRecord> r = table->LoadRecord(record, true, a.Get(), err);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->SetFieldValue(2, Int(qty)), VE_OK);
    ASSERT_EQ(r->Save(), VE_OK);
  }

  TempDir dir;
  VRefPtr<CDBQzBase> base;
  VRefPtr<CDBQzTable> table;
  VRefPtr<CDBQzContext> first, second;
  VRefPtr<CDBQzBaseContext> a, b;
};

}  // namespace

TEST_F(TwoContexts, CancelledNestedTransactionRestoresTheStateBeforeIt) {
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  SetQuantity(1, 100);
  sLONG added = AddRecord(*table, a.Get(), {Str("outer"), Int(6)});
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  EXPECT_EQ(a->GetTransactionLevel(), 2);
  SetQuantity(1, 200);
  ASSERT_EQ(table->DeleteRecord(2, a.Get()), VE_OK);
  AddRecord(*table, a.Get(), {Str("inner"), Int(7)});
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  SetQuantity(3, 300);
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);  // level 3 folds into level 2...
  ASSERT_EQ(a->CancelTransaction(), VE_OK);    // ...and level 2 goes, with it
  EXPECT_EQ(a->GetTransactionLevel(), 1);
  EXPECT_EQ(Quantity(1, a.Get()), 100);
  EXPECT_EQ(Quantity(2, a.Get()), 2);
  EXPECT_EQ(Quantity(3, a.Get()), 3);
  VError err;
  EXPECT_EQ(table->SelectAllRecords(a.Get(), err)->Count(), 6);
  // Another context sees none of it before the outermost validation.
  EXPECT_EQ(Quantity(1, b.Get()), 1);
  EXPECT_EQ(table->CountRecords(b.Get()), 5);
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);
  EXPECT_EQ(Quantity(1, b.Get()), 100);
  EXPECT_EQ(Quantity(added, b.Get()), 6);
  EXPECT_EQ(a->ValidateTransaction(), MakeDBError(kDBErr_NoTransaction));
  EXPECT_EQ(a->CancelTransaction(), MakeDBError(kDBErr_NoTransaction));

  // A cancelled outermost transaction leaves the data as it was.
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  SetQuantity(4, 400);
  ASSERT_EQ(table->DeleteAllRecords(a.Get()), VE_OK);
  ASSERT_EQ(a->CancelTransaction(), VE_OK);
  EXPECT_EQ(table->CountRecords(a.Get()), 6);
  EXPECT_EQ(Quantity(4, a.Get()), 4);
}

// An owner given by its fields is described by them to the context that meets its lock, in the
// description's order; a description set afterwards replaces it, and the fields replace that.
TEST_F(TwoContexts, AnOwnerGivenByItsFieldsIsDescribedToTheOtherContext) {
  CDBQzContext::LockOwner owner;
  owner.taskID = 7;
  owner.userName = VString("grace");
  owner.hostName = VString("bench-host");
  owner.taskName = VString("Web process");
  first->SetLockOwner(owner);
  VError err;
  VRefPtr<CDBQzRecord> held = table->LoadRecord(1, true, a.Get(), err);
  ASSERT_TRUE(held);
  VRefPtr<DBQzBag> holder;
  EXPECT_EQ(table->GetLockStatus(1, b.Get(), &holder), 1);
  ASSERT_TRUE(holder);
  ASSERT_EQ(holder->CountAttributes(), 5);
  const char* const names[] = {"task_id", "user_name", "host_name", "task_name", "is_remote_context"};
  const char* const values[] = {"7", "grace", "bench-host", "Web process", ""};
  for (sLONG i = 0; i < 5; ++i) {
    EXPECT_EQ(holder->GetAttributeName(i), names[i]);
    if (i < 4) {
      EXPECT_EQ(holder->GetAttributeValue(i).ToUTF8(), values[i]);
    }
  }
  bool remote = true;
  EXPECT_TRUE(holder->GetBool("is_remote_context", remote));
  EXPECT_FALSE(remote);

  VRefPtr<DBQzBag> described = DBQzBag::New();
  described->SetString("task_name", VString("Other"));
  first->SetLockOwnerDescription(described.Get());
  VString name;
  EXPECT_TRUE(first->RetainLockOwnerDescription()->GetString("task_name", name));
  EXPECT_EQ(name.ToUTF8(), "Other");
  EXPECT_FALSE(first->RetainLockOwnerDescription()->GetString("user_name", name));
  first->SetLockOwner(owner);
  EXPECT_TRUE(first->RetainLockOwnerDescription()->GetString("task_name", name));
  EXPECT_EQ(name.ToUTF8(), "Web process");
}

// An owner's fields updated over a held description keep its other keys; over fields, they are
// the fields. A new context holds neither.
TEST_F(TwoContexts, AnOwnersFieldsUpdateTheHeldDescription) {
  EXPECT_FALSE(first->HasLockOwnerDescription());
  EXPECT_FALSE(first->RetainLockOwnerDescription());
  CDBQzContext::LockOwner owner;
  owner.taskID = 9;
  owner.taskName = VString("Web process");
  first->UpdateLockOwner(owner);
  EXPECT_TRUE(first->HasLockOwnerDescription());
  VRefPtr<DBQzBag> held = first->RetainLockOwnerDescription();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->CountAttributes(), 5);
  sLONG task = 0;
  EXPECT_TRUE(held->GetLong("task_id", task));
  EXPECT_EQ(task, 9);

  held->SetLong("userqz_id", 4);
  held->SetString("client_version", VString("17"));
  first->SetLockOwnerDescription(held.Get());
  owner.taskID = 11;
  owner.taskName = VString("Second");
  first->UpdateLockOwner(owner);
  held = first->RetainLockOwnerDescription();
  VString text;
  sLONG user = 0;
  EXPECT_EQ(held->CountAttributes(), 7);
  EXPECT_TRUE(held->GetLong("task_id", task));
  EXPECT_EQ(task, 11);
  EXPECT_TRUE(held->GetString("task_name", text));
  EXPECT_EQ(text.ToUTF8(), "Second");
  EXPECT_TRUE(held->GetLong("userqz_id", user));
  EXPECT_EQ(user, 4);
  // A copy was handed out: changing it changes nothing held.
  held->SetString("task_name", VString("Changed"));
  EXPECT_TRUE(first->RetainLockOwnerDescription()->GetString("task_name", text));
  EXPECT_EQ(text.ToUTF8(), "Second");
  first->SetLockOwnerDescription(nullptr);
  EXPECT_FALSE(first->HasLockOwnerDescription());
}

TEST_F(TwoContexts, ALockedRecordLoadsReadOnlyElsewhereAndNamesItsHolder) {
  VRefPtr<DBQzBag> owner = DBQzBag::New();
  owner->SetLong("task_id", 12);
  owner->SetString("user_name", VString("ada"));
  owner->SetString("task_name", VString("Orders entry"));
  first->SetLockOwnerDescription(owner.Get());
  VError err;
  VRefPtr<CDBQzRecord> held = table->LoadRecord(1, true, a.Get(), err);
  ASSERT_TRUE(held);
  EXPECT_FALSE(held->IsReadOnly());

  VRefPtr<CDBQzRecord> seen = table->LoadRecord(1, true, b.Get(), err);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->IsReadOnly());
  VRefPtr<DBQzBag> holder;
  EXPECT_EQ(table->GetLockStatus(1, b.Get(), &holder), 1);
  ASSERT_TRUE(holder);
  sLONG task = 0;
  VString user;
  EXPECT_TRUE(holder->GetLong("task_id", task));
  EXPECT_TRUE(holder->GetString("user_name", user));
  EXPECT_EQ(task, 12);
  EXPECT_EQ(user.ToUTF8(), "ada");
  EXPECT_EQ(table->GetLockStatus(1, a.Get()), 0);  // its own lock

  ASSERT_EQ(seen->SetFieldValue(2, Int(9)), VE_OK);
  EXPECT_EQ(seen->Save(), MakeDBError(kDBErr_RecordLocked));
  EXPECT_EQ(table->DeleteRecord(1, b.Get()), MakeDBError(kDBErr_RecordLocked));
  EXPECT_FALSE(b->CanDeleteAllRecords(*table));
  EXPECT_EQ(table->DeleteAllRecords(b.Get()), MakeDBError(kDBErr_RecordLocked));

  // Deleting a selection keeps the locked record and reports it.
  VRefPtr<CDBQzSelection> some = table->NewSelection();
  some->Assign({1, 2});
  VRefPtr<CDBQzSet> locked = table->NewSet();
  ASSERT_EQ(some->DeleteRecords(b.Get(), locked.Get()), VE_OK);
  EXPECT_EQ(locked->ToVector(), std::vector<sLONG>{1});
  EXPECT_TRUE(table->RecordExists(1, b.Get()));
  EXPECT_FALSE(table->RecordExists(2, b.Get()));

  // The lock goes with the record; inside a transaction it stays until the end.
  held = nullptr;
  EXPECT_EQ(table->GetLockStatus(1, b.Get()), 0);
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  held = table->LoadRecord(1, true, a.Get(), err);
  held = nullptr;
  EXPECT_EQ(table->GetLockStatus(1, b.Get()), 1);
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);
  EXPECT_EQ(table->GetLockStatus(1, b.Get()), 0);
  seen = table->LoadRecord(1, true, b.Get(), err);
  EXPECT_FALSE(seen->IsReadOnly());

  // A query that collects locked records reports this one to the first context.
  DBQzQueryOptions options;
  options.collectLocked = true;
  VRefPtr<CDBQzQuery> query = CDBQzQuery::New(1);
  query->AddCriterion(table->RetainField(2).Get(), DB_Lower, Int(4));
  VRefPtr<CDBQzQueryResult> result = table->ExecuteQuery(*query, a.Get(), options, err);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->lockedSet->ToVector(), std::vector<sLONG>{1});
}

TEST_F(TwoContexts, ARecordMadeInATransactionIsLockedFromTheCommitWhileItLives) {
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  VError err;
  VRefPtr<CDBQzRecord> kept = table->NewRecord(a.Get(), err);
  ASSERT_EQ(kept->SetFieldValue(1, Str("kept")), VE_OK);
  ASSERT_EQ(kept->Save(), VE_OK);
  sLONG keptNumber = kept->GetRecordNumber();
  VRefPtr<CDBQzRecord> pushed = kept->CopyForPush();
  sLONG gone = AddRecord(*table, a.Get(), {Str("gone"), Int(1)});
  // The same context works on its own new records freely.
  VRefPtr<CDBQzRecord> again = table->LoadRecord(keptNumber, true, a.Get(), err);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->IsReadOnly());
  again = nullptr;
  EXPECT_FALSE(table->RecordExists(keptNumber, b.Get()));
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);

  EXPECT_EQ(table->GetLockStatus(keptNumber, b.Get()), 1);
  VRefPtr<CDBQzRecord> seen = table->LoadRecord(keptNumber, true, b.Get(), err);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->IsReadOnly());
  EXPECT_EQ(table->GetLockStatus(gone, b.Get()), 0);
  kept = nullptr;
  EXPECT_EQ(table->GetLockStatus(keptNumber, b.Get()), 1);  // the pushed copy holds its share
  ASSERT_EQ(pushed->SetFieldValue(2, Int(5)), VE_OK);
  EXPECT_EQ(pushed->Save(), VE_OK);
  pushed = nullptr;
  EXPECT_EQ(table->GetLockStatus(keptNumber, b.Get()), 0);
  seen = table->LoadRecord(keptNumber, true, b.Get(), err);
  EXPECT_FALSE(seen->IsReadOnly());
  EXPECT_EQ(seen->GetFieldValue(2)->GetInteger(), 5);

  // A record still waiting for its lock when the data file closes lets go of the context cleanly.
  seen = nullptr;
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  VRefPtr<CDBQzRecord> orphan = table->NewRecord(a.Get(), err);
  ASSERT_EQ(orphan->SetFieldValue(1, Str("orphan")), VE_OK);
  ASSERT_EQ(orphan->Save(), VE_OK);
  ASSERT_EQ(base->CloseDataFile(), VE_OK);
  orphan = nullptr;
}

TEST_F(TwoContexts, TheDataCacheIsOneBudgetSharedByTheOpenConnections) {
  auto cacheKB = [](CDBQzBaseContext* context) -> sLONG8 {
    VError err;
    DBQzConnection* connection = context->GetConnection(err);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(connection->Get(), "PRAGMA cache_size", -1, &stmt, nullptr);
    sLONG8 kb = sqlite3_step(stmt) == SQLITE_ROW ? -sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return kb;
  };
  VRefPtr<CDBQzManager> manager = CDBQzManager::RetainManager();
  sLONG8 budget = manager->GetCacheSize();
  // More than the machine has is not granted: the answer says what was.
  const sLONG8 memory = sLONG8(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGE_SIZE);
  EXPECT_EQ(manager->SetCacheSize(memory * 4), memory);
  EXPECT_EQ(manager->GetCacheSize(), memory);
  EXPECT_EQ(manager->SetCacheSize(1024), CDBQzManager::kCacheShareFloor);
  EXPECT_EQ(manager->SetCacheSize(24 << 20), 24 << 20);
  VError err;
  ASSERT_TRUE(b->GetConnection(err));
  EXPECT_EQ(base->GetCacheShare(), 12 << 20);
  EXPECT_EQ(cacheKB(a.Get()), 12 << 10);
  EXPECT_EQ(cacheKB(b.Get()), 12 << 10);
  {
    VRefPtr<CDBQzContext> third = manager->NewContext();
    VRefPtr<CDBQzBaseContext> c = third->RetainBaseContext(base.Get());
    EXPECT_EQ(cacheKB(c.Get()), 8 << 10);
    EXPECT_EQ(cacheKB(a.Get()), 8 << 10);  // the others follow at their next use
    // A small budget still leaves each connection the floor.
    manager->SetCacheSize(3 << 20);
    EXPECT_EQ(cacheKB(b.Get()), CDBQzManager::kCacheShareFloor >> 10);
    manager->SetCacheSize(24 << 20);
  }
  EXPECT_EQ(cacheKB(a.Get()), 12 << 10);
  ASSERT_EQ(base->CloseDataFile(), VE_OK);  // every connection gives its share back
  EXPECT_EQ(base->GetCacheShare(), 24 << 20);
  manager->SetCacheSize(budget);
}

TEST_F(TwoContexts, SaveErrorsLeaveTheRecordAsItWas) {
  VError err;
  VRefPtr<CDBQzRecord> duplicate = table->NewRecord(a.Get(), err);
  ASSERT_EQ(duplicate->SetFieldValue(1, Str("c1")), VE_OK);
  EXPECT_EQ(duplicate->Save(), MakeDBError(kDBErr_DuplicateKey));
  EXPECT_TRUE(duplicate->IsNew());
  EXPECT_TRUE(duplicate->IsModified());
  ASSERT_EQ(duplicate->SetFieldValue(1, Str("c1-bis")), VE_OK);
  EXPECT_EQ(duplicate->Save(), VE_OK);
  EXPECT_EQ(duplicate->GetFieldValue(1)->GetString().ToUTF8(), "c1-bis");

  // Alpha values are cut to the field's length; values without a form in the kind are refused.
  ASSERT_EQ(duplicate->SetFieldValue(1, Str("abcdefghijklmnop")), VE_OK);
  EXPECT_EQ(duplicate->GetFieldValue(1)->GetString().ToUTF8(), "abcdefghij");
  EXPECT_EQ(duplicate->SetFieldValue(2, Str("many")), MakeDBError(kDBErr_ValueConversion));
  EXPECT_EQ(duplicate->SetFieldValue(9, Int(1)), MakeDBError(kDBErr_NoSuchField));

  VRefPtr<CDBQzRecord> stale = table->LoadRecord(3, true, a.Get(), err);
  ASSERT_EQ(table->DeleteRecord(3, a.Get()), VE_OK);
  ASSERT_EQ(stale->SetFieldValue(2, Int(1)), VE_OK);
  EXPECT_EQ(stale->Save(), MakeDBError(kDBErr_RecordDeleted));
}

TEST_F(TwoContexts, DesignLocksBelongToOneContext) {
  VRefPtr<DBQzBag> owner = DBQzBag::New();
  owner->SetString("user_name", VString("grace"));
  second->SetLockOwnerDescription(owner.Get());
  ASSERT_TRUE(b->LockTableStructure(*table));
  VRefPtr<DBQzBag> holder;
  EXPECT_FALSE(a->LockTableStructure(*table, &holder));
  VString user;
  ASSERT_TRUE(holder && holder->GetString("user_name", user));
  EXPECT_EQ(user.ToUTF8(), "grace");
  EXPECT_EQ(table->SetName(VString("Goods"), a.Get()), MakeDBError(kDBErr_StructureLocked));
  EXPECT_EQ(table->SetName(VString("Goods"), b.Get()), VE_OK);
  VRefPtr<CDBQzField> qty = table->RetainField(2);
  ASSERT_TRUE(a->LockFieldStructure(*qty));
  EXPECT_FALSE(b->LockFieldStructure(*qty));
  b->UnlockTableStructure(*table);
  EXPECT_TRUE(a->LockTableStructure(*table));
  // A context that goes away gives its design locks back.
  a = nullptr;
  first = nullptr;
  EXPECT_TRUE(b->LockFieldStructure(*qty));
  EXPECT_TRUE(b->LockTableStructure(*table));
}

TEST_F(TwoContexts, RelationsLoadAndGuardRelatedRecords) {
  VRefPtr<CDBQzTable> lines;
  ASSERT_EQ(base->CreateTable(Table("Line", {Field("item", DB_STRING, 10), Field("n", DB_LONG)}), nullptr, &lines), VE_OK);
  DBQzRelationDefinition relation;
  relation.nameNto1 = VString("line_item");
  relation.name1toN = VString("item_lines");
  relation.sourceTable = 2;
  relation.sourceField = 1;
  relation.destinationTable = 1;
  relation.destinationField = 1;
  relation.integrity = DB_IntegrityReject;
  VRefPtr<CDBQzRelation> link;
  ASSERT_EQ(base->CreateRelation(relation, nullptr, &link), VE_OK);
  sLONG l1 = AddRecord(*lines, a.Get(), {Str("C2"), Int(1)});
  sLONG l2 = AddRecord(*lines, a.Get(), {Str("c2"), Int(2)});
  AddRecord(*lines, a.Get(), {Str("c4"), Int(3)});
  VError err;
  VRefPtr<CDBQzRecord> line = lines->LoadRecord(l1, false, a.Get(), err);
  VRefPtr<CDBQzRecord> item = link->LoadOne(*line, false, a.Get(), err);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetRecordNumber(), 2);
  VRefPtr<CDBQzSelection> many = link->LoadMany(*item, a.Get(), err);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->GetRecords(), (std::vector<sLONG>{l1, l2}));
  VRefPtr<CDBQzSelection> items = link->RelateOneSelection(*lines->SelectAllRecords(a.Get(), err), a.Get(), err);
  EXPECT_EQ(items->GetRecords(), (std::vector<sLONG>{2, 4}));

  // A query on a field of the related one table follows the relation.
  VRefPtr<CDBQzQuery> query = CDBQzQuery::New(2);
  query->AddCriterion(table->RetainField(2).Get(), DB_Equal, Int(2));
  VRefPtr<CDBQzQueryResult> result = lines->ExecuteQuery(*query, a.Get(), {}, err);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->selection->GetRecords(), (std::vector<sLONG>{l1, l2}));

  EXPECT_EQ(table->DeleteRecord(2, a.Get()), MakeDBError(kDBErr_IntegrityReject));
  EXPECT_TRUE(table->RecordExists(2, a.Get()));
  EXPECT_EQ(table->DeleteRecord(5, a.Get()), VE_OK);

  EXPECT_FALSE(a->IsRelationAutomatic(*link, true));
  a->SetRelationMode(*link, true, DB_RelationAutomatic);
  EXPECT_TRUE(a->IsRelationAutomatic(*link, true));
  EXPECT_FALSE(b->IsRelationAutomatic(*link, true));
  b->SetAutomaticRelations(false, true);
  EXPECT_TRUE(b->IsRelationAutomatic(*link, false));
}

TEST_F(TwoContexts, SequenceNumbersAndAutoSequenceFields) {
  VRefPtr<CDBQzTable> tickets;
  DBQzFieldDefinition id = Field("id", DB_LONG8);
  id.autoSequence = true;
  ASSERT_EQ(base->CreateTable(Table("Ticket", {id, Field("what", DB_TEXT)}), nullptr, &tickets), VE_OK);
  EXPECT_EQ(tickets->PeekNextSequenceNumber(), 1);
  VError err;
  VRefPtr<CDBQzRecord> t1 = tickets->NewRecord(a.Get(), err);
  VRefPtr<CDBQzRecord> t2 = tickets->NewRecord(b.Get(), err);
  EXPECT_EQ(t1->GetSequenceNumber(), 1);
  EXPECT_EQ(t2->GetSequenceNumber(), 2);
  EXPECT_EQ(*t2->GetFieldValue(1), Int(2));
  EXPECT_TRUE(t1->IsNew());
  EXPECT_EQ(t1->GetRecordNumber(), CDBQzRecord::kNewRecordNumber);
  EXPECT_EQ(t1->GetStamp(), 0);
  ASSERT_EQ(t2->Save(), VE_OK);
  EXPECT_FALSE(t2->IsNew());
  EXPECT_EQ(t2->GetStamp(), 1);
  EXPECT_EQ(tickets->PeekNextSequenceNumber(), 3);
}

// New records take their numbers without the base's lock: contexts on several threads at once
// each get numbers no other got, with none left out, and a number set, skipped or read back from
// the data file after a reopen is where the counting goes on.
TEST_F(TwoContexts, SequenceNumbersTakenOnManyThreadsAreEachGivenOnceAndGoOnFromASetOrAReopen) {
  VRefPtr<CDBQzTable> tickets;
  DBQzFieldDefinition id = Field("id", DB_LONG8);
  id.autoSequence = true;
  ASSERT_EQ(base->CreateTable(Table("Ticket", {id, Field("what", DB_TEXT)}), nullptr, &tickets), VE_OK);
  constexpr int kThreads = 4, kEach = 300;
  std::vector<std::vector<sLONG8>> taken(kThreads);
  std::vector<std::thread> threads = StartTakers(*tickets, kEach, taken);
  const std::vector<sLONG8> all = JoinTakers(threads, taken);
  ASSERT_EQ(all.size(), size_t(kThreads * kEach));
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], sLONG8(i) + 1) << "a number given twice or left out";
  EXPECT_EQ(tickets->PeekNextSequenceNumber(), kThreads * kEach + 1);

  VError err;
  ASSERT_EQ(tickets->SetNextSequenceNumber(5000), VE_OK);
  EXPECT_EQ(tickets->NewRecord(a.Get(), err)->GetSequenceNumber(), 5000);
  ASSERT_EQ(tickets->SkipSequenceNumbers(10), VE_OK);
  VRefPtr<CDBQzRecord> saved = tickets->NewRecord(b.Get(), err);
  EXPECT_EQ(saved->GetSequenceNumber(), 5011);
  ASSERT_EQ(saved->Save(), VE_OK);
  EXPECT_EQ(tickets->PeekNextSequenceNumber(), 5012);

  saved = nullptr;
  // A number taken by a record never saved is not in the data file: after the reopen it is given
  // again.
  EXPECT_EQ(tickets->NewRecord(a.Get(), err)->GetSequenceNumber(), 5012);
  EXPECT_EQ(tickets->PeekNextSequenceNumber(), 5013);
  ASSERT_EQ(base->CloseDataFile(), VE_OK);
  ASSERT_EQ(base->OpenDataFile(dir.File("c.QZD"), true), VE_OK);
  EXPECT_EQ(tickets->PeekNextSequenceNumber(), 5012);
  EXPECT_EQ(tickets->NewRecord(a.Get(), err)->GetSequenceNumber(), 5012);
  // The other table counts on its own.
  EXPECT_EQ(table->NewRecord(a.Get(), err)->GetSequenceNumber(), 6);
}

// A skip on one thread while others take numbers moves the count on in one step: no number is
// given twice and the skipped ones are given to nobody.
TEST_F(TwoContexts, ASkipWhileOtherThreadsTakeNumbersGivesNoneTwice) {
  VRefPtr<CDBQzTable> tickets;
  DBQzFieldDefinition id = Field("id", DB_LONG8);
  id.autoSequence = true;
  ASSERT_EQ(base->CreateTable(Table("Ticket", {id}), nullptr, &tickets), VE_OK);
  VError err;
  ASSERT_TRUE(tickets->NewRecord(a.Get(), err));  // the table counts on its own from here
  constexpr int kThreads = 3, kEach = 400, kSkips = 200;
  std::vector<std::vector<sLONG8>> taken(kThreads);
  std::vector<std::thread> threads = StartTakers(*tickets, kEach, taken);
  for (int i = 0; i < kSkips; ++i) EXPECT_EQ(tickets->SkipSequenceNumbers(1), VE_OK);
  const std::vector<sLONG8> all = JoinTakers(threads, taken);
  ASSERT_EQ(all.size(), size_t(kThreads * kEach));
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a number given twice";
  EXPECT_EQ(tickets->PeekNextSequenceNumber(), 2 + kThreads * kEach + kSkips);
}

namespace {
VVirtualClock* gBusyClock = nullptr;
int gYields = 0;
}  // namespace

TEST_F(TwoContexts, AWriterWaitsForTheOtherThenGivesUp) {
  VVirtualClock clock;
  StClockInstaller install(&clock);
  gBusyClock = &clock;
  gYields = 0;
  CDBQzManager::SetBusyTimeout(500);
  CDBQzManager::SetYieldHook([] {
    ++gYields;
    gBusyClock->AdvanceMilliseconds(100);
  });
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  SetQuantity(1, 10);
  VError err;
  VRefPtr<CDBQzRecord> r = table->LoadRecord(2, true, b.Get(), err);
  ASSERT_EQ(r->SetFieldValue(2, Int(20)), VE_OK);
  EXPECT_EQ(r->Save(), MakeDBError(kDBErr_Busy));
  EXPECT_GE(gYields, 4);
  EXPECT_TRUE(r->IsModified());
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);
  EXPECT_EQ(r->Save(), VE_OK);  // the writer is gone
  EXPECT_EQ(Quantity(2, a.Get()), 20);
  CDBQzManager::SetYieldHook(nullptr);
  CDBQzManager::SetBusyTimeout(30000);
}

// A transaction started while another context holds the data file past the time-out is open all
// the same: what it saves once the file is free stays in it, and goes with its cancel.
TEST_F(TwoContexts, ATransactionStartedWhileTheFileStaysBusyKeepsItsSavesInside) {
  VVirtualClock clock;
  StClockInstaller install(&clock);
  gBusyClock = &clock;
  CDBQzManager::SetBusyTimeout(500);
  CDBQzManager::SetYieldHook([] { gBusyClock->AdvanceMilliseconds(100); });
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  SetQuantity(1, 10);
  EXPECT_EQ(b->StartTransaction(), VE_OK);
  EXPECT_EQ(b->GetTransactionLevel(), 1);
  VError err;
  VRefPtr<CDBQzRecord> early = table->NewRecord(b.Get(), err);
  ASSERT_TRUE(early);
  ASSERT_EQ(early->SetFieldValue(1, Str("early")), VE_OK);
  EXPECT_EQ(early->Save(), MakeDBError(kDBErr_Busy));  // the file is still a's
  ASSERT_EQ(b->StartTransaction(), VE_OK);             // nested while waiting for the lock
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);
  AddRecord(*table, b.Get(), {Str("inner"), Int(8)});
  ASSERT_EQ(b->CancelTransaction(), VE_OK);  // the inner level, and what it saved
  EXPECT_EQ(b->GetTransactionLevel(), 1);
  EXPECT_EQ(early->Save(), VE_OK);
  AddRecord(*table, b.Get(), {Str("late"), Int(9)});
  EXPECT_EQ(table->CountRecords(b.Get()), 7);
  EXPECT_EQ(table->CountRecords(a.Get()), 5);  // nothing of b's before its validation
  ASSERT_EQ(b->CancelTransaction(), VE_OK);
  EXPECT_EQ(table->CountRecords(a.Get()), 5);
  EXPECT_EQ(Quantity(1, a.Get()), 10);

  // Validated, the transaction keeps what was saved once the file was free.
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  ASSERT_EQ(b->StartTransaction(), VE_OK);
  ASSERT_EQ(a->CancelTransaction(), VE_OK);
  AddRecord(*table, b.Get(), {Str("kept"), Int(10)});
  ASSERT_EQ(b->ValidateTransaction(), VE_OK);
  EXPECT_EQ(table->CountRecords(a.Get()), 6);

  // One that never got the lock and wrote nothing validates and cancels as an empty one.
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  ASSERT_EQ(b->StartTransaction(), VE_OK);
  EXPECT_EQ(b->ValidateTransaction(), VE_OK);
  ASSERT_EQ(b->StartTransaction(), VE_OK);
  EXPECT_EQ(b->CancelTransaction(), VE_OK);
  EXPECT_EQ(b->GetTransactionLevel(), 0);
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);
  CDBQzManager::SetYieldHook(nullptr);
  CDBQzManager::SetBusyTimeout(30000);
}

// Writers waiting for the data file get it in the order they asked: none is passed over while
// the others take it again and again.
TEST_F(TwoContexts, WritersWaitingForTheFileAreServedInTheOrderTheyAsked) {
  constexpr int kWriters = 6;
  ASSERT_EQ(a->StartTransaction(), VE_OK);
  SetQuantity(1, 10);
  std::mutex orderLock;
  std::vector<int> order;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w, &orderLock, &order] {
      VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
      VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
      VError err;
      if (bc->StartTransaction() != VE_OK) return;
      {
        std::lock_guard<std::mutex> lock(orderLock);
        order.push_back(w);
      }
      VRefPtr<CDBQzRecord> r = table->NewRecord(bc.Get(), err);
      if (r && r->SetFieldValue(1, Str(("w" + std::to_string(w)).c_str())) == VE_OK) r->Save();
      bc->ValidateTransaction();
    });
    // Each asks well after the one before.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  ASSERT_EQ(a->ValidateTransaction(), VE_OK);
  for (std::thread& t : writers) t.join();
  std::vector<int> expected(kWriters);
  for (int w = 0; w < kWriters; ++w) expected[size_t(w)] = w;
  EXPECT_EQ(order, expected);
  EXPECT_EQ(table->CountRecords(a.Get()), 5 + kWriters);
}
