#include "database/RemoteResourceChannel.h"

#include <vector>

#include "network/protocol/QzTransport.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VTask.h"

using nexa::sWORD;

sWORD VRemoteResourceChannel::Send(sWORD request, VResWire& body, VResWire& reply) {
  if (!fLink) return kQzStatus_ConnectionBroken;
  while (fBusy) nexa::VTask::Yield();
  fBusy = true;
  sWORD status = 0;
  std::vector<nexa::uBYTE> bytes;
  nexa::VError err = fLink->Request(
      request,
      [&](nexa::VStream* out) {
        if (!body.Bytes().empty()) out->PutData(body.Bytes().data(), nexa::VSize(body.Bytes().size()));
      },
      [&](nexa::VStream* in) {
        bytes.resize(size_t(in->GetRemaining()));
        if (!bytes.empty()) in->GetData(bytes.data(), nexa::VSize(bytes.size()));
      },
      &status);
  fBusy = false;
  if (err != nexa::VE_OK) return status != 0 ? status : kQzStatus_ConnectionBroken;
  reply = VResWire(std::move(bytes));
  return 0;
}
