#include "platform/vuzorere/Gestalt.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace vuzorere {

namespace {

constexpr nexa::uLONG Code(const char (&text)[5]) {
  return (nexa::uLONG(uint8_t(text[0])) << 24) | (nexa::uLONG(uint8_t(text[1])) << 16) |
         (nexa::uLONG(uint8_t(text[2])) << 8) | nexa::uLONG(uint8_t(text[3]));
}

nexa::sLONG SystemVersion() {
  struct utsname names {};
  int major = 0, minor = 0, fix = 0;
  if (uname(&names) == 0) std::sscanf(names.release, "%d.%d.%d", &major, &minor, &fix);
  return nexa::sLONG((std::clamp(major, 0, 255) << 8) | (std::clamp(minor, 0, 15) << 4) | std::clamp(fix, 0, 15));
}

nexa::sLONG PhysicalMemory() {
  long long bytes = (long long)sysconf(_SC_PHYS_PAGES) * (long long)sysconf(_SC_PAGESIZE);
  return nexa::sLONG(std::clamp<long long>(bytes, 0, 0x7FFFFFFF));
}

bool IsSystemSelector(nexa::uLONG selector) {
  return selector == Code("sysv") || selector == Code("ram ") || selector == Code("lram");
}

std::mutex gAnnouncedMutex;
std::map<nexa::uLONG, nexa::sLONG>& Announced() {
  static std::map<nexa::uLONG, nexa::sLONG> values;
  return values;
}

}  // namespace

nexa::sWORD Gestalt(nexa::uLONG selector, nexa::sLONG* response) {
  if (selector == Code("sysv")) {
    *response = SystemVersion();
  } else if (selector == Code("ram ") || selector == Code("lram")) {
    *response = PhysicalMemory();
  } else {
    std::lock_guard<std::mutex> lock(gAnnouncedMutex);
    const auto it = Announced().find(selector);
    if (it == Announced().end()) return kGestaltUnknownSelector;
    *response = it->second;
  }
  return 0;
}

nexa::sWORD ReplaceGestaltValue(nexa::uLONG selector, nexa::sLONG value) {
  if (IsSystemSelector(selector)) return kGestaltDuplicateSelector;
  std::lock_guard<std::mutex> lock(gAnnouncedMutex);
  Announced()[selector] = value;
  return 0;
}

}  // namespace vuzorere
