#include "legacy/toolbox/engine/VEngineCallback.h"

#include <cstring>

#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/engine/VEngine.h"

namespace oldbox {

namespace {

// The parameters as the host's method call reads them, one after the other in the variable
// area: a kind byte, then a long integer (9) or a counted Mac string (0). False when they do not
// fit.
bool PutParameters(const std::vector<const VValue*>& values, QzHostCallBlock& block) {
  size_t at = 0;
  for (const VValue* value : values) {
    if (value->GetValueKind() == kValueString) {
      VStr<255> text;
      value->GetString(text);
      uBYTE pstring[256];
      text.ToPString(pstring, 255, kCharSetMac);
      if (at + 2 + pstring[0] > QZ_HOST_VARIABLE_AREA_SIZE) return false;
      block.variableArea[at] = 0;
      std::memcpy(block.variableArea + at + 1, pstring, size_t(pstring[0]) + 1);
      at += 2 + pstring[0];
    } else {
      if (at + 5 > QZ_HOST_VARIABLE_AREA_SIZE) return false;
      const sLONG number = value->GetLong();
      block.variableArea[at] = 9;
      std::memcpy(block.variableArea + at + 1, &number, 4);
      at += 5;
    }
  }
  block.itemCount = sWORD(values.size());
  return true;
}

bool CallHost(sWORD service, QzHostCallBlock& block) {
  EngineCallbackEntryProc entry = VEngine::GetCallbackEntry();
  if (!entry) return false;
  entry(sWORD(-service), &block);
  return block.error == 0;
}

}  // namespace

void VEngineCallback::SetMethodName(const VString& text) {
  fName.AssignValue(text);
  fNumber = 0;
}

void VEngineCallback::CopyFrom(const VEngineCallback& other) {
  fName.AssignValue(other.fName);
  fNumber = other.fNumber;
}

bool VEngineCallback::Call(const std::vector<const VValue*>& values) {
  if (fNumber == 0 && fByName == 0) {
    QzHostCallBlock lookup{};
    fName.ToPString(lookup.name, QZ_HOST_NAME_SIZE - 1, kCharSetMac);
    if (CallHost(117, lookup) && lookup.long1 > 0) fNumber = lookup.long1;
  }
  if (fNumber == 0 && fByName == 0) return false;
  QzHostCallBlock call{};
  if (!PutParameters(values, call)) return false;
  if (fByName) {
    fName.ToPString(call.name, QZ_HOST_NAME_SIZE - 1, kCharSetMac);
    return CallHost(670, call);
  }
  call.long1 = fNumber;
  return CallHost(118, call);
}

VValue* VEngineCallback::CallFunction(const std::vector<const VValue*>& values) {
  // This host's method call carries no result back.
  Call(values);
  return nullptr;
}

bool VEngineCallback::CallProcedure(const std::vector<const VValue*>& values) { return Call(values); }

}  // namespace oldbox
