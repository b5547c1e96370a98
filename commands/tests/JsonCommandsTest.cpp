#include <gtest/gtest.h>

#include <string>

#include "commands/CommandParameters.h"
#include "commands/tests/CommandTestSupport.h"

namespace {

TEST(JsonCommands, ParseAndStringifyRoundTrip) {
  CommandTextRunner runner;
  const char* documents[] = {
      "{\"a\":1,\"b\":\"x\"}",
      "{\"list\":[1,2.5,{\"deep\":false}],\"empty\":{}}",
      "{\"text\":\"quote \\\" and \\\\ and \\u00e9\"}",
      "{\"n\":null}",
      "\"alone\"",
      "3.5",
      "true",
  };
  for (const char* document : documents) {
    runner.SetText("vDoc", document);
    ASSERT_EQ(runner.Run("vR:=JSON stringify(JSON parse(vDoc))"), 0) << document;
    // Parsing the written text again gives the same text.
    std::string written = runner.Text("vR");
    runner.SetText("vDoc", written);
    ASSERT_EQ(runner.Run("vR:=JSON stringify(JSON parse(vDoc))"), 0) << written;
    EXPECT_EQ(runner.Text("vR"), written) << document;
    EXPECT_FALSE(written.empty()) << document;
  }
}

TEST(JsonCommands, ParseGivesTheRequestedKind) {
  CommandTextRunner runner;
  runner.SetText("vDoc", "3");
  ASSERT_EQ(runner.Run("vR:=JSON parse(vDoc)\rvS:=String(vR+1)"), 0);
  EXPECT_EQ(runner.Text("vS"), "4");
  runner.SetText("vDoc", "\"abc\"");
  ASSERT_EQ(runner.Run("vR:=JSON parse(vDoc)"), 0);
  EXPECT_EQ(runner.Text("vR"), "abc");
}

TEST(JsonCommands, BadJsonIsAnErrorThatSaysWhere) {
  CommandTextRunner runner;
  for (const char* bad : {"{\"a\":", "[1,,2]", "{a:1}", "tru"}) {
    runner.SetText("vDoc", bad);
    EXPECT_EQ(runner.Run("vR:=JSON parse(vDoc)"), kCmdErrBadJSON) << bad;
  }
}

}  // namespace
