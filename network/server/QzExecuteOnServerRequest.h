#pragma once
// The server side of request 66 (language/interpreter/QzServerMethodCall.h).
class VQzRequestReply;
struct VQzClientSession;

void HandleExecuteOnServer(VQzRequestReply& request, VQzClientSession& session);
