#include <openssl/err.h>
#include <openssl/pem.h>

#include "platform/qzsli/QzSLIInternal.h"

namespace qzsli {

namespace {

class CertificateRequest final : public SLX509CSR {
 public:
  CertificateRequest() : fRequest(X509_REQ_new()) {}
  ~CertificateRequest() override { X509_REQ_free(fRequest); }

  bool AddSubjectEntry(int32_t code, const char* text, int32_t length) override {
    if (!fRequest || !text || length <= 0 || OBJ_nid2obj(code) == nullptr) {
      ERR_clear_error();
      return false;
    }
    X509_NAME* name = X509_REQ_get_subject_name(fRequest);
    bool ok = X509_NAME_add_entry_by_NID(name, code, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(text),
                                         length, -1, 0) == 1;
    ERR_clear_error();
    return ok;
  }

  bool Sign(const SLRSAKey* key) override {
    EVP_PKEY* pkey = KeyOf(key);
    bool ok = fRequest && pkey && X509_REQ_set_version(fRequest, 0) == 1 && X509_REQ_set_pubkey(fRequest, pkey) == 1 &&
              X509_REQ_sign(fRequest, pkey, EVP_sha256()) > 0;
    ERR_clear_error();
    return ok;
  }

  bool WriteText(char* buffer, int32_t* length) const override {
    X509_REQ* request = fRequest;
    return request &&
           qzsli::WriteText([request](BIO* bio) { return PEM_write_bio_X509_REQ(bio, request); }, buffer, length);
  }

 private:
  X509_REQ* fRequest;
};

}  // namespace

SLX509CSR* NewX509CSR() { return new CertificateRequest(); }
void DeleteX509CSR(SLX509CSR* request) { delete static_cast<CertificateRequest*>(request); }

}  // namespace qzsli
