#pragma once
// The server side of request 66 (language/interpreter/QzServerMethodCall.h).
class VQzRequestReply;
struct VQzClientSession;

void HandleExecuteOnServer(VQzRequestReply& request, VQzClientSession& session);
// Request 65: a project method run in a new process of the server; the process's number.
void HandleStartMethodOnServer(VQzRequestReply& request, VQzClientSession& session);
