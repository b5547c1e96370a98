#include "server/monitor/QzMonitorRequests.h"

#include <vector>

#include "platform/fundus/VStream.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VValueBag.h"
#include "server/monitor/IQzMonitorDelegate.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/data/VMonitorValues.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

constexpr sLONG kMonitorActionWaitMs = 60000;

// A verification, compaction, backup or restart can take minutes: the session that waited for it
// would hold a server session and the client's monitor as long. It is answered once accepted; the
// client learns how it ended when it next asks what runs (sub-command 12).
bool IsMaintenanceAction(sLONG code) { return code >= kMonitorMaintenanceVerifyRecords && code <= kMonitorMaintenanceRestart; }

// After the three fields of the answer to 12, for a client with maintenance it asked for: how
// many are still to end, then the count of those that ended, each as its code and 64-bit error.
// A reader of the three fields alone stops before it.
void PutRemoteOutcomes(VQzMonitor& monitor, const VUUID* client, VStream* reply) {
  if (!client) return;
  std::vector<QzEndedMonitorAction> ended;
  const sLONG waiting = monitor.TakeRemoteOutcomes(*client, ended);
  if (waiting == 0 && ended.empty()) return;
  reply->PutLong(waiting);
  reply->PutLong(sLONG(ended.size()));
  for (const QzEndedMonitorAction& action : ended) {
    reply->PutLong(action.code);
    reply->PutLong8(action.error);
  }
}

// The monitor for one session's request, kept whole until the request is answered.
struct StMonitorRequest {
  VRefPtr<VQzMonitor> monitor = VQzMonitor::EnterRequest();
  ~StMonitorRequest() {
    if (monitor) monitor->EndRequest();
  }
};

}  // namespace

VError AnswerMonitorDataRequest(VStream* body, VStream* reply, const VUUID* client) {
  StMonitorRequest request;
  if (!request.monitor) return VE_UNIMPLEMENTED;
  return request.monitor->AnswerDataRequest(body, reply, client);
}

VError HandleMonitorCommandRequest(VStream* body, VStream* reply, const VUUID* client) {
  if (!reply) return VE_OK;
  StMonitorRequest request;
  VQzMonitor* monitor = request.monitor.Get();
  if (!monitor) return VE_OK;
  sLONG subCommand = body->GetLong();
  sLONG actionID = body->GetLong();
  sLONG bagFlag = body->GetLong();
  // A server whose monitor has not started answers nothing.
  if (body->GetLastError() != VE_OK || !monitor->HasLocalDelegate()) return VE_OK;
  VQzServerDataController* data = monitor->GetDataController();
  switch (subCommand) {
    case 12: {
      sLONG code = 0;
      bool running = monitor->GetDelegate()->GetRunningMaintenance(&code);
      reply->PutLong8(0);
      reply->PutByte(running ? 1 : 0);
      reply->PutLong(running ? code : 0);
      PutRemoteOutcomes(*monitor, client, reply);
      return VE_OK;
    }
    case 13:
      reply->PutLong8(0);
      if (data && data->GetProgressIndicator()) data->GetProgressIndicator()->SetProgress(-2.0);
      return VE_OK;
    case 14:
      if (client) monitor->RegisterViewer(*client);
      return VE_OK;
    case 15:
      if (client) monitor->UnregisterViewer(*client);
      return VE_OK;
    case 16:
    case 17: {
      sLONG kind = body->GetLong();
      if (!client || body->GetLastError() != VE_OK) return VE_OK;
      if (subCommand == 16)
        monitor->WatchKind(*client, kind);
      else
        monitor->UnwatchKind(*client, kind);
      return VE_OK;
    }
    case 18:
      reply->PutLong8(0);
      reply->PutLong(monitor->GetUpdateInterval());
      return VE_OK;
    case 19:
    case 20: {
      sLONG value = body->GetLong();
      if (body->GetLastError() != VE_OK) return VE_OK;
      reply->PutLong8(0);
      if (subCommand == 19)
        monitor->SetUpdateInterval(value);
      else
        monitor->SetCleanupFrequency(value);
      return VE_OK;
    }
    case 21: {
      sLONG kind = body->GetLong();
      sLONG step = body->GetLong();
      sLONG length = body->GetLong();
      if (body->GetLastError() != VE_OK) return VE_OK;
      reply->PutLong8(0);
      monitor->SetGraphDisplay(kind, length, step);
      return VE_OK;
    }
    default: break;
  }
  VRefPtr<VValueBag> in = VRefPtr<VValueBag>::Adopt(new VValueBag());
  if (bagFlag > 0) {
    body->GetValue(*in);
    if (body->GetLastError() != VE_OK) return VE_OK;
  }
  // Every action that comes by this request is a remote one (the compaction too, sent without a
  // bag): the delegate must not take it for the server's own administrator.
  {
    in->SetBool(VString("IsRemoteAction"), true);
    if (client) {
      VString uuid;
      client->GetString(uuid);
      in->SetString(VString("RemoteUserUUID"), uuid);
    }
  }
  VRefPtr<VValueBag> out = VRefPtr<VValueBag>::Adopt(new VValueBag());
  VError err = VE_OK;
  if (IsMaintenanceAction(subCommand)) {
    // Refused at once when it cannot run now (another one runs); else accepted.
    VQzMonitorActionTicket ticket;
    err = monitor->ExecuteAction(subCommand, actionID, in.Get(), out.Get(), &ticket);
    if (ticket && client) monitor->KeepRemoteOutcome(*client, subCommand, std::move(ticket));
  } else {
    // The session waits for an action carried over to the monitor task, so that the client
    // learns whether it was done.
    err = monitor->ExecuteActionAndWait(subCommand, actionID, in.Get(), out.Get(), kMonitorActionWaitMs);
  }
  reply->PutLong8(err);
  if (out->IsEmpty()) {
    reply->PutByte(0);
  } else {
    reply->PutByte(1);
    reply->PutValue(*out);
  }
  return VE_OK;
}
