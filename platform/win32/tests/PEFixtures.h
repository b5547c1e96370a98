#pragma once
// The executables and the icon file of make-pe-fixture.sh (data/): icon group 205 of 4 images
// (ids 1-4) and group 300 (id 5) in 1033, version 1 in 1033 ("CompanyName" Qz, "productname" in
// lower case) and 1036; six.ico holds 6 images of 16 to 48 pixels.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

inline std::filesystem::path PEFixture(const char* name) {
  return std::filesystem::path(QZ_SOURCE_DIR) / "platform/win32/tests/data" / name;
}

inline std::vector<uint8_t> PEFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
