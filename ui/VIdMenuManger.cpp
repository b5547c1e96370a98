#include "ui/VIdMenuManger.h"

#include <algorithm>
#include <cstring>

using nexa::sLONG;

void VIdMenuManger::Load(bool force, const std::vector<sLONG>& barNumbers, const std::vector<sLONG>& sharedIds) {
  if (fLoaded && !force) return;
  fLoaded = true;
  fBarNumbers = barNumbers;
  fSharedIds = sharedIds;
}

sLONG VIdMenuManger::NextFreeNumber(std::vector<sLONG>& numbers, sLONG start) {
  std::sort(numbers.begin(), numbers.end());
  sLONG candidate = start;
  for (sLONG n : numbers) {
    if (n < candidate) continue;
    if (n > candidate) break;
    ++candidate;
  }
  numbers.push_back(candidate);
  return candidate;
}

namespace MenuBarListData {

bool IsDamaged(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 3) return true;
  uint32_t count = 0;
  if (bytes.size() >= 4) std::memcpy(&count, bytes.data(), 4);
  // The size as the stored form counts it: unsigned, so a short list wraps and differs.
  return uint32_t(bytes.size() - 4) / 4 != count;
}

std::vector<sLONG> Read(const std::vector<uint8_t>& bytes) {
  std::vector<sLONG> ids;
  if (IsDamaged(bytes)) return ids;
  uint32_t count = 0;
  std::memcpy(&count, bytes.data(), 4);
  for (uint32_t i = 0; i < count; ++i) {
    sLONG id = 0;
    std::memcpy(&id, bytes.data() + 4 + 4 * i, 4);
    ids.push_back(id);
  }
  return ids;
}

std::vector<uint8_t> Write(const std::vector<sLONG>& ids) {
  std::vector<uint8_t> bytes(4 + 4 * ids.size());
  const uint32_t count = uint32_t(ids.size());
  std::memcpy(bytes.data(), &count, 4);
  if (!ids.empty()) std::memcpy(bytes.data() + 4, ids.data(), 4 * ids.size());
  return bytes;
}

void RemoveId(std::vector<uint8_t>& bytes, sLONG id) {
  std::vector<sLONG> ids = Read(bytes);
  auto it = std::find(ids.begin(), ids.end(), id);
  if (IsDamaged(bytes) || it == ids.end()) return;
  ids.erase(it);
  bytes = Write(ids);
}

}  // namespace MenuBarListData
