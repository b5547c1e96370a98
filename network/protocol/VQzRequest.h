#pragma once
// One request and its reply. The client builds a VQzRequest, writes the body, sends it and reads
// the reply; the server wraps each received request in a VQzRequestReply and answers once.
//
// Framing: a request header {16-bit id, 32-bit body length}, a reply header {16-bit status,
// 32-bit length}, both 6 bytes, packed, in the server's byte order; a header and its body leave
// in one write. Reply status 32765 carries a server message box ahead of the real reply.
#include "network/protocol/QzRequestIDs.h"
#include "platform/fundus/VPtrStream.h"

class VQzConnection;
class VServerMessageBox;
class VQzServer;
class VQzServerUser;

// What a request asks of the client database it runs for.
class IQzRequestDatabase {
 public:
  virtual ~IQzRequestDatabase() = default;
  // A server message box that arrived ahead of a reply.
  virtual void ReceiveServerMessageBox(VServerMessageBox* box) = 0;
  // The connection failed: the database marks it lost and raises the network-failure signal.
  virtual void ConnectionFailed(nexa::VError error) = 0;
  // The server's version word ("max_client_version" of its information bag); 0 when unknown.
  virtual nexa::uLONG GetServerVersion() const { return 0; }
};

class VQzRequest : public nexa::VRefCountable {
 public:
  // A request on the given connection; database may be null (connection set-up). One reference.
  static VQzRequest* NewConnectionRequest(IQzRequestDatabase* database, VQzConnection* connection, nexa::sWORD id,
                                          bool needsSwap);

  nexa::VStream* GetRequestStream() { return &fRequestStream; }
  nexa::VStream* GetReplyStream() { return &fReplyStream; }
  nexa::VError SendRequestAndWait();
  // 0, a 'QZRT' code, -108 for a memory error, -1 for any other.
  nexa::sLONG GetError() const;
  void CloseStreams();
  // One more reply of a handler that sends several, into the stream.
  nexa::VError ReadFurtherReply(nexa::VStream* stream);
  nexa::sWORD GetRequestID() const { return fRequestID; }
  // The status of the last reply read (0 before).
  nexa::sWORD GetReplyStatus() const { return fReplyStatus; }
  nexa::sLONG ReadLong() { return fReplyStream.GetLong(); }

  // Whether a server of that version word understands what the table's entries stand for.
  static bool ServerVersionAtLeast(nexa::uLONG serverVersion, const nexa::uLONG* table);
  bool ServerVersionAtLeast(const nexa::uLONG* table) const;

 protected:
  VQzRequest(IQzRequestDatabase* database, VQzConnection* connection, nexa::sWORD id, bool needsSwap);
  ~VQzRequest() override;

 private:
  nexa::sWORD WriteRequest();
  nexa::sWORD ReadReplyHeader(nexa::sWORD& outStatus, nexa::uLONG& outLength);
  nexa::sWORD ReadReplyBody(nexa::uLONG length, nexa::VPtrStream* stream);
  nexa::VError ReadReply(nexa::VPtrStream* stream, nexa::sWORD& outTransport);

  nexa::VPtrStream fRequestStream;
  nexa::VPtrStream fReplyStream;
  nexa::VError fError = 0;
  VQzConnection* fConnection;  // retained
  IQzRequestDatabase* fDatabase;
  nexa::sWORD fRequestID;
  bool fNeedsSwap;
  bool fSent = false;
  nexa::sWORD fReplyStatus = 0;
};

// The server's object for one received request; lives for its handling only.
class VQzRequestReply : public nexa::VObject {
 public:
  VQzRequestReply(VQzServer* server, VQzConnection* connection, VQzServerUser* client, void* session, nexa::sWORD id,
                  const void* body, nexa::VSize length);
  ~VQzRequestReply() override;

  nexa::sWORD GetRequestID() const { return fRequestID; }
  VQzConnection* GetConnection() const { return fConnection; }
  VQzServerUser* GetClient() const { return fClient; }
  VQzServer* GetServer() const { return fServer; }
  void* GetSession() const { return fSession; }
  nexa::VStream* GetRequestStream() { return &fRequestStream; }
  nexa::VStream* GetReplyStream() { return &fReplyStream; }
  void SetReplyStatus(nexa::sWORD status) { fReplyStatus = status; }
  nexa::sWORD GetReplyStatus() const { return fReplyStatus; }

  nexa::sWORD ReplyWithData(nexa::sWORD status, const void* data, nexa::VSize length);
  nexa::VError ReplyOk();
  // A -10005 reply with the error (the task's last one when 0) and the task's error stack.
  nexa::VError ReplyError(nexa::VError error);
  nexa::VError ReplyOkThenData(nexa::sWORD status, const void* data, nexa::VSize length);
  bool IsReplied() const { return !fReplyStream.IsWriting(); }

 private:
  nexa::sWORD fRequestID;
  VQzConnection* fConnection;
  VQzServerUser* fClient;
  nexa::VConstPtrStream fRequestStream;
  nexa::VPtrStream fReplyStream;
  VQzServer* fServer;
  void* fSession;
  nexa::sWORD fReplyStatus = 0;
};

// A reply header as it travels; swapped when the peer's byte order differs.
void WriteFrameHeader(char out[6], nexa::sWORD word, nexa::uLONG length, bool swap);
void ReadFrameHeader(const char in[6], nexa::sWORD& outWord, nexa::uLONG& outLength, bool swap);
