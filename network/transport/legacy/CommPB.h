#pragma once
// The legacy socket transport: one parameter block per call, one dispatcher. Nothing blocks: an
// operation that cannot finish at once leaves a positive result in the block, and later polls
// (operation 1) finish it and overwrite the result. Single-threaded and not re-entrant.
#include <cstdint>

#include "platform/fundus/Kernel.h"

namespace legacynet {

enum : nexa::uLONG {
  kOp_Init = 0,
  kOp_Poll = 1,
  kOp_Deinit = 2,
  kOp_StartServer = 3,
  kOp_StopServer = 4,
  kOp_ServerPoll = 5,
  kOp_ResolveAddress = 6,
  kOp_Connect = 7,
  kOp_CloseChannel = 8,
  kOp_Receive = 9,
  kOp_Send = 10,
  kOp_SetOption = 11,
  kOp_GetOption = 12,
  kOp_RawAccept = 13,
  kOp_RawPoll = 14,
  kOp_RawClose = 15,
  kOp_RawReceive = 16,
  kOp_RawSend = 17,
  kOp_RawListen = 18,
  kOp_RawStopListen = 19,
  kOp_SendSmall = 20,
  kOp_RawIsTls = 21,
  kOp_LocalAddresses = 22,
  // value: the port its queries go to (0: the server port); data: a uLONG, the IPv4 address in host
  // order they go to (null: the session's target, every machine).
  kOp_DiscoveryOpen = 24,
  kOp_DiscoveryClose = 25,
  kOp_DiscoveryQuery = 26,
  kOp_DiscoveryReplies = 27,
  kOp_DiscoveryUnused = 28,
  kOp_PauseServer = 29,
  kOp_RawConnect = 30,
  kOp_RawStartTls = 31,
  kOp_AbortChannel = 32,
  kOp_SetDisconnectCallback = 33,
  kOp_GetDisconnectCallback = 34,
  kOp_RawCheck = 35,
  kOp_SetDiagnosticCallback = 36,
  kOp_GetDiagnosticCallback = 37,
  kOp_ReleaseChannelBlock = 38,
  kOp_ReleaseRawBlock = 39,
};

// Results beside 0 (done) and 1 (pending).
enum : nexa::sLONG {
  kLegacy_Failed = -1,
  kLegacy_WrongState = -10001,
  kLegacy_Broken = -10002,
  kLegacy_NotResolved = -10021,
  kLegacy_ReceiveBusy = -10030,
  kLegacy_SendBusy = -10031,
  kLegacy_SizeMismatch = -10033,
  kLegacy_UnknownOption = -10050,
  kLegacy_Aborted = -10052,
  kLegacy_Reconnected = -10066,
};

constexpr nexa::uLONG FourCC(char a, char b, char c, char d) {
  return (nexa::uLONG(uint8_t(a)) << 24) | (nexa::uLONG(uint8_t(b)) << 16) | (nexa::uLONG(uint8_t(c)) << 8) |
         nexa::uLONG(uint8_t(d));
}

enum : nexa::uLONG {
  kOpt_AddressFilter = FourCC('I', 'P', 'T', 'a'),
  kOpt_RawTimeout = FourCC('a', 'l', 't', 'T'),
  kOpt_RawBindAddress = FourCC('a', 'l', 't', 'a'),
  kOpt_AlternatePort = FourCC('a', 'l', 't', 'p'),
  kOpt_Publication = FourCC('b', 'r', 's', 't'),
  kOpt_DiscardInput = FourCC('f', 'p', 'o', 's'),
  kOpt_PeerAddress = FourCC('i', 'p', 'c', 'l'),
  kOpt_ServerPort = FourCC('p', 'o', 'r', 't'),
  kOpt_Reconnect = FourCC('r', 'e', 'c', 'o'),
  kOpt_TlsPort = FourCC('s', 's', 'l', 'p'),
  kOpt_SearchName = FourCC('t', 'f', 'i', 'n'),
  kOpt_KeepAlive = FourCC('t', 'i', 'm', 'e'),
  kOpt_PublicationName = FourCC('t', 'p', 'u', 'b'),
  kOpt_SelectionName = FourCC('t', 's', 'e', 'l'),
  kSub_Delete = FourCC('d', 'e', 'l', 'e'),
  kSub_Duplicate = FourCC('d', 'u', 'p', 'l'),
  kRaw_Sync = FourCC('s', 'y', 'n', 'c'),
  // Receive's option for the next message whatever its size: data is a std::vector<char> the
  // message is moved into, length out its size (callers that read the channel as a stream).
  kRecv_AnyMessage = FourCC('a', 'n', 'y', 'm'),
  kInit_NewConnections = FourCC('N', 'E', 'W', 'C'),
};

// Connect's length asking to reconnect the connection to an address; ServerPoll's asking to
// re-attach a reconnecting client; Poll's telling that an automatic reconnection took place.
constexpr nexa::sLONG kLegacy_ReconnectMode = 666;
constexpr nexa::sLONG kLegacy_ReattachMode = 667;
constexpr nexa::sLONG kLegacy_Reconnected_Poll = 33;

struct CommPB {
  nexa::uLONG operation = 0;
  nexa::sLONG result = 0;
  void* handle = nullptr;
  void* connection = nullptr;
  void* address = nullptr;
  void* name = nullptr;
  const nexa::uBYTE* text = nullptr;  // length-prefixed
  void* data = nullptr;
  nexa::sLONG length = 0;
  nexa::uLONG option = 0;
  // An option's value or a pointer, so pointer-wide here.
  uintptr_t value = 0;
  nexa::sLONG secondResult = 0;
  nexa::sLONG rawListenSocket = -1;
  nexa::sLONG tlsRawListenSocket = -1;
  nexa::uBYTE incoming = 0;
  void* securityLibrary = nullptr;
  nexa::sLONG tls = 0;
  nexa::sLONG transferred = 0;
  nexa::sLONG receiveTimeout = 0;  // seconds of keep-alive while this receive waits
};

// The resolved address record: 32 bytes, IPv4 only. Port and address in network order.
struct QzLegacyAddress {
  nexa::uWORD family = 2;
  nexa::uWORD port = 0;
  nexa::uLONG ip = 0;
  nexa::uBYTE reserved[20] = {};
  nexa::uWORD endPort = 0;
  nexa::uWORD protocol = 6;
};
static_assert(sizeof(QzLegacyAddress) == 32);
bool SameLegacyAddress(const QzLegacyAddress& a, const QzLegacyAddress& b);

// Reasons of the disconnect callback.
enum : nexa::sLONG {
  kDrop_Silent = 1,
  kDrop_GoneBeforeGreeting = 2,
  kDrop_GreetingWriteFailed = 3,
  kDrop_ConnectFailed = 4,
  kDrop_BadGreeting = 5,
  kDrop_ReadFailed = 6,
  kDrop_GreetingReadFailed = 7,
  kDrop_WriteFailed = 8,
  kDrop_KeepAliveFailed = 9,
  kDrop_StateMismatch = 10,
};

using QzDisconnectCallback = void (*)(void* connection, void* channel, nexa::sLONG reason, nexa::sLONG socketError,
                                      nexa::uLONG peerIPv4);
using QzDiagnosticCallback = void (*)(const char* condition, const char* source, nexa::sLONG line);

// The one entry of the layer.
void QzTcpCall(CommPB& pb);

}  // namespace legacynet
