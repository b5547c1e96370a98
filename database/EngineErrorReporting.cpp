#include "database/EngineErrorReporting.h"

#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/DBQzErrors.h"
#include "platform/storex/DBQzPageChecksum.h"
#include "runtime/VErrorQz_generic.h"

nexa::VError PushEngineError(nexa::VError err, std::initializer_list<nexa::sLONG> filtered) {
  if (err == nexa::VE_OK) return err;
  for (nexa::sLONG number : filtered)
    if (nexa::IsDBError(err, number)) return err;
  // A damaged page reaches the language as its own code (other engine errors read as -1 there),
  // whatever read it: a query, a selection, a load.
  if (nexa::IsDBError(err, nexa::kDBErr_PageChecksum))
    nexa::VTask::GetCurrent()->PushRetainedError(new VErrorQz_generic(nexa::sWORD(nexa::kDBErr_PageChecksum)));
  else
    nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(err));
  return err;
}

nexa::VError PushEngineFormulaError(nexa::VError err, std::initializer_list<nexa::sLONG> filtered) {
  if (nexa::ErrorComponent(err) == kQzRuntimeComponent) return err;
  return PushEngineError(err, filtered);
}
