// The HTTP client against a scripted server on loopback: the header it writes and reads, its
// answers to Basic, Digest and NTLM challenges, kept connections and the proxy of the environment.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "database/VQzDatabase.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/objects/VFormObject.h"
#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VRecordingGraphicContext.h"
#include "runtime/Security.h"
#include "ui/dialogs/VQzDialog.h"
#include "web/DigestAuthentication.h"
#include "web/NTLMMessages.h"
#include "web/VHTTPAuthenticationDialog.h"
#include "web/VHTTPMessageHeader.h"
#include "web/VQzHTTPClient.h"

namespace {

struct ClientSeenRequest {
  std::string line, head, body;
  int connection = 0;
  std::string Header(const std::string& name) const {
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
      at += 2;
      if (strncasecmp(head.c_str() + at, (name + ":").c_str(), name.size() + 1) == 0) {
        size_t end = head.find("\r\n", at);
        std::string value = head.substr(at + name.size() + 1, end - at - name.size() - 1);
        size_t first = value.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : value.substr(first);
      }
    }
    return std::string();
  }
  bool Has(const std::string& name) const { return head.find("\r\n" + name + ":") != std::string::npos; }
};

// Serves connections one after the other; a connection carries requests until the handler's
// answer says "Connection: close" or the client leaves.
class ScriptedHTTPPeer {
 public:
  using Handler = std::function<std::string(const ClientSeenRequest&)>;
  explicit ScriptedHTTPPeer(Handler handler) : fHandler(std::move(handler)) {
    fSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fSocket, 16);
    socklen_t length = sizeof address;
    getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length);
    fPort = ntohs(address.sin_port);
    fThread = std::thread([this] { Serve(); });
  }
  ~ScriptedHTTPPeer() {
    fStop = true;
    fThread.join();
    close(fSocket);
  }
  int Port() const { return fPort; }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(fPort); }
  std::vector<ClientSeenRequest> Requests() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fSeen;
  }

 private:
  void Serve() {
    int connections = 0;
    while (!fStop) {
      pollfd p {fSocket, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int connection = accept(fSocket, nullptr, nullptr);
      if (connection < 0) continue;
      ++connections;
      std::string pending;
      ClientSeenRequest request;
      request.connection = connections;
      while (!fStop && Read(connection, pending, request)) {
        {
          std::lock_guard<std::mutex> lock(fMutex);
          fSeen.push_back(request);
        }
        std::string answer = fHandler(request);
        for (size_t sent = 0; sent < answer.size();) {
          ssize_t n = send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += size_t(n);
        }
        if (strcasestr(answer.c_str(), "Connection: close")) break;
        request = ClientSeenRequest();
        request.connection = connections;
      }
      shutdown(connection, SHUT_WR);
      close(connection);
    }
  }
  bool Read(int connection, std::string& data, ClientSeenRequest& request) {
    char buffer[4096];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      pollfd p {connection, POLLIN, 0};
      if (fStop) return false;
      if (poll(&p, 1, 50) <= 0) continue;
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, size_t(n));
    }
    request.head = data.substr(0, headEnd + 2);
    request.line = data.substr(0, data.find("\r\n"));
    size_t length = size_t(atol(request.Header("Content-Length").c_str()));
    data.erase(0, headEnd + 4);
    while (data.size() < length) {
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, size_t(n));
    }
    request.body = data.substr(0, length);
    data.erase(0, length);
    return true;
  }

  Handler fHandler;
  int fSocket = -1;
  int fPort = 0;
  std::atomic<bool> fStop {false};
  std::mutex fMutex;
  std::vector<ClientSeenRequest> fSeen;
  std::thread fThread;
};

std::string PeerAnswer(int status, const std::string& body, const std::string& extra = "", bool close = true) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  text += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
  return text + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

struct ClientRef {
  ClientRef() : client(new VQzHTTPClient()) {}
  ~ClientRef() { client->Release(); }
  VQzHTTPClient* operator->() { return client; }
  VQzHTTPClient* client;
};

// The security library computes the NTLM response; tests find it in the build's program folder.
void LoadTheSecurityLibrary() {
  if (!IsSSLLibraryLoaded()) LoadSSLLibraryFrom(std::filesystem::path(QZ_BINARY_DIR) / "bin" / kSecurityLibraryName);
  ASSERT_TRUE(IsSSLLibraryLoaded()) << dlerror();
}

std::string FromBase64(const std::string& text) {
  std::vector<char> bytes;
  nexa::VString(std::string_view(text)).DecodeBase64(bytes);
  return std::string(bytes.begin(), bytes.end());
}

std::string ToBase64(const std::string& bytes) {
  nexa::VString text;
  text.EncodeBase64(bytes.data(), nexa::VSize(bytes.size()));
  return text.ToUTF8();
}

uint32_t LittleLong(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}
uint16_t LittleWord(const std::string& bytes, size_t at) {
  return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
}

// Parameters of a Digest header in their order.
std::vector<std::pair<std::string, std::string>> DigestParameters(const std::string& header) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t p = header.find(' ') + 1;
  while (p < header.size()) {
    size_t eq = header.find('=', p);
    std::string name = header.substr(p, eq - p);
    std::string value;
    p = eq + 1;
    if (header[p] == '"') {
      size_t close = header.find('"', p + 1);
      value = header.substr(p + 1, close - p - 1);
      p = close + 1;
    } else {
      size_t comma = header.find(',', p);
      value = header.substr(p, comma == std::string::npos ? std::string::npos : comma - p);
      p = comma == std::string::npos ? header.size() : comma;
    }
    out.emplace_back(name, value);
    while (p < header.size() && (header[p] == ',' || header[p] == ' ')) ++p;
  }
  return out;
}

class HTTPClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VQzHTTPClient::ClearRememberedCredentials();
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
      unsetenv(name);
  }
  void TearDown() override {
    SetHTTPAuthenticationDialogRunner(nullptr);
    SetUp();
  }
};

TEST_F(HTTPClientTest, SplitsAURLIntoItsPartsAndSendsThePathEscapedOnce) {
  std::string host, path, user, password;
  nexa::sLONG port = 0;
  bool secure = false;
  EXPECT_TRUE(VQzHTTPClient::SplitURL("https://u:p%40s@Host.X:8443/a%2Fb c", host, &port, &path, &secure, &user,
                                      &password));
  EXPECT_EQ(host, "Host.X");
  EXPECT_EQ(port, 8443);
  EXPECT_TRUE(secure);
  EXPECT_EQ(user, "u");
  EXPECT_EQ(password, "p@s");
  EXPECT_EQ(path, "a%2Fb c");
  EXPECT_TRUE(VQzHTTPClient::SplitURL("https://h.x", host, &port, &path, &secure));
  EXPECT_EQ(host, "h.x");
  EXPECT_EQ(port, 443);
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(VQzHTTPClient::SplitURL("http://h.x/", host));
  EXPECT_FALSE(VQzHTTPClient::SplitURL("", host));
  EXPECT_TRUE(VQzHTTPClient::SplitURL("h.x:81/p", host, &port, &path, &secure));
  EXPECT_EQ(host, "h.x");
  EXPECT_EQ(port, 81);
  EXPECT_FALSE(secure);
  EXPECT_TRUE(VQzHTTPClient::SplitURL("http://[::1]:8080/p", host, &port));
  EXPECT_EQ(host, "[::1]");
  EXPECT_EQ(port, 8080);
  // The client keeps the host in lower case, its credentials for the Basic header.
  {
    ClientRef named;
    ASSERT_TRUE(named->SetURL("https://u:p%40s@Host.X:8443/a%2Fb c", true));
    EXPECT_EQ(named->GetHost(), "host.x");
    EXPECT_EQ(named->GetPort(), 8443);
    EXPECT_TRUE(named->IsSecure());
  }

  ScriptedHTTPPeer peer([](const ClientSeenRequest&) { return PeerAnswer(200, "ok"); });
  ClientRef client;
  ASSERT_TRUE(client->Configure("http://u:p%40s@127.0.0.1:" + std::to_string(peer.Port()) + "/a%2Fb c", false, "",
                                true, false, true, false));
  EXPECT_EQ(client->GetHost(), "127.0.0.1");
  ASSERT_EQ(client->Send(1), 0) << client->GetLastErrorText();
  EXPECT_EQ(client->GetStatusCode(), 200);
  EXPECT_EQ(client->GetResponseBody(), "ok");
  ASSERT_EQ(peer.Requests().size(), 1u);
  ClientSeenRequest seen = peer.Requests()[0];
  EXPECT_EQ(seen.line, "GET /a%2Fb%20c HTTP/1.1");
  EXPECT_EQ(seen.Header("Authorization"), "Basic " + ToBase64("u:p@s"));
  EXPECT_EQ(seen.Header("Host"), "127.0.0.1:" + std::to_string(peer.Port()));
  EXPECT_EQ(seen.Header("Connection"), "Close");
  EXPECT_EQ(seen.Header("User-Agent").rfind("Qz_HTTP_Client/", 0), 0u);
  EXPECT_TRUE(seen.Has("Date"));
  EXPECT_FALSE(seen.Has("Accept"));
}

TEST_F(HTTPClientTest, CurlLoadsAtTheFirstRequest) {
  // In a fresh process: another test of this run may have sent a request already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The name opens nothing that is not there.
        auto loaded = [] {
          void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
          if (handle) dlclose(handle);
          return handle != nullptr;
        };
        ScriptedHTTPPeer peer([](const ClientSeenRequest&) { return PeerAnswer(200, "ok"); });
        ClientRef client;
        if (!client->Configure("http://127.0.0.1:" + std::to_string(peer.Port()) + "/", false, "", false, false, true,
                               false) ||
            loaded())
          std::_Exit(1);
        if (client->Send(1) != 0 || client->GetResponseBody() != "ok") std::_Exit(2);
        std::_Exit(loaded() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(HTTPMessageHeaderTest, ParsesAnswersAsTheyCome) {
  VHTTPMessageHeader header;
  std::string text =
      "HTTP/1.1 404 Not Found\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nX-One: first\r\nX-One: second\r\n"
      "Content-Type: text/html; charset=ISO-8859-1\r\nContent-Length: 12\r\n\r\nbody";
  size_t used = header.Parse(text.data(), text.size());
  EXPECT_EQ(text.substr(used), "body");
  EXPECT_EQ(header.GetStatus(), 404);
  EXPECT_EQ(header.GetVersion(), 0x0110);
  EXPECT_EQ(header.GetContentLength(), 12);
  std::string value, charset;
  EXPECT_TRUE(header.GetField("x-one", value));
  EXPECT_EQ(value, "second");
  int cookies = 0;
  for (const auto& field : header.GetFields()) cookies += field.first == "Set-Cookie";
  EXPECT_EQ(cookies, 2);
  EXPECT_TRUE(header.GetContentType(value, charset));
  EXPECT_EQ(value, "text/html");
  EXPECT_EQ(charset, "ISO-8859-1");

  struct Case {
    const char* text;
    int status;
    uint16_t version;
    size_t fields;
  } cases[] = {
      // A version of no known kind leaves version and status as they were.
      {"HTTP/2.0 301 Moved\r\nA: b\r\n\r\n", 200, 0x0100, 0},
      // A colon beyond byte 150 of the first line: no field at all.
      {"HTTP/1.0 200 OK\r\nX-Long-Name-Without-Colon-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa: v\r\n\r\n",
       200, 0x0100, 0},
      // A blank between a name and its colon ends the parsing there.
      {"HTTP/1.1 201 Made\r\nA: 1\r\nB : 2\r\nC: 3\r\n\r\n", 201, 0x0110, 1},
      // A continuation line ends it too.
      {"HTTP/1.1 200 OK\r\nA: 1\r\n folded\r\nC: 3\r\n\r\n", 200, 0x0110, 1},
  };
  for (const Case& c : cases) {
    VHTTPMessageHeader h;
    h.Parse(c.text, strlen(c.text));
    EXPECT_EQ(h.GetStatus(), c.status) << c.text;
    EXPECT_EQ(h.GetVersion(), c.version) << c.text;
    EXPECT_EQ(h.GetFields().size(), c.fields) << c.text;
  }

  VHTTPMessageHeader chunked;
  chunked.SetField("Transfer-Encoding", "Chunked");
  EXPECT_TRUE(chunked.IsChunked());
  chunked.SetVersion(0x0110);
  EXPECT_FALSE(chunked.RemoveChunkedForOldPeer());
  chunked.SetVersion(0x0100);
  EXPECT_TRUE(chunked.RemoveChunkedForOldPeer());
  EXPECT_FALSE(chunked.HasField("Transfer-Encoding"));

  VHTTPMessageHeader set;
  set.SetField("A", "one\r\ntwo");
  set.SetField("B", "one\r\n two");
  std::string out;
  set.ToText(out);
  EXPECT_EQ(out, "A: one\r\nB: one\r\n two\r\n");
}

TEST_F(HTTPClientTest, InterimAnswersAndChunkedBodies) {
  ScriptedHTTPPeer peer([](const ClientSeenRequest& r) {
    if (r.line.find("/continue") != std::string::npos)
      return std::string("HTTP/1.1 100 Continue\r\nX-Interim: yes\r\n\r\n") + PeerAnswer(200, "done", "X-Final: yes\r\n");
    return std::string("HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
  });
  ClientRef client;
  ASSERT_TRUE(client->PrepareRequest(peer.URL() + "/continue", false, false));
  ASSERT_EQ(client->Send(2), 0);
  EXPECT_EQ(client->GetStatusCode(), 200);
  std::string value;
  EXPECT_TRUE(client->GetResponseHeaderValue("X-Final", value));
  EXPECT_FALSE(client->GetResponseHeaderValue("X-Interim", value));
  EXPECT_EQ(client->GetStatusLine(), "HTTP/1.1 200 X");
  EXPECT_EQ(peer.Requests()[0].Header("Content-Length"), "0");
  ASSERT_TRUE(client->PrepareRequest(peer.URL() + "/chunks", false, false));
  ASSERT_EQ(client->Send(1), 0);
  EXPECT_EQ(client->GetResponseBody(), "hello");
}

TEST_F(HTTPClientTest, DigestAnswersWithTheParametersInOrder) {
  ScriptedHTTPPeer peer([](const ClientSeenRequest& r) {
    std::string authorization = r.Header("Authorization");
    if (authorization.empty())
      return PeerAnswer(401, "",
                        "WWW-Authenticate: Digest realm=\"zone\", qop=\"auth,auth-int\", nonce=\"abc\", "
                        "opaque=\"op\", algorithm=MD5\r\n");
    auto p = DigestParameters(authorization);
    std::map<std::string, std::string> values(p.begin(), p.end());
    std::string expected = ComputeDigestResponse("ann", "pw", "md5", "zone", "abc", values["cnonce"], "auth",
                                                 values["nc"], "/p%20q", "GET");
    return PeerAnswer(values["response"] == expected ? 200 : 403, "in");
  });
  ClientRef client;
  ASSERT_TRUE(client->PrepareRequest(peer.URL() + "/p q", false, true));
  client->SetCredentials("ann", "pw", 2, false);
  ASSERT_EQ(client->Send(1), 0);
  EXPECT_EQ(client->GetStatusCode(), 200);
  ASSERT_EQ(peer.Requests().size(), 2u);
  EXPECT_FALSE(peer.Requests()[0].Has("Authorization"));
  std::string header = peer.Requests()[1].Header("Authorization");
  ASSERT_EQ(header.rfind("Digest ", 0), 0u) << header;
  auto parameters = DigestParameters(header);
  std::vector<std::string> names;
  for (const auto& p : parameters) names.push_back(p.first);
  EXPECT_EQ(names, (std::vector<std::string> {"username", "realm", "nonce", "algorithm", "opaque", "uri", "response",
                                              "qop", "cnonce", "nc"}));
  EXPECT_NE(header.find("algorithm=MD5,"), std::string::npos);
  EXPECT_NE(header.find("qop=auth,"), std::string::npos);
  EXPECT_NE(header.find("uri=\"/p%20q\""), std::string::npos);
  EXPECT_EQ(parameters[9].second, "00000001");
  EXPECT_EQ(parameters[8].second.size(), 32u);
}

TEST(NTLMMessageTest, NegotiateAndAuthenticateMessagesByteForByte) {
  LoadTheSecurityLibrary();
  EXPECT_EQ(MakeNTLMMessage("Basic realm=x"), nullptr);
  EXPECT_EQ(MakeNTLMMessage("NTLM bm90IGEgY2hhbGxlbmdl"), nullptr);
  auto negotiate = MakeNTLMMessage("NTLM");
  ASSERT_NE(negotiate, nullptr);
  std::string token;
  negotiate->Build(token);
  std::string bytes = negotiate->GetBytes();
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(FromBase64(token), bytes);
  EXPECT_EQ(bytes.substr(0, 8), std::string("NTLMSSP\0", 8));
  EXPECT_EQ(LittleLong(bytes, 8), 1u);
  EXPECT_EQ(LittleLong(bytes, 12), 0x00000601u);
  EXPECT_EQ(LittleWord(bytes, 16), 0);
  EXPECT_EQ(LittleLong(bytes, 20), 32u);
  EXPECT_EQ(LittleLong(bytes, 28), 32u);

  // A challenge whose server challenge holds zero bytes, in a lower-case scheme.
  std::string challenge(48, '\0');
  memcpy(challenge.data(), "NTLMSSP", 8);
  challenge[8] = 2;
  const unsigned char server[8] = {0x01, 0x23, 0x00, 0x67, 0x89, 0xab, 0x00, 0xef};
  memcpy(challenge.data() + 24, server, 8);
  auto authenticate = MakeNTLMMessage("ntlm " + ToBase64(challenge));
  ASSERT_NE(authenticate, nullptr);
  authenticate->fUserName = "Us";
  authenticate->fPassword = "Password";
  authenticate->Build(token);
  bytes = authenticate->GetBytes();
  ASSERT_EQ(bytes.size(), 92u);
  EXPECT_EQ(LittleLong(bytes, 8), 3u);
  EXPECT_EQ(LittleWord(bytes, 36), 4);
  EXPECT_EQ(LittleLong(bytes, 40), 64u);
  EXPECT_EQ(LittleWord(bytes, 20), 24);
  EXPECT_EQ(LittleLong(bytes, 24), 68u);
  EXPECT_EQ(LittleLong(bytes, 16), 68u);
  EXPECT_EQ(LittleLong(bytes, 56), 92u);
  EXPECT_EQ(LittleLong(bytes, 60), 0x00000601u);
  EXPECT_EQ(bytes.substr(64, 4), std::string("U\0s\0", 4));

  // The published NTLM v1 example: password "Password", server challenge 0123456789abcdef.
  const unsigned char published[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  memcpy(challenge.data() + 24, published, 8);
  authenticate = MakeNTLMMessage("NTLM " + ToBase64(challenge));
  ASSERT_NE(authenticate, nullptr);
  authenticate->fUserName = "Us";
  authenticate->fPassword = "Password";
  authenticate->Build(token);
  const unsigned char expected[24] = {0x67, 0xc4, 0x30, 0x11, 0xf3, 0x02, 0x98, 0xa2, 0xad, 0x35, 0xec, 0xe6,
                                      0x4f, 0x16, 0x33, 0x1c, 0x44, 0xbd, 0xbe, 0xd9, 0x27, 0x84, 0x1f, 0x94};
  EXPECT_EQ(authenticate->GetBytes().substr(68), std::string(reinterpret_cast<const char*>(expected), 24));
}

TEST_F(HTTPClientTest, NTLMHandshakeTakesTwoRetries) {
  LoadTheSecurityLibrary();
  std::string challenge(48, '\0');
  memcpy(challenge.data(), "NTLMSSP", 8);
  challenge[8] = 2;
  const unsigned char published[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  memcpy(challenge.data() + 24, published, 8);
  std::string challengeToken = ToBase64(challenge);
  ScriptedHTTPPeer peer([&challengeToken](const ClientSeenRequest& r) {
    std::string authorization = r.Header("Authorization");
    if (authorization.empty()) return PeerAnswer(401, "", "WWW-Authenticate: NTLM\r\n", false);
    std::string bytes = FromBase64(authorization.substr(5));
    if (bytes.size() > 8 && bytes[8] == 1)
      return PeerAnswer(401, "", "WWW-Authenticate: NTLM " + challengeToken + "\r\n", false);
    return PeerAnswer(bytes.size() == 92 ? 200 : 403, "welcome");
  });
  ClientRef client;
  ASSERT_TRUE(client->PrepareRequest(peer.URL() + "/ntlm", true, true));
  client->SetCredentials("Us", "Password", 3, false);
  ASSERT_EQ(client->Send(1), 0);
  EXPECT_EQ(client->GetStatusCode(), 200);
  EXPECT_EQ(client->GetResponseBody(), "welcome");
  auto seen = peer.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].Has("Authorization"));
  EXPECT_EQ(FromBase64(seen[1].Header("Authorization").substr(5)).size(), 32u);
  EXPECT_EQ(FromBase64(seen[2].Header("Authorization").substr(5)).size(), 92u);
  // The handshake belongs to one connection.
  EXPECT_EQ(seen[1].connection, seen[2].connection);
}

TEST_F(HTTPClientTest, RefusedBasicCredentialsAreRetriedOnceAndForgotten) {
  ScriptedHTTPPeer peer([](const ClientSeenRequest&) {
    return PeerAnswer(401, "no", "WWW-Authenticate: Basic realm=\"vault\"\r\n");
  });
  VQzHTTPClient::GetRememberedCredentials(false).fUserName = "old";
  ClientRef client;
  ASSERT_TRUE(client->PrepareRequest(peer.URL() + "/vault", false, true));
  client->SetCredentials("bob", "wrong", 1, false);
  ASSERT_EQ(client->Send(1), 0);
  EXPECT_EQ(client->GetStatusCode(), 401);
  EXPECT_EQ(peer.Requests().size(), 2u);
  EXPECT_EQ(peer.Requests()[1].Header("Authorization"), "Basic " + ToBase64("bob:wrong"));
  EXPECT_FALSE(VQzHTTPClient::GetRememberedCredentials(false).HasCredentials());

  // Without authenticating, a challenge is the caller's to read.
  ClientRef plain;
  ASSERT_TRUE(plain->PrepareRequest(peer.URL() + "/vault", false, false));
  ASSERT_EQ(plain->Send(1), 0);
  EXPECT_EQ(plain->GetStatusCode(), 401);
  EXPECT_EQ(peer.Requests().size(), 3u);
}

int gDialogShown = 0;
bool AnswerTheDialog(const std::string& realm, const std::string& serverURL, void*, std::string& user,
                     std::string& password) {
  ++gDialogShown;
  if (realm != "vault" || serverURL.rfind("http://127.0.0.1:", 0) != 0) return false;
  user = "carol";
  password = "right";
  return true;
}

TEST_F(HTTPClientTest, CredentialsFromTheDialogAreRememberedForTheSameRealmAndPath) {
  std::string expected = "Basic " + ToBase64("carol:right");
  ScriptedHTTPPeer peer([&expected](const ClientSeenRequest& r) {
    if (r.Header("Authorization") == expected) return PeerAnswer(200, "in");
    return PeerAnswer(401, "no", "WWW-Authenticate: Basic realm=\"vault\"\r\n");
  });
  SetHTTPAuthenticationDialogRunner(AnswerTheDialog);
  gDialogShown = 0;
  for (int round = 0; round < 2; ++round) {
    ClientRef client;
    client->SetOption(kHTTPOption_AuthenticationDialog, 1);
    ASSERT_TRUE(client->PrepareRequest(peer.URL() + "/vault", false, false));
    ASSERT_EQ(client->Send(1), 0);
    EXPECT_EQ(client->GetStatusCode(), 200);
  }
  EXPECT_EQ(gDialogShown, 1);
  // The second request went with the remembered credentials at once.
  EXPECT_EQ(peer.Requests().size(), 3u);
  EXPECT_EQ(VQzHTTPClient::GetRememberedCredentials(false).fRealm, "vault");
  // Another path forgets them.
  ClientRef other;
  ASSERT_TRUE(other->PrepareRequest(peer.URL() + "/elsewhere", false, false));
  EXPECT_FALSE(VQzHTTPClient::GetRememberedCredentials(false).HasCredentials());
}

TEST_F(HTTPClientTest, AKeptConnectionCarriesAtMost101Exchanges) {
  ScriptedHTTPPeer peer([](const ClientSeenRequest&) { return PeerAnswer(200, "k", "", false); });
  ClientRef client;
  for (int i = 0; i < 102; ++i) {
    ASSERT_TRUE(client->PrepareRequest(peer.URL() + "/k", true, false));
    ASSERT_EQ(client->Send(1), 0);
  }
  auto seen = peer.Requests();
  ASSERT_EQ(seen.size(), 102u);
  EXPECT_EQ(seen[100].connection, 1);
  EXPECT_EQ(seen[101].connection, 2);
}

TEST_F(HTTPClientTest, TheEnvironmentsProxyGetsAbsoluteRequestsAndTunnels) {
  std::string target = "http://127.0.0.2:8123/in/side";
  ScriptedHTTPPeer proxy([](const ClientSeenRequest& r) {
    if (r.line.rfind("CONNECT", 0) == 0) return std::string("HTTP/1.0 403 No\r\nConnection: close\r\n\r\n");
    return PeerAnswer(200, "via proxy");
  });
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
  setenv("https_proxy", ("127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
  ClientRef client;
  ASSERT_TRUE(client->PrepareRequest(target, false, false));
  EXPECT_TRUE(client->UsesProxy());
  ASSERT_EQ(client->Send(1), 0) << client->GetLastErrorText();
  EXPECT_EQ(client->GetResponseBody(), "via proxy");
  ASSERT_TRUE(client->PrepareRequest("https://127.0.0.2:8443/secret", false, false));
  client->Send(1);
  auto seen = proxy.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].line, "GET " + target + " HTTP/1.1");
  EXPECT_EQ(seen[1].line, "CONNECT 127.0.0.2:8443 HTTP/1.0");

  // Hosts that no_proxy names are reached directly.
  setenv("no_proxy", "example.org,localhost", 1);
  ASSERT_TRUE(client->PrepareRequest("http://www.example.org/x", false, false));
  EXPECT_FALSE(client->UsesProxy());
  ASSERT_TRUE(client->PrepareRequest("http://localhost:1/x", false, false));
  EXPECT_FALSE(client->UsesProxy());
  ASSERT_TRUE(client->PrepareRequest("http://notexample.org/x", false, false));
  EXPECT_TRUE(client->UsesProxy());
}

// A free loopback port: bound to port 0, then let go for the peer that needs a number.
int FreeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

TEST_F(HTTPClientTest, GoesThroughTinyproxy) {
  if (system("command -v tinyproxy > /dev/null 2>&1") != 0) GTEST_SKIP() << "tinyproxy is not installed";
  ScriptedHTTPPeer peer([](const ClientSeenRequest& r) { return PeerAnswer(200, "proxied " + r.line); });
  int port = FreeLoopbackPort();
  std::string folder = std::filesystem::temp_directory_path() / ("qz-tinyproxy-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string config = folder + "/tinyproxy.conf";
  FILE* f = fopen(config.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "Port %d\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nLogLevel Critical\nMaxClients 4\n", port);
  fclose(f);
  pid_t proxy = fork();
  if (proxy == 0) {
    execlp("tinyproxy", "tinyproxy", "-d", "-c", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ClientRef client;
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
  nexa::sWORD error = -1;
  for (int attempt = 0; attempt < 50 && error != 0; ++attempt) {
    usleep(100000);
    ASSERT_TRUE(client->PrepareRequest(peer.URL() + "/through/it", false, false));
    error = client->Send(1);
  }
  kill(proxy, SIGTERM);
  waitpid(proxy, nullptr, 0);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(error, 0) << client->GetLastErrorText();
  EXPECT_EQ(client->GetStatusCode(), 200);
  EXPECT_EQ(client->GetResponseBody().rfind("proxied GET /through/it HTTP/1.", 0), 0u) << client->GetResponseBody();
  ASSERT_FALSE(peer.Requests().empty());
  EXPECT_NE(peer.Requests().back().Header("Via").find("tinyproxy"), std::string::npos) << peer.Requests().back().head;
}

}  // namespace

namespace {

std::string AuthenticationFormSource() {
  std::ifstream in(std::string(QZ_SOURCE_DIR) + "/app/Resources/Dialogs/forms/HTTPAuthentication.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class AuthenticationDialog : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(R"(<base name="Auth"><table name="T"><field name="f" type="10"/></table></base>)",
                {{"forms/HTTPAuthentication.json", AuthenticationFormSource()}});
    present = false;
  }
  void TearDown() override { CloseSession(); }

  // What drawing the object writes.
  std::string Drawn(VQzDialog* dialog, const char* name) {
    VFormObject* object = dialog->FindObject(nexa::VString(name));
    if (!object) return "<no object>";
    auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(400, 200));
    auto target = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface.Get()));
    auto recorder = nexa::VRefPtr<nexa::VRecordingGraphicContext>::Adopt(new nexa::VRecordingGraphicContext(target.Get()));
    object->Draw(recorder.Get(), 0);
    return recorder->GetLog();
  }
};

// The password given in the authentication dialog shows as bullets, never as typed.
TEST_F(AuthenticationDialog, ThePasswordNeverShowsAsTyped) {
  VHTTPAuthenticationDialog delegate("members", "http://127.0.0.1/page");
  VQzDialog* dialog = NewDialogFromForm(db->Database(), nexa::VString("HTTPAuthentication"), &delegate, false);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->OpenWindow(1, 0));
  dialog->SetTextVariable(nexa::VString("vusername"), nexa::VString("alice"));
  dialog->SetTextVariable(nexa::VString("vpassword"), nexa::VString("secret"));
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
  // The realm, drawn by the same objects, shows as it is.
  const std::string realm = Drawn(dialog, "vrealm"), password = Drawn(dialog, "vpassword");
  EXPECT_NE(realm.find("members"), std::string::npos) << realm;
  EXPECT_EQ(password.find("secret"), std::string::npos) << password;
  EXPECT_NE(password.find("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2"), std::string::npos)
      << "six bullets: " << password;
  dialog->Close();
  dialog->Release();
}

}  // namespace
