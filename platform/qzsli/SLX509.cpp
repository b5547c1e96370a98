#include <cstdio>

#include <openssl/err.h>
#include <openssl/pem.h>

#include "platform/qzsli/QzSLIInternal.h"

namespace qzsli {

namespace {

class Certificate final : public SLX509 {
 public:
  ~Certificate() override { X509_free(fCertificate); }

  X509* Get() const { return fCertificate; }

  bool IsValid() const override { return fCertificate != nullptr; }

  bool LoadFromFile(const char* path) override {
    if (!path || !*path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    X509* certificate = PEM_read_X509(f, nullptr, nullptr, nullptr);
    if (!certificate) {
      std::rewind(f);
      certificate = d2i_X509_fp(f, nullptr);
    }
    std::fclose(f);
    return Adopt(certificate);
  }

  bool LoadFromBytes(const void* bytes, int32_t length) override {
    if (!bytes || length <= 0) return false;
    BIO* bio = BIO_new_mem_buf(bytes, length);
    X509* certificate = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!certificate) {
      const unsigned char* data = static_cast<const unsigned char*>(bytes);
      certificate = d2i_X509(nullptr, &data, length);
    }
    return Adopt(certificate);
  }

  bool WriteText(char* buffer, int32_t* length) const override {
    X509* certificate = fCertificate;
    return certificate &&
           qzsli::WriteText([certificate](BIO* bio) { return PEM_write_bio_X509(bio, certificate); }, buffer, length);
  }

 private:
  bool Adopt(X509* certificate) {
    ERR_clear_error();
    if (!certificate) return false;
    X509_free(fCertificate);
    fCertificate = certificate;
    return true;
  }

  X509* fCertificate = nullptr;
};

}  // namespace

SLX509* NewX509() { return new Certificate(); }
void DeleteX509(SLX509* certificate) { delete static_cast<Certificate*>(certificate); }
X509* CertificateOf(const SLX509* certificate) {
  return certificate ? static_cast<const Certificate*>(certificate)->Get() : nullptr;
}

}  // namespace qzsli
