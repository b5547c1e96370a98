// A selection list box as an application's form defines it: the form is written as the source
// folder's JSON, built into the structure by the structure builder, loaded back as the runtime
// reads forms, and its list box definition (the table, the highlight set, the columns) drives the
// list box over the records of a real data file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "design/VQzDatabaseDesignView.h"
#include "forms/VFormContext.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "listbox/VFormGrid_Field.h"
#include "listbox/VGridView.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

const char* kFormListBoxStructure = R"(<base name="Shop" uuid="5A1E0C0DE0000000000000000000B0B7">
  <table name="Item"><field name="name" type="10" limiting_length="40"/><field name="price" type="6"/></table>
</base>)";

const char* kForm = R"j({"name": "Items", "pages": [{"objects": [
  {"class": "listBox", "name": "lbItems", "rect": [10, 10, 217, 310], "kind": "selection", "table": "Item",
   "columns": [{"name": "colName", "variable": "[Item]name"},
               {"name": "colTax", "variable": "[Item]price*0.2"},
               {"name": "colBroken", "variable": "[Item]price*("}]}]}]})j";

TEST(FormListBox, ASelectionListBoxOfABuiltFormShowsItsTable) {
  // The database's form lists are made by the form layer's services.
  InstallFormListServices();
  DatabaseCommandRunner db(kFormListBoxStructure, {{"forms/Items.json", kForm}});
  ASSERT_TRUE(db.IsOpen()) << db.Problems();
  ASSERT_EQ(db.Run("For ($i;1;300)\r  Create record([Item])\r  [Item]name:=\"Item \"+String($i)\r"
                   "  [Item]price:=$i*10\r  Save record([Item])\rEnd for\rAll records([Item])\r"
                   "Order by([Item];[Item]price;>)"),
            0);
  auto* database = reinterpret_cast<VQzDatabase*>(db.Database());
  VFormInfo* info = database->GetProjectFormList()->NewFormInfoByName(VString("Items"));
  ASSERT_NE(info, nullptr);
  sLONG error = 0;
  VFormRecord* definition = LoadFormDefinition(database, nullptr, info->GetFormKey(), &error);
  info->Release();
  ASSERT_NE(definition, nullptr) << error;
  VListBoxRecord* record = nullptr;
  for (VObjectRecord* r = GetPageObjects(definition, 1); r && !record; r = r->next)
    record = dynamic_cast<VListBoxRecord*>(r);
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->bag);
  EXPECT_EQ(record->listKind, 35);

  VQzDatabaseDesignView structure(database);
  VFormGrid_Field list(db.LanguageContext(), &structure);
  const VValueBag* source = record->bag->GetElement("database");
  ASSERT_NE(source, nullptr);
  list.LoadSourceDefinition(*source);
  EXPECT_EQ(list.GetTableNumber(), db.TableNumber("Item"));
  VGridView* view = list.CreateGridView(VRect(0, 0, 300, 207));
  const VValueBag* viewBag = record->bag->GetElement("view");
  ASSERT_NE(viewBag, nullptr);
  view->LoadFromDefinition(*viewBag, &structure);
  ASSERT_EQ(view->GetColumnCount(), 3);
  EXPECT_EQ(view->GetColumnAt(1)->GetObjectName(), VString("colName"));
  list.Prepare();
  list.SynchronizeWithArrays(nullptr);

  EXPECT_EQ(list.GetRowCount(), 300);
  EXPECT_EQ(view->GetCellRowCount(), 300);
  const auto cell = [&](sLONG col, sLONG row) {
    std::unique_ptr<VValueSingle> value(view->GetColumnAt(col)->GetData()->GetCellValue(row, 0));
    VString text;
    if (value->GetValueKind() != VK_EMPTY) value->GetString(text);
    return text.ToUTF8();
  };
  EXPECT_EQ(cell(1, 1), "Item 1");
  EXPECT_EQ(cell(2, 3), "6");
  EXPECT_EQ(cell(3, 1), "Invalid Expression");
  EXPECT_EQ(cell(3, 2), "");

  // The list box follows a new selection of the table at its next update.
  ASSERT_EQ(db.Run("Query([Item];[Item]price;>;2950)"), 0);
  list.SynchronizeWithArrays(nullptr);
  EXPECT_EQ(view->GetCellRowCount(), 5);
  DisposeFormDefinition(definition, false);
}

}  // namespace
