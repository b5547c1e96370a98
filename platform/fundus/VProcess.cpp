#include "platform/fundus/VProcess.h"

namespace nexa {

VProcess* VProcess::sProcess = nullptr;

VProcess::VProcess() {
  if (!sProcess) sProcess = this;
}

VProcess::~VProcess() {
  if (sProcess == this) sProcess = nullptr;
}

bool VProcess::Init() { return true; }

sLONG VProcess::Run() {
  DoRun();
  DoQuit();
  return fExitStatus;
}

void VProcess::DoQuit() {}

}  // namespace nexa
