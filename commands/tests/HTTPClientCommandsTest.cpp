// The HTTP client commands against a scripted server on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "web/VQzHTTPClient.h"

namespace {

struct SeenRequest {
  std::string method, target, head, body;
  std::string Header(const std::string& name) const {
    size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
      at += 2;
      if (strncasecmp(head.c_str() + at, (name + ":").c_str(), name.size() + 1) == 0) {
        size_t end = head.find("\r\n", at);
        std::string value = head.substr(at + name.size() + 1, end - at - name.size() - 1);
        return value.substr(value.find_first_not_of(' ') == std::string::npos ? value.size() : value.find_first_not_of(' '));
      }
    }
    return std::string();
  }
  bool Has(const std::string& name) const { return head.find("\r\n" + name + ":") != std::string::npos; }
};

std::string Answer(int status, const std::string& type, const std::string& body, const std::string& extra = "") {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " X\r\nConnection: close\r\n";
  if (!type.empty()) text += "Content-Type: " + type + "\r\n";
  return text + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request per connection, answered by the handler in a thread of its own (the language runs
// its processes on the test's thread).
class LoopbackHTTPServer {
 public:
  using Handler = std::function<std::string(const SeenRequest&)>;
  explicit LoopbackHTTPServer(Handler handler) : fHandler(std::move(handler)) {
    fSocket = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(fSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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
  ~LoopbackHTTPServer() {
    fStop = true;
    fThread.join();
    close(fSocket);
  }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(fPort); }
  std::vector<SeenRequest> Requests() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fSeen;
  }

 private:
  void Serve() {
    while (!fStop) {
      pollfd p {fSocket, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int connection = accept(fSocket, nullptr, nullptr);
      if (connection < 0) continue;
      SeenRequest request;
      if (Read(connection, request)) {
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
      }
      shutdown(connection, SHUT_WR);
      char drain[256];
      while (recv(connection, drain, sizeof drain, 0) > 0) {
      }
      close(connection);
    }
  }
  static bool Read(int connection, SeenRequest& request) {
    std::string data;
    char buffer[4096];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, size_t(n));
    }
    request.head = data.substr(0, headEnd + 2);
    request.method = data.substr(0, data.find(' '));
    size_t targetStart = data.find(' ') + 1;
    request.target = data.substr(targetStart, data.find(' ', targetStart) - targetStart);
    size_t length = size_t(atol(request.Header("Content-Length").c_str()));
    request.body = data.substr(headEnd + 4);
    while (request.body.size() < length) {
      ssize_t n = recv(connection, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      request.body.append(buffer, size_t(n));
    }
    return true;
  }

  Handler fHandler;
  int fSocket = -1;
  int fPort = 0;
  std::atomic<bool> fStop {false};
  std::mutex fMutex;
  std::vector<SeenRequest> fSeen;
  std::thread fThread;
};

class HTTPClientCommands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fRunner.IsOpen()) << fRunner.Problems(); }
  void TearDown() override {
    VQzHTTPClient::SetMaxAnswerSize(size_t(256) << 20);
    SetClientCertificatesFolder(std::filesystem::path());
  }
  DatabaseCommandRunner fRunner {R"(<base name="H"><table name="T"><field name="f" type="10"/></table></base>)"};
};

TEST_F(HTTPClientCommands, GetGivesStatusHeadersByNameAndDecodedText) {
  LoopbackHTTPServer server([](const SeenRequest&) {
    return Answer(200, "text/plain; charset=utf-8", "h\xc3\xa9llo", "X-Zeta: last\r\nA-First: one\r\n");
  });
  fRunner.SetText("vURL", server.URL() + "/hello");
  ASSERT_EQ(fRunner.Run("Declare text(vText)\rText array(aNames;2)\raNames{1}:=\"X-Token\"\raNames{2}:=\"\"\r"
                        "Text array(aValues;2)\raValues{1}:=\"abc\"\raValues{2}:=\"dropped\"\r"
                        "vStatus:=HTTP Get(vURL;vText;aNames;aValues)\r"
                        "vAll:=\"\"\rFor ($i;1;Size of array(aNames))\rvAll:=vAll+aNames{$i}+\"=\"+aValues{$i}+\";\"\rEnd for"),
            0);
  EXPECT_EQ(fRunner.Number("vStatus"), 200);
  EXPECT_EQ(fRunner.Text("vText"), "h\xc3\xa9llo");
  EXPECT_EQ(fRunner.Text("vAll"), "A-First=one;Connection=close;Content-Length=6;Content-Type=text/plain; charset=utf-8;X-Zeta=last;");
  std::vector<SeenRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "/hello");
  EXPECT_EQ(seen[0].Header("X-Token"), "abc");
  EXPECT_EQ(seen[0].Header("User-Agent").rfind("Qz_HTTP_Client/", 0), 0u);
  EXPECT_EQ(seen[0].Header("Connection"), "Close");
}

TEST_F(HTTPClientCommands, RequestSendsBodiesInTheirCharacterSetAndNamesMethods) {
  // The echo keeps the request's character set, so the answer decodes as the request was encoded.
  LoopbackHTTPServer server([](const SeenRequest& r) {
    std::string type = r.Header("Content-Type");
    size_t charset = type.find("; charset=");
    return Answer(201, "text/plain" + (charset == std::string::npos ? "" : type.substr(charset)), r.method + ":" + r.body);
  });
  fRunner.SetText("vURL", server.URL() + "/echo");
  struct Case {
    const char* script;
    const char* method;
    const char* contentType;
    const char* body;
    const char* text = nullptr;  // the echo as the method reads it, when not the bytes sent
  } cases[] = {
      {"Declare text(vAnswer)\rvStatus:=HTTP Request(\"post\";vURL;\"Bonjour\"+Character(13)+\"à tous\";vAnswer)", "POST", "text/plain; charset=UTF-8",
       "Bonjour\r\n\xc3\xa0 tous", "Bonjour\r\n\xc3\xa0 tous"},
      {"vStatus:=HTTP Request(\"pUt\";vURL;\"x\";vAnswer)", "PUT", "text/plain; charset=UTF-8", "x"},
      {"vStatus:=HTTP Request(\"PaTcH\";vURL;\"y\";vAnswer)", "PaTcH", "text/plain; charset=UTF-8", "y"},
      {"Text array(aN;1)\raN{1}:=\"Content-Type\"\rText array(aV;1)\raV{1}:=\"text/plain; charset=ISO-8859-1\"\r"
       "vStatus:=HTTP Request(\"POST\";vURL;\"\xc3\xa9t\xc3\xa9\";vAnswer;aN;aV)",
       "POST", "text/plain; charset=ISO-8859-1", "\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},
      {"Declare object($o)\r$o:=JSON parse(\"{\\\"a\\\":1}\")\rvStatus:=HTTP Request(\"POST\";vURL;$o;vAnswer)", "POST",
       "application/json; charset=UTF-8", nullptr},
      {"Declare BLOB($b)\rText to BLOB(\"raw\";$b;3)\rvStatus:=HTTP Request(\"POST\";vURL;$b;vAnswer)", "POST",
       "application/octet-stream", "raw"},
  };
  size_t index = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(fRunner.Run(c.script), 0) << c.script << fRunner.ParseErrors();
    EXPECT_EQ(fRunner.Number("vStatus"), 201) << c.script;
    std::vector<SeenRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), ++index) << c.script;
    EXPECT_EQ(seen.back().method, c.method) << c.script;
    EXPECT_EQ(seen.back().Header("Content-Type"), c.contentType) << c.script;
    if (c.body) {
      EXPECT_EQ(seen.back().body, c.body) << c.script;
    }
    EXPECT_EQ(fRunner.Text("vAnswer"), std::string(c.method) + ":" + (c.text ? c.text : seen.back().body)) << c.script;
  }
  EXPECT_NE(server.Requests()[4].body.find("\"a\": 1"), std::string::npos);
}

TEST_F(HTTPClientCommands, RedirectToAnotherHostCarriesNoCredentialsNorCallerHeaders) {
  LoopbackHTTPServer other([](const SeenRequest&) { return Answer(200, "text/plain", "landed"); });
  std::string otherURL = other.URL();
  LoopbackHTTPServer first([&otherURL](const SeenRequest& r) {
    if (r.target == "/away") return Answer(302, "", "", "Location: " + otherURL + "/land\r\n");
    if (r.target == "/near") return Answer(302, "", "", "Location: /final\r\n");
    return Answer(200, "text/plain", "final");
  });
  fRunner.SetText("vBase", first.URL());
  ASSERT_EQ(fRunner.Run("Declare text(vText)\rSet HTTP credentials(\"alice\";\"secret\";1)\r"
                        "Text array(aN;1)\raN{1}:=\"X-Secret\"\rText array(aV;1)\raV{1}:=\"s\"\r"
                        "vStatus:=HTTP Get(vBase+\"/away\";vText;aN;aV)"),
            0);
  EXPECT_EQ(fRunner.Number("vStatus"), 200);
  EXPECT_EQ(fRunner.Text("vText"), "landed");
  ASSERT_EQ(first.Requests().size(), 1u);
  EXPECT_EQ(first.Requests()[0].Header("Authorization"), "Basic YWxpY2U6c2VjcmV0");
  EXPECT_EQ(first.Requests()[0].Header("X-Secret"), "s");
  ASSERT_EQ(other.Requests().size(), 1u);
  EXPECT_FALSE(other.Requests()[0].Has("Authorization"));
  EXPECT_FALSE(other.Requests()[0].Has("X-Secret"));

  // The same host keeps the credentials, though not the caller's own fields. The arrays now hold
  // the last answer's fields, Content-Length among them, which must not reach the request.
  ASSERT_EQ(fRunner.Run("vStatus:=HTTP Get(vBase+\"/near\";vText;aN;aV)"), 0);
  EXPECT_EQ(fRunner.Text("vText"), "final");
  std::vector<SeenRequest> seen = first.Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2].target, "/final");
  EXPECT_EQ(seen[2].Header("Authorization"), "Basic YWxpY2U6c2VjcmV0");
  EXPECT_FALSE(seen[2].Has("X-Secret"));
}

TEST_F(HTTPClientCommands, RedirectionsStopAtTheMaximumAndWhenNotFollowed) {
  LoopbackHTTPServer server([](const SeenRequest& r) {
    int n = atoi(r.target.c_str() + 2);
    return Answer(302, "text/plain", "", "Location: /r" + std::to_string(n + 1) + "\r\n");
  });
  fRunner.SetText("vURL", server.URL() + "/r1");
  ASSERT_EQ(fRunner.Run("Declare text(vText)\rvStatus:=HTTP Get(vURL;vText)"), 0);
  EXPECT_EQ(fRunner.Number("vStatus"), 302);
  EXPECT_EQ(server.Requests().size(), 3u);
  ASSERT_EQ(fRunner.Run("Set HTTP option(2;0)\rvStatus:=HTTP Get(vURL;vText)"), 0);
  EXPECT_EQ(fRunner.Number("vStatus"), 302);
  EXPECT_EQ(server.Requests().size(), 4u);
}

TEST_F(HTTPClientCommands, OptionsReadBackAndUnknownOnesReadZero) {
  ASSERT_EQ(fRunner.Run("Get HTTP option(1;v1)\rGet HTTP option(2;v2)\rGet HTTP option(3;v3)\rGet HTTP option(8;v7)\r"
                        "Set HTTP option(1;30)\rSet HTTP option(6;1)\rSet HTTP option(8;5)\r"
                        "Get HTTP option(1;w1)\rGet HTTP option(6;w6)\rGet HTTP option(8;w7)"),
            0);
  EXPECT_EQ(fRunner.Number("v1"), 120);
  EXPECT_EQ(fRunner.Number("v2"), 1);
  EXPECT_EQ(fRunner.Number("v3"), 2);
  EXPECT_EQ(fRunner.Number("v7"), 0);
  EXPECT_EQ(fRunner.Number("w1"), 30);
  EXPECT_EQ(fRunner.Number("w6"), 1);
  EXPECT_EQ(fRunner.Number("w7"), 0);
}

TEST_F(HTTPClientCommands, AnswersThatDoNotFitAreErrors) {
  LoopbackHTTPServer server([](const SeenRequest& r) {
    if (r.target == "/image") return Answer(200, "image/png", "\x89PNG....");
    if (r.target == "/empty-image") return Answer(200, "image/png", "");
    if (r.target == "/big") return Answer(200, "text/plain", std::string(5000, 'x'));
    return Answer(200, "application/json", "");
  });
  fRunner.SetText("vBase", server.URL());
  EXPECT_EQ(fRunner.Run("Declare text(vText)\rvStatus:=HTTP Get(vBase+\"/image\";vText)"), 54);
  EXPECT_EQ(fRunner.Run("vText:=\"before\"\rvStatus:=HTTP Get(vBase+\"/empty-image\";vText)"), 0);
  EXPECT_EQ(fRunner.Text("vText"), "");
  // An empty JSON answer leaves the object as it was.
  EXPECT_EQ(fRunner.Run("Declare object($o)\r$o:=JSON parse(\"{\\\"kept\\\":true}\")\r"
                        "vStatus:=HTTP Get(vBase+\"/json\";$o)\rvJSON:=JSON stringify($o)"),
            0);
  EXPECT_EQ(fRunner.Text("vJSON"), "{\"kept\":true}");
  // Arrays of different sizes send nothing.
  size_t before = server.Requests().size();
  EXPECT_EQ(fRunner.Run("Text array(aN;2)\rText array(aV;1)\rvStatus:=HTTP Get(vBase+\"/x\";vText;aN;aV)"), 74);
  EXPECT_EQ(server.Requests().size(), before);
  EXPECT_EQ(fRunner.Run("Longint array(aL;1)\rvStatus:=HTTP Get(vBase+\"/x\";vText;aL;aV)"), 54);

  VQzHTTPClient::SetMaxAnswerSize(1000);
  EXPECT_EQ(fRunner.Run("vStatus:=HTTP Get(vBase+\"/big\";vText)"), kHTTPErr_AnswerTooLarge);
  // A response variable of another kind is refused before anything is sent.
  before = server.Requests().size();
  EXPECT_EQ(fRunner.Run("Declare real($r)\rvStatus:=HTTP Request(\"GET\";vBase+\"/x\";\"\";$r)"), 54);
  EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(HTTPClientCommands, ARefusedConnectionIsAnErrorWithStatusZero) {
  int port;
  {
    LoopbackHTTPServer closed([](const SeenRequest&) { return std::string(); });
    port = atoi(closed.URL().substr(closed.URL().rfind(':') + 1).c_str());
  }
  fRunner.SetText("vURL", "http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_LT(fRunner.Run("Declare text(vText)\rvStatus:=HTTP Get(vURL;vText)"), 0);
  fRunner.SetText("vURL", "ftp://127.0.0.1/file");
  EXPECT_NE(fRunner.Run("vStatus:=HTTP Get(vURL;vText)"), 0);
}

TEST_F(HTTPClientCommands, CertificatesFolderIsSetAndMustExist) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz-certs-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  fRunner.SetText("vFolder", folder.string());
  ASSERT_EQ(fRunner.Run("Set certificates folder(vFolder)\rvPath:=Certificates folder"), 0);
  EXPECT_EQ(fRunner.Text("vPath"), folder.string() + "/");
  EXPECT_EQ(fRunner.Run("Set certificates folder(vFolder+\"/none\")"), -43);
  EXPECT_EQ(fRunner.Run("vPath:=Certificates folder"), 0);
  EXPECT_EQ(fRunner.Text("vPath"), folder.string() + "/");
  std::filesystem::remove_all(folder);
}

TEST(HTTPClient, MethodNamesAndContentKinds) {
  EXPECT_EQ(HTTPMethodCodeFromName("GET"), 1);
  EXPECT_EQ(HTTPMethodCodeFromName("pUt"), 7);
  EXPECT_EQ(HTTPMethodCodeFromName("Options"), 5);
  EXPECT_EQ(HTTPMethodCodeFromName("PATCH"), -1);
  struct {
    const char* type;
    int kind;
  } kinds[] = {{"image/png", 3},           {"IMAGE/gif", 3},       {"text/html", 2},
               {"application/json", 2},    {"application/xml", 2}, {"application/atom+xml", 2},
               {"message/http", 2},        {"application/x-www-form-urlencoded", 2},
               {"application/javascript", 2}, {"application/pdf", 1}, {"", 1}};
  for (const auto& k : kinds) EXPECT_EQ(ClassifyContentType(k.type), k.kind) << k.type;
}

}  // namespace

namespace {

// A TLS peer on loopback: openssl's own test server with a certificate made for the test.
class SelfSignedServer {
 public:
  explicit SelfSignedServer(const std::filesystem::path& folder) {
    const std::string key = (folder / "server.key").string(), crt = (folder / "server.crt").string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -addext "
                             "subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" + key + "' -out '" + crt +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    {
      LoopbackHTTPServer probe([](const SeenRequest&) { return std::string(); });
      fPort = atoi(probe.URL().substr(probe.URL().rfind(':') + 1).c_str());
    }
    int in[2];
    if (pipe(in) != 0) return;
    fPid = fork();
    if (fPid == 0) {
      dup2(in[0], 0);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string port = std::to_string(fPort);
      execlp("openssl", "openssl", "s_server", "-accept", port.c_str(), "-cert", crt.c_str(), "-key", key.c_str(),
             "-www", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    fInput = in[1];  // held open: the server stops at the end of its input
    // Until it listens or ends: on two busy cores its start took over the five seconds once waited.
    for (int i = 0; i < 1200 && !Accepts(); ++i) {
      if (waitpid(fPid, nullptr, WNOHANG) == fPid) {
        fPid = -1;
        break;
      }
      usleep(50 * 1000);
    }
  }
  ~SelfSignedServer() {
    if (fPid > 0) {
      kill(fPid, SIGTERM);
      waitpid(fPid, nullptr, 0);
    }
    if (fInput >= 0) close(fInput);
  }
  bool Accepts() const {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(fPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
  }
  std::string URL() const { return "https://localhost:" + std::to_string(fPort) + "/"; }

 private:
  int fPort = 0;
  pid_t fPid = -1;
  int fInput = -1;
};

TEST_F(HTTPClientCommands, ASelfSignedServerIsRefusedUntilItsCertificateIsTrusted) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz-selfsigned-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  {
    SelfSignedServer server(folder);
    ASSERT_TRUE(server.Accepts());
    fRunner.SetText("vURL", server.URL());
    EXPECT_NE(fRunner.Run("Declare text(vText)\rvStatus:=HTTP Get(vURL;vText)"), 0);
    // A method may turn the check off for its own client, and on again.
    ASSERT_EQ(fRunner.Run("Get HTTP option(7;vVerify)\rSet HTTP option(7;0)\rvStatus:=HTTP Get(vURL;vText)"), 0);
    EXPECT_EQ(fRunner.Number("vVerify"), 1);
    EXPECT_EQ(fRunner.Number("vStatus"), 200);
    EXPECT_NE(fRunner.Run("Set HTTP option(7;1)\rvStatus:=HTTP Get(vURL;vText)"), 0);
    // Trusted through the certificates folder, beside the system's authorities.
    fRunner.SetText("vFolder", folder.string());
    ASSERT_EQ(fRunner.Run("Set certificates folder(vFolder)\rvStatus:=HTTP Get(vURL;vText)"), 0);
    EXPECT_EQ(fRunner.Number("vStatus"), 200);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
