#pragma once
// Byte fixtures written by hand in the tests.
#include <cstdint>
#include <initializer_list>
#include <vector>

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}
