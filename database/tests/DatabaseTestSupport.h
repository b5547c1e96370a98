#pragma once
// A small engine structure behind a host database object, for the structure layer's tests.
#include <gtest/gtest.h>

#include <filesystem>

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/tests/StorexTestSupport.h"

namespace database_test {

using namespace nexa;
using storex_test::Field;

// Tables: 1 Customer (name, notes, photo, amount, code, lines -> table 2), 2 Line (qty, price,
// customer), 3 Region (label); Line.customer relates to Customer.code.
class StructureFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qzdbXXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    VError err;
    engine = CDBQzManager::RetainManager()->CreateBase(folder + "/s.QZB", DBQzBaseOptions(), err);
    ASSERT_EQ(err, VE_OK);
    DBQzTableDefinition customer;
    customer.name = VString("Customer");
    DBQzFieldDefinition lines = Field("lines", DB_SUBTABLE);
    lines.subtableTable = 2;
    customer.fields = {Field("name", DB_STRING, 30), Field("notes", DB_TEXT), Field("photo", DB_PICTURE),
                       Field("amount", DB_FLOAT), Field("code", DB_LONG8), lines};
    customer.fields[4].unique = true;
    DBQzTableDefinition line;
    line.name = VString("Line");
    line.fields = {Field("qty", DB_LONG), Field("price", DB_REAL), Field("customer", DB_LONG8)};
    DBQzTableDefinition region;
    region.name = VString("Region");
    region.fields = {Field("label", DB_STRING, 300)};
    ASSERT_EQ(engine->CreateTable(customer, nullptr), VE_OK);
    ASSERT_EQ(engine->CreateTable(line, nullptr), VE_OK);
    ASSERT_EQ(engine->CreateTable(region, nullptr), VE_OK);
    DBQzRelationDefinition relation;
    relation.sourceTable = 2;
    relation.sourceField = 3;
    relation.destinationTable = 1;
    relation.destinationField = 5;
    relation.autoLoadNto1 = true;
    ASSERT_EQ(engine->CreateRelation(relation, nullptr), VE_OK);
    context = CDBQzManager::RetainManager()->NewContext();
    bc = context->RetainBaseContext(engine.Get());
    parameters = VRefPtr<VDatabaseStartupParameters>::Adopt(new VDatabaseStartupParameters);
    parameters->fStructureFile = VString((folder + "/s.QZB").c_str());
    database = VRefPtr<VQzDatabase_application_impl>::Adopt(new VQzDatabase_application_impl(parameters.Get(), false, false));
    ASSERT_TRUE(database->SetEngineDatabase(engine.Get()));
    VQzDatabase::SetCurrentDatabase(database.Get());
  }

  void TearDown() override {
    VQzDatabase::SetCurrentDatabase(nullptr);
    database = nullptr;
    bc = nullptr;
    context = nullptr;
    if (engine) engine->Close();
    engine = nullptr;
    std::filesystem::remove_all(folder);
  }

  std::string folder;
  VRefPtr<CDBQzBase> engine;
  VRefPtr<CDBQzContext> context;
  VRefPtr<CDBQzBaseContext> bc;
  VRefPtr<VDatabaseStartupParameters> parameters;
  VRefPtr<VQzDatabase_application_impl> database;
};

}  // namespace database_test
