#pragma once
// The request ids of the client/server protocol and the reply statuses of the dispatch: the
// common vocabulary of client and server. Ids are signed 16-bit; 10000 to 19999 are the
// database engine's (QzEngineRequests.h).
#include "platform/fundus/Kernel.h"

enum : nexa::sWORD {
  kQzRequest_OpenClientConnection = 13,   // connection bag in, database-information bag out
  kQzRequest_OpenProcessConnection = 14,  // task name, user name, password proof, session UUID
  kQzRequest_OpenMessageConnection = 15,
  kQzRequest_AnnouncePlugins = 16,
  kQzRequest_ChangeCurrentUser = 20,
  kQzRequest_RestoreInformation = 50,
  kQzRequest_NoOperation = 52,
  kQzRequest_StartMethodOnServer = 65,    // a project method in a new process of the server
  kQzRequest_ExecuteOnServer = 66,        // a method marked to run on the server (QzServerMethodCall.h)
  kQzRequest_ShutdownServer = 91,
  kQzRequest_StructureUpdateCheck = 89,
  kQzRequest_FirstEngine = 10000,
  kQzRequest_LastEngine = 19999,
};

// Reply statuses (the 16-bit status word of a reply header).
enum : nexa::sWORD {
  kQzReply_Ok = 0,
  kQzReply_Unknown = -50,
  kQzReply_NotLoggedIn = -54,
  kQzReply_MemoryFull = -108,
  kQzReply_Refused = -9978,        // user name and password refused
  kQzReply_LoginThrottled = -9976, // refused unchecked: too many wrong passwords from there or for that user
  kQzReply_ErrorValue = -10004,    // body: one 64-bit error value
  kQzReply_ErrorStack = -10005,    // body: 64-bit error value, then the error stack as a value bag
  kQzReply_ServerMessage = 32765,  // a server message box ahead of the reply
  kQzReply_SessionRefused = 10515, // onServerOpenConnection refused the connection
  kQzReply_TooLarge = -10033,      // a length over the maximum request size
  kQzReply_NotAllowed = -9949,     // a privileged request of a user outside the administrators
};

// Accepted by the login gate before a user logged in: the greeting and login requests, and of the engine's
// range only its handshake (never the whole range: it carries the data).
bool IsRequestAllowedBeforeLogin(nexa::sWORD id);

// The component of protocol and connection errors.
constexpr nexa::OsType kCOMPONENT_QZRT = nexa::MakeOsType('Q', 'Z', 'R', 'T');
constexpr nexa::VError MakeQZRTError(nexa::sLONG code) { return nexa::MakeVError(kCOMPONENT_QZRT, code); }

// The version words of this release: the client's, and the lowest it accepts.
constexpr nexa::uLONG kQzClientVersion = 0xF0011405;
constexpr nexa::uLONG kQzLowestClientVersion = 0xF0011400;

// A request or reply body longer than this is refused before anything is allocated.
constexpr nexa::uLONG kQzDefaultMaxRequestSize = 64 * 1024 * 1024;
nexa::uLONG GetMaxRequestSize();
void SetMaxRequestSize(nexa::uLONG bytes);
