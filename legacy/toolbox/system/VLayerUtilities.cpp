#include "legacy/toolbox/system/VLayerUtilities.h"

#include <algorithm>
#include <cstring>

namespace oldbox {

void StripExtension(uBYTE* pname) {
  const sLONG length = pname[0];
  for (sLONG at = length; at >= 1 && at > length - 4; --at) {
    if (pname[at] == '/') return;
    if (pname[at] == '.') {
      pname[0] = uBYTE(at - 1);
      return;
    }
  }
}

void ReplaceExtension(uBYTE* pname, const uBYTE* extension3) {
  StripExtension(pname);
  if (pname[0] > 251) return;
  pname[pname[0] + 1] = '.';
  std::memcpy(pname + pname[0] + 2, extension3, 3);
  pname[0] = uBYTE(pname[0] + 4);
}

sLONG CStringLength(const char* text) { return sLONG(std::strlen(text)); }

sLONG UniCStringLength(const uWORD* text) {
  sLONG length = 0;
  while (text[length]) ++length;
  return length;
}

void CopyCString(const char* source, char* target) { std::memcpy(target, source, std::strlen(source) + 1); }

uBYTE* CopyPStringBounded(const uBYTE* source, uBYTE* target, sLONG size) {
  if (size <= 0) return target;
  const sLONG length = std::min<sLONG>(source[0], size - 1);
  std::memmove(target + 1, source + 1, size_t(length));
  target[0] = uBYTE(length);
  return target;
}

sLONG ComparePStrings(const uBYTE* a, const uBYTE* b) {
  const int order = std::memcmp(a + 1, b + 1, std::min(a[0], b[0]));
  return order != 0 ? sLONG(order) : sLONG(a[0]) - sLONG(b[0]);
}

void PStringToCString(const uBYTE* source, char* target, sLONG size) {
  if (size <= 0) return;
  const sLONG length = std::min<sLONG>(size, source[0] + 1) - 1;
  std::memmove(target, source + 1, size_t(length));
  target[length] = 0;
}

void CStringToPString(const char* source, uBYTE* target, sLONG size) {
  if (size <= 0) return;
  const sLONG length = std::min<sLONG>(sLONG(std::strlen(source)), std::min<sLONG>(size - 1, 255));
  std::memmove(target + 1, source, size_t(length));
  target[0] = uBYTE(length);
}

}  // namespace oldbox
