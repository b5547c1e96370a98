#pragma once
// A delegate that records what the monitor asks of it ("disconnect 3 7 ": the action, then the
// bag's "IDs" when it has some); busy with a code, or failing, when told so.
#include <string>
#include <vector>

#include "server/monitor/IQzMonitorDelegate.h"

class FakeMonitorDelegate : public IQzMonitorDelegate {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> messages;  // the "message" of each message sent
  nexa::VRefPtr<nexa::VValueBag> lastBag;  // of the last compaction or restart
  bool busy = false;
  nexa::sLONG code = 0;
  void Note(const char* what) { calls.push_back(what); }
  void NoteIDs(const char* what, nexa::VValueBag* bag) {
    nexa::VString ids;
    if (bag) bag->GetString(nexa::VString("IDs"), ids);
    calls.push_back(std::string(what) + (ids.IsEmpty() ? "" : " " + ids.ToUTF8()));
  }
  void SetMonitor(VQzMonitor*) override {}
  void TogglePublish(nexa::sLONG, Progress*, nexa::VTask*) override { Note("publish"); }
  void StartStopSQLServer(nexa::sLONG, Progress*, nexa::VTask*) override { Note("sql"); }
  void StartStopHTTPServer(nexa::sLONG, Progress*, nexa::VTask*) override { Note("http"); }
  void StartStopWebServer(nexa::sLONG, Progress*, nexa::VTask*) override {}
  void StartStopSOAPServer(nexa::sLONG, Progress*, nexa::VTask*) override {}
  void ClearHTTPCache(nexa::sLONG, Progress*, nexa::VTask*) override {}
  void VerifyRecords(nexa::VTask*) override { Note("verify"); }
  void VerifyApplication(nexa::VTask*) override {}
  nexa::VString verifyLog;  // the log a verify left, when any
  void GetVerifyLogFile(nexa::sLONG, Progress*, nexa::VTask*, nexa::VString& outPath) override { outPath = verifyLog; }
  void CompactRecords(nexa::VTask*, nexa::VValueBag* bag) override {
    bool remote = false;
    if (bag) bag->GetBool(nexa::VString("IsRemoteAction"), remote);
    lastBag.Set(bag);
    Note(remote ? "compact remote" : "compact");
  }
  void GetCompactLogFile(nexa::sLONG, Progress*, nexa::VTask*, nexa::VString&) override {}
  void RestartServer(nexa::VValueBag* bag) override {
    lastBag.Set(bag);
    Note("restart");
  }
  void BackupRecords(nexa::sLONG, Progress*, nexa::VTask*) override { Note("backup"); }
  void StartStopRequestLog(nexa::sLONG, Progress*, nexa::VTask*) override {}
  void GetRequestLog(nexa::sLONG, Progress*, nexa::VTask*) override {}
  void SendMessageToUsers(nexa::VValueBag* bag) override {
    nexa::VString message;
    if (bag) bag->GetString(nexa::VString("message"), message);
    messages.push_back(message.ToUTF8());
    NoteIDs("message", bag);
  }
  void DisconnectUsers(nexa::VValueBag* bag) override { NoteIDs("disconnect", bag); }
  void KillProcesses(nexa::VValueBag* bag) override { NoteIDs("kill", bag); }
  void PauseProcesses(nexa::VValueBag* bag) override { NoteIDs("pause", bag); }
  void ResumeProcesses(nexa::VValueBag* bag) override { NoteIDs("resume", bag); }
  void DebugProcesses(nexa::VValueBag* bag) override { NoteIDs("debug", bag); }
  bool IsLocal() const override { return true; }
  bool IsRemote() const override { return false; }
  // The error every action then reports.
  nexa::VError failWith = nexa::VE_OK;
  nexa::VError TakeActionError() override { return failWith; }
  bool GetRunningMaintenance(nexa::sLONG* outCode) override {
    if (outCode) *outCode = code;
    return busy;
  }
};
