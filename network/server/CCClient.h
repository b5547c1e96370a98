#pragma once
// The server's side of client-to-client calls: the clients registered under a name and the calls
// waiting for them. Program-wide; the session processes that change it run one at a time, the
// lock only keeps other threads (the monitor, tests) out.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VUUID.h"

struct CCClient {
  nexa::VString registrationName;
  nexa::VString loginName;
  nexa::VUUID client;  // the identity of the connected client machine
  nexa::sLONG pendingCalls = 0;
};

struct CCProcedure {
  std::vector<nexa::VUUID> targets;  // a slot becomes null once its client fetched the call
  nexa::sLONG remaining = 0;
  nexa::VString methodName;
  nexa::VString targetName;
  nexa::sLONG parameterCount = 0;
  std::vector<char> parameters;  // the serialised value cells
  nexa::sLONG sequence = 0;
};

// False when the client is registered already.
bool RegisterClientToClient(const nexa::VUUID& client, const nexa::VString& loginName, const nexa::VString& name);
// Removes the client from every call, then its registration; false when it had none.
bool UnregisterClientToClient(const nexa::VUUID& client);
bool FindRegisteredClient(const nexa::VUUID& client, CCClient* out = nullptr);
// Newest first.
std::vector<CCClient> ListRegisteredClients();
// The clients that the call targets (none: the call is not kept).
std::vector<nexa::VUUID> AddClientToClientCall(CCProcedure call);
// The oldest call for the client, taken off its targets; false when none waits.
bool FetchClientToClientCall(const nexa::VUUID& client, CCProcedure& out);
nexa::sLONG CountClientToClientCalls();
