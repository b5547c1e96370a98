#include "language/values/QzLanguageHooks.h"

namespace {
QzLanguageHooks gHooks;
}

const QzLanguageHooks& GetLanguageHooks() { return gHooks; }

void SetLanguageContextHooks(calcblock* (*currentCalcblock)(),
                             VDataSource* (*newFieldOrVariableDataSource)(VDBLanguageContext*, const VariableReference*)) {
  gHooks.currentCalcblock = currentCalcblock;
  gHooks.newFieldOrVariableDataSource = newFieldOrVariableDataSource;
}

void SetRaiseCommandErrorHook(bool (*raiseCommandError)(VDBLanguageContext*, nexa::sWORD, uint8_t)) {
  gHooks.raiseCommandError = raiseCommandError;
}

calcblock* GetCurrentCalcblock() { return gHooks.currentCalcblock ? gHooks.currentCalcblock() : nullptr; }

VDataSource* NewFieldOrVariableDataSource(VDBLanguageContext* context, const VariableReference* reference) {
  if (!gHooks.newFieldOrVariableDataSource || !reference) return nullptr;
  return gHooks.newFieldOrVariableDataSource(context, reference);
}

bool RaiseCommandError(VDBLanguageContext* context, nexa::sWORD result, uint8_t expectedType) {
  if (gHooks.raiseCommandError) return gHooks.raiseCommandError(context, result, expectedType);
  return result == 0;
}
