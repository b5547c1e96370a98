#include "platform/fundus/VChecksumMD5.h"

#include <openssl/evp.h>

#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueText.h"

namespace nexa {

struct VChecksumMD5::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  bool started = false;
  ~Context() { EVP_MD_CTX_free(md); }
};

VChecksumMD5::VChecksumMD5() : fContext(new Context) { Reset(); }

VChecksumMD5::~VChecksumMD5() { delete fContext; }

VError VChecksumMD5::Reset() {
  fContext->started = fContext->md && EVP_DigestInit_ex(fContext->md, EVP_md5(), nullptr) == 1;
  return fContext->started ? VE_OK : VE_UNIMPLEMENTED;
}

VError VChecksumMD5::Update(const void* data, VSize size) {
  if (!fContext->started) return VE_UNIMPLEMENTED;
  if (size && !data) return VE_INVALID_PARAMETER;
  return EVP_DigestUpdate(fContext->md, data, size) == 1 ? VE_OK : VE_UNIMPLEMENTED;
}

VError VChecksumMD5::GetChecksum(Digest& out) {
  out.fill(0);
  unsigned int length = 0;
  bool ok = fContext->started && EVP_DigestFinal_ex(fContext->md, out.data(), &length) == 1 && length == out.size();
  VError err = Reset();
  return ok ? err : VE_UNIMPLEMENTED;
}

VError VChecksumMD5::GetChecksumFromBytes(const void* data, VSize size, Digest& out) {
  VChecksumMD5 md5;
  VError err = md5.Update(data, size);
  if (err != VE_OK) {
    out.fill(0);
    return err;
  }
  return md5.GetChecksum(out);
}

VError VChecksumMD5::GetChecksumFromBytesHexa(const void* data, VSize size, VString& out) {
  Digest digest;
  VError err = GetChecksumFromBytes(data, size, digest);
  if (err == VE_OK)
    EncodeChecksumHexa(digest, out);
  else
    out.Clear();
  return err;
}

VError VChecksumMD5::GetChecksumFromStringUTF8Hexa(const VString& text, VString& out) {
  std::string utf8 = text.ToUTF8();
  return GetChecksumFromBytesHexa(utf8.data(), utf8.size(), out);
}

void VChecksumMD5::EncodeChecksumHexa(const Digest& digest, VString& out) {
  out.FromUTF8(valuetext::HexDigits(digest.data(), digest.size(), false));
}

void VChecksumMD5::EncodeChecksumBase64(const Digest& digest, VString& out) {
  unsigned char text[4 * ((16 + 2) / 3) + 1];
  int length = EVP_EncodeBlock(text, digest.data(), int(digest.size()));
  out.FromUTF8(std::string_view(reinterpret_cast<char*>(text), size_t(length)));
}

}  // namespace nexa
