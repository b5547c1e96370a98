#include "fuzz/FuzzDataFiles.h"

#include <string>

#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"

using namespace nexa;

DBQzTableDefinition QzFuzzJournalTable() {
  DBQzTableDefinition table;
  table.name = VString("Doc");
  for (auto [name, kind] : {std::pair{"n", DB_LONG8}, std::pair{"text", DB_TEXT}, std::pair{"blob", DB_BLOB}}) {
    DBQzFieldDefinition field;
    field.name = VString(name);
    field.kind = kind;
    table.fields.push_back(field);
  }
  return table;
}

void QzFuzzMakeDataToolsFiles(const std::filesystem::path& folder, int records) {
  VError err = VE_OK;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase((folder / "Shop.QZB").string(), DBQzBaseOptions(), err);
  if (!base) return;
  DBQzTableDefinition table;
  table.name = VString("Item");
  for (auto [name, kind] : {std::pair{"name", DB_STRING}, {"qty", DB_LONG}, {"price", DB_REAL}, {"photo", DB_BLOB}}) {
    DBQzFieldDefinition field;
    field.name = VString(name);
    field.kind = kind;
    if (kind == DB_STRING) field.limitingLength = 20;
    table.fields.push_back(field);
  }
  if (base->CreateTable(table, nullptr) == VE_OK && records > 0 &&
      base->CreateDataFile((folder / "Shop.QZD").string()) == VE_OK) {
    DBQzIndexDefinition index;
    index.name = VString("Item_qty");
    index.fields = {{1, 2}};
    base->CreateIndex(index, nullptr);
    index = DBQzIndexDefinition();
    index.name = VString("Item_name");
    index.unique = true;
    index.fields = {{1, 1}};
    base->CreateIndex(index, nullptr);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
    VRefPtr<CDBQzTable> items = base->RetainTable(1);
    for (int n = 1; n <= records; ++n) {
      VRefPtr<CDBQzRecord> record = items->NewRecord(bc.Get(), err);
      if (!record) break;
      record->SetFieldValue(1, DBQzValue::String(VString(("item " + std::to_string(n)).c_str())));
      record->SetFieldValue(2, DBQzValue::Integer(n % 7));
      record->SetFieldValue(3, DBQzValue::FromReal(n * 0.25));
      if (n % 5 == 0) record->SetFieldValue(4, DBQzValue::Bytes({1, 2, 3, uBYTE(n)}));
      record->Save();
    }
  }
  base->Close();
}
