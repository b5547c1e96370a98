// Searches and orders of a process, run from methods against a real database.
#include <gtest/gtest.h>

#include <string>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/ShopDatabase.h"
#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQuerySettings.h"

namespace {

class QueryCommandsTest : public ShopCommandsTest {
 protected:
  // Runs the text and gives the number of selected customers afterwards (-1 for an error).
  nexa::sLONG CountAfter(const std::string& text) {
    return db.Run(text) == 0 ? Customers()->GetSelectionCount() : -1;
  }
};

TEST_F(QueryCommandsTest, LinesEndingInAStarWaitForTheNextCall) {
  Customers()->SelectAllRecords(0);
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;>;1;*)"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(Customers()->GetQueryLines(0).CountLines(), 1);
  EXPECT_EQ(Customers()->GetSelectionCount(), 4);  // nothing ran yet

  ASSERT_EQ(db.Run("Query([Customer];&;[Customer]code;<;4)"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(SelectionValues(db, "[Customer]code"), "3,2");
  EXPECT_EQ(Customers()->GetQueryLines(0).CountLines(), 0);

  // "|" joins with or; "#" keeps out.
  EXPECT_EQ(CountAfter("Query([Customer];[Customer]code;=;1;*)\rQuery([Customer];|;[Customer]code;=;4)"), 2);
  EXPECT_EQ(CountAfter("Query([Customer];[Customer]level;=;2;*)\rQuery([Customer];#;[Customer]code;=;1)"), 1);
}

TEST_F(QueryCommandsTest, WithoutLinesTheQueryEditorIsAskedAndCancelled) {
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  Customers()->SelectAllRecords(0);
  ASSERT_EQ(db.Run("Query([Customer])"), 0) << db.ParseErrors();
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "query_lines_editor");
  EXPECT_EQ(responder.GetRequests()[0].Text("table").ToUTF8(), "Customer");
  EXPECT_EQ(db.Number("OK"), 0);
  EXPECT_EQ(Customers()->GetSelectionCount(), 4);
}

TEST_F(QueryCommandsTest, ComparisonsAsSymbolsOrTexts) {
  struct Case {
    const char* comparison;
    const char* value;
    nexa::sLONG count;
  } cases[] = {
      {"=", "2", 1},      {"#", "2", 3},       {">", "2", 2},        {"<", "2", 1},
      {">=", "2", 3},     {"<=", "2", 2},      {"\">=\"", "2", 3},   {"\"<\"", "2", 1},
      {"\"=>\"", "2", 1},  // not a comparison text: equality
      {"\"\"", "3", 1},
  };
  for (const Case& c : cases) {
    std::string text = std::string("Query([Customer];[Customer]code;") + c.comparison + ";" + c.value + ")";
    EXPECT_EQ(CountAfter(text), c.count) << text;
  }
}

TEST_F(QueryCommandsTest, ValuesAreConvertedToTheFieldsType) {
  struct Case {
    const char* text;
    nexa::sLONG count;
  } cases[] = {
      {"Query([Customer];[Customer]code;=;\"3\")", 1},
      {"Query([Customer];[Customer]born;<;\"1986-01-01\")", 4},  // the dates are empty
      {"Query([Customer];[Customer]born;>;\"1986-01-01\")", 0},
      {"Query([Customer];[Customer]visit;>;\"09:45:00\")", 2},
      {"Query([Customer];[Customer]rating;>=;3)", 2},
      {"Query([Customer];[Customer]name;=;\"d@\")", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CountAfter(c.text), c.count) << c.text;

  // A value that cannot be one of the field's adds no line.
  Customers()->SelectAllRecords(0);
  EXPECT_EQ(db.Run("Query([Customer];[Customer]born;=;True;*)"), 54);
  EXPECT_EQ(db.Number("OK"), 0);
  EXPECT_EQ(Customers()->GetQueryLines(0).CountLines(), 0);
  EXPECT_EQ(db.Run("Query([Customer];[Customer]code;=;!2001-01-01!)"), 54);
  EXPECT_EQ(Customers()->GetSelectionCount(), 4);
}

TEST_F(QueryCommandsTest, QueryInSelectionSearchesOnlyTheSelectedRecords) {
  VQuerySettings& defaults = db.BaseContext()->GetDefaultQuerySettings();
  nexa::sLONG changes = defaults.GetChangeCount();
  EXPECT_EQ(CountAfter("Query([Customer];[Customer]level;=;2)"), 2);
  EXPECT_EQ(CountAfter("Query in selection([Customer];[Customer]code;>;1)"), 1);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Bob");
  // The defaults search the whole table again, and each change was counted.
  EXPECT_EQ(defaults.GetSearchIn(), kSearchIn_Table);
  EXPECT_EQ(defaults.GetChangeCount(), changes + 4);
  EXPECT_EQ(CountAfter("Query([Customer];[Customer]code;>;1)"), 3);
}

TEST_F(QueryCommandsTest, QueryWithArrayNeedsAnArrayOfTheFieldsKind) {
  // A time field takes a longint array (seconds).
  EXPECT_EQ(CountAfter("Longint array(aT;2)\raT{1}:=36000\raT{2}:=28800\rQuery with array([Customer]visit;aT)"), 2);
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(CountAfter("Text array(aN;2)\raN{1}:=\"ann\"\raN{2}:=\"B@\"\rQuery with array([Customer]name;aN)"), 2);
  EXPECT_EQ(CountAfter("Real array(aR;1)\raR{1}:=4\rQuery with array([Customer]rating;aR)"), 1);
  // A real field refuses a longint array, and nothing runs.
  Customers()->SelectAllRecords(0);
  EXPECT_EQ(db.Run("Longint array(aL;1)\raL{1}:=4\rQuery with array([Customer]rating;aL)"), 54);
  EXPECT_EQ(Customers()->GetSelectionCount(), 4);
  // Within the selection.
  EXPECT_EQ(CountAfter("Query([Customer];[Customer]level;=;2)\rLongint array(aC;3)\raC{1}:=1\raC{2}:=3\raC{3}:=4\r"
                       "Query selection with array([Customer]code;aC)"),
            1);
}

TEST_F(QueryCommandsTest, FindInFieldAnswersTheRecordAndItsSpelling) {
  Customers()->SelectAllRecords(0);
  ASSERT_EQ(db.Run("vName:=\"dORA\"\rvFound:=Find in field([Customer]name;vName)"), 0) << db.ParseErrors();
  EXPECT_GE(db.Number("vFound"), 0);
  EXPECT_EQ(db.Text("vName"), "Dora");
  ASSERT_EQ(db.Run("vCode:=9\rvFound:=Find in field([Customer]code;vCode)"), 0);
  EXPECT_EQ(db.Number("vFound"), -1);
  EXPECT_EQ(db.Run("vWhen:=!2001-01-01!\rvFound:=Find in field([Customer]code;vWhen)"), 18);
}

TEST_F(QueryCommandsTest, DistinctValuesAndIndexScans) {
  Customers()->SelectAllRecords(0);
  ASSERT_EQ(db.Run("Real array(aLevels;0)\rDistinct values([Customer]level;aLevels)\rvCount:=Size of array(aLevels)"),
            0);
  EXPECT_EQ(db.Number("vCount"), 3);
  ASSERT_EQ(db.Run("Text array(aNames;0)\rDistinct values([Customer]name;aNames)\rvFirst:=aNames{1}"), 0);
  EXPECT_EQ(db.Text("vFirst"), "Ann");
  EXPECT_EQ(db.Run("Distinct values([Customer]notes;aNames)"), 59);

  ASSERT_EQ(db.Run("Scan index([Customer]name;2;<)"), 0) << db.ParseErrors();
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Dora,Cy");
  ASSERT_EQ(db.Run("Scan index([Customer]name;3)"), 0);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Ann,Bob,Cy");
}

TEST_F(QueryCommandsTest, OrderByFieldsAscendingAndDescending) {
  Customers()->SelectAllRecords(0);
  ASSERT_EQ(db.Run("Order by([Customer];[Customer]code;<)"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(SelectionValues(db, "[Customer]code"), "4,3,2,1");
  // The first record is loaded.
  EXPECT_EQ(Customers()->GetSelectedRecordIndex(), 0);
  ASSERT_EQ(db.Run("Order by([Customer]name;>)"), 0);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Ann,Bob,Cy,Dora");
  // Criteria gathered over calls ending in "*", then used up by the next order.
  ASSERT_EQ(db.Run("Order by([Customer];[Customer]level;<;*)\rOrder by([Customer];[Customer]name)"), 0);
  EXPECT_EQ(SelectionValues(db, "[Customer]name"), "Dora,Ann,Bob,Cy");
  ASSERT_EQ(db.Run("Order by([Customer];[Customer]rating)"), 0);
  EXPECT_EQ(Customers()->GetSortLines().CountLines(), 1);
  EXPECT_EQ(SelectionValues(db, "[Customer]rating"), "1,2.5,3.5,4");
  // A picture cannot sort; without a criterion the editor is asked, and cancelled.
  EXPECT_EQ(db.Run("Order by([Customer];[Customer]photo)"), 18);
  EXPECT_EQ(db.Number("OK"), 0);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installer(&responder);
  ASSERT_EQ(db.Run("Order by([Customer])"), 0);
  EXPECT_EQ(db.Number("OK"), 0);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "order_by_editor");
  EXPECT_EQ(SelectionValues(db, "[Customer]rating"), "1,2.5,3.5,4");
}

TEST_F(QueryCommandsTest, OrderByFormulaReadsItsCriteriaFromTheLine) {
  Customers()->SelectAllRecords(0);
  ASSERT_EQ(db.Run("Order by formula([Customer];[Customer]level;<;[Customer]code;>)"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(SelectionValues(db, "[Customer]code"), "4,1,2,3");
  // An expression is a formula line; a lone token of another kind is refused.
  db.Run("Order by formula([Customer];[Customer]rating*-1;[Customer]code)");
  EXPECT_EQ(Customers()->GetSortLines().CountLines(), 2);
  EXPECT_TRUE(Customers()->GetSortLines().HasFormulaLine());
  EXPECT_EQ(db.Run("Order by formula([Customer];[Customer]code;5)"), 48);
  EXPECT_EQ(db.Number("OK"), 0);
}

}  // namespace
