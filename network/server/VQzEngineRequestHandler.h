#pragma once
// The server side of the engine's requests (QzEngineRequests.h): each runs on the table
// contexts and the engine context of the session process that read it, as the same operation
// of a local process would.
class VQzRequestReply;
struct VQzClientSession;

class VQzEngineRequestHandler {
 public:
  // False for an id the engine does not know (the dispatch then answers -50).
  static bool HandleRequest(VQzRequestReply& request, VQzClientSession& session);
};
