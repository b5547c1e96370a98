#include "platform/linkwire/VTCPEndPoint.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <utility>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <variant>

#include "platform/fundus/VTask.h"
#include "platform/fundus/VTLSCiphers.h"
#include "platform/fundus/VTaskMgr.h"
#include "platform/fundus/VThreadTask.h"
#include "platform/fundus/VValueText.h"
#include "platform/fundus/VWorkerJob.h"

namespace nexa {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using TLSStream = asio::ssl::stream<tcp::socket>;

namespace {

std::atomic<sLONG> gOpenSockets{0};

// One asynchronous operation and its waiter.
struct OpState {
  std::mutex mutex;
  std::condition_variable condition;
  std::atomic<sLONG> done{0};
  boost::system::error_code error;
  size_t transferred = 0;

  void Complete(const boost::system::error_code& ec, size_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      error = ec;
      transferred = n;
      done.store(1, std::memory_order_release);
    }
    condition.notify_all();
    VTaskMgr::Get()->WakeForMessage();
  }
};

static_assert(sizeof(std::atomic<sLONG>) == sizeof(sLONG));

// Fibers of the scheduler's thread park on the flag; the main task and other threads block.
bool WaitFor(OpState& state, sLONG timeoutMs) {
  VTaskMgr* mgr = VTaskMgr::Get();
  auto start = std::chrono::steady_clock::now();
  auto remaining = [&]() -> sLONG {
    if (timeoutMs <= 0) return 1000;
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return sLONG(std::max<int64_t>(0, timeoutMs - spent));
  };
  bool fiber = mgr->IsCooperative() && VTask::GetCurrent() != VTask::GetMain() && mgr->GetFiberScheduler();
  if (fiber) {
    const sLONG* flag = reinterpret_cast<const sLONG*>(&state.done);
    while (!state.done.load(std::memory_order_acquire)) {
      sLONG slice = std::min<sLONG>(remaining(), 1000);
      if (timeoutMs > 0 && slice <= 0) return false;
      auto before = std::chrono::steady_clock::now();
      mgr->GetFiberScheduler()->WaitWhileEqualFor(flag, 0, std::max<sLONG>(slice, 17));
      // A fiber without a process record is not parked: give the others a turn.
      if (!state.done.load(std::memory_order_acquire) &&
          std::chrono::steady_clock::now() - before < std::chrono::milliseconds(1))
        mgr->GetFiberScheduler()->Yield();
    }
    return true;
  }
  std::unique_lock<std::mutex> lock(state.mutex);
  auto ready = [&] { return state.done.load(std::memory_order_acquire) != 0; };
  if (timeoutMs <= 0) {
    state.condition.wait(lock, ready);
    return true;
  }
  return state.condition.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

VError ToVError(const boost::system::error_code& ec) {
  if (!ec) return VE_OK;
  if (ec == asio::error::operation_aborted) return VE_SRVR_READ_TIMEOUT;
  return VE_SRVR_CONNECTION_BROKEN;
}

std::string FingerprintOf(X509* certificate) {
  if (!certificate) return {};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (X509_digest(certificate, EVP_sha256(), md, &length) != 1) return {};
  return valuetext::HexDigits(md, length, false);
}

}  // namespace

// --- I/O pool ------------------------------------------------------------------------------

struct VTCPSelectIOPool::Impl {
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
  std::thread thread;
};

VTCPSelectIOPool::VTCPSelectIOPool() : fImpl(new Impl) {
  fImpl->thread = std::thread([this] {
    DescribeCurrentThread(MakeOsType('S', 'N', 'E', 'T'), "TCP listener");
    fImpl->context.run();
  });
}

VTCPSelectIOPool::~VTCPSelectIOPool() {
  fImpl->guard.reset();
  fImpl->context.stop();
  if (fImpl->thread.joinable()) fImpl->thread.join();
}

VTCPSelectIOPool* VTCPSelectIOPool::Get() {
  // Lives for the whole run: sockets of any object may still be closing at exit.
  static VTCPSelectIOPool* pool = new VTCPSelectIOPool();
  return pool;
}

void* VTCPSelectIOPool::GetContext() const { return &fImpl->context; }
sLONG VTCPSelectIOPool::GetOpenSocketCount() { return gOpenSockets.load(); }

static asio::io_context& IOContext() { return *static_cast<asio::io_context*>(VTCPSelectIOPool::Get()->GetContext()); }

// --- End point ----------------------------------------------------------------------------

struct VTCPEndPoint::Impl : std::enable_shared_from_this<VTCPEndPoint::Impl> {
  explicit Impl(tcp::socket socket) : stream(std::move(socket)) { ++gOpenSockets; }
  Impl(tcp::socket socket, asio::ssl::context& tls) : stream(std::in_place_type<TLSStream>, std::move(socket), tls) {
    ++gOpenSockets;
  }
  ~Impl() {
    boost::system::error_code ignored;
    Lowest().close(ignored);
    --gOpenSockets;
  }

  tcp::socket::lowest_layer_type& Lowest() {
    if (auto* tls = std::get_if<TLSStream>(&stream)) return tls->lowest_layer();
    return std::get<tcp::socket>(stream).lowest_layer();
  }
  template <class F>
  void With(F&& f) {
    if (auto* tls = std::get_if<TLSStream>(&stream))
      f(*tls);
    else
      f(std::get<tcp::socket>(stream));
  }

  // Runs the operation on the I/O thread and waits; a time-out cancels it and waits for the
  // cancellation, so that the caller's buffer is never written after the return.
  template <class Start>
  VError Run(Start start, sLONG timeoutMs, size_t* outTransferred) {
    if (closed.load()) return VE_SRVR_CONNECTION_BROKEN;
    auto state = std::make_shared<OpState>();
    auto self = shared_from_this();
    asio::post(IOContext(), [self, state, start]() mutable {
      start(*self, [state](const boost::system::error_code& ec, size_t n) { state->Complete(ec, n); });
    });
    bool timedOut = !WaitFor(*state, timeoutMs);
    if (timedOut) {
      asio::post(IOContext(), [self] {
        boost::system::error_code ignored;
        self->Lowest().cancel(ignored);
      });
      WaitFor(*state, 0);
    }
    if (outTransferred) *outTransferred = state->transferred;
    // An operation that completed as its time ran out, before the cancellation reached it, did
    // its work: its bytes were read or written and must count.
    if (!state->error) return VE_OK;
    if (timedOut || state->error == asio::error::operation_aborted) return VE_SRVR_READ_TIMEOUT;
    return ToVError(state->error);
  }

  std::variant<tcp::socket, TLSStream> stream;
  std::atomic<bool> closed{false};
  std::atomic<sLONG> writes{0};
  std::string ip;
  sLONG port = 0;
  std::string peerFingerprint;
  std::string peerCertificatePem;
};

VTCPEndPoint::VTCPEndPoint(std::shared_ptr<Impl> impl) : fImpl(std::move(impl)) {
  boost::system::error_code ec;
  auto remote = fImpl->Lowest().remote_endpoint(ec);
  if (!ec) {
    fImpl->ip = remote.address().to_string();
    fImpl->port = sLONG(remote.port());
  }
  if (auto* tls = std::get_if<TLSStream>(&fImpl->stream)) {
    X509* certificate = SSL_get1_peer_certificate(tls->native_handle());
    fImpl->peerFingerprint = FingerprintOf(certificate);
    if (certificate) {
      BIO* bio = BIO_new(BIO_s_mem());
      if (bio && PEM_write_bio_X509(bio, certificate) == 1) {
        char* data = nullptr;
        long length = BIO_get_mem_data(bio, &data);
        if (data && length > 0) fImpl->peerCertificatePem.assign(data, size_t(length));
      }
      if (bio) BIO_free(bio);
      X509_free(certificate);
    }
  }
}

VTCPEndPoint::~VTCPEndPoint() { Close(); }

VError VTCPEndPoint::ReadExactly(void* buffer, VSize length, sLONG timeoutMs) {
  if (length == 0) return VE_OK;
  size_t n = 0;
  VError err = fImpl->Run(
      [buffer, length](Impl& impl, auto done) {
        impl.With([&](auto& s) { asio::async_read(s, asio::buffer(buffer, length), done); });
      },
      timeoutMs, &n);
  if (err == VE_OK && n != length) err = VE_SRVR_CONNECTION_BROKEN;
  return err;
}

VError VTCPEndPoint::ReadSome(void* buffer, VSize& ioLength, sLONG timeoutMs) {
  size_t n = 0;
  VSize length = ioLength;
  VError err = fImpl->Run(
      [buffer, length](Impl& impl, auto done) {
        impl.With([&](auto& s) { s.async_read_some(asio::buffer(buffer, length), done); });
      },
      timeoutMs, &n);
  ioLength = VSize(n);
  return err;
}

VError VTCPEndPoint::Write(const void* buffer, VSize length, sLONG timeoutMs) {
  ++fImpl->writes;
  size_t n = 0;
  return fImpl->Run(
      [buffer, length](Impl& impl, auto done) {
        impl.With([&](auto& s) { asio::async_write(s, asio::buffer(buffer, length), done); });
      },
      timeoutMs, &n);
}

void VTCPEndPoint::Close() {
  if (fImpl->closed.exchange(true)) return;
  auto impl = fImpl;
  asio::post(IOContext(), [impl] {
    boost::system::error_code ignored;
    impl->Lowest().shutdown(tcp::socket::shutdown_both, ignored);
    impl->Lowest().close(ignored);
  });
}

bool VTCPEndPoint::IsClosed() const { return fImpl->closed.load(); }
std::string VTCPEndPoint::GetIP() const { return fImpl->ip; }
sLONG VTCPEndPoint::GetPort() const { return fImpl->port; }
bool VTCPEndPoint::IsSSL() const { return std::holds_alternative<TLSStream>(fImpl->stream); }
std::string VTCPEndPoint::GetPeerCertificateFingerprint() const { return fImpl->peerFingerprint; }
std::string VTCPEndPoint::GetPeerCertificatePem() const { return fImpl->peerCertificatePem; }
sLONG VTCPEndPoint::GetWriteCount() const { return fImpl->writes.load(); }

// --- Client connections -------------------------------------------------------------------

VRefPtr<VTCPEndPoint> VTCPEndPointFactory::CreateClientConnection(const std::string& host, sLONG port, bool ssl,
                                                                  const std::string& pinnedFingerprint,
                                                                  sLONG timeoutMs, VError& outError) {
  outError = VE_OK;
  static asio::ssl::context* clientTLS = [] {
    auto* tls = new asio::ssl::context(asio::ssl::context::tls_client);
    tls->set_options(asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                     asio::ssl::context::no_tlsv1_1);
    // The certificate is self-signed: trust comes from the pinned fingerprint, checked below.
    tls->set_verify_mode(asio::ssl::verify_none);
    return tls;
  }();
  boost::system::error_code ec;
  tcp::resolver resolver(IOContext());
  auto results = resolver.resolve(host, std::to_string(port), ec);
  if (ec || results.empty()) {
    outError = VE_SRVR_RESOLVE_FAILED;
    return nullptr;
  }
  std::shared_ptr<VTCPEndPoint::Impl> impl =
      ssl ? std::make_shared<VTCPEndPoint::Impl>(tcp::socket(IOContext()), *clientTLS)
          : std::make_shared<VTCPEndPoint::Impl>(tcp::socket(IOContext()));
  size_t n = 0;
  VError err = impl->Run(
      [results](VTCPEndPoint::Impl& self, auto done) {
        asio::async_connect(self.Lowest(), results,
                            [done](const boost::system::error_code& e, const tcp::endpoint&) { done(e, 0); });
      },
      timeoutMs, &n);
  if (err != VE_OK) {
    outError = VE_SRVR_CONNECT_FAILED;
    return nullptr;
  }
  impl->Lowest().set_option(tcp::no_delay(true), ec);
  impl->Lowest().set_option(asio::socket_base::keep_alive(true), ec);
  if (ssl) {
    err = impl->Run(
        [](VTCPEndPoint::Impl& self, auto done) {
          std::get<TLSStream>(self.stream).async_handshake(
              asio::ssl::stream_base::client, [done](const boost::system::error_code& e) { done(e, 0); });
        },
        timeoutMs, &n);
    if (err != VE_OK) {
      outError = VE_SRVR_TLS_FAILED;
      return nullptr;
    }
  }
  auto endPoint = VRefPtr<VTCPEndPoint>::Adopt(new VTCPEndPoint(impl));
  if (ssl && !pinnedFingerprint.empty() && endPoint->GetPeerCertificateFingerprint() != pinnedFingerprint) {
    endPoint->Close();
    outError = VE_SRVR_UNTRUSTED_PEER;
    return nullptr;
  }
  return endPoint;
}

// --- Listener -----------------------------------------------------------------------------

struct VTCPConnectionListener::Impl : std::enable_shared_from_this<VTCPConnectionListener::Impl> {
  Impl() : acceptor(IOContext()) {}
  tcp::acceptor acceptor;
  std::unique_ptr<asio::ssl::context> tls;
  std::unique_ptr<asio::thread_pool> workers;
  VRefPtr<VTCPConnectionHandlerFactory> factory;
  std::atomic<bool> stopped{false};
  sLONG boundPort = 0;

  void Hand(std::shared_ptr<VTCPEndPoint::Impl> endPointImpl) {
    if (stopped.load()) return;
    VRefPtr<VTCPConnectionHandlerFactory> f = factory;
    asio::post(*workers, [f, endPointImpl] {
      DescribeCurrentThread(MakeOsType('S', 'N', 'S', 'M'), "Connection worker");
      StWorkerJob job;
      auto endPoint = VRefPtr<VTCPEndPoint>::Adopt(new VTCPEndPoint(endPointImpl));
      VError err = VE_OK;
      VRefPtr<VConnectionHandler> handler = f ? f->CreateConnectionHandler(err) : nullptr;
      if (!handler || handler->AttachEndPoint(endPoint.Get()) != VE_OK) {
        endPoint->Close();
        return;
      }
      handler->HandleConnection(err);
    });
  }

  void Accept() {
    auto self = shared_from_this();
    acceptor.async_accept([self](const boost::system::error_code& ec, tcp::socket socket) {
      if (self->stopped.load() || ec == asio::error::operation_aborted) return;
      if (!ec) {
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        socket.set_option(asio::socket_base::keep_alive(true), ignored);
        if (self->tls) {
          auto impl = std::make_shared<VTCPEndPoint::Impl>(std::move(socket), *self->tls);
          // A peer that never completes its handshake is dropped after ten seconds.
          auto timer = std::make_shared<asio::steady_timer>(IOContext(), std::chrono::seconds(10));
          timer->async_wait([impl](const boost::system::error_code& e) {
            if (!e) {
              boost::system::error_code ignored2;
              impl->Lowest().close(ignored2);
            }
          });
          std::get<TLSStream>(impl->stream)
              .async_handshake(asio::ssl::stream_base::server,
                               [self, impl, timer](const boost::system::error_code& e) {
                                 timer->cancel();
                                 if (!e) self->Hand(impl);
                               });
        } else {
          self->Hand(std::make_shared<VTCPEndPoint::Impl>(std::move(socket)));
        }
      }
      self->Accept();
    });
  }
};

VTCPConnectionListener::VTCPConnectionListener() : fImpl(std::make_shared<Impl>()) {}

VTCPConnectionListener::~VTCPConnectionListener() { Stop(); }

VError VTCPConnectionListener::SetCertificate(const std::string& certificatePem, const std::string& keyPem) {
  auto tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                   asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  boost::system::error_code ec;
  if (SSL_CTX_set_min_proto_version(tls->native_handle(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_cipher_list(tls->native_handle(), GetServerTLS12Ciphers().c_str()) != 1)
    return VE_SRVR_TLS_FAILED;
  tls->use_certificate_chain(asio::buffer(certificatePem), ec);
  if (!ec) tls->use_private_key(asio::buffer(keyPem), asio::ssl::context::pem, ec);
  if (ec) return VE_SRVR_TLS_FAILED;
  fImpl->tls = std::move(tls);
  return VE_OK;
}

VError VTCPConnectionListener::Start(VTCPConnectionHandlerFactory* factory, const std::string& ip, sLONG port,
                                     sLONG workers) {
  boost::system::error_code ec;
  auto address = asio::ip::make_address(ip.empty() ? "127.0.0.1" : ip, ec);
  if (ec) return VE_SRVR_BIND_FAILED;
  tcp::endpoint endpoint(address, uint16_t(port));
  fImpl->acceptor.open(endpoint.protocol(), ec);
  if (!ec) fImpl->acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) fImpl->acceptor.bind(endpoint, ec);
  if (!ec) fImpl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    fImpl->acceptor.close(ignored);
    return VE_SRVR_BIND_FAILED;
  }
  fImpl->boundPort = sLONG(fImpl->acceptor.local_endpoint(ec).port());
  fImpl->factory.Set(factory);
  fImpl->workers = std::make_unique<asio::thread_pool>(std::max<sLONG>(workers, 1));
  auto impl = fImpl;
  asio::post(IOContext(), [impl] { impl->Accept(); });
  return VE_OK;
}

void VTCPConnectionListener::Stop() {
  if (fImpl->stopped.exchange(true)) return;
  auto impl = fImpl;
  auto state = std::make_shared<OpState>();
  asio::post(IOContext(), [impl, state] {
    boost::system::error_code ignored;
    impl->acceptor.close(ignored);
    state->Complete({}, 0);
  });
  WaitFor(*state, 0);
  if (fImpl->workers) fImpl->workers->join();
  fImpl->factory = nullptr;
}

sLONG VTCPConnectionListener::GetBoundPort() const { return fImpl->boundPort; }
bool VTCPConnectionListener::IsSSL() const { return fImpl->tls != nullptr; }

// --- TLS identity --------------------------------------------------------------------------

bool GenerateTLSIdentity(const std::string& commonName, std::string& outCertificatePem, std::string& outKeyPem) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) return false;
  X509* certificate = X509_new();
  bool ok = certificate != nullptr;
  if (ok) {
    X509_set_version(certificate, 2);
    unsigned char serial[16];
    FILE* random = std::fopen("/dev/urandom", "rb");
    if (!random || std::fread(serial, 1, sizeof serial, random) != sizeof serial) ok = false;
    if (random) std::fclose(random);
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    ok = ok && number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 60L * 60 * 24 * 3650);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    ok = ok && X509_sign(certificate, key, EVP_sha256()) > 0;
  }
  if (ok) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    outCertificatePem.assign(data, size_t(size));
    BIO_free(bio);
    bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    size = BIO_get_mem_data(bio, &data);
    outKeyPem.assign(data, size_t(size));
    BIO_free(bio);
  }
  X509_free(certificate);
  EVP_PKEY_free(key);
  return ok;
}

std::string ComputeCertificateFingerprint(const std::string& certificatePem) {
  BIO* bio = BIO_new_mem_buf(certificatePem.data(), int(certificatePem.size()));
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  std::string out = FingerprintOf(certificate);
  X509_free(certificate);
  return out;
}

}  // namespace nexa

namespace nexa {

bool SignWithKey(const std::string& keyPem, const void* data, VSize size, std::string& outSignature) {
  outSignature.clear();
  BIO* bio = BIO_new_mem_buf(keyPem.data(), int(keyPem.size()));
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  if (bio) BIO_free(bio);
  if (!key) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t length = 0;
  bool ok = context && EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestSign(context, nullptr, &length, static_cast<const unsigned char*>(data), size) == 1;
  if (ok) {
    outSignature.resize(length);
    ok = EVP_DigestSign(context, reinterpret_cast<unsigned char*>(outSignature.data()), &length,
                        static_cast<const unsigned char*>(data), size) == 1;
    outSignature.resize(ok ? length : 0);
  }
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

bool VerifyWithCertificate(const std::string& certificatePem, const void* data, VSize size,
                           const std::string& signature) {
  BIO* bio = BIO_new_mem_buf(certificatePem.data(), int(certificatePem.size()));
  X509* certificate = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
  if (bio) BIO_free(bio);
  EVP_PKEY* key = certificate ? X509_get_pubkey(certificate) : nullptr;
  EVP_MD_CTX* context = key ? EVP_MD_CTX_new() : nullptr;
  bool ok = context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             static_cast<const unsigned char*>(data), size) == 1;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  X509_free(certificate);
  return ok;
}

bool SetServerTLS12CiphersIfUsable(const std::string& list) {
  SSL_CTX* probe = SSL_CTX_new(TLS_server_method());
  const bool usable = probe && SSL_CTX_set_cipher_list(probe, list.c_str()) == 1;
  SSL_CTX_free(probe);
  ERR_clear_error();
  if (usable) SetServerTLS12Ciphers(list);
  return usable;
}

}  // namespace nexa
