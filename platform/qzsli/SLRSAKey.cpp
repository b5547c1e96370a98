#include <cstdio>
#include <memory>

#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "platform/qzsli/QzSLIInternal.h"

namespace qzsli {

namespace {

// PKCS #1 v1.5 padding takes 11 bytes of each block.
constexpr int32_t kPaddingSize = 11;
constexpr int32_t kMinimumBits = 512;
constexpr int32_t kMaximumBits = 16384;

struct ContextDeleter {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using ContextPtr = std::unique_ptr<EVP_PKEY_CTX, ContextDeleter>;

enum class Operation { kPrivateEncrypt, kPublicEncrypt, kPrivateDecrypt, kPublicDecrypt };

class RSAKey final : public SLRSAKey {
 public:
  explicit RSAKey(EVP_PKEY* key) : fKey(key) {}
  ~RSAKey() override { EVP_PKEY_free(fKey); }

  EVP_PKEY* Key() const { return fKey; }

  bool IsValid() const override { return fKey != nullptr; }
  int32_t GetSize() const override { return fKey ? EVP_PKEY_get_size(fKey) : 0; }

  bool LoadPrivateKey(const char* path) override {
    if (!path || !*path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return Adopt(key, true);
  }

  bool WritePublicKey(char* buffer, int32_t* length) const override {
    EVP_PKEY* key = fKey;
    return key && WriteText([key](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key); }, buffer, length);
  }

  bool WritePrivateKey(char* buffer, int32_t* length) const override {
    EVP_PKEY* key = fKey;
    return HasPrivate() &&
           WriteText([key](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); },
                     buffer, length);
  }

  bool ImportPrivateKey(const void* bytes, int32_t length) override {
    return Adopt(Decode(bytes, length, EVP_PKEY_KEYPAIR), true);
  }

  bool ImportPublicKey(const void* bytes, int32_t length) override {
    return Adopt(Decode(bytes, length, EVP_PKEY_PUBLIC_KEY), false);
  }

  bool PrivateEncrypt(SLProgressProc progress, void* context, const void* input, int32_t inputLength, void* output,
                      int32_t* outputLength) const override {
    return Run(Operation::kPrivateEncrypt, progress, context, input, inputLength, output, outputLength);
  }
  bool PublicEncrypt(SLProgressProc progress, void* context, const void* input, int32_t inputLength, void* output,
                     int32_t* outputLength) const override {
    return Run(Operation::kPublicEncrypt, progress, context, input, inputLength, output, outputLength);
  }
  bool PrivateDecrypt(SLProgressProc progress, void* context, const void* input, int32_t inputLength, void* output,
                      int32_t* outputLength) const override {
    return Run(Operation::kPrivateDecrypt, progress, context, input, inputLength, output, outputLength);
  }
  bool PublicDecrypt(SLProgressProc progress, void* context, const void* input, int32_t inputLength, void* output,
                     int32_t* outputLength) const override {
    return Run(Operation::kPublicDecrypt, progress, context, input, inputLength, output, outputLength);
  }

 private:
  bool HasPrivate() const {
    if (!fKey) return false;
    BIGNUM* d = nullptr;
    bool has = EVP_PKEY_get_bn_param(fKey, OSSL_PKEY_PARAM_RSA_D, &d) == 1 && d != nullptr;
    BN_clear_free(d);
    ERR_clear_error();
    return has;
  }

  // Takes the key when it is an RSA key (with its private half when asked).
  bool Adopt(EVP_PKEY* key, bool needPrivate) {
    ERR_clear_error();
    if (!key) return false;
    if (!EVP_PKEY_is_a(key, "RSA")) {
      EVP_PKEY_free(key);
      return false;
    }
    EVP_PKEY_free(fKey);
    fKey = key;
    if (needPrivate && !HasPrivate()) {
      EVP_PKEY_free(fKey);
      fKey = nullptr;
      return false;
    }
    return true;
  }

  static EVP_PKEY* Decode(const void* bytes, int32_t length, int selection) {
    if (!bytes || length <= 0) return nullptr;
    EVP_PKEY* key = nullptr;
    OSSL_DECODER_CTX* decoder =
        OSSL_DECODER_CTX_new_for_pkey(&key, nullptr, nullptr, "RSA", selection, nullptr, nullptr);
    if (!decoder) return nullptr;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    size_t remaining = size_t(length);
    if (OSSL_DECODER_from_data(decoder, &data, &remaining) != 1) {
      EVP_PKEY_free(key);
      key = nullptr;
    }
    OSSL_DECODER_CTX_free(decoder);
    return key;
  }

  bool Run(Operation operation, SLProgressProc progress, void* context, const void* input, int32_t inputLength,
           void* output, int32_t* outputLength) const {
    if (!outputLength) return false;
    int32_t capacity = *outputLength;
    *outputLength = 0;
    int32_t size = GetSize();
    bool encrypting = operation == Operation::kPrivateEncrypt || operation == Operation::kPublicEncrypt;
    bool usesPrivate = operation == Operation::kPrivateEncrypt || operation == Operation::kPrivateDecrypt;
    if (size <= kPaddingSize || !input || inputLength <= 0 || !output || (usesPrivate && !HasPrivate())) return false;
    int32_t inBlock = encrypting ? size - kPaddingSize : size;
    if (!encrypting && inputLength % size != 0) return false;
    ContextPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, fKey, nullptr));
    if (!ctx) return false;
    int ready = 0;
    switch (operation) {
      case Operation::kPrivateEncrypt: ready = EVP_PKEY_sign_init(ctx.get()); break;
      case Operation::kPublicEncrypt: ready = EVP_PKEY_encrypt_init(ctx.get()); break;
      case Operation::kPrivateDecrypt: ready = EVP_PKEY_decrypt_init(ctx.get()); break;
      case Operation::kPublicDecrypt: ready = EVP_PKEY_verify_recover_init(ctx.get()); break;
    }
    if (ready != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) {
      ERR_clear_error();
      return false;
    }
    const unsigned char* in = static_cast<const unsigned char*>(input);
    unsigned char* out = static_cast<unsigned char*>(output);
    std::unique_ptr<unsigned char[]> block(new unsigned char[size_t(size)]);
    int32_t written = 0;
    for (int32_t offset = 0; offset < inputLength; offset += inBlock) {
      size_t chunk = size_t(std::min(inBlock, inputLength - offset));
      size_t produced = size_t(size);
      int ok = 0;
      switch (operation) {
        case Operation::kPrivateEncrypt: ok = EVP_PKEY_sign(ctx.get(), block.get(), &produced, in + offset, chunk); break;
        case Operation::kPublicEncrypt: ok = EVP_PKEY_encrypt(ctx.get(), block.get(), &produced, in + offset, chunk); break;
        case Operation::kPrivateDecrypt: ok = EVP_PKEY_decrypt(ctx.get(), block.get(), &produced, in + offset, chunk); break;
        case Operation::kPublicDecrypt:
          ok = EVP_PKEY_verify_recover(ctx.get(), block.get(), &produced, in + offset, chunk);
          break;
      }
      if (ok != 1 || int64_t(written) + int64_t(produced) > capacity) {
        ERR_clear_error();
        return false;
      }
      std::copy(block.get(), block.get() + produced, out + written);
      written += int32_t(produced);
      if (progress) progress(1, context);
    }
    *outputLength = written;
    return true;
  }

  EVP_PKEY* fKey;
};

}  // namespace

SLRSAKey* NewRSAKey(int32_t bits) {
  if (bits == 0) return new RSAKey(nullptr);
  if (bits < kMinimumBits || bits > kMaximumBits) return nullptr;
  EVP_PKEY* key = EVP_RSA_gen(unsigned(bits));
  if (!key) {
    ERR_clear_error();
    return nullptr;
  }
  return new RSAKey(key);
}

void DeleteRSAKey(SLRSAKey* key) { delete static_cast<RSAKey*>(key); }

EVP_PKEY* KeyOf(const SLRSAKey* key) { return key ? static_cast<const RSAKey*>(key)->Key() : nullptr; }

}  // namespace qzsli
