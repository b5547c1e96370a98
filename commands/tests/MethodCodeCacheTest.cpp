// Project method code is read from the structure once and then served from memory; a method
// whose resource is rewritten, here or by another program, runs its new code at the next call.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "commands/VQzCommandDispatcher.h"
#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/VMethodList.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VQzTokens.h"
#include "platform/storex/CDBQzBase.h"
#include "resources/QzResourceTypes.h"

namespace {

constexpr const char* kStructure = R"(<base name="Cache"><table name="Item"><field name="n" type="8"/></table></base>)";

// Runs a defined method as the outermost call of the process; its result code.
nexa::sWORD Call(DatabaseCommandRunner& db, const char* name) {
  ValueCell result;
  result.type = VT_UNDEFINED;
  nexa::sWORD code = VDBLanguageContext::CallProjectMethodByName(db.LanguageContext(), nexa::VString(name), 0,
                                                                 &result, nullptr, nullptr, 0, 0);
  ClearValueCell(&result);
  return code;
}

TEST(MethodCodeCache, ACallOfLoadedCodeReadsNoResource) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Twice", "$0:=$1*2"));
  ASSERT_TRUE(db.Define("Loop", "vSum:=0\rFor ($i;1;1000)\rvSum:=vSum+Twice($i)\rEnd for"));
  nexa::sLONG8 before = db.Engine()->CountResourceReads();
  ASSERT_EQ(Call(db, "Loop"), 0);
  EXPECT_GT(db.Engine()->CountResourceReads(), before);  // the first run reads the two methods
  EXPECT_EQ(db.Number("vSum"), 1001000);

  before = db.Engine()->CountResourceReads();
  ASSERT_EQ(Call(db, "Loop"), 0);
  EXPECT_EQ(db.Engine()->CountResourceReads(), before);
  EXPECT_EQ(db.Number("vSum"), 1001000);
}

TEST(MethodCodeCache, ARewrittenMethodRunsItsNewCodeAtTheNextCall) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Answer", "$0:=1"));
  ASSERT_TRUE(db.Define("Other", "$0:=10"));
  ASSERT_TRUE(db.Define("Sum", "vA:=Answer+Other"));
  ASSERT_EQ(Call(db, "Sum"), 0);
  EXPECT_EQ(db.Number("vA"), 11);
  ASSERT_TRUE(db.Define("Answer", "$0:=2"));
  nexa::sLONG8 before = db.Engine()->CountResourceReads();
  ASSERT_EQ(Call(db, "Sum"), 0);
  EXPECT_EQ(db.Number("vA"), 12);
  // The stamps once after the write, then the rewritten method only.
  EXPECT_EQ(db.Engine()->CountResourceReads() - before, 2);
  // Text run as a new script sees it too.
  ASSERT_TRUE(db.Define("Answer", "$0:=3"));
  ASSERT_EQ(db.Run("vA:=Answer+Other"), 0);
  EXPECT_EQ(db.Number("vA"), 13);
}

// Beep, in the methods below, does what the test asks (rewrites a method, as the design
// environment may while the program runs, or asks for an abort, as another process may); every
// other command goes to the dispatcher.
DatabaseCommandRunner* gRunner = nullptr;
std::function<void(DatabaseCommandRunner&)> gOnBeep;
nexa::sWORD RunOnBeep(CommandCall& call) {
  if (call.command != 151 || !gRunner) return VQzCommandDispatcher::Get().Execute(call);
  gOnBeep(*gRunner);
  return 0;
}
// Runs the method as the outermost call with Beep doing `onBeep`; its result code.
nexa::sWORD CallWithBeep(DatabaseCommandRunner& db, const char* name, std::function<void(DatabaseCommandRunner&)> onBeep) {
  gRunner = &db;
  gOnBeep = std::move(onBeep);
  SetCommandExecutor(RunOnBeep);
  nexa::sWORD code = Call(db, name);
  InstallCommandDispatcher();
  gRunner = nullptr;
  return code;
}

TEST(MethodCodeCache, AMethodRewrittenWhileItsCallerLoopsRunsItsNewCodeAtTheNextCall) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Answer", "$0:=1"));
  ASSERT_TRUE(db.Define("Loop", "vAll:=0\rFor ($i;1;4)\rvAll:=vAll*10+Answer\rIf ($i=2)\rBeep\rEnd if\rEnd for"));
  ASSERT_EQ(CallWithBeep(db, "Loop", [](DatabaseCommandRunner& runner) { runner.Define("Answer", "$0:=2"); }), 0);
  EXPECT_EQ(db.Number("vAll"), 1122);
}

// A method of numbers rewritten while it recurses (by a method its leaf calls): the calls running
// go on with their own code, every call made after the rewrite runs the new code.
TEST(MethodCodeCache, AMethodOfNumbersRewrittenWhileItRecursesRunsItsNewCodeFromTheNextCall) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Fib", "$0:=0"));
  ASSERT_TRUE(db.Define("Tick", "If ($1=0)\rBeep\rEnd if\r$0:=$1"));
  ASSERT_TRUE(db.Define("Fib", "If ($1<2)\r$0:=Tick($1)\rElse\r$0:=Fib($1-1)+Fib($1-2)\rEnd if"));
  ASSERT_TRUE(db.Define("Use", "vR:=Fib(6)\rvS:=Fib(6)"));
  ASSERT_EQ(CallWithBeep(db, "Use", [](DatabaseCommandRunner& runner) { runner.Define("Fib", "$0:=100"); }), 0);
  // Fib(0), the first Tick(0), rewrites it: Fib(2) ends as 1 + 0, each level above adds a new
  // Fib's 100.
  EXPECT_EQ(db.Number("vR"), 401);
  EXPECT_EQ(db.Number("vS"), 100);
}

// An abort asked deep in a recursion of a method of numbers (as another process asks it, during a
// command of a leaf) ends every level: nothing after it runs, the outermost call ends aborted.
TEST(MethodCodeCache, AnAbortDeepInAMethodOfNumbersEndsEveryLevel) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Deep", "$0:=0"));
  ASSERT_TRUE(db.Define("Stop", "vLeaves:=vLeaves+1\rIf (vLeaves=3)\rBeep\rEnd if\r$0:=1"));
  ASSERT_TRUE(db.Define("Deep", "If ($1<1)\r$0:=Stop\rElse\r$0:=Deep($1-1)+Deep($1-1)\rEnd if"));
  ASSERT_TRUE(db.Define("Use", "vLeaves:=0\rvR:=-1\rvR:=Deep(4)\rvAfter:=1"));
  db.SetNumber("vAfter", 0);
  const nexa::sWORD code =
      CallWithBeep(db, "Use", [](DatabaseCommandRunner& runner) { runner.LanguageContext()->AbortExecution(true); });
  db.LanguageContext()->ClearAbort();
  EXPECT_EQ(code, -1000);
  EXPECT_EQ(db.Number("vLeaves"), 3);
  EXPECT_EQ(db.Number("vR"), -1);
  EXPECT_EQ(db.Number("vAfter"), 0);
}

// A call site keeps the method its name found; removing the method, or giving the name to
// another method, is seen at the next call through the same site.
TEST(MethodCodeCache, ACallSiteFindsItsNameAgainAfterTheMethodListChanges) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Answer", "$0:=1"));
  ASSERT_TRUE(db.Define("Ask", "vA:=0\rvA:=Answer"));
  ASSERT_EQ(Call(db, "Ask"), 0);
  EXPECT_EQ(db.Number("vA"), 1);

  nexa::sLONG id = db.Database()->GetMethodList()->FindIdByName(nexa::VString("Answer"));
  ASSERT_NE(id, 0);
  ASSERT_TRUE(db.Database()->LockAndDeleteMethod(id));
  EXPECT_NE(Call(db, "Ask"), 0);  // the name finds nothing now
  EXPECT_EQ(db.Number("vA"), 0);
  db.LanguageContext()->ClearAbort();  // the error's dialog stopped the process

  ASSERT_TRUE(db.Define("Answer", "$0:=7"));
  ASSERT_NE(db.Database()->GetMethodList()->FindIdByName(nexa::VString("Answer")), id);
  ASSERT_EQ(Call(db, "Ask"), 0);
  EXPECT_EQ(db.Number("vA"), 7);
}

TEST(MethodCodeCache, AMethodRewrittenByAnotherProgramIsSeenAtTheNextRun) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Answer", "$0:=1"));
  ASSERT_TRUE(db.Define("Ask", "vA:=Answer"));
  ASSERT_EQ(Call(db, "Ask"), 0);
  EXPECT_EQ(db.Number("vA"), 1);

  nexa::VRefPtr<VQzTokens> code = db.Parse("$0:=5");
  ASSERT_TRUE(code);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(code->Serialize(bytes));
  nexa::sLONG id = db.Database()->GetMethodList()->FindIdByName(nexa::VString("Answer"));
  ASSERT_NE(id, 0);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(db.Engine()->GetStructurePath().c_str(), &other), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "UPDATE resources SET data = ?1, stamp = stamp + 1000 WHERE type = ?2 AND id = ?3",
                               -1, &stmt, nullptr),
            SQLITE_OK);
  sqlite3_bind_blob(stmt, 1, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(stmt, 2, kResType_MethodCode);
  sqlite3_bind_int(stmt, 3, id);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);
  sqlite3_close(other);

  ASSERT_EQ(Call(db, "Ask"), 0);
  EXPECT_EQ(db.Number("vA"), 5);
}

// Lines of numbers run on plain numbers give what the operator table gives, and a line whose
// operands are not plain numbers runs the general way, once.
TEST(MethodCodeCache, NumberLinesGiveTheOperatorTablesResults) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Twice", "$0:=$1*2"));
  ASSERT_TRUE(db.Define("Count", "vCalls:=vCalls+1\r$0:=$1"));
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"$l:=Length(\"abcd\")\r$big:=$l*1000000000\rvR:=$big", 4000000000.0},  // a longint times a real
      {"$l:=Length(\"abcd\")\r$m:=$l*$l\rvR:=$m+0.5", 16.5},
      {"$x:=7\rvR:=($x*2+1)%4", 3},
      {"$x:=-7\rvR:=$x%3", -1},
      {"$x:=0.1\rIf ($x+0.2=0.3)\rvR:=1\rElse\rvR:=2\rEnd if", 1},
      {"$x:=5\rIf ($x<2)\rvR:=1\rElse\rvR:=2\rEnd if", 2},
      {"$x:=5\rvR:=Twice($x-1)+Twice($x)", 18},
      {"vCalls:=0\r$t:=\"a\"\rvR:=Count(3)+Count(4)\rvR:=vR*10+vCalls", 72},
      {"$s:=0\rFor ($i;1;10)\r// a comment\r$s:=$s+$i\rEnd for\rvR:=$s", 55},
      {"$s:=0\rFor ($i;10;1;-3)\r$s:=$s*10+$i\rEnd for\rvR:=$s", 10741},
  };
  for (const Case& c : cases) {
    db.SetNumber("vR", -1);
    ASSERT_TRUE(db.Define("Case", c.text)) << c.text << db.ParseErrors();
    EXPECT_EQ(Call(db, "Case"), 0) << c.text;
    EXPECT_EQ(db.Number("vR"), c.expected) << c.text;
  }
}

// A method of one line of numbers over its parameters runs in its caller's run when its
// parameters are numbers, and as any method when they are not.
TEST(MethodCodeCache, AOneLineMethodOfNumbersTakesAnyParameter) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Twice", "// twice its parameter\r$0:=$1*2"));
  ASSERT_TRUE(db.Define("Use", "vN:=0\rFor ($i;1;3)\rvN:=vN+Twice($i)\rEnd for\rvT:=Twice(\"ab\")\rvU:=Twice(2.5)"))
      << db.ParseErrors();
  ASSERT_EQ(Call(db, "Use"), 0);
  EXPECT_EQ(db.Number("vN"), 12);
  EXPECT_EQ(db.Text("vT"), "abab");
  EXPECT_EQ(db.Number("vU"), 5);
}

// A method without variables runs its first lines of numbers in its caller's run and the rest
// as any method, from where those stopped: each line runs once, whichever way.
TEST(MethodCodeCache, AMethodWithoutVariablesGoesOnFromItsLinesOfNumbers) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Count", "vCalls:=vCalls+1\r$0:=$1"));
  ASSERT_TRUE(db.Define("Sign", "If ($1<0)\r$0:=0-1\rElse\r$0:=1+Count(0)\rEnd if\r$0:=$0*10"));
  ASSERT_TRUE(db.Define("Name", "If ($1<2)\r$0:=\"small\"\rElse\r$0:=\"big\"\rEnd if"));
  ASSERT_TRUE(db.Define("Use", "vCalls:=0\rvS:=0\rvT:=\"\"\rFor ($i;-3;3)\rvS:=vS*10+Sign($i)+20\rvT:=vT+Name($i)\rEnd for"))
      << db.ParseErrors();
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(Call(db, "Use"), 0);
    EXPECT_EQ(db.Number("vCalls"), 4);
    EXPECT_EQ(db.Number("vS"), 11133330);  // 10 three times, 30 four times, each after a shift
    EXPECT_EQ(db.Text("vT"), "smallsmallsmallsmallsmallbigbig");
  }
}

// A line of variables that hold texts is no line of numbers: the general way raises the error
// of its operator, on its line.
TEST(MethodCodeCache, ANumberLineMeetingTextsRaisesTheErrorOfItsLine) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(db.Define("Catch", "vError:=Error\rvLine:=Error line"));
  ASSERT_TRUE(db.Define("Faulty", "On error call(\"Catch\")\r$t:=\"a\"\r$u:=\"b\"\rvR:=$t*$u"))
      << db.ParseErrors();
  db.SetNumber("vError", 0);
  Call(db, "Faulty");
  EXPECT_EQ(db.Number("vError"), 13);
  EXPECT_EQ(db.Number("vLine"), 4);
}

// Methods without variables made of lines of numbers, Ifs and calls run by a loop of their own:
// they give what any method gives, and what is not a number there (a text, a longint pair, a
// missing result) goes the general way from where it was met, with its error on its line.
TEST(MethodCodeCache, MethodsOfNumbersGiveWhatAnyMethodGives) {
  DatabaseCommandRunner db(kStructure);
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  const std::pair<const char*, const char*> methods[] = {
      {"Fib", "// the plain recursion\rIf ($1<2)\r$0:=$1\rElse\r$0:=Fib($1-1)+Fib($1-2)\rEnd if"},
      {"Ack", "If ($1=0)\r$0:=$2+1\rElse\rIf ($2=0)\r$0:=Ack($1-1;1)\rElse\r$0:=Ack($1-1;Ack($1;$2-1))\rEnd if\rEnd if"},
      {"Even", "If ($1=0)\r$0:=1\rElse\r$0:=Odd($1-1)\rEnd if"},
      {"Odd", "If ($1=0)\r$0:=0\rElse\r$0:=Even($1-1)\rEnd if"},
      {"Word", "$0:=\"w\"+String($1)"},
      {"Nothing", "// sets no result"},
      {"Same", "$0:=$1"},
      {"Mixed", "$0:=Same($1)+Word($1)"},
      {"Late", "$0:=Same($1)*2\r$0:=$0+Nothing($1)"},
      {"Twice", "$0:=Same($1)+Same($1)"},
      {"Catch", "vError:=Error\rvLine:=Error line"},
  };
  // Named first, so that the methods may call each other.
  for (const auto& [name, text] : methods) ASSERT_TRUE(db.Define(name, "$0:=0")) << name;
  for (const auto& [name, text] : methods) ASSERT_TRUE(db.Define(name, text)) << name << db.ParseErrors();
  struct Case {
    const char* text;
    double expected;  // vR
    double error;     // the last error the error method was told, 0 for none
    double line;      // and its line
  } cases[] = {
      {"vR:=Fib(15)", 610, 0, 0},
      {"vR:=Fib(2.5)+Fib(-3)*10", -10, 0, 0},            // left to right: (2 + -3) * 10
      {"vR:=Ack(2;3)", 9, 0, 0},
      {"vR:=Even(7)*10+Odd(7)", 1, 0, 0},
      {"vR:=Twice(Length(\"abc\"))", 6, 0, 0},         // longints: the general way
      {"$t:=Same(\"abc\")\rvR:=Length($t)", 3, 0, 0},    // a text through a line of numbers
      {"vR:=Mixed(2)", 0, 15, 1},  // a call line meeting a text after a call: a number and a text
      {"vR:=Late(4)", 8, 15, 2},  // a missing result after a call: the method goes on with its $0
      {"vR:=Fib(\"a\")", 0, 15, 5},  // a text parameter: the If on it, then the sum
      // Fewer parameters than the lines name: what a missing parameter gives, at every level.
      {"vR:=Ack(1)", 0, 15, 7},
      {"vR:=Fib", 0, 15, 5},
  };
  for (const Case& c : cases) {
    db.SetNumber("vR", -1);
    db.SetNumber("vError", 0);
    db.SetNumber("vLine", 0);
    ASSERT_TRUE(db.Define("Case", std::string("On error call(\"Catch\")\r") + c.text)) << c.text << db.ParseErrors();
    Call(db, "Case");
    EXPECT_EQ(db.Number("vR"), c.expected) << c.text;
    EXPECT_EQ(db.Number("vError"), c.error) << c.text;
    if (c.error != 0) {
      EXPECT_EQ(db.Number("vLine"), c.line) << c.text;
    }
  }
}

}  // namespace
