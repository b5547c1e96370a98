#include "language/interpreter/LanguageHooksInstaller.h"

#include "app/base/taskuser.h"
#include "language/interpreter/FieldAccess.h"
#include "language/interpreter/QzLanguageErrorPath.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/calcblock.h"
#include "language/values/QzLanguageHooks.h"

namespace {

calcblock* CurrentCalcblock() {
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
  return context ? context->GetCurrentCalcblock() : nullptr;
}

// The running process's view for the host services that act in the caller's method (the
// engine calls of plug-ins and of the legacy toolbox).
IInterpreterContext* CurrentProcessInterpreterView() {
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* context = record && !record->IsEnded() ? record->GetLanguageContext() : nullptr;
  return context ? context->GetInterpreterView() : nullptr;
}

// Field references get their data source from the record layer, through the field access.
VDataSource* NewReferenceDataSource(VDBLanguageContext* context, const VariableReference* reference) {
  if (!context || IsNilVariableReference(reference)) return nullptr;
  if (reference->isVariable) return new VDataSource_variable(context, *reference, kDataSourceConvert);
  IFieldAccess* access = GetFieldAccess();
  if (!access) return nullptr;
  FieldDesignation field;
  field.table = reference->u.field.table;
  field.field = reference->u.field.field;
  return access->NewFieldDataSource(context, nullptr, field, kDataSourceConvert);
}

}  // namespace

void InstallLanguageContextHooks() {
  SetLanguageContextHooks(CurrentCalcblock, NewReferenceDataSource);
  SetCurrentInterpreterContextProvider(CurrentProcessInterpreterView);
  InstallLanguageErrorPathHooks();
}
