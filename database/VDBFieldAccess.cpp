#include "database/VDBFieldAccess.h"

#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"

using nexa::sLONG;

namespace {

// Assignments convert a value of another kind to the field's kind.
constexpr sLONG kAssignFieldFlags = sLONG(kFieldSet_Consume) | sLONG(kDataSourceConvert);

VDBRecord* CurrentRecordOf(calcblock* block, const FieldDesignation& field) {
  VDBTableContext* table = GetFieldTableContext(block ? block->GetLanguageContext() : nullptr, block, field);
  return table ? table->GetCurrentRecord() : nullptr;
}

class VDBFieldAccess : public IFieldAccess {
 public:
  sLONG ReadField(calcblock* block, const FieldDesignation& field, sLONG position, bool asCharacter,
                  ValueCell* out) override {
    out->type = VT_UNDEFINED;
    VDBRecord* record = CurrentRecordOf(block, field);
    if (!record) return kFieldAccessNoTable;
    if (position == 0) return record->GetFieldValue(field.field, 0, out);
    return record->GetFieldCharacter(field.field, position, out, asCharacter);
  }

  sLONG WriteField(calcblock* block, const FieldDesignation& field, sLONG position, bool asCharacter,
                   ValueCell* value) override {
    VDBRecord* record = CurrentRecordOf(block, field);
    sLONG code = kFieldAccessNoTable;
    if (record && position == 0) return record->SetFieldValue(field.field, value, kAssignFieldFlags);
    if (record) code = record->SetFieldCharacter(field.field, position, value, asCharacter);
    ClearValueCell(value);
    return code;
  }

  VDataSource* NewFieldDataSource(VDBLanguageContext* context, calcblock* block, const FieldDesignation& field,
                                  sLONG options) override {
    return ::NewFieldDataSource(context, block, field, options);
  }
};

}  // namespace

void InstallFieldAccess() {
  static VDBFieldAccess access;
  SetFieldAccess(&access);
}

VDBTableContext* GetFieldTableContext(VDBLanguageContext* context, calcblock* block, const FieldDesignation& field) {
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  if (!base || field.levels != 0) return nullptr;
  sLONG table = field.table;
  if (table == 0 && block) table = block->GetTableNumber();
  if (table == 0) table = context->GetDefaultTable();
  return table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
}

VDataSource_field* NewFieldDataSource(VDBLanguageContext* context, calcblock* block, const FieldDesignation& field,
                                      sLONG options) {
  VDBTableContext* table = field.field > 0 ? GetFieldTableContext(context, block, field) : nullptr;
  return table ? new VDataSource_field(table, field.field, options) : nullptr;
}
