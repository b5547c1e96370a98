// The HTTP engine against curl on loopback, and its message parsing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/HeapPeak.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPServer.h"
#include "platform/components/VHTTPServerProject.h"
#include "platform/components/VHTTPVirtualHost.h"
#include "platform/components/sqls/tests/LoopbackSocket.h"
#include "platform/components/sqls/tests/TestCertificate.h"
#include "platform/fundus/VRefCountedImpl.h"
#include "platform/fundus/VTLSCiphers.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Answers "/h/..." with the path, and "/h/fail" with 503.
class EchoHandler : public VRefCountedImpl<IHTTPRequestHandler> {
 public:
  VError GetPatterns(std::vector<std::string>* patterns) const override {
    patterns->push_back("(?i)^/h/");
    return VE_OK;
  }
  VError HandleRequest(VHTTPResponse* response) override {
    const VHTTPRequest* request = response->GetRequest();
    if (request->GetURLPath() == "/h/fail") return MakeHTTPError(503);
    std::string body = request->GetMethodName() + " " + request->GetURLPath() + " " + std::to_string(request->GetBody().size());
    for (const VMIMEPart& part : request->GetFormData()) body += " " + part.name + "=" + part.data;
    response->SetBody(body + std::string(size_t(request->GetURLPath() == "/h/big" ? 4096 : 0), 'x'));
    response->SetContentTypeHeader("text/plain", "UTF-8");
    response->AllowCompression(true);
    return VE_OK;
  }
};

// Answers the paths under /o/ only, with 299.
class OtherPathsHandler : public VRefCountedImpl<IHTTPRequestHandler> {
 public:
  VError GetPatterns(std::vector<std::string>* patterns) const override {
    patterns->push_back("^/o/");
    return VE_OK;
  }
  VError HandleRequest(VHTTPResponse* response) override {
    response->SetResponseStatusCode(299);
    return VE_OK;
  }
};

class HTTPEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fRoot = fs::temp_directory_path() / ("qz-http-" + std::to_string(::getpid()));
    fs::create_directories(fRoot / "www" / "sub");
    std::ofstream(fRoot / "www" / "index.html") << "<html>home</html>";
    std::ofstream(fRoot / "www" / "sub" / "a.css") << "body{}";
    std::ofstream(fRoot / "secret.txt") << "secret";
    fProject = VRefPtr<VHTTPServerProject>::Adopt(new VHTTPServerProject());
    VHTTPServerProjectSettings& s = fProject->GetSettings();
    s.listeningAddress = "127.0.0.1";
    s.port = 0;
    s.htmlRoot = (fRoot / "www").string();
    s.maxRequestSize = 1000;
    s.keepAliveMaxRequests = 3;
    s.compressionMinSize = 100;
    auto handler = VRefPtr<EchoHandler>::Adopt(new EchoHandler());
    ASSERT_EQ(fProject->AddRequestHandler(handler.Get()), VE_OK);
    ASSERT_EQ(fProject->StartListening(), VE_OK);
    fBase = "http://127.0.0.1:" + std::to_string(fProject->GetListeningPort());
  }
  void TearDown() override {
    fProject->StopListening();
    fs::remove_all(fRoot);
  }
  std::string Curl(const std::string& options) { return RunCommand("curl -s " + options + " 2>&1"); }
  // Stopped, the project is to listen for HTTPS too, with a certificate of the test's (ECDSA).
  void UseTLS() {
    fProject->StopListening();
    VHTTPServerProjectSettings& s = fProject->GetSettings();
    s.allowSSL = true;
    s.sslPort = 0;
    s.certificateFile = (fRoot / "cert.pem").string();
    s.keyFile = (fRoot / "key.pem").string();
    MakeCertificate(s.certificateFile, s.keyFile);
  }

  fs::path fRoot;
  VRefPtr<VHTTPServerProject> fProject;
  std::string fBase;
};

}  // namespace

TEST_F(HTTPEngineTest, ServesStaticFilesInsideTheRootOnly) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/index.html", "200 text/html; charset=UTF-8 17"},
      {"/", "200 text/html; charset=UTF-8 17"},
      {"/sub/a.css", "200 text/css; charset=UTF-8 6"},
      {"/sub/../index.html", "200 text/html; charset=UTF-8 17"},
      {"/../secret.txt", "403"},
      {"/sub/../../secret.txt", "403"},
      {"/%2e%2e/secret.txt", "403"},
      {"/missing.html", "404"},
  };
  for (const Case& c : cases) {
    std::string out = Curl("--path-as-is -o /dev/null -w '%{http_code} %{content_type} %{size_download}' '" + fBase + c.path + "'");
    EXPECT_EQ(out.substr(0, std::strlen(c.expected)), c.expected) << c.path;
  }
}

// Files are remembered between requests: a change of content, a removal or a link to outside the
// root in place of the file shows at the next request.
TEST_F(HTTPEngineTest, RememberedFilesFollowTheirChanges) {
  auto get = [&](const char* path) {
    return Curl("--path-as-is -w ' %{http_code}' '" + fBase + path + "'");
  };
  fs::path page = fRoot / "www" / "page.txt";
  std::ofstream(page) << "first";
  EXPECT_EQ(get("/page.txt"), "first 200");
  EXPECT_EQ(get("/page.txt"), "first 200");
  auto written = fs::last_write_time(page);
  std::ofstream(page) << "again";  // the same size; the clock of file times may be coarse
  fs::last_write_time(page, written + std::chrono::seconds(1));
  EXPECT_EQ(get("/page.txt"), "again 200");
  std::ofstream(page) << "longer text";
  EXPECT_EQ(get("/page.txt"), "longer text 200");
  fs::remove(page);
  std::string missing = get("/page.txt");
  EXPECT_EQ(missing.substr(missing.size() - 3), "404");
  std::ofstream(page) << "back";
  EXPECT_EQ(get("/page.txt"), "back 200");
  fs::remove(page);
  fs::create_symlink(fRoot / "secret.txt", page);
  std::string refused = get("/page.txt");
  EXPECT_EQ(refused.substr(refused.size() - 3), "403") << refused;
  EXPECT_EQ(refused.find("secret"), std::string::npos);
}

TEST_F(HTTPEngineTest, HandlersGetTheirPatternsAndErrorsBecomeStatuses) {
  EXPECT_EQ(Curl("'" + fBase + "/H/x'"), "GET /H/x 0");
  EXPECT_EQ(Curl("-d 'a=1&b=two+words' '" + fBase + "/h/form'"), "POST /h/form 15 a=1 b=two words");
  EXPECT_EQ(Curl("-F f=@/dev/null -F name=v -o /dev/null -w '%{http_code}' '" + fBase + "/h/multi'"), "200");
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' '" + fBase + "/h/fail'"), "503");
  EXPECT_EQ(Curl("-H 'Transfer-Encoding: chunked' -d 'abc' '" + fBase + "/h/chunked'"), "POST /h/chunked 3 abc=");
}

// Every I/O thread remembers the handler of a path it served: once the handlers change, each
// answers the path by the handlers now there. Connections are dealt out to the threads in turn,
// so a run of them reaches every thread.
TEST_F(HTTPEngineTest, APathIsAnsweredByTheHandlersOfTheMomentOnEveryThread) {
  const std::string url = "-o /dev/null -w '%{http_code}' '" + fBase + "/h/x'";
  auto answers = [&] {
    std::string all;
    for (int k = 0; k < 9; ++k) all += Curl(url) + " ";
    return all;
  };
  EXPECT_EQ(answers(), "200 200 200 200 200 200 200 200 200 ");
  // In the echo's place now, a handler of other paths: a thread that still knew the path's
  // handler by its place would have it answer.
  fProject->Reset();
  auto other = VRefPtr<OtherPathsHandler>::Adopt(new OtherPathsHandler());
  ASSERT_EQ(fProject->AddRequestHandler(other.Get()), VE_OK);
  EXPECT_EQ(answers(), "404 404 404 404 404 404 404 404 404 ");
  auto handler = VRefPtr<EchoHandler>::Adopt(new EchoHandler());
  ASSERT_EQ(fProject->AddRequestHandler(handler.Get()), VE_OK);
  EXPECT_EQ(answers(), "200 200 200 200 200 200 200 200 200 ");
}

TEST_F(HTTPEngineTest, LimitsRequestsAndKeepsServing) {
  std::string big(3000, 'z');
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' --data-binary " + big + " '" + fBase + "/h/x'"), "413");
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' -H 'X-Big: " + std::string(20000, 'h') + "' '" + fBase + "/h/x'"), "431");
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' '" + fBase + "/h/x'"), "200");
}

// A request whose header runs to 1 MB, sent as it comes: refused with 431 once the header limit
// is passed, with memory for the limit and the read buffer, not for what the client sends.
TEST_F(HTTPEngineTest, AHeaderOfAMegabyteIsRefusedWithBoundedMemory) {
  std::string answer;
  const size_t peak = QzPeakHeapGrowth([&] {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(fProject->GetListeningPort());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /h/x HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(1 << 20, 'h') + "\r\n\r\n";
    for (size_t at = 0; at < request.size();) {
      const ssize_t sent = ::send(fd, request.data() + at, std::min<size_t>(65536, request.size() - at), MSG_NOSIGNAL);
      if (sent <= 0) break;  // the server stopped reading
      at += size_t(sent);
    }
    ::shutdown(fd, SHUT_WR);
    char buffer[4096];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(got));
    ::close(fd);
  });
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 431") << answer.substr(0, 200);
  EXPECT_LT(peak, size_t(4) << 20);
  EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' '" + fBase + "/h/x'"), "200");
}

TEST_F(HTTPEngineTest, KeepAliveEndsAfterTheMaximumOfRequests) {
  std::string urls;
  for (int i = 0; i < 5; ++i) urls += " '" + fBase + "/index.html'";
  // Three requests on the first connection, two on the second.
  std::string out = Curl("-o /dev/null -o /dev/null -o /dev/null -o /dev/null -o /dev/null -w '%{num_connects}'" + urls);
  EXPECT_EQ(out, "10010");
}

TEST_F(HTTPEngineTest, CompressesWhenAllowedAndAccepted) {
  std::string headers = Curl("-D - -o /dev/null -H 'Accept-Encoding: gzip' '" + fBase + "/h/big'");
  EXPECT_NE(headers.find("Content-Encoding: gzip"), std::string::npos) << headers;
  EXPECT_EQ(Curl("--compressed '" + fBase + "/h/big'").size(), std::string("GET /h/big 0").size() + 4096);
  headers = Curl("-D - -o /dev/null '" + fBase + "/h/big'");
  EXPECT_EQ(headers.find("Content-Encoding"), std::string::npos);
}

TEST_F(HTTPEngineTest, DigestNoncesAreOnlyThoseOfTheProject) {
  std::vector<std::string> challenges = fProject->BuildAuthenticationChallenges(kHTTPAuth_BasicOrDigest, "Shop");
  ASSERT_EQ(challenges.size(), 2u);
  EXPECT_EQ(challenges[1], "Basic realm=\"Shop\", charset=\"UTF-8\"");
  size_t at = challenges[0].find("nonce=\"") + 7;
  std::string nonce = challenges[0].substr(at, challenges[0].find('"', at) - at);
  EXPECT_TRUE(fProject->IsDigestNonceValid(nonce));
  std::string forged = nonce;
  forged.back() = forged.back() == '0' ? '1' : '0';
  EXPECT_FALSE(fProject->IsDigestNonceValid(forged));
  EXPECT_FALSE(fProject->IsDigestNonceValid("12345-00"));
  auto other = VRefPtr<VHTTPServerProject>::Adopt(new VHTTPServerProject());
  EXPECT_FALSE(other->IsDigestNonceValid(nonce));
  // Each challenge has a nonce of its own, whose requests count it up: a count seen before is a
  // replay.
  std::string again = fProject->BuildAuthenticationChallenges(kHTTPAuth_Digest, "Shop")[0];
  EXPECT_EQ(again.find(nonce), std::string::npos) << again;
  EXPECT_TRUE(fProject->TakeDigestNonceCount(nonce, "00000001"));
  EXPECT_FALSE(fProject->TakeDigestNonceCount(nonce, "00000001"));
  EXPECT_TRUE(fProject->TakeDigestNonceCount(nonce, "0000000a"));
  EXPECT_FALSE(fProject->TakeDigestNonceCount(nonce, "00000009"));
  EXPECT_FALSE(fProject->TakeDigestNonceCount(nonce, "zz"));
  EXPECT_TRUE(other->TakeDigestNonceCount(nonce, ""));  // no count: the nonce once
  EXPECT_FALSE(other->TakeDigestNonceCount(nonce, ""));
}

TEST(HTTPMessageTest, ParsesCredentialsCookiesAndHeaders) {
  VHTTPHeader headers;
  ASSERT_TRUE(headers.FromText("Authorization: Basic YWxpY2U6c2VjcmV0\r\nCookie: a=1; ROZIZ=\"abc\"\r\n"));
  VHTTPRequest request;
  request.Init("GET", "/p%20q?x=1", "HTTP/1.1", headers, "", "127.0.0.1", "127.0.0.1", 80, false);
  std::string user, password, cookie;
  sLONG kind = 0;
  request.GetAuthenticationInfo(user, password, kind);
  EXPECT_EQ(kind, kHTTPAuth_Basic);
  EXPECT_EQ(user + ":" + password, "alice:secret");
  EXPECT_TRUE(request.GetCookie("ROZIZ", cookie));
  EXPECT_EQ(cookie, "abc");
  EXPECT_FALSE(request.GetCookie("RO", cookie));
  EXPECT_EQ(request.GetURLPath(), "/p q");
  EXPECT_EQ(request.GetURLQuery(), "x=1");

  VHTTPHeader answer;
  EXPECT_FALSE(answer.FromText("Good: 1\r\nno colon here\r\n"));
  EXPECT_TRUE(answer.GetFields().empty());
  EXPECT_TRUE(answer.FromText("Set-Cookie: a=1\nSet-Cookie: b=2\nX: 1\nX: 2\n"));
  EXPECT_EQ(answer.ToText(), "Set-Cookie: a=1\r\nSet-Cookie: b=2\r\nX: 2\r\n");
  answer.SetHeaderValue("Location", "/x\r\nInjected: 1");
  EXPECT_EQ(answer.GetHeaderValue("location"), "/xInjected: 1");
}

TEST(HTTPMessageTest, ParsesDigestFieldsAndMultipartBodies) {
  VHTTPHeader headers;
  headers.SetHeaderValue("Authorization",
                         "Digest username=\"Mufasa\", realm=\"a, b\", nonce=\"n1\", uri=\"/dir/index.html\", qop=auth, nc=00000001");
  headers.SetHeaderValue("Content-Type", "multipart/form-data; boundary=XyZ");
  std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"city\"\r\n\r\nParis\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"up\"; filename=\"a.png\"\r\nContent-Type: image/png\r\n\r\n\x89PNG\r\n"
      "--XyZ--\r\n";
  VHTTPRequest request;
  request.Init("POST", "/dir/index.html", "HTTP/1.1", headers, body, "", "", 0, false);
  EXPECT_EQ(request.GetAuthenticationKind(), kHTTPAuth_Digest);
  EXPECT_EQ(request.GetAuthenticationField("realm"), "a, b");
  EXPECT_EQ(request.GetAuthenticationField("qop"), "auth");
  EXPECT_EQ(request.GetAuthenticationField("nc"), "00000001");
  const std::vector<VMIMEPart>& parts = request.GetFormData();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name + "=" + parts[0].data, "city=Paris");
  EXPECT_TRUE(parts[0].IsText());
  EXPECT_EQ(parts[1].fileName, "a.png");
  EXPECT_EQ(parts[1].mediaType, "image/png");
  EXPECT_EQ(parts[1].data, "\x89PNG");
  EXPECT_FALSE(parts[1].IsText());
}

TEST(HTTPMessageTest, CookiesCannotCarryOtherAttributes) {
  VHTTPRequest request;
  VHTTPResponse response(&request, nullptr);
  response.AddCookie("ROZIZ", "id;Domain=evil", "", "", "", false, true, 60, false);
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("Set-Cookie"),
            "ROZIZ=idDomain=evil; Path=/; Max-Age=60; HttpOnly; SameSite=Lax");
  EXPECT_TRUE(response.IsCookieSet("ROZIZ"));
  EXPECT_FALSE(response.IsCookieSet("ROZ"));
  // Every attribute given, each cleaned alike; a second cookie is a header of its own.
  response.AddCookie("s,id", "v\r\n1", "a;b", "example.org,", "/app;x", true, false, 0, false);
  std::vector<std::string> cookies;
  for (const auto& field : response.GetHeaders().GetFields())
    if (field.first == "Set-Cookie") cookies.push_back(field.second);
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[1], "sid=v1; Comment=ab; Domain=example.org; Path=/appx; Max-Age=0; Secure; SameSite=Lax");
  // Taken back by its name alone: the other stays.
  response.GetHeaders().SetHeaderValue("X-After", "1");
  response.RemoveCookie("ROZIZ");
  EXPECT_FALSE(response.IsCookieSet("ROZIZ"));
  EXPECT_TRUE(response.IsCookieSet("sid"));
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("X-After"), "1");
}

// The Expires date each answer gets is its own distance from now, whatever the answers before
// it on the same thread asked for.
TEST(HTTPMessageTest, AnAnswersExpiryIsItsOwnDistanceFromNow) {
  VHTTPRequest request;
  for (sLONG seconds : {0, 3600, 0, -86400, 0, 0, 3600}) {
    SCOPED_TRACE(seconds);
    VHTTPResponse response(&request, nullptr);
    const int64_t before = int64_t(std::time(nullptr)) + seconds;
    response.SetExpiresHeader(seconds);
    const int64_t after = int64_t(std::time(nullptr)) + seconds;
    const std::string expires = response.GetHeaders().GetHeaderValue("Expires");
    EXPECT_TRUE(expires == FormatHTTPDate(before) || expires == FormatHTTPDate(after)) << expires;
  }
}

TEST(HTTPLogBackupTest, NextBackupFollowsTheSchedule) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const int64_t after = 1797489000;  // Thursday 2026-12-17 06:30 UTC
  struct Case {
    const char* what;
    VHTTPLogBackup backup;
    int64_t expected;
  } cases[] = {
      {"every 12 hours from 0", {2, 0, 12, 0, {}}, 1797508800},             // 12:00
      {"every 5 hours from 3", {2, 0, 5, 3, {}}, 1797494400},               // 08:00
      {"daily at 3", {3, 0, 1, 3, {}}, 1797562800},                         // Friday 03:00
      {"daily at 7", {3, 0, 1, 7, {}}, 1797490800},                         // 07:00 the same day
      {"every 2 days at 3", {3, 0, 2, 3, {}}, 1797649200},                  // Saturday 03:00
      {"Monday at 3 and Friday at 22", {4, 0, 1, 0, {{1, 3}, {5, 22}}}, 1797631200},
      {"the first of the month at 0", {5, 0, 1, 0, {{1, 0}}}, 1798761600},  // 2027-01-01
      {"by size", {1, 100, 1, 0, {}}, 0},
      {"weekly without days", {4, 0, 1, 0, {}}, 0},
      {"never", {0, 0, 1, 0, {}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(NextLogBackupTime(c.backup, after), c.expected) << c.what;
}

TEST_F(HTTPEngineTest, SetsTheLogAsideWhenItReachesItsSize) {
  fProject->StopListening();
  VHTTPServerProjectSettings& s = fProject->GetSettings();
  fs::path logs = fRoot / "Logs";
  fs::create_directories(logs);
  s.logFolder = logs.string();
  s.logFileName = "HTTPServer.log";
  s.logFormat = 1;
  s.logBackup.criterion = 1;
  s.logBackup.size = 10;  // every line reaches it
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  fBase = "http://127.0.0.1:" + std::to_string(fProject->GetListeningPort());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Curl("-o /dev/null -w '%{http_code}' '" + fBase + "/index.html'"), "200");
  // The line is written once the answer has gone: wait for the third backup and the new log,
  // which is opened just after the old one is renamed.
  std::vector<fs::path> backups;
  bool reopened = false;
  for (int tries = 0; tries < 500 && (backups.size() < 3 || !reopened); ++tries) {
    backups.clear();
    reopened = false;
    for (const auto& entry : fs::directory_iterator(logs))
      if (entry.path().filename() != "HTTPServer.log") backups.push_back(entry.path());
      else reopened = true;
    if (backups.size() < 3 || !reopened) ::usleep(10000);
  }
  ASSERT_EQ(backups.size(), 3u);
  for (const fs::path& backup : backups) {
    EXPECT_EQ(backup.filename().string().rfind("HTTPServer_", 0), 0u) << backup;
    std::ifstream in(backup);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"GET /index.html HTTP/1.1\" 200"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  }
  EXPECT_EQ(fs::file_size(logs / "HTTPServer.log"), 0u);
}

namespace {

// Holds "/slow" until let go, as a request waiting for the program's thread does.
class HeldHandler : public VRefCountedImpl<IHTTPRequestHandler> {
 public:
  VError GetPatterns(std::vector<std::string>* patterns) const override {
    patterns->push_back("^/slow");
    return VE_OK;
  }
  VError HandleRequest(VHTTPResponse* response) override {
    std::unique_lock<std::mutex> lock(fLock);
    fEntered = true;
    fChanged.notify_all();
    fChanged.wait(lock, [this] { return fReleased; });
    response->SetBody("slow answer");
    response->SetContentTypeHeader("text/plain", "UTF-8");
    return VE_OK;
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(fLock);
    return fChanged.wait_for(lock, std::chrono::seconds(10), [this] { return fEntered; });
  }
  void LetGo() {
    std::lock_guard<std::mutex> lock(fLock);
    fReleased = true;
    fChanged.notify_all();
  }
  // Holds the next request again.
  void Hold() {
    std::lock_guard<std::mutex> lock(fLock);
    fEntered = fReleased = false;
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fEntered = false, fReleased = false;
};

// Work run when its scope ends, however it ends (a failed ASSERT returns early): what lets the
// handlers go, joins the scope's threads and clears the callbacks it set, which refer to its
// locals.
class AtScopeEnd {
 public:
  explicit AtScopeEnd(std::function<void()> work) : fWork(std::move(work)) {}
  ~AtScopeEnd() { fWork(); }
  AtScopeEnd(const AtScopeEnd&) = delete;
  AtScopeEnd& operator=(const AtScopeEnd&) = delete;

 private:
  std::function<void()> fWork;
};

// A client connection on loopback; reads give up after five seconds.
int ConnectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Starts the project listening and sends it a request the held handler takes: the connection once
// the handler holds the request, else -1.
int SendHeldRequest(VHTTPServerProject* project, HeldHandler* held) {
  if (project->StartListening() != VE_OK) return -1;
  const int fd = ConnectTo(project->GetListeningPort());
  if (fd < 0) return -1;
  const std::string get = "GET /slow HTTP/1.1\r\nHost: a\r\n\r\n";
  if (::send(fd, get.data(), get.size(), MSG_NOSIGNAL) != ssize_t(get.size()) || !held->WaitEntered()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the server sends until it closes the connection; "timeout" when it neither answers nor
// closes in time.
std::string ReadUntilClosed(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      text.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) text += "timeout";
    break;
  }
  ::close(fd);
  return text;
}

// Sets the fields each path under /f/ names, as a handler of the program may.
class FieldsHandler : public VRefCountedImpl<IHTTPRequestHandler> {
 public:
  VError GetPatterns(std::vector<std::string>* patterns) const override {
    patterns->push_back("^/f/");
    return VE_OK;
  }
  VError HandleRequest(VHTTPResponse* response) override {
    const std::string path = response->GetRequest()->GetURLPath();
    VHTTPHeader& headers = response->GetHeaders();
    response->SetBody("abc");
    if (path == "/f/engine") {
      headers.SetHeaderValue("X-Padded", " \t two words \t");
      headers.SetHeaderValue("content-length", "999");
      headers.SetHeaderValue("Transfer-Encoding", "chunked");
      headers.SetHeaderValue("connection", "keep-alive");
      headers.SetHeaderValue("date", "Mon, 01 Jan 2001 00:00:00 GMT");
      headers.SetHeaderValue("X-Last", "1");
    } else if (path == "/f/server") {
      headers.SetHeaderValue("server", "Mine");
    } else if (path == "/f/twice") {
      headers.SetHeaderValue("Set-Cookie", "a=1", false);
      headers.SetHeaderValue("X-Between", "1");
      headers.SetHeaderValue("set-cookie", "b=2", false);
    } else if (path == "/f/204") {
      response->SetResponseStatusCode(204);
    } else if (path == "/f/299") {
      response->SetResponseStatusCode(299);
    } else if (path == "/f/large") {
      std::string body(size_t(8) << 20, ' ');
      for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 23);
      response->SetBody(std::move(body));
    } else if (path == "/f/zip") {
      headers.SetHeaderValue("Vary", "Cookie");
      headers.SetHeaderValue("X-After", "1");
      response->SetBody(std::string(4096, 'x'));
      response->AllowCompression(true);
    }
    return VE_OK;
  }
};

// The answers to requests sent at once on one connection, until the server closes it: the
// values of Date, and of Content-Length after a compressed body it measures, as "*".
std::string AnswersTo(uint16_t port, const std::string& requests) {
  const int fd = ConnectTo(port);
  if (fd < 0) return "no connection";
  if (::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL) != ssize_t(requests.size())) {
    ::close(fd);
    return "not sent";
  }
  std::string text = ReadUntilClosed(fd);
  for (size_t at = 0; (at = text.find("\r\nDate: ", at)) != std::string::npos; at += 9)
    text.replace(at + 8, text.find("\r\n", at + 8) - (at + 8), "*");
  const size_t encoded = text.find("Content-Encoding: gzip");
  const size_t length = text.find("Content-Length: ", encoded == std::string::npos ? text.size() : encoded);
  if (length != std::string::npos) {
    const size_t end = text.find("\r\n", length);
    const size_t bodyStart = text.find("\r\n\r\n", length) + 4;
    const bool measured = std::stoul(text.substr(length + 16, end - length - 16)) == text.size() - bodyStart;
    text.resize(bodyStart);
    if (measured) text.replace(length + 16, end - length - 16, "*");
  }
  return text;
}

}  // namespace

// The head of an answer is the engine's to finish: the handler's fields in their order, values
// trimmed, with its own framing, Server, Date and compression fields, and Connection as the
// exchange goes on or ends, whether the fields are plain or set twice.
TEST_F(HTTPEngineTest, AnswersCarryTheHandlersFieldsAndTheEnginesFraming) {
  auto fields = VRefPtr<FieldsHandler>::Adopt(new FieldsHandler());
  ASSERT_EQ(fProject->AddRequestHandler(fields.Get()), VE_OK);
  const std::string end = "Server: Qz\r\nDate: *\r\nConnection: close\r\nContent-Length: 3\r\n\r\n";
  const std::string engine = "HTTP/1.1 200 OK\r\nX-Padded: two words\r\nX-Last: 1\r\n" + end;
  const std::string engine10 = "HTTP/1.0 200 OK\r\nX-Padded: two words\r\nX-Last: 1\r\nServer: Qz\r\nDate: *\r\n";
  struct Case {
    std::string requests, answers;
  } cases[] = {
      {"GET /f/engine HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", engine + "abc"},
      {"HEAD /f/engine HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", engine},
      // Kept alive, then ended by the second request: the shorter head follows the longer one.
      {"GET /f/engine HTTP/1.1\r\nHost: a\r\n\r\nGET /f/204 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nX-Padded: two words\r\nX-Last: 1\r\nServer: Qz\r\nDate: *\r\nContent-Length: 3\r\n\r\nabc"
       "HTTP/1.1 204 No Content\r\nServer: Qz\r\nDate: *\r\nConnection: close\r\n\r\n"},
      {"GET /f/engine HTTP/1.0\r\nConnection: keep-alive\r\n\r\nHEAD /f/engine HTTP/1.0\r\n\r\n",
       engine10 + "Connection: keep-alive\r\nContent-Length: 3\r\n\r\nabc" + engine10 + "Content-Length: 3\r\n\r\n"},
      {"GET /f/server HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nserver: Mine\r\nDate: *\r\nConnection: close\r\nContent-Length: 3\r\n\r\nabc"},
      {"GET /f/twice HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie: b=2\r\nX-Between: 1\r\n" + end + "abc"},
      {"GET /f/299 HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", "HTTP/1.1 299 <unknown-status>\r\n" + end + "abc"},
      {"GET /f/zip HTTP/1.1\r\nHost: a\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200 OK\r\nX-After: 1\r\nServer: Qz\r\nDate: *\r\nContent-Encoding: gzip\r\nVary: Accept-Encoding\r\n"
       "Connection: close\r\nContent-Length: *\r\n\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswersTo(fProject->GetListeningPort(), c.requests), c.answers) << c.requests;
}

// A request whose framing two readers could take two ways (a proxy before the server, the server)
// is refused with 400 and its connection closed: nothing after it is read as a request of its own.
TEST_F(HTTPEngineTest, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
  const std::string next = "GET /h/smuggled HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string post = "POST /h/a HTTP/1.1\r\nHost: a\r\n";
  const std::string refused[] = {
      post + "Transfer-Encoding: xchunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" + next,
      post + "Transfer-Encoding: identity\r\nContent-Length: 5\r\n\r\nabcde" + next,
      post + "Transfer-Encoding: chunked, identity\r\n\r\n" + next,
      post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n" + next,
      post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + next,
      post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + next,
      "POST /h/a HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + next,
      "GET /h/a HTTP/1.1\r\n\r\n" + next,
      "GET /h/a HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + next,
      "GET /h/a HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n" + next,
  };
  for (const std::string& request : refused) {
    const std::string answer = AnswersTo(fProject->GetListeningPort(), request);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 400") << request << "\n" << answer;
    EXPECT_EQ(answer.find("smuggled"), std::string::npos) << request << "\n" << answer;
    EXPECT_EQ(answer.find("timeout"), std::string::npos) << request << " was not closed";
  }
  // Framings that are one thing to every reader are served.
  const struct {
    std::string request, body;
  } served[] = {
      {post + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n0\r\n\r\n", "POST /h/a 3"},
      {post + "Transfer-Encoding: Chunked \r\nConnection: close\r\n\r\n2\r\nab\r\n0\r\n\r\n", "POST /h/a 2"},
      {post + "Content-Length: 4\r\nConnection: close\r\n\r\nabcd", "POST /h/a 4"},
      {"GET /h/a HTTP/1.0\r\n\r\n", "GET /h/a 0"},
  };
  for (const auto& c : served) {
    const std::string answer = AnswersTo(fProject->GetListeningPort(), c.request);
    EXPECT_NE(answer.find(" 200 OK\r\n"), std::string::npos) << c.request << "\n" << answer;
    EXPECT_NE(answer.find("\r\n\r\n" + c.body), std::string::npos) << c.request << "\n" << answer;
  }
}

// An answer larger than the socket takes at once, to a client that reads it late, arrives whole
// and the connection goes on to the next request.
TEST_F(HTTPEngineTest, AnAnswerTheSocketCannotTakeAtOnceArrivesWholeBeforeTheNext) {
  auto fields = VRefPtr<FieldsHandler>::Adopt(new FieldsHandler());
  ASSERT_EQ(fProject->AddRequestHandler(fields.Get()), VE_OK);
  const int fd = ConnectTo(fProject->GetListeningPort());
  ASSERT_GE(fd, 0);
  const std::string requests =
      "GET /f/large HTTP/1.1\r\nHost: a\r\n\r\nGET /f/engine HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL), ssize_t(requests.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string text = ReadUntilClosed(fd);
  const size_t bodyStart = text.find("\r\n\r\n") + 4;
  ASSERT_NE(text.find("Content-Length: 8388608\r\n"), std::string::npos) << text.substr(0, 300);
  ASSERT_GE(text.size(), bodyStart + (size_t(8) << 20));
  bool same = true;
  for (size_t i = 0; i < (size_t(8) << 20) && same; ++i) same = text[bodyStart + i] == char('a' + i % 23);
  EXPECT_TRUE(same);
  const std::string next = text.substr(bodyStart + (size_t(8) << 20));
  EXPECT_EQ(next.substr(0, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(next.substr(next.size() - 3), "abc");
}

// The server stops while the program's thread still holds a request: that request gets its
// answer, an idle connection is closed, a request sent meanwhile is refused with 503, and
// nothing outlives the I/O (run under the sanitizers, over and over).
TEST_F(HTTPEngineTest, StoppingWhileARequestIsHeldAnswersItAndLeavesNothingBehind) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    auto held = VRefPtr<HeldHandler>::Adopt(new HeldHandler());
    ASSERT_EQ(fProject->AddRequestHandler(held.Get()), VE_OK);
    if (!fProject->IsListening()) {
      ASSERT_EQ(fProject->StartListening(), VE_OK);
    }
    const uint16_t port = fProject->GetListeningPort();
    const int slow = ConnectTo(port), idle = ConnectTo(port), late = ConnectTo(port);
    ASSERT_GE(slow, 0);
    ASSERT_GE(idle, 0);
    ASSERT_GE(late, 0);
    const std::string get = "GET /slow HTTP/1.1\r\nHost: a\r\n\r\n";
    ASSERT_EQ(::send(slow, get.data(), get.size(), MSG_NOSIGNAL), ssize_t(get.size()));
    // The late connection is open and has had an answer before the stop begins.
    const std::string first = "GET /h/x HTTP/1.1\r\nHost: a\r\n\r\n";
    ASSERT_EQ(::send(late, first.data(), first.size(), MSG_NOSIGNAL), ssize_t(first.size()));
    char firstAnswer[4096];
    ASSERT_GT(::recv(late, firstAnswer, sizeof firstAnswer, 0), 0);
    ::usleep(100000);  // and waits for its next request
    ASSERT_TRUE(held->WaitEntered());
    const auto start = std::chrono::steady_clock::now();
    std::thread stopper([this] { fProject->StopListening(); });
    while (fProject->IsListening()) ::usleep(1000);
    // Sent on an open connection once the stop has begun, while the held request keeps the
    // connections open: refused with 503.
    const std::string other = "GET /h/x HTTP/1.1\r\nHost: a\r\n\r\n";
    ::send(late, other.data(), other.size(), MSG_NOSIGNAL);
    const std::string lateAnswer = ReadUntilClosed(late);
    EXPECT_EQ(lateAnswer.rfind("HTTP/1.1 503", 0), 0u) << lateAnswer;
    ::usleep(round % 4 * 5000);
    held->LetGo();
    const std::string answer = ReadUntilClosed(slow);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("slow answer"), std::string::npos) << answer;
    EXPECT_EQ(ReadUntilClosed(idle), "");
    fProject->Reset();
    auto handler = VRefPtr<EchoHandler>::Adopt(new EchoHandler());
    ASSERT_EQ(fProject->AddRequestHandler(handler.Get()), VE_OK);
  }
}

// A keep-alive answer still being written when the stop begins: the connection is closed once
// it is written, and the stop does not wait out the keep-alive time for a next request.
TEST_F(HTTPEngineTest, StoppingWhileAKeepAliveAnswerIsWrittenClosesItAfterTheAnswer) {
  const std::string big(size_t(48) << 20, 'b');  // more than loopback buffers hold
  std::ofstream(fRoot / "www" / "big.txt") << big;
  const int fd = ConnectTo(fProject->GetListeningPort());
  ASSERT_GE(fd, 0);
  const std::string get = "GET /big.txt HTTP/1.1\r\nHost: a\r\n\r\n";
  ASSERT_EQ(::send(fd, get.data(), get.size(), MSG_NOSIGNAL), ssize_t(get.size()));
  char first[4096];
  const ssize_t got = ::recv(fd, first, sizeof first, 0);  // the answer is being written
  ASSERT_GT(got, 4);
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([this] { fProject->StopListening(); });
  while (fProject->IsListening()) ::usleep(1000);
  const std::string rest = ReadUntilClosed(fd);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  const std::string answer = std::string(first, first + 4) + rest;
  EXPECT_EQ(answer.rfind("HTTP", 0), 0u);
  EXPECT_EQ(answer.find("timeout"), std::string::npos);
  EXPECT_GE(size_t(got) + rest.size(), big.size());
}

// A request whose body is still coming when the stop begins is refused with 503 once it is in,
// not cut without an answer.
TEST_F(HTTPEngineTest, StoppingWhileARequestBodyArrivesRefusesItWith503) {
  const int fd = ConnectTo(fProject->GetListeningPort());
  ASSERT_GE(fd, 0);
  const std::string head = "POST /h/x HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n12345";
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
  ::usleep(100000);  // the header is in
  std::thread stopper([this] { fProject->StopListening(); });
  while (fProject->IsListening()) ::usleep(1000);
  ::usleep(50000);
  ::send(fd, "67890", 5, MSG_NOSIGNAL);
  const std::string answer = ReadUntilClosed(fd);
  stopper.join();
  EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
}

// A handler that does not return by itself (it waits for what never comes): the stop waits for
// it only its time, then asks the program to end it, and ends once it has. The one request of
// the server, its answer is still written (nothing else keeps the I/O going meanwhile).
TEST_F(HTTPEngineTest, AStopAsksTheProgramToEndHandlersThatOutliveItsTime) {
  fProject->StopListening();
  fProject->GetSettings().stopTimeout = 300;
  auto held = VRefPtr<HeldHandler>::Adopt(new HeldHandler());
  ASSERT_EQ(fProject->AddRequestHandler(held.Get()), VE_OK);
  std::atomic<sLONG> overdue{0};
  std::atomic<bool> stopped{false};
  fProject->SetOverdueHandlersCallback([&](sLONG count) {
    overdue = count;
    held->LetGo();
  });
  AtScopeEnd cleanup([&] {
    held->LetGo();
    fProject->SetOverdueHandlersCallback(nullptr);
  });
  const int fd = SendHeldRequest(fProject.Get(), held.Get());
  ASSERT_GE(fd, 0);
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([&] {
    fProject->StopListening();
    stopped = true;
  });
  for (int i = 0; i < 500 && !stopped; ++i) ::usleep(10000);
  const auto took = std::chrono::steady_clock::now() - start;
  if (!stopped) held->LetGo();  // not asked: free the stop, so that the test ends
  stopper.join();
  EXPECT_TRUE(stopped.load());
  EXPECT_EQ(overdue.load(), 1);
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(3));
  // Ended by the program, the handler's answer still goes out.
  const std::string answer = ReadUntilClosed(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
}

// A stop with no time to wait and no one to ask waits for the handler as long as it runs, asleep
// (it took a core while the handler ran), and ends once the handler has returned.
TEST_F(HTTPEngineTest, AStopWaitingForAHandlerSleepsUntilItAnswers) {
  fProject->StopListening();
  fProject->GetSettings().stopTimeout = 0;
  auto held = VRefPtr<HeldHandler>::Adopt(new HeldHandler());
  ASSERT_EQ(fProject->AddRequestHandler(held.Get()), VE_OK);
  // Without anyone to ask, and asking the program each time (which, here, ends nothing).
  for (const bool asking : {false, true}) {
    SCOPED_TRACE(asking ? "asking" : "nobody to ask");
    std::atomic<int> asked{0};
    held->Hold();
    if (asking) fProject->SetOverdueHandlersCallback([&](sLONG) { ++asked; });
    std::atomic<bool> stopped{false};
    std::thread stopper;
    AtScopeEnd cleanup([&] {
      held->LetGo();
      if (stopper.joinable()) stopper.join();
      fProject->SetOverdueHandlersCallback(nullptr);
    });
    const int fd = SendHeldRequest(fProject.Get(), held.Get());
    ASSERT_GE(fd, 0);
    stopper = std::thread([&] {
      fProject->StopListening();
      stopped = true;
    });
    clockid_t stopperClock;
    ASSERT_EQ(::pthread_getcpuclockid(stopper.native_handle(), &stopperClock), 0);
    const auto cpu = [&] {
      timespec t {};
      ::clock_gettime(stopperClock, &t);
      return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    while (fProject->IsListening()) ::usleep(1000);
    const auto before = cpu();
    const int askedBefore = asked;
    ::usleep(500000);
    const auto spent = cpu() - before;
    EXPECT_FALSE(stopped.load()) << "the stop did not wait for the handler";
    EXPECT_LT(spent, std::chrono::milliseconds(50)) << "the waiting stop took the processor";
    EXPECT_LE(asked - askedBefore, 10) << "the program was asked again without a pause";
    if (asking) {
      EXPECT_GE(asked.load(), 1);
    }
    const auto let = std::chrono::steady_clock::now();
    held->LetGo();
    // With no time to wait, the connection may be cut before its answer is written.
    ReadUntilClosed(fd);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - let, std::chrono::seconds(3));
    ::close(fd);
  }
}

// Each request waits until the program ends the handlers running when it is asked (as aborting
// the processes busy at that moment does); a request entered later waits for the next ask.
class HungHandler : public VRefCountedImpl<IHTTPRequestHandler> {
 public:
  VError GetPatterns(std::vector<std::string>* patterns) const override {
    patterns->push_back("^/hang");
    return VE_OK;
  }
  VError HandleRequest(VHTTPResponse* response) override {
    std::unique_lock<std::mutex> lock(fLock);
    const int32_t mine = fEntered++;
    fChanged.notify_all();
    fChanged.wait(lock, [&] { return fEnded > mine; });
    response->SetBody("ended");
    return VE_OK;
  }
  int32_t WaitEntered(int32_t count) {
    std::unique_lock<std::mutex> lock(fLock);
    fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fEntered >= count; });
    return fEntered;
  }
  void EndRunning() {
    std::lock_guard<std::mutex> lock(fLock);
    fEnded = fEntered;
    fChanged.notify_all();
  }
  void EndAll() {
    std::lock_guard<std::mutex> lock(fLock);
    fEnded = 1 << 30;
    fChanged.notify_all();
  }
  int32_t Entered() {
    std::lock_guard<std::mutex> lock(fLock);
    return fEntered;
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  int32_t fEntered = 0, fEnded = 0;
};

// Two hung requests with one handler thread, the second queued behind the first: once the
// program has ended the first, the second does not start the hung work again (it gets 503),
// and the stop ends.
TEST_F(HTTPEngineTest, AStopRefusesQueuedRequestsOnceItsTimeIsUpAndEnds) {
  fProject->StopListening();
  fProject->GetSettings().stopTimeout = 200;
  fProject->GetSettings().handlerThreads = 1;
  auto hung = VRefPtr<HungHandler>::Adopt(new HungHandler());
  ASSERT_EQ(fProject->AddRequestHandler(hung.Get()), VE_OK);
  std::atomic<int32_t> asked{0};
  fProject->SetOverdueHandlersCallback([&](sLONG) {
    ++asked;
    hung->EndRunning();
  });
  AtScopeEnd cleanup([&] {
    hung->EndAll();
    fProject->StopListening();
    fProject->SetOverdueHandlersCallback(nullptr);
  });
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  const int first = ConnectTo(fProject->GetListeningPort()), second = ConnectTo(fProject->GetListeningPort());
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  const std::string get = "GET /hang HTTP/1.1\r\nHost: a\r\n\r\n";
  ASSERT_EQ(::send(first, get.data(), get.size(), MSG_NOSIGNAL), ssize_t(get.size()));
  ASSERT_EQ(hung->WaitEntered(1), 1);
  ASSERT_EQ(::send(second, get.data(), get.size(), MSG_NOSIGNAL), ssize_t(get.size()));
  ::usleep(100000);  // read and queued behind the first
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    fProject->StopListening();
    stopped = true;
  });
  for (int i = 0; i < 300 && !stopped; ++i) ::usleep(10000);
  const bool stoppedInTime = stopped;
  if (!stoppedInTime) hung->EndAll();  // free the stop, so that the test ends
  stopper.join();
  EXPECT_TRUE(stoppedInTime);
  EXPECT_EQ(hung->Entered(), 1) << "the queued request ran the hung handler";
  EXPECT_GE(asked.load(), 1);
  const std::string firstAnswer = ReadUntilClosed(first), secondAnswer = ReadUntilClosed(second);
  EXPECT_EQ(firstAnswer.rfind("HTTP/1.1 200", 0), 0u) << firstAnswer;
  EXPECT_EQ(secondAnswer.rfind("HTTP/1.1 503", 0), 0u) << secondAnswer;
}

// Without the program to ask, a stop waits for a handler slower than its time, and its answer
// is written: only the program may decide to end its work.
TEST_F(HTTPEngineTest, AStopWithNoOneToAskWaitsForSlowHandlers) {
  fProject->StopListening();
  fProject->GetSettings().stopTimeout = 100;
  auto hung = VRefPtr<HungHandler>::Adopt(new HungHandler());
  ASSERT_EQ(fProject->AddRequestHandler(hung.Get()), VE_OK);
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  const int fd = ConnectTo(fProject->GetListeningPort());
  ASSERT_GE(fd, 0);
  const std::string get = "GET /hang HTTP/1.1\r\nHost: a\r\n\r\n";
  ASSERT_EQ(::send(fd, get.data(), get.size(), MSG_NOSIGNAL), ssize_t(get.size()));
  ASSERT_EQ(hung->WaitEntered(1), 1);
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    fProject->StopListening();
    stopped = true;
  });
  ::usleep(400000);
  EXPECT_FALSE(stopped.load()) << "the stop gave up on a handler still running";
  hung->EndAll();
  stopper.join();
  const std::string answer = ReadUntilClosed(fd);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_NE(answer.find("ended"), std::string::npos) << answer;
}

// The same stop over HTTPS: the held request gets its answer through TLS, and a connection
// still in its handshake does not hold the stop.
TEST_F(HTTPEngineTest, StoppingOverHTTPSAnswersTheHeldRequestAndClosesTheRest) {
  UseTLS();
  auto held = VRefPtr<HeldHandler>::Adopt(new HeldHandler());
  ASSERT_EQ(fProject->AddRequestHandler(held.Get()), VE_OK);
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  const uint16_t port = fProject->GetListeningSSLPort();
  ASSERT_NE(port, 0);
  std::string answer;
  std::thread client([&] { answer = Curl("-k -m 10 https://127.0.0.1:" + std::to_string(port) + "/slow"); });
  AtScopeEnd joinClient([&] {
    held->LetGo();
    if (client.joinable()) client.join();
  });
  ASSERT_TRUE(held->WaitEntered());
  const int handshaking = ConnectTo(port);
  ASSERT_GE(handshaking, 0);
  ::usleep(50000);
  const auto start = std::chrono::steady_clock::now();
  std::thread stopper([this] { fProject->StopListening(); });
  while (fProject->IsListening()) ::usleep(1000);
  ::usleep(20000);
  held->LetGo();
  client.join();
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(answer, "slow answer");
  EXPECT_EQ(ReadUntilClosed(handshaking), "");
}

namespace {

// "/quick/now" says it never blocks; "/quick/later" may, like any handler.
class QuickHandler : public VRefCountedImpl<IHTTPRequestHandler> {
 public:
  VError GetPatterns(std::vector<std::string>* patterns) const override {
    patterns->push_back("^/quick/");
    return VE_OK;
  }
  bool MayBlock(VHTTPResponse* response) override { return response->GetRequest()->GetURLPath() != "/quick/now"; }
  VError HandleRequest(VHTTPResponse* response) override {
    response->SetBody("quick " + response->GetRequest()->GetURLPath());
    response->SetContentTypeHeader("text/plain", "UTF-8");
    return VE_OK;
  }
};

}  // namespace

// With the only handler thread held, a request whose handler says it does not block is still
// answered, on the connection's thread; one that may block waits for the thread.
TEST_F(HTTPEngineTest, RequestsThatDoNotBlockAreAnsweredWhileEveryHandlerThreadIsBusy) {
  fProject->StopListening();
  fProject->GetSettings().handlerThreads = 1;
  auto held = VRefPtr<HeldHandler>::Adopt(new HeldHandler());
  auto quick = VRefPtr<QuickHandler>::Adopt(new QuickHandler());
  ASSERT_EQ(fProject->AddRequestHandler(held.Get()), VE_OK);
  ASSERT_EQ(fProject->AddRequestHandler(quick.Get()), VE_OK);
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  const std::string base = "http://127.0.0.1:" + std::to_string(fProject->GetListeningPort());
  std::string slow, later;
  std::thread holder([&] { slow = Curl("-m 20 " + base + "/slow"); });
  AtScopeEnd letGo([&] {
    held->LetGo();
    if (holder.joinable()) holder.join();
  });
  ASSERT_TRUE(held->WaitEntered());
  EXPECT_EQ(Curl("-m 5 " + base + "/quick/now"), "quick /quick/now");
  // Queued behind the held request: curl gives up first.
  later = Curl("-m 1 -o /dev/null -w '%{http_code}' " + base + "/quick/later");
  EXPECT_EQ(later, "000");
  held->LetGo();
  holder.join();
  EXPECT_EQ(slow, "slow answer");
  EXPECT_EQ(Curl("-m 5 " + base + "/quick/later"), "quick /quick/later");
}

namespace {

// "/later/..." is begun on the connection's thread and ended once the test resumes it from a
// thread of its own, as a page the language answers; "/later/none" cannot be begun so and goes
// to a handler thread; "/later/missing" ends with 404.
class LaterHandler : public VRefCountedImpl<IHTTPRequestHandler> {
 public:
  struct Answer : IHTTPPendingAnswer {
    explicit Answer(VHTTPResponse* r) : response(r) {}
    void Check() override { ++checks; }
    VError End() override {
      const std::string path = response->GetRequest()->GetURLPath();
      if (path == "/later/missing") return MakeHTTPError(404);
      response->SetBody("later " + path + (checks > 0 ? " looked at" : ""));
      response->SetContentTypeHeader("text/plain", "UTF-8");
      return VE_OK;
    }
    VHTTPResponse* response;
    int checks = 0;
  };
  VError GetPatterns(std::vector<std::string>* patterns) const override {
    patterns->push_back("^/later/");
    return VE_OK;
  }
  VError HandleRequest(VHTTPResponse* response) override {
    response->SetBody("queued " + response->GetRequest()->GetURLPath());
    return VE_OK;
  }
  std::shared_ptr<IHTTPPendingAnswer> BeginRequest(VHTTPResponse* response, std::function<void()> resume) override {
    if (response->GetRequest()->GetURLPath() == "/later/none") return nullptr;
    std::lock_guard<std::mutex> lock(fLock);
    fResumes.push_back(std::move(resume));
    fChanged.notify_all();
    return std::make_shared<Answer>(response);
  }
  bool WaitBegun(size_t count) {
    std::unique_lock<std::mutex> lock(fLock);
    return fChanged.wait_for(lock, std::chrono::seconds(10), [&] { return fResumes.size() >= count; });
  }
  void ResumeAll() {
    std::vector<std::function<void()>> resumes;
    {
      std::lock_guard<std::mutex> lock(fLock);
      resumes.swap(fResumes);
    }
    for (auto& resume : resumes) resume();
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
  std::vector<std::function<void()>> fResumes;
};

}  // namespace

// With the only handler thread held, requests begun on their connection's thread are answered
// once resumed from elsewhere, looked at while they wait; their errors are the engine's; one its
// handler cannot begin so waits for the handler thread.
TEST_F(HTTPEngineTest, AnswersMadeAwayFromTheHandlerThreadsAreWrittenOnceResumed) {
  fProject->StopListening();
  fProject->GetSettings().handlerThreads = 1;
  auto held = VRefPtr<HeldHandler>::Adopt(new HeldHandler());
  auto later = VRefPtr<LaterHandler>::Adopt(new LaterHandler());
  ASSERT_EQ(fProject->AddRequestHandler(held.Get()), VE_OK);
  ASSERT_EQ(fProject->AddRequestHandler(later.Get()), VE_OK);
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  const std::string base = "http://127.0.0.1:" + std::to_string(fProject->GetListeningPort());
  std::string slow, page, missing, queued;
  std::vector<std::thread> clients;
  AtScopeEnd end([&] {
    held->LetGo();
    later->ResumeAll();
    for (std::thread& client : clients)
      if (client.joinable()) client.join();
  });
  clients.emplace_back([&] { slow = Curl("-m 20 " + base + "/slow"); });
  ASSERT_TRUE(held->WaitEntered());
  clients.emplace_back([&] { page = Curl("-m 20 " + base + "/later/page"); });
  clients.emplace_back([&] { missing = Curl("-m 20 -o /dev/null -w '%{http_code}' " + base + "/later/missing"); });
  clients.emplace_back([&] { queued = Curl("-m 20 " + base + "/later/none"); });
  ASSERT_TRUE(later->WaitBegun(2));
  ::usleep(400000);  // looked at once at least
  later->ResumeAll();
  clients[1].join();
  clients[2].join();
  EXPECT_EQ(page, "later /later/page looked at");
  EXPECT_EQ(missing, "404");
  EXPECT_EQ(queued, "") << "answered before the handler thread was free";
  held->LetGo();
  for (std::thread& client : clients)
    if (client.joinable()) client.join();
  EXPECT_EQ(slow, "slow answer");
  EXPECT_EQ(queued, "queued /later/none");
}

// A stop counts a request begun away from the handler threads among those in the handlers:
// without the program to ask it waits for it, and with it, it asks once the time is up; either
// way the answer is written before the stop ends, an error as the error handler leaves it (not
// refused as work begun after the program was asked).
class PassingErrorHandler : public VRefCountedImpl<IErrorProcessingHandler> {
 public:
  VError ProcessHTTPError(VError error, VHTTPResponse*) override { return error; }
};

TEST_F(HTTPEngineTest, AStopWaitsForAnswersMadeAwayFromTheHandlerThreads) {
  struct Case {
    bool withProgram;
    const char* path;
    const char* answer;
  };
  for (const Case& c : {Case{false, "/later/stop", "HTTP/1.1 200"}, Case{true, "/later/stop", "HTTP/1.1 200"},
                        Case{true, "/later/missing", "HTTP/1.1 404"}}) {
    SCOPED_TRACE(c.path + std::string(c.withProgram ? " with the program" : ""));
    fProject->StopListening();
    fProject->Reset();
    fProject->GetSettings().stopTimeout = 100;
    auto later = VRefPtr<LaterHandler>::Adopt(new LaterHandler());
    ASSERT_EQ(fProject->AddRequestHandler(later.Get()), VE_OK);
    auto errors = VRefPtr<PassingErrorHandler>::Adopt(new PassingErrorHandler());
    fProject->SetErrorProcessingHandler(errors.Get());
    std::atomic<int32_t> asked{0};
    if (c.withProgram)
      fProject->SetOverdueHandlersCallback([&](sLONG count) {
        asked = count;
        later->ResumeAll();
      });
    AtScopeEnd cleanup([&] {
      later->ResumeAll();
      fProject->SetOverdueHandlersCallback(nullptr);
    });
    ASSERT_EQ(fProject->StartListening(), VE_OK);
    const int fd = ConnectTo(fProject->GetListeningPort());
    ASSERT_GE(fd, 0);
    const std::string get = "GET " + std::string(c.path) + " HTTP/1.1\r\nHost: a\r\n\r\n";
    ASSERT_EQ(::send(fd, get.data(), get.size(), MSG_NOSIGNAL), ssize_t(get.size()));
    ASSERT_TRUE(later->WaitBegun(1));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
      fProject->StopListening();
      stopped = true;
    });
    for (int i = 0; i < 40 && !stopped; ++i) ::usleep(10000);
    EXPECT_EQ(stopped.load(), c.withProgram);
    later->ResumeAll();
    stopper.join();
    EXPECT_EQ(asked.load(), c.withProgram ? 1 : 0);
    const std::string answer = ReadUntilClosed(fd);
    EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
  }
}

// HTTPS over TLS 1.2 offers only ephemeral key exchanges with authenticated encryption: a client
// that asks for a CBC suite gets no session, one that asks for ECDHE with GCM or ChaCha20 does;
// the servers' list (database parameter 64) replaces them for a server started afterwards.
TEST_F(HTTPEngineTest, TLS12OffersOnlyForwardSecretAEADSuitesUntilTheListIsChanged) {
  UseTLS();
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  uint16_t port = fProject->GetListeningSSLPort();
  ASSERT_NE(port, 0);
  EXPECT_EQ(NegotiatedTLS12Suite(port, "ECDHE-ECDSA-AES128-SHA"), "(NONE)");
  EXPECT_EQ(NegotiatedTLS12Suite(port, "ECDHE-ECDSA-AES256-SHA384"), "(NONE)");
  EXPECT_EQ(NegotiatedTLS12Suite(port, "ECDHE-ECDSA-AES128-GCM-SHA256"), "ECDHE-ECDSA-AES128-GCM-SHA256");
  EXPECT_EQ(NegotiatedTLS12Suite(port, "ECDHE-ECDSA-CHACHA20-POLY1305"), "ECDHE-ECDSA-CHACHA20-POLY1305");
  fProject->StopListening();
  SetServerTLS12Ciphers("ECDHE-ECDSA-AES128-SHA");
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  port = fProject->GetListeningSSLPort();
  EXPECT_EQ(NegotiatedTLS12Suite(port, "ECDHE-ECDSA-AES128-SHA"), "ECDHE-ECDSA-AES128-SHA");
  EXPECT_EQ(NegotiatedTLS12Suite(port, "ECDHE-ECDSA-AES128-GCM-SHA256"), "(NONE)");
  fProject->StopListening();
  // A list of no suite at all opens no HTTPS port; the default comes back.
  SetServerTLS12Ciphers("NO-SUCH-SUITE");
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  EXPECT_EQ(fProject->GetListeningSSLPort(), 0);
  fProject->StopListening();
  SetServerTLS12Ciphers("");
  EXPECT_EQ(GetServerTLS12Ciphers(), kDefaultServerTLS12Ciphers);
}

namespace {

// The status line a request from that address gets.
std::string StatusFrom(const char* from, uint16_t port) {
  const int fd = ConnectFromLoopback(from, port);
  const std::string get = "GET /h/x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
  if (fd < 0 || ::send(fd, get.data(), get.size(), MSG_NOSIGNAL) != ssize_t(get.size())) return "not sent";
  const std::string answer = ReadUntilClosed(fd);
  return answer.substr(0, answer.find("\r\n"));
}

// What the connections were sent by now: those refused at once (a 503), those closed, and those
// still open and silent.
struct HeldConnections {
  int refused = 0, closed = 0, open = 0;
};
HeldConnections LookAt(const std::vector<int>& connections) {
  HeldConnections seen;
  for (int fd : connections) {
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0 && std::string(buffer, size_t(n)).rfind("HTTP/1.1 503", 0) == 0)
      ++seen.refused;
    else if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
      ++seen.closed;
    else
      ++seen.open;
  }
  return seen;
}

}  // namespace

// Idle connections held open from one address take at most its share of the maximum (a quarter);
// near the maximum the idle connections of the addresses that hold most are closed first, so
// other clients are still served.
TEST_F(HTTPEngineTest, NoAddressHoldsEveryConnection) {
  fProject->StopListening();
  fProject->GetSettings().maxConnections = 16;
  ASSERT_EQ(fProject->StartListening(), VE_OK);
  const uint16_t port = fProject->GetListeningPort();
  std::vector<int> held;
  for (int i = 0; i < 20; ++i) held.push_back(ConnectFromLoopback("127.0.0.1", port));
  ::usleep(500000);
  const HeldConnections one = LookAt(held);
  EXPECT_EQ(one.open, 4);
  EXPECT_EQ(one.refused, 16);
  EXPECT_EQ(StatusFrom("127.0.0.2", port), "HTTP/1.1 200 OK");
  for (int fd : held) ::close(fd);
  held.clear();
  ::usleep(300000);
  // Four addresses holding their shares: the newcomers' idle connections make room as they come.
  for (int address = 3; address <= 6; ++address)
    for (int i = 0; i < 4; ++i) {
      held.push_back(ConnectFromLoopback(("127.0.0." + std::to_string(address)).c_str(), port));
      ::usleep(20000);
    }
  ::usleep(300000);
  EXPECT_EQ(StatusFrom("127.0.0.7", port), "HTTP/1.1 200 OK");
  const HeldConnections many = LookAt(held);
  EXPECT_GE(many.closed, 2);
  EXPECT_EQ(many.refused, 0);
  for (int fd : held) ::close(fd);
}
