// The least windows of the query and order-by editors, answered as a user fills them in: the
// criterion or the sort field typed, and what does not fit the table told, the selection kept.
#include <gtest/gtest.h>

#include <string>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "commands/tests/RecordFixtures.h"
#include "data/QueryEditor.h"
#include "data/QueryEditors.h"
#include "database/VDBTableContext.h"
#include "tools/MethodSourceTokens.h"

using namespace nexa;

namespace {

const char* kDataEditorsStructure = R"(<base name="Editors" uuid="5A1E0C0DE0000000000000000000D1C6">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/></table>
</base>)";

class DataEditors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseFixedInternationalSettings(); }
  void SetUp() override {
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    ASSERT_EQ(db.Run(SavePeopleMethod({{"Ada", 36}, {"Bruno", 52}, {"Chloe", 24}})), 0) << db.ParseErrors();
  }
  void Answer(std::initializer_list<std::pair<const char*, const char*>> values, const char* hit = "bOK") {
    QzDialogAnswer answer;
    answer.hit = hit;
    for (const auto& [name, value] : values) answer.values.emplace_back(name, VString(value));
    db.Responder().Push(answer);
  }
  // The names of the selection, in its order.
  std::string Names() {
    EXPECT_EQ(db.Run(R"(vNames:=""
FIRST RECORD([Person])
While (Not(End of selection([Person])))
  vNames:=vNames+[Person]name+","
  NEXT RECORD([Person])
End while)"),
              0)
        << db.ParseErrors();
    return db.Text("vNames");
  }
  DatabaseCommandRunner db{kDataEditorsStructure};
};

TEST_F(DataEditors, TheQueryEditorRunsTheCriterionTypedIn) {
  struct Case {
    const char *field, *comparison, *value, *names;
  } cases[] = {
      {"age", ">", "30", "Ada,Bruno,"},        {"age", "<=", "36", "Ada,Chloe,"}, {"name", "=", "bruno", "Bruno,"},
      {"name", "contains", "o", "Bruno,Chloe,"}, {"age", "#", "52", "Ada,Chloe,"}, {" age ", "=", "24", "Chloe,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + c.comparison + c.value);
    Answer({{"EntField", c.field}, {"EntComparison", c.comparison}, {"EntValue", c.value}});
    ASSERT_EQ(db.Run("QUERY([Person])\rvOK:=OK"), 0) << db.ParseErrors();
    EXPECT_EQ(db.Number("vOK"), 1);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(db.Table(1)->GetQueryLines(0).CountLines(), 0);
  }
  const QzDialogRequest& asked = db.Responder().GetRequests().back();
  EXPECT_EQ(asked.form, "query_lines_editor");
  EXPECT_EQ(asked.Text("table").ToUTF8(), "Person");
  EXPECT_EQ(asked.Text("EntComparison").ToUTF8(), "=");
}

TEST_F(DataEditors, WhatDoesNotFitIsToldAndTheSelectionStays) {
  ASSERT_EQ(db.Run("ALL RECORDS([Person])"), 0);
  struct Case {
    const char *field, *comparison, *value, *alert;
  } cases[] = {
      {"height", "=", "1", "No field is named \"height\"."},
      {"age", "~", "1", "\"~\" is not a comparison."},
      {"age", "=", "old", "\"old\" is not a value of the field."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert);
    Answer({{"EntField", c.field}, {"EntComparison", c.comparison}, {"EntValue", c.value}});
    Answer({}, "bOK");  // the alert
    testing::internal::CaptureStdout();
    ASSERT_EQ(db.Run("QUERY([Person])\rvOK:=OK"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.alert) + "\n");
    EXPECT_EQ(db.Number("vOK"), 0);
    EXPECT_EQ(db.Table(1)->GetSelectionCount(), 3);
  }
  // Cancelled, and answered without the entries (nobody there), nothing is searched.
  Answer({{"EntField", "age"}, {"EntComparison", "="}, {"EntValue", "24"}}, "bCancel");
  ASSERT_EQ(db.Run("QUERY([Person])\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  ASSERT_EQ(db.Run("QUERY([Person])\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(db.Table(1)->GetSelectionCount(), 3);
}

TEST_F(DataEditors, TheOrderByEditorSortsByTheFieldTypedIn) {
  ASSERT_EQ(db.Run("ALL RECORDS([Person])"), 0);
  Answer({{"EntField", "age"}, {"EntOrder", "<"}});
  ASSERT_EQ(db.Run("ORDER BY([Person])\rvOK:=OK"), 0);
  EXPECT_EQ(db.Number("vOK"), 1);
  EXPECT_EQ(Names(), "Bruno,Ada,Chloe,");
  Answer({{"EntField", "name"}, {"EntOrder", ">"}});
  ASSERT_EQ(db.Run("ORDER BY([Person])"), 0);
  EXPECT_EQ(Names(), "Ada,Bruno,Chloe,");
  // A wrong order is told; the selection keeps its order.
  Answer({{"EntField", "age"}, {"EntOrder", "up"}});
  Answer({}, "bOK");
  testing::internal::CaptureStdout();
  ASSERT_EQ(db.Run("ORDER BY([Person])\rvOK:=OK"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"up\" is not an order: > or <.\n");
  EXPECT_EQ(db.Number("vOK"), 0);
  EXPECT_EQ(Names(), "Ada,Bruno,Chloe,");
}

TEST_F(DataEditors, TheFormChooserTakesOnlyAFormItLists) {
  const std::vector<VString> forms = {VString("Entry"), VString("List")};
  VString current("List");
  VDBQzTableProxy* proxy = db.Table(1)->GetTableProxy();
  Answer({{"EntForm", "entry"}});
  EXPECT_TRUE(ChooseTableForm(proxy, forms, current, 3, kFormChooserTableForms, 0));
  EXPECT_EQ(current.ToUTF8(), "Entry");
  EXPECT_EQ(db.Responder().GetRequests().back().Text("EntForm").ToUTF8(), "List");
  Answer({{"EntForm", "Card"}});
  Answer({}, "bOK");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ChooseTableForm(proxy, forms, current, 3, kFormChooserTableForms, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "No form is named \"Card\".\n");
  EXPECT_EQ(current.ToUTF8(), "Entry");
  EXPECT_FALSE(ChooseTableForm(proxy, forms, current, 3, 0x41424344, 0)) << "another kind of chooser";
}

}  // namespace
