// The web server's own computations: Digest, escaping, settings rules, log tokens and backups, answers made
// once, the pages guarded; the start of web processes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/base/LanguageProcessTable.h"
#include "platform/components/IHTTPHandlers.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodecFactory.h"
#include "platform/tagwork/VPreferences.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzScheduler.h"
#include "security/VSecurityManager.h"
#include "web/DigestAuthentication.h"
#include "web/VConstantAnswer.h"
#include "web/VQzAuthenticationManager.h"
#include "web/VQzTagsParser.h"
#include "web/VQzURLHTTPRequestHandler.h"
#include "web/VQzWebProcess.h"
#include "web/VQzWebSessionManager.h"
#include "web/VSQLHTTPExchange.h"
#include "web/VWebMessage.h"
#include "web/VWebServer.h"
#include "web/VWebLogSettings.h"
#include "web/VWebSettings.h"
#include "web/VWebWaker.h"

TEST(DigestTest, WorkedExampleOfTheRFC) {
  // RFC 2617, section 3.5.
  EXPECT_EQ(ComputeDigestResponse("Mufasa", "Circle Of Life", "MD5", "testrealm@host.com",
                                  "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b", "auth", "00000001",
                                  "/dir/index.html", "GET"),
            "6629fae49393a05397450978507c4ef1");
}

TEST(DigestTest, VariantsOfTheComputation) {
  std::string plain = DigestHA1("MD5", "u", "r", "p", "n", "c");
  EXPECT_EQ(DigestHA1("MD5-SESS", "u", "r", "p", "n", "c"), plain);  // only the exact spelling is the session form
  EXPECT_NE(DigestHA1("md5-sess", "u", "r", "p", "n", "c"), plain);
  // Without qop the RFC 2069 form: nonce count, client nonce and qop do not count.
  EXPECT_EQ(DigestResponse(plain, "n", "1", "c", "", "GET", "/", std::string(32, '\0')),
            DigestResponse(plain, "n", "2", "d", "", "GET", "/", std::string(32, '\0')));
  EXPECT_EQ(MakeDigestNonce().size(), 32u);
  EXPECT_NE(MakeDigestNonce(), MakeDigestNonce());
  EXPECT_EQ(VSecurityManager::ComputeDigestHA1(nexa::VString("Mufasa"), nexa::VString("testrealm@host.com"),
                                               nexa::VString("Circle Of Life")),
            "939e7578ed9e3c518a452acee763bce9");
}

TEST(TagsParserTest, EscapesEveryCharacterThatMatters) {
  EXPECT_EQ(VQzTagsParser::Escape("a<b>&\"c'=%"), "a&lt;b&gt;&amp;&quot;c&#39;&#61;&#37;");
  EXPECT_EQ(VQzTagsParser::Escape("<!--#QZVAR x-->"), "&lt;!--#QZVAR x--&gt;");
}

TEST(TagsParserTest, TextWithoutTagsIsCopied) {
  VQzTagsParser parser(nullptr, {}, false, true);
  std::string out;
  EXPECT_EQ(parser.Parse("<p>plain <!-- a comment --> text</p>", out), 0);
  EXPECT_EQ(out, "<p>plain <!-- a comment --> text</p>");
  EXPECT_FALSE(parser.HasReplaced());
  EXPECT_EQ(parser.Parse("<p><!--#QZVAR x", out), 0);
  EXPECT_EQ(out, "<p>&lt;!--#QZVAR ... : tag without its end --&gt;<!--#QZVAR x");
  EXPECT_EQ(parser.Parse("a<!--#QZIF x-->b", out), 0);
  EXPECT_EQ(out, "a&lt;!--QZIF x--&gt; : block without its end tag QZENDIFb");
}

namespace {

// A 2 x 2 picture, 24-bit BMP: a kind a browser is not sent as it is.
std::string TinyBMP() {
  std::string b = "BM";
  auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF); };
  auto le16 = [&](uint16_t v) { b += char(v & 0xFF); b += char(v >> 8); };
  le32(54 + 16); le32(0); le32(54);
  le32(40); le32(2); le32(2); le16(1); le16(24); le32(0); le32(16); le32(2835); le32(2835); le32(0); le32(0);
  for (int row = 0; row < 2; ++row) b += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // red, green, padding
  return b;
}

struct PictureAnswer {
  nexa::VError err;
  std::string type, body, length;
};

PictureAnswer Answer(const nexa::VPicture& picture, const char* codec = "") {
  nexa::VHTTPRequest request;
  nexa::VHTTPResponse response(&request, nullptr);
  nexa::VError err = AnswerPicture(&picture, &response, nexa::VString(codec), true);
  EXPECT_TRUE(response.GetHeaders().IsHeaderSet(nexa::kHTTPHeader_Expires));
  EXPECT_TRUE(response.GetHeaders().IsHeaderSet(nexa::kHTTPHeader_LastModified));
  return {err, response.GetHeaders().GetHeaderValue("Content-Type"), response.GetBody(),
          response.GetHeaders().GetHeaderValue("Content-Length")};
}

}  // namespace

TEST(PictureAnswerTest, BrowserKindsGoAsTheyAreOtherKindsAreEncoded) {
  nexa::VPicture bmp;
  const std::string bmpBytes = TinyBMP();
  bmp.FromData(bmpBytes.data(), bmpBytes.size());
  std::vector<nexa::uBYTE> png, jpeg, gif;
  nexa::VPictureCodecFactoryRef factory;
  ASSERT_EQ(factory->Encode(bmp, nexa::VString(".png"), png), 0);
  ASSERT_EQ(factory->Encode(bmp, nexa::VString(".jpg"), jpeg), 0);
  ASSERT_EQ(factory->Encode(bmp, nexa::VString(".gif"), gif), 0);
  struct Case {
    const char* what;
    std::string bytes;
    bool moved;         // the picture's own matrix is not the identity
    const char* codec;  // "" : none asked
    const char* type;
    bool same;          // the stored bytes are sent as they are
    const char* magic;  // else the encoded answer starts so
  } cases[] = {
      {"PNG", std::string(png.begin(), png.end()), false, "", "image/png", true, ""},
      {"JPEG", std::string(jpeg.begin(), jpeg.end()), false, "", "image/jpeg", true, ""},
      {"GIF", std::string(gif.begin(), gif.end()), false, "", "image/gif", true, ""},
      {"a moved PNG is encoded again", std::string(png.begin(), png.end()), true, "", "image/png", false, "\x89PNG"},
      {"BMP goes as JPEG", bmpBytes, false, "", "image/jpeg", false, "\xFF\xD8\xFF"},
      {"a codec asked for", std::string(png.begin(), png.end()), false, ".gif", "image/gif", false, "GIF8"},
  };
  for (const Case& c : cases) {
    nexa::VPicture picture;
    picture.FromData(c.bytes.data(), c.bytes.size());
    if (c.moved) picture.Translate(3, 4);
    PictureAnswer a = Answer(picture, c.codec);
    EXPECT_EQ(a.err, 0) << c.what;
    EXPECT_EQ(a.type, c.type) << c.what;
    EXPECT_EQ(a.length, std::to_string(a.body.size())) << c.what;
    if (c.same)
      EXPECT_EQ(a.body, c.bytes) << c.what;
    else
      EXPECT_EQ(a.body.rfind(c.magic, 0), 0u) << c.what;
  }

  nexa::VPicture broken;
  broken.FromData("BM......", 8);
  PictureAnswer a = Answer(broken);
  EXPECT_NE(a.err, 0) << "bytes no codec can draw are an error, not an empty image";
  EXPECT_TRUE(a.body.empty());
  nexa::VPicture empty;
  a = Answer(empty);
  EXPECT_EQ(a.err, 0);
  EXPECT_EQ(a.length, "0");
}

TEST(WebSettingsTest, SettersKeepValuesInRange) {
  VWebSettings s;
  struct {
    nexa::sLONG in, port;
  } ports[] = {{0, 80}, {8080, 8080}, {70000, 8080}, {-5, 8080}};
  for (auto p : ports) {
    s.SetPort(p.in);
    EXPECT_EQ(s.GetPort(), p.port) << p.in;
  }
  s.SetMaxConcurrentProcesses(5);
  EXPECT_EQ(s.GetMaxConcurrentProcesses(), 10);
  s.SetMaxConcurrentProcesses(40000);
  EXPECT_EQ(s.GetMaxConcurrentProcesses(), 32000);
  s.SetMaxConcurrentProcesses(100);
  s.SetMaxSessions(20);
  EXPECT_EQ(s.GetMaxConcurrentProcesses(), 20);
  s.SetCompressionLevel(12);
  EXPECT_EQ(s.GetCompressionLevel(), 1);
  s.SetCompressionThreshold(10);
  EXPECT_EQ(s.GetCompressionThreshold(), 1024);
  s.SetSessionCookieName("");
  EXPECT_EQ(s.GetSessionCookieName(), "ROZIZ");
  s.SetMaxRequestSize(500, true);
  EXPECT_EQ(s.GetMaxRequestSize(), 102400);
  s.SetMaxRequestSize(9000000, false);  // fixed by the language: a load keeps it
  EXPECT_EQ(s.GetMaxRequestSize(), 102400);
}

TEST(WebSettingsTest, LoadsFromTheDatabaseSettings) {
  auto prefs = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences());
  VWebSettings s;
  s.LoadFromPreferences(prefs.Get());
  EXPECT_EQ(s.GetMaxRequestSize(), 10485760);  // a bounded default
  EXPECT_EQ(s.GetWebPasswordKind(), 0);
  EXPECT_EQ(s.GetInactiveProcessTimeout(), 480 * 60);
  EXPECT_EQ(s.GetWizardMethodPrefix(), "proxy_");
  prefs->SetStringPref("web/standalone_server/webservices/client", "wizard_method_prefix", nexa::VString("ws_"));
  s.LoadFromPreferences(prefs.Get());
  EXPECT_EQ(s.GetWizardMethodPrefix(), "ws_");
  prefs->SetStringPref("web/standalone_server/webservices/client", "wizard_method_prefix", nexa::VString(""));
  s.LoadFromPreferences(prefs.Get());
  EXPECT_EQ(s.GetWizardMethodPrefix(), "proxy_") << "an empty prefix reads as the default";
  prefs->SetLongPref("web/standalone_server/options/web_processes", "timeout_for_inactives", -5);
  prefs->SetLongPref("web/standalone_server/options/limits", "max_request_size", 50);
  prefs->SetStringPref("web/standalone_server/configuration/hosts/host", "home_page", nexa::VString("a/b/start.html"));
  s.LoadFromPreferences(prefs.Get());
  EXPECT_EQ(s.GetInactiveProcessTimeout(), -1);
  EXPECT_EQ(s.GetMaxRequestSize(), 102400);
  s.LoadHTMLRootAndHomePage(prefs.Get(), "/db/");
  EXPECT_EQ(s.GetHTMLRoot(), "/db/WebFolder/a/b/");
  EXPECT_EQ(s.GetHomePage(), "start.html");
  EXPECT_EQ(VWebSettings::ResolveWebFolderPath("../web", "/x/db/"), "/x/web/");
  EXPECT_EQ(VWebSettings::ResolveWebFolderPath("/srv/www", "/x/db/"), "/srv/www/");
}

TEST(WebLogTest, TokensReadAnyCaseAndWriteTheirNames) {
  VWebSettings s;
  s.SetLogFormat(3);
  s.SetLogTokens("date;Time;cs(Host);no-such");
  ASSERT_EQ(s.GetLogTokens().size(), 3u);
  EXPECT_EQ(s.GetLogTokens()[2], 19u);
  EXPECT_STREQ(LogTokenName(19), "CS(HOST)");
  EXPECT_STREQ(LogTokenName(27), "UNKNWON");
  EXPECT_EQ(ParseLogToken("TRANSFER-TIME"), 9);
  VWebSettings none;
  none.SetLogTokens("date");  // ignored while the format is 0
  EXPECT_TRUE(none.GetLogTokens().empty());
}

TEST(WebLogTest, BackupSettingsKeepTheirEncoding) {
  auto prefs = nexa::VRefPtr<nexa::VPreferences>::Adopt(new nexa::VPreferences());
  const std::string root = "web/standalone_server";
  prefs->SetLongPref("web/standalone_server/log/backup", "mode", 4);
  prefs->SetStringPref("web/standalone_server/log/backup", "weekly", nexa::VString("1;1;3;5"));
  VWebLogBackupSettings b;
  b.LoadFromPreferences(prefs.Get(), root);
  EXPECT_EQ(b.criterion, 4);
  ASSERT_EQ(b.days.size(), 1u);
  EXPECT_EQ(b.days[1], 3);
  b.days[5] = 22;
  b.SaveToPreferences(prefs.Get(), root);
  nexa::VString text;
  prefs->GetStringPref("web/standalone_server/log/backup", "weekly", text);
  EXPECT_EQ(text.ToUTF8(), "1;1;3;5;22");
  prefs->SetStringPref("web/standalone_server/log/backup", "weekly", nexa::VString("1"));
  b.LoadFromPreferences(prefs.Get(), root);
  EXPECT_EQ(b.criterion, 0);  // a weekly backup without a day
  prefs->SetLongPref("web/standalone_server/log/backup", "mode", 1);
  prefs->SetLongPref("web/standalone_server/log/backup", "size", 0);
  b.LoadFromPreferences(prefs.Get(), root);
  EXPECT_EQ(b.size, 1048576);
}

TEST(SQLHTTPExchangeTest, ReadsTheRequestAndFramesTheAnswers) {
  struct Case {
    const char* method;
    bool get;
  } methods[] = {{"GET", true}, {"HEAD", true}, {"POST", false}, {"PUT", false}, {"DELETE", false}};
  for (const Case& c : methods) {
    nexa::VHTTPRequest request;
    nexa::VHTTPHeader headers;
    headers.SetHeaderValue("sqlqz-username", "reader");
    request.Init(c.method, "/qzsync/Person%20A/name?$top=2", "HTTP/1.1", headers, "", "10.0.0.7", "127.0.0.1", 80, false);
    nexa::VHTTPResponse response(&request, nullptr);
    VSQLHTTPExchange exchange(&response);
    EXPECT_EQ(exchange.IsGetRequest(), c.get) << c.method;
    EXPECT_EQ(exchange.GetRequestURL(), "/qzsync/Person%20A/name?$top=2") << "the target as received, not decoded";
    EXPECT_EQ(exchange.GetClientAddress(), "10.0.0.7");
    std::string user;
    EXPECT_TRUE(exchange.GetRequestHeader("SQLQZ-UserName", user));
    EXPECT_EQ(user, "reader");
    EXPECT_FALSE(exchange.GetRequestHeader("SQLQZ-UserPassword", user));
  }

  nexa::VHTTPRequest request;
  nexa::VHTTPResponse response(&request, nullptr);
  VSQLHTTPExchange exchange(&response);
  exchange.SetAnswer(std::string("\x01\0\0\0\0\0\0\0", 8), "application/octet-stream", "");
  EXPECT_EQ(response.GetResponseStatusCode(), 200);
  EXPECT_EQ(response.GetBody().size(), 8u);
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("Content-Type"), "application/octet-stream");
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("Content-Length"), "8");
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("Cache-Control"), "no-cache");
  EXPECT_FALSE(response.GetCacheBodyMessage());

  // A conflict replaces what was written before it.
  exchange.ReplyConflict("Field does not exist.");
  EXPECT_EQ(response.GetResponseStatusCode(), 409);
  EXPECT_EQ(response.GetBody(), "Field does not exist.");
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("Content-Length"), "21");
  EXPECT_EQ(response.GetHeaders().GetHeaderValue("Cache-Control"), "no-cache");
  exchange.ReplyConflict("");
  EXPECT_EQ(response.GetResponseStatusCode(), 409);
  EXPECT_NE(response.GetBody().find("409 Conflict"), std::string::npos);
}

TEST(ConstantAnswerTest, ItsDateFollowsTheClockAcrossSecondsDaysAndASetBack) {
  VConstantAnswer answer("<p></p>", "text/html");
  struct Case {
    int64_t now;
    const char* expires;
  } cases[] = {
      {1798761598, "Thu, 31 Dec 2026 23:59:58 GMT"},
      {1798761598, "Thu, 31 Dec 2026 23:59:58 GMT"},  // the same second: the text kept
      {1798761599, "Thu, 31 Dec 2026 23:59:59 GMT"},
      {1798761600, "Fri, 01 Jan 2027 00:00:00 GMT"},  // into another day, month and year
      {1798761590, "Thu, 31 Dec 2026 23:59:50 GMT"},  // the clock set back
      {1798761600, "Fri, 01 Jan 2027 00:00:00 GMT"},
  };
  for (const Case& c : cases) {
    nexa::VHTTPRequest request;
    nexa::VHTTPResponse response(&request, nullptr);
    answer.Answer(&response, c.now);
    EXPECT_EQ(response.GetHeaders().GetHeaderValue("Expires"), c.expires) << c.now;
    EXPECT_EQ(response.GetBody(), "<p></p>");
    EXPECT_EQ(response.GetResponseStatusCode(), 200);
  }
}

TEST(ConstantAnswerTest, ItsFieldsAreThoseOfATextAnsweredFieldByField) {
  // Into an empty answer and into one whose fields were set before (kept in their places).
  const std::vector<nexa::VHTTPHeader::Field> before[] = {
      {},
      {{"X-Trace", "7"}, {"Cache-Control", "private"}, {"Content-Length", "999"}},
  };
  VConstantAnswer answer("<html></html>", "text/html");
  for (const auto& fields : before) {
    nexa::VHTTPRequest request;
    nexa::VHTTPResponse byField(&request, nullptr), constant(&request, nullptr);
    for (const auto& [name, value] : fields) {
      byField.GetHeaders().SetHeaderValue(name, value, false);
      constant.GetHeaders().SetHeaderValue(name, value, false);
    }
    AnswerNoCacheText(&byField, "<html></html>", "text/html");
    const int64_t now = int64_t(std::time(nullptr));
    answer.Answer(&constant, now);
    // The date of the answer made field by field, as of its own clock reading.
    constant.GetHeaders().SetHeaderValue("Expires", byField.GetHeaders().GetHeaderValue("Expires"));
    EXPECT_EQ(constant.GetHeaders().GetFields(), byField.GetHeaders().GetFields()) << fields.size();
    EXPECT_EQ(constant.GetHeaders().GetHeaderValue("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ(constant.GetHeaders().GetHeaderValue("Content-Length"), "13");
    EXPECT_EQ(constant.GetHeaders().GetHeaderValue("Cache-Control"), "no-cache");
    EXPECT_EQ(constant.GetBody(), byField.GetBody());
  }
}

TEST(StatisticsPageTest, AFailedPageSaysWhyInTheAnswerAndOnStderr) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz-stats-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path broken = folder / "broken.xsl";
  std::ofstream(broken) << "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>";
  struct Case {
    std::filesystem::path sheet;
    std::string named;
  } cases[] = {{broken, "broken.xsl"}, {folder / "none.xsl", "none.xsl"}};
  for (const Case& c : cases) {
    nexa::VHTTPRequest request;
    nexa::VHTTPResponse response(&request, nullptr);
    testing::internal::CaptureStderr();
    VQzURLHTTPRequestHandler::AnswerStatisticsPage(&response, "<statistics/>", c.sheet);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(response.GetResponseStatusCode(), 500) << c.named;
    EXPECT_NE(response.GetBody().find("The statistics page cannot be made: "), std::string::npos) << response.GetBody();
    EXPECT_NE(response.GetBody().find(c.named), std::string::npos) << response.GetBody();
    EXPECT_NE(said.find(response.GetBody()), std::string::npos) << said;
  }
  std::filesystem::remove_all(folder);
}

TEST(AuthenticationManagerTest, GuardsThePlatformsOwnPagesOnly) {
  auto manager = nexa::VRefPtr<VQzAuthenticationManager>::Adopt(new VQzAuthenticationManager());
  struct Case {
    std::string path;
    bool guarded;
  } cases[] = {
      {"/qzblank", true},         {"/QZBlank", true},        {"/qzwebtest", true},   {"/qzstats", true},
      {"/qzhtmlstats", true},     {"/qzcacheclear", true},   {"/qzsync/x", true},    {"/qzSQLAUTH/", true},
      {"/qzblank/", false},       {"/qzblanks", false},      {"/qzsync", false},     {"/qzaction/web_hello", false},
      {"/qz", false},             {"/index.html", false},    {"", false},
      // A NUL ends no name: the URL handler does not answer it as the blank page either.
      {std::string("/qzblank\0.shtml", 15), false},
  };
  for (const Case& c : cases) EXPECT_EQ(manager->IsProtected(c.path), c.guarded) << c.path;
}

TEST(SQLHTTPExchangeTest, WithoutACurrentRequestTheCallerAnswers500) {
  // Outside a web process there is no current request: both handlers leave the answer to the caller.
  EXPECT_TRUE(HandleSQLAuthentication());
  EXPECT_TRUE(HandleSyncRequest());
  RegisterSQLOverHTTP();
  EXPECT_EQ(GetCooperativeActionHandler(kCooperativeAction_SQLAuthentication), &HandleSQLAuthentication);
  EXPECT_EQ(GetCooperativeActionHandler(kCooperativeAction_Sync), &HandleSyncRequest);
}

namespace {

// A web message that does nothing: what counts is who is woken when it has run.
class EmptyWebMessage : public VWebMessage {
 public:
  EmptyWebMessage() : VWebMessage(nullptr) {}

 protected:
  void DoExecute() override {}
};

}  // namespace

// Engine threads wait for messages that run one right after another, as the processes finish
// them under load: a waiter woken while another is still on its way back is handed the wakes of
// those that ran meanwhile. Every waiter is woken (a lost wake would leave it waiting for its
// whole time-out).
TEST(WebWakerTest, EveryWaiterOfMessagesRunInARowIsWoken) {
  constexpr int kWaiters = 48;
  constexpr nexa::sLONG kTimeoutMs = 30000;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    std::vector<nexa::VRefPtr<EmptyWebMessage>> messages;
    for (int i = 0; i < kWaiters; ++i) {
      messages.push_back(nexa::VRefPtr<EmptyWebMessage>::Adopt(new EmptyWebMessage()));
      messages.back()->SetWaitedHelping();
    }
    std::atomic<int> waiting{0}, late{0}, unanswered{0};
    std::vector<std::thread> waiters;
    for (const auto& message : messages)
      waiters.emplace_back([&, message] {
        ++waiting;
        const auto start = std::chrono::steady_clock::now();
        if (!WaitForWebMessageHelping(message.Get(), kTimeoutMs)) ++unanswered;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kTimeoutMs / 2)) ++late;
      });
    while (waiting < kWaiters) std::this_thread::yield();
    for (const auto& message : messages) message->Execute();
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(unanswered.load(), 0);
    EXPECT_EQ(late.load(), 0);
  }
}

namespace {

// A web message whose wake is given only once its waiter has seen it executed (at the end of a
// wait slice) and gone: the order a thread switch right after the message ran gives.
class LateWakeWebMessage : public VWebMessage {
 public:
  LateWakeWebMessage() : VWebMessage(nullptr) {}
  std::atomic<bool> waiterGone{false};

 protected:
  void DoExecute() override {}
  void DidExecute() override {
    while (!waiterGone) std::this_thread::yield();
    VWebMessage::DidExecute();
  }
};

}  // namespace

// A wake that comes after its waiter went is not taken for a waiter on its way back: the next
// message's waiter is still woken when its message runs, not at the end of its time-out.
TEST(WebWakerTest, AWakeAfterItsWaiterWentLeavesTheNextWaiterWoken) {
  auto late = nexa::VRefPtr<LateWakeWebMessage>::Adopt(new LateWakeWebMessage());
  late->SetWaitedHelping();
  std::thread runner([&] { late->Execute(); });
  while (!WaitForWebMessageHelping(late.Get(), 10)) {
  }
  late->waiterGone = true;
  runner.join();

  constexpr nexa::sLONG kTimeoutMs = 20000;
  auto next = nexa::VRefPtr<EmptyWebMessage>::Adopt(new EmptyWebMessage());
  next->SetWaitedHelping();
  std::atomic<bool> waiting{false};
  std::chrono::steady_clock::duration waited{};
  std::thread waiter([&] {
    waiting = true;
    const auto start = std::chrono::steady_clock::now();
    WaitForWebMessageHelping(next.Get(), kTimeoutMs);
    waited = std::chrono::steady_clock::now() - start;
  });
  while (!waiting) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  next->Execute();
  waiter.join();
  EXPECT_LT(waited, std::chrono::milliseconds(kTimeoutMs / 2));
}

// A message nobody waits for runs its work once it has executed, once, and a withdrawn one never
// does (its request is ended by whoever withdrew it); outside a scheduling round the work that
// resumes the request runs at once.
TEST(WebWakerTest, AMessageNobodyWaitsForRunsItsWorkOnceExecutedOnly) {
  auto ran = nexa::VRefPtr<EmptyWebMessage>::Adopt(new EmptyWebMessage());
  auto withdrawn = nexa::VRefPtr<EmptyWebMessage>::Adopt(new EmptyWebMessage());
  int ranCount = 0, withdrawnCount = 0, resumed = 0;
  ran->SetOnExecuted([&] { VWebWaker::ResumeAfterRound([&] { ++resumed; }); ++ranCount; });
  withdrawn->SetOnExecuted([&] { ++withdrawnCount; });
  ran->Execute();
  ran->Execute();
  EXPECT_EQ(ranCount, 1);
  EXPECT_EQ(resumed, 1);
  ASSERT_TRUE(withdrawn->Cancel());
  withdrawn->Execute();
  EXPECT_EQ(withdrawnCount, 0);
}

// A session's busy lock belongs to its request, not to a thread: taken on one thread, it is given
// back on another, and the thread that took it, trying it for another request of the session, is
// told it is taken. A request that waits for it is let in once it is given back, wherever.
TEST(WebProcessBusyLockTest, TakenOnOneThreadGivenBackOnAnotherAndTriedByItsHolder) {
  auto process = nexa::VRefPtr<VQzWebProcess>::Adopt(new VQzWebProcess(-1, "busy lock", std::string()));
  bool triedByHolder = true;
  std::thread holder([&] {
    ASSERT_TRUE(process->TryTakeBusyLock());
    triedByHolder = process->TryTakeBusyLock();
  });
  holder.join();
  EXPECT_FALSE(triedByHolder);
  EXPECT_TRUE(process->IsBusy());
  EXPECT_FALSE(process->TryTakeBusyLock());

  std::atomic<bool> waiterIn{false};
  std::thread waiter([&] {
    process->TakeBusyLock();
    waiterIn = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(waiterIn.load());
  std::thread([&] { process->ReleaseBusyLock(); }).join();
  waiter.join();
  EXPECT_TRUE(waiterIn.load());
  EXPECT_TRUE(process->IsBusy());
  EXPECT_FALSE(process->TryTakeBusyLock());

  process->ReleaseBusyLock();
  EXPECT_FALSE(process->IsBusy());
  EXPECT_TRUE(process->TryTakeBusyLock());
  process->ReleaseBusyLock();
}

namespace {

// Notes the order in which the messages of one process ran.
class OrderedWebMessage : public VWebMessage {
 public:
  OrderedWebMessage(std::vector<int>* ran, int number) : VWebMessage(nullptr), fRan(ran), fNumber(number) {}

 protected:
  void DoExecute() override { fRan->push_back(fNumber); }

 private:
  std::vector<int>* fRan;
  int fNumber;
};

// Runs scheduling rounds until the condition holds or two seconds have gone.
template <typename Condition>
bool RunRoundsUntil(Condition condition) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2); std::chrono::steady_clock::now() < end;) {
    if (condition()) return true;
    SchedulerRound(false, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

}  // namespace

// A session made with its first request's message: requests of the session that come before the
// main task has made its process (posted from a connection's thread, or waited for on a handler
// thread) are queued behind the first and answered once it is made, not refused.
TEST(WebProcessStartTest, RequestsThatComeBeforeTheProcessIsMadeRunAfterTheFirst) {
  InstallScheduler();
  std::vector<int> ran;
  auto process = nexa::VRefPtr<VQzWebProcess>::Adopt(new VQzWebProcess(-1, "made late", std::string()));
  process->StartWithFirstMessage();
  auto first = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 1));
  auto second = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 2));
  auto waited = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 3));
  nexa::VRefPtr<VWebMessage> creation, secondCreation;
  ASSERT_EQ(process->PostMessageWithoutWaiting(first.Get(), creation), 0);
  ASSERT_TRUE(creation);
  EXPECT_TRUE(process->HasTask());
  EXPECT_EQ(process->PostMessageWithoutWaiting(second.Get(), secondCreation), 0);
  EXPECT_EQ(secondCreation.Get(), creation.Get());  // its request looks at the same creation
  std::atomic<bool> answered{false};
  nexa::VError waitedResult = -1;
  std::thread handler([&] {
    waitedResult = process->ExecuteMessage(waited.Get());
    answered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the handler thread queues its message
  EXPECT_TRUE(RunRoundsUntil([&] { return answered.load(); }));
  handler.join();
  EXPECT_EQ(waitedResult, 0);
  EXPECT_TRUE(creation->IsExecuted());
  EXPECT_EQ(creation->GetResult(), 0);
  EXPECT_TRUE(second->IsExecuted());
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  process->MarkToEnd();
  EXPECT_TRUE(RunRoundsUntil([&] { return !process->HasTask(); }));
  EXPECT_TRUE(RunRoundsUntil([] { return LanguageProcessTable::Get().GetCount() == 0; }));
  UninstallScheduler();
}

namespace {

// A process whose start, once asked for, is held in the test's hands before its creation goes on.
class HeldStartWebProcess : public VQzWebProcess {
 public:
  explicit HeldStartWebProcess(std::function<void()> whileHeld)
      : VQzWebProcess(-1, "held start", std::string()), fWhileHeld(std::move(whileHeld)) {}

 protected:
  void StartAsked() override { fWhileHeld(); }

 private:
  std::function<void()> fWhileHeld;
};

}  // namespace

// A request of the session that comes just after the first one asked for the start, before that
// one's creation is on its way, is queued behind the first as well, not refused.
TEST(WebProcessStartTest, ARequestThatComesAsTheStartIsAskedIsQueuedBehindTheFirst) {
  InstallScheduler();
  std::vector<int> ran;
  auto first = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 1));
  auto second = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 2));
  nexa::VRefPtr<VWebMessage> creation, secondCreation;
  nexa::VError secondResult = -1;
  VQzWebProcess* held = nullptr;
  auto process = nexa::VRefPtr<VQzWebProcess>::Adopt(new HeldStartWebProcess([&] {
    std::thread([&] { secondResult = held->PostMessageWithoutWaiting(second.Get(), secondCreation); }).join();
  }));
  held = process.Get();
  process->StartWithFirstMessage();
  ASSERT_EQ(process->PostMessageWithoutWaiting(first.Get(), creation), 0);
  ASSERT_TRUE(creation);
  EXPECT_EQ(secondResult, 0);
  EXPECT_EQ(secondCreation.Get(), creation.Get());
  EXPECT_TRUE(RunRoundsUntil([&] { return second->IsExecuted(); }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));

  process->MarkToEnd();
  EXPECT_TRUE(RunRoundsUntil([&] { return !process->HasTask(); }));
  EXPECT_TRUE(RunRoundsUntil([] { return LanguageProcessTable::Get().GetCount() == 0; }));
  UninstallScheduler();
}

// A creation withdrawn before it ran (its time-out) drops the requests queued behind it: the
// process keeps none of their messages, those never run, a request that waits for its message is
// answered 503 (no process could be had), and a request that comes afterwards is refused at once.
TEST(WebProcessStartTest, ACreationWithdrawnDropsTheRequestsQueuedBehindIt) {
  std::vector<int> ran;
  auto process = nexa::VRefPtr<VQzWebProcess>::Adopt(new VQzWebProcess(-1, "never made", std::string()));
  process->StartWithFirstMessage();
  auto first = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 1));
  auto second = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 2));
  auto late = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 3));
  auto waited = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 4));
  nexa::VRefPtr<VWebMessage> creation, secondCreation, lateCreation;
  ASSERT_EQ(process->PostMessageWithoutWaiting(first.Get(), creation), 0);
  ASSERT_EQ(process->PostMessageWithoutWaiting(second.Get(), secondCreation), 0);
  ASSERT_EQ(second->GetRefCount(), 2);  // the queue's and the test's
  nexa::VError waitedResult = -1;
  std::thread handler([&] { waitedResult = process->ExecuteMessage(waited.Get()); });
  EXPECT_TRUE(RunRoundsUntil([&] { return waited->GetRefCount() == 2; }));  // queued as well
  ASSERT_TRUE(creation->Cancel());
  process->StartFailed();
  handler.join();
  EXPECT_EQ(waitedResult, nexa::MakeHTTPError(503));
  EXPECT_EQ(second->GetRefCount(), 1);
  EXPECT_EQ(waited->GetRefCount(), 1);
  EXPECT_FALSE(process->HasTask());
  EXPECT_TRUE(second->Cancel());  // never posted: its request withdraws it
  EXPECT_EQ(process->PostMessageWithoutWaiting(late.Get(), lateCreation), nexa::MakeHTTPError(500));
  EXPECT_FALSE(lateCreation);
  creation->Execute();  // a withdrawn creation the main task comes to makes nothing
  EXPECT_FALSE(process->HasTask());
  EXPECT_TRUE(ran.empty());
}

namespace {

// A process that no task can make, or that the task given tries to make and cannot (with no
// scheduler no process is made), counting the reports of its failed start.
class UnmadeWebProcess : public VQzWebProcess {
 public:
  explicit UnmadeWebProcess(nexa::VTask* creationTask = nullptr)
      : VQzWebProcess(-1, "unmade", std::string()), fCreationTask(creationTask) {}
  void StartFailed() override {
    ++fFailures;
    VQzWebProcess::StartFailed();
  }
  int fFailures = 0;

 protected:
  nexa::VTask* CreationTask() const override { return fCreationTask; }

 private:
  nexa::VTask* fCreationTask;
};

}  // namespace

// With nothing to make the process, the request that asked for its start is answered 503 and the
// failure reported once, whether the request waits for its message or not; a later request of
// the session is refused without a second report.
TEST(WebProcessStartTest, AStartNothingCanMakeIsReportedOnce) {
  for (bool waited : {false, true}) {
    SCOPED_TRACE(waited ? "waited for" : "posted");
    std::vector<int> ran;
    auto process = nexa::VRefPtr<UnmadeWebProcess>::Adopt(new UnmadeWebProcess());
    process->StartWithFirstMessage();
    auto first = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 1));
    auto late = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 2));
    nexa::VRefPtr<VWebMessage> creation, lateCreation;
    nexa::VError result = waited ? process->ExecuteMessage(first.Get())
                                 : process->PostMessageWithoutWaiting(first.Get(), creation);
    EXPECT_EQ(result, nexa::MakeHTTPError(503));
    EXPECT_FALSE(creation);
    EXPECT_EQ(process->fFailures, 1);
    EXPECT_FALSE(process->HasTask());
    EXPECT_EQ(process->PostMessageWithoutWaiting(late.Get(), lateCreation), nexa::MakeHTTPError(500));
    EXPECT_EQ(process->fFailures, 1);
    EXPECT_EQ(first->GetRefCount(), 1);
    EXPECT_TRUE(ran.empty());
  }
}

// A creation that ran and failed reports the failure itself: the request waiting for its message
// is answered 503 without reporting it a second time, and a later request is refused.
TEST(WebProcessStartTest, ACreationThatRanAndFailedIsReportedOnce) {
  ASSERT_EQ(VQzScheduler::Get(), nullptr);
  std::vector<int> ran;
  auto process = nexa::VRefPtr<UnmadeWebProcess>::Adopt(new UnmadeWebProcess(nexa::VTask::GetCurrent()));
  process->StartWithFirstMessage();
  auto first = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 1));
  auto late = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 2));
  std::atomic<bool> answered{false};
  nexa::VError result = -1;
  std::thread handler([&] {
    result = process->ExecuteMessage(first.Get());
    answered = true;
  });
  // This task makes the process: the creation the request posted here runs, and fails.
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !answered && std::chrono::steady_clock::now() < end;) {
    nexa::VTask::GetCurrent()->ExecuteMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  handler.join();
  EXPECT_EQ(result, nexa::MakeHTTPError(503));
  EXPECT_EQ(process->fFailures, 1);
  EXPECT_FALSE(process->HasTask());
  nexa::VRefPtr<VWebMessage> lateCreation;
  EXPECT_EQ(process->PostMessageWithoutWaiting(late.Get(), lateCreation), nexa::MakeHTTPError(500));
  EXPECT_EQ(process->fFailures, 1);
  EXPECT_TRUE(ran.empty());
}

// The page a method serves does not wait for its message: its connection's thread looks at the
// creation once it is over. A creation that ran and failed has reported the failure itself, one
// withdrawn before it ran is reported by that look; once either way.
TEST(WebProcessStartTest, ACreationOverIsReportedOnceToARequestThatDoesNotWait) {
  ASSERT_EQ(VQzScheduler::Get(), nullptr);
  for (bool ran : {true, false}) {
    SCOPED_TRACE(ran ? "ran and failed" : "withdrawn");
    std::vector<int> executed;
    auto process = nexa::VRefPtr<UnmadeWebProcess>::Adopt(new UnmadeWebProcess(nexa::VTask::GetCurrent()));
    process->StartWithFirstMessage();
    auto first = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&executed, 1));
    nexa::VRefPtr<VWebMessage> creation;
    ASSERT_EQ(process->PostMessageWithoutWaiting(first.Get(), creation), 0);
    ASSERT_TRUE(creation);
    if (ran) nexa::VTask::GetCurrent()->ExecuteMessages();  // this task makes the process, and cannot
    else ASSERT_TRUE(creation->Cancel());
    EXPECT_TRUE(creation->IsExecuted());  // a withdrawn message counts as executed
    EXPECT_EQ(process->fFailures, ran ? 1 : 0);
    nexa::VRefPtr<nexa::VTask> task;
    EXPECT_TRUE(process->CreationFailed(creation.Get(), task));
    EXPECT_FALSE(task);
    EXPECT_EQ(process->fFailures, 1);
    EXPECT_TRUE(first->Cancel());  // never posted: its request withdraws it
    nexa::VTask::GetCurrent()->ExecuteMessages();
    EXPECT_TRUE(executed.empty());
  }
}

// A session whose process will not start (its request went without posting a message, or its
// creation failed) leaves the list at once: it holds no place among the sessions, and with room
// for one session only each next request gets a new one instead of 503.
TEST(WebSessionTest, ASessionThatWillNotStartHoldsNoPlace) {
  VWebSettings& settings = VWebServer::Get().GetSettings();
  const nexa::sLONG sessions = settings.GetMaxSessions();
  settings.SetMaxSessions(1);
  VQzWebSessionManager& manager = VQzWebSessionManager::Get();
  manager.EnableWebProcesses();
  nexa::VHTTPRequest request;
  for (bool released : {true, false, true}) {
    SCOPED_TRACE(released ? "released unstarted" : "start failed");
    nexa::VHTTPResponse response(&request, nullptr);
    nexa::VError error = -1;
    VQzWebSession* session = manager.AcquireProcess(&response, error);
    ASSERT_TRUE(session);
    EXPECT_EQ(error, 0);
    if (!released) session->StartFailed();
    manager.ReleaseSessionProcess(session);
    EXPECT_EQ(manager.CountSessionProcesses(), 0);
  }
  manager.DisableWebProcesses();
  settings.SetMaxSessions(sessions);
}

// A process made for one request only (no sessions) ends as soon as that request's message has
// run: nothing marks it or wakes it to end, whatever its idle time-out.
TEST(WebProcessEndTest, AProcessMadeForOneRequestEndsOnceItsMessageHasRun) {
  InstallScheduler();
  std::vector<int> ran;
  auto process = nexa::VRefPtr<VQzWebProcess>::Adopt(new VQzWebProcess(-1, "one request", std::string()));
  process->StartWithFirstMessage();
  process->EndAfterFirstMessage();
  auto first = nexa::VRefPtr<OrderedWebMessage>::Adopt(new OrderedWebMessage(&ran, 1));
  nexa::VRefPtr<VWebMessage> creation;
  ASSERT_EQ(process->PostMessageWithoutWaiting(first.Get(), creation), 0);
  EXPECT_TRUE(RunRoundsUntil([&] { return first->IsExecuted(); }));
  EXPECT_TRUE(RunRoundsUntil([&] { return !process->HasTask(); }));
  EXPECT_TRUE(RunRoundsUntil([] { return LanguageProcessTable::Get().GetCount() == 0; }));
  EXPECT_EQ(ran, std::vector<int>{1});
  UninstallScheduler();
}

// The resumes of requests answered in a scheduling round wait for the round's end, then each runs
// once, several of them away from the processes' thread (whose system calls every page waits for)
// and a single one on it.
TEST(WebWakerTest, TheResumesOfARoundRunOnceAfterItAndSeveralAwayFromTheProcessesThread) {
  InstallScheduler();
  for (int count : {1, 5}) {
    SCOPED_TRACE(count);
    std::mutex lock;
    std::vector<std::thread::id> resumedOn;
    bool resumedInRound = false;
    auto message = nexa::VRefPtr<EmptyWebMessage>::Adopt(new EmptyWebMessage());
    message->SetOnExecuted([&] {
      for (int k = 0; k < count; ++k)
        VWebWaker::ResumeAfterRound([&] {
          std::lock_guard<std::mutex> hold(lock);
          resumedOn.push_back(std::this_thread::get_id());
        });
      std::lock_guard<std::mutex> hold(lock);
      resumedInRound = !resumedOn.empty();
    });
    message->PostTo(nexa::VTask::GetCurrent());
    auto all = [&] {
      std::lock_guard<std::mutex> hold(lock);
      return resumedOn.size() >= size_t(count);
    };
    EXPECT_TRUE(RunRoundsUntil(all));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a resume run twice would show
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_FALSE(resumedInRound);
    ASSERT_EQ(resumedOn.size(), size_t(count));
    for (const std::thread::id& id : resumedOn)
      EXPECT_EQ(id == std::this_thread::get_id(), count == 1);
  }
  UninstallScheduler();
}
