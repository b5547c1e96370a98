#pragma once
// One TCP connection of the legacy transport and the channels it carries. Frames are 12-byte
// headers: type, 0, channel (BE16), length (BE32), the marker 01 02 03 04; a message's bytes
// follow its header. The server greets every accepted connection with 72 bytes first.
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "network/transport/legacy/SockGen.h"

namespace legacynet {

enum : nexa::uBYTE {
  kFrame_Open = 1,
  kFrame_Close = 2,
  kFrame_Message = 3,
  kFrame_KeepAliveOld = 7,
  kFrame_KeepAlive = 249,
  kFrame_Reconnect = 66,
};
constexpr nexa::sLONG kFrameHeaderSize = 12;
constexpr nexa::sLONG kGreetingSize = 72;
constexpr nexa::sLONG kChannelBufferSize = 3000;
constexpr nexa::sLONG kSmallMessageMax = 127;
// The marker of the frame in which a server hands a client its reconnection token; peers that
// do not know it skip it as a frame with a wrong marker.
constexpr nexa::uBYTE kTokenMarker[4] = {'Q', 'z', 'T', 'k'};

enum : nexa::sWORD {
  kChan_Idle = 0,
  kChan_Receiving = 1,
  kChan_Opening = 2,
  kChan_Closing = 3,
  kChan_Closed = 4,
  kChan_Sending = 6,
  kChan_PeerClosed = 7,
  kChan_Dead = 9,
};

enum : nexa::sWORD {
  kConn_Greet = 0,
  kConn_Connecting = 1,
  kConn_AwaitGreeting = 2,
  kConn_Idle = 3,
  kConn_Writing = 7,
};
enum : nexa::sWORD {
  kRecv_Greeting = 2,
  kRecv_Header = 3,
  kRecv_Skip = 4,
  kRecv_Dead = 5,
  kRecv_Message = 6,
};

// Connection step results.
enum : nexa::sLONG { kStep_Remove = 0, kStep_Idle = 1, kStep_RemoveAndWalk = 22, kStep_Moved = 44 };

class CQzConn;
class CQzTcp;

struct QzLegacyMessage {
  std::vector<char> data;
  bool complete = false;
};

class CQzProc {
 public:
  CQzProc() { ++live; }
  ~CQzProc() { --live; }
  CQzProc(const CQzProc&) = delete;
  CQzProc& operator=(const CQzProc&) = delete;
  // Channels not deleted yet: each is deleted once, by its connection or by its owner's close.
  static inline nexa::sLONG live = 0;

  CQzConn* conn = nullptr;
  nexa::uWORD id = 0;
  nexa::sWORD state = kChan_Idle;
  char buffer[kChannelBufferSize];
  nexa::sLONG smallLength = 0;   // a queued small frame at the start of the buffer
  nexa::sLONG bufferLength = 0;  // bytes of the buffer the pending write takes
  const char* rest = nullptr;    // what did not fit, written from the caller's memory
  nexa::sLONG restLength = 0;
  bool writingRest = false;
  std::vector<char> ownedRest;  // the rest, copied once its caller gave up waiting
  // Closed while its frame was going out: the close frame follows once that frame is whole.
  bool closeAfterWrite = false;
  // The peer's close frame came: its id is the peer's to give to its next channel at once.
  bool peerClosed = false;
  std::deque<QzLegacyMessage> received;
  CommPB* receivePB = nullptr;
  CommPB* sendPB = nullptr;
  nexa::sLONG savedKeepAlive = -1;
};

class CQzConn {
 public:
  CQzConn(CQzTcp& session, bool client);
  ~CQzConn();

  // The step of one poll.
  nexa::sLONG Step();
  // Client: a new channel queued to open on this connection.
  CQzProc* OpenChannel(CommPB& pb);
  void Send(CQzProc& channel, CommPB& pb);
  void SendSmall(CQzProc& channel, CommPB& pb);
  void Receive(CQzProc& channel, CommPB& pb);
  void Close(CQzProc& channel, CommPB& pb);
  void Abort(CQzProc& channel);
  void ForgetBlock(CQzProc& channel, CommPB* pb);
  // Channel handed out by ServerPoll, or null.
  CQzProc* TakePending();
  bool HasPending() const { return !fPending.empty(); }
  // Reconnect procedure: false when the connect or the reconnection frame does not complete.
  bool Reconnect();
  // Server: takes the socket of a connection that reconnected with this one's token.
  void Adopt(CQzConn& fresh);
  // The session ends, and every owner with it: each channel goes with its connection.
  void DeleteChannels();

  CQzTcp& session;
  std::unique_ptr<SockGen> sock;
  QzLegacyAddress peer;
  nexa::uLONG peerIPv4 = 0;  // network order
  bool tls = false;
  bool client = false;
  nexa::sWORD connState = kConn_Idle;
  nexa::sWORD recvState = kRecv_Header;
  nexa::sLONG keepAlive = 0;  // seconds, 0 off
  nexa::uLONG token = 0;      // server: handed out; client: received
  bool removeQuietly = false;     // re-attached: nothing to report
  nexa::uBYTE publishedName[256] = {};  // length-prefixed: the server's, on both sides

 private:
  friend class CQzTcp;
  nexa::sLONG StepGreeting();
  nexa::sLONG StepWrite();
  nexa::sLONG StepRead();
  // Some channel holds more received bytes than two of the largest messages: reading waits.
  bool Backlogged() const;
  nexa::sLONG StepKeepAlive(bool moved);
  void ProcessHeader();
  void StartMessage(CQzProc* channel, nexa::uLONG length);
  void FinishMessage();
  // The message being read goes no further: a queued one half filled leaves the queue.
  void AbandonMessage();
  void WriteDone(CQzProc& channel);
  void KeepRest(CQzProc& channel);
  // Queues the channel's close frame (state closing).
  void QueueClose(CQzProc& channel);
  // A message not started yet goes no further; the channel is idle again.
  void DropUnstartedSend(CQzProc& channel);
  // The socket the channel's frame was going out on is lost: an open or close frame goes out
  // again whole on the next one (true), a message is given up and its block told why.
  bool AbandonWrite(CQzProc& channel);
  // The channel's frame is the next to go out.
  void RequeueFirst(CQzProc& channel);
  // The peer closed the channel: an own close already under way ends it, else its owner does.
  void PeerClosed(CQzProc& channel);
  // Handles a failed read or write: a reconnection, a hold for one, or a drop.
  nexa::sLONG Fail(nexa::sLONG reason);
  void Drop(nexa::sLONG reason);
  // Every linked channel ends broken: those whose owners closed them go, the others are left
  // unlinked to their owners' close.
  void ReleaseChannels();
  void CleanUp();
  CQzProc* FindChannel(nexa::uWORD id, bool* outPending = nullptr, bool peerOpenOnly = false);
  void Queue(CQzProc& channel);
  void Activity();

  std::list<CQzProc*> fActive;
  std::list<CQzProc*> fPending;
  std::deque<CQzProc*> fSendQueue;
  CQzProc* fWriting = nullptr;
  nexa::uBYTE fGreeting[kGreetingSize + kFrameHeaderSize] = {};
  nexa::sLONG fGreetingLength = kGreetingSize;
  nexa::sLONG fGreetingRead = 0;
  nexa::uLONG8 fGreetingStartMs = 0;
  nexa::uBYTE fHeader[kFrameHeaderSize] = {};
  nexa::uLONG fSkip = 0;
  // The message being read: its channel, where its bytes go (null: discarded), how many.
  CQzProc* fReading = nullptr;
  char* fTarget = nullptr;
  nexa::uLONG fMessageLength = 0;
  nexa::uLONG fMessageRead = 0;
  bool fMismatch = false;
  // Where the message goes: the waiting receive's buffer, the channel's queue, or nowhere.
  enum : nexa::sWORD { kRead_Discard, kRead_Direct, kRead_Queued };
  nexa::sWORD fReadMode = kRead_Discard;
  bool fChannelsChanged = false;
  nexa::uWORD fHighestPeerId = 0;
  nexa::uLONG8 fLastActivityMs = 0;
  nexa::sLONG8 fProbe = 0;  // 0, -1 probe written, -2 second interval passed
  nexa::uLONG8 fProbeStartMs = 0;
  nexa::uBYTE fKeepAliveFrame[kFrameHeaderSize] = {};
  bool fKeepAliveWriting = false;
  nexa::uLONG8 fAnswerDueMs = 0;  // an own keep-alive frame to write after adopting the peer's
  nexa::uLONG8 fHeldSinceMs = 0;  // server: socket lost, waiting for the client to come back
  nexa::uLONG8 fHoldMs = 0;       // for that long
};

void PutFrameHeader(nexa::uBYTE* at, nexa::uBYTE type, nexa::uWORD channel, nexa::uLONG length);
// The 72 bytes a server greets with.
void MakeGreeting(nexa::uBYTE out[kGreetingSize], const nexa::uBYTE* lengthPrefixedName);

}  // namespace legacynet
