#pragma once
// Helpers of the source files. Names a structure holds (forms, tables, menu bars, lists, objects)
// become file names when its sources are written. A stored name is outside input: one that is not
// a plain file name would write outside its folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The 1-based line of the first byte that is not valid UTF-8; 0 when all are.
inline long FirstBadUTF8Line(const std::string& bytes) {
  long line = 1;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > bytes.size()) return line;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 2) return line;
    if (c == '\n') ++line;
    i += n;
  }
  return 0;
}

// The whole content of a source file; false when it cannot be read.
inline bool ReadSourceBytes(const std::filesystem::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The files of a source folder with that extension, sorted: none for a folder that is not there,
// false (a problem said) for something that is not a folder.
inline bool ListSourceFiles(const std::filesystem::path& folder, const char* extension,
                            std::vector<std::filesystem::path>& out, std::vector<std::string>& problems) {
  std::error_code ec;
  if (!std::filesystem::exists(folder, ec)) return true;
  if (!std::filesystem::is_directory(folder, ec)) {
    problems.push_back(folder.string() + ": not a folder");
    return false;
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == extension) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return true;
}
