#include "commands/tests/RecordFixtures.h"

#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"

bool SetNumericField(DatabaseCommandRunner& db, nexa::sLONG table, nexa::sLONG field, double value) {
  VDBTableContext* context = db.Table(table);
  if (!context) return false;
  ValueCell cell;
  InitValueCell(VT_REAL, 0, &cell);
  cell.u.real = value;
  return context->GetCurrentRecord()->SetFieldValue(field, &cell, kFieldSet_Consume) == 0;
}

bool AddNumericRecord(DatabaseCommandRunner& db, nexa::sLONG table,
                      std::initializer_list<std::pair<nexa::sLONG, double>> values) {
  VDBTableContext* context = db.Table(table);
  if (!context || !context->CreateRecord(0)) return false;
  for (const auto& [field, value] : values)
    if (!SetNumericField(db, table, field, value)) return false;
  return context->SaveCurrentRecord(1);
}
