#include "app/VQzServerApplication.h"

#include <utility>

#include "network/server/VQzServer.h"
#include "network/server/VQzServerShutdown.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {
VQzServerApplication* gServerApplication = nullptr;
}

VQzServerApplication::VQzServerApplication(QzCommandLine commandLine) : VQzApplication(std::move(commandLine)) {
  gServerApplication = this;
}

VQzServerApplication::~VQzServerApplication() {
  if (gServerApplication == this) gServerApplication = nullptr;
}

VQzServerApplication* VQzServerApplication::Get() { return gServerApplication; }

void VQzServerApplication::SetServer(VQzServer* server) { fServer.Set(server); }

bool VQzServerApplication::IsServing() const {
  return fServer && !fServer->IsStopping() && !fServer->IsShutdownRequested();
}

void VQzServerApplication::RequestQuit(sLONG reason, sLONG a, void* pendingObject) {
  if (IsServing()) return Quit(nullptr);
  VQzApplication::RequestQuit(reason, a, pendingObject);
}

void VQzServerApplication::Quit(const VString* message) { QuitWithRestart(message, nullptr); }

void VQzServerApplication::QuitWithRestart(const VString* message, VValueBag* restartOperation) {
  if (IsServing()) return fServer->GetShutdown().ShutdownNow(message, restartOperation, VUUID());
  fRestartOperation.Set(restartOperation);
  VQzApplication::RequestQuit(0, 0, nullptr);
}

void VQzServerApplication::QuitAfter(sLONG seconds, const VString* message, VValueBag* restartOperation) {
  if (seconds > 0 && IsServing())
    return fServer->GetShutdown().ShutdownAfter(seconds, message, message, restartOperation, VUUID());
  QuitWithRestart(message, restartOperation);
}
