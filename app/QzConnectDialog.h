#pragma once
// The connect dialog ("AssistantOpenClient"): the user picks the server a client opens, among
// the servers that answer on the local network (page 2) or by an address typed in (page 3).
// Headless it asks the dialog responder; the request lists the servers found as the rows of
// "tIPList" (published name), "tIPList2" (host) and "tIPList3" (address), and the answer gives
// "fTab" (the page), "tIPList" (the chosen row, from 1) or "vAddress" and "vBaseName".
#include <string>

#include "platform/fundus/Kernel.h"

struct QzConnectChoice {
  std::string publishedName;  // '^' in front for a TLS server
  std::string address;        // "[^]host[:port]", as --connect takes it
};

struct QzConnectDialogSettings {
  std::string serviceName;  // empty: the default
  nexa::sLONG discoveryPort = 0;  // 0: the standard one
  // Where a server found is connected to over the endpoint transport, whose discovery record
  // carries no port (0: the standard service port). A legacy server answers on its service port.
  nexa::sLONG servicePort = 0;
  std::string discoveryInterface;
  // How long the servers are listened for at most before asking (less once they stop coming).
  nexa::sLONG discoveryMs = 5000;
};

// False when the user quit or chose nothing.
bool RunConnectDialog(const QzConnectDialogSettings& settings, QzConnectChoice& out);
