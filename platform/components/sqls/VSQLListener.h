#pragma once
// The SQL server: listens for outside SQL clients on TCP (TLS when its settings say so) and runs
// their statements on the application's data, one engine context per connection, so that each
// client has its own transactions. A client logs in first; the authenticator the application
// gives decides. The protocol is SQLWire's.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/fundus/VPasswordVerifier.h"
#include "platform/fundus/VString.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace nexa {

class CDBQzBase;
class CDBQzBaseContext;
class VSQLResult;
class VSQLServer;

// A REPLICATE's rows as JSON: {"latest":stamp,"count":n,"changes":[{"column":value,...}...]},
// values as in the protocol's results.
std::string ReplicationAnswerJSON(const VSQLResult& result);

class VSQLListener {
 public:
  struct Settings {
    std::string address = "127.0.0.1";  // an IPv4 or IPv6 address; empty for every address
    sLONG port = 19812;                  // 0: a free port, which GetPort then tells
    bool tls = false;
    std::string certificateFile;  // PEM, for TLS
    std::string keyFile;
    // An answer longer than this is replaced by an error: the statements ran, and the
    // connection and its transaction go on. 0, or more than the protocol's limit: that limit.
    size_t maxAnswer = 0;
  };
  // Whether the user name and password may log in; the user's number into outUser. Without one,
  // the application's interface of the component checks them (none: nobody logs in).
  using Authenticator = std::function<bool(const VString& user, const VString& password, sLONG& outUser)>;
  // The same with what a login may run in: the client's address and the base context the
  // connection's statements will use. 0 accepts; an error refuses: the client is told 'SQLS' 1501,
  // or 'brdg' 1109 when that is the error (the application's authentication method said no).
  using LoginChecker = std::function<VError(const VString& user, const VString& password, const VString& address,
                                            CDBQzBaseContext* context, sLONG& outUser)>;

  // What a SCRAM login by that name proves against: the verifier and the user's number, none
  // for a name that cannot log in; or that the application's authentication method decides (it
  // needs the password, which only a TLS connection takes).
  struct LoginVerifier {
    bool methodDecides = false;
    std::optional<VPasswordVerifier> verifier;
    sLONG userID = 0;
  };
  using VerifierFinder = std::function<LoginVerifier(const VString& user)>;

  VSQLListener(VSQLServer* server, CDBQzBase* base, Authenticator authenticate);
  VSQLListener(VSQLServer* server, CDBQzBase* base, LoginChecker check);
  ~VSQLListener();
  VSQLListener(const VSQLListener&) = delete;
  VSQLListener& operator=(const VSQLListener&) = delete;

  // Without one, SCRAM logins are refused (a made-up salt is answered) and only TLS logins with a
  // password pass.
  void SetVerifierFinder(VerifierFinder find) { fFindVerifier = std::move(find); }

  // Binds and listens; 'SQLS' 1504 when it listens already, 1503 when the address or the TLS
  // files cannot be used (the message says why).
  VError Start(const Settings& settings, VString& outMessage);
  // Closes the listening socket and every connection; their open transactions are cancelled.
  void Stop();
  bool IsRunning() const { return fSocket >= 0; }
  sLONG GetPort() const { return fPort; }

 private:
  struct Connection;
  void AcceptLoop();
  void JoinEndedConnections();  // under fMutex
  void Serve(const std::shared_ptr<Connection>& connection);
  std::string Answer(Connection& connection, const std::string& request);
  // The parameters as they came: a copy or a text of them would walk every level of nesting.
  std::string Execute(Connection& connection, const VString& sql, const nlohmann::json& parameters);
  VError Authenticate(Connection& connection, const VString& user, const VString& password, sLONG& outUser) const;
  // The two steps of a SCRAM login; the answer, or empty with outUser set when the proof passed
  // (outSignature then the server's signature).
  std::string BeginProof(Connection& connection, const std::string& user, const std::string& clientNonce);
  std::string CheckProof(Connection& connection, const std::string& user, const std::string& nonce,
                         const std::string& proof, sLONG& outUser, std::string& outSignature);

  VRefPtr<VSQLServer> fServer;
  VRefPtr<CDBQzBase> fBase;
  LoginChecker fCheckLogin;
  VerifierFinder fFindVerifier;
  std::atomic<int> fSocket{-1};
  sLONG fPort = 0;
  size_t fMaxAnswer = 0;
  SSL_CTX* fTLS = nullptr;
  std::thread fAcceptor;
  std::mutex fMutex;
  std::vector<std::shared_ptr<Connection>> fConnections;
};

}  // namespace nexa
