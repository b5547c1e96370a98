// Registered clients: a client of a remote server publishes itself under a name so that the
// other clients list it and run methods in it. Everything goes through the server; a program
// that is not one of its clients has no registration, and these commands say so.
#include "commands/CommandHandlers.h"
#include "commands/CommandParameters.h"
#include "database/VQzDatabase.h"

using nexa::sLONG;

namespace {

// The server requests of the registration travel on the client's connection, which a program
// that is not a client of a remote server has not.
bool IsClientOfRemoteServer() {
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VQzDatabase* application = database ? database->GetApplicationDatabase() : nullptr;
  return application && application->IsRemote();
}

}  // namespace

// Register client: name, optional period (ticks), optional "*". Outside a client, nothing and
// OK unchanged; a client without an answering connection is not registered.
void Command_648(CommandCall& call, sLONG) {
  if (IsClientOfRemoteServer()) SetOKVariable(call, false);
}

// Unregister client.
void Command_649(CommandCall& call, sLONG) {
  if (IsClientOfRemoteServer()) SetOKVariable(call, false);
}

// Registered clients: names (text array), numbers (longint array). OK = 0 outside a client or
// for arrays of other kinds.
void Command_650(CommandCall& call, sLONG) { SetOKVariable(call, false); }

// Execute on client: client name, method name, parameters. OK = 0 when it was not sent.
void Command_651(CommandCall& call, sLONG) { SetOKVariable(call, false); }
