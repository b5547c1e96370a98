#pragma once
// Small helpers of the legacy data readers: unaligned loads of machine-order words, and the
// split of stored texts at a separator.
#include <cstring>
#include <string>
#include <vector>

#include "platform/fundus/Kernel.h"

inline nexa::uWORD LegacyLoadU16(const nexa::uBYTE* p) {
  nexa::uWORD v;
  std::memcpy(&v, p, 2);
  return v;
}
inline nexa::uLONG LegacyLoadU32(const nexa::uBYTE* p) {
  nexa::uLONG v;
  std::memcpy(&v, p, 4);
  return v;
}

// Every part between separators, empty ones included.
inline std::vector<std::string> SplitLegacyText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}
