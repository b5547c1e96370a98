#include "app/QzClientCallRunner.h"

#include <memory>
#include <string>
#include <vector>

#include "app/QzApplicationProcess.h"
#include "app/QzRemoteClientRun.h"
#include "app/process/QzLanguageProcess.h"
#include "database/VDatabaseServices.h"
#include "database/VQzDatabase.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/ValueCell.h"
#include "network/transport/VClientToClientRemote.h"
#include "network/transport/VQzRemoteClient.h"
#include "runtime/QzProcessAPI.h"

using nexa::sLONG;
using nexa::VString;

namespace {

struct CallRunner {
  VString name;
  bool answered = false;
  bool registered = false;
  bool stop = false;
  bool ended = false;
};
// The one registration of this client; null when none. The process that runs it holds it too.
std::shared_ptr<CallRunner> gRunner;

constexpr sLONG kPollTicks = 3;

void WaitTicks(sLONG ticks) {
  DelayProcess(CurrentProcessNumber(), ticks);
  YieldToScheduler();
}

// The method with its parameters, texts each ended by a zero byte.
bool RunCall(const VString& methodName, sLONG count, const std::vector<char>& data) {
  VQzDatabase* database = GetHostDatabase();
  taskuser* record = GetCurrentTaskUser();
  VDBLanguageContext* language = record ? record->GetLanguageContext() : nullptr;
  if (!database || !language) return false;
  auto method = nexa::VRefPtr<VMethodInfo>::Adopt(database->FindMethodInfo(methodName));
  if (!method) return false;
  std::vector<ValueCell> cells(1);
  cells[0].type = VT_UNDEFINED;
  size_t at = 0;
  for (sLONG i = 0; i < count && at <= data.size(); ++i) {
    size_t end = at;
    while (end < data.size() && data[end] != 0) ++end;
    ValueCell cell{};
    StringToTextCell(VString(std::string(data.data() + at, end - at).c_str()), &cell);
    cells.push_back(cell);
    at = end + 1;
  }
  nexa::sWORD err = VDBLanguageContext::CallProjectMethod(language, method.Get(), sLONG(cells.size()) - 1,
                                                          cells.data(), nullptr, nullptr, 0, 0);
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  return err == 0;
}

void CallRunnerEntry(taskuser* record) {
  std::unique_ptr<std::shared_ptr<CallRunner>> held(static_cast<std::shared_ptr<CallRunner>*>(record->GetEntryData()));
  std::shared_ptr<CallRunner> runner = *held;
  if (VQzDatabase* database = GetHostDatabase(); database && !record->GetLanguageContext())
    database->InitProcessLanguage(record);
  VQzRemoteClient client;
  std::string error;
  {
    VClientToClientRemote calls(client);
    runner->registered = OpenRemoteClient(client, "Client calls", error) == 0 && client.OpenMessageConnection() &&
                         calls.StartClientToClient(runner->name, false);
    runner->answered = true;
    // The server's notices are read without waiting: the other processes go on meanwhile.
    while (runner->registered && !runner->stop && calls.RunClientToClientLoop(1, RunCall)) WaitTicks(kPollTicks);
    if (runner->registered) calls.StopClientToClient(false);
  }
  client.Close();
  runner->ended = true;
  if (gRunner == runner) gRunner = nullptr;
}

bool RegisterClientCalls(const VString& name) {
  if (gRunner || name.IsEmpty()) return false;
  auto runner = std::make_shared<CallRunner>();
  runner->name = name;
  auto* held = new std::shared_ptr<CallRunner>(runner);
  if (CreateLanguageProcess(&CallRunnerEntry, VString("$Client calls"), kLocalProcessKind, 0, 512 * 1024, held,
                            true) <= 0) {
    delete held;
    return false;
  }
  gRunner = runner;
  while (!runner->answered && !runner->ended) WaitTicks(1);
  return runner->registered;
}

bool UnregisterClientCalls() {
  std::shared_ptr<CallRunner> runner = gRunner;
  if (!runner) return false;
  runner->stop = true;
  while (!runner->ended) WaitTicks(1);
  return true;
}

}  // namespace

void InstallClientCallRunner() {
  GetDatabaseServices().registerClientCalls = &RegisterClientCalls;
  GetDatabaseServices().unregisterClientCalls = &UnregisterClientCalls;
}
