#pragma once
// Method-level tests against the shared SQLite data source "qztest", emptied before each test;
// skipped where the SQLite ODBC driver is not installed. The method "OnErr" keeps the error and
// the error stack for an "On error call".
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "sql/odbc/tests/ODBCTestEnvironment.h"

class ODBCSourceTest : public ::testing::Test {
 protected:
  explicit ODBCSourceTest(const std::string& structureXml) : db{structureXml} {}
  void SetUp() override {
    if (!source.IsReady()) GTEST_SKIP() << "the SQLite ODBC driver is not installed";
    source.Reset();
    ASSERT_TRUE(db.IsOpen()) << db.Problems();
    db.Define("OnErr", "vError:=Error\rLast error stack(aErrCodes;aErrComponents;aErrTexts)");
  }

  odbctest::SQLiteODBCSource& source = odbctest::SQLiteODBCSource::Shared();
  DatabaseCommandRunner db;
};
