#pragma once
// The client side of FastCGI: one connection to one server, one request at a time in the
// responder role, answered whole before the call returns. The connection is kept between
// requests; a failed write reconnects once.
#include <cstdint>
#include <map>
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

constexpr nexa::OsType kFastCGIComponent = nexa::MakeOsType('F', 'C', 'G', 'I');
enum : nexa::sLONG {
  kFastCGIErrVersion = 2,
  kFastCGIErrType = 3,
  kFastCGIErrEmpty = 4,
  kFastCGIErrTooLong = 5,
  kFastCGIErrIO = 6,
  kFastCGIErrNoConnection = 100,
  kFastCGIErrTimeout = 101,
  kFastCGIErrNoInterpreter = 200,
  kFastCGIErrRequest = 500,
};
constexpr size_t kMaxFastCGIRequest = 65535;

class VFastCGI : public nexa::VRefCountable {
 public:
  VFastCGI();
  ~VFastCGI() override;

  void SetAddress(const std::string& address) { fAddress = address; }
  const std::string& GetAddress() const { return fAddress; }
  void SetPort(uint16_t port);
  uint16_t GetPort() const { return fPort; }
  void SetConnectTimeout(nexa::sLONG milliseconds) { fConnectTimeout = milliseconds > 0 ? milliseconds : 30000; }
  void SetReadTimeout(nexa::sLONG milliseconds) { fReadTimeout = milliseconds > 0 ? milliseconds : 30000; }
  // While it waits for an answer, the other fibers of its thread run. Off for a client used
  // under a lock that fibers of one thread would share.
  void SetLetsFibersRun(bool on) { fLetsFibersRun = on; }
  void SetDefaultParam(const std::string& name, const std::string& value);
  void RemoveDefaultParam(const std::string& name) { fDefaultParams.erase(name); }

  void BeginRequest(uint16_t requestId, uint16_t role);
  void AddParam(const std::string& name, const std::string& value);
  void SetStdin(const std::string& bytes) { fStdin = bytes; }
  void SetData(const std::string& bytes) { fData = bytes; }

  // Sends the request and waits for its whole answer; stdout, stderr and the statuses go to the
  // caller's variables whatever the outcome (each may be null). 0 or the error, pushed.
  nexa::VError SendRequest(std::string* out, std::string* err, nexa::sLONG* applicationStatus,
                           nexa::sLONG* protocolStatus);

  nexa::VError Connect();
  nexa::VError Reconnect();
  void Close();
  void Reset(bool keepResults);

  // The request's bytes as they go out: begin request, the parameters (defaults replaced by the
  // request's own) and the streams.
  std::string BuildRequest() const;
  // Reads the records of an answer into stdout and stderr.
  static nexa::VError ParseAnswer(const std::string& received, std::string& out, std::string& err);

 private:
  nexa::VError Receive();
  nexa::VError Fail(nexa::sLONG code);

  std::string fAddress;
  uint16_t fPort = 0;
  nexa::sLONG fConnectTimeout = 30000;
  nexa::sLONG fReadTimeout = 30000;
  std::map<std::string, std::string> fDefaultParams;
  uint16_t fRole = 0;
  uint16_t fRequestId = 0;
  std::map<std::string, std::string> fParams;
  std::string fStdin;
  std::string fData;
  std::string fStdout;
  std::string fStderr;
  std::string fReceived;
  nexa::sLONG fApplicationStatus = 0;
  nexa::sLONG fProtocolStatus = 0;
  int fSocket = -1;
  bool fLetsFibersRun = false;
};

// The next request id for the whole program: 1 to 65535, then 1 again (0 is never given).
uint16_t NextRequestId();
// Pushes a FastCGI error on the current task's error stack.
nexa::VError PushFastCGIError(nexa::sLONG code);
