#include "platform/vuzorere/LayerOptions.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/vuzorere/MacMemory.h"

namespace vuzorere {

namespace {
std::atomic<nexa::uLONG> sOptions{0};
}  // namespace

nexa::uLONG SetLayerOptions(nexa::uLONG mask, nexa::uLONG value) {
  nexa::uLONG previous = sOptions.load();
  while (!sOptions.compare_exchange_weak(previous, (previous & ~mask) | (value & mask))) {
  }
  return previous;
}

nexa::uLONG GetLayerOptions() { return sOptions.load(); }

bool WriteLeakReport(const std::string& path) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "Relocatable blocks in use: " << static_cast<long long>(GetZoneBytesInUse()) << " bytes\n";
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (!ec) return true;
  std::filesystem::remove(temporary, ec);
  return false;
}

}  // namespace vuzorere
