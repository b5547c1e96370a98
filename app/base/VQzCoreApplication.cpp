#include "app/base/VQzCoreApplication.h"

#include "app/base/QzApplicationFlags.h"
#include "app/base/VQzLocalizationManager.h"

VQzCoreApplication::VQzCoreApplication() = default;
VQzCoreApplication::~VQzCoreApplication() = default;

VQzCoreApplication* VQzCoreApplication::Get() { return dynamic_cast<VQzCoreApplication*>(nexa::VProcess::Get()); }

bool VQzCoreApplication::Init() {
  if (!nexa::VApplication::Init()) return false;
  InitNonRomanScriptFlag();
  if (!VQzLocalizationManager::GetApplicationManager()) LoadApplicationLocalization();
  return true;
}

void VQzCoreApplication::DoQuit() {
  ApplicationQuitFlag = true;
  nexa::VApplication::DoQuit();
}

void VQzCoreApplication::RequestQuit(nexa::sLONG reason, nexa::sLONG, void* pendingObject) {
  fQuitReason = reason;
  fPendingObject = pendingObject;
  fQuitRequested = true;
  ApplicationQuitFlag = true;
}

void VQzCoreApplication::RequestRestart(const std::string& dataPath, bool) {
  fRestartRequested = true;
  fRestartDataPath = dataPath;
  RequestQuit(0, 0, nullptr);
}

bool VQzCoreApplication::TakeRestartRequest(std::string* outDataPath) {
  if (!fRestartRequested) return false;
  fRestartRequested = false;
  if (outDataPath) *outDataPath = fRestartDataPath;
  fRestartDataPath.clear();
  fQuitRequested = false;
  ApplicationQuitFlag = false;
  return true;
}
