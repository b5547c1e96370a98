#include "server/monitor/VQzMonitorRemoteDelegate.h"

#include <string>
#include <string_view>

#include "platform/fundus/VPtrStream.h"
#include "server/monitor/VQzMonitor.h"
#include "server/monitor/data/VMonitorValues.h"

using namespace nexa;

namespace {

constexpr sWORD kRemoteMonitorCommand = 85;

}  // namespace

bool IsBareMonitorLogName(const VString& name) {
  std::u16string_view text = name.View();
  if (text.empty() || text == u"." || text == u".." || text.find(u"..") != std::u16string_view::npos) return false;
  return text.find_first_of(std::u16string_view(u"/\\:\0", 4)) == std::u16string_view::npos;
}

IQzMonitorDelegate* IQzMonitorHost::NewRemoteDelegate(VQzMonitor* monitor) const {
  return new VQzMonitorRemoteDelegate(monitor);
}

VQzMonitorRemoteDelegate::VQzMonitorRemoteDelegate(VQzMonitor* monitor) { SetMonitor(monitor); }

VQzMonitorRemoteDelegate::~VQzMonitorRemoteDelegate() = default;

// The monitor owns its delegate and tells it when it goes: no reference back, no cycle.
void VQzMonitorRemoteDelegate::SetMonitor(VQzMonitor* monitor) { fMonitor = monitor; }

bool VQzMonitorRemoteDelegate::Send(sLONG subCommand, sLONG actionID, const VValueBag* bag, VPtrStream& reply) {
  fLastError = kMonitorRequestFailed;
  if (!fMonitor) return false;
  VPtrStream body;
  body.OpenWriting();
  body.PutLong(subCommand);
  body.PutLong(actionID);
  body.PutLong(bag ? 1 : 0);
  if (bag) body.PutValue(*bag);
  body.CloseWriting();
  const sWORD status = VQzMonitor::GetHost().SendMonitorRequest(fMonitor->GetDatabase(), kRemoteMonitorCommand, body, reply);
  if (status == kMonitorRequestBusy) fLastError = kMonitorConnectionBusy;
  if (status != 0) return false;
  reply.OpenReading();
  // A reply cut short (a server whose monitor has not started writes none) is a failure.
  sLONG8 answered = reply.GetLong8();
  if (reply.GetLastError() != VE_OK) return false;
  fLastError = VError(answered);
  return answered == 0;
}

VError VQzMonitorRemoteDelegate::Sent(bool answered) {
  if (!answered && fLastError == VE_OK) fLastError = kMonitorRequestFailed;
  if (fLastError != VE_OK) fActionError = fLastError;
  return fLastError;
}

VError VQzMonitorRemoteDelegate::TakeActionError() {
  VError err = fActionError;
  fActionError = VE_OK;
  return err;
}

bool VQzMonitorRemoteDelegate::SendMonitorCommand(sLONG subCommand, Progress* progress) {
  VPtrStream reply;
  return Sent(Send(subCommand, progress ? progress->GetProgressID() : 0, nullptr, reply)) == VE_OK;
}

bool VQzMonitorRemoteDelegate::SendMonitorCommandWithId(sLONG subCommand, sLONG actionID) {
  VPtrStream reply;
  return Sent(Send(subCommand, actionID, nullptr, reply)) == VE_OK;
}

bool VQzMonitorRemoteDelegate::SendMonitorCommandWithBag(sLONG subCommand, const VValueBag* bag) {
  VPtrStream reply;
  VRefPtr<VValueBag> empty;
  if (!bag) {
    empty = VRefPtr<VValueBag>::Adopt(new VValueBag());
    bag = empty.Get();
  }
  return Sent(Send(subCommand, NextMonitorActionID(), bag, reply)) == VE_OK;
}

bool VQzMonitorRemoteDelegate::AbortRemoteMaintenance() { return SendMonitorCommandWithId(13, NextMonitorActionID()); }

bool VQzMonitorRemoteDelegate::GetRunningMaintenance(sLONG* outCode) {
  VPtrStream reply;
  if (Send(12, NextMonitorActionID(), nullptr, reply)) return ReadRunningMaintenance(reply, outCode);
  if (outCode) *outCode = 0;
  return false;
}

bool VQzMonitorRemoteDelegate::ReadRunningMaintenance(VPtrStream& reply, sLONG* outCode) {
  bool running = false;
  sLONG code = 0;
  uBYTE flag = reply.GetByte();
  sLONG read = reply.GetLong();
  if (reply.GetLastError() == VE_OK) {
    running = flag != 0;
    code = read;
  }
  if (outCode) *outCode = code;
  if (reply.GetLastError() != VE_OK) return running;
  // Nothing more: none of this client's maintenance is left to end.
  std::vector<QzEndedMonitorAction> ended;
  sLONG waiting = 0;
  if (reply.GetSize() > reply.GetPos()) {
    waiting = reply.GetLong();
    const sLONG count = reply.GetLong();
    // Each ended one takes 12 bytes: a count the rest cannot hold is not believed, and a server
    // that answers so is not asked again.
    const sLONG8 left = reply.GetSize() - reply.GetPos();
    bool whole = reply.GetLastError() == VE_OK && count >= 0 && sLONG8(count) * 12 <= left;
    for (sLONG i = 0; whole && i < count; ++i) {
      QzEndedMonitorAction action;
      action.code = reply.GetLong();
      action.error = VError(reply.GetLong8());
      whole = reply.GetLastError() == VE_OK;
      ended.push_back(action);
    }
    if (!whole) {
      ended.clear();
      waiting = 0;
    }
  }
  std::lock_guard<std::mutex> lock(fEndedLock);
  fEnded.insert(fEnded.end(), ended.begin(), ended.end());
  fAwaiting = waiting > 0;
  return running;
}

void VQzMonitorRemoteDelegate::Awaited(bool accepted) {
  if (!accepted) return;
  std::lock_guard<std::mutex> lock(fEndedLock);
  fAwaiting = true;
}

void VQzMonitorRemoteDelegate::TakeEndedActions(std::vector<QzEndedMonitorAction>& out) {
  bool ask = false;
  {
    std::lock_guard<std::mutex> lock(fEndedLock);
    ask = fAwaiting;
  }
  if (ask) GetRunningMaintenance(nullptr);
  std::lock_guard<std::mutex> lock(fEndedLock);
  out.insert(out.end(), fEnded.begin(), fEnded.end());
  fEnded.clear();
}

bool VQzMonitorRemoteDelegate::FetchOutputBag(sLONG subCommand, sLONG actionID, VValueBag& out) {
  VPtrStream reply;
  if (!Send(subCommand, actionID, nullptr, reply)) {
    // Nothing was asked: the action goes again at the next step.
    if (fLastError == kMonitorConnectionBusy) fActionError = fLastError;
    return false;
  }
  if (reply.GetByte() == 0) return false;
  return reply.GetValue(out) == VE_OK;
}

void VQzMonitorRemoteDelegate::FetchLogFile(sLONG subCommand, Progress* progress, VString& outPath) {
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  if (!FetchOutputBag(subCommand, progress ? progress->GetProgressID() : 0, *bag)) return;
  VString name;
  bag->GetString(VString("fileName"), name);
  VString local;
  if (IsBareMonitorLogName(name) && VQzMonitor::GetHost().FetchRemoteLogFile(fMonitor->GetDatabase(), name, local)) outPath = local;
}

void VQzMonitorRemoteDelegate::GetVerifyLogFile(sLONG, Progress* progress, VTask*, VString& outPath) {
  FetchLogFile(22, progress, outPath);
}

void VQzMonitorRemoteDelegate::GetCompactLogFile(sLONG, Progress* progress, VTask*, VString& outPath) {
  FetchLogFile(24, progress, outPath);
}

void VQzMonitorRemoteDelegate::GetRequestLog(sLONG, Progress* progress, VTask*) {
  VRefPtr<VValueBag> bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  if (!FetchOutputBag(28, progress ? progress->GetProgressID() : 0, *bag)) return;
  sLONG count = 0;
  bag->GetLong(VString("fileCount"), count);
  for (sLONG n = 1; n <= count && n <= 10000; ++n) {
    VString name;
    if (!bag->GetString(VString(("fileName" + std::to_string(n)).c_str()), name) || !IsBareMonitorLogName(name)) continue;
    VString local;
    VQzMonitor::GetHost().FetchRemoteLogFile(fMonitor->GetDatabase(), name, local);  // one file's failure is ignored
  }
}

void VQzMonitorRemoteDelegate::CompactRecords(VTask*, VValueBag* bag) {
  // The server compacts only once this client is the last one, inside the shutdown it asked
  // for: the program's remote part drives that exchange (requests 91 and 94).
  if (fMonitor) VQzMonitor::GetHost().StartRemoteCompaction(fMonitor->GetDatabase(), bag);
}

void VQzMonitorRemoteDelegate::RestartServer(VValueBag* bag) {
  if (fMonitor && bag) VQzMonitor::GetHost().RequestServerRestart(fMonitor->GetDatabase(), bag);
}
