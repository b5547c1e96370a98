// NTLM version 1 needs MD4 and single DES, which OpenSSL 3 only keeps in its low-level interface.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <cstring>

#include <openssl/des.h>
#include <openssl/md4.h>

#include "platform/qzsli/QzSLIInternal.h"

namespace qzsli {

namespace {

// Seven key bytes spread over the eight bytes of a DES key, parity in the low bit.
void MakeDesKey(const unsigned char* in, DES_cblock* key) {
  unsigned char* k = *key;
  k[0] = in[0] >> 1;
  k[1] = uint8_t(((in[0] & 0x01) << 6) | (in[1] >> 2));
  k[2] = uint8_t(((in[1] & 0x03) << 5) | (in[2] >> 3));
  k[3] = uint8_t(((in[2] & 0x07) << 4) | (in[3] >> 4));
  k[4] = uint8_t(((in[3] & 0x0F) << 3) | (in[4] >> 5));
  k[5] = uint8_t(((in[4] & 0x1F) << 2) | (in[5] >> 6));
  k[6] = uint8_t(((in[5] & 0x3F) << 1) | (in[6] >> 7));
  k[7] = in[6] & 0x7F;
  for (int i = 0; i < 8; ++i) k[i] = uint8_t(k[i] << 1);
  DES_set_odd_parity(key);
}

class Ntlm final : public SLNtlm {
 public:
  bool Operation1(const void* password, int32_t length, const void*, void* output) override {
    if (!output || length < 0 || (!password && length > 0)) return false;
    MD4(static_cast<const unsigned char*>(password), size_t(length), static_cast<unsigned char*>(output));
    return true;
  }

  bool Operation2(const void* password, int32_t length, const void* challenge, void* output) override {
    if (!challenge) return false;
    unsigned char hash[21] = {0};
    if (!Operation1(password, length, nullptr, hash)) return false;
    DES_cblock block;
    std::memcpy(block, challenge, 8);
    unsigned char* out = static_cast<unsigned char*>(output);
    for (int i = 0; i < 3; ++i) {
      DES_cblock key;
      DES_key_schedule schedule;
      MakeDesKey(hash + 7 * i, &key);
      DES_set_key_unchecked(&key, &schedule);
      DES_ecb_encrypt(&block, reinterpret_cast<DES_cblock*>(out + 8 * i), &schedule, DES_ENCRYPT);
    }
    OPENSSL_cleanse(hash, sizeof hash);
    return true;
  }
};

}  // namespace

SLNtlm* NewNtlm() { return new Ntlm(); }
void DeleteNtlm(SLNtlm* ntlm) { delete static_cast<Ntlm*>(ntlm); }

}  // namespace qzsli
