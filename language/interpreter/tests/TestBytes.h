#pragma once
// Byte fixtures written by hand in the tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "language/interpreter/TokenLine.h"

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}

// A line of version 12 holding the given token bytes.
inline std::vector<uint8_t> Line(const std::vector<uint8_t>& tokens) {
  std::vector<uint8_t> line(std::max<size_t>(16 + tokens.size(), 24), 0);
  WriteTokenLineHeader(line.data(), nexa::sWORD(tokens.size()));
  std::memcpy(line.data() + 16, tokens.data(), tokens.size());
  return line;
}

// A handle holding the bytes, and the bytes a handle holds.
inline Handle HandleOf(const std::vector<uint8_t>& bytes) {
  Handle h = NewHandleChecked(nexa::sLONG8(bytes.size()));
  if (h && !bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
  return h;
}

inline std::vector<uint8_t> BytesOf(Handle h) {
  if (!h) return {};
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  return std::vector<uint8_t>(p, p + GetHandleSizeOrZero(h));
}
