#include "app/QzPluginAppServices.h"

#include "app/base/VQzCoreApplication.h"
#include "plugins/host/PluginHostAppServices.h"
#include "ui/dialogs/ExecuteMethodDialog.h"
#include "ui/dialogs/UserMode.h"

namespace {

const HostApplicationServices kServices = {
    [] {
      VQzCoreApplication* app = VQzCoreApplication::Get();
      return !app || app->IsQuitRequested();
    },
    [] {
      if (VQzCoreApplication* app = VQzCoreApplication::Get()) app->RequestQuit(0, 0, nullptr);
    },
    [] { RunExecuteMethodDialog(); },
    // A process whose calls are restricted runs no user mode of its own.
    [](bool restricted) { return !restricted && IsUserModeActive(); },
};

}  // namespace

void InstallPluginAppServices() { SetHostApplicationServices(&kServices); }
