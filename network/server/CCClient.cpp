#include "network/server/CCClient.h"

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>

using namespace nexa;

namespace {

std::mutex gLock;
std::list<CCClient> gClients;       // newest first
std::deque<CCProcedure> gCalls;     // oldest first
sLONG gSequence = 0;

std::list<CCClient>::iterator FindClient(const VUUID& client) {
  return std::find_if(gClients.begin(), gClients.end(), [&](const CCClient& c) { return c.client == client; });
}

// Clears the client's slot in the call; true when nobody else waits for it.
bool TakeTarget(CCProcedure& call, const VUUID& client) {
  for (VUUID& target : call.targets) {
    if (target.IsNull() || !(target == client)) continue;
    target = VUUID();
    --call.remaining;
    auto it = FindClient(client);
    if (it != gClients.end()) --it->pendingCalls;
    break;
  }
  return call.remaining <= 0;
}

}  // namespace

bool RegisterClientToClient(const VUUID& client, const VString& loginName, const VString& name) {
  std::lock_guard<std::mutex> lock(gLock);
  if (FindClient(client) != gClients.end()) return false;
  gClients.push_front(CCClient{name, loginName, client, 0});
  return true;
}

bool UnregisterClientToClient(const VUUID& client) {
  std::lock_guard<std::mutex> lock(gLock);
  auto it = FindClient(client);
  if (it == gClients.end()) return false;
  for (auto call = gCalls.begin(); call != gCalls.end();) {
    bool done = std::find(call->targets.begin(), call->targets.end(), client) != call->targets.end() &&
                TakeTarget(*call, client);
    call = done ? gCalls.erase(call) : call + 1;
  }
  gClients.erase(it);
  return true;
}

bool FindRegisteredClient(const VUUID& client, CCClient* out) {
  std::lock_guard<std::mutex> lock(gLock);
  auto it = FindClient(client);
  if (it == gClients.end()) return false;
  if (out) *out = *it;
  return true;
}

std::vector<CCClient> ListRegisteredClients() {
  std::lock_guard<std::mutex> lock(gLock);
  return {gClients.begin(), gClients.end()};
}

std::vector<VUUID> AddClientToClientCall(CCProcedure call) {
  std::lock_guard<std::mutex> lock(gLock);
  call.sequence = ++gSequence;
  call.targets.clear();
  for (CCClient& client : gClients) {
    if (!client.registrationName.EqualToStringRaw(call.targetName)) continue;
    call.targets.push_back(client.client);
    ++client.pendingCalls;
  }
  call.remaining = sLONG(call.targets.size());
  std::vector<VUUID> targets = call.targets;
  if (!targets.empty()) gCalls.push_back(std::move(call));
  return targets;
}

bool FetchClientToClientCall(const VUUID& client, CCProcedure& out) {
  std::lock_guard<std::mutex> lock(gLock);
  for (auto call = gCalls.begin(); call != gCalls.end(); ++call) {
    if (std::find(call->targets.begin(), call->targets.end(), client) == call->targets.end()) continue;
    out = *call;
    if (TakeTarget(*call, client)) gCalls.erase(call);
    return true;
  }
  return false;
}

sLONG CountClientToClientCalls() {
  std::lock_guard<std::mutex> lock(gLock);
  return sLONG(gCalls.size());
}
