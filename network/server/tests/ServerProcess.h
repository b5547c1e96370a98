#pragma once
// qzserver run as a separate process on a fresh copy of the Shop sample, and the raw socket
// helpers that talk to it the way a broken or hostile client would.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "network/protocol/VQzRequest.h"
#include "network/transport/QzClientGreeting.h"

// The sockets a process has open.
inline long ProcessOpenSockets(pid_t pid) {
  long n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (std::filesystem::read_symlink(it->path(), ec).string().rfind("socket:", 0) == 0) ++n;
  return n;
}

class ServerProcess {
 public:
  // Builds the sample into a folder of its own (fresh: emptied first) and starts qzserver on a
  // free port.
  bool Start(const std::string& name, const std::vector<std::string>& options, bool fresh = true) {
    namespace fs = std::filesystem;
    // Shards of the test executable run at once: each process has folders of its own.
    fFolder = fs::absolute(fs::path("server-runs") / (name + "-" + std::to_string(::getpid())));
    std::error_code ec;
    if (fresh) fs::remove_all(fFolder, ec);
    fs::create_directories(fFolder);
    std::string structure = (fFolder / "Shop.QZB").string();
    const std::string source = fSource.empty() ? std::string(QZ_SOURCE_DIR "/examples/clientserver") : fSource.string();
    std::string build = std::string(QZ_BINARY_DIR "/bin/qzbuild '") + source + "' '" + structure + "' >/dev/null 2>&1";
    if (!fs::exists(structure) && std::system(build.c_str()) != 0) return false;
    int out[2];
    if (::pipe(out) != 0) return false;
    fPid = ::fork();
    if (fPid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      int errors = ::open((fFolder / "server.err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      ::dup2(errors, 2);
      for (const std::string& assignment : fEnvironment) ::putenv(const_cast<char*>(assignment.c_str()));
      std::vector<std::string> args = {QZ_BINARY_DIR "/bin/qzserver", structure, "--port", "0"};
      args.insert(args.end(), options.begin(), options.end());
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    fOutput = ::fdopen(out[0], "r");
    char line[512];
    while (std::fgets(line, sizeof line, fOutput)) {
      std::string text = line;
      fLog += text;
      unsigned port = 0;
      char fingerprint[65] = {};
      if (std::sscanf(line, "qzserver: listening on port %u", &port) == 1) fPort = int(port);
      if (std::sscanf(line, "qzserver: certificate sha256 %64s", fingerprint) == 1) fFingerprint = fingerprint;
      if (fPort && (fFingerprint.size() == 64 || text.find("with TLS") == std::string::npos)) return true;
    }
    return false;
  }

  // After a restart of the program: its next "listening" line; false when its output ended first.
  bool WaitListening() {
    char line[512];
    while (fOutput && std::fgets(line, sizeof line, fOutput)) {
      fLog += line;
      unsigned port = 0;
      if (std::sscanf(line, "qzserver: listening on port %u", &port) == 1) {
        fPort = int(port);
        return true;
      }
    }
    return false;
  }

  // SIGTERM, then the rest of its output; its exit status. A program that has not ended a minute
  // after the signal is killed (status 128 + 9), so that a server that ignores the quit fails its
  // test instead of hanging the suite.
  int Stop(int seconds = 60) {
    if (fPid <= 0) return -1;
    ::kill(fPid, SIGTERM);
    if (!ReadOutputUntilEnd(seconds)) {
      fLog += "(the server did not end " + std::to_string(seconds) + " s after SIGTERM: killed)\n";
      ::kill(fPid, SIGKILL);
    }
    int status = 0;
    ::waitpid(fPid, &status, 0);
    fPid = 0;
    if (fOutput) std::fclose(fOutput);
    fOutput = nullptr;
    std::ifstream errors(fFolder / "server.err");
    std::string line2;
    while (std::getline(errors, line2)) fLog += "stderr: " + line2 + "\n";
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // Waits until the program ended by itself (its output ends with it), without a signal; its exit
  // status as Stop gives it.
  int WaitExited() {
    if (fPid <= 0) return -1;
    char line[512];
    while (fOutput && std::fgets(line, sizeof line, fOutput)) fLog += line;
    return Stop();
  }
  // Reads the program's output until it ends, at most `seconds`; false when it was still open.
  // The stream's own buffer is read first: the pipe is only waited on once that is empty.
  bool ReadOutputUntilEnd(int seconds) {
    if (!fOutput) return true;
    const int fd = ::fileno(fOutput);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const time_t deadline = ::time(nullptr) + seconds;
    char line[512];
    for (;;) {
      errno = 0;
      if (std::fgets(line, sizeof line, fOutput)) {
        fLog += line;
        continue;
      }
      if (std::feof(fOutput)) return true;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return true;
      std::clearerr(fOutput);
      const time_t now = ::time(nullptr);
      if (now >= deadline) return false;
      pollfd entry{fd, POLLIN, 0};
      ::poll(&entry, 1, int(deadline - now) * 1000);
    }
  }
  ~ServerProcess() {
    Stop();
    std::error_code ec;
    if (!fKeepFolder && !fFolder.empty()) std::filesystem::remove_all(fFolder, ec);
  }
  // The folder stays for a later start on the same data (fresh = false).
  void KeepFolder() { fKeepFolder = true; }

  // The source folder built in place of the Shop sample.
  void SetSource(const std::filesystem::path& source) { fSource = source; }
  // "NAME=value" set for the server's process.
  void AddEnvironment(const std::string& assignment) { fEnvironment.push_back(assignment); }
  int GetPort() const { return fPort; }
  // Where the structure lies: the served database's folder (kind 3).
  const std::filesystem::path& GetFolder() const { return fFolder; }
  pid_t GetPid() const { return fPid; }
  const std::string& GetFingerprint() const { return fFingerprint; }
  const std::string& GetLog() const { return fLog; }
  std::string GetAddress(bool tls) const { return (tls ? "^127.0.0.1:" : "127.0.0.1:") + std::to_string(fPort); }

 private:
  std::filesystem::path fFolder;
  std::filesystem::path fSource;
  pid_t fPid = 0;
  FILE* fOutput = nullptr;
  int fPort = 0;
  std::string fFingerprint;
  std::string fLog;
  std::vector<std::string> fEnvironment;
  bool fKeepFolder = false;
};

// A plain connection that says what the test tells it to.
class RawClient {
 public:
  explicit RawClient(int port) {
    fFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    fConnected = ::connect(fFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fFd); }
  bool IsConnected() const { return fConnected; }

  void Send(const std::string& bytes) { ::send(fFd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Greet(const nexa::VUUID& identity) { Send(MakeClientGreeting(identity)); }
  void SendRequest(nexa::sWORD id, const std::string& body = std::string()) {
    char header[6];
    WriteFrameHeader(header, id, nexa::uLONG(body.size()), false);
    Send(std::string(header, 6) + body);
  }
  // Exactly n bytes within the time-out, else what came.
  std::string Read(size_t n, int timeoutMs = 60000) {
    std::string out;
    char buffer[4096];
    while (out.size() < n) {
      pollfd p{fFd, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) break;
      ssize_t got = ::recv(fFd, buffer, std::min(sizeof buffer, n - out.size()), 0);
      if (got <= 0) break;
      out.append(buffer, size_t(got));
    }
    return out;
  }
  // A reply: its status and body; false when the connection ended first.
  bool ReadReply(nexa::sWORD& status, std::string& body) {
    std::string header = Read(6);
    if (header.size() != 6) return false;
    nexa::uLONG length = 0;
    ReadFrameHeader(header.data(), status, length, false);
    body = Read(length);
    return body.size() == length;
  }
  // The server closed the connection within the time-out, with nothing more to read.
  bool WaitClosed(int timeoutMs = 60000) {
    pollfd p{fFd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char c;
    return ::recv(fFd, &c, 1, 0) == 0;
  }

 private:
  int fFd = -1;
  bool fConnected = false;
};
