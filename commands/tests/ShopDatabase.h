#pragma once
// A small shop for the tests of the search, order, relation and transfer commands: customers
// (name, code, birth date, rating, visit time, level, photo, notes) and their invoices, related
// by the invoice's customer code; the customer names are indexed. The dates, pictures and BLOBs
// start empty.
//
//   customers   name  code  rating  visit     level
//               Cy    3     2.5     10:00:00  1
//               Ann   1     4.0     09:30:00  2
//               Dora  4     1.0     14:15:00  3
//               Bob   2     3.5     08:00:00  2
//   invoices    customer  total
//               2         10
//               3         20
//               2         30
#include <gtest/gtest.h>

#include <string>

#include "commands/tests/DatabaseCommandRunner.h"

class VDBTableContext;

extern const char* const kShopStructure;

// Fills both tables through the array commands; false when that did not work.
bool FillShop(DatabaseCommandRunner& db);
// The elements of an array variable joined by ","; "<error>" when they cannot be read.
std::string JoinedArray(DatabaseCommandRunner& db, const std::string& name);
// The values of a field over the current selection, in selection order, joined by ",".
std::string SelectionValues(DatabaseCommandRunner& db, const char* field);

// A filled shop in a database of its own.
class ShopCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  VDBTableContext* Customers();
  VDBTableContext* Invoices();

  DatabaseCommandRunner db{kShopStructure};
};
