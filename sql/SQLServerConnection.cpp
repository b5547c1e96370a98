#include "sql/SQLServerConnection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "database/VQzDatabase.h"
#include "network/transport/VQzServerDiscoveryService.h"
#include "platform/components/sqls/CSQLQzConnection.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLServer.h"
#include "sql/SQLServerSettings.h"
#include "sql/VSQLProcessState.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VString;

namespace {

constexpr nexa::OsType kCOMPONENT_SQPS = nexa::MakeOsType('s', 'q', 'p', 's');
// The longest a login waits for the server of a published name to answer.
constexpr sLONG kPublishedNameWaitMs = 3000;

bool StartsWithoutCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= text.size() || std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

bool EqualsWithoutCase(const std::string& a, const char* b) {
  return a.size() == std::char_traits<char>::length(b) && StartsWithoutCase(a, b);
}

// The port part: digits only, within the ports of TCP.
bool ReadPort(const std::string& text, sLONG& out) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoi(text);
  return out > 0 && out <= 65535;
}

}  // namespace

bool ParseSQLServerSource(const VString& source, sLONG defaultPort, bool defaultSSL, VSQLServerAddress& out) {
  out = VSQLServerAddress();
  const std::string text = source.ToUTF8();
  if (EqualsWithoutCase(text, ";DBQZ_SQL_LOCAL;")) {
    out.local = true;
    out.port = defaultPort;
    out.encrypted = defaultSSL;
    return true;
  }
  const bool ip = StartsWithoutCase(text, "IP:");
  if (!ip && !StartsWithoutCase(text, "QZ:")) return false;
  out.published = !ip;
  std::string rest = text.substr(3);
  size_t end;
  if (ip && !rest.empty() && rest[0] == '[') {
    end = rest.find(']');
    if (end == std::string::npos) return false;
    out.host = rest.substr(1, end - 1);
    rest = rest.substr(end + 1);
    if (!rest.empty() && rest[0] != ':') return false;
  } else {
    end = rest.find(':');
    out.host = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
  }
  if (out.host.empty()) return false;
  out.port = defaultPort;
  // The TLS choice of the settings holds for a published name without its own.
  out.encrypted = out.published && defaultSSL;
  if (rest.empty()) {
    if (ip) out.encrypted = defaultSSL;
    return true;
  }
  rest = rest.substr(1);  // the ":"
  const size_t colon = rest.find(':');
  const std::string port = rest.substr(0, colon);
  if (!port.empty() && !ReadPort(port, out.port)) return false;
  if (colon == std::string::npos) {
    if (ip) out.encrypted = false;
    return true;
  }
  out.encrypted = EqualsWithoutCase(rest.substr(colon + 1), "SSL");
  return true;
}

std::unique_ptr<nexa::CSQLQzConnection> ConnectSQLServer(const CommandCall& call, const VString& source,
                                                         const VString& user, const VString& password,
                                                         sLONG timeoutMs, VError& outError, VString& outMessage) {
  outError = nexa::VE_OK;
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  const nexa::VPreferences* settings = host ? host->GetPreferences() : nullptr;
  VSQLServerAddress address;
  if (!ParseSQLServerSource(source, GetSQLLongSetting(settings, kSQLPortNumber), GetSQLSetting(settings, kSQLEnableSSL),
                            address))
    return nullptr;
  if (address.local) {
    // This program is never the client of an application server: there is no server to reach.
    outMessage = VString("this application is not the client of an application server");
    outError = nexa::MakeSQLSError(nexa::kSQLSErr_NoRemoteServer);
    return nullptr;
  }
  if (address.published) {
    // The application server that publishes the name answers the discovery query; its SQL server
    // is on the same host. The search waits no longer than the login may.
    VServerInfo server{VString(), VString(), VString()};
    const sLONG wait = std::clamp<sLONG>(timeoutMs > 0 ? timeoutMs : kPublishedNameWaitMs, 100, kPublishedNameWaitMs);
    if (!FindPublishedServer(VString(address.host.c_str()), wait, &server)) {
      outMessage = VString(("no server publishing " + address.host + " answered").c_str());
      outError = nexa::MakeVError(kCOMPONENT_SQPS, 1002);
      return nullptr;
    }
    address.host = server.GetAddress().ToUTF8();
  }
  std::string trust;
  if (host) {
    const std::filesystem::path file = std::filesystem::path(host->GetResourcesFolder()) / "trusted.pem";
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) trust = file.string();
  }
  std::unique_ptr<nexa::CSQLQzConnection> connection = nexa::SQLQzConnector::Connect(
      address.host, address.port, address.encrypted, trust, user, password, timeoutMs, outError, outMessage);
  if (!connection) return nullptr;
  VSQLProcessState* state = VSQLProcessState::Get(LanguageOfCall(call), false);
  if (state && state->fIdleTimeout > 0) connection->SetIdleTimeOut(state->fIdleTimeout);
  return connection;
}
