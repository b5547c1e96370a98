#include <gtest/gtest.h>

#include <string>

#include "commands/tests/CommandTestSupport.h"

namespace {

TEST(ObjectCommands, PropertiesSetReadTypedAndListed) {
  CommandTextRunner runner;
  const std::string make =
      "Declare object(vO)\r"
      "Set object property(vO;\"n\";1.5;\"t\";\"x\";\"b\";True)\r"
      "Set object property null(vO;\"z\")\r"
      "Longint array(aL;2)\raL{1}:=1\raL{2}:=2\r"
      "Set object property array(vO;\"l\";aL)\r"
      "vFive:=5\rSet object property array(vO;\"one\";vFive)\r";
  struct Case {
    const char* script;
    const char* expected;  // vR afterwards
  } cases[] = {
      {"vR:=JSON stringify(vO)", "{\"n\":1.5,\"t\":\"x\",\"b\":true,\"z\":null,\"l\":[1,2],\"one\":[5]}"},
      {"vR:=String(Object property(vO;\"n\")*2)+Object property(vO;\"t\")", "3x"},
      {"vR:=String(Object property(vO;\"n\";1))", "1.5"},
      {"vR:=String(Object property type(vO;\"n\"))+\",\"+String(Object property type(vO;\"t\"))+\",\"+"
       "String(Object property type(vO;\"b\"))+\",\"+String(Object property type(vO;\"z\"))+\",\"+"
       "String(Object property type(vO;\"l\"))+\",\"+String(Object property type(vO;\"none\"))",
       "1,2,6,255,39,5"},
      {"vR:=String(Is object defined(vO))+String(Is object defined(vO;\"t\"))+String(Is object defined(vO;\"none\"))",
       "TrueTrueFalse"},
      {"Declare object(vNull)\rvR:=String(Is object defined(vNull))+String(Is object empty(vNull))+String(Is object empty(vO))",
       "FalseTrueFalse"},
      {"Object property names(vO;aN;aT)\rvR:=aN{1}+aN{6}+String(aT{2})+String(Size of array(aN))", "none26"},
      {"Object property names(vO;aN)\rvR:=String(Size of array(aN))", "6"},
      {"Longint array(aBack;0)\rGet object property array(vO;\"l\";aBack)\rvR:=String(Size of array(aBack))+String(aBack{2})", "22"},
      {"Remove object property(vO;\"l\")\rRemove object property(vO;\"none\")\rvR:=String(Object property type(vO;\"l\"))",
       "5"},
      {"vC:=Copy object(vO)\rSet object property(vC;\"n\";9)\rvR:=String(Object property(vO;\"n\"))+String(Object property(vC;\"n\"))",
       "1.59"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(runner.Run(make + c.script), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.script;
  }
}

TEST(ObjectCommands, ArraysAsJsonText) {
  CommandTextRunner runner;
  struct Case {
    const char* script;
    const char* expected;  // vR afterwards
  } cases[] = {
      {"Real array(aR;0)\rJSON parse array(\"[1,2,3]\";aR)\rvR:=String(Size of array(aR))+String(aR{3})", "33"},
      {"Longint array(aL;2)\raL{1}:=4\raL{2}:=5\rvR:=JSON stringify array(aL)", "[4,5]"},
      {"vX:=5\rvR:=JSON stringify array(vX)", "[5]"},
      {"Text array(aT;0)\rvR:=JSON stringify array(aT)", "[]"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(runner.Run(c.script), 0) << c.script;
    EXPECT_EQ(runner.Text("vR"), c.expected) << c.script;
  }
}

TEST(ObjectCommands, WrongKindsAreTypeErrors) {
  CommandTextRunner runner;
  for (const char* script : {"vT:=\"text\"\rSet object property(vT;\"a\";1)", "vT:=\"text\"\rvR:=Is object empty(vT)",
                             "vX:=1\rJSON parse array(\"[1]\";vX)"}) {
    EXPECT_GT(runner.Run(script), 0) << script;
  }
}

}  // namespace
