#pragma once
// The SQL server's protocol, spoken over TCP (with TLS when the server asks for it): every
// message is a 4-byte big-endian length followed by that many bytes of UTF-8 JSON.
//
// A login proves the password without sending it (SCRAM-SHA-256, platform/fundus/VPasswordVerifier.h):
//   {"request":"login","user":U,"client_nonce":C}       -> {"ok":true,"mechanism":"scram-sha-256",
//                                                            "nonce":C+S,"salt":base64,"iterations":n}
//   {"request":"login","user":U,"nonce":C+S,"proof":base64}
//                                                        -> {"ok":true,"server_signature":base64}
// where the proof and the signature are those of the text U ":" C+S (S the server's random part,
// good for one proof), or {"ok":false,"error":{...}}. While the application's own authentication
// method decides, the first answer is {"ok":true,"mechanism":"password"}, over TLS only, and then
//   {"request":"login","user":...,"password":...}       -> {"ok":true} or {"ok":false,"error":{...}}
// which a server over TLS also takes for any login (a password sent in the clear would replay).
//   {"request":"login","ticket":...}                     -> the same, with a ticket of a login over HTTP
//   {"request":"execute","sql":...,"parameters":{...}}   -> {"ok":true,"results":[{"columns":[...],
//                                                            "rows":[[...]...],"changes":n}...]}
//                                                            (a REPLICATE's result adds "latest":stamp)
//   {"request":"close"}                                  -> {"ok":true}, then the server closes
//
// References in the SQL (":name", ":$name"...) take their values from "parameters" by the name
// as written after the colon; they are bound, never pasted into the text. Values are JSON
// numbers, strings, booleans and null; bytes travel as {"base64": "..."}. An error is
// {"component": "SQLS", "code": n, "message": "..."}.
#include <openssl/ssl.h>

#include <functional>
#include <string>

#include "platform/fundus/Kernel.h"

namespace nexa {

// Messages larger than this are refused: a peer cannot make the other side allocate without
// bound.
constexpr size_t kSQLWireMaxMessage = 64 * 1024 * 1024;

// Whether this thread runs what other threads may be waiting for: the main task (the messages
// sent to it) or the language processes of a scheduler. Waiting here for a peer that waits for
// them would never end.
bool RunsWorkOthersWaitFor();
// Until `ready` answers true, or the time-out passes (milliseconds; 0 or less: none), runs that
// work meanwhile. False when the time ran out.
bool WaitRunningThreadWork(const std::function<bool()>& ready, sLONG timeoutMs);

// One end of a connection: a socket, with TLS when it has an SSL object. Owns both.
class VSQLWireStream {
 public:
  VSQLWireStream(int socket, SSL* ssl) : fSocket(socket), fSSL(ssl) {}
  ~VSQLWireStream();
  VSQLWireStream(const VSQLWireStream&) = delete;
  VSQLWireStream& operator=(const VSQLWireStream&) = delete;

  // The TLS handshake as the server (or the client) when the stream has TLS; true without.
  bool Handshake(bool server);
  bool ReadMessage(std::string& out);
  // A client's reads wait letting this thread's other work run (RunsWorkOthersWaitFor): its
  // server may be this application, waiting for it. Within the time-out (milliseconds; 0 none).
  // With TLS, the SSL object must not retry reads itself (SSL_MODE_AUTO_RETRY off): a read
  // that blocked past records without data would keep the thread from that work.
  void SetWaitsRunningThreadWork(bool on, sLONG timeoutMs);
  bool WriteMessage(const std::string& message);
  // Ends the connection from another thread: the reads and writes fail.
  void Shutdown();
  // Ends the connection's reads from another thread; an answer being written still goes out,
  // within a bounded wait for a peer that no longer reads.
  void ShutdownReading();

 private:
  bool ReadExactly(void* buffer, size_t count);
  // afterPartialRecord: a TLS read took bytes but gave none, and must not block on the socket.
  bool WaitReadable(bool afterPartialRecord);
  bool WriteAll(const void* buffer, size_t count);

  int fSocket;
  SSL* fSSL;
  bool fRunsThreadWork = false;
  sLONG fWaitLimitMs = 0;
};

}  // namespace nexa
