#include "commands/PluginWebServerServices.h"

#include "commands/DatabaseParameterCommands.h"
#include "database/VQzDatabase.h"
#include "plugins/host/PluginHostWebServer.h"
#include "web/VWebServer.h"

namespace {

// The web port parameter, kept where the language's database parameter keeps it.
constexpr nexa::sLONG kWebPortParameter = 15;

nexa::sLONG WebPort(bool set, nexa::sLONG value) {
  return DatabaseParameterCommand(0, kWebPortParameter, set, value, nullptr, nullptr, VQzDatabase::GetCurrentDatabase(),
                                  nullptr);
}

const HostWebServerServices kServices = {
    [] { return StartWebServer(); },
    [] { StopWebServer(false); },
    [] { return int32_t(WebPort(false, 0)); },
    [](int32_t port) { WebPort(true, port); },
    [] { return int32_t(VWebServer::Get().GetSettings().GetInactiveProcessTimeout()); },
    [](int32_t seconds) { VWebServer::Get().GetSettings().SetInactiveProcessTimeout(seconds); },
};

}  // namespace

void InstallPluginWebServerServices() { SetHostWebServerServices(&kServices); }
