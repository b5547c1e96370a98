#pragma once
// The server's services beside the connection requests, each a dispatch that answers true for
// the ids it handles: named sets and selections, remote files, server information and commands,
// client-to-client calls, structure resources.
#include <filesystem>

#include "platform/fundus/Kernel.h"

namespace nexa {
class VStream;
class VString;
class VUUID;
}
class VQzDatabase;
class VQzServer;
class VQzRequestReply;
struct VQzClientSession;

// The designer and the administrator: who may stop the server, call a stop off, change the
// application's resources or its backup settings.
bool IsAdministratorSession(const VQzClientSession& session);

// A text of a request's stream; empty when the stream holds none.
nexa::VString ReadRequestText(nexa::VStream* in);

// The database the request's server serves; null without one.
VQzDatabase* ServedDatabase(VQzRequestReply& request);

// folder + a client's path ("/" or "\" separators, leading ones dropped); false for a path with
// "..", a NUL or, unless allowed, a leading separator or drive: nothing outside the folder.
bool ResolveClientPath(const std::filesystem::path& folder, const nexa::VString& relative, bool allowAbsolute,
                       std::filesystem::path& out);

// The process sets and named selections of the session.
bool DispatchNamedSetRequest(VQzRequestReply& request, VQzClientSession& session);
bool DispatchRemoteFileRequest(VQzRequestReply& request, VQzClientSession& session);
bool DispatchServerInfoRequest(VQzRequestReply& request, VQzClientSession& session);
bool DispatchClientToClientRequest(VQzRequestReply& request, VQzClientSession& session);
// The served database's structure resources, for the resource stores of clients.
bool DispatchResourceRequest(VQzRequestReply& request, VQzClientSession& session);

// Plug-in data blocks given and taken by the plug-ins of the server.
bool DispatchPluginDataRequest(VQzRequestReply& request, VQzClientSession& session);

// Before a list of a cache folder kind (21, 23, 25, 31, 33, 41) is answered, the builder above the
// server brings that cache up to date; false when it is not ready (another build holds it), which
// the client is answered as error 5 of 'nexa' and waits on. Without a builder the folder is listed.
using FolderCacheBuilder = bool (*)(VQzDatabase* database, nexa::sLONG cacheKind);
void SetFolderCacheBuilder(FolderCacheBuilder builder);

// Requests 84 and 85 go to the administration monitor, which sits above the server and installs
// its handlers: the request's body and reply streams, the UUID of the client. Only the
// administrators' sessions reach them (others get -9949); without handlers 85 gets an empty body.
using MonitorRequestHandler = nexa::VError (*)(nexa::VStream* body, nexa::VStream* reply, const nexa::VUUID* client);
void SetMonitorRequestHandlers(MonitorRequestHandler data, MonitorRequestHandler command);
bool DispatchMonitorRequest(VQzRequestReply& request, VQzClientSession& session);
// Told the UUID of each client the server lets go (its last session ended, however it ended), so
// that the monitor stops keeping what that client had not read yet.
using ClientLeftHandler = void (*)(const nexa::VUUID& client);
void SetClientLeftHandler(ClientLeftHandler handler);
void NotifyClientLeft(const nexa::VUUID& client);

// Design locks on the served database's table (86, 87), and the end of a connection's locks.
bool DispatchUserLockRequest(VQzRequestReply& request, VQzClientSession& session);
void ReleaseSessionLocks(VQzServer* server, VQzClientSession& session);

// All of them in turn.
bool DispatchServerServiceRequest(VQzRequestReply& request, VQzClientSession& session);
