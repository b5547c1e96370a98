// Relation modes of a process and the related records loaded into the other table contexts.
#include <gtest/gtest.h>

#include "database/TableProxyHelpers.h"
#include "database/VQuerySettings.h"
#include "database/tests/RecordTestSupport.h"

namespace records_test {
namespace {

class RelationsTest : public RecordFixture {
 protected:
  // Teams 1 and 2; people on team 1 and 2.
  void AddTeamsAndPeople() {
    VRefPtr<CDBQzTable> team = engine->RetainTable(4), person = engine->RetainTable(1);
    for (int id : {1, 2}) teams.push_back(storex_test::AddRecord(*team, base->GetEngineContext(), {Int(id), Str("t")}));
    for (int i = 0; i < 4; ++i) {
      people.push_back(storex_test::AddRecord(
          *person, base->GetEngineContext(),
          {Str("p"), Int(i), DBQzValue::FromReal(0), DBQzValue(), Int(100 + i), DBQzValue(), DBQzValue(), DBQzValue(),
           DBQzValue(), DBQzValue(), Int(1 + i % 2)}));
    }
  }
  std::vector<sLONG> teams, people;
};

TEST_F(RelationsTest, LanguageModesReadBackAsWritten) {
  VDBTableContext* person = Table(1);
  struct Case {
    sLONG written, read;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{2, 2}, Case{0, 2}}) {
    EXPECT_TRUE(person->SetFieldRelationModes(kTeam, c.written, c.written));
    EXPECT_EQ(person->GetManyToOneMode(kTeam), c.read) << c.written;
    EXPECT_EQ(person->GetOneToManyMode(kTeam), c.read) << c.written;
  }
  EXPECT_EQ(person->GetManyToOneMode(kName), 0) << "no relation";
}

TEST_F(RelationsTest, TableModesAndTheProcessSwitch) {
  VDBTableContext* person = Table(1);
  VDBTableContext* team = Table(4);
  person->SetFieldRelationModes(kTeam, 2, 2);
  team->SetTableRelationModes(0, 3);  // the relations ending at Team become automatic one-to-many
  EXPECT_EQ(person->GetManyToOneMode(kTeam), 2);
  EXPECT_EQ(person->GetOneToManyMode(kTeam), 3);
  EXPECT_FALSE(person->IsManyToOneAutomatic(kTeam));
  base->SetAutomaticRelations(true, false);
  EXPECT_TRUE(person->IsManyToOneAutomatic(kTeam)) << "the process-wide switch wins over manual";
}

TEST_F(RelationsTest, LoadingARecordLoadsItsAutomaticRelatedOnesUnlessHeld) {
  AddTeamsAndPeople();
  Table(1)->SetFieldRelationModes(kTeam, 3, 0);
  ASSERT_TRUE(Table(1)->GotoRecordNumber(people[1], kLoad_ManyToOne));
  EXPECT_EQ(Table(4)->GetLoadedRecordNumber(), teams[1]);

  Table(4)->HoldRecord();
  ASSERT_TRUE(Table(1)->GotoRecordNumber(people[0], kLoad_ManyToOne));
  EXPECT_EQ(Table(4)->GetLoadedRecordNumber(), teams[1]) << "a held context keeps its record";
  Table(4)->ReleaseRecordHold();

  Table(1)->SetFieldRelationModes(kTeam, 2, 0);
  ASSERT_TRUE(Table(1)->GotoRecordNumber(people[0], kLoad_ManyToOne));
  EXPECT_EQ(Table(4)->GetLoadedRecordNumber(), teams[1]) << "manual: nothing loaded";
  Table(1)->RelateOneByField(kTeam, 0);
  EXPECT_EQ(Table(4)->GetLoadedRecordNumber(), teams[0]);
}

TEST_F(RelationsTest, RelatingManyAndRelatingSelections) {
  AddTeamsAndPeople();
  ASSERT_TRUE(Table(4)->GotoRecordNumber(teams[0], 0));
  Table(4)->RelateManyAll();
  EXPECT_EQ(Table(1)->GetCurrentSelection()->GetRecords(), (std::vector<sLONG>{people[0], people[2]}));

  Table(1)->SelectAllRecords(0);
  Table(1)->ReduceSelection(1);  // people[0], on team 1
  VQuerySettings settings;
  ASSERT_TRUE(Table(4)->RelateOneSelection(language, 1, &settings));
  EXPECT_EQ(Table(4)->GetCurrentSelection()->GetRecords(), std::vector<sLONG>{teams[0]});
  Table(4)->SelectAllRecords(0);
  ASSERT_TRUE(Table(1)->RelateManySelection(language, kTeam, GetTableProxy(4), &settings));
  EXPECT_EQ(Table(1)->GetCurrentSelection()->Count(), 4);
}

TEST_F(RelationsTest, AOneRecordIsLookedUpFromTheTypedValue) {
  AddTeamsAndPeople();
  VDBTableContext_dbqz_Table* person = Table(1);
  ASSERT_TRUE(person->GotoRecordNumber(people[0], 0));
  struct Case {
    sLONG typed;
    bool found;
  };
  for (const Case& c : {Case{7, false}, Case{2, true}}) {
    person->GetCurrentEngineRecord()->SetFieldValue(kTeam, Int(c.typed));
    EXPECT_EQ(person->RelateOneByValue(false, kTeam, 0, 0, false, nullptr), c.found) << c.typed;
    EXPECT_EQ(person->GetCurrentEngineRecord()->GetFieldValue(kTeam)->GetInteger(), c.typed) << c.typed;
    EXPECT_EQ(Table(4)->GetLoadedRecordNumber(), c.found ? teams[1] : -1) << c.typed;
  }
}

}  // namespace
}  // namespace records_test
