#include "app/QzRemoteClientRun.h"

#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <iostream>
#include <sstream>
#include <set>
#include <thread>
#include <vector>

#include "app/QzBuiltFolderRun.h"
#include "app/QzClientCallRunner.h"
#include "app/QzClientMonitorHost.h"
#include "app/QzCommandLine.h"
#include "app/QzNetworkFailureDialog.h"
#include "app/QzRemoteServiceLines.h"
#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/taskuser.h"
#include "database/IQzRemoteEngine.h"
#include "database/RemoteResourceChannel.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/deploy/FolderSync.h"
#include "design/deploy/ResourceFolderNotifications.h"
#include "commands/ResourceSynchronizer.h"
#include "design/toolbox/ToolKitResourceUpdater.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"
#include "runtime/StandardFolder.h"
#include "runtime/VErrorQz_generic.h"
#include "network/protocol/QzBuiltApplication.h"
#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzEngineRequests.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "platform/storex/DBQzErrors.h"
#include "network/transport/QzClientUpdate.h"
#include "network/transport/VQzRemoteClient.h"
#include "network/transport/VQzRemoteClientLink.h"
#include "network/transport/VQzUserLockManager_proxy.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/storex/DBQzTypes.h"
#include "resources/VQzUserLockManager.h"
#include "security/VSecurityItem.h"
#include "security/VSecurityManager.h"

using namespace nexa;

namespace {

// What a failed request says: the engine's error, the reply status or the lost connection, named.
std::string DescribeFailure(const std::string& what, VError err, sWORD status) {
  std::string reason;
  if (ErrorComponent(err) == kCOMPONENT_DBMG) {
    reason = std::string(GetDBErrorText(ErrorCode(err))) + " (engine error " + std::to_string(ErrorCode(err)) + ")";
  } else if (status == 0 && ErrorComponent(err) == kCOMPONENT_QZRT) {
    reason = ErrorCode(err) == kQzStatus_NoConnection ? "no connection to the server"
                                                      : "the connection to the server was lost";
    reason += " (network error " + std::to_string(ErrorCode(err)) + ")";
  } else {
    switch (status) {
      case kQzEngineStatus_NoSuchTable: reason = "no such table"; break;
      case kQzEngineStatus_NoSuchField: reason = "no such field"; break;
      case kQzEngineStatus_NoRecord: reason = "no current record"; break;
      case kQzEngineStatus_Locked: reason = "the record is locked"; break;
      case kQzEngineStatus_SaveFailed: reason = "the record was not saved"; break;
      case kQzEngineStatus_BadRequest: reason = "the server could not read the request"; break;
      case kQzReply_NotLoggedIn: reason = "not logged in"; break;
      case kQzReply_NotAllowed: reason = "not allowed"; break;
      case kQzReply_TooLarge: reason = "the request is too large"; break;
      default:
        // The language errors a save adds beside the engine's.
        switch (ErrorCode(err)) {
          case -9998: reason = "a unique field's value is already used"; break;
          case -9987: reason = "the record was deleted meanwhile"; break;
          case -9999: reason = "the data file is read-only"; break;
          default: {
            // Otherwise as the server described it, when it did.
            VErrorContext* errors = VTask::GetCurrent()->GetErrorContext(false);
            const sLONG count = errors ? errors->GetErrorCount() : 0;
            VErrorBase* last = count > 0 ? errors->GetErrorAt(count - 1) : nullptr;
            VString text;
            if (last && last->GetError() == err) last->GetErrorDescription(text);
            reason = text.IsEmpty() ? std::string("error") : text.ToUTF8();
            break;
          }
        }
        reason += " (error " + std::to_string(ErrorCode(err)) + ")";
        break;
    }
  }
  return what + " failed: " + reason + " (status " + std::to_string(status) + ")";
}


std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::string word;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && (c == ' ' || c == '\t' || c == ',')) {
      if (!word.empty()) out.push_back(word);
      word.clear();
      continue;
    }
    word.push_back(c);
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

// A value typed as the field's kind wants it.
std::unique_ptr<VValue> MakeValue(sLONG kind, const std::string& text) {
  switch (kind) {
    case DB_BOOLEAN:
      return std::make_unique<VBoolean>(text == "true" || text == "1");
    case DB_BYTE:
    case DB_WORD:
    case DB_LONG:
      return std::make_unique<VLong>(sLONG(std::strtol(text.c_str(), nullptr, 10)));
    case DB_LONG8:
      return std::make_unique<VLong8>(sLONG8(std::strtoll(text.c_str(), nullptr, 10)));
    case DB_REAL:
    case DB_FLOAT:
      return std::make_unique<VReal>(std::strtod(text.c_str(), nullptr));
    default:
      return std::make_unique<VString>(VString(text.c_str()));
  }
}

sLONG Comparison(const std::string& op) {
  static const char* ops[] = {"=", "#", ">", ">=", "<", "<="};
  for (sLONG i = 0; i < 6; ++i)
    if (op == ops[i]) return i + 1;
  return 0;
}

std::string ValueText(const VValue& value) {
  VString text;
  if (auto* single = dynamic_cast<const VValueSingle*>(&value)) single->GetString(text);
  return text.ToUTF8();
}

class ScriptRunner {
 public:
  explicit ScriptRunner(VQzRemoteClient& client) : fClient(client) {}

  // Runs one line; false stops the script.
  bool Run(const std::vector<std::string>& w) {
    const std::string& op = w[0];
    if (op == "echo") {
      std::string text;
      for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
      std::cout << text << "\n";
      return true;
    }
    if (op == "wait-file") return WaitFile(w);
    if (op == "lock") return Lock(w);
    if (op == "unlock") return Unlock();
    if (bool ok = true; RunRemoteServiceLine(fClient, w, ok)) return ok || Fail(op + " failed");
    if (op == "touch") {
      std::ofstream(w.at(1)).flush();
      return true;
    }
    if (op == "table") {
      fTable = fClient.FindTable(w.at(1));
      if (fTable == 0) return Fail("no table " + w.at(1));
      return true;
    }
    if (op == "all") return Count(kQzEngine_AllRecords, "all", [&](VStream* s) { s->PutLong(fTable); });
    if (op == "query") return Query(w);
    if (op == "order") return Order(w);
    if (op == "list") return List(w);
    if (op == "load") return Load(w);
    if (op == "set") {
      sLONG field = fClient.FindField(fTable, w.at(1));
      if (!field) return Fail("no field " + w.at(1));
      fPending.emplace_back(field, w.at(2));
      return true;
    }
    if (op == "new") return Simple(kQzEngine_NewRecord, "new record");
    if (op == "save") return Save();
    if (op == "delete") return Simple(kQzEngine_Delete, "delete");
    if (op == "unload") return Simple(kQzEngine_Unload, "unload");
    if (op == "begin" || op == "commit" || op == "cancel") {
      sWORD id = op == "begin" ? kQzEngine_StartTransaction
                 : op == "commit" ? kQzEngine_ValidateTransaction
                                  : kQzEngine_CancelTransaction;
      sLONG level = 0;
      sWORD status = 0;
      VError err = fClient.Request(id, nullptr, [&](VStream* s) { level = s->GetLong(); }, &status);
      if (err) return Fail(DescribeFailure(op, err, status));
      std::cout << op << ": transaction level " << level << "\n";
      return true;
    }
    if (op == "shutdown-server") {
      sWORD status = 0;
      VError err = fClient.Request(kQzRequest_ShutdownServer, nullptr, nullptr, &status);
      if (status == kQzReply_NotAllowed) {
        std::cout << "shutdown-server: refused, the administrators only\n";
        return true;
      }
      if (err) return Fail(DescribeFailure("shutdown-server", err, status));
      std::cout << "shutdown-server: the server stops\n";
      return true;
    }
    if (op == "records") {
      sLONG count = 0;
      VError err = fClient.Request(kQzEngine_RecordsInTable, [&](VStream* s) { s->PutLong(fTable); },
                                   [&](VStream* s) { count = s->GetLong(); });
      if (err) return Fail("records failed");
      std::cout << "records in table: " << count << "\n";
      return true;
    }
    if (op == "sequence") {
      sLONG next = 0;
      VError err = fClient.Request(kQzEngine_SequenceNumber, [&](VStream* s) { s->PutLong(fTable); },
                                   [&](VStream* s) { next = s->GetLong(); });
      if (err) return Fail("sequence failed");
      std::cout << "sequence: " << next << "\n";
      return true;
    }
    return Fail("unknown operation " + op);
  }

  bool Failed() const { return fFailed; }
  ~ScriptRunner() {
    if (fLocks) fLocks->UnlockAll(std::set<VUUID>(fHeld.begin(), fHeld.end()));
  }

 private:
  bool Fail(const std::string& text) {
    std::cout << "error: " << text << "\n";
    fFailed = true;
    return false;
  }

  // lock KIND [ID]: a design lock held on the server until unlock or the end of the run.
  bool Lock(const std::vector<std::string>& w) {
    if (w.size() < 2) return Fail("lock needs a kind");
    if (!fLocks) fLocks = VRefPtr<VQzUserLockManager_proxy>::Adopt(new VQzUserLockManager_proxy(nullptr, &fClient));
    const sLONG id = w.size() > 2 ? sLONG(std::strtol(w[2].c_str(), nullptr, 10)) : 0;
    auto request = VRefPtr<VValueBag>::Adopt(new VValueBag());
    VValueBag* object = request->AddElement(VString("object"));
    object->SetString(VString("object_kind"), VString(w[1].c_str()));
    if (id != 0) object->SetLong(VString("object_id"), id);
    request->AddElement(VString("locker"), BuildLockerBag().Get());
    VRefPtr<VValueBag> holder;
    VUUID lockID;
    const std::string path = MakeLockPath(*object).ToUTF8();
    if (fLocks->TryLock(*request, holder, lockID)) {
      fHeld.push_back(lockID);
      std::cout << "lock: " << path << " granted\n";
      return true;
    }
    std::cout << "lock: " << path << " refused";
    if (holder) {
      VString user, host, task;
      holder->GetString(VString("user_name"), user);
      holder->GetString(VString("host_name"), host);
      holder->GetString(VString("task_name"), task);
      std::cout << ", held by " << user.ToUTF8() << " on " << host.ToUTF8() << " (" << task.ToUTF8() << ")";
    }
    std::cout << "\n";
    return true;
  }

  bool Unlock() {
    size_t freed = 0;
    for (const VUUID& id : fHeld) freed += fLocks->Unlock(id) ? 1 : 0;
    std::cout << "unlock: " << freed << " of " << fHeld.size() << " released\n";
    fHeld.clear();
    return true;
  }

  bool WaitFile(const std::vector<std::string>& w) {
    // Two clients of one server take turns through marker files; a minute is plenty.
    for (int i = 0; i < 600; ++i) {
      if (std::filesystem::exists(w.at(1))) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return Fail("gave up waiting for " + w.at(1));
  }

  bool Count(sWORD id, const std::string& what, const std::function<void(VStream*)>& write) {
    sLONG count = 0;
    sWORD status = 0;
    VError err = fClient.Request(id, write, [&](VStream* s) { count = s->GetLong(); }, &status);
    if (err) return Fail(DescribeFailure(what, err, status));
    std::cout << what << ": " << count << " records\n";
    return true;
  }

  bool Simple(sWORD id, const std::string& what) {
    sWORD status = 0;
    VError err = fClient.Request(id, [&](VStream* s) { s->PutLong(fTable); }, nullptr, &status);
    if (status == kQzEngineStatus_Locked) {
      std::cout << what << ": refused, the record is locked\n";
      return true;
    }
    if (err) return Fail(DescribeFailure(what, err, status));
    return true;
  }

  // query FIELD OP VALUE [and|or|except FIELD OP VALUE]...
  bool Query(const std::vector<std::string>& w) {
    struct Line {
      sLONG conjunction, field, comparison;
      std::unique_ptr<VValue> value;
    };
    std::vector<Line> lines;
    size_t i = 1;
    while (i < w.size()) {
      sLONG conjunction = 0;
      if (!lines.empty()) {
        conjunction = w[i] == "and" ? 1 : w[i] == "or" ? 2 : w[i] == "except" ? 3 : 0;
        if (!conjunction) return Fail("query: and, or or except expected before " + w[i]);
        ++i;
      }
      if (i + 3 > w.size()) return Fail("query: incomplete line");
      sLONG field = fClient.FindField(fTable, w[i]);
      sLONG comparison = Comparison(w[i + 1]);
      if (!field || !comparison) return Fail("query: bad line at " + w[i]);
      lines.push_back({conjunction, field, comparison, MakeValue(fClient.GetFieldKind(fTable, field), w[i + 2])});
      i += 3;
    }
    if (lines.empty()) return Fail("query: no line");
    return Count(kQzEngine_Query, "query", [&](VStream* s) {
      s->PutLong(fTable);
      s->PutLong(sLONG(lines.size()));
      for (Line& line : lines) {
        s->PutLong(line.conjunction);
        s->PutLong(line.field);
        s->PutLong(line.comparison);
        s->PutValue(*line.value);
      }
    });
  }

  // order FIELD [asc|desc] ...
  bool Order(const std::vector<std::string>& w) {
    std::vector<std::pair<sLONG, sLONG>> lines;
    for (size_t i = 1; i < w.size(); ++i) {
      sLONG field = fClient.FindField(fTable, w[i]);
      if (!field) return Fail("order: no field " + w[i]);
      sLONG direction = 1;
      if (i + 1 < w.size() && (w[i + 1] == "asc" || w[i + 1] == "desc")) direction = w[++i] == "asc" ? 1 : 0;
      lines.emplace_back(field, direction);
    }
    return Count(kQzEngine_OrderBy, "order", [&](VStream* s) {
      s->PutLong(fTable);
      s->PutLong(sLONG(lines.size()));
      for (auto& [field, direction] : lines) {
        s->PutLong(field);
        s->PutLong(direction);
      }
    });
  }

  struct Loaded {
    sLONG number = -1, locked = 0;
    std::string holder, host, process;
    std::vector<std::pair<sLONG, std::unique_ptr<VValue>>> fields;
  };

  VError LoadAt(sLONG index, bool readOnly, Loaded& out, sWORD& status) {
    return fClient.Request(
        kQzEngine_Load,
        [&](VStream* s) {
          s->PutLong(fTable);
          s->PutLong(index);
          s->PutLong(readOnly ? 1 : 0);
        },
        [&](VStream* s) {
          out.number = s->GetLong();
          out.locked = s->GetLong();
          VString text;
          s->GetString(text);
          out.holder = text.ToUTF8();
          s->GetString(text);
          out.host = text.ToUTF8();
          s->GetString(text);
          out.process = text.ToUTF8();
          sLONG count = s->GetLong();
          for (sLONG i = 0; i < count && s->GetLastError() == VE_OK; ++i) {
            sLONG field = s->GetLong();
            out.fields.emplace_back(field, std::unique_ptr<VValue>(s->GetValue()));
          }
        },
        &status);
  }

  std::string FieldText(const Loaded& record, const std::string& name) {
    sLONG field = fClient.FindField(fTable, name);
    for (auto& [number, value] : record.fields)
      if (number == field && value) return ValueText(*value);
    return "?";
  }

  // list FIELD...: every selected record, read-only.
  bool List(const std::vector<std::string>& w) {
    sLONG count = 0;
    VError err = fClient.Request(kQzEngine_Selection, [&](VStream* s) { s->PutLong(fTable); },
                                 [&](VStream* s) { count = s->GetLong(); });
    if (err) return Fail("list failed");
    for (sLONG i = 0; i < count; ++i) {
      Loaded record;
      sWORD status = 0;
      if (VError err = LoadAt(i, true, record, status)) return Fail(DescribeFailure("list: load", err, status));
      std::string line;
      for (size_t f = 1; f < w.size(); ++f) line += (f > 1 ? " " : "") + FieldText(record, w[f]);
      std::cout << "  " << line << "\n";
    }
    return true;
  }

  // load INDEX [readonly] FIELD...: loads for writing (locks) unless read-only.
  bool Load(const std::vector<std::string>& w) {
    sLONG index = std::atoi(w.at(1).c_str());
    size_t first = 2;
    bool readOnly = w.size() > 2 && w[2] == "readonly";
    if (readOnly) ++first;
    Loaded record;
    sWORD status = 0;
    if (VError err = LoadAt(index, readOnly, record, status)) return Fail(DescribeFailure("load", err, status));
    std::string line = "load: record " + std::to_string(record.number);
    for (size_t f = first; f < w.size(); ++f) line += " " + FieldText(record, w[f]);
    if (record.locked) line += ", locked by " + record.holder + " (" + record.process + ")";
    std::cout << line << "\n";
    return true;
  }

  bool Save() {
    sWORD status = 0;
    sLONG number = 0;
    VError err = fClient.Request(
        kQzEngine_SaveFields,
        [&](VStream* s) {
          s->PutLong(fTable);
          s->PutLong(sLONG(fPending.size()));
          for (auto& [field, text] : fPending) {
            s->PutLong(field);
            s->PutValue(*MakeValue(fClient.GetFieldKind(fTable, field), text));
          }
        },
        [&](VStream* s) { number = s->GetLong(); }, &status);
    fPending.clear();
    if (status == kQzEngineStatus_Locked) {
      std::cout << "save: refused, the record is locked\n";
      return true;
    }
    if (err) return Fail(DescribeFailure("save", err, status));
    std::cout << "save: record " << number << "\n";
    return true;
  }

  VQzRemoteClient& fClient;
  sLONG fTable = 0;
  std::vector<std::pair<sLONG, std::string>> fPending;
  bool fFailed = false;
  VRefPtr<VQzUserLockManager_proxy> fLocks;
  std::vector<VUUID> fHeld;
};

// ${NAME} stands for the environment variable NAME (empty when unset).
std::string ExpandVariables(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    size_t end = line.compare(i, 2, "${") == 0 ? line.find('}', i + 2) : std::string::npos;
    if (end == std::string::npos) {
      out.push_back(line[i]);
      continue;
    }
    const char* value = std::getenv(line.substr(i + 2, end - i - 2).c_str());
    out += value ? value : "";
    i = end;
  }
  return out;
}

}  // namespace

// The server offers a build this client is not: the user is asked whether to update.
bool AskClientUpdate();

namespace {

// Where an accepted update goes. The client is the built application's folder this program was
// started from (it holds the build the server checks): the update folder and the replaced
// files lie beside it, and its own updater is the one inside it. qzupdater, beside this program,
// swaps the expanded copy in once this client quit and starts it again on the same connection.
bool PrepareClientUpdate(const QzCommandLine& cl, QzClientUpdateRun& run) {
  const std::filesystem::path& client = GetBuiltClientFolder();
  const std::filesystem::path programs = GetStandardFolder(1, false, nullptr);
  if (client.empty() || programs.empty()) return false;
  run.updateFolder = ClientUpdateFolder();
  run.installedUpdater = client / "Resources" / "Updater";
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  run.launch = [cl, client, programs, program](const std::filesystem::path& expansion, const std::filesystem::path&) {
    std::vector<std::string> args = {(programs / "qzupdater").string(), "--wait", std::to_string(::getpid()),
                                      "--client", client.string(), "--new", expansion.string(), "--",
                                      program.string(), client.string(), "--connect", cl.connectAddress};
    for (auto [option, value] : {std::pair{"--user", &cl.userName}, {"--pin", &cl.pinnedFingerprint},
                                 {"--password-file", &cl.passwordFile}, {"--remote-script", &cl.remoteScript},
                                 {"--transport", &cl.transport}})
      if (!value->empty()) {
        args.push_back(option);
        args.push_back(*value);
      }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    return ::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
  };
  return true;
}

// A run of a bare structure file has no folder an update could replace: it is refused, and
// nothing is asked.
bool RefuseClientUpdate() {
  if (GetBuiltClientFolder().empty())
    std::cerr << "qzdeskrun: the server serves another build of this application; this client was not started "
                 "from a built application folder and cannot update itself\n";
  return false;
}

bool AskClientUpdateIfBuilt() {
  if (GetBuiltClientFolder().empty()) return RefuseClientUpdate();
  return GetBuiltApplication().noQueryForUpgrade || AskClientUpdate();
}

}  // namespace

// Built clients may share a parent folder: each has its own update and replaced-files folder
// there, named after it, so that one client's start never touches another's update.
std::filesystem::path ClientUpdateFolder() {
  const std::filesystem::path& client = GetBuiltClientFolder();
  return client.empty() ? std::filesystem::path() : client.parent_path() / "$TempoQzClient" / client.filename();
}

void CleanAfterClientUpdate() {
  namespace fs = std::filesystem;
  const fs::path& client = GetBuiltClientFolder();
  if (client.empty()) return;
  const fs::path update = ClientUpdateFolder();
  const fs::path replaced = client.parent_path() / kQzReplacedFiles / client.filename();
  std::error_code ec;
  // A client left in the update folder is one the updater could not move aside (the old one, or
  // a new one it did not swap in): it joins the replaced files for the trash, never deleted.
  const fs::path left = update / kQzUpdateExpansion;
  bool keepUpdate = false;
  if (fs::exists(left, ec)) {
    fs::create_directories(replaced, ec);
    fs::path aside = replaced / client.filename();
    for (int n = 2; fs::exists(aside, ec); ++n)
      aside = replaced / (client.filename().string() + "." + std::to_string(n));
    fs::rename(left, aside, ec);
    if (ec) {
      keepUpdate = true;
      std::cerr << "qzdeskrun: cannot move " << left.string() << " to " << replaced.string() << " (" << ec.message()
                << "); it stays where it is\n";
    }
  }
  if (!keepUpdate) {
    EmptyUpdateFolder(update);
    fs::remove(update.parent_path(), ec);  // only once no other client's update is in it
  }
  if (RecycleFolderToTrash(replaced)) fs::remove(replaced.parent_path(), ec);
}

bool AskClientUpdate() {
  QzDialogRequest request;
  request.form = "UpgradeClient";
  request.texts.emplace_back("mess0", VString("The server runs a newer version of this application. Update it now?"));
  request.choices = {"bOK", "bCancel"};
  request.defaultChoice = "bCancel";
  return RunHeadlessDialog(request).hit == "bOK";
}

namespace {

// A first connection that did not open: an update taking over says so and ends well; a refusal
// is the run's error, on standard error as when the application's own connection is refused.
int EndRefusedConnection(nexa::sWORD status, const std::string& error) {
  (status == kQzConnect_Updating ? std::cout : std::cerr) << "qzdeskrun: " << error << "\n";
  return status == kQzConnect_Updating ? 0 : 1;
}

// The program's first connection, the one that settles an update the server offers: 0 or the
// refusal, its text in error. False when the password cannot be read (said on standard error).
bool OpenFirstConnection(const QzCommandLine& cl, VQzRemoteClient& client, const char* task, QzLoginSecret& secret,
                         nexa::sWORD& status, std::string& error) {
  std::string password;
  if (!ReadCommandLinePassword(cl, password)) {
    std::cerr << "qzdeskrun: cannot read the password file " << cl.passwordFile << "\n";
    return false;
  }
  client.SetUpdateQuestion(AskClientUpdateIfBuilt);
  client.SetUpdateRun([&cl](QzClientUpdateRun& run) { return PrepareClientUpdate(cl, run); });
  secret = QzLoginSecret(password);
  status = client.Open(cl.connectAddress, cl.pinnedFingerprint, cl.userName, secret, task, error);
  return true;
}

}  // namespace

int CheckClientBuild(const QzCommandLine& cl) {
  if (cl.connectAddress.empty()) return -1;
  VQzRemoteClient client;
  QzLoginSecret secret;
  std::string error;
  nexa::sWORD status = 0;
  if (!OpenFirstConnection(cl, client, "Build check", secret, status, error)) return 2;
  if (status == 0) {
    if (!GetBuiltClientFolder().empty())
      std::cerr << "qzdeskrun: build " << GetBuiltApplication().currentVersion << " accepted by " << cl.connectAddress
                << "\n";
    return -1;
  }
  return EndRefusedConnection(status, error);
}

namespace {

// One process's link to the server: its own client and process connections.
class VQzRemoteEngineLink final : public VQzRemoteClientLink {
 public:
  VQzRemoteEngineLink() : VQzRemoteClientLink(&fClient) {}
  VQzRemoteClient fClient;
};

struct RemoteEngineSettings {
  std::string address, fingerprint, user;
  QzLoginSecret secret;  // the password, in memory only
};
RemoteEngineSettings* gRemoteEngine = nullptr;
bool gStructureRefused = false;  // the server serves another structure than the one given

IQzRemoteEngine* OpenRemoteEngineLink(VQzDatabase& database) {
  if (!gRemoteEngine) return nullptr;
  auto link = VRefPtr<VQzRemoteEngineLink>::Adopt(new VQzRemoteEngineLink());
  // A built client's update was settled before its application ran.
  link->fClient.SetUpdateQuestion(RefuseClientUpdate);
  std::string error;
  taskuser* record = GetCurrentTaskUser();
  std::string task = record ? record->GetName().ToUTF8() : std::string("Remote client");
  if (link->fClient.Open(gRemoteEngine->address, gRemoteEngine->fingerprint, gRemoteEngine->user,
                         gRemoteEngine->secret, task, error) != 0) {
      if (VTask* current = VTask::GetCurrent())
      current->PushRetainedError(new VErrorQz_generic(-10002, VString(), VString(error.c_str()), VString()));
    return nullptr;
  }
  // The structure given must be the one the server serves: its methods would run on data of
  // another structure.
  VString served, servedName, localName;
  const CDBQzBase* local = database.GetEngineDatabase();
  if (local && link->fClient.GetDatabaseInfo().GetString(VString("structure_uuid"), served) &&
      served.ToUTF8() != local->GetUUID().ToText()) {
    link->fClient.GetDatabaseInfo().GetString(VString("database_name"), servedName);
    database.GetName(localName, true);
    std::string text = "the structure " + localName.ToUTF8() + " (" + local->GetUUID().ToText() +
                       ") is not the one the server serves, " + servedName.ToUTF8() + " (" + served.ToUTF8() + ")";
    std::cerr << "qzdeskrun: " << text << "\n";
    gStructureRefused = true;
    if (VTask* current = VTask::GetCurrent())
      current->PushRetainedError(new VErrorQz_generic(-10002, VString(), VString(text.c_str()), VString()));
    return nullptr;
  }
  return link.Forget();
}

}  // namespace

namespace {

// The structure notices of this client's design tools, on a connection of their own.
VError SendStructInfo(const VStructInfo& info) {
  static std::unique_ptr<VQzRemoteClient> client;
  if (!client || client->HasFailed() || !client->GetProcessConnection()) {
    client = std::make_unique<VQzRemoteClient>();
    std::string error;
    if (OpenRemoteClient(*client, "Structure notices", error) != 0) return MakeQZRTError(kQzStatus_NoConnection);
  }
  sWORD status = 0;
  VError err = client->Request(kQzRequest_AnnounceStructureChange, [&](VStream* s) { info.WriteToStream(s); },
                               nullptr, &status);
  return err != VE_OK ? err : status != 0 ? MakeQZRTError(status) : VE_OK;
}

}  // namespace

bool InstallRemoteEngine(const QzCommandLine& cl) {
  std::string password;
  if (!ReadCommandLinePassword(cl, password)) return false;
  static RemoteEngineSettings settings;
  settings.address = cl.connectAddress;
  settings.fingerprint = cl.pinnedFingerprint;
  settings.user = cl.userName;
  settings.secret = QzLoginSecret(password);
  gRemoteEngine = &settings;
  GetDatabaseServices().openRemoteEngine = &OpenRemoteEngineLink;
  // The login is the server's, proved when the client attaches before anything of the application
  // runs: the client's copy of the structure logs in as that user without a dialog of its own,
  // which nobody could answer with --user (nor its copy prove, the verifiers staying beside the
  // server's structure).
  GetDatabaseServices().runLoginDialog = [](VQzDatabase& database, VDatabaseStartupParameters*) -> sWORD {
    VSecurityManager* security = database.GetSecurityManager();
    if (!security) return 1;
    const sLONG user = security->FindUserID(1, VString(gRemoteEngine->user.c_str()));
    return user != 0 && security->SetProcessUser(user) ? 0 : 1;
  };
  // The design locks of the application are the server's, asked on a connection of their own.
  SetLockerUserName(VString(cl.userName.c_str()));
  SetUserLockManagerFactory([](VQzDatabase* database) -> VQzUserLockManager* {
    auto client = std::make_unique<VQzRemoteClient>();
    std::string error;
    if (OpenRemoteClient(*client, "Design locks", error) != 0) {
      std::cerr << "qzdeskrun: design locks: " << error << "\n";
      // Refused at once, as after a failure of the network.
      client->ConnectionFailed(MakeQZRTError(kQzStatus_NoConnection));
    }
    return new VQzUserLockManager_proxy(database, std::move(client));
  });
  SetStructInfoSender(&SendStructInfo);
  InstallClientCallRunner();
  // The administration window of this client watches the server it connects to.
  InstallClientMonitorHost();
  return true;
}

bool IsRemoteEngineInstalled() { return gRemoteEngine != nullptr; }

short OpenRemoteClient(VQzRemoteClient& client, const std::string& task, std::string& error) {
  if (!gRemoteEngine) return -10002;
  return client.Open(gRemoteEngine->address, gRemoteEngine->fingerprint, gRemoteEngine->user, gRemoteEngine->secret,
                     task, error);
}

namespace {
VRefPtr<CPseudoResClientServer> gRemoteResources;
// The database's Resources loop: it follows the server's changes on a connection of its own.
std::unique_ptr<VResourceFolderClient> gResourceLoop;
}  // namespace

namespace {

// The server's Plugins, Components, extras and Resources folders mirrored beside the client's
// structure as it connects; the Resources run waits while the server builds its cache.
void SyncServerFolders(VQzDatabase* database) {
  VQzRemoteClient client;
  std::string error;
  if (OpenRemoteClient(client, "Folder sync", error) != 0) {
    std::cerr << "qzdeskrun: folder sync: " << error << "\n";
    return;
  }
  for (sLONG kind : GetConnectionSyncKinds()) {
    VError err = VE_OK;
    FolderSyncRun run;
    for (int attempt = 0; attempt < 100; ++attempt) {
      err = SyncFolderWithServer(&client, client.GetProcessConnection(), database, kind, &run);
      if (err != MakeVError(kCOMPONENT_NEXA, 5)) break;
      VTask::Sleep(100);
    }
    for (const std::string& name : run.refused)
      std::cerr << "qzdeskrun: folder sync: the server's \"" << name << "\" was not taken\n";
    if (err != VE_OK) {
      VString folder;
      GetSyncFolderName(folder, kind);
      std::cerr << "qzdeskrun: the folder \"" << folder.ToUTF8() << "\" could not be brought up to date\n";
    } else if (!run.downloaded.empty()) {
      VString folder;
      GetSyncFolderName(folder, kind);
      std::cerr << "qzdeskrun: folder sync: " << folder.ToUTF8() << ": " << run.downloaded.size() << " files fetched, "
                << run.expanded.size() << " archives expanded\n";
    }
  }
}

}  // namespace

bool AttachRemoteEngine(VQzDatabase* database) {
  if (!gRemoteEngine || !database || !database->GetEngineDatabase()) return true;
  // The structure is checked before anything of the server's comes here. The link then reads the
  // structure's resources on the server.
  VRefPtr<IQzRemoteEngine> link = VRefPtr<IQzRemoteEngine>::Adopt(OpenRemoteEngineLink(*database));
  if (!link && gStructureRefused) return false;
  // The user that logged in is the current user of the application's processes.
  if (VSecurityManager* security = database->GetSecurityManager())
    if (const sLONG user = security->FindUserID(1, VString(gRemoteEngine->user.c_str())); user != 0)
      security->SetProcessUser(user);
  SyncServerFolders(database);
  database->GetEngineDatabase()->SetRemote(true);
  // Whether a Files page is open or not, the copy of the Resources folder follows the server.
  auto connection = std::make_unique<VQzRemoteClient>();
  std::string error;
  if (OpenRemoteClient(*connection, "Resources", error) == 0)
    gResourceLoop = StartResourceFolderClient(database, std::move(connection));
  else
    std::cerr << "qzdeskrun: the Resources folder's changes: " << error << "\n";
  // The policy "ask" puts its question in a window of its own.
  if (gResourceLoop) InstallResourceUpdateQuestion(*gResourceLoop);
  SetResourceSynchronizer([](VQzDatabase* base) -> VError {
    VResourceFolderClient* folder = VResourceFolderClient::Get(base);
    return folder ? folder->Synchronize() : VE_OK;
  });
  // The structure's resources are read on the server, through a store with a link of its own.
  CPseudoResManager* manager = database->GetPseudoResourceManager();
  if (!manager || !link) return true;
  auto store = VRefPtr<CPseudoResClientServer>::Adopt(
      new CPseudoResClientServer(std::make_unique<VRemoteResourceChannel>(link.Get()), manager));
  if (store->OpenClientServerStore(1, 0) == 0) gRemoteResources = store;
  return true;
}

void DetachRemoteResources() {
  gResourceLoop.reset();
  gRemoteResources = nullptr;
}

int RunRemoteClient(const QzCommandLine& cl) {
  // What the script prints of the server's figures is in the program's own texts, as a window
  // would show them (the monitor's merged rows are named by them).
  if (!VQzLocalizationManager::GetApplicationManager()) LoadApplicationLocalization();
  VQzRemoteClient client;
  QzLoginSecret secret;
  std::string error;
  nexa::sWORD status = 0;
  if (!OpenFirstConnection(cl, client, "Remote client", secret, status, error)) return 2;
  if (status != 0) return EndRefusedConnection(status, error);
  std::cerr << "qzdeskrun: connected to " << cl.connectAddress;
  if (!client.GetServerFingerprint().empty()) std::cerr << ", certificate sha256 " << client.GetServerFingerprint();
  std::cerr << "\n";
  if (cl.remoteScript.empty()) return 0;
  std::ifstream script(cl.remoteScript);
  if (!script) {
    std::cerr << "qzdeskrun: cannot read the script " << cl.remoteScript << "\n";
    return 2;
  }
  ScriptRunner runner(client);
  std::string line;
  while (std::getline(script, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> words = Words(ExpandVariables(line));
    if (words.empty()) continue;
    const bool ran = runner.Run(words);
    // A line that failed with the connection asks, as one that went through before it broke.
    if (!ran && !client.HasFailed()) break;
    if (client.HasFailed()) {
      std::cout << "qzdeskrun: the connection to the server failed\n";
      // Reconnecting opens the connections again under this client's identity; the script goes
      // on with its next line.
      if (!ShowNetworkFatalError(client.GetLastFailure()) ||
          client.Open(cl.connectAddress, cl.pinnedFingerprint, cl.userName, secret, "Remote client", error) != 0)
        return 1;
      std::cout << "qzdeskrun: reconnected\n";
    }
  }
  return runner.Failed() ? 1 : 0;
}
