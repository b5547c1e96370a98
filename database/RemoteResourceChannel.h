#pragma once
// The resource store of a client of an application server sends its requests on a link to the
// server of its own, never on a process's link: requests of two processes must not interleave
// on one connection.
#include "database/IQzRemoteEngine.h"
#include "resources/CPseudoResClientServer.h"

class VRemoteResourceChannel : public IResourceRequestChannel {
 public:
  explicit VRemoteResourceChannel(IQzRemoteEngine* link) : fLink(link) {}
  nexa::sWORD Send(nexa::sWORD request, VResWire& body, VResWire& reply) override;

 private:
  nexa::VRefPtr<IQzRemoteEngine> fLink;
  bool fBusy = false;  // the processes share one thread: a second request waits for the first
};
