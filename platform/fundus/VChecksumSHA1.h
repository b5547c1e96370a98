#pragma once
// SHA-1 digests, for the formats and commands that name SHA-1; not a safe hash for new uses.
#include "platform/fundus/VObject.h"

namespace nexa {

class VString;

class VChecksumSHA1 {
 public:
  // 40 lower-case hexadecimal digits; empty, with an error, when no digest can be made.
  static VError GetChecksumFromBytesHexa(const void* data, VSize size, VString& out);
};

}  // namespace nexa
