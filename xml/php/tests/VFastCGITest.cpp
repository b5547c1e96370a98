#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTextJoin.h"
#include "xml/php/VCallScriptPHP.h"
#include "xml/php/VFastCGI.h"
#include "xml/php/VPHPFastCGIHandler.h"

namespace fs = std::filesystem;

namespace {

std::string Record(uint8_t type, const std::string& content, uint8_t padding = 0, uint8_t version = 1) {
  std::string out;
  out.push_back(char(version));
  out.push_back(char(type));
  out += std::string("\0\1", 2);
  out.push_back(char(content.size() >> 8));
  out.push_back(char(content.size() & 0xFF));
  out.push_back(char(padding));
  out.push_back(0);
  return out + content + std::string(padding, 'P');
}

const std::string kEnd = Record(3, std::string("\0\0\0\0\0\0\0\0", 8));

TEST(VFastCGITest, RequestCarriesParamsAndEndsEachStream) {
  auto client = nexa::VRefPtr<VFastCGI>::Adopt(new VFastCGI());
  client->SetPort(9001);
  client->BeginRequest(7, 1);
  client->AddParam("REQUEST_METHOD", "POST");  // replaces the default for this request
  std::string request = client->BuildRequest();
  // Begin request: version 1, type 1, id 7, 8 bytes, role 1, keep the connection.
  EXPECT_EQ(request.substr(0, 16), std::string("\1\1\0\7\0\10\0\0\0\1\1\0\0\0\0\0", 16));
  EXPECT_EQ(request[17], 4);
  EXPECT_NE(request.find("\016\004REQUEST_METHODPOST"), std::string::npos);
  EXPECT_EQ(request.find("REQUEST_METHODGET"), std::string::npos);
  EXPECT_NE(request.find("\013\004SERVER_PORT9001"), std::string::npos);
  // The empty params record, then exactly one empty stdin record and no data record.
  EXPECT_EQ(request.substr(request.size() - 16), std::string("\1\4\0\7\0\0\0\0\1\5\0\7\0\0\0\0", 16));

  client->BeginRequest(8, 1);
  client->AddParam("LONG", std::string(200, 'v'));
  request = client->BuildRequest();
  EXPECT_NE(request.find(std::string("\004\200\000\000\310LONG", 8)), std::string::npos);  // 4-byte length
}

TEST(VFastCGITest, AnswerRecordsAreReadIntoTheirStreams) {
  std::string out, err;
  std::string answer = Record(6, "Content-type: text/html\r\n\r\nhel", 3) + Record(7, "oops") + Record(6, "lo") + kEnd;
  ASSERT_EQ(VFastCGI::ParseAnswer(answer, out, err), 0);
  EXPECT_EQ(out, "Content-type: text/html\r\n\r\nhello");
  EXPECT_EQ(err, "oops");

  struct Case {
    const char* what;
    std::string answer;
    nexa::sLONG code;
  } failures[] = {
      {"nothing received", "", kFastCGIErrEmpty},
      {"version 2", Record(6, "x", 0, 2) + kEnd, kFastCGIErrVersion},
      {"type 11", Record(11, "x") + kEnd, kFastCGIErrType},
      {"cut short", Record(6, "hello").substr(0, 10), kFastCGIErrIO},
      {"header cut", std::string("\1\6\0", 3), kFastCGIErrIO},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(VFastCGI::ParseAnswer(c.answer, out, err), nexa::MakeVError(kFastCGIComponent, c.code)) << c.what;
  }
}

TEST(VFastCGITest, RequestIdsSkipZero) {
  uint16_t first = NextRequestId();
  uint16_t previous = first;
  for (int i = 0; i < 70000; ++i) {
    uint16_t id = NextRequestId();
    ASSERT_NE(id, 0);
    if (previous == 65535) {
      EXPECT_EQ(id, 1);
    }
    previous = id;
  }
}

TEST(VFastCGITest, TooLongRequestsAndRefusedConnectionsFail) {
  nexa::StErrorContextInstaller errors;
  auto client = nexa::VRefPtr<VFastCGI>::Adopt(new VFastCGI());
  client->SetAddress("127.0.0.1");
  client->SetPort(1);  // nothing listens there
  client->SetConnectTimeout(200);
  client->BeginRequest(1, 1);
  client->SetStdin(std::string(kMaxFastCGIRequest, 'x'));
  EXPECT_EQ(client->SendRequest(nullptr, nullptr, nullptr, nullptr), nexa::MakeVError(kFastCGIComponent, kFastCGIErrRequest));
  client->BeginRequest(2, 1);
  std::string out = "stale";
  EXPECT_EQ(client->SendRequest(&out, nullptr, nullptr, nullptr), nexa::MakeVError(kFastCGIComponent, kFastCGIErrRequest));
  EXPECT_EQ(out, "");
}

TEST(VFastCGITest, AnswersAreSplitIntoHeadersErrorsAndTheFunctionResult) {
  const std::string lateColon = nexa::JoinText({std::string(160, 'a'), ": late"});
  struct Case {
    const char* what;
    std::string body;
    std::string stderrText;
    std::string expectedBody;
    std::string result;
    size_t headers;
    size_t errors;
  } cases[] = {
      {"headers and body", "Content-type: text/html\r\nX-Qz-FunctionResult: NDI=\r\n\r\nbody", "", "body", "42", 1, 0},
      {"no colon early: all body", lateColon, "", lateColon, "", 0, 0},
      {"errors", "X-QzPHP-Error-Message: bad\r\nx-qzphp-error-line: 3\r\n\r\n", "", "", "", 0, 2},
      {"interpreter errors", "A: b\r\n\r\nok", "PHP Warning", "ok", "", 1, 1},
  };
  VCallScriptPHP* php = VCallScriptPHP::GetCallObject(99, std::string());
  for (const Case& c : cases) {
    php->SetAnswer(c.body, c.stderrText);
    php->DecodeAnswer();
    EXPECT_EQ(php->GetBody(), c.expectedBody) << c.what;
    EXPECT_EQ(php->GetFunctionResult(), c.result) << c.what;
    EXPECT_EQ(php->GetHeaders().size(), c.headers) << c.what;
    EXPECT_EQ(php->GetErrors().size(), c.errors) << c.what;
    EXPECT_EQ(php->HasErrors(), c.errors > 0) << c.what;
  }
  // Raw result keeps the header block in the body, once when one-shot.
  php->SetOption(2, nexa::VString(), 1, true);
  php->SetAnswer("A: b\r\n\r\nok", "");
  php->DecodeAnswer();
  EXPECT_EQ(php->GetBody(), "A: b\r\n\r\nok");
  php->ClearOneShots();
  nexa::VString text;
  nexa::sLONG number = 0;
  php->GetOption(2, text, number);
  EXPECT_EQ(number, 0);
  php->SetOption(3, text, 0, false);
  php->GetOption(3, text, number);
  EXPECT_EQ(number, 30000);
  php->SetOption(1, nexa::VString("ada:secret"), 0, false);
  php->GetOption(1, text, number);
  EXPECT_EQ(text.ToUTF8(), "ada");
  VCallScriptPHP::ForgetCallObjects();
}

}  // namespace

namespace {

TEST(PHPIniTest, TheExecuteScriptLineIsAddedOnceAndOthersCommentedOut) {
  const std::string script = "/opt/qz/php/_Qz_Execute_PHP.php";
  const std::string line = "auto_prepend_file = \"" + script + "\"";
  struct Case {
    const char* what;
    std::string text;
    bool changed;
    std::string after;
  } cases[] = {
      {"present", "a=1\n" + line + "\n", false, "a=1\n" + line + "\n"},
      {"first line", line + "\nb=2", false, line + "\nb=2"},
      {"indented", "a=1\r \t" + line, false, "a=1\r \t" + line},
      {"commented then present", ";" + line + "\n" + line, false, ";" + line + "\n" + line},
      {"another script", "auto_prepend_file = \"/x.php\"\n", true, ";auto_prepend_file = \"/x.php\"\n\r" + line + "\r"},
      {"two semicolons", ";;auto_prepend_file = \"/x.php\"", true, ";auto_prepend_file = \"/x.php\"\r" + line + "\r"},
      {"moved program", "auto_prepend_file = \"/old/_Qz_Execute_PHP.php\"", true,
       ";auto_prepend_file = \"/old/_Qz_Execute_PHP.php\"\r" + line + "\r"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(EnsurePrependLine(text, script), c.changed) << c.what;
    EXPECT_EQ(text, c.after) << c.what;
    EXPECT_FALSE(EnsurePrependLine(text, script)) << c.what << ": a second pass changes nothing";
  }
}

}  // namespace

namespace {

// A real php-cgi on loopback answers our requests, keeps the connection, and ends with its
// launcher.
TEST(VFastCGITest, PhpCgiAnswersOnLoopback) {
  std::string interpreter = VPHPFastCGIHandler::GetInterpreterPath();
  if (interpreter.empty()) GTEST_SKIP() << "php-cgi is not installed";
  fs::path folder = fs::temp_directory_path() / ("qz-fcgi-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "echo.php") << "<?php header('X-Got: ' . $_SERVER['QZ_VALUE']); echo strrev($_SERVER['QZ_VALUE']); "
                                        "error_log('warned');";
  // A free port: bind to 0 and read it back.
  int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  uint16_t port = ntohs(address.sin_port);
  ::close(probe);

  pid_t pid = 0;
  {
    VFastCGILauncher launcher(interpreter, "127.0.0.1", port, 500);
    ASSERT_TRUE(launcher.SetupAndLaunch({{"PHP_FCGI_CHILDREN", "1"}}, {"-b", "127.0.0.1:" + std::to_string(port)}));
    pid = launcher.GetPid();
    auto client = nexa::VRefPtr<VFastCGI>::Adopt(new VFastCGI());
    client->SetAddress("127.0.0.1");
    client->SetPort(port);
    nexa::StErrorContextInstaller errors(false, true);
    for (const char* value : {"héllo", "second on the same connection"}) {
      std::string out, err;
      nexa::VError result = 1;
      for (int attempt = 0; attempt < 100 && result != 0; ++attempt) {
        client->BeginRequest(NextRequestId(), 1);
        client->AddParam("SCRIPT_FILENAME", (folder / "echo.php").string());
        client->AddParam("QZ_VALUE", value);
        result = client->SendRequest(&out, &err, nullptr, nullptr);
        if (result != 0) usleep(50000);  // the interpreter may not listen yet
      }
      ASSERT_EQ(result, 0);
      EXPECT_NE(out.find("X-Got: " + std::string(value)), std::string::npos) << out;
      EXPECT_NE(err.find("warned"), std::string::npos) << err;
    }
    launcher.Shutdown();
  }
  EXPECT_NE(::kill(pid, 0), 0) << "the interpreter outlived its launcher";
  fs::remove_all(folder);
}

}  // namespace
