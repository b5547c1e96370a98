#include "design/formwizard/VWordArray.h"

#include <cstring>

using namespace nexa;

namespace {

sLONG VWACompareWords(sWORD a, sWORD b) { return a > b ? 1 : a < b ? -1 : 0; }

// The rectangle's four values in their stored order: top, left, bottom, right.
void VWAReadRect(const void* p, sWORD out[4]) { std::memcpy(out, p, 8); }

}  // namespace

sLONG VWordArray::Compare(const void* a, const void* b) const {
  sWORD x, y;
  std::memcpy(&x, a, 2);
  std::memcpy(&y, b, 2);
  return VWACompareWords(x, y);
}

sWORD VWordArray::GetWord(sLONG index) const {
  sWORD value = 0;
  GetAt(index, &value);
  return value;
}

void VWordArray::SetWord(sLONG index, sWORD value) {
  if (index < 0 || index >= GetCount()) return;
  std::memcpy(Lock() + size_t(index) * 2, &value, 2);
  MarkUnsorted();
}

sLONG VRectArray::Compare(const void* a, const void* b) const {
  sWORD x[4], y[4];
  VWAReadRect(a, x);
  VWAReadRect(b, y);
  if (const sLONG c = VWACompareWords(x[0], y[0])) return c;
  return VWACompareWords(x[1], y[1]);
}

LegacyRect VRectArray::GetRect(sLONG index) const {
  sWORD v[4] = {0, 0, 0, 0};
  GetAt(index, v);
  return LegacyRect{v[0], v[1], v[2], v[3]};
}

bool VRectArray::InsertRect(sLONG index, const LegacyRect& r) {
  const sWORD v[4] = {r.top, r.left, r.bottom, r.right};
  return InsertAt(index, v);
}
