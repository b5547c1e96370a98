#include "plugins/host/PluginHostVirtualStructure.h"

#include <algorithm>

#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/VVirtualStructure.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzTable.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kVsBadTable = 4001, kVsBadField = 4003;

}  // namespace

VQzDatabase* PluginCallDatabase(calcblock* calc) {
  VDBLanguageContext* language = calc ? calc->GetLanguageContext() : nullptr;
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  return base && base->GetDatabase() ? base->GetDatabase() : VQzDatabase::GetCurrentDatabase();
}

int16_t VirtualToReal(const VVirtualStructure* vs, int16_t& table, int16_t* field) {
  if (!vs || !vs->IsDefined()) return 0;
  nexa::VRefPtr<VVirtualTable> entry = vs->RetainEntryAt(table);
  VDBQzTableProxy* proxy = entry ? entry->GetTable() : nullptr;
  if (!proxy) {
    table = 0;
    if (field) *field = 0;
    return kVsBadTable;
  }
  table = proxy->GetTableNumber();
  if (!field) return 0;
  const VectorOfStVirtualField* list = entry->GetFields();
  const sLONG first = list ? (list->Count() > 0 ? 1 : 0) : proxy->GetFirstFieldNumber();
  const sLONG last = list ? list->Count() : proxy->CountSlots();
  if (*field <= 0 || *field < first || *field > last) {
    table = 0;
    *field = 0;
    return kVsBadField;
  }
  if (list) *field = int16_t(list->GetAt(*field)->field);
  return 0;
}

// Real numbers to the positions the application shows them at.
int16_t RealToVirtual(VQzDatabase* db, const VVirtualStructure* vs, int16_t& table, int16_t* field) {
  if (!vs || !vs->IsDefined()) return 0;
  const int16_t realTable = table, realField = field ? *field : 0;
  table = 0;
  if (field) *field = 0;
  VVirtualTableIterator tables(vs, db);
  VDBQzTableProxy* proxy = nullptr;
  for (int16_t position = 1; tables.Next(); ++position) {
    if (tables.GetTable() && tables.GetTable()->GetTableNumber() == realTable) {
      table = position;
      proxy = tables.GetTable();
      break;
    }
  }
  if (!proxy) return kVsBadTable;
  if (!field) return 0;
  VVirtualFieldIterator fields(proxy, vs);
  for (int16_t position = 1; fields.Next(); ++position) {
    if (fields.GetField() == realField) {
      *field = position;
      return 0;
    }
  }
  return kVsBadField;
}

namespace {

// The table as the iterator shows it: its entry's name while the structure is marked defined,
// else its own.
VString ShownTableName(const VVirtualStructure* vs, VDBQzTableProxy* proxy) {
  VString name;
  if (vs && vs->IsMarkedDefined()) {
    vs->GetTableName(proxy, name);
  } else if (const auto engine = proxy->RetainEngineTable()) {
    name = engine->GetName();
  }
  return name;
}

VDBQzTableProxy* TableByShownName(VQzDatabase* db, const VVirtualStructure* vs, const VString& name) {
  VVirtualTableIterator tables(vs, db);
  while (tables.Next())
    if (VDBQzTableProxy* proxy = tables.GetTable(); proxy && ShownTableName(vs, proxy) == name) return proxy;
  return nullptr;
}

}  // namespace

bool DispatchVirtualStructureSelector(int16_t s, QzHostCallBlock* block, calcblock* calc) {
  QzHostCallBlock& b = *block;
  if (s != 302 && s != 303 && s != 382 && s != 383 && s != 711 && s != 712) return false;
  VQzDatabase* db = PluginCallDatabase(calc);
  const VVirtualStructure* vs = GetDatabaseVirtualStructure(db, 0);
  const bool defined = vs && vs->IsDefined();
  switch (s) {
    case 302: b.error = VirtualToReal(vs, b.param1, nullptr); break;
    case 303: b.error = VirtualToReal(vs, b.param1, &b.param2); break;
    case 382: b.error = RealToVirtual(db, vs, b.param1, nullptr); break;
    case 383: b.error = RealToVirtual(db, vs, b.param1, &b.param2); break;
    case 711: {
      VString name;
      MacStringToVString(b.name + 1, b.name[0], name);
      VDBQzTableProxy* proxy = defined ? TableByShownName(db, vs, name) : nullptr;
      b.long1 = proxy ? proxy->GetTableNumber() : -1;
      break;
    }
    case 712: {
      b.long1 = b.long2 = -1;
      if (!defined || (b.long4 != 911 && b.long4 != 912)) break;
      VString tableName, fieldName;
      MacStringToVString(b.name + 1, b.name[0], tableName);
      MacStringToVString(b.string + 1, std::min<sLONG>(b.string[0], QZ_HOST_STRING_SIZE - 1), fieldName);
      VDBQzTableProxy* proxy = TableByShownName(db, vs, tableName);
      if (!proxy) break;
      VVirtualFieldIterator fields(proxy, vs);
      for (sLONG position = 1; fields.Next(); ++position) {
        VString shown;
        vs->GetFieldName(proxy, fields.GetField(), shown);
        const VDBQzTableProxy::FieldSlot* slot = proxy->GetSlot(fields.GetField());
        if (shown == fieldName || (slot && slot->field && slot->field->GetName() == fieldName)) {
          b.long1 = fields.GetField();
          b.long2 = position;
          break;
        }
      }
      break;
    }
    default: break;
  }
  return true;
}
