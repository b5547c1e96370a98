#pragma once
// A suite of method-level tests that share one database, opened once for the suite: a table of
// no consequence, the structure folder for documents, and the runner's variables.
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/DatabaseCommandRunner.h"

class SharedDatabaseTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sRunner = new DatabaseCommandRunner(
        R"(<base name="Shared"><table name="Item"><field name="name" type="10"/></table></base>)");
  }
  static void TearDownTestSuite() {
    delete sRunner;
    sRunner = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(sRunner->IsOpen()) << sRunner->Problems(); }

  // The last language error the method met (0 for none); the text must read as code.
  double Run(const std::string& text) {
    double result = sRunner->Run(text);
    EXPECT_EQ(sRunner->ParseErrors(), "");
    return result;
  }
  double Number(const char* name) { return sRunner->Number(name); }
  std::string Text(const char* name) { return sRunner->Text(name); }
  std::string Bytes(const char* name) { return sRunner->Bytes(name); }

  static inline DatabaseCommandRunner* sRunner = nullptr;
};
