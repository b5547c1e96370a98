// The query editor on the program's form "Query": the query typed comes back as a formula that
// the search runs, the destination chosen maps to the search mode and back one to one, a query
// that does not read runs nothing, and the form's check routine tells why a query does not read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "database/NativeMethodRegistry.h"
#include "database/VDBTableContext.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "ui/dialogs/QueryEditorDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kQueryEditorStructure = R"(<base name="Queries" uuid="5A1E0C0DE0000000000000000000D1C7">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/></table>
</base>)";

class QueryEditorDialog : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kQueryEditorStructure);
    present = false;
    ASSERT_EQ(db->Run(R"(CREATE RECORD([Person])
[Person]name:="Ada"
[Person]age:=36
SAVE RECORD([Person])
CREATE RECORD([Person])
[Person]name:="Bruno"
[Person]age:=52
SAVE RECORD([Person]))"),
              0)
        << db->ParseErrors();
  }
  void TearDown() override { CloseDialogSession(); }
  void Answer(const char* query, const char* destination, const char* hit = "bOK") {
    QzDialogAnswer answer;
    answer.hit = hit;
    answer.values = {{"C_QueryString", VString(query)}, {"C_QueryDestination", VString(destination)}};
    db->Responder().Push(answer);
  }
  VDBQzTableProxy* Person() { return db->Table(1)->GetTableProxy(); }
};

TEST_F(QueryEditorDialog, TheQueryTypedComesBackAsAFormulaThatTheSearchRuns) {
  Answer("[Person]age>40", "1");
  VQueryLines lines;
  VQuerySettings settings;
  ASSERT_TRUE(RunQueryEditor(Person(), lines, settings, 0, 0));
  ASSERT_EQ(db->Responder().GetRequests().size(), 1u);
  EXPECT_EQ(db->Responder().GetRequests()[0].form, "Query");
  ASSERT_NE(lines.GetFormula(), nullptr);
  EXPECT_EQ(lines.CountLines(), 0);
  ASSERT_TRUE(db->Table(1)->QueryByFormula(db->LanguageContext(), &lines, &settings));
  EXPECT_EQ(db->Table(1)->GetSelectionCount(), 1) << "Bruno alone is over 40";

  // The query command without criteria asks the same form.
  Answer("[Person]age<40", "1");
  ASSERT_EQ(db->Run("QUERY([Person])\rvOK:=OK\rvName:=[Person]name"), 0) << db->ParseErrors();
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Table(1)->GetSelectionCount(), 1);
  EXPECT_EQ(db->Text("vName"), "Ada");

  // So does the query by formula without a formula.
  Answer("[Person]name=\"Bruno\"", "1");
  ASSERT_EQ(db->Run("ALL RECORDS([Person])\rQUERY BY FORMULA([Person])\rvOK:=OK\rvName:=[Person]name"), 0)
      << db->ParseErrors();
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Table(1)->GetSelectionCount(), 1);
  EXPECT_EQ(db->Text("vName"), "Bruno");
  EXPECT_EQ(db->Responder().GetRequests().back().form, "Query");
}

TEST_F(QueryEditorDialog, TheDestinationMapsToTheSearchModeAndBackOneToOne) {
  for (uBYTE mode = kSearchIn_Table; mode <= kSearchIn_TableAddedToSelection; ++mode) {
    const sLONG choice = QueryDestinationChoice(mode);
    EXPECT_EQ(choice, mode + 1);
    uBYTE back = 99;
    ASSERT_TRUE(SearchInOfQueryDestination(choice, back));
    EXPECT_EQ(back, mode) << "a choice the user keeps gives the mode it was shown for";
    // Through the form: the choice kept is read back as the same mode.
    Answer("[Person]age>0", std::to_string(choice).c_str());
    VQueryLines lines;
    VQuerySettings settings;
    settings.SetSearchIn(mode);
    ASSERT_TRUE(RunQueryEditor(Person(), lines, settings, 0, 0));
    EXPECT_EQ(settings.GetSearchIn(), mode);
    EXPECT_EQ(settings.GetChangeCount(), 1);
  }
  uBYTE untouched = 7;
  for (sLONG none : {0, 5, -1}) EXPECT_FALSE(SearchInOfQueryDestination(none, untouched)) << none;
  EXPECT_EQ(untouched, 7);
}

TEST_F(QueryEditorDialog, AQueryThatDoesNotReadOrACancelLeavesTheLinesAndTheSettings) {
  const struct {
    const char* query;
    const char* hit;
  } cases[] = {{"[Person]age>", "bOK"}, {"", "bOK"}, {"[Person]age>40", "bCancel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " " + c.hit);
    Answer(c.query, "2", c.hit);
    VQueryLines lines;
    lines.AddLine(Person(), 2, 1, 0, DBQzValue::Integer(36));
    VQuerySettings settings;
    EXPECT_FALSE(RunQueryEditor(Person(), lines, settings, 0, 0));
    EXPECT_EQ(lines.CountLines(), 1);
    EXPECT_EQ(lines.GetFormula(), nullptr);
    EXPECT_EQ(settings.GetSearchIn(), kSearchIn_Table);
    EXPECT_EQ(settings.GetChangeCount(), 0);
  }
}

TEST_F(QueryEditorDialog, TheCheckRoutineIsEmptyForAQueryThatReadsAndTellsWhyOtherwise) {
  InstallNativeMethodFinder();
  StNativeMethodRegistration offered(db->Database(), {{"C_CHECK_SYNTAX", &CheckQuerySyntaxNativeMethod}});
  ASSERT_EQ(db->Run("vGood:=C_CHECK_SYNTAX(\"[Person]age>40\")\rvBad:=C_CHECK_SYNTAX(\"[Person]age>\")\r"
                    "vEmpty:=C_CHECK_SYNTAX(\"\")"),
            0)
      << db->ParseErrors();
  EXPECT_EQ(db->Text("vGood"), "");
  EXPECT_NE(db->Text("vBad"), "");
  EXPECT_NE(db->Text("vEmpty"), "");
}

// Query dialogs of two processes open during each other's modal loops: each one's check reads
// its own table, whichever closes first.
TEST_F(QueryEditorDialog, EachOpenQueryDialogChecksAgainstItsOwnTable) {
  InstallNativeMethodFinder();
  StNativeMethodRegistration offered(db->Database(), {{"C_CHECK_SYNTAX", &CheckQuerySyntaxNativeMethod}});
  // The other process's context is only a key here: its dialog's state is never run in.
  int otherProcess = 0;
  auto* other = reinterpret_cast<VDBLanguageContext*>(&otherProcess);
  auto check = [&](const char* query) {
    EXPECT_EQ(db->Run(std::string("vMessage:=C_CHECK_SYNTAX(\"") + query + "\")"), 0) << db->ParseErrors();
    return db->Text("vMessage");
  };
  auto a = std::make_unique<StQueryFormState>(db->LanguageContext(), 1, false);
  {
    const StQueryFormState b(other, 2, false);
    EXPECT_EQ(StQueryFormState::Find(other), &b);
    EXPECT_EQ(StQueryFormState::Find(db->LanguageContext()), a.get());
    EXPECT_EQ(StQueryFormState::Find(db->LanguageContext())->Table(), 1) << "A checks with its own table";
    EXPECT_EQ(check("[Person]age>40"), "");
    EXPECT_NE(check("[Person]age>"), "");
    a.reset();
    EXPECT_EQ(StQueryFormState::Find(other), &b) << "closing A leaves B's state";
    EXPECT_EQ(StQueryFormState::Find(other)->Table(), 2);
    EXPECT_EQ(StQueryFormState::Find(db->LanguageContext()), nullptr);
  }
  EXPECT_EQ(StQueryFormState::Find(other), nullptr);
}

}  // namespace
