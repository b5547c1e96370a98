#include "database/VDBFieldAccess.h"

#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"

using nexa::sLONG;

namespace {

// Assignments convert a value of another kind to the field's kind.
constexpr sLONG kAssignFieldFlags = sLONG(kFieldSet_Consume) | sLONG(kDataSourceConvert);

// The current record of the table (or subtable) holding the field, and that field's number there.
VDBRecord* CurrentRecordOf(calcblock* block, const FieldDesignation& field, sLONG& number) {
  VDBTableContext* table = GetFieldTableContext(block ? block->GetLanguageContext() : nullptr, block, field, &number);
  return table ? table->GetCurrentRecord() : nullptr;
}

class VDBFieldAccess : public IFieldAccess {
 public:
  sLONG ReadField(calcblock* block, const FieldDesignation& field, sLONG position, bool asCharacter,
                  ValueCell* out) override {
    out->type = VT_UNDEFINED;
    sLONG number = 0;
    VDBRecord* record = CurrentRecordOf(block, field, number);
    if (!record) return kFieldAccessNoTable;
    if (position == 0) return record->GetFieldValue(number, 0, out);
    return record->GetFieldCharacter(number, position, out, asCharacter);
  }

  sLONG WriteField(calcblock* block, const FieldDesignation& field, sLONG position, bool asCharacter,
                   ValueCell* value) override {
    sLONG number = 0;
    VDBRecord* record = CurrentRecordOf(block, field, number);
    sLONG code = kFieldAccessNoTable;
    if (record && position == 0) return record->SetFieldValue(number, value, kAssignFieldFlags);
    if (record) code = record->SetFieldCharacter(number, position, value, asCharacter);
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

VDBTableContext* GetFieldTableContext(VDBLanguageContext* context, calcblock* block, const FieldDesignation& field,
                                      sLONG* outField) {
  if (outField) *outField = field.field;
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  if (!base || field.levels < 0 || field.levels > 5) return nullptr;
  sLONG table = field.table;
  if (table == 0 && block) table = block->GetTableNumber();
  if (table == 0) table = context->GetDefaultTable();
  VDBTableContext* found = table > 0 ? base->GetTableContextByNumber(table, true) : nullptr;
  // Down the subtable path: each step is a subtable field of the level above it, whose context
  // holds the subrecords of that level's current record.
  sLONG number = field.field;
  for (sLONG level = 0; found && level < field.levels; ++level) {
    VDBQzTableProxy* proxy = found->GetTableProxy();
    if (!IsSubtableField(proxy, number)) return nullptr;
    found = base->GetTableContext(GetSubtableProxyOfField(proxy, number), true);
    if (found) found->LoadPositionedRecord();
    number = field.path[level];
  }
  if (outField) *outField = number;
  return found;
}

VDataSource_field* NewFieldDataSource(VDBLanguageContext* context, calcblock* block, const FieldDesignation& field,
                                      sLONG options) {
  sLONG number = 0;
  VDBTableContext* table = field.field > 0 ? GetFieldTableContext(context, block, field, &number) : nullptr;
  return table && number > 0 ? new VDataSource_field(table, number, options) : nullptr;
}
