#include "ui/FieldPopupMenus.h"

#include "database/TableProxyHelpers.h"
#include "design/VVirtualStructure.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VLong.h"
#include "runtime/VQzScheduler.h"

using namespace nexa;

namespace {

constexpr QzValueType kSubtableType = QzValueType(7);
constexpr QzValueType kPictureType = QzValueType(3);
constexpr QzValueType kBlobType = QzValueType(30);

const VVirtualStructure* StructureOf(VQzDatabase* database, bool virtualStructure) {
  return virtualStructure ? GetDatabaseVirtualStructure(database, 0) : nullptr;
}

// A hidden table still shows to the process the scheduler runs; only other callers (the main task)
// see the structure's choice.
bool TableCounts(const VVirtualStructure* structure, VDBQzTableProxy* table) {
  if (!structure || !structure->IsDefined()) return true;
  if (structure->RetainEntry(table)) return true;
  return VQzScheduler::GetCurrentProcessRecord() != nullptr;
}

void TableTitle(const VVirtualStructure* structure, VDBQzTableProxy* table, VString& out) {
  if (structure)
    structure->GetTableName(table, out);
  else
    GetTableName(table, out);
}

void FieldTitle(const VVirtualStructure* structure, VDBQzTableProxy* table, sLONG field, VString& out) {
  if (structure)
    structure->GetFieldName(table, field, out);
  else
    GetFieldName(table, field, out);
}

// The item chosen in a shown menu: its value, 0 when none.
sLONG ShowAndRead(VContextualMenu* menu, const VMouseEvent* event, const VWindow& window) {
  if (!menu->ShowAtEvent(window, event)) return 0;
  VMenuItem* chosen = menu->GetChosenItem();
  const auto* value = chosen ? dynamic_cast<const VValueSingle*>(chosen->GetValue()) : nullptr;
  return value ? value->GetLong() : 0;
}

}  // namespace

VMenu* BuildFieldMenu(bool virtualStructure, VQzDatabase* database, VDBQzTableProxy* table, bool picturesAllowed,
                      const VString& commandID, IMenuDelegate* delegate) {
  if (!table) return nullptr;
  const VVirtualStructure* structure = StructureOf(database, virtualStructure);
  const sLONG tableNumber = GetTableNumber(table);
  VMenu* menu = nullptr;
  VVirtualFieldIterator fields(table, structure);
  while (fields.Next()) {
    const sLONG field = fields.GetField();
    VString title;
    FieldTitle(structure, table, field, title);
    if (!menu) menu = new VMenu();
    VMenuItem* item = menu->AppendItem(title, commandID, delegate);
    item->SetValue(VLong(field + tableNumber * 65536));
    const QzValueType type = GetFieldValueType(table, field, nullptr, 0);
    item->SetEnabled(type != kSubtableType && type != kBlobType && (type != kPictureType || picturesAllowed));
  }
  return menu;
}

VMenu* BuildTableMenu(VQzDatabase* database, bool virtualStructure, bool picturesAllowed, const VString& commandID,
                      IMenuDelegate* delegate) {
  const VVirtualStructure* structure = StructureOf(database, virtualStructure);
  VMenu* menu = nullptr;
  VVirtualTableIterator tables(structure, database);
  while (tables.Next()) {
    VDBQzTableProxy* table = tables.GetTable();
    if (!TableCounts(structure, table)) continue;
    auto fields = VRefPtr<VMenu>::Adopt(BuildFieldMenu(virtualStructure, database, table, picturesAllowed, commandID, delegate));
    if (!fields) continue;
    VString title;
    TableTitle(structure, table, title);
    if (!menu) menu = new VMenu();
    menu->AppendSubMenu(title, fields.Get());
  }
  return menu;
}

void ChooseTableAndField(VQzDatabase* database, bool virtualStructure, bool picturesAllowed, const VMouseEvent* event,
                         const VWindow& window, sLONG& outTable, sWORD& outField, VString& outName) {
  outTable = 0;
  outField = 0;
  outName.Clear();
  auto tables = VRefPtr<VMenu>::Adopt(BuildTableMenu(database, virtualStructure, picturesAllowed, VString("field"), nullptr));
  if (!tables) return;
  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(tables.Get()));
  const sLONG value = ShowAndRead(menu.Get(), event, window);
  const sLONG table = value / 65536, field = value & 0xFFFF;
  if (field == 0) return;
  VDBQzTableProxy* proxy = GetDatabaseTableProxy(database, table);
  if (!proxy) return;
  outTable = table;
  outField = sWORD(field);
  if (const VVirtualStructure* structure = StructureOf(database, virtualStructure)) {
    VString tableName, fieldName;
    structure->GetTableName(proxy, tableName);
    structure->GetFieldName(proxy, field, fieldName);
    outName = VString("[");
    outName += tableName;
    outName += VString("]");
    outName += fieldName;
  } else {
    GetFieldReferenceText(proxy, field, outName);
  }
}

void ChooseField(VQzDatabase* database, sLONG table, bool virtualStructure, bool picturesAllowed,
                 const VMouseEvent* event, const VWindow& window, sWORD& outField, VString& outName) {
  outField = 0;
  VDBQzTableProxy* proxy = GetDatabaseTableProxy(database, table);
  if (!proxy) return;
  outName.Clear();
  auto fields = VRefPtr<VMenu>::Adopt(
      BuildFieldMenu(virtualStructure, database, proxy, picturesAllowed, VString("field"), nullptr));
  if (!fields) return;
  auto menu = VRefPtr<VContextualMenu>::Adopt(new VContextualMenu(fields.Get()));
  const sLONG field = ShowAndRead(menu.Get(), event, window) & 0xFFFF;
  if (field == 0) return;
  outField = sWORD(field);
  FieldTitle(StructureOf(database, virtualStructure), proxy, field, outName);
}
