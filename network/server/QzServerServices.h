#pragma once
// The server's services beside the connection requests, each a dispatch that answers true for
// the ids it handles: remote files, server information and commands, client-to-client calls.
class VQzRequestReply;
struct VQzClientSession;

bool DispatchRemoteFileRequest(VQzRequestReply& request, VQzClientSession& session);
bool DispatchServerInfoRequest(VQzRequestReply& request, VQzClientSession& session);
bool DispatchClientToClientRequest(VQzRequestReply& request, VQzClientSession& session);

// All of them in turn.
bool DispatchServerServiceRequest(VQzRequestReply& request, VQzClientSession& session);
