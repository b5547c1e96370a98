#include <openssl/err.h>

#include "platform/qzsli/QzSLIInternal.h"

namespace qzsli {

namespace {

class Digest final : public SLDigest {
 public:
  Digest(EVP_MD* md, EVP_MD_CTX* ctx) : fMd(md), fContext(ctx) {}
  ~Digest() override {
    EVP_MD_CTX_free(fContext);
    EVP_MD_free(fMd);
  }

  int32_t GetSize() const override { return EVP_MD_get_size(fMd); }

  bool Update(const void* bytes, int32_t length) override {
    if (fFinished || length < 0 || (!bytes && length > 0)) return false;
    return EVP_DigestUpdate(fContext, bytes, size_t(length)) == 1;
  }

  bool Final(void* output, int32_t* length) override {
    if (!length) return false;
    if (fFinished || !output || *length < GetSize()) {
      *length = GetSize();
      return false;
    }
    unsigned int size = 0;
    fFinished = EVP_DigestFinal_ex(fContext, static_cast<unsigned char*>(output), &size) == 1;
    *length = int32_t(size);
    return fFinished;
  }

 private:
  EVP_MD* fMd;
  EVP_MD_CTX* fContext;
  bool fFinished = false;
};

}  // namespace

SLDigest* NewDigest(const char* algorithm) {
  if (!algorithm || !*algorithm) return nullptr;
  EVP_MD* md = EVP_MD_fetch(nullptr, algorithm, nullptr);
  EVP_MD_CTX* ctx = md ? EVP_MD_CTX_new() : nullptr;
  if (!ctx || EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    ERR_clear_error();
    return nullptr;
  }
  return new Digest(md, ctx);
}

void DeleteDigest(SLDigest* digest) { delete static_cast<Digest*>(digest); }

}  // namespace qzsli
