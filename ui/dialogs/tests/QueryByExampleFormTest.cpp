// Query by example on the table's input form: what is typed into its fields, led by a comparison
// sign or not, becomes query lines; a criterion that does not convert stops with the earlier
// lines kept; a cancel adds nothing.
#include <gtest/gtest.h>

#include <string>

#include "database/VDBTableContext.h"
#include "database/VQueryLines.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/QueryByExampleForm.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kQueryByExampleStructure = R"(<base name="Examples" uuid="5A1E0C0DE0000000000000000000D1C8">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/>
    <field name="member" type="1"/></table>
  <table name="City"><field name="name" type="10" limiting_length="40"/></table>
</base>)";

// The age first: the focus starts there. The city's name is no criterion of a person.
const char* kPersonEntry = R"({"name": "Entry", "pages": [{"objects": [
  {"class": "field", "name": "fAge", "rect": [10, 10, 30, 200], "field": "age"},
  {"class": "field", "name": "fName", "rect": [40, 10, 60, 200], "field": "name"},
  {"class": "field", "name": "fCity", "rect": [70, 10, 90, 200], "field": "[City]name"},
  {"class": "field", "name": "fMember", "rect": [100, 10, 120, 200], "field": "member"}]}]})";

class QueryByExampleForm : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kQueryByExampleStructure, {{"tables/Person/forms/Entry.json", kPersonEntry}});
    ASSERT_EQ(db->Run("Set input form([Person];\"Entry\")"), 0) << db->ParseErrors();
  }
  void TearDown() override { CloseDialogSession(); }
  // The user types each text in turn into the fields, Tab between them, and ends with the key.
  void Type(std::initializer_list<const char*> texts, uint16_t end = kKeyEnter) {
    for (const char* text : texts) {
      if (*text) actions.push_back([this, text] { server.InjectText(text); });
      actions.push_back([this] { server.InjectKey(kKeyTab, 0); });
    }
    actions.push_back([this, end] { server.InjectKey(end, 0); });
  }
  struct Line {
    sWORD field;
    sLONG comparison, conjunction;
    std::string value;
  };
  std::vector<Line> Lines(const VQueryLines& lines) {
    std::vector<Line> out;
    for (sLONG i = 1; i <= lines.CountLines(); ++i) {
      VDBQzTableProxy* table = nullptr;
      Line line{};
      DBQzValue value;
      EXPECT_TRUE(lines.GetLine(i, &table, &line.field, &line.comparison, &line.conjunction, &value));
      line.value = value.GetText().ToUTF8();
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(QueryByExampleForm, TheCriteriaTypedBecomeLinesWithTheirComparisons) {
  // The record the user was on is put aside for the query and comes back untouched.
  ASSERT_EQ(db->Run("CREATE RECORD([Person])\r[Person]name:=\"Bruno\"\r[Person]age:=52\rSAVE RECORD([Person])"), 0)
      << db->ParseErrors();
  Type({">=10", "=Ada"});
  VQueryLines lines;
  ASSERT_TRUE(RunQueryByExample(db->LanguageContext(), 1, lines));
  const std::vector<Line> got = Lines(lines);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].field, 2);
  EXPECT_EQ(got[0].comparison, 4);
  EXPECT_EQ(got[0].conjunction, 0);
  EXPECT_EQ(got[0].value, "10");
  EXPECT_EQ(got[1].field, 1);
  EXPECT_EQ(got[1].comparison, 1);
  EXPECT_EQ(got[1].conjunction, 1);
  EXPECT_EQ(got[1].value, "Ada");
  ASSERT_EQ(db->Run("vName:=[Person]name\rvAge:=[Person]age"), 0);
  EXPECT_EQ(db->Text("vName"), "Bruno");
  EXPECT_EQ(db->Number("vAge"), 52);
}

TEST_F(QueryByExampleForm, NothingTypedAddsNoLineAndACancelAddsNothing) {
  Type({});
  VQueryLines lines;
  EXPECT_TRUE(RunQueryByExample(db->LanguageContext(), 1, lines));
  EXPECT_EQ(lines.CountLines(), 0);
  Type({"<5"}, kKeyEscape);
  EXPECT_FALSE(RunQueryByExample(db->LanguageContext(), 1, lines));
  EXPECT_EQ(lines.CountLines(), 0);
}

TEST_F(QueryByExampleForm, ACriterionThatDoesNotConvertStopsAndKeepsTheEarlierLines) {
  VQueryLines lines;
  lines.AddLine(db->Table(1)->GetTableProxy(), 1, 1, 0, DBQzValue::String(VString("Bruno")));
  Type({"1.2.3"});
  EXPECT_FALSE(RunQueryByExample(db->LanguageContext(), 1, lines));
  ASSERT_EQ(lines.CountLines(), 1);
  EXPECT_EQ(Lines(lines)[0].value, "Bruno");
}

}  // namespace
