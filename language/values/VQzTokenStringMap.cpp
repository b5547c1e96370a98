#include "language/values/VQzTokenStringMap.h"

#include <cstring>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VMemory.h"

using namespace nexa;

namespace {

// FNV-1a over the length byte and the characters.
uint32_t HashBytes(const uint8_t* pstring) {
  uint32_t h = 2166136261u;
  for (sLONG i = 0; i <= pstring[0]; ++i) {
    h ^= pstring[i];
    h *= 16777619u;
  }
  return h;
}

}  // namespace

VQzTokenStringMap::VQzTokenStringMap() = default;

VQzTokenStringMap::~VQzTokenStringMap() { VMemory::Free(fBuffer); }

const VString& VQzTokenStringMap::GetString(const uint8_t* pstring) {
  if (!pstring) return fEmpty;
  const uint32_t hash = HashBytes(pstring);
  const sLONG size = sLONG(pstring[0]) + 1;
  auto [first, last] = fIndex.equal_range(hash);
  for (auto it = first; it != last; ++it) {
    const sLONG position = it->second;
    if (std::memcmp(fBuffer + fOffsets[size_t(position)], pstring, size_t(size)) == 0)
      return fStrings[size_t(position)];
  }

  VString converted;
  if (!MacStringToVString(pstring + 1, pstring[0], converted)) converted.Clear();
  if (fUsed + size > fCapacity) {
    auto* grown = static_cast<uint8_t*>(VMemory::Realloc(fBuffer, size_t(fCapacity + kGrowth)));
    if (!grown) return fEmpty;
    fBuffer = grown;
    fCapacity += kGrowth;
  }
  std::memcpy(fBuffer + fUsed, pstring, size_t(size));
  const sLONG position = sLONG(fStrings.size());
  fOffsets.push_back(fUsed);
  fUsed += size;
  fIndex.emplace(hash, position);
  fStrings.push_back(std::move(converted));
  return fStrings.back();
}
