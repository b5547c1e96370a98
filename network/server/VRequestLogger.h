#pragma once
// The request log of a database: every client/server request, on the client ('cliq') and on the
// server ('srvq'), one tab-separated line each in "QzRequestsLog_N_k.txt", and one line per
// remote process in "QzRequestsLog_ProcessInfo_N_k.txt", in the "Logs" folder beside the
// structure file. Off until started; the files split into numbered parts as they grow, each
// part beginning with its header.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cstdio>
#include "platform/fundus/VUUID.h"
#include "platform/linkwire/IRequestLogger.h"

class VRequestLogger : public nexa::IRequestLogger {
 public:
  // logsFolder: where the files go (made at start when missing). A part ends once it holds
  // splitBytes.
  explicit VRequestLogger(const std::string& logsFolder, nexa::sLONG8 splitBytes = 16 * 1024 * 1024);
  ~VRequestLogger() override;

  // The "Logs" folder of a database whose structure file is given.
  static std::string LogsFolderOf(const std::string& structureFile);

  bool StartLogging();
  bool StartLoggingWithNumber(nexa::sLONG number);
  void StopLogging();
  void FlushLog();
  nexa::sLONG GetLogNumber() const;
  bool IsRunning() const;
  // The request file and the process file of that part both exist.
  bool LogPartExists(nexa::sLONG part) const;
  // "ROS-" and one character per table: 'r' read-only, 'w' writable, '?' beyond the bits.
  void LogReadOnlyState(const std::vector<nexa::uBYTE>& bits, nexa::CDBQzContext* context, nexa::sLONG tableCount);

  void LogMessageText(nexa::OsType component, nexa::CDBQzContext* context, const char* text, nexa::sLONG number) override;
  void LogMessage(nexa::OsType component, nexa::CDBQzContext* context, const nexa::VString& text, nexa::sLONG number,
                  bool sanitise) override;
  void LogRequest(nexa::OsType component, nexa::CDBQzContext* context, nexa::sLONG request, nexa::sLONG bytesIn,
                  nexa::sLONG bytesOut, nexa::sLONG duration) override;
  bool IsEnabled() override;

  // A file that splits into parts "<base>_<k>.txt" as it grows.
  class SplitFile {
   public:
    SplitFile(std::string folder, std::string base, nexa::sLONG8 splitBytes);
    bool Open();
    // True once when a new part began since the last ask: its header is due.
    bool StartedNewPart();
    void Write(const std::string& text);
    void Flush();
    static std::string PartName(const std::string& base, nexa::sLONG part);

   private:
    bool OpenPart();
    std::string fFolder, fBase;
    nexa::sLONG8 fSplitBytes, fWritten = 0;
    nexa::sLONG fPart = 0;
    bool fNewPart = false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> fFile{nullptr, &std::fclose};
  };

 private:
  struct ProcessInfo {
    nexa::sLONG index = -1;
    nexa::VUUID contextID;
    bool remote = false;
    nexa::sLONG taskID = -1, remoteProcess = -1, serverProcess = -1, connection = -1, userID = -1;
    std::string processName, hostName, userName, address;
  };
  void Stop();
  void WriteHeaders(bool requests, bool processes);
  void BeforeLine();
  nexa::sLONG ProcessIndexOf(nexa::CDBQzContext* context);
  void WriteProcessLine(const ProcessInfo& info);
  void WriteMessageLine(nexa::OsType component, nexa::CDBQzContext* context, const std::string& text, nexa::sLONG number);

  mutable std::mutex fLock;
  std::string fFolder;
  nexa::sLONG8 fSplitBytes;
  bool fEnabled = true;
  bool fRunning = false;
  nexa::sLONG fLogNumber = 1;
  std::unique_ptr<SplitFile> fRequests, fProcesses;
  nexa::sLONG fProcessCount = 0;
  std::string fSession;
  std::map<nexa::VUUID, ProcessInfo> fProcessMap;
};
