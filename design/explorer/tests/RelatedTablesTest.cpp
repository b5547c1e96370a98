// Tables as the virtual structure shows them, and the tables related to a table: relations that
// loop are walked once.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"
#include "design/VRelatedTablesList.h"
#include "design/VStructureTree.h"
#include "design/VVirtualStructure.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "lists/VTree.h"

using namespace nexa;

namespace {

// Order and Customer point at each other; Line points at Order; Note stands alone.
const char* kRelatedStructure = R"(<base name="Related" uuid="5A1E0C0DE0000000000000000000BE1A">
  <table name="Customer"><field name="id" type="4"/><field name="lastOrder" type="4"/></table>
  <table name="Order"><field name="id" type="4"/><field name="customer" type="4"/></table>
  <table name="Line"><field name="order" type="4"/></table>
  <table name="Note"><field name="text" type="10" limiting_length="40"/></table>
  <relation name_Nto1="customer" name_1toN="orders">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Order"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Customer"/></field_ref></related_field>
  </relation>
  <relation name_Nto1="lastOrder" name_1toN="lastOf">
    <related_field kind="source"><field_ref name="lastOrder"><table_ref name="Customer"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Order"/></field_ref></related_field>
  </relation>
  <relation name_Nto1="order" name_1toN="lines">
    <related_field kind="source"><field_ref name="order"><table_ref name="Line"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Order"/></field_ref></related_field>
  </relation>
</base>)";

class RelatedTables : public ::testing::Test {
 protected:
  void SetUp() override {
    db = std::make_unique<DatabaseCommandRunner>(kRelatedStructure);
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
    structure = GetDatabaseVirtualStructure(db->Database(), 0);
    ASSERT_TRUE(structure);
  }
  VDBQzTableProxy* Table(sLONG number) { return GetDatabaseTableProxy(db->Database(), number); }
  std::unique_ptr<DatabaseCommandRunner> db;
  VVirtualStructure* structure = nullptr;
};

}  // namespace

TEST_F(RelatedTables, RelationsThatLoopGiveEachTableOnce) {
  VRelatedTablesList list(0, db->Database());
  VDBQzTableProxy *customer = Table(1), *order = Table(2), *line = Table(3), *note = Table(4);
  EXPECT_EQ(list.CollectRelatedTables(customer), (std::set<VDBQzTableProxy*>{customer, order, line}));
  // Both ways: from Line to Order, and back from Order to what points at it, Line itself.
  EXPECT_EQ(list.CollectRelatedTables(line), (std::set<VDBQzTableProxy*>{customer, order, line}));
  EXPECT_TRUE(list.CollectRelatedTables(note).empty());
  EXPECT_TRUE(list.Contains(note));
}

TEST_F(RelatedTables, TheDesignProcessListsTrashedAndInvisibleTablesAUserProcessDoesNot) {
  VDBQzTableProxy* line = Table(3);
  ASSERT_TRUE(line->SetTrashed(true, nullptr));
  std::vector<sLONG> numbers;
  CollectVisibleTableNumbers(numbers, true, true, db->Database());
  EXPECT_EQ(numbers, (std::vector<sLONG>{1, 2, 3, 4}));
  CollectVisibleTableNumbers(numbers, true, false, db->Database());
  EXPECT_EQ(numbers, (std::vector<sLONG>{1, 2, 4}));
  ASSERT_TRUE(structure->SetTableTitles({{Table(4), VString("Notes")}, {Table(2), VString("Orders")}}));
  CollectVisibleTableNumbers(numbers, true, false, db->Database());
  EXPECT_EQ(numbers, (std::vector<sLONG>{4, 2}));
  CollectVisibleTableNumbers(numbers, false, false, db->Database());
  EXPECT_EQ(numbers, (std::vector<sLONG>{1, 2, 4}));
  CollectVisibleFieldNumbers(Table(2), numbers, true, false);
  EXPECT_EQ(numbers, (std::vector<sLONG>{1, 2}));
  CollectVisibleFieldNumbers(Table(1), numbers, true, false);
  EXPECT_TRUE(numbers.empty()) << "a table the titles leave out lists no field";
  ASSERT_TRUE(line->SetTrashed(false, nullptr));
}

TEST_F(RelatedTables, TheVirtualStructureDecidesWhichTablesAreShownAndRelated) {
  VDBQzTableProxy *customer = Table(1), *order = Table(2), *line = Table(3);
  ASSERT_TRUE(structure->SetTableTitles({{order, VString("Orders")}, {customer, VString()}}));
  // Line has no entry: hidden, not found, not related.
  EXPECT_FALSE(structure->IsTableShown(line, false));
  EXPECT_TRUE(structure->IsTableShown(order, true));
  EXPECT_EQ(structure->FindTableNumber(VString("orders"), db->Database()), 2);
  EXPECT_EQ(structure->FindTableNumber(VString("Order"), db->Database()), 0);
  EXPECT_EQ(structure->FindTableNumber(VString("Customer"), db->Database()), 0) << "an empty title is not found";
  EXPECT_EQ(structure->FindTableNumber(VString("Line"), db->Database()), 0);
  VRelatedTablesList list(VRelatedTablesList::kUseVirtualStructure, db->Database());
  EXPECT_FALSE(list.Contains(line));
  EXPECT_EQ(list.CollectRelatedTables(order), (std::set<VDBQzTableProxy*>{customer, order}));
  // A table whose titled fields list none of its fields shows no field.
  auto none = VRefPtr<VectorOfStVirtualField>::Adopt(new VectorOfStVirtualField());
  ASSERT_TRUE(structure->SetFieldTitles(customer, none.Get()));
  EXPECT_TRUE(structure->IsTableShown(customer, false));
  EXPECT_FALSE(structure->IsTableShown(customer, true));
  // The relation from Customer runs through a field the structure no longer shows.
  VRelatedTablesList fewer(VRelatedTablesList::kUseVirtualStructure, db->Database());
  EXPECT_EQ(fewer.CollectRelatedTables(customer), (std::set<VDBQzTableProxy*>{customer, order}))
      << "Order's relation still points at Customer";
  auto one = VRefPtr<VectorOfStVirtualField>::Adopt(new VectorOfStVirtualField());
  one->Append(1, VString("Number"));
  ASSERT_TRUE(structure->SetFieldTitles(order, one.Get()));
  EXPECT_EQ(structure->FindFieldNumber(order, VString("number")), 1);
  EXPECT_EQ(structure->FindFieldNumber(order, VString("customer")), 0);
  EXPECT_FALSE(structure->ContainsField(order, 2));
  VRelatedTablesList none2(VRelatedTablesList::kUseVirtualStructure, db->Database());
  EXPECT_TRUE(none2.CollectRelatedTables(order).empty());
  VString text;
  GetVirtualFieldReferenceText(order, 1, text, structure);
  EXPECT_EQ(text.ToUTF8(), "[Orders]Number");
}

namespace {

// Each item's text, its sub-list's in brackets.
std::string Outline(const VTree& tree) {
  std::string out;
  for (sLONG i = 1; i <= tree.GetItemCount(); ++i) {
    const VTreeItem* item = tree.GetItemAt(i);
    if (i > 1) out += " ";
    out += item->GetTextRef().ToUTF8();
    if (item->GetSubList() && item->GetSubList()->HasItems()) out += "(" + Outline(*item->GetSubList()) + ")";
  }
  return out;
}

}  // namespace

TEST_F(RelatedTables, StructureTreesOfEachKindAndRelationsThatLoopAreNotFollowedRound) {
  VDBQzTableProxy *customer = Table(1), *line = Table(3), *note = Table(4);
  auto tree = VRefPtr<VTree>::Adopt(new VTree(db->Database()));
  struct Case {
    VDBQzTableProxy* table;
    sLONG kind;
    sLONG options;
    const char* outline;
  } cases[] = {
      {customer, 1, 0, "id lastOrder"},
      // Order's customer leads back to Customer, which is on the path.
      {customer, 2, 0, "id lastOrder(id customer)"},
      {line, 2, 0, "order(id customer(id lastOrder))"},
      {nullptr, 1, kStructureTreeSorted, "[Customer](id lastOrder) [Line](order) [Note](text) [Order](customer id)"},
      {line, 4, 0, "[Customer](id lastOrder) [Order](id customer) [Line](order)"},  // in table order
      {note, 4, 0, "[Note](text)"},
  };
  for (const Case& c : cases) {
    FillStructureTree(c.table, c.kind, c.options, *tree, nullptr, db->Database());
    EXPECT_EQ(Outline(*tree), c.outline) << c.kind;
  }
  // Kind 2 numbers its field items from a counter; table items carry the table number.
  sLONG counter = 100;
  FillStructureTree(customer, 2, 0, *tree, &counter, db->Database());
  EXPECT_EQ(tree->GetItemAt(1)->GetRef(), 100);
  EXPECT_EQ(tree->GetItemAt(1)->GetLongProperty(VString("X")), 1);
  EXPECT_EQ(counter, 104);
  FillStructureTree(nullptr, 3, 0, *tree, nullptr, db->Database());
  EXPECT_EQ(tree->GetItemAt(2)->GetRef(), 2 * 65536);
  EXPECT_EQ(tree->GetItemAt(2)->GetIconRef(), 500);
  EXPECT_EQ(tree->GetItemAt(2)->GetSubList()->GetItemAt(2)->GetRef(), 2 * 65536 + 2);
  // Through the virtual structure: its order, titles and tables only, not sorted.
  ASSERT_TRUE(structure->SetTableTitles({{Table(2), VString("Orders")}, {customer, VString("Clients")}}));
  FillStructureTree(nullptr, 3, kStructureTreeVirtual | kStructureTreeSorted, *tree, nullptr, db->Database());
  EXPECT_EQ(Outline(*tree), "[Orders](id customer) [Clients](id lastOrder)");
}

TEST_F(RelatedTables, TheListKindPopupIsRefilledWithTheThreeKindsAndSelectsTheOneGiven) {
  auto variable =
      VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(db->LanguageContext(), 1, VString("tListKind"), 5));
  {
    // What was there before goes.
    VDataSource_array array(variable.Get());
    array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
    for (const char* text : {"a", "b", "c", "d", "e"}) array.AppendText(VString(text));
  }
  FillListKindPopup(db->LanguageContext(), VString("tListKind"), 2);
  VDataSource_array array(variable.Get());
  ASSERT_EQ(array.GetCount(), 3);
  EXPECT_EQ(array.GetSelectedElement(), 2);
  VString text;
  array.GetTextElement(3, text);
  EXPECT_EQ(text.ToUTF8(), "All tables");
  FillListKindPopup(nullptr, VString("tListKind"), 1);  // no dialog: nothing to fill
}
