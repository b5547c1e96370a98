// Relation walks of a process between invoices (many) and customers (one), from methods.
#include <gtest/gtest.h>

#include "commands/tests/ShopDatabase.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"

namespace {

class RelationCommandsTest : public ShopCommandsTest {
 protected:
  // The code of the customer loaded now; -1 without one.
  double LoadedCustomerCode() {
    ValueCell cell{};
    if (Customers()->GetCurrentRecord()->GetFieldValue(2, 0, &cell) != 0) return -1;
    double code = cell.type == VT_LONGINT ? cell.u.longint : -1;
    ClearValueCell(&cell);
    return code;
  }
};

TEST_F(RelationCommandsTest, RelateOneLoadsTheCustomerOfTheInvoice) {
  // The second invoice belongs to customer 3.
  ASSERT_EQ(db.Run("Query([Invoice];[Invoice]total;=;20)\rRelate one([Invoice]customer)"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(LoadedCustomerCode(), 3);
  EXPECT_EQ(Customers()->GetSelectionCount(), 1);
  // A field that starts no relation.
  EXPECT_EQ(db.Run("Relate one([Invoice]total)"), 16);
  EXPECT_EQ(db.Number("OK"), 0);
  // A second field must be a field of the one table, and one that can show a value.
  EXPECT_EQ(db.Run("Relate one([Invoice]customer;[Invoice]total)"), 36);
  EXPECT_EQ(db.Run("Relate one([Invoice]customer;[Customer]photo)"), 26);
}

TEST_F(RelationCommandsTest, RelateManyLoadsTheInvoicesOfTheCustomer) {
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;=;2)\rRelate many([Customer]code)"), 0) << db.ParseErrors();
  EXPECT_EQ(SelectionValues(db, "[Invoice]total"), "10,30");
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;=;3)\rRelate many([Customer])"), 0);
  EXPECT_EQ(SelectionValues(db, "[Invoice]total"), "20");
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;=;1)\rRelate many by field([Customer]code)"), 0);
  EXPECT_EQ(Invoices()->GetSelectionCount(), 0);
}

TEST_F(RelationCommandsTest, WholeSelectionsRelateBothWays) {
  // The customers with invoices.
  Invoices()->SelectAllRecords(0);
  ASSERT_EQ(db.Run("Relate one selection([Invoice];[Customer])"), 0) << db.ParseErrors();
  EXPECT_EQ(db.Number("OK"), 1);
  ASSERT_EQ(db.Run("Order by([Customer];[Customer]code)"), 0);
  EXPECT_EQ(SelectionValues(db, "[Customer]code"), "2,3");
  // The invoices of customers 1 and 3.
  ASSERT_EQ(db.Run("Query([Customer];[Customer]code;<;4;*)\rQuery([Customer];#;[Customer]code;=;2)\r"
                   "Relate many selection([Invoice]customer)"),
            0);
  EXPECT_EQ(db.Number("OK"), 1);
  EXPECT_EQ(SelectionValues(db, "[Invoice]total"), "20");
  // A field that starts no relation.
  EXPECT_EQ(db.Run("Relate many selection([Invoice]total)"), -9951);
  // Both parameters must be tables.
  EXPECT_EQ(db.Run("Relate one selection([Invoice];[Customer]code)"), 17);
}

TEST_F(RelationCommandsTest, CreateRelatedOneFindsOrMakesTheCustomer) {
  // An existing customer becomes the only one selected.
  ASSERT_EQ(db.Run("Query([Invoice];[Invoice]total;=;30)\rCreate related one([Invoice]customer)"), 0)
      << db.ParseErrors();
  EXPECT_EQ(Customers()->GetSelectionCount(), 1);
  EXPECT_EQ(LoadedCustomerCode(), 2);
  // A code without a customer makes one that carries it.
  ASSERT_EQ(db.Run("Longint array(aC;1)\raC{1}:=9\rReal array(aT;1)\raT{1}:=5\r"
                   "Query([Invoice];[Invoice]total;=;-1)\rArray to selection(aC;[Invoice]customer;aT;[Invoice]total)\r"
                   "Query([Invoice];[Invoice]customer;=;9)\rCreate related one([Invoice]customer)"),
            0);
  EXPECT_EQ(LoadedCustomerCode(), 9);
  Customers()->SelectAllRecords(0);
  EXPECT_EQ(Customers()->CountRecordsInTable(), 5);
  // Saving the related one record keeps the change.
  EXPECT_EQ(db.Run("Query([Invoice];[Invoice]customer;=;9)\rSave related one([Invoice]customer)"), 0);
  EXPECT_EQ(db.Run("Save related one([Invoice]total)"), 16);
}

}  // namespace
