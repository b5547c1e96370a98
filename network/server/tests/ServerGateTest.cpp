// qzserver in another process, met by clients on loopback: the login gate, logins, malformed
// frames, TLS pinning, idle sessions and the engine's requests.
#include <gtest/gtest.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "network/protocol/QzEngineRequests.h"
#include "database/RemoteResourceChannel.h"
#include "network/server/tests/EngineRequestHelpers.h"
#include "database/VNamedSelection.h"
#include "database/VNamedSet.h"
#include "network/protocol/QzLoginProof.h"
#include "network/protocol/QzNamedSetRequests.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/server/tests/ServerProcess.h"
#include "platform/components/sqls/tests/TestCertificate.h"
#include "network/transport/VQzRemoteClient.h"
#include "network/transport/VQzRemoteClientLink.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueText.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"
#include "security/VSecurityItem.h"

using namespace nexa;
using namespace engine_request_test;

namespace {

QzLoginSecret Secret(const char* password) { return QzLoginSecret(password); }
// The digest older structures kept, which logged in as the password.
std::string OldDigest(const char* password) { return ComputePasswordDigest(VString(password)).ToUTF8(); }

// The proof of the older protocol: an HMAC keyed by the stored digest.
std::string OldStyleProof(const std::string& digest, const std::string& nonce, uLONG counter, const char* user) {
  const std::string text = nonce + ":" + std::to_string(counter) + ":" + user;
  unsigned char mac[32];
  unsigned length = 0;
  HMAC(EVP_sha256(), digest.data(), int(digest.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
       mac, &length);
  return "hmac-sha256:" + std::to_string(counter) + ":" + nexa::valuetext::HexDigits(mac, length, false);
}

// What request 13 answers a login: its nonce, and the salt and count of the user named.
struct LoginOffer {
  std::string nonce, salt;
  sLONG iterations = 0;
  bool empty() const { return nonce.empty(); }
  std::string Proof(const char* password, uLONG counter, const char* user) const {
    return MakeLoginProof(QzLoginSecret(password).KeysFor(salt, iterations), nonce, counter, user);
  }
};

std::string LongBytes(sLONG value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// Request 13 by hand on the connection; the login nonce of its answer.
LoginOffer OpenClientConnection(RawClient& client, const VUUID& identity, const char* user = "") {
  client.Greet(identity);
  VPtrStream bag;
  bag.OpenWriting();
  VValueBag login;
  login.SetString(VString("task_name"), VString("raw"));
  login.SetString(VString("user_name"), VString(user));
  login.WriteToStream(&bag);
  bag.CloseWriting();
  client.SendRequest(kQzRequest_OpenClientConnection,
                     std::string(static_cast<const char*>(bag.GetDataPtr()), bag.GetDataSize()));
  sWORD status = -1;
  std::string body;
  if (!client.ReadReply(status, body) || status != 0) return {};
  VConstPtrStream in(body.data(), VSize(body.size()));
  in.OpenReading();
  VValueBag info;
  VString nonce, salt;
  LoginOffer offer;
  if (info.ReadFromStream(&in) != VE_OK || !info.GetString(VString("login_nonce"), nonce) ||
      !info.GetString(VString("login_salt"), salt) || !Base64Bytes(salt.ToUTF8(), offer.salt) ||
      !info.GetLong(VString("login_iterations"), offer.iterations))
    return {};
  offer.nonce = nonce.ToUTF8();
  return offer;
}

// The body of request 14.
std::string ProcessLoginBody(const char* user, const std::string& proof) {
  VPtrStream out;
  out.OpenWriting();
  out.PutString(VString("raw process"));
  out.PutString(VString(user));
  out.PutString(VString(proof.c_str()));
  out.PutValue(VUUID(true));
  out.CloseWriting();
  return std::string(static_cast<const char*>(out.GetDataPtr()), out.GetDataSize());
}

// One server without TLS for the raw-socket cases, shared by the cases of this file.
class PlainServer : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sServer = new ServerProcess();
    ASSERT_TRUE(sServer->Start("plain", {"--no-tls"})) << sServer->GetLog();
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(sServer->Stop(), 0);
    EXPECT_NE(sServer->GetLog().find("qzserver: stopped"), std::string::npos) << sServer->GetLog();
    delete sServer;
    sServer = nullptr;
  }
  // Logs in through the client; 0 or the refusal.
  static sWORD Login(VQzRemoteClient& client, const char* user, const char* password) {
    std::string error;
    return client.Open(sServer->GetAddress(false), "", user, Secret(password), "Test client", error);
  }
  static ServerProcess* sServer;
};
ServerProcess* PlainServer::sServer = nullptr;

// A new record of the table with one integer field set, saved: the status of the save.
sWORD SaveNewRecord(VQzRemoteClient& client, sLONG table, sLONG field, sLONG value) {
  sWORD status = 0;
  client.Request(kQzEngine_NewRecord, [&](VStream* s) { s->PutLong(table); }, nullptr, &status);
  client.Request(kQzEngine_SaveFields,
                 [&](VStream* s) {
                   s->PutLong(table);
                   s->PutLong(1);
                   s->PutLong(field);
                   s->PutValue(VLong(value));
                 },
                 nullptr, &status);
  return status;
}

}  // namespace

TEST_F(PlainServer, BeforeLoginTheGateLetsThroughOnlyItsListAndEachRequestGetsOneReply) {
  struct Case {
    sWORD id;
    std::string body;
    sWORD status;
    size_t replyLength;
  } cases[] = {
      {21, "", kQzReply_NotLoggedIn, 0},      // a named selection: needs a login
      {9999, "", kQzReply_NotLoggedIn, 0},    // just below the engine's range
      {-1, "", kQzReply_NotLoggedIn, 0},
      {10001, "", kQzReply_NotLoggedIn, 0},   // the engine's data: never before login
      {19999, "", kQzReply_NotLoggedIn, 0},
      {20000, "", kQzReply_NotLoggedIn, 0},
      {52, "", kQzReply_NotLoggedIn, 0},
      {19, "", kQzReply_Unknown, 0},          // let through, but nothing handles it
      {20, "", -1, 0},                        // let through, and never accepted
      {kQzEngine_Handshake, LongBytes(1), 0, 8},
  };
  for (const Case& c : cases) {
    RawClient client(sServer->GetPort());
    ASSERT_TRUE(client.IsConnected());
    client.Greet(VUUID(true));
    client.SendRequest(c.id, c.body);
    sWORD status = 0;
    std::string body;
    ASSERT_TRUE(client.ReadReply(status, body)) << c.id;
    EXPECT_EQ(status, c.status) << c.id;
    EXPECT_EQ(body.size(), c.replyLength) << c.id;
    // No session takes a connection that did not log in: nothing more is read from it.
    EXPECT_TRUE(client.WaitClosed()) << c.id;
  }
}

TEST_F(PlainServer, AWrongPasswordIsRefusedAndTheRightOneAdmitted) {
  VQzRemoteClient wrong;
  EXPECT_EQ(Login(wrong, "Ada", "babbage"), kQzReply_Refused);
  VQzRemoteClient unknown;
  EXPECT_EQ(Login(unknown, "Nobody", "lovelace"), kQzReply_Refused);
  VQzRemoteClient right;
  ASSERT_EQ(Login(right, "Ada", "lovelace"), 0);
  EXPECT_GT(right.FindTable("Invoice"), 0);
  EXPECT_FALSE(right.HasFailed());
}

TEST_F(PlainServer, ARefusedLoginStartsNoSessionAndAReplayedProofIsRefused) {
  // Request 13 by hand, for the nonce; then request 14 on a second connection of the same client.
  VUUID identity(true);
  RawClient first(sServer->GetPort());
  const LoginOffer offer = OpenClientConnection(first, identity, "Bruno");
  ASSERT_FALSE(offer.empty());
  sWORD status = -1;
  std::string body;
  auto loginBody = [&](const std::string& proof) { return ProcessLoginBody("Bruno", proof); };
  std::string good = offer.Proof("keller", 5, "Bruno");
  struct Case {
    const char* name;
    std::string proof;
    sWORD status;
  } cases[] = {
      {"wrong password", offer.Proof("kellr", 4, "Bruno"), kQzReply_Refused},
      {"the digest older structures kept", OldDigest("keller"), kQzReply_Refused},
      // What a copy of an older structure let anyone make: a proof keyed by the digest it held.
      {"a proof keyed by that digest", OldStyleProof(OldDigest("keller"), offer.nonce, 6, "Bruno"), kQzReply_Refused},
      {"the password in the clear", "keller", kQzReply_Refused},
      {"right proof", good, 0},
      {"the same proof again", good, kQzReply_Refused},
  };
  for (const Case& c : cases) {
    RawClient process(sServer->GetPort());
    process.Greet(identity);
    process.SendRequest(kQzRequest_OpenProcessConnection, loginBody(c.proof));
    ASSERT_TRUE(process.ReadReply(status, body)) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
    if (status != 0) {
      EXPECT_TRUE(process.WaitClosed()) << c.name;  // no session process serves it
    } else {
      // Logged in: the session serves the engine's requests on this connection.
      process.SendRequest(kQzEngine_RecordsInTable, LongBytes(1));
      ASSERT_TRUE(process.ReadReply(status, body));
      EXPECT_EQ(status, 0);
      EXPECT_EQ(body, LongBytes(6));
    }
  }
}

TEST_F(PlainServer, MalformedFramesAreRefusedAndTheServerKeepsServing) {
  {
    // A request announcing nearly 4 GB: answered at once, nothing reserved, the connection dropped.
    RawClient client(sServer->GetPort());
    client.Greet(VUUID(true));
    client.Send(std::string("\x0d\x00\xf0\xff\xff\xff", 6));
    sWORD status = 0;
    std::string body;
    ASSERT_TRUE(client.ReadReply(status, body));
    EXPECT_EQ(status, kQzReply_TooLarge);
    EXPECT_TRUE(client.WaitClosed());
  }
  {
    // A greeting whose identity claims 2 GB.
    RawClient client(sServer->GetPort());
    client.Send(std::string("CUID\x7f\xff\xff\xff", 8));
    EXPECT_TRUE(client.WaitClosed());
  }
  {
    // A request announcing 60 MB that brings ten bytes before the client goes away.
    RawClient client(sServer->GetPort());
    client.Greet(VUUID(true));
    client.Send(std::string("\x0d\x00\x00\x00\xc0\x03", 6) + std::string(10, 'x'));
  }
  {
    // A header cut short by the client going away.
    RawClient client(sServer->GetPort());
    client.Greet(VUUID(true));
    client.Send(std::string("\x0d\x00\x10", 3));
  }
  {
    // No greeting: its four bytes are taken for one and the rest read as a request (id 0 here),
    // which the gate refuses.
    RawClient client(sServer->GetPort());
    client.SendRequest(19);
    client.Send(std::string(8, '\0'));
    sWORD status = 0;
    std::string body;
    ASSERT_TRUE(client.ReadReply(status, body));
    EXPECT_EQ(status, kQzReply_NotLoggedIn);
    EXPECT_TRUE(client.WaitClosed());
  }
  {
    // A connection bag whose counts and lengths claim far more than its 12 bytes.
    RawClient client(sServer->GetPort());
    client.Greet(VUUID(true));
    client.SendRequest(kQzRequest_OpenClientConnection, std::string("\xff\xff\xff\x7f\xff\xff\xff\x7f\xff\xff\xff\x7f", 12));
    sWORD status = 0;
    std::string body;
    ASSERT_TRUE(client.ReadReply(status, body));
    EXPECT_EQ(status, kQzReply_MemoryFull);
    EXPECT_TRUE(client.WaitClosed());
  }
  // The server goes on serving.
  VQzRemoteClient after;
  EXPECT_EQ(Login(after, "Bruno", "keller"), 0);
}

TEST_F(PlainServer, TheEnginesRequestsRunOnTheSessionsOwnContexts) {
  VQzRemoteClient ada, bruno;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  ASSERT_EQ(Login(bruno, "Bruno", "keller"), 0);
  sLONG table = ada.FindTable("Invoice"), number = ada.FindField(table, "number");
  ASSERT_GT(table, 0);
  ASSERT_GT(number, 0);
  auto query = [&](VQzRemoteClient& client, sLONG value) { return QueryEquals(client, table, number, value); };
  auto load = [&](VQzRemoteClient& client, sLONG& locked, std::string& holder) {
    return LoadFirst(client, table, locked, holder);
  };
  // Each session has its own selection.
  EXPECT_EQ(query(ada, 3), 1);
  EXPECT_EQ(query(bruno, 99), 0);
  EXPECT_EQ(query(bruno, 3), 1);
  sLONG locked = -1;
  std::string holder;
  ASSERT_EQ(load(ada, locked, holder), 0);
  EXPECT_EQ(locked, 0);
  ASSERT_EQ(load(bruno, locked, holder), 0);
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(holder, "Ada");
  // A transaction of its own: cancelled, nothing stays.
  sWORD status = 0;
  sLONG level = -1;
  ada.Request(kQzEngine_StartTransaction, nullptr, [&](VStream* s) { level = s->GetLong(); }, &status);
  EXPECT_EQ(level, 1);
  status = SaveNewRecord(ada, table, number, 77);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(query(ada, 77), 1);
  EXPECT_EQ(query(bruno, 77), 0);  // not visible outside the transaction
  ada.Request(kQzEngine_CancelTransaction, nullptr, [&](VStream* s) { level = s->GetLong(); }, &status);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(query(ada, 77), 0);
  // An unknown engine request ends that session after its -50.
  ada.Request(10999, nullptr, nullptr, &status);
  EXPECT_EQ(status, kQzReply_Unknown);
  EXPECT_NE(ada.Request(kQzEngine_RecordsInTable, [&](VStream* s) { s->PutLong(table); }, nullptr), VE_OK);
  EXPECT_TRUE(ada.HasFailed());
}

// What a client does around a print while a record is entered: its record set aside, the others
// loaded read-only, then the record given back. A changed record keeps its lock all along and
// takes the save; a new record is still the one the save stores.
TEST_F(PlainServer, ARecordSetAsideKeepsItsLockAndIsSavedAfterOthersWereLoaded) {
  VQzRemoteClient ada, bruno;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  ASSERT_EQ(Login(bruno, "Bruno", "keller"), 0);
  const sLONG table = ada.FindTable("Invoice"), number = ada.FindField(table, "number"),
              status = ada.FindField(table, "status"), customer = ada.FindField(table, "customer");
  sLONG locked = -1;
  std::string holder;
  // Invoice 3, loaded for a change by Ada, set aside while the walk reads it again read-only.
  ASSERT_EQ(QueryEquals(ada, table, number, 3), 1);
  const std::string before = LoadedText(bruno, table, 0, status);
  ASSERT_EQ(QueryEquals(bruno, table, number, 3), 1);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_SetAside), 0);
  EXPECT_EQ(LoadedText(ada, table, 0, customer), "Ada Martin");
  ASSERT_EQ(LoadFirst(bruno, table, locked, holder), 0);
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(holder, "Ada");
  ada.Request(kQzEngine_Unload, [&](VStream* s) { s->PutLong(table); }, nullptr);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_GiveBack), 0);
  ASSERT_EQ(LoadFirst(bruno, table, locked, holder), 0);
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(SaveText(ada, table, status, "checked"), 0);
  EXPECT_EQ(LoadedText(bruno, table, 0, status), "checked");
  EXPECT_EQ(SaveText(ada, table, status, before.c_str()), 0);

  // A new record: the walk's loads do not drop it.
  sWORD replyStatus = 0;
  ada.Request(kQzEngine_NewRecord, [&](VStream* s) { s->PutLong(table); }, nullptr, &replyStatus);
  ASSERT_EQ(replyStatus, 0);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_SetAside), 0);
  EXPECT_EQ(LoadedText(ada, table, 0, customer), "Ada Martin");
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_GiveBack), 0);
  ada.Request(
      kQzEngine_SaveFields,
      [&](VStream* s) {
        s->PutLong(table);
        s->PutLong(2);
        s->PutLong(number);
        s->PutValue(VLong(88));
        s->PutLong(customer);
        s->PutValue(VString("Entered"));
      },
      nullptr, &replyStatus);
  EXPECT_EQ(replyStatus, 0);
  ASSERT_EQ(QueryEquals(bruno, table, number, 88), 1);
  EXPECT_EQ(LoadedText(bruno, table, 0, customer), "Entered");
  ada.Request(kQzEngine_Delete, [&](VStream* s) { s->PutLong(table); }, nullptr, &replyStatus);
  EXPECT_EQ(replyStatus, 0);

  // Swapped and dropped: the record set aside is freed with its lock.
  ASSERT_EQ(QueryEquals(ada, table, number, 3), 1);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_SetAside), 0);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_Swap), 0);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_Drop), 0);
  ada.Request(kQzEngine_Unload, [&](VStream* s) { s->PutLong(table); }, nullptr);
  ASSERT_EQ(QueryEquals(bruno, table, number, 3), 1);
  ASSERT_EQ(LoadFirst(bruno, table, locked, holder), 0);
  EXPECT_EQ(locked, 0);
  bruno.Request(kQzEngine_Unload, [&](VStream* s) { s->PutLong(table); }, nullptr);

  // Nothing set aside, an unknown action: refused, and the session goes on.
  for (sLONG action : {kQzRecordState_GiveBack, kQzRecordState_Swap, kQzRecordState_Drop})
    EXPECT_EQ(RecordState(ada, table, action), kQzEngineStatus_NoRecord) << action;
  EXPECT_EQ(RecordState(ada, table, 9), kQzEngineStatus_BadRequest);
  EXPECT_EQ(RecordState(ada, 999, kQzRecordState_SetAside), kQzEngineStatus_NoSuchTable);
  EXPECT_EQ(QueryEquals(ada, table, number, 3), 1);

  // A client that only sets aside is stopped at 32 deep; what it set aside still comes back.
  sLONG depth = 0;
  while (depth < 100 && RecordState(ada, table, kQzRecordState_SetAside) == 0) ++depth;
  EXPECT_EQ(depth, 32);
  EXPECT_EQ(RecordState(ada, table, kQzRecordState_SetAside), kQzEngineStatus_BadRequest);
  for (sLONG i = 0; i < depth; ++i) ASSERT_EQ(RecordState(ada, table, kQzRecordState_GiveBack), 0) << i;
  EXPECT_EQ(RecordState(ada, table, kQzRecordState_GiveBack), kQzEngineStatus_NoRecord);
}

// A client counts what it set aside and sends the count: after a lost reply the two stacks
// differ, and the server refuses rather than give back or free another entry. A request without
// a count (an older client) is served as before.
TEST_F(PlainServer, ARecordStateRequestWhoseDepthIsNotTheServersIsRefused) {
  VQzRemoteClient ada;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  const sLONG table = ada.FindTable("Invoice");
  sLONG depth = -1;
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_SetAside, 0, &depth), 0);
  EXPECT_EQ(depth, 1);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_SetAside, 1, &depth), 0);
  EXPECT_EQ(depth, 2);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_Swap, 2, &depth), 0);
  EXPECT_EQ(depth, 2);
  for (sLONG action : {kQzRecordState_SetAside, kQzRecordState_GiveBack, kQzRecordState_Swap, kQzRecordState_Drop})
    for (sLONG wrong : {0, 1, 3}) {
      EXPECT_EQ(RecordState(ada, table, action, wrong, &depth), kQzEngineStatus_StateMismatch) << action << " " << wrong;
      EXPECT_EQ(depth, -1);
    }
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_GiveBack, -1, &depth), 0);
  EXPECT_EQ(depth, 1);
  ASSERT_EQ(RecordState(ada, table, kQzRecordState_Drop, 1, &depth), 0);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(RecordState(ada, table, kQzRecordState_GiveBack, 0), kQzEngineStatus_NoRecord);
  EXPECT_EQ(RecordState(ada, table, kQzRecordState_GiveBack), kQzEngineStatus_NoRecord);
}

// Guesses from eight clients that open a connection for each try: the wrong passwords are counted
// across connections, by address and by user, so past five a login that comes too soon is refused
// unchecked; the right password of that user waits as well. The server's throttle runs on a clock
// that stands still, so that no delay ends however slowly the tries come: what is counted is
// the same on a machine under any load.
TEST(ServerLoginThrottle, GuessesAcrossConnectionsAreRefusedUncheckedPastAFew) {
  ServerProcess server;
  server.AddEnvironment("QZ_TEST_GUESS_CLOCK=still");
  ASSERT_TRUE(server.Start("guesses", {"--no-tls"})) << server.GetLog();
  constexpr int kGuessers = 8, kTries = 4;
  std::atomic<int> checked{0}, unchecked{0}, other{0};
  std::vector<std::thread> guessers;
  for (int t = 0; t < kGuessers; ++t)
    guessers.emplace_back([&, t] {
      for (int i = 0; i < kTries; ++i) {
        VQzRemoteClient client;
        std::string error;
        const std::string guess = "guess-" + std::to_string(t) + "-" + std::to_string(i);
        const sWORD status = client.Open(server.GetAddress(false), "", "Bruno", QzLoginSecret(guess), "guess", error);
        (status == kQzReply_Refused ? checked : status == kQzReply_LoginThrottled ? unchecked : other)++;
      }
    });
  for (std::thread& guesser : guessers) guesser.join();
  EXPECT_EQ(checked.load(), 5);
  EXPECT_EQ(unchecked.load(), kGuessers * kTries - 5);
  EXPECT_EQ(other.load(), 0);
  VQzRemoteClient right;
  std::string error;
  EXPECT_EQ(right.Open(server.GetAddress(false), "", "Bruno", Secret("keller"), "right", error), kQzReply_LoginThrottled)
      << error;
  EXPECT_NE(error.find("too many wrong passwords"), std::string::npos) << error;
  // Another user from the same address waits too: the address was counted with the user.
  VQzRemoteClient ada;
  EXPECT_EQ(ada.Open(server.GetAddress(false), "", "Ada", Secret("lovelace"), "other user", error), kQzReply_LoginThrottled)
      << error;
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerIdleSessions, ASilentSessionIsEnded) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("idle", {"--no-tls", "--idle-timeout", "1"})) << server.GetLog();
  VUUID identity(true);
  RawClient first(server.GetPort());
  const LoginOffer offer = OpenClientConnection(first, identity, "Ada");
  ASSERT_FALSE(offer.empty());
  RawClient process(server.GetPort());
  process.Greet(identity);
  process.SendRequest(kQzRequest_OpenProcessConnection, ProcessLoginBody("Ada", offer.Proof("lovelace", 1, "Ada")));
  sWORD status = -1;
  std::string body;
  ASSERT_TRUE(process.ReadReply(status, body));
  ASSERT_EQ(status, 0);
  // Nothing more is sent: the session gives up after its second and closes the connection.
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(process.WaitClosed(120000));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServerTLS, ClientsPinTheServersCertificate) {
  ServerProcess server;
  server.KeepFolder();
  ASSERT_TRUE(server.Start("tls", {})) << server.GetLog();
  ASSERT_EQ(server.GetFingerprint().size(), 64u);
  std::string error;
  VQzRemoteClient pinned;
  EXPECT_EQ(pinned.Open(server.GetAddress(true), server.GetFingerprint(), "Ada", Secret("lovelace"), "tls", error), 0)
      << error;
  EXPECT_EQ(pinned.GetServerFingerprint(), server.GetFingerprint());
  VQzRemoteClient other;
  EXPECT_NE(other.Open(server.GetAddress(true), std::string(64, 'a'), "Ada", Secret("lovelace"), "tls", error), 0);
  EXPECT_EQ(error, "the server's certificate is not the pinned one");
  // A plain client never gets a plain answer from a TLS server.
  VQzRemoteClient plain;
  EXPECT_NE(plain.Open(server.GetAddress(false), "", "Ada", Secret("lovelace"), "tls", error), 0);
  // TLS 1.2 without forward secrecy or with CBC gets no session.
  auto suite = [&](const char* cipher) { return NegotiatedTLS12Suite(server.GetPort(), cipher); };
  EXPECT_EQ(suite("ECDHE-ECDSA-AES128-SHA"), "(NONE)");
  EXPECT_EQ(suite("ECDHE-ECDSA-AES256-SHA384"), "(NONE)");
  EXPECT_EQ(suite("ECDHE-ECDSA-AES256-GCM-SHA384"), "ECDHE-ECDSA-AES256-GCM-SHA384");
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
  // The identity made at the first start is kept: a second start shows the same certificate.
  ServerProcess again;
  ASSERT_TRUE(again.Start("tls", {}, false)) << again.GetLog();
  EXPECT_EQ(again.GetFingerprint(), server.GetFingerprint());
  EXPECT_EQ(again.Stop(), 0);
}

// Whatever the umask, a first start makes its identity's folder and key its owner's alone, the
// certificate writable by its owner only, and the data file its owner's; an identity others can
// read or replace is refused at the next start, saying why.
TEST(ServerTLS, TheIdentityAndTheDataAreTheOwnersWhateverTheUmaskAndAnExposedKeyIsRefused) {
  namespace fs = std::filesystem;
  ServerProcess server;
  server.KeepFolder();
  const mode_t before = ::umask(0);
  const bool started = server.Start("modes", {});
  ::umask(before);
  ASSERT_TRUE(started) << server.GetLog();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
  const fs::path identity = server.GetFolder() / "Shop.qzserver";
  auto mode = [](const fs::path& path) { return unsigned(fs::status(path).permissions() & fs::perms::all); };
  EXPECT_EQ(mode(identity), 0700u);
  EXPECT_EQ(mode(identity / "key.pem"), 0600u);
  EXPECT_EQ(mode(identity / "cert.pem"), 0644u);
  EXPECT_EQ(mode(server.GetFolder() / "Shop.QZD"), 0600u);
  EXPECT_EQ(mode(server.GetFolder() / "Shop.qzpasswords"), 0600u);
  const struct {
    fs::path path;
    fs::perms perms;
    const char* problem;
  } cases[] = {
      {identity / "key.pem", fs::perms(0644), "key.pem can be read or written by others than its owner (mode 644)"},
      {identity, fs::perms(0777), "Shop.qzserver can be read or written by others than its owner (mode 777)"},
      {identity / "cert.pem", fs::perms(0666), "cert.pem can be written by others than its owner (mode 666)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    const fs::perms kept = fs::status(c.path).permissions();
    fs::permissions(c.path, c.perms);
    ServerProcess again;
    again.KeepFolder();
    EXPECT_FALSE(again.Start("modes", {}, false));
    again.Stop();
    EXPECT_NE(again.GetLog().find(c.problem), std::string::npos) << again.GetLog();
    EXPECT_NE(again.GetLog().find("refused"), std::string::npos) << again.GetLog();
    fs::permissions(c.path, kept);
  }
  ServerProcess restored;
  ASSERT_TRUE(restored.Start("modes", {}, false)) << restored.GetLog();
  EXPECT_EQ(restored.GetFingerprint(), server.GetFingerprint());
  EXPECT_EQ(restored.Stop(), 0);
}

TEST(ServerPeers, ARefusedAddressIsClosedWithoutAnAnswer) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("peers", {"--no-tls", "--peer", "-127.0.0.*", "--peer", "+*"})) << server.GetLog();
  RawClient client(server.GetPort());
  client.Greet(VUUID(true));
  client.SendRequest(kQzEngine_Handshake, LongBytes(1));
  EXPECT_TRUE(client.WaitClosed());
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(PlainServer, ASessionWithoutALoginEndsAtItsFirstRefusedRequest) {
  // Request 13 starts a session without a user: it serves the requests of before a login only.
  RawClient client(sServer->GetPort());
  ASSERT_FALSE(OpenClientConnection(client, VUUID(true)).empty());
  client.SendRequest(52);
  client.SendRequest(kQzEngine_Handshake, LongBytes(1));  // never read: the session ended
  sWORD status = 0;
  std::string body;
  ASSERT_TRUE(client.ReadReply(status, body));
  EXPECT_EQ(status, kQzReply_NotLoggedIn);
  EXPECT_TRUE(client.WaitClosed());
}

TEST_F(PlainServer, ChangingTheCurrentUserIsNeverServedNotEvenWithTheRightDigest) {
  auto change = [](VQzRemoteClient& client, const char* user, const std::string& password) {
    sWORD status = 0;
    client.Request(kQzRequest_ChangeCurrentUser,
                   [&](VStream* s) {
                     s->PutString(VString(user));
                     s->PutString(VString(password.c_str()));
                   },
                   nullptr, &status);
    return status;
  };
  VQzRemoteClient ada;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  EXPECT_EQ(change(ada, "Administrator", OldDigest("counter-admin")), -1);
  EXPECT_EQ(change(ada, "Ada", OldDigest("lovelace")), -1);
  // Ada is still Ada: what only the administrators may do stays refused.
  sWORD status = 0;
  ada.Request(kQzRequest_CancelShutdown, [](VStream* s) { s->PutByte(1); }, nullptr, &status);
  EXPECT_EQ(status, kQzReply_NotAllowed);
  EXPECT_FALSE(ada.HasFailed());
}

TEST(ServerKilled, ARequestInFlightFailsOnceWithABrokenConnection) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("killed", {"--no-tls"})) << server.GetLog();
  VQzRemoteClient client;
  std::string error;
  ASSERT_EQ(client.Open(server.GetAddress(false), "", "Ada", Secret("lovelace"), "killed", error), 0) << error;
  // The server stops before it can answer, then dies with the request unanswered.
  ::kill(server.GetPid(), SIGSTOP);
  VError err = VE_OK;
  std::thread request([&] { err = client.Request(kQzEngine_RecordsInTable, [](VStream* s) { s->PutLong(1); }, nullptr); });
  ::kill(server.GetPid(), SIGKILL);
  request.join();
  EXPECT_EQ(err, MakeQZRTError(-10002));
  EXPECT_EQ(client.CountFailures(), 1);
  EXPECT_EQ(server.Stop(), 128 + SIGKILL);
}

TEST_F(PlainServer, AnAccountWithoutAPasswordIsNeverServed) {
  VQzRemoteClient guest;
  EXPECT_EQ(Login(guest, "Guest", ""), kQzReply_Refused);
  // Nor is the Designer without one, once other accounts have theirs.
  VQzRemoteClient designer;
  EXPECT_EQ(Login(designer, "Designer", ""), kQzReply_Refused);
}

// A structure that declares no users: nothing is checked while the Designer has no password, and
// the Designer logs in with the empty one (the empty name is the Designer too); no other password
// and no other account is taken.
TEST(ServerGate, WithoutUsersTheDesignerLogsInWithTheEmptyPasswordOnly) {
  namespace fs = std::filesystem;
  const fs::path source = fs::absolute("server-runs/no-users-source-" + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(source, ec);
  fs::copy(QZ_SOURCE_DIR "/examples/clientserver", source, fs::copy_options::recursive);
  fs::remove_all(source / "tests", ec);
  fs::remove(source / "users.xml", ec);
  ServerProcess server;
  server.SetSource(source);
  ASSERT_TRUE(server.Start("nousers", {"--no-tls"})) << server.GetLog();
  struct Case {
    const char* user;
    const char* password;
    sWORD status;
  } cases[] = {
      {"Designer", "", 0},
      {"", "", 0},
      {"Designer", "guess", kQzReply_Refused},
      {"Administrator", "", kQzReply_Refused},
      {"Nobody", "", kQzReply_Refused},
  };
  for (const Case& c : cases) {
    VQzRemoteClient client;
    std::string error;
    EXPECT_EQ(client.Open(server.GetAddress(false), "", c.user, Secret(c.password), "no users", error), c.status)
        << c.user << " / " << c.password << ": " << error;
  }
  EXPECT_EQ(server.Stop(), 0);
  fs::remove_all(source, ec);
}

TEST(ServerShutdown, OnlyTheAdministratorsMayShutTheServerDown) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("shutdown", {"--no-tls"})) << server.GetLog();
  std::string error;
  VQzRemoteClient ada;
  ASSERT_EQ(ada.Open(server.GetAddress(false), "", "Ada", Secret("lovelace"), "shutdown", error), 0) << error;
  sWORD status = 0;
  ada.Request(kQzRequest_ShutdownServer, nullptr, nullptr, &status);
  EXPECT_EQ(status, kQzReply_NotAllowed);
  VQzRemoteClient administrator;
  ASSERT_EQ(administrator.Open(server.GetAddress(false), "", "Administrator", Secret("counter-admin"), "shutdown", error),
            0)
      << error;
  EXPECT_EQ(administrator.Request(kQzRequest_ShutdownServer, nullptr, nullptr, &status), VE_OK);
  // Without a time-out the server waits for its clients to leave, then stops by itself, in order.
  ada.Close();
  administrator.Close();
  int exitStatus = -1;
  for (int i = 0; i < 600 && ::waitpid(server.GetPid(), &exitStatus, WNOHANG) == 0; ++i) usleep(100000);
  EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
}

// Sixteen clients at once load the one record for writing: one holds it, the others meet it
// locked and are refused their save. Once they are gone nothing any of them loaded outlives its
// session: a record left behind would keep its lock, and a newcomer finds the record free.
// (The data file descriptors are no measure: SQLite keeps a closed connection's descriptor while
// other connections of the process hold locks on the file, and gives it to the next one.)
TEST(ServerLocks, SessionsThatFoughtForALockedRecordLeaveNoRecordBehind) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("locks", {"--no-tls"})) << server.GetLog();
  std::string address = server.GetAddress(false);
  auto session = [&](int i, std::atomic<int>& holders, std::atomic<int>& failures) {
    VQzRemoteClient client;
    std::string error;
    bool ada = i % 2 == 0;
    if (client.Open(address, "", ada ? "Ada" : "Bruno", Secret(ada ? "lovelace" : "keller"), "fighter", error) != 0) {
      ++failures;
      return;
    }
    sLONG table = client.FindTable("Invoice"), number = client.FindField(table, "number"),
          status = client.FindField(table, "status");
    sWORD replyStatus = 0;
    QueryEquals(client, table, number, 6);
    sLONG locked = -1;
    std::string holder;
    LoadFirst(client, table, locked, holder);
    if (locked == 0) ++holders;
    if (locked < 0) ++failures;
    // Inside a transaction, so that the holders' writes meet each other's on the data file: a
    // writer kept waiting lets the others run until the file is free.
    client.Request(kQzEngine_StartTransaction, nullptr, nullptr, &replyStatus);
    client.Request(
        kQzEngine_SaveFields,
        [&](VStream* s) {
          s->PutLong(table);
          s->PutLong(1);
          s->PutLong(status);
          s->PutValue(VString("fought"));
        },
        nullptr, &replyStatus);
    if (replyStatus != 0 && replyStatus != kQzEngineStatus_Locked) ++failures;
    client.Request(kQzEngine_ValidateTransaction, nullptr, nullptr, &replyStatus);
    if (replyStatus != 0) ++failures;
    client.Close();
  };
  long listening = ProcessOpenSockets(server.GetPid());
  for (int round = 0; round < 2; ++round) {
    std::atomic<int> holders{0}, failures{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 16; ++i) clients.emplace_back([&, i] { session(i, holders, failures); });
    for (auto& t : clients) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(holders.load(), 1);
    // The sessions end as their connections close: a minute is far more than they need.
    VQzRemoteClient newcomer;
    std::string error;
    ASSERT_EQ(newcomer.Open(address, "", "Ada", Secret("lovelace"), "newcomer", error), 0) << error;
    sLONG table = newcomer.FindTable("Invoice");
    ASSERT_EQ(QueryEquals(newcomer, table, newcomer.FindField(table, "number"), 6), 1);
    sLONG locked = -1;
    std::string holder;
    for (int wait = 0; wait < 600; ++wait) {
      ASSERT_EQ(LoadFirst(newcomer, table, locked, holder), 0);
      if (locked == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(locked, 0) << "round " << round << ": still held by " << holder;
    newcomer.Close();
  }
  long sockets = ProcessOpenSockets(server.GetPid());
  for (int wait = 0; wait < 600 && sockets != listening; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sockets = ProcessOpenSockets(server.GetPid());
  }
  EXPECT_EQ(sockets, listening);
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

// Request 66 runs a method for the client in its session, and only a method marked to run on
// the server: of all the sample's methods exactly one answers, the others are refused unrun.
TEST_F(PlainServer, OnlyAMethodMarkedToRunOnTheServerRunsThereForAClient) {
  VQzRemoteClient ada;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  // A set of this session under the name the calls pass: the method that counts a set reads it
  // there, in the caller's own lists.
  sLONG table = ada.FindTable("Invoice");
  ada.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(table); }, nullptr);
  sWORD stored = -1;
  ada.Request(kQzRequest_StoreSet,
              [&](VStream* s) {
                s->PutString(VString("the test"));
                s->PutWord(sWORD(table));
                s->PutLong(-1);
                s->PutLong(0);
                s->PutByte(0);
                s->PutLong(2);
                s->PutLong(1);
                s->PutLong(2);
              },
              nullptr, &stored);
  ASSERT_EQ(stored, 0);
  int answered = 0;
  for (sLONG id = 1; id <= 12; ++id) {
    sWORD status = 0;
    uBYTE tag = 0;
    VString text;
    sLONG count = -1;
    ada.Request(
        kQzRequest_ExecuteOnServer,
        [&](VStream* s) {
          s->PutString(VString());
          s->PutLong(id);
          s->PutLong(1);
          s->PutByte('t');
          s->PutString(VString("the test"));
        },
        [&](VStream* s) {
          tag = s->GetByte();
          if (tag == 't') s->GetString(text);
          if (tag == 'l') count = s->GetLong();
        },
        &status);
    if (status == 0) {
      ++answered;
      if (tag == 'l') {
        EXPECT_EQ(count, 2);
      } else {
        EXPECT_EQ(tag, 't');
        EXPECT_EQ(text.ToUTF8(), "The Shop server holds 6 invoices for the test");
      }
    } else {
      EXPECT_EQ(status, -1) << "method " << id;
    }
  }
  EXPECT_EQ(answered, 2);  // the greeting and the set count
  // A parameter list that does not read as one runs nothing either.
  sWORD status = 0;
  ada.Request(
      kQzRequest_ExecuteOnServer,
      [&](VStream* s) {
        s->PutString(VString());
        s->PutLong(1);
        s->PutLong(1000000);
      },
      nullptr, &status);
  EXPECT_EQ(status, -1);
}

namespace {

// Request 10013: the session's selection of the table.
std::vector<sLONG> SelectionOf(VQzRemoteClient& client, sLONG table) {
  std::vector<sLONG> records;
  client.Request(kQzEngine_Selection, [&](VStream* s) { s->PutLong(table); },
                 [&](VStream* s) {
                   for (sLONG n = s->GetLong(); n > 0; --n) records.push_back(s->GetLong());
                 });
  return records;
}

void PutRecords(VStream* s, const std::vector<sLONG>& records) {
  s->PutLong(sLONG(records.size()));
  for (sLONG r : records) s->PutLong(r);
}

// Request 27: the set's count, or -status.
sLONG CountSet(VQzRemoteClient& client, const char* name) {
  sWORD status = 0;
  sLONG count = 0;
  client.Request(kQzRequest_CountSet, [&](VStream* s) { s->PutString(VString(name)); },
                 [&](VStream* s) { count = s->GetLong(); }, &status);
  return status != 0 ? -status : count;
}

// Requests 25 and 39: the change count and the names up to the empty one.
std::vector<std::string> ListNames(VQzRemoteClient& client, sWORD id, sLONG& changes) {
  std::vector<std::string> names;
  client.Request(id, nullptr, [&](VStream* s) {
    changes = s->GetLong();
    for (VString name; s->GetString(name) == VE_OK && !name.IsEmpty();) names.push_back(name.ToUTF8());
    EXPECT_EQ(s->GetRemaining(), 0);
  });
  return names;
}

}  // namespace

TEST_F(PlainServer, ProcessSetsAndNamedSelectionsAreKeptInTheSessionOnTheServer) {
  VQzRemoteClient ada, bruno;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  ASSERT_EQ(Login(bruno, "Bruno", "keller"), 0);
  sLONG table = ada.FindTable("Invoice"), number = ada.FindField(table, "number");
  ASSERT_GT(table, 0);
  sLONG changes = -1;
  // A session that stored nothing lists nothing: a count 0, then the empty name.
  EXPECT_TRUE(ListNames(ada, kQzRequest_ListSets, changes).empty());
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(ListNames(ada, kQzRequest_ListNamedSelections, changes).empty());
  EXPECT_EQ(changes, 0);

  ASSERT_EQ(QueryEquals(ada, table, number, 3), 1);
  std::vector<sLONG> three = SelectionOf(ada, table);
  ASSERT_EQ(three.size(), 1u);
  ada.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(table); }, nullptr);
  std::vector<sLONG> all = SelectionOf(ada, table);
  ASSERT_EQ(all.size(), 6u);
  // 28 from a selection; a content kind of neither set nor selection stores nothing.
  auto store = [&](const char* name, uBYTE kind, const std::vector<sLONG>& records) {
    sWORD status = 0;
    ada.Request(kQzRequest_StoreSet,
                [&](VStream* s) {
                  s->PutString(VString(name));
                  s->PutWord(sWORD(table));
                  s->PutLong(records.empty() ? -1 : records[0]);
                  s->PutLong(0);
                  s->PutByte(kind);
                  PutRecords(s, records);
                },
                nullptr, &status);
    return status;
  };
  EXPECT_EQ(store("Every", 1, all), 0);
  EXPECT_EQ(store("Bad", 2, all), kSetErr_Memory);
  EXPECT_EQ(CountSet(ada, "Bad"), -kSetErr_NoSuchSet);
  // A count the body cannot back is refused before anything is reserved.
  sWORD status = 0;
  ada.Request(kQzRequest_StoreSet,
              [&](VStream* s) {
                s->PutString(VString("Huge"));
                s->PutWord(sWORD(table));
                s->PutLong(-1);
                s->PutLong(0);
                s->PutByte(0);
                s->PutLong(0x3FFFFFFF);
              },
              nullptr, &status);
  EXPECT_EQ(status, kSetErr_Memory);
  EXPECT_EQ(CountSet(ada, "Every"), 6);
  // The sets are the session's: Bruno has none of that name; the interprocess ones are shared.
  EXPECT_EQ(CountSet(bruno, "Every"), -kSetErr_NoSuchSet);
  ada.Request(kQzRequest_CreateEmptySet, [&](VStream* s) {
    s->PutString(VString("<>Shared"));
    s->PutWord(sWORD(table));
  }, nullptr);
  ada.Request(kQzRequest_SetRecordInSet, [&](VStream* s) {
    s->PutString(VString("<>Shared"));
    s->PutWord(sWORD(table));
    s->PutLong(three[0]);
    s->PutByte(1);
  }, nullptr, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CountSet(bruno, "<>Shared"), 1);
  // 26 with a wrong guess of the table: false, with the set's own table.
  auto inSet = [&](sLONG guess, sLONG record, sLONG& tableOfSet) {
    uBYTE in = 9;
    ada.Request(kQzRequest_RecordInSet,
                [&](VStream* s) {
                  s->PutString(VString("Every"));
                  s->PutWord(sWORD(guess));
                  s->PutLong(record);
                },
                [&](VStream* s) {
                  tableOfSet = s->GetWord();
                  in = s->GetByte();
                });
    return in;
  };
  sLONG tableOfSet = 0;
  EXPECT_EQ(inSet(table + 1, three[0], tableOfSet), 0);
  EXPECT_EQ(tableOfSet, table);
  EXPECT_EQ(inSet(table, three[0], tableOfSet), 1);
  EXPECT_EQ(inSet(table, -1, tableOfSet), 0);
  // 37 in place: Every becomes Every ∩ {invoice 3} sent by the client.
  ada.Request(kQzRequest_CombineSets,
              [&](VStream* s) {
                s->PutWord(1);
                s->PutByte(kQzMarker_Name);
                s->PutString(VString("Every"));
                s->PutByte(kQzMarker_Set);
                s->PutWord(sWORD(table));
                PutRecords(s, three);
                s->PutByte(kQzMarker_Name);
                s->PutString(VString("Every"));
              },
              nullptr, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CountSet(ada, "Every"), 1);
  // 36 with the load flag: the session's table takes the set's records and loads its record.
  ada.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(table); }, nullptr);
  sLONG usedTable = 0, index = -2, loaded = -1;
  std::vector<uBYTE> markers;
  ada.Request(kQzRequest_UseSet,
              [&](VStream* s) {
                s->PutString(VString("Every"));
                s->PutByte(1);
                s->PutLong(0);  // the read-only tables: unchanged
              },
              [&](VStream* s) {
                usedTable = s->GetWord();
                index = s->GetLong();
                markers.push_back(s->GetByte());
                for (sLONG n = s->GetLong(); n > 0; --n) s->GetLong();
                markers.push_back(s->GetByte());
                loaded = s->GetLong();
                s->Skip(4);
                VString text;
                for (int i = 0; i < 3; ++i) s->GetString(text);
                for (sLONG n = s->GetLong(); n > 0; --n) {
                  s->GetLong();
                  delete s->GetValue();
                }
                markers.push_back(s->GetByte());
                EXPECT_EQ(s->GetRemaining(), 0);
              },
              &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(usedTable, table);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(markers, (std::vector<uBYTE>{'s', 'r', '.'}));
  EXPECT_EQ(loaded, three[0]);
  EXPECT_EQ(SelectionOf(ada, table), three);
  // A named selection cut into its name: used once, then the name is gone.
  ada.Request(kQzRequest_StoreNamedSelection,
              [&](VStream* s) {
                s->PutString(VString("Kept"));
                s->PutByte(kQzStoreSelection_Cut);
                s->PutWord(sWORD(table));
                s->PutLong(0);
                s->PutByte(kQzMarker_Set);
                PutRecords(s, all);
                s->PutByte(kQzMarker_ManagerBlock);
                s->PutLong(0);
                s->PutByte(kQzMarker_End);
              },
              nullptr, &status);
  EXPECT_EQ(status, 0);
  auto useSelection = [&](const char* name) {
    sWORD used = 0;
    ada.Request(kQzRequest_UseNamedSelection,
                [&](VStream* s) {
                  s->PutString(VString(name));
                  s->PutByte(0);
                },
                nullptr, &used);
    return used;
  };
  EXPECT_EQ(useSelection("Kept"), 0);
  EXPECT_EQ(SelectionOf(ada, table), all);
  EXPECT_EQ(useSelection("Kept"), kSelectionErr_NoSuchSelection);
  ada.Request(kQzRequest_ClearNamedSelection, [&](VStream* s) { s->PutString(VString("Kept")); }, nullptr, &status);
  EXPECT_EQ(status, kSelectionErr_NoSuchToClear);
  // The process's named selections by name, ascending; the interprocess ones are not listed,
  // nor those cleared or used up.
  auto copySelection = [&](const char* name) {
    sWORD stored = -9;
    ada.Request(kQzRequest_StoreNamedSelection,
                [&](VStream* s) {
                  s->PutString(VString(name));
                  s->PutByte(kQzStoreSelection_Copy);
                  s->PutWord(sWORD(table));
                  s->PutLong(0);
                  s->PutByte(kQzMarker_Set);
                  PutRecords(s, three);
                  s->PutByte(kQzMarker_End);
                },
                nullptr, &stored);
    return stored;
  };
  for (const char* name : {"Zeta", "Beta", "<>Both", "Gone", "Zeta"}) EXPECT_EQ(copySelection(name), 0) << name;
  ada.Request(kQzRequest_ClearNamedSelection, [&](VStream* s) { s->PutString(VString("Gone")); }, nullptr, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ListNames(ada, kQzRequest_ListNamedSelections, changes), (std::vector<std::string>{"Beta", "Zeta"}));
  EXPECT_EQ(changes, 2);
  // The process's sets by name, ascending; the interprocess ones are not listed.
  ada.Request(kQzRequest_CopySet, [&](VStream* s) {
    s->PutString(VString("Every"));
    s->PutString(VString("Alpha"));
  }, nullptr);
  EXPECT_EQ(ListNames(ada, kQzRequest_ListSets, changes), (std::vector<std::string>{"Alpha", "Every"}));
  EXPECT_EQ(changes, 2);
  ada.Request(kQzRequest_ClearSet, [&](VStream* s) { s->PutString(VString("Alpha")); }, nullptr, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CountSet(ada, "Alpha"), -kSetErr_NoSuchSet);
}

// 10015: the session's table takes a selection the client made, in its order, so that a load by
// position names the record the client means; a body that does not hold its count is refused and
// the table keeps the selection it had.
TEST_F(PlainServer, TheSessionsTableTakesTheSelectionAClientMade) {
  VQzRemoteClient ada;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  sLONG table = ada.FindTable("Invoice"), number = ada.FindField(table, "number");
  ada.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(table); }, nullptr);
  const std::vector<sLONG> all = SelectionOf(ada, table);
  ASSERT_GE(all.size(), 3u);
  const std::vector<sLONG> made{all[2], all[0]};
  struct Case {
    const char* what;
    sLONG count;
    std::vector<sLONG> sent;
    sWORD status;
    std::vector<sLONG> selected;
  };
  const Case cases[] = {
      {"a selection, in its order", 2, made, 0, made},
      {"a count above the records sent", 3, made, kQzEngineStatus_BadRequest, made},
      {"a count below -1", -2, {}, kQzEngineStatus_BadRequest, made},
      {"no selection", -1, {}, 0, {}},
      {"an empty one", 0, {}, 0, {}},
  };
  for (const Case& c : cases) {
    sWORD status = -1;
    ada.Request(kQzEngine_TakeSelection,
                [&](VStream* s) {
                  s->PutLong(table);
                  s->PutLong(c.count);
                  for (sLONG record : c.sent) s->PutLong(record);
                },
                nullptr, &status);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(SelectionOf(ada, table), c.selected) << c.what;
  }
  ada.Request(kQzEngine_TakeSelection,
              [&](VStream* s) {
                s->PutLong(table);
                PutRecords(s, made);
              },
              nullptr);
  const std::string third = LoadedText(ada, table, 0, number);
  ada.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(table); }, nullptr);
  EXPECT_EQ(third, LoadedText(ada, table, 2, number));
}

// 21 with the load flag: the stored index is 0-based, so that one equal to the count (a named
// selection copied past its last record) or above it names no record, and none is loaded.
TEST_F(PlainServer, ANamedSelectionUsedWithItsIndexPastItsLastRecordLoadsNone) {
  VQzRemoteClient ada;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  sLONG table = ada.FindTable("Invoice");
  ada.Request(kQzEngine_AllRecords, [&](VStream* s) { s->PutLong(table); }, nullptr);
  std::vector<sLONG> three = SelectionOf(ada, table);
  ASSERT_GE(three.size(), 3u);
  three.resize(3);
  struct Case {
    sLONG stored;
    sLONG index;   // as the reply gives it
    sLONG loaded;  // -1: none
  };
  const Case cases[] = {{-1, 0, three[0]}, {0, 0, three[0]}, {2, 2, three[2]}, {3, -1, -1}, {7, -1, -1}};
  for (const Case& c : cases) {
    sWORD status = -1;
    ada.Request(kQzRequest_StoreNamedSelection,
                [&](VStream* s) {
                  s->PutString(VString("Some"));
                  s->PutByte(kQzStoreSelection_Copy);
                  s->PutWord(sWORD(table));
                  s->PutLong(c.stored);
                  s->PutByte(kQzMarker_Set);
                  PutRecords(s, three);
                  s->PutByte(kQzMarker_End);
                },
                nullptr, &status);
    ASSERT_EQ(status, 0);
    sLONG index = -2, loaded = -1;
    ada.Request(kQzRequest_UseNamedSelection,
                [&](VStream* s) {
                  s->PutString(VString("Some"));
                  s->PutByte(1);
                  s->PutLong(0);  // the read-only tables: unchanged
                },
                [&](VStream* s) {
                  s->GetWord();
                  index = s->GetLong();
                  s->GetByte();
                  for (sLONG n = s->GetLong(); n > 0; --n) s->GetLong();
                  if (s->GetByte() == kQzMarker_Record) loaded = s->GetLong();
                },
                &status);
    EXPECT_EQ(status, 0) << c.stored;
    EXPECT_EQ(index, c.index) << c.stored;
    EXPECT_EQ(loaded, c.loaded) << c.stored;
    ada.Request(kQzEngine_Unload, [&](VStream* s) { s->PutLong(table); }, nullptr);
  }
}

TEST_F(PlainServer, ABlobWrittenByAClientIsReadBackByteForByteByAnother) {
  VQzRemoteClient ada, bruno;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  ASSERT_EQ(Login(bruno, "Bruno", "keller"), 0);
  sLONG table = ada.FindTable("Document"), name = ada.FindField(table, "name"), data = ada.FindField(table, "data");
  ASSERT_GT(data, 0);
  // Every byte value, and more than one transfer buffer.
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += char((i * 7) & 0xFF);
  sWORD status = 0;
  ada.Request(kQzEngine_NewRecord, [&](VStream* s) { s->PutLong(table); }, nullptr, &status);
  ASSERT_EQ(status, 0);
  ada.Request(kQzEngine_SaveFields,
              [&](VStream* s) {
                s->PutLong(table);
                s->PutLong(2);
                s->PutLong(name);
                s->PutValue(VString("blob test"));
                s->PutLong(data);
                s->PutValue(VBlobWithPtr(bytes.data(), VSize(bytes.size())));
              },
              nullptr, &status);
  ASSERT_EQ(status, 0);
  ada.Request(kQzEngine_Unload, [&](VStream* s) { s->PutLong(table); }, nullptr);
  // Bruno finds it, loads it read-only and reads the field back.
  sLONG found = -1;
  bruno.Request(kQzEngine_Query,
                [&](VStream* s) {
                  s->PutLong(table);
                  s->PutLong(1);
                  s->PutLong(0);
                  s->PutLong(name);
                  s->PutLong(1);
                  s->PutValue(VString("blob test"));
                },
                [&](VStream* s) { found = s->GetLong(); });
  ASSERT_EQ(found, 1);
  bruno.Request(kQzEngine_Load,
                [&](VStream* s) {
                  s->PutLong(table);
                  s->PutLong(0);
                  s->PutLong(1);
                },
                nullptr, &status);
  ASSERT_EQ(status, 0);
  std::string back;
  bruno.Request(kQzEngine_ReadBlob,
                [&](VStream* s) {
                  s->PutLong(table);
                  s->PutLong(data);
                },
                [&](VStream* s) {
                  back.resize(size_t(s->GetLong()));
                  s->GetData(back.data(), VSize(back.size()));
                },
                &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(back.size(), bytes.size());
  EXPECT_TRUE(back == bytes);
}

TEST(ServerRequestLog, TheServerLogsEachRequestItHandled) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("request-log", {"--no-tls", "--request-log", "5"})) << server.GetLog();
  {
    VQzRemoteClient ada;
    std::string error;
    ASSERT_EQ(ada.Open(server.GetAddress(false), "", "Ada", Secret("lovelace"), "Test client", error), 0);
    ASSERT_GT(ada.FindTable("Invoice"), 0);  // request 10001
  }
  EXPECT_EQ(server.Stop(), 0);
  std::ifstream in(server.GetFolder() / "Logs" / "QzRequestsLog_5_1.txt");
  std::string line;
  bool structure = false, login = false;
  while (std::getline(in, line)) {
    if (line.find("\t'srvq'\t") == std::string::npos) continue;
    structure |= line.find("\t10001\t") != std::string::npos;
    login |= line.find("\t14\t") != std::string::npos;
  }
  EXPECT_TRUE(structure);
  EXPECT_TRUE(login);
}

TEST(ServerShutdown, ASwapOfTheDataFileRestartsTheServerOnTheNewFile) {
  namespace fs = std::filesystem;
  ServerProcess server;
  ASSERT_TRUE(server.Start("swap", {"--no-tls"})) << server.GetLog();
  std::string error;
  VQzRemoteClient ada, administrator;
  ASSERT_EQ(ada.Open(server.GetAddress(false), "", "Ada", Secret("lovelace"), "swap", error), 0) << error;
  sLONG table = ada.FindTable("Invoice"), number = ada.FindField(table, "number");
  ASSERT_EQ(QueryEquals(ada, table, number, 3), 1);
  // The new data file: the six invoices as they are now, before invoice 99 is added.
  fs::path data;
  for (const fs::directory_entry& entry : fs::directory_iterator(server.GetFolder()))
    if (entry.path().extension() == ".QZD") data = entry.path();
  ASSERT_FALSE(data.empty());
  fs::path swapped = server.GetFolder() / "Swapped.QZD";
  fs::copy_file(data, swapped);
  if (fs::exists(data.string() + "-wal")) fs::copy_file(data.string() + "-wal", swapped.string() + "-wal");
  sWORD status = 0;
  status = SaveNewRecord(ada, table, number, 99);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(QueryEquals(ada, table, number, 99), 1);
  ASSERT_EQ(administrator.Open(server.GetAddress(false), "", "Administrator", Secret("counter-admin"), "swap", error), 0);
  administrator.Request(
      kQzRequest_ShutdownServer,
      [&](VStream* s) {
        VValueBag bag;
        bag.SetString(VString("new_data_file_path"), VString(swapped.string().c_str()));
        bag.WriteToStream(s);
      },
      nullptr, &status);
  EXPECT_EQ(status, 0);
  ada.Close();
  administrator.Close();
  // The program comes back on the swapped file: invoice 99 is not in it.
  ASSERT_TRUE(server.WaitListening()) << server.GetLog();
  EXPECT_NE(server.GetLog().find("restarting on the data file"), std::string::npos) << server.GetLog();
  VQzRemoteClient bruno;
  ASSERT_EQ(bruno.Open(server.GetAddress(false), "", "Bruno", Secret("keller"), "swap", error), 0) << error;
  EXPECT_EQ(QueryEquals(bruno, table, number, 99), 0);
  EXPECT_EQ(QueryEquals(bruno, table, number, 3), 1);
  bruno.Close();
  EXPECT_EQ(server.Stop(), 0);
}

TEST_F(PlainServer, AMethodStartedOnTheServerGetsAProcessThereAndAnUnknownOneNone) {
  VQzRemoteClient ada;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  VPtrStream cell;
  cell.OpenWriting();
  cell.PutByte('t');
  cell.PutString(VString("from the test"));
  cell.CloseWriting();
  const sLONG exact = sLONG(cell.GetDataSize());
  auto start = [&](const char* method, sLONG blockLength) {
    sLONG number = -1;
    sWORD status = -1;
    ada.Request(kQzRequest_StartMethodOnServer,
                [&](VStream* s) {
                  s->PutString(VString(method));
                  s->PutString(VString("Stamper"));
                  s->PutLong(-1);
                  s->PutLong(0);
                  s->PutWord(1);
                  s->PutByte(0);
                  s->PutLong(blockLength);
                  s->PutData(cell.GetDataPtr(), cell.GetDataSize());
                },
                [&](VStream* s) { number = s->GetLong(); }, &status);
    EXPECT_EQ(status, 0);
    return number;
  };
  EXPECT_EQ(start("No_such_method", exact), 0);
  EXPECT_EQ(start("Stamp_document", 1 << 20), 0);  // a block longer than the body: nothing runs
  EXPECT_GT(start("Stamp_document", exact), 0);
}

TEST_F(PlainServer, ProcessVariablesOfAServerProcessAreSetAndReadByAClient) {
  VQzRemoteClient ada;
  std::string error;
  ASSERT_EQ(ada.Open(sServer->GetAddress(false), "", "Ada", Secret("lovelace"), "variables test", error), 0) << error;
  sWORD process = 0;
  ada.Request(kQzRequest_FindProcess, [&](VStream* s) { s->PutString(VString("variables test")); },
              [&](VStream* s) { process = s->GetWord(); });
  ASSERT_GT(process, 0);
  // The block: target process, count, entries (scope, name, value).
  auto block = [&](sWORD target, const std::vector<std::pair<uBYTE, const char*>>& names, const char* value) {
    VPtrStream out;
    out.OpenWriting();
    out.PutWord(target);
    out.PutWord(sWORD(names.size()));
    for (auto& [scope, name] : names) {
      out.PutByte(scope);
      out.PutString(VString(name));
      if (value) {
        out.PutByte('t');
        out.PutString(VString(value));
      }
    }
    out.CloseWriting();
    return std::string(static_cast<const char*>(out.GetDataPtr()), out.GetDataSize());
  };
  auto send = [&](sWORD id, const std::string& bytes, std::string* answer) {
    sWORD status = -9;
    ada.Request(id,
                [&](VStream* s) {
                  s->PutString(VString());
                  s->PutLong(sLONG(bytes.size()));
                  s->PutData(bytes.data(), bytes.size());
                },
                [&](VStream* s) {
                  if (!answer) return;
                  answer->resize(size_t(s->GetLong()));
                  s->GetData(answer->data(), VSize(answer->size()));
                },
                &status);
    return status;
  };
  EXPECT_EQ(send(kQzRequest_SetProcessVariables, block(process, {{1, "vMark"}, {2, "vSharedMark"}}, "hello"), nullptr), 0);
  std::string answer;
  ASSERT_EQ(send(kQzRequest_GetProcessVariables, block(process, {{1, "vMark"}, {2, "vSharedMark"}}, nullptr), &answer), 0);
  VConstPtrStream in(answer.data(), VSize(answer.size()));
  in.OpenReading();
  EXPECT_EQ(in.GetWord(), 2);
  for (const char* name : {"vMark", "vSharedMark"}) {
    in.GetByte();
    VString read, value;
    in.GetString(read);
    EXPECT_EQ(read.ToUTF8(), name);
    EXPECT_EQ(in.GetByte(), 't');
    in.GetString(value);
    EXPECT_EQ(value.ToUTF8(), "hello");
  }
  // A process that does not run: -1 and no body; a set still answers 0.
  EXPECT_EQ(send(kQzRequest_GetProcessVariables, block(999, {{1, "vMark"}}, nullptr), &answer), -1);
  EXPECT_EQ(send(kQzRequest_SetProcessVariables, block(999, {{1, "vMark"}}, "lost"), nullptr), 0);
}

namespace {

struct Subrecord {
  sLONG number;
  std::string item;
  sLONG qty;
  bool operator==(const Subrecord&) const = default;
};

// The subrecords of one subtable field as a load or save reply carries them after its record.
std::vector<Subrecord> ReadSubrecords(VStream* s, sLONG subtableField, sLONG item, sLONG qty) {
  std::vector<Subrecord> out;
  for (sLONG subtables = s->GetLong(); subtables > 0 && s->GetLastError() == VE_OK; --subtables) {
    sLONG field = s->GetLong();
    for (sLONG count = s->GetLong(); count > 0 && s->GetLastError() == VE_OK; --count) {
      Subrecord sub{s->GetLong(), {}, 0};
      for (sLONG fields = s->GetLong(); fields > 0 && s->GetLastError() == VE_OK; --fields) {
        sLONG f = s->GetLong();
        std::unique_ptr<VValue> read(s->GetValue());
        auto* value = dynamic_cast<VValueSingle*>(read.get());
        if (!value) break;
        VString text;
        value->GetString(text);
        if (f == item) sub.item = text.ToUTF8();
        if (f == qty) sub.qty = value->GetLong();
      }
      if (field == subtableField) out.push_back(sub);
    }
  }
  return out;
}

// Request 10020 for the first selected record; its subrecords.
std::vector<Subrecord> LoadSubrecords(VQzRemoteClient& client, sLONG table, bool readOnly, sLONG subtableField,
                                      sLONG item, sLONG qty, sWORD& status) {
  std::vector<Subrecord> out;
  client.Request(
      kQzEngine_Load,
      [&](VStream* s) {
        s->PutLong(table);
        s->PutLong(0);
        s->PutLong(readOnly ? 1 : 0);
      },
      [&](VStream* s) {
        s->GetLong();
        s->GetLong();
        VString text;
        for (int i = 0; i < 3; ++i) s->GetString(text);
        for (sLONG fields = s->GetLong(); fields > 0 && s->GetLastError() == VE_OK; --fields) {
          s->GetLong();
          delete s->GetValue();
        }
        out = ReadSubrecords(s, subtableField, item, qty);
      },
      &status);
  return out;
}

}  // namespace

TEST_F(PlainServer, SubrecordsOfALoadedRecordTravelBothWays) {
  VQzRemoteClient ada, bruno;
  ASSERT_EQ(Login(ada, "Ada", "lovelace"), 0);
  ASSERT_EQ(Login(bruno, "Bruno", "keller"), 0);
  sLONG table = ada.FindTable("Invoice"), number = ada.FindField(table, "number"), lines = ada.FindField(table, "lines");
  sLONG lineTable = ada.FindTable("Line"), item = ada.FindField(lineTable, "item"), qty = ada.FindField(lineTable, "qty");
  ASSERT_GT(lines, 0);
  ASSERT_GT(qty, 0);
  sWORD status = 0;
  ASSERT_EQ(QueryEquals(ada, table, number, 4), 1);
  EXPECT_TRUE(LoadSubrecords(ada, table, false, lines, item, qty, status).empty());
  ASSERT_EQ(status, 0);
  // A save sends the fields, then the subrecords: listed ones stay (changed as sent), new ones
  // (-3) are added, stored ones not listed are deleted. The reply gives them back as stored.
  struct Sent {
    sLONG number;
    const char* item;
    sLONG qty;
  };
  auto save = [&](const std::vector<Sent>& subrecords, sLONG subtableField) {
    std::vector<Subrecord> back;
    ada.Request(
        kQzEngine_SaveFields,
        [&](VStream* s) {
          s->PutLong(table);
          s->PutLong(0);
          s->PutLong(1);
          s->PutLong(subtableField);
          s->PutLong(sLONG(subrecords.size()));
          for (const Sent& sub : subrecords) {
            s->PutLong(sub.number);
            s->PutLong(2);
            s->PutLong(item);
            s->PutValue(VString(sub.item));
            s->PutLong(qty);
            s->PutValue(VLong(sub.qty));
          }
        },
        [&](VStream* s) {
          s->GetLong();
          back = ReadSubrecords(s, lines, item, qty);
        },
        &status);
    return back;
  };
  std::vector<Subrecord> stored = save({{-3, "bolts", 10}, {-3, "nuts", 20}}, lines);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_GE(stored[0].number, 0);
  EXPECT_NE(stored[0].number, stored[1].number);
  EXPECT_EQ(stored[1].item, "nuts");
  // Another session reads them from the stored records.
  ASSERT_EQ(QueryEquals(bruno, table, number, 4), 1);
  EXPECT_EQ(LoadSubrecords(bruno, table, true, lines, item, qty, status), stored);

  // Change one, drop the other, add a third.
  std::vector<Subrecord> next = save({{stored[0].number, "bolts", 15}, {-3, "washers", 30}}, lines);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(next.size(), 2u);
  EXPECT_EQ(next[0], (Subrecord{stored[0].number, "bolts", 15}));
  EXPECT_EQ(next[1].item, "washers");
  EXPECT_EQ(LoadSubrecords(bruno, table, true, lines, item, qty, status), next);

  // A number that is not one of the record's subrecords (a deleted one's number may be taken
  // again), or a field that is no subtable, is a bad request: nothing is saved.
  save({{next[0].number, "bolts", 1}, {999999, "ghost", 1}}, lines);
  EXPECT_EQ(status, kQzEngineStatus_BadRequest);
  save({{-3, "ghost", 1}}, number);
  EXPECT_EQ(status, kQzEngineStatus_BadRequest);
  // A body refused in its last part changes nothing of the loaded record either: a plain save
  // that follows writes what was stored. Here a field, a right list, then the same subtable again.
  sLONG customer = ada.FindField(table, "customer");
  auto list = [&](VStream* s, sLONG subrecordNumber) {
    s->PutLong(lines);
    s->PutLong(1);
    s->PutLong(subrecordNumber);
    s->PutLong(1);
    s->PutLong(qty);
    s->PutValue(VLong(99));
  };
  ada.Request(kQzEngine_SaveFields,
              [&](VStream* s) {
                s->PutLong(table);
                s->PutLong(1);
                s->PutLong(customer);
                s->PutValue(VString("half"));
                s->PutLong(2);
                list(s, next[0].number);
                list(s, next[1].number);
              },
              nullptr, &status);
  EXPECT_EQ(status, kQzEngineStatus_BadRequest);
  ada.Request(kQzEngine_SaveFields,
              [&](VStream* s) {
                s->PutLong(table);
                s->PutLong(0);
              },
              nullptr, &status);
  EXPECT_EQ(status, 0);
  ada.Request(kQzEngine_Unload, [&](VStream* s) { s->PutLong(table); }, nullptr);
  EXPECT_EQ(LoadSubrecords(bruno, table, true, lines, item, qty, status), next);
  sLONG halves = -1;
  bruno.Request(
      kQzEngine_Query,
      [&](VStream* s) {
        s->PutLong(table);
        s->PutLong(1);
        s->PutLong(0);
        s->PutLong(customer);
        s->PutLong(1);
        s->PutValue(VString("half"));
      },
      [&](VStream* s) { halves = s->GetLong(); });
  EXPECT_EQ(halves, 0);
}

namespace {

std::string ResourceText(CPseudoResClientServer& store, OsType type, sLONG id) {
  std::vector<uBYTE> data;
  if (store.GetResource(type, id, data) != 0) return "(none)";
  return std::string(data.begin(), data.end());
}

}  // namespace

TEST(ServerResources, AResourceChangedOnTheServerIsSeenByTheClient) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("resources", {"--no-tls"})) << server.GetLog();
  VQzRemoteClient administrator, bruno;
  std::string error;
  ASSERT_EQ(administrator.Open(server.GetAddress(false), "", "Administrator", Secret("counter-admin"), "design", error), 0)
      << error;
  ASSERT_EQ(bruno.Open(server.GetAddress(false), "", "Bruno", Secret("keller"), "reader", error), 0) << error;
  VRemoteResourceChannel designChannel(VRefPtr<IQzRemoteEngine>::Adopt(new VQzRemoteClientLink(&administrator)).Get());
  VRemoteResourceChannel readChannel(VRefPtr<IQzRemoteEngine>::Adopt(new VQzRemoteClientLink(&bruno)).Get());
  auto design = VRefPtr<CPseudoResClientServer>::Adopt(new CPseudoResClientServer(&designChannel));
  auto reader = VRefPtr<CPseudoResClientServer>::Adopt(new CPseudoResClientServer(&readChannel));
  ASSERT_EQ(design->OpenClientServerStore(1, 0), 0);
  ASSERT_EQ(reader->OpenClientServerStore(1, 0), 0);
  EXPECT_GT(reader->CountTypes(), 0);  // the application's own resources

  const OsType kNote = MakeOsType('N', 'O', 'T', 'E');
  ASSERT_EQ(design->WriteResource(kNote, 5, "first", 5), 0);
  EXPECT_EQ(ResourceText(*reader, kNote, 5), "(none)");
  ASSERT_EQ(reader->SynchronizeCache(), 0);
  EXPECT_EQ(ResourceText(*reader, kNote, 5), "first");
  ASSERT_EQ(design->WriteResource(kNote, 5, "second", 6), 0);
  ASSERT_EQ(reader->SynchronizeCache(), 0);
  EXPECT_EQ(ResourceText(*reader, kNote, 5), "second");

  // A user outside the designers and administrators reads, never writes.
  EXPECT_EQ(reader->WriteResource(kNote, 5, "third", 5), kQzReply_NotAllowed);
  EXPECT_EQ(reader->RemoveResource(kNote, 5), kQzReply_NotAllowed);
  ASSERT_EQ(design->SynchronizeCache(), 0);
  EXPECT_EQ(ResourceText(*design, kNote, 5), "second");
  ASSERT_EQ(design->RemoveResource(kNote, 5), 0);
  ASSERT_EQ(reader->SynchronizeCache(), 0);
  EXPECT_FALSE(reader->HasResource(kNote, 5));
  EXPECT_EQ(server.Stop(), 0);
}
