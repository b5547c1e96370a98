#pragma once
// How a client reaches its server and decides whether it may work with it: the connection
// attempts while the server is not reachable yet, and the rules that the server's
// database-information bag must pass (versions, build, maintenance).
#include <functional>
#include <string>

#include "network/protocol/QzTransport.h"
#include "platform/fundus/VUUID.h"

namespace nexa {
class VValueBag;
}
class VQzConnection;

// Results of a connection beside the transport statuses.
enum : nexa::sWORD {
  kQzConnect_Incompatible = -9956,   // versions or build refused, no update taken
  kQzConnect_Maintenance = -10516,   // the server is in maintenance
  kQzConnect_UpdateFailed = -10650,  // the automatic update failed
  kQzConnect_Updating = -30000,      // the automatic update started: the application quits
};

// What the client application says of its build (a built application's information; zeros
// for the plain program).
struct QzClientBuild {
  nexa::uLONG version = 0xF0011405;
  nexa::uLONG lowestRelease = 0xF0011400;
  nexa::sLONG buildVersion = 0;  // "BuildCurrentVers"
  std::string hardLink;          // "BuildHardLink"
  bool noQueryForUpgrade = false;
};

// Version words compare their low halves first, then their high halves, unsigned.
bool QzVersionAtLeast(nexa::uLONG version, nexa::uLONG other);

// 0 accepted, -9956 refused with no update possible, -10516 maintenance, or 1 when the versions
// are refused but the server offers builds a client update could bring.
constexpr nexa::sWORD kQzConnect_UpdatePossible = 1;
nexa::sWORD CheckServerInformation(const nexa::VValueBag& info, const QzClientBuild& build);

// Attempts while the server answers "not reachable" (-10002): one every pauseMs until totalMs
// have passed on the program's clock or interrupted() says so. pause waits (the tests' advances a
// virtual clock).
struct QzConnectRetry {
  nexa::sLONG totalMs = 20000;
  nexa::sLONG pauseMs = 500;
  std::function<void(nexa::sLONG)> pause;  // null: sleep
  std::function<bool()> interrupted;       // null: never
};
nexa::sWORD ConnectToServerWithRetries(const QzServerAddress& address, const std::string& pinnedFingerprint,
                                       const nexa::VUUID& identity, VQzConnection*& outConnection,
                                       nexa::VError* outError, const QzConnectRetry& retry = QzConnectRetry());
