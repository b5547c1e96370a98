// A running call finds its variables by the records its first uses found or made: a variable
// made, cleared, made by another method meanwhile or spelt another way is the one the names give.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "language/interpreter/VDBLanguageContext.h"

namespace {

constexpr const char* kStructure = R"(<base name="Lookups"><table name="Item"><field name="n" type="8"/></table></base>)";

std::string ManyLocals(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "$v" + std::to_string(i) + ":=" + std::to_string(i) + "\r";
  return text + "vR:=$v1+$V" + std::to_string(count) + "+$v" + std::to_string(count - 1);
}

// Runs the text as the method Case, its errors going to the method Catch; false when it does not parse.
bool RunCase(DatabaseCommandRunner& db, const std::string& text) {
  if (!db.Define("Case", "On error call(\"Catch\")\r" + text)) return false;
  ValueCell result;
  result.type = VT_UNDEFINED;
  VDBLanguageContext::CallProjectMethodByName(db.LanguageContext(), nexa::VString("Case"), 0, &result, nullptr, nullptr,
                                              0, 0);
  ClearValueCell(&result);
  return true;
}

}  // namespace

TEST(VariableLookups, AVariableIsTheOneItsNameGivesAtEveryUse) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("MakeX", "vMadeLater:=7"));
  ASSERT_TRUE(db.Define("Catch", "vError:=Error"));
  struct Case {
    std::string text;
    double expected;  // vR
  } cases[] = {
      {"$a:=1\r$b:=$a+1\r$a:=$b*10\rvR:=$a+$b", 22},
      // Sought in vain, then made by another method: the next use finds it.
      {"$was:=Undefined(vMadeLater)\rMakeX\rvR:=vMadeLater+Num($was)", 8},
      {"$a:=1\rClear variable($a)\r$a:=3\rvR:=$a", 3},
      // Cleared, a variable holds its kind's empty value.
      {"$t:=\"x\"\rClear variable($t)\r$n:=Undefined($t)\r$t:=$t+\"yz\"\rvR:=Length($t)+Num($n)", 2},
      // Another spelling of a name made already is that variable.
      {"$Total:=1\r$total:=$total+1\rvR:=$TOTAL", 2},
      {"Text array($list;2)\r$list{1}:=\"a\"\r$n:=Size of array($LIST)\rvR:=$n", 2},
      // Past the few names compared one by one.
      {ManyLocals(3), 1 + 3 + 2},
      {ManyLocals(16), 1 + 16 + 15},
      {ManyLocals(17), 1 + 17 + 16},
      {ManyLocals(40), 1 + 40 + 39},
  };
  for (const Case& c : cases) {
    db.SetNumber("vR", -1);
    db.SetNumber("vError", 0);
    ASSERT_TRUE(RunCase(db, c.text)) << c.text << db.ParseErrors();
    EXPECT_EQ(db.Number("vR"), c.expected) << c.text;
    EXPECT_EQ(db.Number("vError"), 0) << c.text;
  }
}

// A command answering an empty text array (Web form variables outside a request) empties the
// variable the call found, made or of another array kind alike, and refuses a variable that is
// not an array.
TEST(VariableLookups, AnEmptyTextArrayAnswerEmptiesTheVariableItNames) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Catch", "vError:=Error"));
  struct Case {
    const char* text;
    double expected;  // vR
    bool error;
  } cases[] = {
      {"Web form variables($n;$v)\rvR:=Size of array($n)*10+Size of array($v)+Type of($n)*100", 1800, false},
      {"Text array($n;3)\r$n{1}:=\"a\"\rText array($v;2)\rWeb form variables($n;$v)\r"
       "vR:=Size of array($n)*10+Size of array($v)+Type of($v)*100",
       1800, false},
      {"Text array(vN;2)\rWeb form variables(vN;vV)\rvR:=Size of array(vN)*10+Size of array(vV)", 0, false},
      {"Longint array($l;2)\rWeb form variables($l;$v)\rvR:=Size of array($l)+Type of($l)*100", 1800, false},
      // The error method handles the error and the method goes on.
      {"Declare text($t)\r$t:=\"x\"\rWeb form variables($t;$v)\rvR:=Length($t)", 1, true},
  };
  for (const Case& c : cases) {
    db.SetNumber("vR", -1);
    db.SetNumber("vError", 0);
    ASSERT_TRUE(RunCase(db, c.text)) << c.text << db.ParseErrors();
    EXPECT_EQ(db.Number("vR"), c.expected) << c.text;
    EXPECT_EQ(db.Number("vError") != 0, c.error) << c.text;
  }
}
