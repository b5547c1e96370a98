#include "platform/tagwork/VXLIFFTables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/fundus/VValueBag.h"

namespace nexa {

namespace {

constexpr char kXLIFFTablesMagic[8] = {'Q', 'Z', 'X', 'L', 'I', 'F', 'F', 'T'};
constexpr std::uint32_t kXLIFFTablesVersion = 1;
constexpr size_t kXLIFFTablesHeader = 16;
constexpr size_t kXLIFFTablesEntry = 16 + 8 * 3;

void PutXLIFFNumber(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

void PutXLIFFText(std::string& out, const std::u16string& text) {
  PutXLIFFNumber(out, text.size(), 4);
  for (char16_t unit : text) PutXLIFFNumber(out, unit, 2);
}

void PutXLIFFElement(std::string& out, const VXLIFFElement& element) {
  PutXLIFFText(out, element.name);
  PutXLIFFNumber(out, element.attributes.size(), 4);
  for (const auto& [key, value] : element.attributes) {
    PutXLIFFText(out, key);
    PutXLIFFText(out, value);
  }
  out.push_back(element.hasText ? 1 : 0);
  PutXLIFFText(out, element.text);
  PutXLIFFNumber(out, element.children.size(), 4);
  for (const VXLIFFElement& child : element.children) PutXLIFFElement(out, child);
}

// Reads a tree from bytes that may be damaged: every count is checked against what is left.
class XLIFFTreeReader {
 public:
  XLIFFTreeReader(const unsigned char* at, size_t size) : fAt(at), fLeft(size) {}

  bool Element(VXLIFFElement& out, int depth) {
    if (depth > VValueBag::kMaxDepth) return false;
    std::uint64_t attributes = 0, hasText = 0, children = 0;
    if (!Text(out.name) || !Number(attributes, 4) || attributes > fLeft / 8) return false;
    out.attributes.resize(size_t(attributes));
    for (auto& [key, value] : out.attributes)
      if (!Text(key) || !Text(value)) return false;
    if (!Number(hasText, 1) || hasText > 1 || !Text(out.text) || !Number(children, 4) || children > fLeft / 13)
      return false;
    out.hasText = hasText == 1;
    out.children.resize(size_t(children));
    for (VXLIFFElement& child : out.children)
      if (!Element(child, depth + 1)) return false;
    return true;
  }

  bool AtEnd() const { return fLeft == 0; }

 private:
  bool Number(std::uint64_t& out, int bytes) {
    if (fLeft < size_t(bytes)) return false;
    out = 0;
    for (int i = 0; i < bytes; ++i) out |= std::uint64_t(fAt[i]) << (8 * i);
    fAt += bytes;
    fLeft -= size_t(bytes);
    return true;
  }

  bool Text(std::u16string& out) {
    std::uint64_t length = 0;
    if (!Number(length, 4) || length > fLeft / 2) return false;
    out.resize(size_t(length));
    for (char16_t& unit : out) unit = char16_t(fAt[0] | (fAt[1] << 8)), fAt += 2;
    fLeft -= size_t(length) * 2;
    return true;
  }

  const unsigned char* fAt;
  size_t fLeft;
};

std::uint64_t GetXLIFFNumber(const unsigned char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t(at[i]) << (8 * i);
  return value;
}

std::uint64_t MixXLIFFHash(std::uint64_t value) {
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

struct XLIFFTablesEntry {
  VXLIFFBytesDigest digest;
  std::uint64_t offset = 0, length = 0;
};

// The tables of the process: their file and its index, each tree read from the file when asked.
struct XLIFFTablesInUse {
  std::mutex lock;
  bool chosen = false;
  std::string path;
  std::vector<XLIFFTablesEntry> entries;
};

XLIFFTablesInUse& XLIFFTables() {
  static XLIFFTablesInUse tables;
  return tables;
}

bool ReadXLIFFBytesAt(const std::string& path, std::uint64_t offset, std::string& out) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = pread(file, out.data() + done, out.size() - done, off_t(offset + done));
    if (n <= 0) break;
    done += size_t(n);
  }
  close(file);
  return done == out.size();
}

bool ReadXLIFFTablesIndex(XLIFFTablesInUse& tables, const std::string& path) {
  tables.path.clear();
  tables.entries.clear();
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0 || std::uint64_t(info.st_size) < kXLIFFTablesHeader) return false;
  const std::uint64_t fileSize = std::uint64_t(info.st_size);
  std::string header(kXLIFFTablesHeader, '\0');
  if (!ReadXLIFFBytesAt(path, 0, header)) return false;
  const auto* head = reinterpret_cast<const unsigned char*>(header.data());
  const std::uint64_t count = GetXLIFFNumber(head + 12, 4);
  if (std::memcmp(head, kXLIFFTablesMagic, 8) != 0 || GetXLIFFNumber(head + 8, 4) != kXLIFFTablesVersion ||
      count > (fileSize - kXLIFFTablesHeader) / kXLIFFTablesEntry)
    return false;
  std::string index(size_t(count) * kXLIFFTablesEntry, '\0');
  if (!ReadXLIFFBytesAt(path, kXLIFFTablesHeader, index)) return false;
  std::vector<XLIFFTablesEntry> entries(static_cast<size_t>(count));
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto* at = reinterpret_cast<const unsigned char*>(index.data()) + i * kXLIFFTablesEntry;
    XLIFFTablesEntry& entry = entries[i];
    entry.digest = {GetXLIFFNumber(at, 8), GetXLIFFNumber(at + 8, 8), GetXLIFFNumber(at + 16, 8)};
    entry.offset = GetXLIFFNumber(at + 24, 8);
    entry.length = GetXLIFFNumber(at + 32, 8);
    if (entry.offset > fileSize || entry.length > fileSize - entry.offset) return false;
    if (i > 0 && !(entries[i - 1].digest < entry.digest)) return false;
  }
  tables.path = path;
  tables.entries = std::move(entries);
  return true;
}

std::string XLIFFTablesBesideProgram() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : (exe.parent_path() / "xliff.tables").string();
}

}  // namespace

VXLIFFBytesDigest DigestXLIFFBytes(std::string_view bytes) {
  // Eight bytes a step: the start hashes every shipped file it reads.
  std::uint64_t first = 0x9E3779B97F4A7C15ull, second = 0xC2B2AE3D27D4EB4Full;
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    first = (first ^ word) * 0x100000001B3ull;
    first = (first << 29) | (first >> 35);
    second = (second + word * 0x9FB21C651E98DF25ull);
    second = ((second << 31) | (second >> 33)) * 0x87C37B91114253D5ull;
  }
  std::uint64_t tail = 0;
  for (size_t shift = 0; at < bytes.size(); ++at, shift += 8) tail |= std::uint64_t(uint8_t(bytes[at])) << shift;
  return {MixXLIFFHash(first ^ tail ^ bytes.size()), MixXLIFFHash(second + tail * 31 + bytes.size()), bytes.size()};
}

std::string WriteXLIFFTables(const std::vector<VXLIFFTableSource>& files) {
  struct Entry {
    VXLIFFBytesDigest digest;
    std::string tree;
  };
  std::vector<Entry> entries;
  for (const VXLIFFTableSource& file : files) {
    if (!file.tree) continue;
    Entry entry{DigestXLIFFBytes(file.bytes), std::string()};
    PutXLIFFElement(entry.tree, *file.tree);
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.digest < b.digest; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Entry& a, const Entry& b) { return a.digest == b.digest; }),
                entries.end());
  std::string out(kXLIFFTablesMagic, sizeof kXLIFFTablesMagic);
  PutXLIFFNumber(out, kXLIFFTablesVersion, 4);
  PutXLIFFNumber(out, entries.size(), 4);
  std::uint64_t offset = kXLIFFTablesHeader + entries.size() * kXLIFFTablesEntry;
  for (const Entry& entry : entries) {
    PutXLIFFNumber(out, entry.digest.first, 8);
    PutXLIFFNumber(out, entry.digest.second, 8);
    PutXLIFFNumber(out, entry.digest.size, 8);
    PutXLIFFNumber(out, offset, 8);
    PutXLIFFNumber(out, entry.tree.size(), 8);
    offset += entry.tree.size();
  }
  for (const Entry& entry : entries) out += entry.tree;
  return out;
}

bool UseXLIFFTables(const std::string& path) {
  XLIFFTablesInUse& tables = XLIFFTables();
  std::lock_guard guard(tables.lock);
  tables.chosen = true;
  return ReadXLIFFTablesIndex(tables, path);
}

std::shared_ptr<const VXLIFFElement> FindInXLIFFTables(const VXLIFFBytesDigest& digest) {
  XLIFFTablesInUse& tables = XLIFFTables();
  std::string tree;
  {
    std::lock_guard guard(tables.lock);
    if (!tables.chosen) {
      tables.chosen = true;
      ReadXLIFFTablesIndex(tables, XLIFFTablesBesideProgram());
    }
    auto found = std::lower_bound(tables.entries.begin(), tables.entries.end(), digest,
                                  [](const XLIFFTablesEntry& entry, const VXLIFFBytesDigest& key) { return entry.digest < key; });
    if (found == tables.entries.end() || found->digest != digest) return nullptr;
    tree.resize(size_t(found->length));
    if (!ReadXLIFFBytesAt(tables.path, found->offset, tree)) return nullptr;
  }
  auto root = std::make_shared<VXLIFFElement>();
  XLIFFTreeReader reader(reinterpret_cast<const unsigned char*>(tree.data()), tree.size());
  if (!reader.Element(*root, 0) || !reader.AtEnd() || root->name != u"xliff") return nullptr;
  return root;
}

}  // namespace nexa
