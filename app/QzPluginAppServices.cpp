#include "app/QzPluginAppServices.h"

#include "app/QzConnectDialog.h"
#include "app/base/VQzCoreApplication.h"
#include "network/protocol/QzTransport.h"
#include "platform/linkwire/VTCPEndPoint.h"
#include "plugins/host/PluginHostAppServices.h"
#include "ui/dialogs/ExecuteMethodDialog.h"
#include "ui/dialogs/UserMode.h"

namespace {

constexpr nexa::sLONG kOpenTimeoutMs = 5000;

QzConnectDialogSettings& ConnectSettings() {
  static QzConnectDialogSettings settings;
  return settings;
}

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
    [](std::string& name, std::string& address) {
      QzConnectChoice choice;
      const bool chosen = RunConnectDialog(ConnectSettings(), choice);
      name = choice.publishedName;
      address = choice.address;
      return chosen;
    },
    // The connection is opened and closed at once: a server that answers there can be met.
    [](const std::string& address) {
      QzServerAddress resolved;
      if (ResolveAddress(address, resolved) != 0) return false;
      nexa::VError error = nexa::VE_OK;
      auto connection = nexa::VTCPEndPointFactory::CreateClientConnection(resolved.host, resolved.port, false,
                                                                          std::string(), kOpenTimeoutMs, error);
      if (!connection) return false;
      connection->Close();
      return true;
    },
};

}  // namespace

void InstallPluginAppServices() { SetHostApplicationServices(&kServices); }

void SetPluginConnectDialogSettings(const QzConnectDialogSettings& settings) { ConnectSettings() = settings; }
