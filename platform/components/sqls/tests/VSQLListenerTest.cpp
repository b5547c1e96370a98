// The SQL server against a real client on loopback: logging in, bound parameters, each
// connection's own transactions, and TLS with a certificate made for the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "fuzz/HeapPeak.h"
#include "platform/components/sqls/CSQLQzConnection.h"
#include "platform/components/sqls/ISQLApplication.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLWire.h"
#include "platform/components/sqls/VSQLClient.h"
#include "platform/components/sqls/VSQLListener.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/tests/LoopbackSocket.h"
#include "platform/components/sqls/tests/SQLApplicationStub.h"
#include "platform/components/sqls/tests/TestCertificate.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VGuessThrottle.h"
#include "platform/fundus/VPasswordVerifier.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/storex/tests/StorexTestSupport.h"

using namespace nexa;
using namespace storex_test;
using json = nlohmann::json;

namespace {

class SQLListener : public ::testing::Test {
 protected:
  void SetUp() override {
    base = CreateBase(dir.File("l.QZB"));
    VRefPtr<CDBQzTable> person;
    ASSERT_EQ(base->CreateTable(Table("Person", {Field("name", DB_STRING, 40), Field("age", DB_LONG)}), nullptr, &person),
              VE_OK);
    ASSERT_EQ(base->CreateDataFile(dir.File("l.QZD")), VE_OK);
    VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
    VRefPtr<CDBQzBaseContext> a = context->RetainBaseContext(base.Get());
    AddRecord(*person, a.Get(), {Str("Ann"), Int(31)});
    AddRecord(*person, a.Get(), {Str("Bob"), Int(17)});
    server = VRefPtr<VSQLServer>::Adopt(new VSQLServer);
    listener = std::make_unique<VSQLListener>(server.Get(), base.Get(),
                                              [](const VString& user, const VString& password, sLONG& id) {
                                                id = 1;
                                                return user.ToUTF8() == "reader" && password.ToUTF8() == "s3cret";
                                              });
    listener->SetVerifierFinder(ReaderVerifier);
    // Each case's wrong passwords are its own.
    VGuessThrottle::Shared().Clear();
  }

  // "reader" has the password "s3cret"; nobody else can log in.
  static VSQLListener::LoginVerifier ReaderVerifier(const VString& user) {
    static const VPasswordVerifier verifier = VPasswordVerifier::Make("s3cret", VPasswordVerifier::kMinIterations);
    VSQLListener::LoginVerifier found;
    if (user.ToUTF8() == "reader") {
      found.verifier = verifier;
      found.userID = 1;
    }
    return found;
  }

  void Start(bool tls) {
    VSQLListener::Settings settings;
    settings.port = 0;
    settings.tls = tls;
    settings.certificateFile = dir.File("cert.pem");
    settings.keyFile = dir.File("key.pem");
    if (tls) MakeCertificate(settings.certificateFile, settings.keyFile);
    VString message;
    ASSERT_EQ(listener->Start(settings, message), VE_OK) << message.ToUTF8();
  }

  json Ask(VSQLClient& client, const json& request) {
    std::string answer;
    if (!client.Request(request.dump(), answer)) return json{{"closed", true}};
    return json::parse(answer);
  }

  // The login a client of the protocol makes (SQLWire.h): the first step, then the proof; the
  // first step's answer when it refuses (or the connection closed).
  json Login(VSQLClient& client, const char* user = "reader", const char* password = "s3cret",
             std::string* outProofRequest = nullptr) {
    const std::string clientNonce = "c" + std::to_string(++fNonces);
    json first = Ask(client, {{"request", "login"}, {"user", user}, {"client_nonce", clientNonce}});
    if (!first.value("ok", false) || first.value("mechanism", "") != "scram-sha-256") return first;
    std::string salt;
    if (!Base64Bytes(first["salt"].get<std::string>(), salt)) return json{{"bad salt", true}};
    const VScramKeys keys = DeriveScramKeys(password, salt, first["iterations"].get<sLONG>());
    const std::string nonce = first["nonce"].get<std::string>(), message = std::string(user) + ":" + nonce;
    const json proof = {{"request", "login"}, {"user", user}, {"nonce", nonce},
                        {"proof", Base64Text(ScramClientProof(keys, message))}};
    if (outProofRequest) *outProofRequest = proof.dump();
    json answer = Ask(client, proof);
    if (answer.value("ok", false) &&
        answer.value("server_signature", "") != Base64Text(ScramSignature(keys.serverKey, message)))
      return json{{"wrong server signature", true}};
    return answer;
  }
  json PasswordLogin(VSQLClient& client, const char* user, const char* password) {
    return Ask(client, {{"request", "login"}, {"user", user}, {"password", password}});
  }

  json Execute(VSQLClient& client, const std::string& sql, const json& parameters = json::object()) {
    return Ask(client, {{"request", "execute"}, {"sql", sql}, {"parameters", parameters}});
  }

  TempDir dir;
  VRefPtr<CDBQzBase> base;
  VRefPtr<VSQLServer> server;
  std::unique_ptr<VSQLListener> listener;
  int fNonces = 0;
};

}  // namespace

TEST_F(SQLListener, AClientLogsInAndRunsStatementsWithBoundParameters) {
  Start(false);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK) << message.ToUTF8();
  json answer = Execute(client, "SELECT 1");
  EXPECT_FALSE(answer["ok"]);
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_Authentication);
  EXPECT_FALSE(Login(client, "reader", "guess")["ok"]);
  ASSERT_TRUE(Login(client)["ok"]);

  answer = Execute(client, "SELECT name, age FROM Person WHERE age > :min ORDER BY name", {{"min", 20}});
  ASSERT_TRUE(answer["ok"]) << answer.dump();
  EXPECT_EQ(answer["results"][0]["columns"], json({"name", "age"}));
  EXPECT_EQ(answer["results"][0]["rows"], json::parse(R"([["Ann", 31]])"));

  answer = Execute(client, "INSERT INTO Person (name, age) VALUES (:name, 9); SELECT name FROM Person WHERE age = 9",
                   {{"name", "x'); DROP TABLE Person; --"}});
  ASSERT_TRUE(answer["ok"]) << answer.dump();
  EXPECT_EQ(answer["results"][0]["changes"], 1);
  EXPECT_EQ(answer["results"][1]["rows"], json::parse(R"([["x'); DROP TABLE Person; --"]])"));

  answer = Execute(client, "SELECT name FROM Person WHERE age = :missing");
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_BadReference);
  answer = Execute(client, "SELECT * FROM t1");
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_Parse);
}

TEST_F(SQLListener, EachConnectionHasItsOwnTransactions) {
  Start(false);
  VSQLClient first, second;
  VString message;
  ASSERT_EQ(first.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_EQ(second.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_TRUE(Login(first)["ok"]);
  ASSERT_TRUE(Login(second)["ok"]);
  ASSERT_TRUE(Execute(first, "BEGIN; INSERT INTO Person (name) VALUES ('Tmp')")["ok"]);
  EXPECT_EQ(Execute(first, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[3]]"));
  EXPECT_EQ(Execute(second, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));
  // A connection that goes leaves nothing of its open transaction.
  first.Close();
  listener->Stop();
  Start(false);
  ASSERT_EQ(second.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_TRUE(Login(second)["ok"]);
  EXPECT_EQ(Execute(second, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));
}

TEST_F(SQLListener, ATicketFromALoginOverHTTPOpensOneSessionInItsContext) {
  Start(false);
  VRefPtr<CDBQzContext> engine = CDBQzManager::RetainManager()->NewContext();
  VRefPtr<CDBQzBaseContext> context = engine->RetainBaseContext(base.Get());
  server->RegisterTicket(context.Get(), VString("reader"), 1, VString("12"), VString("345"));
  engine = nullptr;  // the ticket keeps what its session needs
  context = nullptr;
  VSQLClient first, second;
  VString message;
  ASSERT_EQ(first.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_EQ(second.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  EXPECT_FALSE(Ask(first, {{"request", "login"}, {"ticket", "999"}})["ok"]);
  EXPECT_FALSE(Ask(first, {{"request", "login"}, {"ticket", ""}})["ok"]);
  ASSERT_TRUE(Ask(first, {{"request", "login"}, {"ticket", "345"}})["ok"]);
  EXPECT_EQ(Execute(first, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));
  EXPECT_FALSE(Ask(second, {{"request", "login"}, {"ticket", "345"}})["ok"]) << "a ticket serves once";
}

TEST_F(SQLListener, RepeatedWrongPasswordsCloseTheConnection) {
  Start(false);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  EXPECT_FALSE(Login(client, "reader", "a")["ok"]);
  EXPECT_FALSE(Login(client, "reader", "b")["ok"]);
  EXPECT_TRUE(Login(client, "reader", "c").contains("closed"));
}

// Members of another type than the protocol's, before and after the login: each request is
// refused as unreadable, and the server goes on serving its connection and the others.
TEST_F(SQLListener, RequestsWithMembersOfOtherTypesAreRefused) {
  Start(false);
  const json requests[] = {
      {{"request", "login"}, {"user", 5}, {"password", "s3cret"}},
      {{"request", "login"}, {"user", "reader"}, {"password", json::array({"s3cret"})}},
      {{"request", "login"}, {"ticket", 345}},
      {{"request", "login"}, {"user", nullptr}, {"password", nullptr}},
      {{"request", "execute"}, {"sql", 1}},
      {{"request", "execute"}, {"sql", json::object({{"text", "SELECT 1"}})}},
  };
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  bool loggedIn = false;  // the logins come first
  for (const json& request : requests) {
    SCOPED_TRACE(request.dump());
    if (request["request"] == "execute" && !loggedIn) {
      loggedIn = Login(client)["ok"];
      ASSERT_TRUE(loggedIn);
    }
    const json answer = Ask(client, request);
    EXPECT_FALSE(answer.value("ok", true));
    EXPECT_EQ(answer["error"]["code"], kSQLSErr_Protocol);
  }
  EXPECT_EQ(Execute(client, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));
  VSQLClient other;
  ASSERT_EQ(other.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  EXPECT_TRUE(Login(other)["ok"]);
}

// A parameter nested 200,000 levels deep is a value the statement cannot take: refused like
// any other such value, and the connection goes on.
TEST_F(SQLListener, ADeeplyNestedParameterIsRefused) {
  Start(false);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_TRUE(Login(client)["ok"]);
  const size_t depth = 200000;
  const std::string request = R"({"request":"execute","sql":"SELECT :a","parameters":{"a":)" + std::string(depth, '[') +
                              std::string(depth, ']') + "}}";
  std::string answer;
  ASSERT_TRUE(client.Request(request, answer));
  EXPECT_EQ(json::parse(answer)["error"]["code"], kSQLSErr_BadReference);
  EXPECT_EQ(Execute(client, "SELECT 2")["results"][0]["rows"], json::parse("[[2]]"));
}

// An answer longer than a message may be is an error the client reads; the session and its
// open transaction are still there for the next request.
TEST_F(SQLListener, AnAnswerTooLongToSendIsAnErrorAndTheConnectionGoesOn) {
  VSQLListener::Settings settings;
  settings.port = 0;
  settings.maxAnswer = 4096;
  VString message;
  ASSERT_EQ(listener->Start(settings, message), VE_OK) << message.ToUTF8();
  VSQLClient client;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  ASSERT_TRUE(Login(client)["ok"]);
  ASSERT_TRUE(Execute(client, "BEGIN; INSERT INTO Person (name) VALUES ('Tmp')")["ok"]);
  const json answer = Execute(client, "SELECT randomblob(8000)");
  ASSERT_FALSE(answer.value("ok", true)) << answer.dump();
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_Execution);
  EXPECT_NE(answer["error"]["message"].get<std::string>().find("longer than the 4096"), std::string::npos)
      << answer.dump();
  EXPECT_EQ(Execute(client, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[3]]"));
}

// Clients of another program hold connections while this one may open no more descriptors: the
// server cannot accept the next client. Once they go, that client and the one after are served,
// the limit unchanged.
TEST_F(SQLListener, TheServerAcceptsAgainOnceDescriptorsAreBack) {
#ifdef QZ_SANITIZE
  // Without a descriptor, UBSan's check of a virtual call (it probes the vtable's memory through
  // a pipe) reports every object as having none.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  Start(false);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(listener->GetPort()));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t flood = ::fork();
  ASSERT_GE(flood, 0);
  if (flood == 0) {
    for (int i = 0; i < 4; ++i) {
      const int s = ::socket(AF_INET, SOCK_STREAM, 0);
      if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
    }
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the server took the four
  const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(waiting, 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  int highest = 0;
  for (int fd = 0; fd < 65536 && fd < int(saved.rlim_cur); ++fd)
    if (::fcntl(fd, F_GETFD) != -1) highest = fd;
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(highest + 1);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> fillers;  // the numbers below the limit that were free
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
  const bool connecting = ::connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ||
                          errno == EINPROGRESS;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(flood, SIGKILL);
  ::waitpid(flood, nullptr, 0);
  // The ended connections give their descriptors back within moments; this program's client
  // needs one of them.
  VSQLClient client;
  VString message;
  bool served = false;
  for (int attempt = 0; attempt < 100 && !served; ++attempt) {
    if (client.Connect("127.0.0.1", listener->GetPort(), false, "", message, 5000) == VE_OK)
      served = Login(client).value("ok", false);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  client.Close();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  for (int fd : fillers) ::close(fd);
  ::close(waiting);
  EXPECT_TRUE(connecting);
  EXPECT_TRUE(served) << message.ToUTF8();
}

TEST_F(SQLListener, TLSCarriesTheSessionWhenTheClientTrustsTheCertificate) {
  Start(true);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("localhost", listener->GetPort(), true, dir.File("cert.pem"), message), VE_OK)
      << message.ToUTF8();
  ASSERT_TRUE(Login(client)["ok"]);
  EXPECT_EQ(Execute(client, "SELECT COUNT(*) FROM Person")["results"][0]["rows"], json::parse("[[2]]"));

  // A client that trusts only the system's authorities refuses the test's certificate, and a
  // client without TLS gets no answer.
  VSQLClient doubtful;
  EXPECT_EQ(doubtful.Connect("localhost", listener->GetPort(), true, "", message), MakeSQLSError(kSQLSErr_Network));
  VSQLClient plain;
  ASSERT_EQ(plain.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  EXPECT_TRUE(Login(plain).contains("closed"));
}

TEST_F(SQLListener, AnAddressInUseOrUnknownIsSaid) {
  VSQLListener::Settings settings;
  settings.port = 0;
  settings.address = "not-an-address";
  VString message;
  EXPECT_EQ(listener->Start(settings, message), MakeSQLSError(kSQLSErr_Network));
  EXPECT_NE(message.ToUTF8().find("is not an address"), std::string::npos);
  Start(false);
  EXPECT_EQ(listener->Start(settings, message), MakeSQLSError(kSQLSErr_ServerRunning));
}

TEST_F(SQLListener, TheConnectorLogsInAndSendsValuesByTheirNames) {
  Start(false);
  VError err = VE_OK;
  VString message;
  std::unique_ptr<CSQLQzConnection> connection = SQLQzConnector::Connect(
      "127.0.0.1", listener->GetPort(), false, "", VString("reader"), VString("s3cret"), 5000, err, message);
  ASSERT_TRUE(connection) << message.ToUTF8();
  VLong min(18);
  VRefPtr<VSQLResult> result;
  ASSERT_EQ(connection->Execute(VString("SELECT name, age FROM Person WHERE age > :$min"), {{VString("$min"), &min}},
                                result, message),
            VE_OK)
      << message.ToUTF8();
  ASSERT_TRUE(result);
  ASSERT_EQ(result->GetRowCount(), 1);
  EXPECT_EQ(result->GetText(0, 0).ToUTF8(), "Ann");
  EXPECT_EQ(result->GetInteger(0, 1), 31);

  // Bytes, a null and a text that looks like SQL come back as they went.
  const unsigned char bytes[] = {0, 1, 0xFE, 0xFF};
  VBlobWithPtr blob(bytes, sizeof bytes);
  VString odd("'; DROP TABLE Person; --");
  VEmpty nothing;
  ASSERT_EQ(connection->Execute(VString("SELECT :b, :n IS NULL, :t"),
                                {{VString("b"), &blob}, {VString("n"), &nothing}, {VString("t"), &odd}}, result, message),
            VE_OK)
      << message.ToUTF8();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->GetBytes(0, 0), std::vector<uBYTE>(bytes, bytes + sizeof bytes));
  EXPECT_EQ(result->GetInteger(0, 1), 1);
  EXPECT_EQ(result->GetText(0, 2).ToUTF8(), "'; DROP TABLE Person; --");

  // The server's errors come back with their own code; a text that runs itself ends.
  EXPECT_EQ(connection->Execute(VString("SELEC 1"), {}, result, message), MakeSQLSError(kSQLSErr_Parse));
  VString itself("EXECUTE IMMEDIATE :t");
  EXPECT_EQ(connection->Execute(VString("EXECUTE IMMEDIATE :t"), {{VString("t"), &itself}}, result, message),
            MakeSQLSError(kSQLSErr_Execution));
  EXPECT_NE(message.ToUTF8().find("too many times"), std::string::npos) << message.ToUTF8();
}

TEST_F(SQLListener, TheConnectorSaysWhenTheLoginOrTheServerFails) {
  Start(false);
  VError err = VE_OK;
  VString message;
  EXPECT_FALSE(SQLQzConnector::Connect("127.0.0.1", listener->GetPort(), false, "", VString("reader"),
                                       VString("wrong"), 5000, err, message));
  EXPECT_EQ(err, MakeSQLSError(kSQLSErr_Authentication));

  // A server that takes the connection and never answers: the time-out ends the wait.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 4), 0);
  socklen_t length = sizeof address;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
  EXPECT_FALSE(SQLQzConnector::Connect("127.0.0.1", ntohs(address.sin_port), false, "", VString("reader"),
                                       VString("s3cret"), 200, err, message));
  EXPECT_EQ(err, MakeSQLSError(kSQLSErr_Network));
  ::close(silent);

  // TLS: the server's certificate must chain to the trusted file.
  listener->Stop();
  Start(true);
  EXPECT_FALSE(SQLQzConnector::Connect("localhost", listener->GetPort(), true, "", VString("reader"), VString("s3cret"),
                                       5000, err, message));
  EXPECT_EQ(err, MakeSQLSError(kSQLSErr_Network));
  EXPECT_TRUE(SQLQzConnector::Connect("localhost", listener->GetPort(), true, dir.File("cert.pem"), VString("reader"),
                                      VString("s3cret"), 5000, err, message))
      << message.ToUTF8();
}

// A message announcing 60 MB that brings ten bytes before the peer goes away: refused, with
// memory for what came (a step), not for what was announced.
TEST(SQLWire, AMessageLongerThanItsBytesFailsWithMemoryForWhatCame) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const std::string sent = std::string("\x03\xc0\x00\x00", 4) + std::string(10, 'x');
  ASSERT_EQ(::send(ends[1], sent.data(), sent.size(), MSG_NOSIGNAL), ssize_t(sent.size()));
  ::close(ends[1]);
  VSQLWireStream stream(ends[0], nullptr);
  std::string message;
  bool read = true;
  const size_t peak = QzPeakHeapGrowth([&] { read = stream.ReadMessage(message); });
  EXPECT_FALSE(read);
  EXPECT_LT(peak, size_t(3) << 20);
}

// A message leaves in one write, its length with it: written apart, the body waited on the
// peer's delayed acknowledgement of the length (40 ms an answer on a TCP connection). Each send of
// a packet socket arrives as one packet, which shows how many writes the message took.
TEST(SQLWire, AMessageLeavesInOneWriteWithItsLength) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  {
    VSQLWireStream stream(ends[0], nullptr);
    ASSERT_TRUE(stream.WriteMessage(R"({"ok":true})"));
  }
  char packet[64];
  const ssize_t got = ::recv(ends[1], packet, sizeof packet, 0);
  EXPECT_EQ(got, ssize_t(4 + 11));
  EXPECT_EQ(std::string(packet + 4, size_t(std::max<ssize_t>(got - 4, 0))), R"({"ok":true})");
  ::close(ends[1]);
}

TEST(SQLAnswer, AnswersThatAreNotTheServersAreRefused) {
  struct Case {
    const char* answer;
    VError expected;
  };
  const Case cases[] = {
      {"not json", MakeSQLSError(kSQLSErr_Protocol)},
      {"{\"ok\":true,\"results\":[{\"columns\":[\"a\"],\"rows\":[[1,2]]}]}", MakeSQLSError(kSQLSErr_Protocol)},
      {"{\"ok\":true,\"results\":[{\"columns\":[\"a\"],\"rows\":[[[1]]]}]}", MakeSQLSError(kSQLSErr_Protocol)},
      {"{\"ok\":true,\"results\":[{\"columns\":[\"a\"],\"rows\":[[{\"base64\":\"%%\"}]]}]}",
       MakeSQLSError(kSQLSErr_Protocol)},
      {"{\"ok\":false}", MakeSQLSError(kSQLSErr_Protocol)},
      {"{\"ok\":false,\"error\":{\"component\":\"SQLS\",\"code\":1301,\"message\":\"m\"}}",
       MakeSQLSError(kSQLSErr_Parse)},
      {"{\"ok\":\"yes\",\"results\":[]}", MakeSQLSError(kSQLSErr_Protocol)},
      {"{\"ok\":false,\"error\":{\"component\":5,\"code\":1301,\"message\":\"m\"}}",
       MakeSQLSError(kSQLSErr_Protocol)},
      {"{\"ok\":false,\"error\":{\"component\":\"SQLS\",\"code\":1301,\"message\":[\"m\"]}}",
       MakeSQLSError(kSQLSErr_Protocol)},
      {"{\"ok\":true,\"results\":[]}", VE_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    VRefPtr<VSQLResult> result;
    VString message;
    EXPECT_EQ(SQLResultOfAnswer(c.answer, result, message), c.expected);
    EXPECT_FALSE(result);
  }
  // An answer nested 200,000 levels deep is read where it stands, not copied level by level.
  const std::string deep(200000, '['), closed(200000, ']');
  for (const std::string& text :
       {"{\"ok\":true,\"results\":[{\"columns\":[\"a\"],\"rows\":" + deep + closed + "}]}",
        "{\"ok\":true,\"results\":" + deep + closed + "}", "{\"ok\":false,\"error\":" + deep + closed + "}"}) {
    VRefPtr<VSQLResult> result;
    VString message;
    EXPECT_EQ(SQLResultOfAnswer(text, result, message), MakeSQLSError(kSQLSErr_Protocol)) << text.substr(0, 60);
  }
  VRefPtr<VSQLResult> result;
  VString message;
  ASSERT_EQ(SQLResultOfAnswer("{\"ok\":true,\"results\":[{\"columns\":[\"a\"],\"rows\":[]},"
                              "{\"columns\":[\"x\",\"y\"],\"rows\":[[null,2.5],[\"\u00e9t\u00e9\",true]],\"changes\":0}]}",
                              result, message),
            VE_OK);
  ASSERT_TRUE(result);  // the last statement's
  EXPECT_EQ(result->GetColumnName(1).ToUTF8(), "y");
  EXPECT_EQ(result->GetType(0, 0), kSQLNull);
  EXPECT_EQ(result->GetReal(0, 1), 2.5);
  EXPECT_EQ(result->GetText(1, 0).ToUTF8(), "\u00e9t\u00e9");
  EXPECT_EQ(result->GetInteger(1, 1), 1);
}

namespace {

// Counts the structure changes the server reports; the rest is not asked here.
class CountingApplication : public SQLApplicationStub {
 public:
  void StructureChanged() override { ++changes; }
  std::atomic<int> changes{0};
};

}  // namespace

TEST_F(SQLListener, AStructureChangedByAClientIsReportedToTheApplication) {
  CountingApplication application;
  server->SetApplication(&application);
  Start(false);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK) << message.ToUTF8();
  ASSERT_TRUE(Login(client)["ok"]);
  json answer = Execute(client, "CREATE TABLE Visit (who VARCHAR(20)); INSERT INTO Visit (who) VALUES ('Ann');"
                                "SELECT who FROM Visit");
  ASSERT_TRUE(answer["ok"]) << answer.dump();
  EXPECT_EQ(answer["results"][2]["rows"], json::parse(R"([["Ann"]])"));
  EXPECT_EQ(application.changes, 1);
  ASSERT_TRUE(Execute(client, "SELECT COUNT(*) FROM Person")["ok"]);
  EXPECT_EQ(application.changes, 1);
  listener->Stop();
  server->SetApplication(nullptr);
}

TEST_F(SQLListener, TheLoginCheckerSeesTheClientsAddressAndTheConnectionsContext) {
  struct Seen {
    std::string address;
    CDBQzBaseContext* context = nullptr;
    int calls = 0;
  };
  auto seen = std::make_shared<Seen>();
  listener = std::make_unique<VSQLListener>(
      server.Get(), base.Get(),
      VSQLListener::LoginChecker([seen](const VString& user, const VString& password, const VString& address,
                                        CDBQzBaseContext* context, sLONG& id) -> VError {
        ++seen->calls;
        seen->address = address.ToUTF8();
        seen->context = context;
        id = 7;
        if (user.ToUTF8() == "method-says-no") return MakeVError(MakeOsType('b', 'r', 'd', 'g'), 1109);
        if (user.ToUTF8() == "method-failed") return MakeVError(MakeOsType('b', 'r', 'd', 'g'), 1104);
        return password.ToUTF8() == "s3cret" ? VE_OK : MakeSQLSError(kSQLSErr_Authentication);
      }));
  // A checker that takes the password itself is asked over TLS only.
  Start(true);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("localhost", listener->GetPort(), true, dir.File("cert.pem"), message), VE_OK)
      << message.ToUTF8();
  // The application's own refusal is said as such; any other says only that the login is refused.
  json answer = PasswordLogin(client, "method-says-no", "s3cret");
  EXPECT_FALSE(answer["ok"]);
  EXPECT_EQ(answer["error"]["component"], "brdg");
  EXPECT_EQ(answer["error"]["code"], 1109);
  answer = PasswordLogin(client, "method-failed", "s3cret");
  EXPECT_EQ(answer["error"]["component"], "SQLS");
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_Authentication);
  CDBQzBaseContext* firstContext = seen->context;
  ASSERT_NE(firstContext, nullptr);
  EXPECT_EQ(seen->address, "127.0.0.1");
  // The check runs in the context the connection's statements then use.
  ASSERT_TRUE(PasswordLogin(client, "reader", "s3cret")["ok"]);
  EXPECT_EQ(seen->context, firstContext);
  EXPECT_EQ(seen->calls, 3);
  answer = Execute(client, "SELECT COUNT(*) FROM Person");
  EXPECT_EQ(answer["results"][0]["rows"], json::parse("[[2]]")) << answer.dump();
}

namespace {

// The tasks of a kind the program lists now, ended ones left out.
size_t LiveTasksOfKind(OsType kind) {
  std::vector<VRefPtr<VTask>> tasks;
  VTaskMgr::Get()->GetTasks(tasks);
  return size_t(std::count_if(tasks.begin(), tasks.end(), [&](const VRefPtr<VTask>& task) {
    return task->GetKind() == kind && task->GetState() < TS_DYING;
  }));
}

bool WaitForLiveTasks(OsType kind, size_t count) {
  for (int i = 0; i < 2000; ++i) {
    if (LiveTasksOfKind(kind) == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

// The administrator sees the SQL server's listener and one task per connection, gone with it.
TEST_F(SQLListener, TheListenerAndEachConnectionAreTasksOfTheProgram) {
  const OsType listening = MakeOsType('S', 'Q', 'L', 'L');
  const OsType connected = MakeOsType('S', 'Q', 'L', 'N');
  Start(false);
  EXPECT_TRUE(WaitForLiveTasks(listening, 1));
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK) << message.ToUTF8();
  ASSERT_TRUE(Login(client)["ok"]);
  EXPECT_TRUE(WaitForLiveTasks(connected, 1));
  client.Close();
  EXPECT_TRUE(WaitForLiveTasks(connected, 0));
  listener->Stop();
  EXPECT_TRUE(WaitForLiveTasks(listening, 0));
}

namespace {

// A raw client of the protocol from a loopback address of its own (127.0.0.N).
class RawWireClient {
 public:
  RawWireClient(const char* from, sLONG port) : fSocket(ConnectFromLoopback(from, uint16_t(port))) {}
  ~RawWireClient() {
    if (fSocket >= 0) ::close(fSocket);
  }
  bool IsConnected() const { return fSocket >= 0; }
  json Ask(const json& message) {
    const std::string text = message.dump();
    const uint32_t length = htonl(uint32_t(text.size()));
    std::string frame(reinterpret_cast<const char*>(&length), 4);
    frame += text;
    if (::send(fSocket, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) return json{{"closed", true}};
    std::string header;
    if (!Read(4, header)) return json{{"closed", true}};
    uint32_t size = 0;
    std::memcpy(&size, header.data(), 4);
    std::string body;
    if (!Read(ntohl(size), body)) return json{{"closed", true}};
    return json::parse(body, nullptr, false);
  }

 private:
  bool Read(size_t count, std::string& out) {
    out.clear();
    char buffer[4096];
    while (out.size() < count) {
      const ssize_t n = ::recv(fSocket, buffer, std::min(sizeof buffer, count - out.size()), 0);
      if (n <= 0) return false;
      out.append(buffer, size_t(n));
    }
    return true;
  }
  int fSocket = -1;
};

// The SCRAM login of a raw client; the last answer.
json RawLogin(RawWireClient& client, const char* user, const char* password) {
  json first = client.Ask({{"request", "login"}, {"user", user}, {"client_nonce", "raw"}});
  if (!first.value("ok", false) || first.value("mechanism", "") != "scram-sha-256") return first;
  std::string salt;
  Base64Bytes(first["salt"].get<std::string>(), salt);
  const VScramKeys keys = DeriveScramKeys(password, salt, first["iterations"].get<sLONG>());
  const std::string nonce = first["nonce"].get<std::string>();
  return client.Ask({{"request", "login"},
                     {"user", user},
                     {"nonce", nonce},
                     {"proof", Base64Text(ScramClientProof(keys, std::string(user) + ":" + nonce))}});
}

}  // namespace

// Over plain TCP the password never travels: sent in the clear it is refused unchecked, and a
// proof seen on the wire logs nobody in again, on its connection or another one.
TEST_F(SQLListener, APasswordInTheClearIsRefusedAndACapturedProofDoesNotReplay) {
  int checks = 0;
  listener = std::make_unique<VSQLListener>(server.Get(), base.Get(),
                                            [&checks](const VString&, const VString&, sLONG& id) {
                                              ++checks;
                                              id = 1;
                                              return true;  // would take anything: it must not be asked
                                            });
  listener->SetVerifierFinder(ReaderVerifier);
  Start(false);
  VSQLClient client;
  VString message;
  ASSERT_EQ(client.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  json answer = PasswordLogin(client, "reader", "s3cret");
  EXPECT_FALSE(answer.value("ok", true)) << answer.dump();
  EXPECT_EQ(answer["error"]["code"], kSQLSErr_Protocol);
  EXPECT_EQ(checks, 0);
  std::string captured;
  ASSERT_TRUE(Login(client, "reader", "s3cret", &captured)["ok"]);
  // The same proof once more on a new connection, without and with a first step of its own.
  VSQLClient replayer;
  ASSERT_EQ(replayer.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  answer = Ask(replayer, json::parse(captured));
  EXPECT_FALSE(answer.value("ok", true)) << answer.dump();
  EXPECT_FALSE(Ask(replayer, {{"request", "execute"}, {"sql", "SELECT 1"}}).value("ok", true));
  Ask(replayer, {{"request", "login"}, {"user", "reader"}, {"client_nonce", "c1"}});
  EXPECT_FALSE(Ask(replayer, json::parse(captured)).value("ok", true));
  // A name nobody has gets a salt all the same, the same each time, and is refused.
  VSQLClient other;
  ASSERT_EQ(other.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  const json a = Ask(other, {{"request", "login"}, {"user", "nobody"}, {"client_nonce", "x"}});
  const json b = Ask(other, {{"request", "login"}, {"user", "nobody"}, {"client_nonce", "y"}});
  EXPECT_EQ(a.value("salt", ""), b.value("salt", ""));
  EXPECT_EQ(a.value("salt", "").size(), 24u);
  EXPECT_FALSE(Login(other, "nobody", "s3cret").value("ok", true));
  EXPECT_EQ(checks, 0);
}

// Guesses from sixteen clients that reconnect for each try: past the first few, a try is refused
// unchecked until the delay of the last one checked (doubling) has passed; the user's right
// password from another address, and another user's from the guessing one, wait as well.
TEST_F(SQLListener, GuessingAcrossConnectionsIsThrottledByAddressAndByUser) {
  Start(false);
  std::atomic<int> checked{0}, unchecked{0}, other{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> guessers;
  for (int t = 0; t < 16; ++t)
    guessers.emplace_back([&, t] {
      for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2000); ++i) {
        RawWireClient client("127.0.0.1", listener->GetPort());
        if (!client.IsConnected()) continue;
        const json answer = RawLogin(client, "reader", ("guess-" + std::to_string(t) + "-" + std::to_string(i)).c_str());
        const sLONG code = answer.contains("error") ? answer["error"].value("code", 0) : 0;
        (code == kSQLSErr_Authentication ? checked : code == kSQLSErr_TooManyLogins ? unchecked : other)++;
      }
    });
  for (std::thread& guesser : guessers) guesser.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Five free, then one after a second, the next after two more.
  EXPECT_LE(checked.load(), 7) << checked << " checks in " << seconds << " s";
  EXPECT_GT(unchecked.load(), 50);
  EXPECT_EQ(other.load(), 0);
  RawWireClient elsewhere("127.0.0.2", listener->GetPort());
  ASSERT_TRUE(elsewhere.IsConnected());
  EXPECT_EQ(RawLogin(elsewhere, "reader", "s3cret")["error"]["code"], kSQLSErr_TooManyLogins);
  // Once the delay has passed, the right password is checked and clears the count.
  VGuessThrottle::Shared().SetClock([] { return std::chrono::steady_clock::now() + std::chrono::minutes(11); });
  EXPECT_TRUE(RawLogin(elsewhere, "reader", "s3cret").value("ok", false));
  VGuessThrottle::Shared().SetClock([] { return std::chrono::steady_clock::now(); });
}

// While the application's own method decides, the password must reach it: asked for over TLS,
// refused over plain TCP before any password is sent.
TEST_F(SQLListener, AnApplicationMethodThatTakesThePasswordIsAskedOverTLSOnly) {
  listener->SetVerifierFinder([](const VString&) {
    VSQLListener::LoginVerifier found;
    found.methodDecides = true;
    return found;
  });
  Start(false);
  VSQLClient plain;
  VString message;
  ASSERT_EQ(plain.Connect("127.0.0.1", listener->GetPort(), false, "", message), VE_OK);
  json answer = Login(plain);
  EXPECT_FALSE(answer.value("ok", true)) << answer.dump();
  EXPECT_NE(answer["error"].value("message", "").find("TLS"), std::string::npos) << answer.dump();
  VError err = VE_OK;
  EXPECT_FALSE(SQLQzConnector::Connect("127.0.0.1", listener->GetPort(), false, "", VString("reader"),
                                       VString("s3cret"), 5000, err, message));
  listener->Stop();
  Start(true);
  VSQLClient secure;
  ASSERT_EQ(secure.Connect("localhost", listener->GetPort(), true, dir.File("cert.pem"), message), VE_OK);
  EXPECT_EQ(Ask(secure, {{"request", "login"}, {"user", "reader"}, {"client_nonce", "n"}}).value("mechanism", ""),
            "password");
  EXPECT_TRUE(PasswordLogin(secure, "reader", "s3cret").value("ok", false));
  EXPECT_TRUE(SQLQzConnector::Connect("localhost", listener->GetPort(), true, dir.File("cert.pem"), VString("reader"),
                                      VString("s3cret"), 5000, err, message))
      << message.ToUTF8();
}

// Over TLS 1.2 the SQL server offers ephemeral key exchanges with authenticated encryption only.
TEST_F(SQLListener, TLS12RefusesCBCSuites) {
  Start(true);
  auto suite = [this](const char* cipher) { return NegotiatedTLS12Suite(listener->GetPort(), cipher); };
  EXPECT_EQ(suite("ECDHE-ECDSA-AES128-SHA"), "(NONE)");
  EXPECT_EQ(suite("ECDHE-ECDSA-AES128-GCM-SHA256"), "ECDHE-ECDSA-AES128-GCM-SHA256");
}
