#include "database/VDBBaseContext.h"

#include "app/base/taskuser.h"
#include "database/VDBTableContext_dbqz.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"

#include "database/VDBLanguageExpression.h"
#include "database/VDBTableContext_dbqz_SubTable.h"
#include "database/tests/RecordTestSupport.h"
#include "language/interpreter/VQzFormulaBuilder.h"
#include "platform/fundus/VPtrStream.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzLegacyGlobals.h"

namespace records_test {
namespace {

using StreamBytes = std::vector<uBYTE>;

StreamBytes WrittenBy(const std::function<void(VStream&)>& write, bool swap = false) {
  VPtrStream stream;
  stream.OpenWriting();
  stream.SetNeedSwap(swap);
  write(stream);
  stream.CloseWriting();
  auto* data = static_cast<const uBYTE*>(stream.GetDataPtr());
  return StreamBytes(data, data + stream.GetDataSize());
}

class BaseContextTest : public RecordFixture {};

TEST_F(BaseContextTest, TableContextsAreMadeOnceAndSubtablesThroughTheirParent) {
  VDBQzTableProxy* person = database->GetTableProxy(1);
  EXPECT_EQ(base->GetTableContext(person, false), nullptr);
  EXPECT_EQ(base->GetTableContext(nullptr, true), nullptr);
  VDBTableContext* context = base->GetTableContext(person, true);
  ASSERT_NE(dynamic_cast<VDBTableContext_dbqz_Table_local*>(context), nullptr);
  EXPECT_EQ(base->GetTableContext(person, true), context);
  EXPECT_EQ(base->GetTableContextByNumber(1, false), context);
  EXPECT_EQ(base->GetHighestTableNumber(), 1);

  auto other = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
  VDBQzTableProxy* lines = person->GetSlot(kLines)->subtable;
  auto* sub = dynamic_cast<VDBTableContext_dbqz_SubTable*>(other->GetTableContext(lines, true));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetParent(), other->GetTableContext(person, false));  // the parent came first
  EXPECT_EQ(sub->GetTableNumber(), 1);  // a subtable context goes by its parent's table
  EXPECT_EQ(other->GetTableContext(lines, false), sub);
}

TEST_F(BaseContextTest, ReadOnlyTableBitsOnTheWire) {
  // No read-only table, highest table 4: one byte of 0 after its length.
  Table(4);
  EXPECT_EQ(WrittenBy([&](VStream& s) { base->WriteReadOnlyTables(s); }), (StreamBytes{1, 0, 0, 0, 0}));
  Table(1)->SetReadOnly(true);
  Table(4)->SetReadOnly(true);
  Table(2);
  EXPECT_EQ(WrittenBy([&](VStream& s) { base->WriteReadOnlyTables(s); }), (StreamBytes{1, 0, 0, 0, 0x09}));
  EXPECT_EQ(WrittenBy([&](VStream& s) { base->WriteReadOnlyTables(s); }, true), (StreamBytes{0, 0, 0, 1, 0x09}));

  // Written once after a change, then an empty length.
  bool written = false;
  EXPECT_EQ(WrittenBy([&](VStream& s) { base->WriteReadOnlyTablesIfChanged(s, &written); }),
            (StreamBytes{1, 0, 0, 0, 0x09}));
  EXPECT_TRUE(written);
  EXPECT_EQ(WrittenBy([&](VStream& s) { base->WriteReadOnlyTablesIfChanged(s, &written); }), (StreamBytes{0, 0, 0, 0}));
  EXPECT_FALSE(written);
}

TEST_F(BaseContextTest, ReadingTheBitsOfAPeer) {
  auto read = [&](const StreamBytes& bytes) {
    VConstPtrStream stream(bytes.data(), bytes.size());
    stream.OpenReading();
    VError err = base->ReadReadOnlyTables(stream);
    stream.CloseReading();
    return err;
  };
  ASSERT_EQ(read(StreamBytes{2, 0, 0, 0, 0x01, 0x02}), VE_OK);
  struct Case {
    sLONG table;
    bool marked;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{10, true}, Case{17, false}})
    EXPECT_EQ(base->IsTableMarkedReadOnly(c.table), c.marked) << c.table;
  EXPECT_EQ(read(StreamBytes{0, 0, 0, 0}), VE_OK);  // an empty length keeps what was read
  EXPECT_TRUE(base->IsTableMarkedReadOnly(10));
  // Lengths a peer cannot mean are refused before anything is read.
  for (const StreamBytes& bad :
       {StreamBytes{0xFF, 0xFF, 0xFF, 0xFF}, StreamBytes{0, 0, 0, 0x40, 1}, StreamBytes{3, 0, 0, 0, 1}}) {
    EXPECT_NE(read(bad), VE_OK);
    EXPECT_TRUE(base->IsTableMarkedReadOnly(1));
  }
}

TEST_F(BaseContextTest, RelationStatesAndTheReadOnlySwitches) {
  std::vector<uBYTE> states;
  Table(2)->SetReadOnly(true);
  Table(4)->HoldRecord();
  ASSERT_EQ(base->GetRelationStates(states), VE_OK);
  EXPECT_EQ(states, (std::vector<uBYTE>{1, 0, 1, 255}));
  Table(4)->ReleaseRecordHold();
  base->SetAllTablesReadOnlySwitch(true);
  EXPECT_TRUE(Table(1)->IsReadOnly());
  ASSERT_EQ(base->GetRelationStates(states), VE_OK);
  EXPECT_TRUE(states.empty());
  base->ResetProcessState();
  EXPECT_FALSE(base->AreAllTablesReadOnly());

  auto other = NewBaseContextForProcess(database.Get(), nullptr, nullptr);
  other->SetAllTablesReadOnly(false);
  EXPECT_EQ(other->GetTableContextByNumber(1, false), nullptr);  // no context made
  other->SetAllTablesReadOnly(true);
  for (sLONG t = 1; t <= 4; ++t) EXPECT_TRUE(other->GetTableContextByNumber(t, false)->IsReadOnly()) << t;
}

TEST_F(BaseContextTest, ResettingTheProcessStateEmptiesEveryContext) {
  AddPeople(2);
  VDBTableContext* person = Table(1);
  person->SelectAllRecords(0);
  base->SetAutomaticRelations(true, true);
  base->SetQueryByFormulaJoinsMode(1);
  EXPECT_FALSE(base->UsesJoinsForQueryByFormula());
  base->ResetProcessState();
  EXPECT_FALSE(person->HasCurrentRecord());
  EXPECT_EQ(person->GetCurrentSelection(), nullptr);
  EXPECT_FALSE(base->IsAutomaticManyToOne());
  EXPECT_FALSE(base->IsAutomaticOneToMany());
  EXPECT_TRUE(base->UsesJoinsForQueryByFormula());  // the database setting's default
}

// Trigger hooks: the trigger sees its record as the current one; it may answer, or move the
// record of its own table.
struct TriggerProbe {
  static inline int runs = 0;
  static inline sLONG seenRecord = 0;
  static inline sLONG seenEvent = 0;
  static inline bool moveRecord = false;
  static inline VDBBaseContext* base = nullptr;
};

sWORD ProbeTrigger(VQzDatabase*, VDBLanguageContext*, VDBQzTableProxy* proxy, sLONG, sLONG, ValueCell* result) {
  ++TriggerProbe::runs;
  VDBTableContext* context = TriggerProbe::base->GetTableContext(proxy, false);
  TriggerProbe::seenRecord = context->GetLoadedRecordNumber();
  VDBBaseContext::TriggerEntry entry{};
  if (TriggerProbe::base->GetTriggerEntry(1, entry)) TriggerProbe::seenEvent = entry.event;
  if (TriggerProbe::moveRecord) {
    context->UnloadRecord(false);
    return 0;
  }
  result->type = VT_LONGINT;
  result->u.longint = 5;
  return 0;
}

TEST_F(BaseContextTest, TriggersRunOnTheirRecordAndGiveItBack) {
  std::vector<sLONG> people = AddPeople(2);
  TriggerProbe::base = base.Get();
  GetDBTriggerServices().isTriggerActive = [](VQzDatabase*, VDBQzTableProxy*, sLONG) { return true; };
  GetDBTriggerServices().runTrigger = ProbeTrigger;
  VDBTableContext* person = Table(1);
  ASSERT_TRUE(person->GotoRecordNumber(people[1], kLoad_ReadOnly));
  nexa::VRefPtr<VDBRecord> other(person->GetCurrentRecord());
  person->GotoRecordNumber(people[0], 0);
  VDBRecord* current = person->GetCurrentRecord();

  VDBBaseContext::TriggerEntry entry{};
  EXPECT_FALSE(base->GetTriggerEntry(0, entry));
  EXPECT_FALSE(base->GetTriggerEntry(1, entry));
  EXPECT_EQ(base->RunTrigger(language, other.Get(), 2), 5);
  EXPECT_EQ(TriggerProbe::seenRecord, people[1]);
  EXPECT_EQ(TriggerProbe::seenEvent, 2);
  EXPECT_EQ(person->GetCurrentRecord(), current);
  EXPECT_EQ(base->GetCurrentTriggerEvent(), 0);

  base->SuspendTriggers(true);
  EXPECT_EQ(base->RunTrigger(language, other.Get(), 2), 0);
  EXPECT_EQ(TriggerProbe::runs, 1);
  base->SuspendTriggers(false);

  TriggerProbe::moveRecord = true;
  {
    nexa::StErrorContextInstaller silent(false, true);
    EXPECT_EQ(base->RunTrigger(language, other.Get(), 1), 0);
    EXPECT_EQ(silent.GetLastError(), MakeQzError(-9938));
  }
  SetPendingLanguageErrorCode(0);
  TriggerProbe::moveRecord = false;
  EXPECT_EQ(person->GetCurrentRecord(), current);
}


// A table that cannot set its current record aside (a client whose server is gone): neither a
// trigger nor a formula runs on another record in its place, and the current one stays.
TEST_F(BaseContextTest, NothingRunsOnAnotherRecordWhenTheCurrentOneCannotBeSetAside) {
  engine->SetRemote(true);  // no link to a server: every request of the table fails
  TriggerProbe::base = base.Get();
  TriggerProbe::runs = 0;
  GetDBTriggerServices().isTriggerActive = [](VQzDatabase*, VDBQzTableProxy*, sLONG) { return true; };
  GetDBTriggerServices().runTrigger = ProbeTrigger;
  auto* person = dynamic_cast<VDBTableContext_dbqz_Table_remote*>(Table(1));
  ASSERT_NE(person, nullptr);
  VRefPtr<CDBQzTable> table = engine->RetainTable(1);
  auto entered = CDBQzRecord::NewRemote(table.Get(), base->GetEngineContext(), CDBQzRecord::kNewRecordNumber, false);
  ASSERT_EQ(entered->SetFieldValue(kName, Str("Entered")), VE_OK);
  person->SetCurrentRecord(1, entered.Get());
  VDBRecord* current = person->GetCurrentRecord();
  auto stored = CDBQzRecord::NewRemote(table.Get(), base->GetEngineContext(), 4, true);
  auto other = VRefPtr<VDBRecord>::Adopt(new VDBRecord_dbqz(person, stored.Get()));

  EXPECT_EQ(base->RunTrigger(language, other.Get(), 2), kErrRecordNotSetAside);
  EXPECT_EQ(TriggerProbe::runs, 0);
  EXPECT_EQ(base->GetTriggerDepth(), 0);
  EXPECT_EQ(person->GetCurrentRecord(), current);

  VQzFormulaBuilder builder;
  ASSERT_TRUE(builder.AppendFieldReference(1, kName));
  auto formula = VRefPtr<VDBLanguageExpression>::Adopt(new VDBLanguageExpression(language, builder.NewTokenHandle(), 0, nullptr));
  VError err = VE_OK;
  formula->EvaluateToValue(base->GetEngineContext(), stored.Get(), err);
  EXPECT_EQ(err, MakeVError(0x515A5254, kErrRecordNotSetAside));
  EXPECT_EQ(person->GetCurrentRecord(), current);
  EXPECT_EQ(person->GetCurrentEngineRecord(), entered.Get());
  person->SetCurrentRecord(0, nullptr);
  nexa::VTask::GetCurrent()->FlushErrors();
}

// A new process's context is described by the process; described again, a client's own keys
// stay and the process's fields are written over the rest; kept, nothing changes.
TEST_F(BaseContextTest, AProcessDescribesItsContextsLockOwner) {
  taskuser record(false, VString("Orders entry"), -1, 0);
  auto other = NewBaseContextForProcess(database.Get(), &record, nullptr);
  nexa::CDBQzContext* engine = other->GetEngineContext()->GetContext();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engine->HasLockOwnerDescription());
  VRefPtr<nexa::DBQzBag> description = engine->RetainLockOwnerDescription();
  sLONG task = -1;
  VString name;
  EXPECT_TRUE(description->GetLong("task_id", task));
  EXPECT_EQ(task, record.GetProcessNumber());
  EXPECT_TRUE(description->GetString("task_name", name));
  EXPECT_EQ(name.ToUTF8(), "Orders entry");

  description->SetLong("userqz_id", 3);
  description->SetString("task_name", VString("Before"));
  engine->SetLockOwnerDescription(description.Get());
  DescribeContextLockOwner(engine, &record, true);
  EXPECT_TRUE(engine->RetainLockOwnerDescription()->GetString("task_name", name));
  EXPECT_EQ(name.ToUTF8(), "Before");
  DescribeContextLockOwner(engine, &record, false);
  description = engine->RetainLockOwnerDescription();
  sLONG user = 0;
  EXPECT_TRUE(description->GetString("task_name", name));
  EXPECT_EQ(name.ToUTF8(), "Orders entry");
  EXPECT_TRUE(description->GetLong("userqz_id", user));
  EXPECT_EQ(user, 3);
  EXPECT_EQ(description->CountAttributes(), 6);
}

}  // namespace
}  // namespace records_test
