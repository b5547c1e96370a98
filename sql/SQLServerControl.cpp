#include "sql/SQLServerControl.h"

#include <arpa/inet.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "database/VQzDatabase.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLListener.h"
#include "platform/components/sqls/VSQLServer.h"
#include "sql/SQLAdministrator.h"
#include "sql/SQLServerSettings.h"

using nexa::VRefPtr;
using nexa::VString;

namespace {

std::mutex gMutex;
VQzDatabase* gHost = nullptr;
std::unique_ptr<nexa::VSQLListener> gListener;

std::string AddressText(nexa::sLONG address) {
  if (address == -1) return std::string();
  in_addr a{};
  a.s_addr = htonl(nexa::uLONG(address));
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

void InstallSQLComponent() {
  if (!nexa::VSQLServer::RetainComponent()) {
    auto server = VRefPtr<nexa::VSQLServer>::Adopt(new nexa::VSQLServer);
    nexa::VSQLServer::RegisterComponent(server.Get());
  }
}

void OpenApplicationSQL(VQzDatabase* host) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gHost = host;
  }
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  if (!server || !host) return;
  ApplySQLServerSettings(server.Get(), host->GetPreferences());
  if (server->GetLaunchAtStartup()) StartApplicationSQLServer();
}

void CloseApplicationSQL() {
  StopApplicationSQLServer();
  std::lock_guard<std::mutex> lock(gMutex);
  gHost = nullptr;
}

nexa::VError StartApplicationSQLServer() {
  VRefPtr<nexa::VSQLServer> server = nexa::VSQLServer::RetainComponent();
  std::lock_guard<std::mutex> lock(gMutex);
  if (!server || !gHost || !gHost->GetEngineDatabase()) return nexa::MakeSQLSError(nexa::kSQLSErr_NoSQLServer);
  if (gListener && gListener->IsRunning()) return nexa::MakeSQLSError(nexa::kSQLSErr_ServerRunning);
  ApplySQLServerSettings(server.Get(), gHost->GetPreferences());
  nexa::VSQLListener::Settings settings;
  settings.address = AddressText(server->GetAddress());
  settings.port = server->GetPort();
  settings.tls = server->GetEncryption();
  const std::filesystem::path resources = gHost->GetResourcesFolder();
  settings.certificateFile = (resources / "cert.pem").string();
  settings.keyFile = (resources / "key.pem").string();
  // The listener's threads read only this copy of the digest.
  const VString hash = GetSQLAdministratorHash(gHost->GetPreferences());
  gListener = std::make_unique<nexa::VSQLListener>(
      server.Get(), gHost->GetEngineDatabase(), [hash](const VString& user, const VString& password, nexa::sLONG& id) {
        id = 2;  // the administrator
        return user == VString(kSQLAdministratorName) && !password.IsEmpty() && CheckSQLPasswordHash(password, hash);
      });
  VString message;
  const nexa::VError err = gListener->Start(settings, message);
  if (err != nexa::VE_OK) gListener.reset();
  return err;
}

nexa::VError StopApplicationSQLServer() {
  std::unique_ptr<nexa::VSQLListener> listener;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    listener = std::move(gListener);
  }
  if (!listener) return nexa::MakeSQLSError(nexa::kSQLSErr_ServerRunning);
  listener->Stop();
  return nexa::VE_OK;
}

bool IsApplicationSQLServerRunning() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gListener && gListener->IsRunning();
}
