#pragma once
// What value-level code asks of the language contexts and of the command layer, which sit
// above this library. The language roots install the context hooks when the first one is
// made; the command layer installs its error conversion. Unset hooks answer as documented.
#include "platform/fundus/Kernel.h"

class calcblock;
class VDataSource;
class VDBLanguageContext;
struct VariableReference;

struct QzLanguageHooks {
  // The current calculation block of the running process; unset: none.
  calcblock* (*currentCalcblock)() = nullptr;
  // A new data source (one reference) for what the reference designates in the context;
  // unset, or nothing designated: null.
  VDataSource* (*newFieldOrVariableDataSource)(VDBLanguageContext* context, const VariableReference* reference) =
      nullptr;
  // Turns a data source's result code into a language error on the block of the context's main
  // context; true only for 0. Unset: true only for 0, nothing reported.
  bool (*raiseCommandError)(VDBLanguageContext* context, nexa::sWORD result, uint8_t expectedType) = nullptr;
};

const QzLanguageHooks& GetLanguageHooks();
void SetLanguageContextHooks(calcblock* (*currentCalcblock)(),
                             VDataSource* (*newFieldOrVariableDataSource)(VDBLanguageContext*, const VariableReference*));
void SetRaiseCommandErrorHook(bool (*raiseCommandError)(VDBLanguageContext*, nexa::sWORD, uint8_t));

// Through the hooks.
calcblock* GetCurrentCalcblock();
VDataSource* NewFieldOrVariableDataSource(VDBLanguageContext* context, const VariableReference* reference);
bool RaiseCommandError(VDBLanguageContext* context, nexa::sWORD result, uint8_t expectedType);
