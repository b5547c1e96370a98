#include "data/DBFMemoFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kDBaseBlockSize = 512;
// Memo files are read whole; one this large is no memo file of a table we can import.
constexpr std::uintmax_t kMaxMemoFileBytes = 1u << 30;

uint32_t LittleEndian(const std::string& bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = count; i-- > 0;) value = (value << 8) | uint8_t(bytes[at + i]);
  return value;
}

uint32_t BigEndian(const std::string& bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | uint8_t(bytes[at + i]);
  return value;
}

// The file beside the table with the extension, in the case the table's own has or the other.
fs::path Beside(const fs::path& table, const std::string& lower) {
  std::string upper;
  for (char c : lower) upper += char(std::toupper(uint8_t(c)));
  for (const std::string& extension : {lower, upper}) {
    fs::path candidate = table;
    candidate.replace_extension(extension);
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}

}  // namespace

bool DBFMemoFile::Open(const std::string& tablePath) {
  fOpen = false;
  fBytes.clear();
  fs::path path = Beside(tablePath, ".fpt");
  fLayout = path.empty() ? Layout::kDBase : Layout::kFox;
  if (path.empty()) path = Beside(tablePath, ".dbt");
  std::error_code error;
  if (path.empty() || fs::file_size(path, error) > kMaxMemoFileBytes || error) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  fBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad() || fBytes.size() < 8) return false;
  fBlockSize = kDBaseBlockSize;
  if (fLayout == Layout::kFox) {
    fBlockSize = BigEndian(fBytes, 6, 2);
  } else if (fBytes.size() >= 22 && LittleEndian(fBytes, 20, 2) >= 64) {
    // dBASE IV gives its block size here; dBASE III leaves it 0 and always has 512.
    fBlockSize = LittleEndian(fBytes, 20, 2);
  }
  if (fBlockSize == 0) fBlockSize = kDBaseBlockSize;
  fOpen = true;
  return true;
}

std::string DBFMemoFile::Read(uint32_t block) const {
  const uint64_t start = uint64_t(block) * fBlockSize;
  if (!fOpen || block == 0 || start >= fBytes.size()) return {};
  const size_t at = size_t(start), left = fBytes.size() - at;
  if (fLayout == Layout::kFox) {
    if (left < 8) return {};
    return fBytes.substr(at + 8, std::min<size_t>(BigEndian(fBytes, at + 4, 4), left - 8));
  }
  if (left >= 8 && fBytes.compare(at, 4, "\xFF\xFF\x08\x00", 4) == 0) {
    // dBASE IV: the length counts the eight bytes before the text.
    const uint32_t length = LittleEndian(fBytes, at + 4, 4);
    return length < 8 ? std::string() : fBytes.substr(at + 8, std::min<size_t>(length - 8, left - 8));
  }
  const size_t end = fBytes.find('\x1A', at);
  return fBytes.substr(at, (end == std::string::npos ? fBytes.size() : end) - at);
}

uint32_t DBFMemoFile::BlockOf(const char* field, size_t width) {
  if (width == 4) return LittleEndian(std::string(field, 4), 0, 4);
  uint64_t block = 0;
  for (size_t i = 0; i < width; ++i) {
    const char c = field[i];
    if (c >= '0' && c <= '9') block = block * 10 + uint64_t(c - '0');
    else if (c != ' ' && c != '\0') return 0;
    if (block > UINT32_MAX) return 0;
  }
  return uint32_t(block);
}
