#pragma once
// Tests on the database "Shop" (one table) opened by the host in a folder of its own, with the
// path its data file's journal takes there.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "database/tests/OpenTestSupport.h"

class ShopOpenedTest : public ::testing::Test {
 public:
  // Makes the structure and opens it with a data file of its own.
  void OpenShop() {
    structure = dir.File("Shop.QZB");
    data = dir.File("Shop.QZD");
    journal = dir.File("Shop.journal");
    open_test::MakeStructure(structure, 1);
    host = std::make_unique<open_test::StHostDatabase>(open_test::Parameters(structure, data, true).Get());
    ASSERT_TRUE(host->database);
    engine = (*host)->GetEngineDatabase();
  }
  void TearDown() override { host.reset(); }

  open_test::TempDir dir;
  std::string structure, data, journal;
  std::unique_ptr<open_test::StHostDatabase> host;
  nexa::CDBQzBase* engine = nullptr;
};
