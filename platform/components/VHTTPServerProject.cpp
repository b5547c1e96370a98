#include "platform/components/VHTTPServerProject.h"

#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <sched.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPVirtualHost.h"
#include "platform/fundus/VTLSCiphers.h"
#include "platform/fundus/VThreadTask.h"
#include "platform/fundus/VWorkerJob.h"

namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;
// A connection's sockets, timers and work run on its I/O context's own executor. Each context
// is run by one thread, so a connection's handlers never run at once without a strand; and typed,
// an operation's work guard is a plain copy, where behind the type-erased executor it was a heap
// copy of a strand with atomic counts each way.
using ConnectionExecutor = net::io_context::executor_type;
using ConnectionSocket = net::basic_stream_socket<tcp, ConnectionExecutor>;
using ConnectionStream = beast::basic_stream<tcp, ConnectionExecutor>;
using ConnectionTimer =
    net::basic_waitable_timer<std::chrono::steady_clock, net::wait_traits<std::chrono::steady_clock>, ConnectionExecutor>;

namespace nexa {

namespace {

constexpr int64_t kNonceLifetime = 600;  // seconds

bool AcceptsGzip(const VHTTPHeader& headers) {
  std::string value;
  if (!headers.GetHeaderValue("Accept-Encoding", value)) return false;
  for (char& c : value) c = char(std::tolower(static_cast<unsigned char>(c)));
  size_t at = value.find("gzip");
  if (at == std::string::npos) return false;
  size_t q = value.find("q=0", at);
  size_t comma = value.find(',', at);
  return !(q != std::string::npos && (comma == std::string::npos || q < comma) && value.find("q=0.", at) != q);
}

bool Gzip(const std::string& in, std::string& out, int level) {
  z_stream z {};
  if (deflateInit2(&z, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.resize(deflateBound(&z, uLong(in.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

// 0 asks for one I/O thread per core, from 2 to 8.
int32_t IOThreadCount(int32_t asked) {
  if (asked > 0) return asked;
  return int32_t(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
}

// The Date header changes once a second: each thread formats it once a second.
const std::string& CurrentHTTPDate() {
  thread_local int64_t second = -1;
  thread_local std::string text;
  int64_t now = int64_t(std::time(nullptr));
  if (now != second) {
    text = FormatHTTPDate(now);
    second = now;
  }
  return text;
}

// An I/O thread woken by the program's thread (an answer to write) waits for its turn instead of
// taking that thread's core at once: on a busy machine the program's thread, which runs every
// web process, would otherwise be set aside once a request.
void YieldOnWakeUp() {
  sched_param param {};
  param.sched_priority = 0;
  ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param);
}

// The time a stop gives the program's handlers: the project's, or QZ_WEB_STOP_WAIT_MS
// (milliseconds, up to an hour) where it is set: the tests of handlers that never end by
// themselves shorten it, so that a suite spends less of its time spinning them.
std::chrono::milliseconds StopTime(int32_t configured) {
  if (const char* text = std::getenv("QZ_WEB_STOP_WAIT_MS"); text && *text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end == '\0' && value <= 3600UL * 1000) return std::chrono::milliseconds(value);
  }
  return std::chrono::milliseconds(std::max(configured, 0));
}

std::string Hex(const unsigned char* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace

// A count that a stop waits to see at zero: the one that brings it there wakes the stop, which
// blocks meanwhile instead of looking again every few milliseconds.
class HTTPStopCount {
 public:
  int32_t load() const { return fValue.load(); }
  operator int32_t() const { return fValue.load(); }
  int32_t fetch_add(int32_t n) { return fValue.fetch_add(n); }
  void operator++() { ++fValue; }
  // A request's end takes the lock only while a stop waits: a stop that counts itself after this
  // look finds the count at zero before it waits (both sequentially consistent).
  void operator--() {
    if (fValue.fetch_sub(1) != 1 || fWaiters.load() == 0) return;
    // Under the lock, so that a stop between its look at the count and its wait still hears it.
    std::lock_guard<std::mutex> guard(fLock);
    fZero.notify_all();
  }
  // True once the count is zero, false when it is not by then.
  bool WaitForZero(std::chrono::steady_clock::duration within) {
    std::unique_lock<std::mutex> guard(fLock);
    Waiting counted(fWaiters);
    return fZero.wait_for(guard, within, [this] { return fValue.load() <= 0; });
  }
  void WaitForZero() {
    std::unique_lock<std::mutex> guard(fLock);
    Waiting counted(fWaiters);
    fZero.wait(guard, [this] { return fValue.load() <= 0; });
  }

 private:
  struct Waiting {
    std::atomic<int32_t>& waiters;
    explicit Waiting(std::atomic<int32_t>& w) : waiters(w) { ++waiters; }
    ~Waiting() { --waiters; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
  };
  std::atomic<int32_t> fValue{0};
  std::atomic<int32_t> fWaiters{0};
  std::mutex fLock;
  std::condition_variable fZero;
};

// A connection as the project's stop sees it.
class LiveConnection {
 public:
  virtual ~LiveConnection() = default;
  // Closes it if it waits for a request; one being answered closes once its answer is written.
  virtual void EndForStop() = 0;
  // Whether it waits for a request (or its TLS handshake) and holds nothing being answered.
  virtual bool IsIdle() const = 0;
  virtual const std::string& GetPeer() const = 0;
};

// One request and its answer, shared by the connection and the handler thread.
struct Exchange {
  VHTTPRequest request;
  std::unique_ptr<VHTTPResponse> response;
  VError error = VE_OK;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  int64_t bytesSent = 0;
};

struct HandlerEntry {
  VRefPtr<IHTTPRequestHandler> handler;
  std::vector<std::regex> patterns;
};

struct VHTTPServerProject::Impl {
  VHTTPServerProject* owner = nullptr;
  VHTTPServerProjectSettings settings;
  mutable std::shared_mutex lock;  // handlers, managers, virtual host
  std::vector<HandlerEntry> handlers;
  VRefPtr<IAuthenticationManager> authManager;
  VRefPtr<IErrorProcessingHandler> errorHandler;
  std::shared_ptr<VHTTPVirtualHost> virtualHost;
  bool enabled = false;
  std::string serverHeader = "Qz";
  // The key of the digest nonces, drawn at the first challenge or nonce to check: the random
  // generator's set-up was a good part of the start of every program, serving or not.
  static constexpr size_t kNonceSecretSize = 32;
  const unsigned char* NonceSecret() {
    std::call_once(nonceSecretDrawn, [this] { RAND_bytes(nonceSecret, sizeof nonceSecret); });
    return nonceSecret;
  }
  std::once_flag nonceSecretDrawn;
  unsigned char nonceSecret[kNonceSecretSize] = {};
  std::mutex nonceLock;
  std::map<std::string, uint64_t> nonceCounts;  // the highest count each live nonce came with

  // Running state.
  std::mutex runLock;
  // One I/O context per I/O thread, the connections dealt out in turn: a connection's work stays on
  // its thread instead of waking the others for each event. The first also holds the acceptors.
  std::vector<std::unique_ptr<net::io_context>> ios;
  std::atomic<uint32_t> nextContext{0};
  // Keeps the I/O threads running while the stop waits for the handlers: with the acceptors
  // closed and every connection waiting for its answer, they would otherwise have no work and
  // leave, and the answers posted to them once the handlers return would never be written.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> ioWork;
  std::unique_ptr<net::thread_pool> handlerPool;
  std::vector<std::thread> ioThreads;
  std::unique_ptr<tcp::acceptor> acceptor, sslAcceptor;
  std::unique_ptr<ssl::context> sslContext;
  std::atomic<bool> listening{false};
  // Held shared from a request's look at `listening` until it is in the handlers' pool, and
  // exclusively by a stop to clear `listening`: no request reaches the pool after it was joined.
  std::shared_mutex dispatchLock;
  std::atomic<uint16_t> port{0}, sslPort{0};
  std::atomic<int64_t> startTime{0};
  std::atomic<sLONG> hits{0};
  HTTPStopCount connections;
  std::mutex liveLock;
  std::unordered_map<LiveConnection*, std::weak_ptr<LiveConnection>> live;  // under liveLock
  std::unordered_map<std::string, int32_t> perAddress;                     // under liveLock
  std::function<void()> startedCallback, stoppedCallback;
  std::function<void(sLONG)> overdueCallback;
  // Requests handed to the handlers' pool and not done yet (a stop waits for them).
  HTTPStopCount handlersInFlight;
  // Set while a stop asks the program to end its overdue handlers.
  std::atomic<bool> abandoning{false};
  std::mutex logLock;
  std::ofstream log;
  int64_t nextLogBackup = 0;  // guarded by logLock

  // --- dispatch ---------------------------------------------------------------------------------

  // The handlers whose patterns match a path are remembered by path, by each thread that asks:
  // most requests repeat a path already seen, the patterns are costly to run, and one memory
  // shared by the I/O threads had them queue on its lock. A change of the handlers gives the
  // project a generation no project had, and a thread's memory of another one is dropped first.
  static uint64_t NewRouteGeneration() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
  }
  std::atomic<uint64_t> routeGeneration{NewRouteGeneration()};
  static constexpr size_t kRouteCacheEntries = 4096;

  // Under `lock`, held alone, as the handlers change.
  void ForgetRoutes() { routeGeneration.store(NewRouteGeneration()); }

  // Under `lock`, shared.
  IHTTPRequestHandler* FindHandler(const std::string& path) const {
    struct Routes {
      uint64_t generation = 0;
      std::unordered_map<std::string, std::vector<uint16_t>> matching;
    };
    thread_local Routes routes;
    const uint64_t generation = routeGeneration.load();
    if (routes.generation != generation) {
      routes.matching.clear();
      routes.generation = generation;
    }
    auto known = routes.matching.find(path);
    if (known == routes.matching.end()) {
      std::vector<uint16_t> matching;
      for (size_t i = 0; i < handlers.size(); ++i) {
        for (const std::regex& re : handlers[i].patterns) {
          if (std::regex_search(path, re)) {
            matching.push_back(uint16_t(i));
            break;
          }
        }
      }
      if (routes.matching.size() >= kRouteCacheEntries) routes.matching.clear();
      known = routes.matching.emplace(path, std::move(matching)).first;
    }
    for (uint16_t i : known->second)
      if (i < handlers.size() && handlers[i].handler->GetEnable()) return handlers[i].handler.Get();
    return nullptr;
  }

  // The handlers and managers in use, taken once per exchange.
  struct Route {
    VRefPtr<IHTTPRequestHandler> handler;
    VRefPtr<IAuthenticationManager> auth;
    VRefPtr<IErrorProcessingHandler> errors;
    std::shared_ptr<VHTTPVirtualHost> host;
  };

  Route TakeRoute(const std::string& path) const {
    Route route;
    std::shared_lock<std::shared_mutex> guard(lock);
    route.handler.Set(FindHandler(path));
    route.auth = authManager;
    route.errors = errorHandler;
    route.host = virtualHost;
    return route;
  }

  // False when the error still needs the error handler (which may block). A request whose
  // credentials were checked already is not checked again (a Digest count is taken once).
  bool Run(Exchange& ex, const Route& route, bool mayBlock, bool validated = false) {
    VHTTPResponse* response = ex.response.get();
    VError err = VE_OK;
    if (route.auth && !validated) err = route.auth->ValidateAuthentication(response);
    if (!err) {
      if (route.handler)
        err = route.handler->HandleRequest(response);
      else if (route.host)
        err = route.host->HandleRequest(response);
      else
        err = MakeHTTPError(404);
    }
    ex.error = err;
    if (!err) return true;
    if (route.errors && !mayBlock) return false;
    Finish(ex, route);
    return true;
  }

  void Finish(Exchange& ex, const Route& route) {
    VHTTPResponse* response = ex.response.get();
    VError err = ex.error;
    if (route.errors) err = route.errors->ProcessHTTPError(err, response);
    if (!err) return;
    sLONG status = ErrorComponent(err) == kCOMPONENT_HTTP && ErrorCode(err) >= 400 && ErrorCode(err) < 600 ? ErrorCode(err) : 500;
    if (ErrorComponent(err) == kCOMPONENT_HTTP && ErrorCode(err) >= 300 && ErrorCode(err) < 400) status = ErrorCode(err);
    if (status >= 400) response->ClearBody();
    if (status == 401 && route.auth) route.auth->AddAuthenticationChallenge(response);
    response->ReplyWithStatusCode(status);
  }

  // Counted from the post to the end of the work, which runs whether it ran out or not (the
  // pool destroyed with it queued).
  struct InFlight {
    HTTPStopCount* count;
    explicit InFlight(HTTPStopCount* c) : count(c) { ++*count; }
    InFlight(InFlight&& other) noexcept : count(std::exchange(other.count, nullptr)) {}
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    InFlight& operator=(InFlight&&) = delete;
    ~InFlight() {
      if (count) --*count;
    }
  };
  // Work that only starts once a stop has given up waiting is refused: run, it could start again
  // what the program was just asked to end, and hold the stop with it. The error handling of an
  // answer already made is no such work (`ending`).
  template <class Work>
  void PostToHandlers(const std::shared_ptr<Exchange>& ex, std::function<void()> done, Work&& work, bool ending = false) {
    net::post(*handlerPool, [this, counted = InFlight(&handlersInFlight), ex, done = std::move(done),
                             work = std::forward<Work>(work), ending]() mutable {
      DescribeCurrentThread(MakeOsType('H', 'T', 'T', 'P'), "HTTP worker");
      StWorkerJob job;
      if (abandoning && !ending) ex->response->ReplyWithStatusCode(503);
      else work();
      done();
    });
  }

  // The end of an exchange whose handler has answered: an error goes to the error handler on a
  // handler thread (it may block), else it is answered here.
  void Conclude(const std::shared_ptr<Exchange>& ex, const Route& route, std::function<void()> done) {
    if (ex->error && route.errors) {
      PostToHandlers(ex, std::move(done), [this, ex, route] { Finish(*ex, route); }, true);
      return;
    }
    if (ex->error) Finish(*ex, route);
    done();
  }

  // A request answered away from the engine's threads: ended on its connection's thread once
  // its handler resumes it, and looked at every quarter of a second until then. It counts among
  // the requests in the handlers, which a stop waits for, until it is ended.
  struct Pending : std::enable_shared_from_this<Pending> {
    Pending(Impl* p, std::shared_ptr<Exchange> e, Route r, const ConnectionExecutor& executor)
        : project(p), ex(std::move(e)), route(std::move(r)), timer(executor), counted(&p->handlersInFlight) {}
    void Watch() {
      timer.expires_after(std::chrono::milliseconds(250));
      timer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->ended) return;
        self->answer->Check();
        if (!self->ended) self->Watch();
      });
    }
    void Resume() {
      if (ended) return;
      ended = true;
      timer.cancel();
      ex->error = answer->End();
      answer.reset();
      project->Conclude(ex, route, std::move(done));
      counted.reset();
    }
    Impl* project;
    std::shared_ptr<Exchange> ex;
    Route route;
    ConnectionTimer timer;
    std::optional<InFlight> counted;
    std::shared_ptr<IHTTPPendingAnswer> answer;
    std::function<void()> done;
    bool ended = false;
  };

  // Has the handler begin the request without blocking this thread, its credentials checked here
  // when that does not block either. False when the handler cannot: nothing was done.
  bool BeginPending(const std::shared_ptr<Exchange>& ex, const Route& route, const ConnectionExecutor& executor,
                    std::function<void()>& done, bool& validated) {
    VHTTPResponse* response = ex->response.get();
    if (route.auth) {
      validated = true;
      if (VError refused = route.auth->ValidateAuthentication(response)) {
        ex->error = refused;
        Conclude(ex, route, std::move(done));
        return true;
      }
    }
    auto pending = std::make_shared<Pending>(this, ex, route, executor);
    // The resume comes from the processes' thread (or its relay), once a request.
    std::function<void()> resume = [pending, executor] { net::post(executor, [pending] { pending->Resume(); }); };
    pending->answer = route.handler->BeginRequest(response, std::move(resume));
    if (!pending->answer) return false;
    pending->done = std::move(done);
    pending->Watch();
    return true;
  }

  void Dispatch(const std::shared_ptr<Exchange>& ex, const ConnectionExecutor& executor, std::function<void()> done) {
    Route route = TakeRoute(ex->request.GetURLPath());
    VHTTPResponse* response = ex->response.get();
    const bool authBlocks = route.auth && route.auth->MayBlock(response);
    const bool handlerBlocks = route.handler && route.handler->MayBlock(response);  // asked once: it looks at the path
    if (handlerBlocks && !authBlocks && !abandoning) {
      bool validated = false;
      if (BeginPending(ex, route, executor, done, validated)) return;
      PostToHandlers(ex, std::move(done), [this, ex, route, validated] { Run(*ex, route, true, validated); });
      return;
    }
    if (handlerBlocks || authBlocks) {
      PostToHandlers(ex, std::move(done), [this, ex, route] { Run(*ex, route, true); });
      return;
    }
    if (Run(*ex, route, false)) {
      done();
      return;
    }
    PostToHandlers(ex, std::move(done), [this, ex, route] { Finish(*ex, route); });
  }

  // --- answer -----------------------------------------------------------------------------------

  // What every way of writing an answer agrees on. The body, left in the response, is made the
  // one sent: compressed, or emptied for a status without one and for HEAD.
  struct AnswerPlan {
    sLONG status = 200;
    unsigned version = 11;
    bool hasBody = true;  // Content-Length is sent
    bool gzipped = false;
    size_t length = 0;
  };

  AnswerPlan PlanAnswer(Exchange& ex) {
    VHTTPResponse& r = *ex.response;
    VHTTPRequest& q = ex.request;
    AnswerPlan plan;
    plan.status = r.GetResponseStatusCode() ? r.GetResponseStatusCode() : 200;
    plan.version = q.GetHTTPVersion() == "HTTP/1.0" || r.GetHTTPVersion() == "HTTP/1.0" ? 10 : 11;
    plan.hasBody = !(plan.status == 204 || plan.status == 304 || (plan.status >= 100 && plan.status < 200));
    std::string& body = r.GetBodyForWriting();
    if (plan.hasBody && settings.compression && r.IsCompressionAllowed() && AcceptsGzip(q.GetHeaders()) &&
        !r.GetHeaders().IsHeaderSet("Content-Encoding")) {
      int64_t min = r.GetCompressionMin() >= 0 ? r.GetCompressionMin() : settings.compressionMinSize;
      int64_t max = r.GetCompressionMax() >= 0 ? r.GetCompressionMax() : settings.compressionMaxSize;
      std::string zipped;
      if (int64_t(body.size()) >= min && int64_t(body.size()) <= max && Gzip(body, zipped, settings.compressionLevel)) {
        body = std::move(zipped);
        plan.gzipped = true;
      }
    }
    if (!plan.hasBody) body.clear();
    plan.length = body.size();
    if (q.GetMethodName() == "HEAD") body.clear();
    ex.bytesSent = int64_t(plan.length);
    return plan;
  }

  // What the engine makes of a field the handler set: Content-Length, Transfer-Encoding and
  // Connection are its own, Date and (once it compresses) Vary it sets in their place, Server it
  // adds when there is none.
  enum class FieldRole : uint8_t { kKept, kFraming, kDate, kServer, kVary };

  // `lower` in lower case, compared without case as strncasecmp does.
  static bool NameIs(std::string_view name, std::string_view lower) {
    if (name.size() != lower.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      const char c = name[i], l = lower[i];
      if (l >= 'a' && l <= 'z' ? (c | 0x20) != l : c != l) return false;
    }
    return true;
  }

  static FieldRole RoleOf(std::string_view name) {
    switch (name.size()) {
      case 4:
        if (NameIs(name, "date")) return FieldRole::kDate;
        return NameIs(name, "vary") ? FieldRole::kVary : FieldRole::kKept;
      case 6: return NameIs(name, "server") ? FieldRole::kServer : FieldRole::kKept;
      case 10: return NameIs(name, "connection") ? FieldRole::kFraming : FieldRole::kKept;
      case 14: return NameIs(name, "content-length") ? FieldRole::kFraming : FieldRole::kKept;
      case 17: return NameIs(name, "transfer-encoding") ? FieldRole::kFraming : FieldRole::kKept;
      default: return FieldRole::kKept;
    }
  }

  // The status line and fields of the answer, written as one text into `head`: the lines are
  // gathered, measured and copied once, where Beast's message allocates, indexes and later
  // gathers each field. The bytes are those Beast writes (values trimmed, Server when the
  // handler set none, Date, compression, Connection as keep-alive asks, Content-Length, in that
  // order). False, with `head` left to be overwritten, for an answer only Beast's message writes
  // as it always did: a name set twice (Beast keeps such fields together), a field too long for
  // it, a status it refuses, more fields than a plain answer has.
  bool WriteHead(const VHTTPResponse& r, const AnswerPlan& plan, bool keepAlive, std::string& head) const {
    if (plan.status < 100 || plan.status > 999) return false;
    const std::vector<VHTTPHeader::Field>& fields = r.GetHeaders().GetFields();
    // Plain pieces, left unset until added: an answer fills a handful of them.
    struct Line {
      const char* name;
      size_t nameSize;
      const char* value;
      size_t valueSize;
    } lines[40];
    size_t count = 0;
    auto add = [&lines, &count](std::string_view name, std::string_view value) {
      lines[count++] = Line{name.data(), name.size(), value.data(), value.size()};
    };
    if (fields.size() + 7 > std::size(lines)) return false;
    bool hasServer = false;
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string& name = fields[i].first;
      if (name.size() + 2 > 0xFFFF || fields[i].second.size() + 2 > 0xFFFF) return false;
      const FieldRole role = RoleOf(name);
      if (role == FieldRole::kFraming) continue;
      for (size_t j = i + 1; j < fields.size(); ++j)
        if (fields[j].first.size() == name.size() && VHTTPHeader::EqualNames(name, fields[j].first)) return false;
      hasServer = hasServer || role == FieldRole::kServer;
      if (role == FieldRole::kDate || (role == FieldRole::kVary && plan.gzipped)) continue;
      std::string_view value = fields[i].second;
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      add(name, value);
    }
    if (!hasServer) add("Server", serverHeader);
    add("Date", CurrentHTTPDate());
    if (plan.gzipped) {
      add("Content-Encoding", "gzip");
      add("Vary", "Accept-Encoding");
    }
    if (plan.version == 11 && !keepAlive) add("Connection", "close");
    if (plan.version == 10 && keepAlive) add("Connection", "keep-alive");
    char digits[24];
    if (plan.hasBody) {
      const char* last = std::to_chars(digits, digits + sizeof digits, plan.length).ptr;
      add("Content-Length", std::string_view(digits, size_t(last - digits)));
    }
    const beast::string_view reason = http::obsolete_reason(http::status(unsigned(plan.status)));
    size_t size = 13 + reason.size() + 2 + 2;
    for (size_t i = 0; i < count; ++i) size += lines[i].nameSize + lines[i].valueSize + 4;
    head.resize(size);
    char* out = head.data();
    auto put = [&out](const char* bytes, size_t n) {
      std::memcpy(out, bytes, n);
      out += n;
    };
    const char line[] = {'H', 'T', 'T', 'P', '/', char('0' + plan.version / 10), '.', char('0' + plan.version % 10), ' ',
                         char('0' + plan.status / 100), char('0' + plan.status / 10 % 10), char('0' + plan.status % 10),
                         ' '};
    put(line, sizeof line);
    put(reason.data(), reason.size());
    put("\r\n", 2);
    for (size_t i = 0; i < count; ++i) {
      put(lines[i].name, lines[i].nameSize);
      put(": ", 2);
      put(lines[i].value, lines[i].valueSize);
      put("\r\n", 2);
    }
    put("\r\n", 2);
    return true;
  }

  // The answer as a Beast message, which takes the response's body.
  http::response<http::string_body> BuildAnswer(Exchange& ex, const AnswerPlan& plan, bool keepAlive) {
    VHTTPResponse& r = *ex.response;
    http::response<http::string_body> answer;
    answer.result(unsigned(plan.status));
    answer.version(plan.version);
    for (const VHTTPHeader::Field& f : r.GetHeaders().GetFields()) {
      if (RoleOf(f.first) == FieldRole::kFraming) continue;
      answer.insert(f.first, f.second);
    }
    if (answer.find(http::field::server) == answer.end()) answer.set(http::field::server, serverHeader);
    answer.set(http::field::date, CurrentHTTPDate());
    if (plan.gzipped) {
      answer.set(http::field::content_encoding, "gzip");
      answer.set(http::field::vary, "Accept-Encoding");
    }
    answer.body() = std::move(r.GetBodyForWriting());
    answer.keep_alive(keepAlive);
    if (plan.hasBody) answer.content_length(plan.length);
    return answer;
  }

  // --- log --------------------------------------------------------------------------------------

  std::string LogPath() const {
    return settings.logFolder + "/" + (settings.logFileName.empty() ? std::string("HTTPServer.log") : settings.logFileName);
  }

  void OpenLog() {
    std::lock_guard<std::mutex> guard(logLock);
    if (log.is_open()) log.close();
    if (settings.logFormat <= 0 || settings.logFolder.empty()) return;
    log.open(LogPath(), std::ios::app);
    nextLogBackup = NextLogBackupTime(settings.logBackup, int64_t(std::time(nullptr)));
  }

  // Sets the log aside as "<name>_<date>_<time>.log" beside it and begins a new one; the caller
  // holds the log lock.
  void BackUpLogIfDue(std::time_t now) {
    const VHTTPLogBackup& b = settings.logBackup;
    bool due = b.criterion == 1 ? int64_t(log.tellp()) >= b.size : nextLogBackup > 0 && int64_t(now) >= nextLogBackup;
    if (!due) return;
    log.close();
    std::filesystem::path current = LogPath();
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "_%Y%m%d_%H%M%S", &tm);
    std::filesystem::path backup = current.parent_path() / (current.stem().string() + stamp + current.extension().string());
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(backup, ec) && n < 100; ++n)
      backup = current.parent_path() / (current.stem().string() + stamp + "_" + std::to_string(n) + current.extension().string());
    std::filesystem::rename(current, backup, ec);  // on failure the log goes on in the same file
    log.open(current, std::ios::app);
    if (b.criterion != 1) nextLogBackup = NextLogBackupTime(b, int64_t(now));
  }

  void WriteLog(const Exchange& ex) {
    if (settings.logFormat <= 0) return;
    std::lock_guard<std::mutex> guard(logLock);
    if (!log.is_open()) return;
    const VHTTPRequest& q = ex.request;
    sLONG status = ex.response->GetResponseStatusCode() ? ex.response->GetResponseStatusCode() : 200;
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char when[64];
    std::strftime(when, sizeof when, "[%d/%b/%Y:%H:%M:%S %z]", &tm);
    std::string user;
    std::string password;
    sLONG kind = 0;
    q.GetAuthenticationInfo(user, password, kind);
    if (user.empty()) user = "-";
    std::string line = q.GetPeerAddress() + " - " + user + " " + when + " \"" + q.GetRequestLine() + "\" " +
                       std::to_string(status) + " " + std::to_string(ex.bytesSent);
    if (settings.logFormat == 2)
      line += " \"" + q.GetHeaders().GetHeaderValue("Referer") + "\" \"" + q.GetHeaders().GetHeaderValue("User-Agent") + "\"";
    if (settings.logFormat >= 3 && !settings.logTokens.empty()) line = TokenLine(ex, status, tm);
    log << line << "\n";
    log.flush();
    BackUpLogIfDue(now);
  }

  std::string TokenLine(const Exchange& ex, sLONG status, const std::tm& tm) {
    const VHTTPRequest& q = ex.request;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ex.start).count();
    std::string line;
    for (uint32_t token : settings.logTokens) {
      char buffer[32];
      std::string v;
      switch (token) {
        case 0: std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm); v = buffer; break;
        case 1: std::strftime(buffer, sizeof buffer, "%H:%M:%S", &tm); v = buffer; break;
        case 3: case 7: case 26: v = q.GetRequestLine(); break;
        case 4: case 17: v = q.GetURLPath(); break;
        case 5: case 18: v = q.GetURLQuery(); break;
        case 6: v = q.GetMethodName(); break;
        case 8: v = std::to_string(ex.bytesSent); break;
        case 9: v = std::to_string(ms); break;
        case 10: case 21: v = q.GetHeaders().GetHeaderValue("User-Agent"); break;
        case 12: case 20: v = q.GetHeaders().GetHeaderValue("Referer"); break;
        case 14: v = std::to_string(status); break;
        case 2: case 15: case 16: v = q.GetPeerAddress(); break;
        case 19: v = q.GetHeaders().GetHeaderValue("Host"); break;
        case 23: v = q.GetLocalAddress(); break;
        case 24: v = std::to_string(q.GetBody().size()); break;
        default: v = "-"; break;
      }
      if (v.empty()) v = "-";
      for (char& c : v)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      if (!line.empty()) line += '\t';
      line += v;
    }
    return line;
  }

  // --- listening --------------------------------------------------------------------------------

  VError Start();
  void Stop();
  void Accept(tcp::acceptor* acceptor, bool secure);

  void Track(const std::shared_ptr<LiveConnection>& connection) {
    std::lock_guard<std::mutex> guard(liveLock);
    live.emplace(connection.get(), connection);
  }
  // Everything a connection does, from its first read, runs on its I/O context's thread, as a
  // stop's EndForStop does.
  template <class C>
  void StartConnection(const std::shared_ptr<C>& connection) {
    Track(connection);
    net::dispatch(beast::get_lowest_layer(connection->Stream()).get_executor(), [connection] { connection->Run(); });
  }
  void Untrack(LiveConnection* connection, const std::string& peer) {
    std::lock_guard<std::mutex> guard(liveLock);
    live.erase(connection);
    if (auto it = perAddress.find(peer); it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
  }
  int32_t ShareOfAddress() const {
    return settings.maxConnectionsPerAddress > 0 ? settings.maxConnectionsPerAddress
                                                 : std::max<int32_t>(1, settings.maxConnections / 4);
  }
  // Takes a place for a connection from the address: false when the server holds its maximum, or
  // the address its share.
  bool Admit(const std::string& peer) {
    std::lock_guard<std::mutex> guard(liveLock);
    int32_t& held = perAddress[peer];
    if (held >= ShareOfAddress() || connections.load() >= settings.maxConnections) {
      if (held == 0) perAddress.erase(peer);
      return false;
    }
    ++held;
    ++connections;
    return true;
  }
  // Near the maximum, room is made by closing connections that wait idle for a request, those of
  // the addresses that hold the most first: whoever opens connections to hold them keeps no one
  // else out.
  void ShedIdleConnections() {
    const int32_t threshold = settings.maxConnections - std::max<int32_t>(1, settings.maxConnections / 8);
    const int32_t excess = connections.load() - threshold;
    if (excess < 0) return;
    std::vector<std::pair<int32_t, std::shared_ptr<LiveConnection>>> idle;
    {
      std::lock_guard<std::mutex> guard(liveLock);
      for (auto& [key, weak] : live)
        if (auto connection = weak.lock(); connection && connection->IsIdle()) {
          const auto held = perAddress.find(connection->GetPeer());
          idle.emplace_back(held == perAddress.end() ? 0 : held->second, std::move(connection));
        }
    }
    const size_t count = std::min(idle.size(), size_t(excess) + 1);
    std::partial_sort(idle.begin(), idle.begin() + ptrdiff_t(count), idle.end(),
                      [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t i = 0; i < count; ++i) idle[i].second->EndForStop();
  }
  // What the engine says of itself goes to standard error, not to the access log, whose lines
  // follow the format log readers parse.
  void Note(const std::string& text) const {
    const std::string who = settings.name.empty() ? std::string("web server") : "web server \"" + settings.name + "\"";
    std::fprintf(stderr, "%s: %s\n", who.c_str(), text.c_str());
  }
  // Has every connection end: now when it waits for a request, else after its answer. True when
  // all ended in time.
  bool EndConnections(std::chrono::steady_clock::duration within) {
    std::vector<std::shared_ptr<LiveConnection>> all;
    {
      std::lock_guard<std::mutex> guard(liveLock);
      for (auto& [key, weak] : live)
        if (auto connection = weak.lock()) all.push_back(std::move(connection));
    }
    for (auto& connection : all) connection->EndForStop();
    all.clear();
    return connections.WaitForZero(within);
  }
};

// --- connections ---------------------------------------------------------------------------------

namespace {

// Whether every reader of the request (the server, and a proxy before it) frames it alike (RFC
// 9112 3.2, 6.1, 6.3): a transfer coding is "chunked" alone, over HTTP/1.1 and without a
// Content-Length, and the request names at most one host, exactly one over HTTP/1.1. A request
// framed otherwise could hide a second one in its body, or pass a body off as the next request.
bool FramedUnambiguously(const http::request_parser<http::string_body>::value_type& header) {
  size_t codings = 0;
  bool chunked = false;
  for (auto [field, end] = header.equal_range(http::field::transfer_encoding); field != end; ++field) {
    for (auto element : http::token_list(field->value())) {
      ++codings;
      chunked = beast::iequals(element, "chunked");
    }
    const beast::string_view value = field->value();
    if (value.find_first_not_of(" \t,") == beast::string_view::npos) ++codings;  // an empty list
  }
  const size_t hosts = header.count(http::field::host);
  if (hosts > 1 || (header.version() >= 11 && hosts == 0)) return false;
  if (codings == 0) return true;
  return codings == 1 && chunked && header.version() >= 11 && header.count(http::field::content_length) == 0;
}

std::string AddressText(const tcp::endpoint& endpoint) {
  auto address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped()) return address.to_v6().to_v4().to_string();
  return address.to_string();
}

// One connection: reads a request, has it answered, writes the answer, and again while
// keep-alive allows. Requests on one connection are answered one at a time, in order.
template <class Derived>
class Connection : public LiveConnection {
 public:
  // The read buffer bounds what a client may send ahead of the request being answered
  // (pipelined requests wait there, answered one at a time and in order).
  Connection(VHTTPServerProject::Impl* project, VRefPtr<VHTTPServerProject> keep, bool secure, std::string peer)
      : fProject(project), fKeep(std::move(keep)), fSecure(secure), fPeer(std::move(peer)),
        fBuffer(size_t(std::max<int32_t>(project->settings.maxHeaderSize, 1024)) + (size_t(1) << 20)) {}

  ~Connection() override {
    fProject->Untrack(this, fPeer);
    --fProject->connections;
  }

  bool IsIdle() const override { return fWaiting.load(std::memory_order_relaxed); }
  const std::string& GetPeer() const override { return fPeer; }

  void EndForStop() override {
    auto self = Self().shared_from_this();
    net::post(beast::get_lowest_layer(Self().Stream()).get_executor(), [self] {
      if (self->fWaiting) beast::get_lowest_layer(self->Stream()).close();
    });
  }

 protected:
  Derived& Self() { return static_cast<Derived&>(*this); }

  void ReadRequest() {
    // A keep-alive answer that was being written as the stop began, or a connection started
    // after it: no next request is taken, so the stop does not wait out the keep-alive time.
    if (!fProject->listening) return Close();
    fWaiting = true;
    fParser.emplace();
    fParser->body_limit(uint64_t(std::max<int64_t>(fProject->settings.maxRequestSize, 0)));
    fParser->header_limit(uint32_t(std::max<int32_t>(fProject->settings.maxHeaderSize, 1024)));
    int32_t wait = fCount == 0 ? fProject->settings.requestTimeout : fProject->settings.keepAliveTimeout;
    beast::get_lowest_layer(Self().Stream()).expires_after(std::chrono::seconds(std::max(wait, 1)));
    http::async_read_header(Self().Stream(), fBuffer, *fParser,
                            [self = Self().shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return OnReadError(ec);
    fWaiting = false;  // a stop lets its body come and refuses it with 503, rather than cutting it
    auto& header = fParser->get();
    if (!FramedUnambiguously(header)) return SendStatusAndClose(400);
    beast::get_lowest_layer(Self().Stream()).expires_after(std::chrono::seconds(std::max(fProject->settings.requestTimeout, 1)));
    if (header[http::field::expect] == "100-continue" && !fParser->is_done()) {
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, header.version());
      http::async_write(Self().Stream(), *interim, [self = Self().shared_from_this(), interim](beast::error_code e, size_t) {
        if (e) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    if (fParser->is_done()) return OnRequest();
    http::async_read(Self().Stream(), fBuffer, *fParser,
                     [self = Self().shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return self->OnReadError(ec);
                       self->OnRequest();
                     });
  }

  void OnReadError(beast::error_code ec) {
    if (ec == http::error::body_limit) return SendStatusAndClose(413);
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow) return SendStatusAndClose(431);
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset || fParser->got_some() == false)
      return Close();
    SendStatusAndClose(400);
  }

  void OnRequest() {
    fWaiting = false;
    std::shared_lock<std::shared_mutex> dispatching(fProject->dispatchLock);
    // Come while the server stops: the program's handlers are no longer there to answer it.
    if (!fProject->listening) {
      dispatching.unlock();
      return SendStatusAndClose(503);
    }
    ++fProject->hits;
    auto request = fParser->release();
    auto ex = std::make_shared<Exchange>();
    VHTTPHeader headers;
    for (const auto& field : request) headers.SetHeaderValue(std::string(field.name_string()), std::string(field.value()), false);
    if (!fEndpointsKnown) {
      // The addresses of a connection do not change: asked once.
      beast::error_code ec;
      auto& socket = beast::get_lowest_layer(Self().Stream()).socket();
      auto remote = socket.remote_endpoint(ec);
      auto local = socket.local_endpoint(ec);
      if (!ec) {
        fRemoteAddress = AddressText(remote);
        fLocalAddress = AddressText(local);
        fLocalPort = local.port();
      }
      fEndpointsKnown = true;
    }
    fKeepAlive = request.keep_alive();
    std::string version = request.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    ex->request.Init(std::string(request.method_string()), std::string(request.target()), version, std::move(headers),
                     std::move(request.body()), fRemoteAddress, fLocalAddress, fLocalPort, fSecure);
    std::shared_ptr<VHTTPVirtualHost> host;
    {
      std::shared_lock<std::shared_mutex> guard(fProject->lock);
      host = fProject->virtualHost;
    }
    ex->response = std::make_unique<VHTTPResponse>(&ex->request, host.get());
    fHost = host;  // keeps it alive while the exchange uses it
    auto self = Self().shared_from_this();
    auto executor = beast::get_lowest_layer(Self().Stream()).get_executor();
    // Answered here on its thread, the answer is written at once; from a handler thread it goes
    // back to it.
    fProject->Dispatch(ex, executor,
                       [self, ex, executor] { net::dispatch(executor, [self, ex] { self->WriteAnswer(ex); }); });
  }

  void WriteAnswer(const std::shared_ptr<Exchange>& ex) {
    ++fCount;
    bool keepAlive = fKeepAlive && fProject->settings.keepAlive && fCount < fProject->settings.keepAliveMaxRequests &&
                     !ex->response->WantsToCloseConnection() && fProject->listening;
    const VHTTPServerProject::Impl::AnswerPlan plan = fProject->PlanAnswer(*ex);
    auto written = [self = Self().shared_from_this(), ex, keepAlive](beast::error_code ec) {
      self->fProject->WriteLog(*ex);
      if (ec || !keepAlive) return self->Close();
      self->ReadRequest();
    };
    auto& stream = beast::get_lowest_layer(Self().Stream());
    const std::chrono::seconds writeTime(std::max(fProject->settings.writeTimeout, 1));
    if (fProject->WriteHead(*ex->response, plan, keepAlive, fHead)) {
      // The head, kept by the connection (one answer is written at a time), and the body the
      // exchange holds go out in one gathered write. Most answers fit in the socket's buffer at
      // once: only what it did not take waits, under the write timeout, for the socket to take it
      // (an operation that arms and cancels a timer, each a system call of the reactor).
      std::array<net::const_buffer, 2> parts{net::buffer(fHead), net::buffer(ex->response->GetBody())};
      size_t sent = Self().WriteNow(parts);
      if (sent == parts[0].size() + parts[1].size()) return written(beast::error_code());
      for (net::const_buffer& part : parts) {
        const size_t taken = std::min(sent, part.size());
        part += taken;
        sent -= taken;
      }
      stream.expires_after(writeTime);
      net::async_write(Self().Stream(), parts,
                       [written = std::move(written)](beast::error_code ec, size_t) mutable { written(ec); });
      return;
    }
    auto answer = std::make_shared<http::response<http::string_body>>(fProject->BuildAnswer(*ex, plan, keepAlive));
    stream.expires_after(writeTime);
    http::async_write(Self().Stream(), *answer,
                      [answer, written = std::move(written)](beast::error_code ec, size_t) mutable { written(ec); });
  }

  void SendStatusAndClose(sLONG status) {
    auto answer = std::make_shared<http::response<http::string_body>>(http::status(unsigned(status)), 11);
    answer->set(http::field::server, fProject->serverHeader);
    answer->set(http::field::content_type, "text/html; charset=UTF-8");
    std::string text = std::to_string(status) + " " + GetHTTPStatusText(status);
    answer->body() = "<html><head><title>" + text + "</title></head><body><h1>" + text + "</h1></body></html>";
    answer->keep_alive(false);
    answer->prepare_payload();
    beast::get_lowest_layer(Self().Stream()).expires_after(std::chrono::seconds(5));
    http::async_write(Self().Stream(), *answer, [self = Self().shared_from_this(), answer](beast::error_code, size_t) {
      // A stop does not wait for a client's leftovers.
      if (!self->fProject->listening) return self->Close();
      self->Drain();
    });
  }

  // After refusing a request whose body was not read: stop sending, read what the client still
  // sends for a moment, then close, so that the answer is not lost to a reset.
  void Drain() {
    fWaiting = true;  // nothing more to answer: a stop may close it at once
    beast::error_code ec;
    beast::get_lowest_layer(Self().Stream()).socket().shutdown(tcp::socket::shutdown_send, ec);
    fDrainBuffer.resize(65536);
    beast::get_lowest_layer(Self().Stream()).expires_after(std::chrono::seconds(2));
    DrainSome();
  }

  void DrainSome() {
    beast::get_lowest_layer(Self().Stream()).async_read_some(
        net::buffer(fDrainBuffer), [self = Self().shared_from_this()](beast::error_code ec, size_t n) {
          self->fDrained += int64_t(n);
          if (ec || self->fDrained > (int64_t(64) << 20)) {
            beast::error_code ignored;
            beast::get_lowest_layer(self->Stream()).socket().close(ignored);
            return;
          }
          self->DrainSome();
        });
  }

  void Close() { Self().DoClose(); }

  VHTTPServerProject::Impl* fProject;
  VRefPtr<VHTTPServerProject> fKeep;
  bool fSecure;
  std::string fPeer;  // the client's address, as counted against its share
  beast::flat_buffer fBuffer;
  std::optional<http::request_parser<http::string_body>> fParser;
  std::string fHead;  // the head of the answer being written, its room kept for the next
  std::shared_ptr<VHTTPVirtualHost> fHost;
  int32_t fCount = 0;
  bool fKeepAlive = true;
  std::vector<char> fDrainBuffer;
  int64_t fDrained = 0;
  bool fEndpointsKnown = false;
  std::string fRemoteAddress, fLocalAddress;
  uint16_t fLocalPort = 0;
  // For a request (or draining one refused): nothing of it is being answered. Set on the
  // connection's thread, read by the acceptor's when it makes room.
  std::atomic<bool> fWaiting{false};
};

class PlainConnection : public Connection<PlainConnection>, public std::enable_shared_from_this<PlainConnection> {
 public:
  PlainConnection(ConnectionSocket&& socket, VHTTPServerProject::Impl* project, VRefPtr<VHTTPServerProject> keep,
                  std::string peer)
      : Connection(project, std::move(keep), false, std::move(peer)), fStream(std::move(socket)) {}
  ConnectionStream& Stream() { return fStream; }
  void Run() {
    // Answers are first written without waiting (WriteNow).
    beast::error_code ec;
    fStream.socket().non_blocking(true, ec);
    ReadRequest();
  }
  // The bytes the socket takes at once; none when it refuses them (the write that then waits
  // for it meets the error again).
  size_t WriteNow(const std::array<net::const_buffer, 2>& parts) {
    beast::error_code ec;
    const size_t sent = fStream.socket().write_some(parts, ec);
    return ec ? 0 : sent;
  }
  void DoClose() {
    beast::error_code ec;
    fStream.socket().shutdown(tcp::socket::shutdown_both, ec);
    fStream.socket().close(ec);
  }

 private:
  friend class Connection<PlainConnection>;
  ConnectionStream fStream;
};

class SecureConnection : public Connection<SecureConnection>, public std::enable_shared_from_this<SecureConnection> {
 public:
  SecureConnection(ConnectionSocket&& socket, ssl::context& context, VHTTPServerProject::Impl* project,
                   VRefPtr<VHTTPServerProject> keep, std::string peer)
      : Connection(project, std::move(keep), true, std::move(peer)), fStream(std::move(socket), context) {}
  beast::ssl_stream<ConnectionStream>& Stream() { return fStream; }
  // Written through the encryption, which waits for the socket.
  size_t WriteNow(const std::array<net::const_buffer, 2>&) { return 0; }
  void Run() {
    // No request of it is being answered yet: a stop closes it at once rather than waiting out
    // a client that never ends its handshake.
    fWaiting = true;
    beast::get_lowest_layer(fStream).expires_after(std::chrono::seconds(std::max(fProject->settings.requestTimeout, 1)));
    fStream.async_handshake(ssl::stream_base::server, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Abort();
      self->ReadRequest();
    });
  }
  void DoClose() {
    beast::get_lowest_layer(fStream).expires_after(std::chrono::seconds(2));
    fStream.async_shutdown([self = shared_from_this()](beast::error_code) { self->Abort(); });
  }
  void Abort() {
    beast::error_code ec;
    beast::get_lowest_layer(fStream).socket().close(ec);
  }

 private:
  friend class Connection<SecureConnection>;
  beast::ssl_stream<ConnectionStream> fStream;
};

}  // namespace

void VHTTPServerProject::Impl::Accept(tcp::acceptor* a, bool secure) {
  net::io_context& next = *ios[nextContext.fetch_add(1) % ios.size()];
  a->async_accept(next.get_executor(), [this, a, secure](beast::error_code ec, ConnectionSocket socket) {
    if (ec) {
      if (ec == net::error::operation_aborted || !a->is_open()) return;
      return Accept(a, secure);
    }
    if (!listening) {
      // Came as the server stops: not served.
      socket.close(ec);
      return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    VRefPtr<VHTTPServerProject> keep(owner);
    const auto remote = socket.remote_endpoint(ec);
    std::string peer = ec ? std::string() : AddressText(remote);
    ShedIdleConnections();
    if (!Admit(peer)) {
      // Too many connections, or too many of this address: a short refusal, sent without waiting
      // for the request.
      auto s = std::make_shared<ConnectionSocket>(std::move(socket));
      auto text = std::make_shared<std::string>(
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\nRetry-After: 1\r\n\r\n");
      net::async_write(*s, net::buffer(*text), [s, text](beast::error_code, size_t) {
        beast::error_code ignored;
        s->shutdown(tcp::socket::shutdown_both, ignored);
        s->close(ignored);
      });
    } else if (secure) {
      StartConnection(std::make_shared<SecureConnection>(std::move(socket), *sslContext, this, keep, std::move(peer)));
    } else {
      StartConnection(std::make_shared<PlainConnection>(std::move(socket), this, keep, std::move(peer)));
    }
    Accept(a, secure);
  });
}

namespace {

std::unique_ptr<tcp::acceptor> OpenAcceptor(net::io_context& io, const std::string& address, uint16_t port,
                                            beast::error_code& ec) {
  net::ip::address ip = address.empty() ? net::ip::address(net::ip::address_v6::any()) : net::ip::make_address(address, ec);
  if (ec) return nullptr;
  tcp::endpoint endpoint(ip, port);
  auto acceptor = std::make_unique<tcp::acceptor>(io);
  acceptor->open(endpoint.protocol(), ec);
  if (ec && address.empty()) {
    // No IPv6 on this machine: every IPv4 address.
    ec.clear();
    endpoint = tcp::endpoint(net::ip::address_v4::any(), port);
    acceptor->open(endpoint.protocol(), ec);
  }
  if (ec) return nullptr;
  acceptor->set_option(net::socket_base::reuse_address(true), ec);
  if (endpoint.protocol() == tcp::v6()) acceptor->set_option(net::ip::v6_only(false), ec);
  ec.clear();
  acceptor->bind(endpoint, ec);
  if (ec) return nullptr;
  acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec) return nullptr;
  return acceptor;
}

}  // namespace

VError VHTTPServerProject::Impl::Start() {
  std::lock_guard<std::mutex> guard(runLock);
  if (listening) return VE_OK;
  {
    std::unique_lock<std::shared_mutex> w(lock);
    virtualHost = std::make_shared<VHTTPVirtualHost>(settings.htmlRoot, settings.homePage);
    virtualHost->SetCache(settings.useCache, settings.cacheMaxSize, settings.cacheObjectMaxSize);
  }
  int32_t ioCount = IOThreadCount(settings.ioThreads);
  ios.clear();
  for (int32_t i = 0; i < ioCount; ++i) ios.push_back(std::make_unique<net::io_context>(1));
  beast::error_code ec;
  acceptor = OpenAcceptor(*ios[0], settings.listeningAddress, settings.port, ec);
  if (!acceptor) {
    ios.clear();
    return MakeHTTPError(ec == net::error::address_in_use ? 1020 : 1021);
  }
  port = acceptor->local_endpoint().port();
  if (settings.allowSSL && !settings.certificateFile.empty() && !settings.keyFile.empty()) {
    sslContext = std::make_unique<ssl::context>(ssl::context::tls_server);
    sslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                            ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(sslContext->native_handle(), TLS1_2_VERSION);
    // A list that names no suite OpenSSL has (database parameter 64) opens no HTTPS port.
    if (SSL_CTX_set_cipher_list(sslContext->native_handle(), GetServerTLS12Ciphers().c_str()) != 1)
      ec = boost::system::errc::make_error_code(boost::system::errc::invalid_argument);
    if (!ec) sslContext->use_certificate_chain_file(settings.certificateFile, ec);
    if (!ec) sslContext->use_private_key_file(settings.keyFile, ssl::context::pem, ec);
    if (!ec) sslAcceptor = OpenAcceptor(*ios[0], settings.listeningAddress, settings.sslPort, ec);
    if (!sslAcceptor) sslContext.reset();
    else sslPort = sslAcceptor->local_endpoint().port();
  }
  handlerPool = std::make_unique<net::thread_pool>(size_t(std::max(settings.handlerThreads, 1)));
  OpenLog();
  listening = true;
  startTime = int64_t(std::time(nullptr));
  Accept(acceptor.get(), false);
  if (sslAcceptor) Accept(sslAcceptor.get(), true);
  for (const auto& context : ios) ioWork.emplace_back(context->get_executor());
  for (const auto& context : ios)
    ioThreads.emplace_back([context = context.get()] {
      DescribeCurrentThread(MakeOsType('H', 'T', 'L', 'S'), "HTTP listener");
      YieldOnWakeUp();
      context->run();
    });
  if (startedCallback) startedCallback();
  return VE_OK;
}

void VHTTPServerProject::Impl::Stop() {
  std::lock_guard<std::mutex> guard(runLock);
  if (!listening) return;
  {
    std::unique_lock<std::shared_mutex> noMoreDispatch(dispatchLock);
    listening = false;
  }
  net::post(*ios[0], [this] {
    beast::error_code e;
    if (acceptor) acceptor->close(e);
    if (sslAcceptor) sslAcceptor->close(e);
  });
  // Answers being made in the program's handlers are finished first and written, the
  // connections waiting for a request closed; then the I/O stops. A request read meanwhile is
  // refused (OnRequest).
  // A handler of the program that has not returned in time (an endless loop, a dialog nobody
  // answers, a process paused in the debugger) is asked to end, again each time the time is up,
  // as requests queued behind it or waiting for their session's process start in turn. Without
  // anyone to ask, the stop waits for the handlers, saying so.
  const std::chrono::milliseconds within = StopTime(settings.stopTimeout);
  std::chrono::milliseconds wait = within, waited{0};
  while (!handlersInFlight.WaitForZero(wait)) {
    waited += wait;
    const int32_t overdue = handlersInFlight;
    Note("stopping: " + std::to_string(overdue) + " request(s) still in the program's handlers after " +
         std::to_string(waited.count()) + " ms" +
         (overdueCallback ? "; asking the program to end them" : "; waiting for them"));
    if (!overdueCallback) {
      // Answers made away from the handler threads are not waited for by the pool's join.
      handlersInFlight.WaitForZero();
      break;
    }
    abandoning = true;
    overdueCallback(sLONG(overdue));
    // Asked again no sooner than a tenth of a second: with no time to wait, asking would spin.
    wait = std::max(within, std::chrono::milliseconds(100));
  }
  handlerPool->join();
  abandoning = false;
  if (!EndConnections(within))
    Note("stopping: " + std::to_string(connections.load()) + " connection(s) cut after " + std::to_string(within.count()) +
         " ms");
  ioWork.clear();
  for (const auto& context : ios) context->stop();
  for (std::thread& t : ioThreads) t.join();
  ioThreads.clear();
  // What is left of a connection (an answer not written in time, a request handed to the
  // handlers as they stopped) goes while the I/O context it was made on is still there.
  handlerPool.reset();
  acceptor.reset();
  sslAcceptor.reset();
  ios.clear();
  sslContext.reset();
  port = 0;
  sslPort = 0;
  startTime = 0;
  {
    std::lock_guard<std::mutex> g(logLock);
    if (log.is_open()) log.close();
  }
  if (stoppedCallback) stoppedCallback();
}

int64_t NextLogBackupTime(const VHTTPLogBackup& backup, int64_t after) {
  if (backup.criterion < 2 || backup.criterion > 5) return 0;
  if ((backup.criterion >= 4) && backup.days.empty()) return 0;
  const sLONG every = std::clamp<sLONG>(backup.every, 1, 24);
  // The gap between backups of the same kind: the schedule's slots closer than that are skipped.
  int64_t gap = 0;
  switch (backup.criterion) {
    case 3: gap = int64_t(every - 1) * 86400; break;
    case 4: gap = int64_t(every - 1) * 7 * 86400; break;
    case 5: gap = int64_t(every - 1) * 28 * 86400; break;
    default: break;
  }
  // Whole hours from the one after `after` + gap, for at most two years of slots.
  std::time_t t = std::time_t(after + gap);
  std::tm tm {};
  ::localtime_r(&t, &tm);
  tm.tm_min = 0;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  for (int step = 1; step <= 24 * 366 * 2; ++step) {
    std::tm slot = tm;
    slot.tm_hour += step;
    slot.tm_isdst = -1;
    std::time_t when = std::mktime(&slot);  // normalises the fields
    if (when <= after) continue;
    bool match = false;
    switch (backup.criterion) {
      case 2: match = slot.tm_hour >= backup.hour && (slot.tm_hour - backup.hour) % every == 0; break;
      case 3: match = slot.tm_hour == backup.hour; break;
      case 4: {
        auto it = backup.days.find(slot.tm_wday);
        match = it != backup.days.end() && it->second == slot.tm_hour;
        break;
      }
      case 5: {
        auto it = backup.days.find(slot.tm_mday);
        match = it != backup.days.end() && it->second == slot.tm_hour;
        break;
      }
    }
    if (match) return int64_t(when);
  }
  return 0;
}

// --- the project -----------------------------------------------------------------------------------

VHTTPServerProject::VHTTPServerProject() : fImpl(std::make_unique<Impl>()) { fImpl->owner = this; }

VHTTPServerProject::~VHTTPServerProject() { fImpl->Stop(); }

VHTTPServerProjectSettings& VHTTPServerProject::GetSettings() { return fImpl->settings; }

void VHTTPServerProject::Reset() {
  std::unique_lock<std::shared_mutex> guard(fImpl->lock);
  fImpl->handlers.clear();
  fImpl->ForgetRoutes();
  fImpl->authManager = nullptr;
  fImpl->errorHandler = nullptr;
}

void VHTTPServerProject::Enable(bool enable) { fImpl->enabled = enable; }
bool VHTTPServerProject::IsEnabled() const { return fImpl->enabled; }

VError VHTTPServerProject::AddRequestHandler(IHTTPRequestHandler* handler) {
  if (!handler) return VE_INVALID_PARAMETER;
  std::vector<std::string> patterns;
  if (VError err = handler->GetPatterns(&patterns)) return err;
  HandlerEntry entry;
  entry.handler.Set(handler);
  for (std::string p : patterns) {
    auto flags = std::regex::ECMAScript | std::regex::optimize;
    if (p.rfind("(?i)", 0) == 0) {
      p.erase(0, 4);
      flags |= std::regex::icase;
    }
    try {
      entry.patterns.emplace_back(p, flags);
    } catch (const std::regex_error&) {
      // A pattern that does not compile is skipped.
    }
  }
  std::unique_lock<std::shared_mutex> guard(fImpl->lock);
  fImpl->handlers.push_back(std::move(entry));
  fImpl->ForgetRoutes();
  return VE_OK;
}

void VHTTPServerProject::SetAuthenticationManager(IAuthenticationManager* manager) {
  std::unique_lock<std::shared_mutex> guard(fImpl->lock);
  fImpl->authManager.Set(manager);
}

void VHTTPServerProject::SetErrorProcessingHandler(IErrorProcessingHandler* handler) {
  std::unique_lock<std::shared_mutex> guard(fImpl->lock);
  fImpl->errorHandler.Set(handler);
}

VError VHTTPServerProject::StartListening() { return fImpl->Start(); }
void VHTTPServerProject::StopListening() { fImpl->Stop(); }
bool VHTTPServerProject::IsListening() const { return fImpl->listening; }
uint16_t VHTTPServerProject::GetListeningPort() const { return fImpl->port; }
uint16_t VHTTPServerProject::GetListeningSSLPort() const { return fImpl->sslPort; }
int64_t VHTTPServerProject::GetStartTime() const { return fImpl->startTime; }
sLONG VHTTPServerProject::GetHitCount() const { return fImpl->hits; }

VHTTPVirtualHost* VHTTPServerProject::GetVirtualHost() const {
  std::shared_lock<std::shared_mutex> guard(fImpl->lock);
  return fImpl->virtualHost.get();
}

void VHTTPServerProject::SetListeningCallbacks(std::function<void()> started, std::function<void()> stopped) {
  fImpl->startedCallback = std::move(started);
  fImpl->stoppedCallback = std::move(stopped);
}

void VHTTPServerProject::SetOverdueHandlersCallback(std::function<void(sLONG)> overdue) {
  fImpl->overdueCallback = std::move(overdue);
}

void VHTTPServerProject::SetServerHeader(const std::string& value) { fImpl->serverHeader = value; }

std::vector<std::string> VHTTPServerProject::BuildAuthenticationChallenges(sLONG kind, const std::string& realm) const {
  std::string quotedRealm;
  for (char c : realm)
    if (c != '"' && c != '\\' && c != '\r' && c != '\n') quotedRealm += c;
  std::vector<std::string> out;
  if (kind == kHTTPAuth_Digest || kind == kHTTPAuth_BasicOrDigest) {
    // The nonce is the time it was made, a number of its own (each challenge's nonce counts its
    // requests apart from the others') and their HMAC under the project's secret: only nonces
    // of this project, younger than their lifetime, are taken.
    unsigned char salt[8];
    RAND_bytes(salt, sizeof salt);
    std::string stamp = std::to_string(int64_t(std::time(nullptr))) + "." + Hex(salt, sizeof salt);
    unsigned char mac[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), fImpl->NonceSecret(), Impl::kNonceSecretSize, reinterpret_cast<const unsigned char*>(stamp.data()),
         stamp.size(), mac, &length);
    std::string nonce = stamp + "-" + Hex(mac, 16);
    out.push_back("Digest realm=\"" + quotedRealm + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce + "\"");
  }
  if (kind == kHTTPAuth_Basic || kind == kHTTPAuth_BasicOrDigest)
    out.push_back("Basic realm=\"" + quotedRealm + "\", charset=\"UTF-8\"");
  return out;
}

bool VHTTPServerProject::IsDigestNonceValid(const std::string& nonce) const {
  size_t dash = nonce.find('-');
  if (dash == std::string::npos || dash == 0 || dash > 40) return false;
  std::string stamp = nonce.substr(0, dash);
  size_t dot = stamp.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 19) return false;
  for (size_t i = 0; i < stamp.size(); ++i)
    if (i != dot && !(stamp[i] >= '0' && stamp[i] <= '9') && !(i > dot && stamp[i] >= 'a' && stamp[i] <= 'f')) return false;
  int64_t when = std::stoll(stamp.substr(0, dot));
  int64_t now = int64_t(std::time(nullptr));
  if (when > now + 5 || now - when > kNonceLifetime) return false;
  unsigned char mac[32];
  unsigned int length = 0;
  HMAC(EVP_sha256(), fImpl->NonceSecret(), Impl::kNonceSecretSize, reinterpret_cast<const unsigned char*>(stamp.data()),
       stamp.size(), mac, &length);
  std::string expected = Hex(mac, 16);
  std::string given = nonce.substr(dash + 1);
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

bool VHTTPServerProject::TakeDigestNonceCount(const std::string& nonce, const std::string& nonceCount) {
  uint64_t count = 1;
  if (!nonceCount.empty()) {
    if (nonceCount.size() > 16 || nonceCount.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    count = std::stoull(nonceCount, nullptr, 16);
  }
  std::lock_guard<std::mutex> lock(fImpl->nonceLock);
  auto& counts = fImpl->nonceCounts;
  if (counts.size() > 4096) {
    // Nonces past their lifetime are refused anyway: their counts need not be kept.
    for (auto it = counts.begin(); it != counts.end();) it = IsDigestNonceValid(it->first) ? std::next(it) : counts.erase(it);
  }
  uint64_t& last = counts[nonce];
  if (count <= last) return false;
  last = count;
  return true;
}

void VHTTPServerProject::ProcessExchange(VHTTPResponse* response) {
  if (!response) return;
  Exchange ex;
  auto route = fImpl->TakeRoute(response->GetRequest()->GetURLPath());
  ex.response.reset(response);
  fImpl->Run(ex, route, true);
  ex.response.release();
}

}  // namespace nexa
