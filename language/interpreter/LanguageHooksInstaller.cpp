#include "language/interpreter/LanguageHooksInstaller.h"

#include "app/base/taskuser.h"
#include "language/interpreter/QzLanguageErrorPath.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/QzLanguageHooks.h"

namespace {

calcblock* CurrentCalcblock() {
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* context = record ? record->GetLanguageContext() : nullptr;
  return context ? context->GetCurrentCalcblock() : nullptr;
}

// Field references get their data source from the record layer once it exists.
VDataSource* NewReferenceDataSource(VDBLanguageContext* context, const VariableReference* reference) {
  if (!context || !reference->isVariable || IsNilVariableReference(reference)) return nullptr;
  return new VDataSource_variable(context, *reference, kDataSourceConvert);
}

}  // namespace

void InstallLanguageContextHooks() {
  SetLanguageContextHooks(CurrentCalcblock, NewReferenceDataSource);
  InstallLanguageErrorPathHooks();
}
