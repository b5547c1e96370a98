#include "platform/fundus/VChecksumSHA1.h"

#include <openssl/evp.h>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueText.h"

namespace nexa {

VError VChecksumSHA1::GetChecksumFromBytesHexa(const void* data, VSize size, VString& out) {
  out.Clear();
  if (size && !data) return VE_INVALID_PARAMETER;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data, size, digest, &length, EVP_sha1(), nullptr) != 1) return VE_UNIMPLEMENTED;
  out.FromUTF8(valuetext::HexDigits(digest, length, false));
  return VE_OK;
}

}  // namespace nexa
