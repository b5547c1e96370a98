#pragma once
// A data file behind a host database object and a process's base context, for the record-access
// tests. Tables: 1 Person (name alpha 20, age long, score real, data BLOB, code long8 unique,
// lines subtable -> 2, born date, flag boolean, notes text, small word, team long), 2 Line (qty
// long, price real, owner subtable key), 3 Empty (label alpha), 4 Team (id long, title alpha);
// Person.team relates to Team.id.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "database/VDBBaseContext.h"
#include "app/base/taskuser.h"
#include "database/VDBTriggerServices.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext_dbqz.h"
#include "database/VNamedSet.h"
#include "database/VQzDatabase.h"
#include "database/tests/HostedDatabase.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace records_test {

using namespace nexa;
using storex_test::Field;
using storex_test::Int;
using storex_test::Str;

enum PersonField : sLONG { kName = 1, kAge, kScore, kData, kCode, kLines, kBorn, kFlag, kNotes, kSmall, kTeam };
enum TeamField : sLONG { kTeamId = 1, kTitle };
enum LineField : sLONG { kQty = 1, kPrice, kOwner };

// A cell that owns nothing until a test fills it; cleared when the test ends.
struct Cell {
  ValueCell c{};
  Cell() { c.type = VT_UNDEFINED; }
  ~Cell() { ClearValueCell(&c); }
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;
  ValueCell* get() { return &c; }
};

class RecordFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    DBQzFieldDefinition lines = Field("lines", DB_SUBTABLE);
    lines.subtableTable = 2;
    DBQzFieldDefinition code = Field("code", DB_LONG8);
    code.unique = true;
    ASSERT_EQ(engine->CreateTable(storex_test::Table("Person", {Field("name", DB_STRING, 20), Field("age", DB_LONG),
                                                                Field("score", DB_REAL), Field("data", DB_BLOB), code,
                                                                lines, Field("born", DB_TIME),
                                                                Field("flag", DB_BOOLEAN), Field("notes", DB_TEXT),
                                                                Field("small", DB_WORD), Field("team", DB_LONG)}),
                                  nullptr),
              VE_OK);
    ASSERT_EQ(engine->CreateTable(storex_test::Table("Line", {Field("qty", DB_LONG), Field("price", DB_REAL),
                                                              Field("owner", DB_SUBTABLE_KEY)}),
                                  nullptr),
              VE_OK);
    ASSERT_EQ(engine->CreateTable(storex_test::Table("Empty", {Field("label", DB_STRING)}), nullptr), VE_OK);
    ASSERT_EQ(engine->CreateTable(storex_test::Table("Team", {Field("id", DB_LONG), Field("title", DB_STRING, 20)}),
                                  nullptr),
              VE_OK);
    DBQzRelationDefinition relation;
    relation.sourceTable = 1;
    relation.sourceField = kTeam;
    relation.destinationTable = 4;
    relation.destinationField = kTeamId;
    ASSERT_EQ(engine->CreateRelation(relation, nullptr), VE_OK);
    ASSERT_EQ(engine->CreateDataFile(dir.File("d.QZD")), VE_OK);
    OpenDatabase();
  }

  void TearDown() override {
    CloseDatabase();
    GetDBTriggerServices() = VDBTriggerServices();
    nexa::VTask::GetCurrent()->FlushErrors();
    if (engine) engine->Close();
  }

  // The database with its language runtime, and a process record whose language state (a main
  // language context over a base context) the tests use as the current process's.
  void OpenDatabase() {
    ASSERT_NO_FATAL_FAILURE(hosted_database::OpenHostedDatabase(engine.Get(), parameters, database, process));
    base = VRefPtr<VDBBaseContext_dbqz>(dynamic_cast<VDBBaseContext_dbqz*>(process->GetBaseContext()));
    language = process->GetLanguageContext();
    ASSERT_TRUE(base && language);
  }

  void CloseDatabase() {
    base = nullptr;
    language = nullptr;
    hosted_database::CloseHostedDatabase(database, process);
  }

  VDBTableContext_dbqz_Table* Table(sLONG number, VDBBaseContext* in = nullptr) {
    return dynamic_cast<VDBTableContext_dbqz_Table*>((in ? in : base.Get())->GetTableContextByNumber(number, true));
  }

  // Saves people through the engine (name, age, code); answers their record numbers.
  std::vector<sLONG> AddPeople(int count) {
    std::vector<sLONG> numbers;
    VRefPtr<CDBQzTable> table = engine->RetainTable(1);
    for (int i = 0; i < count; ++i) {
      std::string name = "p" + std::to_string(i);
      numbers.push_back(storex_test::AddRecord(*table, base->GetEngineContext(),
                                               {Str(name.c_str()), Int(20 + i), DBQzValue::FromReal(i), DBQzValue(),
                                                Int(100 + i)}));
    }
    return numbers;
  }

  static std::vector<VError> TaskErrors() {
    std::vector<VError> errors;
    if (VErrorContext* context = nexa::VTask::GetCurrent()->GetErrorContext(false))
      for (sLONG i = 0; i < context->GetErrorCount(); ++i) errors.push_back(context->GetErrorAt(i)->GetError());
    return errors;
  }

  storex_test::TempDir dir;
  VRefPtr<CDBQzBase> engine = storex_test::CreateBase(dir.File("s.QZB"));
  VRefPtr<VDatabaseStartupParameters> parameters;
  VRefPtr<VQzDatabase_application_impl> database;
  std::unique_ptr<taskuser> process;
  VRefPtr<VDBBaseContext_dbqz> base;
  VDBLanguageContext* language = nullptr;
};

}  // namespace records_test
