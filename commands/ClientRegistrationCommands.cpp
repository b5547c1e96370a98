// What a client of a remote server asks of it: registered clients (a client publishes itself
// under a name so that the other clients list it and run methods in it) and processes started
// on the server. Everything goes through the server, on the process's own connection to it; a
// program that is not one of its clients has no registration, and these commands say so.
#include <functional>
#include <string>
#include <vector>

#include "commands/ClientOfServerCommands.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/IQzRemoteEngine.h"
#include "database/VDatabaseServices.h"
#include "database/VDBBaseContext.h"
#include "language/interpreter/QzServerMethodCall.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VStream.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VStream;
using nexa::VString;

IQzRemoteEngine* GetCallServer(const CommandCall& call) {
  VDBLanguageContext* language = GetCallLanguageContext(call);
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  return base ? base->GetRemoteEngine() : nullptr;
}

namespace {

bool Ask(IQzRemoteEngine* server, sWORD id, const std::function<void(VStream*)>& write,
         const std::function<void(VStream*)>& read) {
  sWORD status = 0;
  return server->Request(id, write, read, &status) == nexa::VE_OK && status == 0;
}

}  // namespace

// Register client: name, optional period (ticks), optional "*" (hidden: '$' before the name).
// Outside a client, nothing and OK unchanged.
void Command_648(CommandCall& call, sLONG) {
  IQzRemoteEngine* server = GetCallServer(call);
  if (!server) return;
  VString name;
  if (!GetTextParameter(call, 1, name)) return;
  if (call.parameterCount >= 2 && IsStarParameter(call, call.parameterCount)) name = VString(("$" + name.ToUTF8()).c_str());
  // The application's client runs the calls sent to it, in a process of their own.
  if (auto registerCalls = GetDatabaseServices().registerClientCalls) {
    SetOKVariable(call, registerCalls(name));
    return;
  }
  bool registered = false;
  bool answered = !name.IsEmpty() && Ask(
                                         server, kQzRequest_RegisterClient,
                                         [&](VStream* out) {
                                           out->PutString(VString());
                                           out->PutString(name);
                                         },
                                         [&](VStream* in) { registered = in->GetRemaining() > 0 && in->GetByte() == 1; });
  SetOKVariable(call, answered && registered);
}

// Unregister client.
void Command_649(CommandCall& call, sLONG) {
  IQzRemoteEngine* server = GetCallServer(call);
  if (!server) return;
  if (auto unregisterCalls = GetDatabaseServices().unregisterClientCalls)
    SetOKVariable(call, unregisterCalls());
  else
    SetOKVariable(call, Ask(server, kQzRequest_UnregisterClient, nullptr, nullptr));
}

// Registered clients: names (text array), waiting calls (longint array). OK = 0 outside a
// client or for arrays of other kinds.
void Command_650(CommandCall& call, sLONG) {
  SetOKVariable(call, false);
  IQzRemoteEngine* server = GetCallServer(call);
  DataSourceRef namesSource(GetParameterDataSource(call, 1, false));
  DataSourceRef countsSource(GetParameterDataSource(call, 2, false));
  if (!server || !namesSource.fSource || !countsSource.fSource) return;
  uint8_t namesType = namesSource.fSource->GetValueType(nullptr);
  uint8_t countsType = countsSource.fSource->GetValueType(nullptr);
  bool text = namesType == VT_ARRAY_UNITEXT || namesType == VT_ARRAY_TEXT || namesType == VT_ARRAY_STRING;
  if (!text || countsType != VT_ARRAY_LONGINT) return;
  std::vector<std::pair<VString, sLONG>> clients;
  if (!Ask(server, kQzRequest_ListRegisteredClients, nullptr, [&](VStream* in) {
        while (in->GetRemaining() > 0 && in->GetByte() == 1 && in->GetLastError() == nexa::VE_OK) {
          VString name;
          in->GetString(name);
          sLONG waiting = in->GetLong();
          clients.emplace_back(name, waiting);
        }
      }))
    return;
  VDataSource_array names(namesSource.fSource), counts(countsSource.fSource);
  sLONG n = sLONG(clients.size());
  auto resize = [n](VDataSource_array& array) {
    sLONG count = array.GetCount();
    if (count > n) return array.DeleteElements(n + 1, count - n);
    if (count < n) return array.InsertElements(count + 1, n - count);
    return sWORD(0);
  };
  sWORD code = resize(names);
  if (code == 0) code = resize(counts);
  for (sLONG i = 0; code == 0 && i < n; ++i) {
    code = names.SetTextElement(i + 1, clients[size_t(i)].first);
    if (code == 0) code = counts.SetLongElement(i + 1, clients[size_t(i)].second);
  }
  if (code == 0) code = names.Commit();
  if (code == 0) code = counts.Commit();
  SetOKVariable(call, code == 0);
}

// Execute on client: client name, method name, parameters (sent as texts, one after the other).
// OK = 0 when it was not sent.
void Command_651(CommandCall& call, sLONG) {
  SetOKVariable(call, false);
  IQzRemoteEngine* server = GetCallServer(call);
  VString target, method;
  if (!server || !GetTextParameter(call, 1, target) || !GetTextParameter(call, 2, method)) return;
  std::string data;
  for (sLONG n = 3; n <= call.parameterCount; ++n) {
    VString text;
    if (!GetTextParameter(call, n, text)) return;
    data += text.ToUTF8() + '\0';
  }
  SetOKVariable(call, Ask(
                          server, kQzRequest_ExecuteOnClient,
                          [&](VStream* out) {
                            out->PutString(method);
                            out->PutString(target);
                            out->PutLong(call.parameterCount > 2 ? call.parameterCount - 2 : 0);
                            out->PutLong(sLONG(data.size()));
                            out->PutData(data.data(), data.size());
                          },
                          nullptr));
}

bool StartProcessOnServer(CommandCall& call) {
  IQzRemoteEngine* server = GetCallServer(call);
  if (!server) return false;
  SetLongResult(call, 0);
  VString method, name;
  GetTextParameter(call, 1, method);
  sLONG stack = call.parameterCount >= 2 ? GetLongParameter(call, 2) : -1;
  if (call.parameterCount >= 3) GetTextParameter(call, 3, name);
  if (GetPendingLanguageErrorCode() != 0) return true;
  std::vector<ValueCell> cells;
  for (sLONG n = 4; n <= call.parameterCount; ++n) {
    ValueCell cell{};
    cell.type = VT_UNDEFINED;
    CopyParameterValue(call, n, &cell);
    cells.push_back(cell);
  }
  sLONG number = 0;
  bool sent = Ask(
      server, kQzRequest_StartMethodOnServer,
      [&](VStream* out) {
        out->PutString(method);
        out->PutString(name);
        out->PutLong(stack);
        out->PutLong(0);
        out->PutWord(sWORD(cells.size()));
        out->PutByte(0);
        // The parameters after their block's length, written once the length is known.
        nexa::VPtrStream block;
        block.OpenWriting();
        for (const ValueCell& cell : cells) WriteServerCallCell(&block, &cell);
        block.CloseWriting();
        out->PutLong(sLONG(block.GetDataSize()));
        out->PutData(block.GetDataPtr(), block.GetDataSize());
      },
      [&](VStream* in) { number = in->GetLong(); });
  for (ValueCell& cell : cells) ClearValueCell(&cell);
  SetLongResult(call, sent ? number : 0);
  return true;
}
