#include "platform/components/sqls/VSQLListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/components/sqls/ISQLApplication.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/SQLWire.h"
#include "platform/components/sqls/SQLWireJSON.h"
#include "platform/components/sqls/VSQLResult.h"
#include "platform/components/sqls/VSQLServer.h"
#include "platform/components/sqls/VSQLStatement.h"
#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VGuessThrottle.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VThreadTask.h"
#include "platform/fundus/VTLSCiphers.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"

namespace nexa {

using json = nlohmann::json;

struct VSQLListener::Connection {
  std::unique_ptr<VSQLWireStream> stream;
  std::thread thread;
  std::atomic<bool> done{false};
  bool loggedIn = false;
  sLONG failures = 0;
  VRefPtr<CDBQzContext> context;
  VRefPtr<CDBQzBaseContext> baseContext;
  sLONG8 session = -1;
  VString address;  // the client's
  // A SCRAM login between its two steps: the nonce its proof must cover, good for one proof.
  std::string pendingNonce, pendingUser;
  std::optional<VPasswordVerifier> pendingVerifier;
  sLONG pendingUserID = 0;
};

namespace {

constexpr sLONG kMaxLoginFailures = 3;
// The application's authentication method answered no ('brdg' 1109): the client is told so.
constexpr VError kApplicationRefusedLogin = MakeVError(MakeOsType('b', 'r', 'd', 'g'), 1109);
constexpr sLONG kMaxImmediateChain = 32;
constexpr int kAcceptRetryMs = 100;

json ErrorJSON(VError err, const VString& message) {
  const OsType component = OsType(uint64_t(err) >> 32);
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) name += char((component >> shift) & 0xFF);
  return {{"ok", false}, {"error", {{"component", name}, {"code", ErrorCode(err)}, {"message", message.ToUTF8()}}}};
}

// A JSON value as the value of a reference; null when it has no form.
VValue* ValueOfJSON(const json& value) {
  if (value.is_null()) return new VEmpty;
  if (value.is_boolean()) return new VBoolean(value.get<bool>());
  if (value.is_number_integer()) return new VLong8(value.get<sLONG8>());
  if (value.is_number()) return new VReal(value.get<double>());
  if (value.is_string()) return new VString(std::string_view(value.get_ref<const std::string&>()));
  if (value.is_object() && value.contains("base64") && value["base64"].is_string()) {
    std::vector<char> bytes;
    if (!VString(std::string_view(value["base64"].get_ref<const std::string&>())).DecodeBase64(bytes)) return nullptr;
    return new VBlobWithPtr(bytes.data(), VSize(bytes.size()));
  }
  return nullptr;
}

json CellJSON(const VSQLResult& result, sLONG8 row, sLONG column) {
  switch (result.GetType(row, column)) {
    case kSQLInteger: return result.GetInteger(row, column);
    case kSQLReal: return result.GetReal(row, column);
    case kSQLText: return result.GetText(row, column).ToUTF8();
    case kSQLBytes: {
      const std::vector<uBYTE>& bytes = result.GetBytes(row, column);
      VString text;
      text.EncodeBase64(bytes.data(), VSize(bytes.size()));
      return {{"base64", text.ToUTF8()}};
    }
    default: return nullptr;
  }
}

json ResultJSON(const VSQLResult& result) {
  json columns = json::array(), rows = json::array();
  for (sLONG c = 0; c < result.GetColumnCount(); ++c) columns.push_back(result.GetColumnName(c).ToUTF8());
  for (sLONG8 r = 0; r < result.GetRowCount(); ++r) {
    json row = json::array();
    for (sLONG c = 0; c < result.GetColumnCount(); ++c) row.push_back(CellJSON(result, r, c));
    rows.push_back(std::move(row));
  }
  json answer = {{"columns", std::move(columns)}, {"rows", std::move(rows)}, {"changes", result.GetChangeCount()}};
  if (result.GetLatestStamp() >= 0) answer["latest"] = result.GetLatestStamp();
  return answer;
}

std::string TLSErrorText() {
  char text[256] = "";
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return text;
}

}  // namespace

std::string ReplicationAnswerJSON(const VSQLResult& result) {
  json changes = json::array();
  for (sLONG8 r = 0; r < result.GetRowCount(); ++r) {
    json change = json::object();
    for (sLONG c = 0; c < result.GetColumnCount(); ++c)
      change[result.GetColumnName(c).ToUTF8()] = CellJSON(result, r, c);
    changes.push_back(std::move(change));
  }
  return json{{"latest", result.GetLatestStamp()}, {"count", result.GetRowCount()}, {"changes", std::move(changes)}}
      .dump();
}

VSQLListener::VSQLListener(VSQLServer* server, CDBQzBase* base, Authenticator authenticate)
    : fServer(server), fBase(base) {
  if (authenticate)
    fCheckLogin = [authenticate = std::move(authenticate)](const VString& user, const VString& password, const VString&,
                                                           CDBQzBaseContext*, sLONG& outUser) {
      return authenticate(user, password, outUser) ? VE_OK : MakeSQLSError(kSQLSErr_Authentication);
    };
}

VSQLListener::VSQLListener(VSQLServer* server, CDBQzBase* base, LoginChecker check)
    : fServer(server), fBase(base), fCheckLogin(std::move(check)) {}

VSQLListener::~VSQLListener() { Stop(); }

VError VSQLListener::Start(const Settings& settings, VString& outMessage) {
  if (IsRunning()) return MakeSQLSError(kSQLSErr_ServerRunning);
  auto fail = [&](const std::string& why) {
    outMessage = VString(why.c_str());
    return MakeSQLSError(kSQLSErr_Network);
  };
  if (!fServer || !fBase) return fail("there is no database to publish");
  fMaxAnswer = settings.maxAnswer > 0 ? std::min(settings.maxAnswer, kSQLWireMaxMessage) : kSQLWireMaxMessage;
  if (settings.tls) {
    fTLS = SSL_CTX_new(TLS_server_method());
    if (!fTLS || !SSL_CTX_set_min_proto_version(fTLS, TLS1_2_VERSION) ||
        SSL_CTX_set_cipher_list(fTLS, GetServerTLS12Ciphers().c_str()) != 1 ||
        SSL_CTX_use_certificate_chain_file(fTLS, settings.certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(fTLS, settings.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(fTLS) != 1) {
      const std::string why = "the certificate or its key cannot be used: " + TLSErrorText();
      SSL_CTX_free(fTLS);
      fTLS = nullptr;
      return fail(why);
    }
  }
  sockaddr_storage address{};
  socklen_t length = 0;
  const std::string host = settings.address.empty() ? "::" : settings.address;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(uint16_t(settings.port));
    length = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(uint16_t(settings.port));
    length = sizeof(sockaddr_in6);
  } else {
    return fail("\"" + host + "\" is not an address");
  }
  const int s = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1, no = 0;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (address.ss_family == AF_INET6) ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(s, 16) != 0) {
    const std::string why = std::strerror(errno);
    if (s >= 0) ::close(s);
    SSL_CTX_free(fTLS);
    fTLS = nullptr;
    return fail("cannot listen on " + host + " port " + std::to_string(settings.port) + ": " + why);
  }
  sockaddr_storage bound{};
  socklen_t boundLength = sizeof bound;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  fPort = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                           : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
  fSocket = s;
  fAcceptor = std::thread([this] { AcceptLoop(); });
  return VE_OK;
}

void VSQLListener::Stop() {
  const int s = fSocket.exchange(-1);
  if (s >= 0) {
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
  }
  if (fAcceptor.joinable()) fAcceptor.join();
  std::vector<std::shared_ptr<Connection>> connections;
  {
    std::lock_guard<std::mutex> lock(fMutex);
    connections.swap(fConnections);
  }
  // A request being answered (a method that stopped the server, say) still sends its answer;
  // each connection's next read then ends it.
  for (const auto& connection : connections) connection->stream->ShutdownReading();
  for (const auto& connection : connections) {
    // Its thread may be waiting for a language process of this thread (the method a statement
    // calls) or for the main task (the check of a user): they run until it ends.
    if (RunsWorkOthersWaitFor()) WaitRunningThreadWork([&] { return connection->done.load(); }, 0);
    if (connection->thread.joinable()) connection->thread.join();
  }
  SSL_CTX_free(fTLS);
  fTLS = nullptr;
}

void VSQLListener::JoinEndedConnections() {
  // Their threads do not pile up, and their sockets close with them.
  std::erase_if(fConnections, [](const std::shared_ptr<Connection>& connection) {
    if (!connection->done) return false;
    connection->thread.join();
    return true;
  });
}

void VSQLListener::AcceptLoop() {
  DescribeCurrentThread(MakeOsType('S', 'Q', 'L', 'L'), "SQL listener");
  while (true) {
    const int listening = fSocket;
    if (listening < 0) break;
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    const int client = ::accept4(listening, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      // Out of descriptors or memory for a while (clients holding connections open): the
      // server goes on once they are back, rather than stop listening for good. The ended
      // connections give theirs back first.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        {
          std::lock_guard<std::mutex> lock(fMutex);
          JoinEndedConnections();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kAcceptRetryMs));
        continue;
      }
      break;
    }
    SSL* ssl = nullptr;
    if (fTLS) {
      ssl = SSL_new(fTLS);
      SSL_set_fd(ssl, client);
    }
    auto connection = std::make_shared<Connection>();
    connection->stream = std::make_unique<VSQLWireStream>(client, ssl);
    char text[INET6_ADDRSTRLEN] = "";
    if (peer.ss_family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr, text, sizeof text);
    connection->address = VString(text);
    std::lock_guard<std::mutex> lock(fMutex);
    JoinEndedConnections();
    connection->thread = std::thread([this, connection] { Serve(connection); });
    fConnections.push_back(connection);
  }
}

void VSQLListener::Serve(const std::shared_ptr<Connection>& connection) {
  DescribeCurrentThread(MakeOsType('S', 'Q', 'L', 'N'), "SQL connection");
  // The TLS handshake runs on the connection's own thread, so that a slow peer holds up no other.
  bool ok = connection->stream->Handshake(true);
  std::string request;
  while (ok && connection->stream->ReadMessage(request)) {
    std::string answer = Answer(*connection, request);
    if (answer.empty()) break;
    // Too long to send: closing the connection would say nothing and cancel its transaction.
    if (answer.size() > fMaxAnswer)
      answer = ErrorJSON(MakeSQLSError(kSQLSErr_Execution),
                         VString(("the statements ran, but their answer of " + std::to_string(answer.size()) +
                                  " bytes is longer than the " + std::to_string(fMaxAnswer) + " a message may take")
                                     .c_str()))
                   .dump();
    if (!connection->stream->WriteMessage(answer)) break;
  }
  if (connection->session > 0) fServer->CloseSession(connection->session);
  connection->session = -1;
  if (ISQL_ApplicationIntf* application = fServer->GetApplication(); application && connection->baseContext)
    application->EndCooperativeTask(connection->baseContext.Get());
  connection->baseContext = nullptr;  // an open transaction is cancelled with its connection
  connection->context = nullptr;
  connection->stream->Shutdown();
  connection->done = true;
}

std::string VSQLListener::Answer(Connection& connection, const std::string& text) {
  const json request = json::parse(text, nullptr, false);
  if (!request.is_object() || !request.contains("request") || !request["request"].is_string())
    return ErrorJSON(MakeSQLSError(kSQLSErr_Protocol), VString("the request is not one of the SQL server's")).dump();
  const std::string& kind = request["request"].get_ref<const std::string&>();
  if (kind == "close") return std::string();
  if (kind == "login") {
    std::string userText, passwordText, ticketText, clientNonce, nonce, proof;
    if (!WireText(request, "user", userText) || !WireText(request, "password", passwordText) ||
        !WireText(request, "ticket", ticketText) || !WireText(request, "client_nonce", clientNonce) ||
        !WireText(request, "nonce", nonce) || !WireText(request, "proof", proof))
      return ErrorJSON(MakeSQLSError(kSQLSErr_Protocol),
                       VString("the user name, the password, the ticket, the nonces and the proof are texts"))
          .dump();
    const VString user(std::string_view{userText}), password(std::string_view{passwordText});
    const VString ticket(std::string_view{ticketText});
    sLONG userID = 0;
    VError refusal = MakeSQLSError(kSQLSErr_Authentication);
    bool accepted = false;
    std::string signature;
    const std::string address = connection.address.ToUTF8();
    if (connection.loggedIn) {
    } else if (request.contains("ticket")) {
      // A ticket from a login over HTTP stands for the user name and password, once.
      accepted = fServer->TakeTicket(ticket, connection.context, connection.baseContext, userID);
    } else if (request.contains("client_nonce")) {
      return BeginProof(connection, userText, clientNonce);
    } else if (request.contains("proof")) {
      const std::string refused = CheckProof(connection, userText, nonce, proof, userID, signature);
      if (refused == "throttled") refusal = MakeSQLSError(kSQLSErr_TooManyLogins);
      accepted = refused.empty();
    } else if (!fTLS) {
      // Over plain TCP a password in the message is seen, and replays: it is never checked there.
      refusal = MakeSQLSError(kSQLSErr_Protocol);
    } else if (!VGuessThrottle::Shared().Admit(address, userText)) {
      refusal = MakeSQLSError(kSQLSErr_TooManyLogins);
    } else {
      // The connection's context exists before the check, which may run the application's
      // authentication in the language process that will serve the connection.
      if (!connection.baseContext || !connection.baseContext->GetContext()) {
        connection.context = CDBQzManager::RetainManager()->NewContext();
        connection.baseContext = connection.context->RetainBaseContext(fBase.Get());
      }
      const VError err = Authenticate(connection, user, password, userID);
      accepted = err == VE_OK;
      if (accepted) VGuessThrottle::Shared().Passed(address, userText);
      if (err == kApplicationRefusedLogin) refusal = err;
    }
    if (!accepted) {
      if (++connection.failures >= kMaxLoginFailures) return std::string();
      const char* text = refusal == kApplicationRefusedLogin ? "the application's authentication refused the login"
                         : IsSQLSError(refusal, kSQLSErr_TooManyLogins)
                             ? "refused unchecked: too many refused logins for this user or from this address; try again later"
                         : IsSQLSError(refusal, kSQLSErr_Protocol)
                             ? "this server takes no password in the clear: prove it instead (client_nonce, then proof)"
                             : "the user name or the password is refused";
      return ErrorJSON(refusal, VString(text)).dump();
    }
    const bool made = !connection.baseContext || !connection.baseContext->GetContext();
    if (made) {
      connection.context = CDBQzManager::RetainManager()->NewContext();
      connection.baseContext = connection.context->RetainBaseContext(fBase.Get());
    }
    if (made || !request.contains("ticket")) {
      // Whoever meets the session's locks, and what the application runs for it, knows its user.
      VRefPtr<DBQzBag> description = DBQzBag::New();
      description->SetLong("user_id", userID);
      description->SetString("user_name", user);
      description->SetString("task_name", VString("SQL"));
      connection.context->SetLockOwnerDescription(description.Get());
    }
    VError err = fServer->CreateSession(connection.baseContext.Get(), userID, connection.session);
    if (err != VE_OK) return ErrorJSON(err, VString("the session cannot be opened")).dump();
    connection.loggedIn = true;
    json answer = {{"ok", true}};
    if (!signature.empty()) answer["server_signature"] = Base64Text(signature);
    return answer.dump();
  }
  if (kind == "execute") {
    if (!connection.loggedIn)
      return ErrorJSON(MakeSQLSError(kSQLSErr_Authentication), VString("log in first")).dump();
    std::string sql;
    if (!WireText(request, "sql", sql))
      return ErrorJSON(MakeSQLSError(kSQLSErr_Protocol), VString("the statements are a text")).dump();
    static const json kNoParameters = json::object();
    const auto given = request.find("parameters");
    return Execute(connection, VString(std::string_view{sql}), given != request.end() ? *given : kNoParameters);
  }
  return ErrorJSON(MakeSQLSError(kSQLSErr_Protocol), VString("unknown request")).dump();
}

std::string VSQLListener::BeginProof(Connection& connection, const std::string& user, const std::string& clientNonce) {
  connection.pendingNonce.clear();
  connection.pendingVerifier.reset();
  if (clientNonce.empty() || clientNonce.size() > 256)
    return ErrorJSON(MakeSQLSError(kSQLSErr_Protocol), VString("the client's nonce is 1 to 256 characters")).dump();
  const LoginVerifier found = fFindVerifier ? fFindVerifier(VString(std::string_view{user})) : LoginVerifier();
  if (found.methodDecides) {
    if (!fTLS)
      return ErrorJSON(MakeSQLSError(kSQLSErr_Authentication),
                       VString("the application's authentication method takes the password itself, which this server "
                               "takes over TLS only (enable_ssl)"))
          .dump();
    return json{{"ok", true}, {"mechanism", "password"}}.dump();
  }
  std::string salt;
  sLONG iterations = VPasswordVerifier::kDefaultIterations;
  if (found.verifier) {
    salt = found.verifier->GetSalt();
    iterations = found.verifier->GetIterations();
  } else {
    // A name that cannot log in gets a salt of its own all the same, the same at every ask.
    static const std::string key = RandomBytes(32);
    salt = ScramSignature(key, user).substr(0, VPasswordVerifier::kSaltBytes);
  }
  const std::string random = RandomBytes(18);
  connection.pendingNonce = clientNonce + Base64Text(random);
  connection.pendingUser = user;
  connection.pendingVerifier = found.verifier;
  connection.pendingUserID = found.userID;
  return json{{"ok", true},
              {"mechanism", "scram-sha-256"},
              {"nonce", connection.pendingNonce},
              {"salt", Base64Text(salt)},
              {"iterations", iterations}}
      .dump();
}

std::string VSQLListener::CheckProof(Connection& connection, const std::string& user, const std::string& nonce,
                                     const std::string& proof, sLONG& outUser, std::string& outSignature) {
  // One proof per nonce: a proof seen on the wire is worth nothing on another connection, nor again.
  const bool pending = !connection.pendingNonce.empty() && nonce == connection.pendingNonce &&
                       user == connection.pendingUser;
  const std::optional<VPasswordVerifier> verifier = connection.pendingVerifier;
  const sLONG id = connection.pendingUserID;
  connection.pendingNonce.clear();
  connection.pendingVerifier.reset();
  if (!pending) return "refused";
  const std::string address = connection.address.ToUTF8();
  if (!VGuessThrottle::Shared().Admit(address, user)) return "throttled";
  const std::string message = user + ":" + nonce;
  std::string bytes;
  if (!verifier || !Base64Bytes(proof, bytes) || !verifier->CheckProof(message, bytes)) return "refused";
  VGuessThrottle::Shared().Passed(address, user);
  outUser = id;
  outSignature = verifier->ServerSignature(message);
  return std::string();
}

VError VSQLListener::Authenticate(Connection& connection, const VString& user, const VString& password,
                                  sLONG& outUser) const {
  if (fCheckLogin) return fCheckLogin(user, password, connection.address, connection.baseContext.Get(), outUser);
  ISQL_ApplicationIntf* application = fServer ? fServer->GetApplication() : nullptr;
  return application ? application->CheckUser(user, password, outUser) : MakeSQLSError(kSQLSErr_Authentication);
}

std::string VSQLListener::Execute(Connection& connection, const VString& sql, const json& parameters) {
  if (!parameters.is_object())
    return ErrorJSON(MakeSQLSError(kSQLSErr_Protocol), VString("the parameters must be an object")).dump();
  sLONG count = 0, start = -1, end = -1;
  VString message;
  VError err = fServer->ParseText(connection.session, sql, count, message, start, end);
  if (IsSQLSError(err, kSQLSErr_EmptyText)) return json{{"ok", true}, {"results", json::array()}}.dump();
  if (err != VE_OK) return ErrorJSON(err, message).dump();
  json results = json::array();
  sLONG immediateChain = 0;
  for (sLONG i = 0; i < count; ++i) {
    sLONG kind = 0;
    std::vector<VString> inputs, outputs;
    if ((err = fServer->GetStatement(connection.session, i, kind, inputs, outputs)) != VE_OK) break;
    std::vector<std::unique_ptr<VValue>> values;
    for (const VString& name : inputs) {
      const std::string key = name.ToUTF8();
      VValue* value = parameters.contains(key) ? ValueOfJSON(parameters[key]) : nullptr;
      if (!value) {
        message = VString(("no value for the parameter :" + key).c_str());
        return ErrorJSON(MakeSQLSError(kSQLSErr_BadReference), message).dump();
      }
      values.emplace_back(value);
    }
    if (kind == 0) {
      // A text that runs itself again would hold the connection's thread for ever.
      if (++immediateChain > kMaxImmediateChain) {
        message = VString("EXECUTE IMMEDIATE runs a text that runs EXECUTE IMMEDIATE again, too many times.");
        err = MakeSQLSError(kSQLSErr_Execution);
        break;
      }
      VString text;
      if (auto* single = dynamic_cast<const VValueSingle*>(values.front().get())) single->GetString(text);
      sLONG added = 0;
      err = fServer->ReplaceStatement(connection.session, i, text, added, message, start, end);
      if (err != VE_OK && !IsSQLSError(err, kSQLSErr_EmptyText)) break;
      count += added - 1;
      --i;
      continue;
    }
    immediateChain = 0;
    std::vector<const VValue*> bound;
    for (const auto& value : values) bound.push_back(value.get());
    sLONG8 rows = 0, columns = 0;
    if ((err = fServer->ExecuteStatement(connection.session, i, bound, rows, columns, message)) != VE_OK) break;
    if (kind == kSQLKindStructure)
      if (ISQL_ApplicationIntf* application = fServer->GetApplication()) application->StructureChanged();
    if (VRefPtr<VSQLResult> result = fServer->RetainResult(connection.session)) results.push_back(ResultJSON(*result));
  }
  if (err != VE_OK) return ErrorJSON(err, message).dump();
  return json{{"ok", true}, {"results", std::move(results)}}.dump();
}

}  // namespace nexa
