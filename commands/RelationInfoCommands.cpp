// Small commands over the process's database state: the automatic relation switches, the
// relation modes of a field or a table, the relation that starts at a field, the stored value
// and the null state of a field of the current record, who locks the current record, and the
// stack of the triggers being run.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/StTemporaryCell.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "platform/storex/CDBQzField.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/CDBQzRelation.h"
#include "runtime/VQzLegacyGlobals.h"
#include "security/VSecurityManager.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRefPtr;
using nexa::VString;

namespace {

constexpr sLONG kRelationModeMax = 3;
constexpr sLONG kModeAutomatic = 3;
constexpr sLONG kModeManual = 2;
// Lock statuses that name no process: the record is gone, or there is none.
constexpr sLONG kLockStatusDeleted = 5;
constexpr sLONG kLockStatusNoRecord = 6;

// The table context of the field of parameter 1 (required), with the field number.
VDBTableContext* FieldContext(const CommandCall& call, sLONG* outField) {
  VDBQzTableProxy* proxy = nullptr;
  *outField = 0;
  if (!ReadFieldReferenceParameter(call, 1, &proxy, outField, true)) return nullptr;
  return TableContextForProxy(call, proxy);
}

nexa::CDBQzRecord* CurrentEngineRecord(VDBTableContext* context) {
  VDBRecord* record = context ? context->GetCurrentRecord() : nullptr;
  return record ? record->GetEngineRecord() : nullptr;
}

// The field as the data file holds it: the loaded value while the field is unchanged, else the
// stored record's; a record never saved holds the field's empty value. 0 or a record error.
sLONG ReadStoredFieldValue(VDBTableContext* context, sLONG field, ValueCell* out) {
  VDBRecord* record = context->GetCurrentRecord();
  nexa::CDBQzRecord* engine = record ? record->GetEngineRecord() : nullptr;
  if (!engine || !engine->IsFieldModified(field)) return record ? record->GetFieldValue(field, 1, out) : -1;
  if (engine->IsNew()) return context->GetNullRecord()->GetFieldValue(field, 1, out);
  nexa::VError err = nexa::VE_OK;
  VRefPtr<nexa::CDBQzRecord> stored =
      engine->GetTable()->LoadRecord(engine->GetRecordNumber(), false, context->GetEngineContext(), err);
  if (!stored) return kRecErr_NoValue;
  auto copy = VRefPtr<VDBRecord>::Adopt(new VDBRecord_dbqz(context, stored.Get()));
  return copy->GetFieldValue(field, 1, out);
}

bool HasParameter(const CommandCall& call, sLONG n) { return n <= call.parameterCount; }

}  // namespace

// The automatic many-to-one and one-to-many switches of the process.
void Command_899(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  if (!base) return;
  if (SetBooleanParameter(call, 1, base->IsAutomaticManyToOne()))
    SetBooleanParameter(call, 2, base->IsAutomaticOneToMany());
}

// Sets the switches; without a second parameter the one-to-many switch stays as it is.
void Command_310(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  const bool manyToOne = GetBooleanParameter(call, 1);
  bool oneToMany = base && base->IsAutomaticOneToMany();
  ReadOptionalBooleanParameter(call, 2, &oneToMany);
  if (base && GetPendingLanguageErrorCode() == 0) base->SetAutomaticRelations(manyToOne, oneToMany);
}

// The relation modes of a field: 1 as in the structure, 2 manual, 3 automatic; with a star, what
// applies now (2 or 3).
void Command_920(CommandCall& call, sLONG) {
  sLONG field = 0;
  VDBTableContext* context = FieldContext(call, &field);
  if (!context) {
    SetLongParameter(call, 2, 0);
    SetLongParameter(call, 3, 0);
    SetOKVariable(call, false);
    return;
  }
  sLONG manyToOne = context->GetManyToOneMode(field);
  sLONG oneToMany = context->GetOneToManyMode(field);
  const bool related = manyToOne != 0 && oneToMany != 0;
  if (related && IsStarParameter(call, 4)) {
    manyToOne = context->IsManyToOneAutomatic(field) ? kModeAutomatic : kModeManual;
    oneToMany = context->IsOneToManyAutomatic(field) ? kModeAutomatic : kModeManual;
  }
  if (!related) RaiseCallError(kCmdErrNoRelation, call);
  SetLongParameter(call, 2, manyToOne);
  SetLongParameter(call, 3, oneToMany);
  SetOKVariable(call, related);
}

// Sets the relation modes of a field, or of every relation of a table; 0 leaves a side as it is.
void Command_919(CommandCall& call, sLONG) {
  const sLONG manyToOne = GetLongParameter(call, 2);
  const sLONG oneToMany = GetLongParameter(call, 3);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (manyToOne < 0 || manyToOne > kRelationModeMax || oneToMany < 0 || oneToMany > kRelationModeMax) {
    RaiseCallError(kCmdErrBadParameter, call);
    SetOKVariable(call, false);
    return;
  }
  if (manyToOne == 0 && oneToMany == 0) {
    SetOKVariable(call, false);
    return;
  }
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  VDBTableContext* context =
      ReadFieldReferenceOptional(call, 1, &proxy, &field, true) ? TableContextForProxy(call, proxy) : nullptr;
  if (!context) {
    SetOKVariable(call, false);
    return;
  }
  if (field == 0) {
    context->SetTableRelationModes(manyToOne, oneToMany);
  } else if (!context->SetFieldRelationModes(field, manyToOne, oneToMany)) {
    RaiseCallError(kCmdErrNoRelation, call);
    SetOKVariable(call, false);
    return;
  }
  SetOKVariable(call, true);
}

// The value of a field of the current record as it is stored, before the changes made since the
// record was loaded.
void Command_35(CommandCall& call, sLONG) {
  sLONG field = 0;
  VDBTableContext* context = FieldContext(call, &field);
  if (!context) return;
  StTemporaryCell value;
  if (ReadStoredFieldValue(context, field, &value.cell) != 0) return;
  SetValueResult(call, &value.cell, VT_LONGINT);
}

// Whether the field of the current record holds the null value.
void Command_964(CommandCall& call, sLONG) {
  sLONG field = 0;
  nexa::CDBQzRecord* record = CurrentEngineRecord(FieldContext(call, &field));
  const nexa::DBQzValue* value = record ? record->GetFieldValue(field) : nullptr;
  SetBooleanResult(call, value && value->IsNull());
}

// Makes the field of the current record null.
void Command_965(CommandCall& call, sLONG) {
  sLONG field = 0;
  nexa::CDBQzRecord* record = CurrentEngineRecord(FieldContext(call, &field));
  SetOKVariable(call, record && record->SetFieldNull(field) == nexa::VE_OK);
}

// Who locks the current record of the table: the process (-1 for none), the user's name from the
// database's users, the user name and the process name of the lock's holder.
void Command_353(CommandCall& call, sLONG) {
  sLONG table = 0;
  const sLONG first = ReadTableParameter(call, 1, &table, true);
  VDBTableContext* context = table > 0 ? TableContextForNumber(call, table) : nullptr;
  if (!context) return;
  sLONG process = 0, user = 0;
  VString lockUserName, hostName, processName;
  const sLONG status = context->GetLockInfo(&process, &user, &lockUserName, &hostName, &processName);
  if (status == kLockStatusDeleted || status == kLockStatusNoRecord) process = -1;
  VString userName;
  if (status != 0) {
    VQzDatabase* database = GetCallDatabase(call);
    VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
    if (!security || !security->GetUserName(user, userName)) userName.Clear();
  }
  if (!SetLongParameter(call, first, process)) return;
  if (HasParameter(call, first + 1) && !SetTextParameter(call, first + 1, userName)) return;
  if (HasParameter(call, first + 2) && !SetTextParameter(call, first + 2, lockUserName)) return;
  if (HasParameter(call, first + 3)) SetTextParameter(call, first + 3, processName);
}

// The relation that starts at a field: the table and field it leads to, its choice field, and its
// automatic many-to-one and one-to-many switches, each written when its parameter is there.
void Command_686(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  const sLONG first = ReadFieldNumbersOrPointer(call, 1, &proxy, &field);
  if (!proxy || field < 1 || GetPendingLanguageErrorCode() != 0) return;
  VRefPtr<nexa::CDBQzRelation> relation = GetRelationOfField(proxy, field);
  VRefPtr<nexa::CDBQzField> destination = relation ? relation->RetainDestinationField() : nullptr;
  if (!SetLongParameter(call, first, destination ? destination->GetTableNumber() : 0)) return;
  if (!SetLongParameter(call, first + 1, destination ? destination->GetNumber() : 0)) return;
  if (HasParameter(call, first + 2)) {
    VDBQzTableProxy* choiceProxy = nullptr;
    sLONG choiceField = 0;
    if (!GetRelationChoiceField(relation.Get(), &choiceProxy, &choiceField)) choiceField = 0;
    if (!SetLongParameter(call, first + 2, choiceField)) return;
  }
  if (HasParameter(call, first + 3) && !SetBooleanParameter(call, first + 3, relation && relation->IsAutoLoadNto1()))
    return;
  if (HasParameter(call, first + 4)) SetBooleanParameter(call, first + 4, relation && relation->IsAutoLoad1toN());
}

// The depth of the process's trigger stack; 0 outside a trigger.
void Command_398(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  SetLongResult(call, base ? base->GetTriggerDepth() : 0);
}

// The event of the innermost trigger being run; 0 outside a trigger.
void Command_369(CommandCall& call, sLONG) {
  VDBBaseContext* base = GetCallBaseContext(call);
  SetLongResult(call, base ? base->GetCurrentTriggerEvent() : 0);
}

// The event, table and record of the trigger at a level (1 the outermost); nothing is written for
// a level outside the stack.
void Command_399(CommandCall& call, sLONG) {
  const sLONG level = GetLongParameter(call, 1);
  VDBBaseContext* base = GetCallBaseContext(call);
  VDBBaseContext::TriggerEntry entry;
  if (GetPendingLanguageErrorCode() != 0 || !base || !base->GetTriggerEntry(level, entry)) return;
  if (SetLongParameter(call, 2, entry.event) && SetLongParameter(call, 3, entry.table))
    SetLongParameter(call, 4, entry.recordNumber);
}
