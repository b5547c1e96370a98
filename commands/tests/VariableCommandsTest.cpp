#include <gtest/gtest.h>

#include <string>

#include "commands/tests/CommandTestSupport.h"

namespace {

struct Case {
  const char* script;
  const char* expected;  // vR afterwards
};

void RunCases(CommandTextRunner& runner, const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    ASSERT_EQ(runner.Run(c->script), 0) << c->script;
    EXPECT_EQ(runner.Text("vR"), c->expected) << c->script;
  }
}

TEST(VariableCommands, TypesCountsAndDeclarations) {
  CommandTextRunner runner;
  runner.Define("CountThem", "vN:=Count parameters");
  runner.Define("TypeThem", "Declare longint(${2})\rvR:=String(Type of($1))+\"/\"+String(Type of($2))+\"/\"+String(Type of($3))");
  const Case cases[] = {
      {"CountThem\rvR:=String(vN)", "0"},
      {"CountThem(1;\"a\";3)\rvR:=String(vN)", "3"},
      {"vR:=String(Undefined(vNeverSet))+String(Undefined(vR))", "TrueFalse"},
      {"vT:=\"x\"\rvR:=String(Type of(vT))", "2"},
      {"Text array(aT;1)\rvR:=String(Type of(aT))", "18"},
      {"vX:=1.5\rvR:=String(Type of(vX))", "1"},
      {"vR:=String(Type of(vNotThere))", "5"},
      {"Declare text(vD)\rvR:=String(Type of(vD))", "2"},
      {"Declare longint(vL)\rvR:=String(Type of(vL))", "9"},
      {"Declare date(vDt)\rvR:=String(Type of(vDt))", "4"},
      {"Declare object(vO)\rvR:=String(Type of(vO))", "38"},
      {"Declare string(10;vS)\rvR:=String(Type of(vS))", "2"},
      // Parameter 2 and every later one become longint; parameter 1 keeps its kind.
      {"TypeThem(1.5;2.5;\"3\")", "1/9/9"},
      {"vC:=\"full\"\rClear variable(vC)\rvR:=\"[\"+vC+\"]\"", "[]"},
  };
  RunCases(runner, std::begin(cases), std::end(cases));
}

TEST(VariableCommands, PointersMadeTestedAndResolved) {
  CommandTextRunner runner;
  const Case cases[] = {
      {"vP:=Pointer from name(\"<>gX{3}\")\rResolve pointer(vP;vName;vEl;vF)\rvR:=vName+\"/\"+String(vEl)+\"/\"+String(vF)",
       "<>gX/3/0"},
      {"vP:=Pointer from name(\"vWhole\")\rResolve pointer(vP;vName;vEl;vF)\rvR:=vName+\"/\"+String(vEl)", "vWhole/-1"},
      {"vP:=Pointer from name(\"$loc\")\rResolve pointer(vP;vName;vEl;vF)\rvR:=vName", "$loc"},
      {"vP:=Pointer from name(\"vA\")\rvR:=String(Is variable pointer(vP))+String(Is nil pointer(vP))", "TrueFalse"},
      {"vP:=Pointer from name(\"\")\rvR:=String(Is nil pointer(vP))", "True"},
      {"vTarget:=7\rvP:=Pointer from name(\"vTarget\")\rvR:=String(vP->)", "7"},
      {"vP:=->vTarget\rResolve pointer(vP;vName;vEl;vF)\rvR:=vName", "vTarget"},
  };
  RunCases(runner, std::begin(cases), std::end(cases));
}

TEST(VariableCommands, MalformedElementIsAnErrorAndGivesNil) {
  CommandTextRunner runner;
  for (const char* name : {"vX{a}", "vX{3", "<>vX{}"}) {
    runner.SetText("vName", name);
    EXPECT_EQ(runner.Run("vP:=->vOther\rvP:=Pointer from name(vName)"), 77) << name;
  }
}

}  // namespace
