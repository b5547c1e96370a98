#include "database/EngineErrorReporting.h"

#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VTask.h"
#include "platform/storex/DBQzErrors.h"

nexa::VError PushEngineError(nexa::VError err, std::initializer_list<nexa::sLONG> filtered) {
  if (err == nexa::VE_OK) return err;
  for (nexa::sLONG number : filtered)
    if (nexa::IsDBError(err, number)) return err;
  nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(err));
  return err;
}
