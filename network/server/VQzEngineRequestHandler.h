#pragma once
// The server side of the engine's requests (QzEngineRequests.h): each runs on the table
// contexts and the engine context of the session process that read it, as the same operation
// of a local process would.
class VDBTableContext;
class VQzRequestReply;
namespace nexa {
class VStream;
}
struct VQzClientSession;

class VQzEngineRequestHandler {
 public:
  // False for an id the engine does not know (the dispatch then answers -50).
  static bool HandleRequest(VQzRequestReply& request, VQzClientSession& session);
  // The loaded record of the table as a load reply carries it: number, lock state and holder,
  // the stored fields.
  static void WriteLoadedRecord(nexa::VStream* out, VDBTableContext* context, bool readOnly);
};
