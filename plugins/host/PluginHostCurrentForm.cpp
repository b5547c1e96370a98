#include "plugins/host/PluginHostCurrentForm.h"

#include <algorithm>
#include <cstring>

#include "language/interpreter/calcblock.h"
#include "language/values/VariableReference.h"
#include "legacy/compat/MacCharset.h"
#include "plugins/host/PluginEntryProtocol.h"
#include "plugins/host/PluginHostRecords.h"

using nexa::sLONG;
using nexa::VString;

namespace {

PluginFormActions gActions;
PluginFocusAction gFocus = nullptr;

// The form of the call: its block's, else that of the plug-in call running in the process.
void* FormOf(calcblock* calc) {
  if (!calc)
    if (const VQzPluginContext* call = VQzPluginContext::GetCurrent()) calc = call->GetCalcBlock();
  return calc ? calc->GetFormContext() : nullptr;
}

// 306: the variable (interprocess when long1 is not 0, else of the process), at most 31 bytes.
void Focus(void* form, const QzHostCallBlock& b, const QzHostCallBlockUni* unicode) {
  VariableReference variable{};
  variable.isVariable = 1;
  variable.scope = b.long1 ? 2 : 1;
  VStringToMacString(PluginNameOf(b, unicode), variable.u.variable.name, sizeof variable.u.variable.name);
  variable.u.variable.elementIndex = -1;
  if (variable.u.variable.name[0]) gFocus(form, variable);
}

}  // namespace

void SetPluginFormActions(const PluginFormActions& actions) { gActions = actions; }
void SetPluginFocusAction(PluginFocusAction action) { gFocus = action; }

bool DispatchCurrentFormSelector(int16_t s, QzHostCallBlock* block, const QzHostCallBlockUni* unicode,
                                 calcblock* calc) {
  // Without its action the focus service is not there.
  if ((s != 306 && s != 511 && s != 512) || (s == 306 && !gFocus)) return false;
  QzHostCallBlock& b = *block;
  void* form = FormOf(calc);
  if (!form) return true;
  switch (s) {
    case 306:
      Focus(form, b, unicode);
      break;
    case 511:
      if (gActions.redrawVariables) {
        const VString pattern = PluginNameOf(b, unicode);
        if (!pattern.IsEmpty()) gActions.redrawVariables(form, pattern);
      }
      break;
    case 512:
      if (gActions.redrawField && b.param2 > 0) gActions.redrawField(form, b.param1, b.param2);
      break;
    default: break;
  }
  return true;
}
