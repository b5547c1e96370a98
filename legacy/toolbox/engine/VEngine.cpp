#include "legacy/toolbox/engine/IEngineDelegate.h"

namespace oldbox {

namespace {
IEngineDelegate* gEngineDelegate = nullptr;
}  // namespace

IEngineDelegate* VEngine::GetEngineDelegate() { return gEngineDelegate; }
void VEngine::SetEngineDelegate(IEngineDelegate* delegate) { gEngineDelegate = delegate; }

}  // namespace oldbox
