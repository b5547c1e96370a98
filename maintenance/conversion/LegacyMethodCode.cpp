#include "maintenance/conversion/LegacyMethodCode.h"

#include <cstdlib>
#include <cstring>

#include "language/interpreter/TokenLine.h"
#include "legacy/compat/VSwapMgr.h"

using namespace nexa;

namespace {

sLONG MachineWord(const std::vector<uBYTE>& b, size_t at) {
  sWORD v = 0;
  std::memcpy(&v, &b[at], 2);
  return v;
}

}  // namespace

bool ConvertLegacyMethodCode(std::vector<uBYTE>& data) {
  if (data.size() <= 9 || data.size() > 0x7FFFFFFF) return false;
  if (!VSwapMgr::SwapTokenBlob(data.data(), sLONG(data.size()), true)) return false;
  // Lines: a size word L (the next line starts L + 2 bytes further), the 16-byte header whose
  // second word is the tokens' length, the tokens. A line or token that would run past the data
  // ends the walk.
  const sLONG lines = std::abs(MachineWord(data, 8));
  size_t line = 10;
  for (sLONG n = 0; n < lines && line + 2 + size_t(kTokenLineHeaderSize) <= data.size(); ++n) {
    const sLONG size = MachineWord(data, line);
    const sLONG length = MachineWord(data, line + 4);
    if (size < kTokenLineHeaderSize || line + 2 + size_t(size) > data.size()) break;
    const size_t start = line + 2 + size_t(kTokenLineHeaderSize);
    const size_t end = start + size_t(length < 0 ? 0 : length);
    if (end > line + 2 + size_t(size)) break;
    for (size_t t = start; t < end;) {
      const sLONG tokenSize = TokenSizeWithin(&data[t], sLONG(end - t));
      if (tokenSize == 0) break;
      if (data[t] == kTokenConstant && tokenSize >= 4) {
        if (data[t + 2] == kTokenLongint) data[t + 3] |= 1;
        else data[t + 3] &= uBYTE(~1u);
      }
      t += size_t(tokenSize);
    }
    line += 2 + size_t(size);
  }
  return true;
}
