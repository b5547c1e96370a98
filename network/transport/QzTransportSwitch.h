#pragma once
// Which transport carries the client/server protocol, chosen once at network start-up: the
// endpoint transport (TLS, certificate pinning; the default) or the legacy socket transport.
// The legacy layer starts either way: its raw sockets serve whoever needs them.
#include <string>
#include <vector>

#include "network/protocol/QzTransport.h"
#include "network/transport/VQzServerDiscoveryService.h"

class VQzConnection;

// The value of --transport or of the settings key: "legacy" or "endpoint".
constexpr const char* kQzTransportLegacy = "legacy";
constexpr const char* kQzTransportEndpoint = "endpoint";
// A file of this name in the application's folder asks for the endpoint transport.
constexpr const char* kQzEndpointMarker = "use_server_net";

// option: --transport's value ("" when not given); setting: the network settings' "transport"
// ("" when absent); folder: the application's folder, where the marker may lie. The option wins
// over the setting, the setting over the marker. False (with the reason) for a value that is
// neither transport, or when the legacy layer cannot start.
bool SelectTransport(const std::string& option, const std::string& setting, const std::string& folder,
                     std::string& outError);
bool IsLegacyTransport();
// For tests and the server's own choice: sets the switch and starts the legacy layer.
bool UseLegacyTransport(bool legacy);

// The idle-time poll of the legacy layer: its disconnect reports go to standard error. 2 when data
// moved, else 1.
nexa::sLONG PollLegacyTransport();

// A channel to the server at the address (plain only: a TLS address is refused, never sent in
// the clear). Outputs a connection with one reference.
nexa::sWORD ConnectLegacyServer(const QzServerAddress& address, nexa::sLONG timeoutMs, VQzConnection*& outConnection);
// Listens on the address and port (0: a free one, given back in port) under the published name.
nexa::sWORD StartLegacyServer(const std::string& publishedName, const std::string& address, nexa::sLONG& ioPort);
void StopLegacyServer();
// The next channel a client opened, as a connection with one reference; null when none waits.
VQzConnection* AcceptLegacyClient();
void ShutDownLegacy();

// The servers of the legacy service that answer a broadcast query on the port within maxMs, each
// once, and no longer than quietMs after the last new one once one answered; target: where the
// query goes instead of every machine (an IPv4 address; empty: all); service: the service asked
// for (empty: the session's selection name).
std::vector<VServerInfo> CollectLegacyServers(nexa::sLONG port, const std::string& target, nexa::sLONG maxMs,
                                              nexa::sLONG quietMs = 500, const std::string& service = std::string());
