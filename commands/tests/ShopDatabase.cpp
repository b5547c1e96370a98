#include "commands/tests/ShopDatabase.h"

#include "database/VDBTableContext.h"

const char* const kShopStructure = R"(<?xml version="1.0" encoding="UTF-8"?>
<base name="Shop" uuid="5A1E0C0DE0000000000000000000C001">
  <table name="Customer">
    <field name="name" type="10" limiting_length="40"/>
    <field name="code" type="4"/>
    <field name="born" type="8"/>
    <field name="rating" type="6"/>
    <field name="visit" type="9"/>
    <field name="level" type="3"/>
    <field name="photo" type="12"/>
    <field name="notes" type="18"/>
  </table>
  <table name="Invoice">
    <field name="customer" type="4"/>
    <field name="total" type="6"/>
  </table>
  <relation name_Nto1="invoice_customer" name_1toN="customer_invoices" state="1">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Invoice"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="code"><table_ref name="Customer"/></field_ref></related_field>
  </relation>
  <index name="byName" kind="regular" type="7">
    <field_ref name="name"><table_ref name="Customer"/></field_ref>
  </index>
</base>)";

bool FillShop(DatabaseCommandRunner& db) {
  return db.Run(
             "Text array(aName;4)\raName{1}:=\"Cy\"\raName{2}:=\"Ann\"\raName{3}:=\"Dora\"\raName{4}:=\"Bob\"\r"
             "Longint array(aCode;4)\raCode{1}:=3\raCode{2}:=1\raCode{3}:=4\raCode{4}:=2\r"
             "Real array(aRating;4)\raRating{1}:=2.5\raRating{2}:=4\raRating{3}:=1\raRating{4}:=3.5\r"
             "Time array(aVisit;4)\raVisit{1}:=?10:00:00?\raVisit{2}:=?09:30:00?\raVisit{3}:=?14:15:00?\r"
             "aVisit{4}:=?08:00:00?\r"
             "Integer array(aLevel;4)\raLevel{1}:=1\raLevel{2}:=2\raLevel{3}:=3\raLevel{4}:=2\r"
             "Array to selection(aName;[Customer]name;aCode;[Customer]code;*)\r"
             "Array to selection(aRating;[Customer]rating;aVisit;[Customer]visit;aLevel;[Customer]level)\r"
             "Longint array(aCustomer;3)\raCustomer{1}:=2\raCustomer{2}:=3\raCustomer{3}:=2\r"
             "Real array(aTotal;3)\raTotal{1}:=10\raTotal{2}:=20\raTotal{3}:=30\r"
             "Array to selection(aCustomer;[Invoice]customer;aTotal;[Invoice]total)") == 0;
}

std::string JoinedArray(DatabaseCommandRunner& db, const std::string& name) {
  std::string script = "vJoined:=\"\"\rFor($i;1;Size of array(" + name +
                       "))\rIf($i>1)\rvJoined:=vJoined+\",\"\rEnd if\rvJoined:=vJoined+String(" + name +
                       "{$i})\rEnd for";
  return db.Run(script) == 0 ? db.Text("vJoined") : "<error>";
}

std::string SelectionValues(DatabaseCommandRunner& db, const char* field) {
  if (db.Run(std::string("Text array(aValues;0)\rSelection to array(") + field + ";aValues)") != 0) return "<error>";
  return JoinedArray(db, "aValues");
}

void ShopCommandsTest::SetUp() {
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_TRUE(FillShop(db)) << db.ParseErrors();
}

VDBTableContext* ShopCommandsTest::Customers() { return db.Table(1); }
VDBTableContext* ShopCommandsTest::Invoices() { return db.Table(2); }
