// Structure information: the table count and the properties of tables and fields, written into
// the output parameters the caller passed (each only when present).
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/StructureReferences.h"
#include "database/StructureProperties.h"
#include "database/TableProxyHelpers.h"
#include "lists/VEnumManager.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

bool StructureHasParameter(const CommandCall& call, sLONG n) { return n >= 1 && n <= call.parameterCount; }

}  // namespace

void Command_254(CommandCall& call, sLONG) { SetLongResult(call, sWORD(CountDatabaseTables(GetCallDatabase(call)))); }

void Command_258(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  sLONG next = 0;
  if (GetParameterType(call, 1) == VT_POINTER) {
    // A pointer to a field; a table or a variable gives no field.
    VariableReference pointer;
    if (ReadPointerParameter(call, 1, &pointer) && !pointer.isVariable && pointer.u.field.field != 0)
      ResolveFieldPointer(call, pointer, &proxy, &field);
    next = 2;
  } else {
    const sLONG table = GetLongParameter(call, 1);
    field = GetLongParameter(call, 2);
    proxy = GetCallTableProxy(call, table);
    next = 3;
  }
  if (GetPendingLanguageErrorCode()) return;
  if (!proxy) field = 0;

  sWORD length = 0;
  const QzValueType type = GetFieldValueType(proxy, field, &length, 0);
  if (StructureHasParameter(call, next)) SetLongParameter(call, next, type);
  if (StructureHasParameter(call, next + 1)) SetLongParameter(call, next + 1, length);
  if (StructureHasParameter(call, next + 2)) SetBooleanParameter(call, next + 2, IsFieldIndexed(proxy, field));
  if (StructureHasParameter(call, next + 3)) SetBooleanParameter(call, next + 3, IsFieldUnique(proxy, field));
  if (StructureHasParameter(call, next + 4)) SetBooleanParameter(call, next + 4, !IsFieldVisible(proxy, field));
}

void Command_685(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  sLONG field = 0;
  const sLONG next = ReadFieldNumbersOrPointer(call, 1, &proxy, &field);
  if (GetPendingLanguageErrorCode() || !FieldExists(proxy, field)) return;
  if (StructureHasParameter(call, next)) {
    nexa::VString name;
    sLONG list = 0;
    if (GetFieldEnumeration(proxy, field, &list)) GetEnumNameOrEmpty(GetCallDatabase(call), list, name);
    if (!SetLegacyStringParameter(call, next, name)) return;
  }
  if (StructureHasParameter(call, next + 1)) SetBooleanParameter(call, next + 1, IsFieldMandatory(proxy, field));
  if (StructureHasParameter(call, next + 2)) SetBooleanParameter(call, next + 2, !IsFieldEnterable(proxy, field));
  if (StructureHasParameter(call, next + 3)) SetBooleanParameter(call, next + 3, !IsFieldModifiable(proxy, field));
}

void Command_687(CommandCall& call, sLONG) {
  VDBQzTableProxy* proxy = nullptr;
  const sLONG next = ReadTableNumberOrPointer(call, 1, &proxy);
  if (GetPendingLanguageErrorCode() || !proxy) return;
  if (StructureHasParameter(call, next)) SetBooleanParameter(call, next, !proxy->IsVisible());
  // Insert, update, delete, load.
  for (int trigger = 0; trigger < 4; ++trigger)
    if (StructureHasParameter(call, next + 1 + trigger)) SetBooleanParameter(call, next + 1 + trigger, proxy->HasTrigger(trigger));
}
