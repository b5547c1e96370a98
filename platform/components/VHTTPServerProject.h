#pragma once
// A web project of the HTTP engine: what one database serves. It listens on its HTTP port (and
// its HTTPS port when allowed and a certificate and key are found), reads requests on the engine's
// I/O threads, and hands them to the program's handlers on the engine's handler threads, where a
// handler may block while the language answers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/components/IHTTPHandlers.h"

namespace nexa {

class VHTTPVirtualHost;

// When the access log is set aside and a new one begun. Hours and days are local time.
struct VHTTPLogBackup {
  sLONG criterion = 0;         // 0 never, 1 by size, 2 hourly, 3 daily, 4 weekly, 5 monthly
  int64_t size = 1048576;      // criterion 1: bytes
  sLONG every = 1;             // hours, days, weeks or months between backups
  sLONG hour = 0;              // criterion 2: first hour of the day; 3: the hour
  std::map<sLONG, sLONG> days; // 4: weekday (0 Sunday) to hour; 5: day of the month to hour
};

// The first scheduled backup strictly after `after` (criteria 2 to 5); 0 when none is scheduled.
int64_t NextLogBackupTime(const VHTTPLogBackup& backup, int64_t after);

// The settings of a project; read when it starts listening. Defaults are safe for a server
// facing a network: bounded requests, connections and waits.
struct VHTTPServerProjectSettings {
  std::string name;
  std::string listeningAddress;  // empty: every address
  uint16_t port = 80;
  bool allowSSL = false;
  uint16_t sslPort = 443;
  std::string certificateFile, keyFile;  // PEM files; HTTPS needs both
  std::string htmlRoot;
  std::string homePage = "index.html";
  std::string charset = "UTF-8";
  bool keepAlive = true;
  int32_t keepAliveTimeout = 15;        // seconds a connection may wait for its next request
  int32_t keepAliveMaxRequests = 100;   // requests on one connection, then it closes
  int32_t requestTimeout = 30;          // seconds to receive one request once it has begun
  int32_t writeTimeout = 60;            // seconds to send one answer
  bool compression = true;
  int32_t compressionLevel = -1;        // zlib level, -1 its default
  int64_t compressionMinSize = 1024;
  int64_t compressionMaxSize = 52428800;
  int64_t maxRequestSize = 10485760;    // body bytes; larger requests get 413
  int32_t maxHeaderSize = 16384;        // request line and header bytes; larger get 431
  int32_t maxConnections = 1024;        // open connections; more get 503
  // The connections one client address may hold, so that no one takes them all; 0: a quarter of
  // maxConnections. Near the maximum, connections waiting idle for a request are closed first.
  int32_t maxConnectionsPerAddress = 0;
  int32_t ioThreads = 0;                // 0: one per core, from 2 to 8
  int32_t handlerThreads = 32;          // requests in program handlers at the same time
  // How long a stop waits for the requests in program handlers, then again for the answers
  // still being written, before it asks the program to end those handlers and cuts the rest.
  int32_t stopTimeout = 5000;           // milliseconds
  sLONG authenticationKind = 2;
  // Access log: format 0 none, 1 common, 2 combined, 3 and 4 the token list.
  std::string logFolder, logFileName;
  sLONG logFormat = 0;
  std::vector<uint32_t> logTokens;
  VHTTPLogBackup logBackup;
  // Cache of small static files.
  bool useCache = false;
  int64_t cacheMaxSize = 536870912;
  int64_t cacheObjectMaxSize = 524288;
};

class VHTTPServerProject : public VRefCountable {
 public:
  VHTTPServerProject();

  VHTTPServerProjectSettings& GetSettings();
  // Drops the handlers and the virtual host; the settings stay.
  void Reset();
  void Enable(bool enable);
  bool IsEnabled() const;

  VError AddRequestHandler(IHTTPRequestHandler* handler);
  void SetAuthenticationManager(IAuthenticationManager* manager);
  void SetErrorProcessingHandler(IErrorProcessingHandler* handler);

  // 0 when listening; an 'HTTP' error when the address cannot be used.
  VError StartListening();
  void StopListening();
  bool IsListening() const;
  // The ports actually listened on (0 when not), useful when the settings asked for port 0.
  uint16_t GetListeningPort() const;
  uint16_t GetListeningSSLPort() const;
  int64_t GetStartTime() const;  // Unix seconds of the last start; 0 when not listening
  sLONG GetHitCount() const;
  VHTTPVirtualHost* GetVirtualHost() const;

  // Called on an engine thread after listening starts or stops.
  void SetListeningCallbacks(std::function<void()> started, std::function<void()> stopped);
  // Called on the stopping thread, with their number, when requests are still in program
  // handlers once the stop's time is up, and again each further time: the program has them
  // return (it aborts what answers them). From the first call on, requests not yet in a handler
  // get 503. Without it the stop waits for the handlers: one that never returns holds it.
  void SetOverdueHandlersCallback(std::function<void(sLONG count)> overdue);

  // The WWW-Authenticate values for the kind (Basic 1, Digest 2, both 4).
  std::vector<std::string> BuildAuthenticationChallenges(sLONG kind, const std::string& realm) const;
  // Whether a Digest nonce was issued by this project and is still fresh.
  bool IsDigestNonceValid(const std::string& nonce) const;
  // Takes the nonce count of a request whose Digest credentials checked: true only when it is
  // above every count this nonce came with before (a request replayed is refused). A request
  // without a count uses its nonce once.
  bool TakeDigestNonceCount(const std::string& nonce, const std::string& nonceCount);
  void SetServerHeader(const std::string& value);

  // Runs one exchange synchronously as the engine does (tests and the program's own pages).
  void ProcessExchange(class VHTTPResponse* response);

  struct Impl;

 private:
  ~VHTTPServerProject() override;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace nexa
