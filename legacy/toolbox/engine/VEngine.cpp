#include "legacy/toolbox/engine/IEngineDelegate.h"

#include "legacy/toolbox/strings/VString.h"

namespace oldbox {

namespace {
IEngineDelegate* gEngineDelegate = nullptr;
EngineCallbackEntryProc gEngineCallbackEntry = nullptr;
}  // namespace

IEngineDelegate* VEngine::GetEngineDelegate() { return gEngineDelegate; }
void VEngine::SetEngineDelegate(IEngineDelegate* delegate) { gEngineDelegate = delegate; }
EngineCallbackEntryProc VEngine::GetCallbackEntry() { return gEngineCallbackEntry; }
void VEngine::SetCallbackEntry(EngineCallbackEntryProc entry) { gEngineCallbackEntry = entry; }

sLONG VEngine::StringToTime(const VString& text) {
  if (!gEngineCallbackEntry) return 0;
  QzHostCallBlock block{};
  text.ToPString(block.string, QZ_HOST_STRING_SIZE - 1, kCharSetMac);
  if (gEngineCallbackEntry(61, &block) != 0) return 0;
  return block.long1;
}

void VEngine::GetCenturySettings(sLONG* outPivot, sLONG* outCentury) {
  QzHostCallBlock block{};
  if (gEngineCallbackEntry && gEngineCallbackEntry(531, &block) != 0) block.long1 = block.long2 = 0;
  if (outPivot) *outPivot = block.long1;
  if (outCentury) *outCentury = block.long2;
}

}  // namespace oldbox
