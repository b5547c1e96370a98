#include "language/interpreter/VCommandTables.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "language/interpreter/LanguageNameMatch.h"

using nexa::sLONG;
using nexa::VString;

namespace {

// "QzLT", then the layout's number: a new layout is a new number, and a file of another layout
// is compiled again rather than misread.
constexpr uint8_t kMagic[4] = {'Q', 'z', 'L', 'T'};
constexpr uint32_t kLayout = 1;
// Magic, layout, syntax length and digest; the file's own digest at its end.
constexpr size_t kHeaderSize = 4 + 4 + 8 + 8;
constexpr size_t kDigestSize = 8;

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  Put32(out, uint32_t(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads forward through the file's bytes; once a read runs past the end every later one fails.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

  bool Get32(uint32_t& out) {
    uint64_t value;
    if (!Get(4, value)) return false;
    out = uint32_t(value);
    return true;
  }
  bool Get64(uint64_t& out) { return Get(8, out); }
  bool GetBytes(std::vector<uint8_t>& out) {
    uint32_t count;
    if (!Get32(count) || count > fSize - fAt) return false;
    out.assign(fData + fAt, fData + fAt + count);
    fAt += count;
    return true;
  }
  bool GetName(VString& out) {
    uint32_t units;
    if (!Get32(units) || units > (fSize - fAt) / 2) return false;
    std::u16string text(units, u'\0');
    for (uint32_t i = 0; i < units; ++i) text[i] = char16_t(fData[fAt + 2 * i] | fData[fAt + 2 * i + 1] << 8);
    fAt += 2 * size_t(units);
    out = VString(std::u16string_view(text));
    return true;
  }
  // A count of items each at least `itemSize` bytes long, so that a damaged count never reserves
  // more than the file could hold.
  bool GetCount(size_t itemSize, uint32_t& out) { return Get32(out) && out <= (fSize - fAt) / itemSize; }
  bool AtEnd() const { return fAt == fSize; }

 private:
  bool Get(size_t bytes, uint64_t& out) {
    if (bytes > fSize - fAt) return false;
    out = 0;
    for (size_t i = 0; i < bytes; ++i) out |= uint64_t(fData[fAt + i]) << (8 * i);
    fAt += bytes;
    return true;
  }

  const uint8_t* fData;
  size_t fSize;
  size_t fAt = 0;
};

}  // namespace

uint64_t VCommandTables::Digest(const uint8_t* data, size_t size) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
  return hash;
}

bool VCommandTables::Make(const uint8_t* syntax, size_t size) {
  *this = VCommandTables();
  return VMakeSYNT(syntax, size).MakeSyntaxTable(names, block) && VMakeGRAM(syntax, size).MakeGrammar(grammar);
}

void VCommandTables::SortNames() {
  nameOrder.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    const VString& name = names[i].first;
    if (!name.IsEmpty() && name[0] != u'@') nameOrder.push_back(uint32_t(i + 1));
  }
  const LanguageNameLess less;
  std::stable_sort(nameOrder.begin(), nameOrder.end(),
                   [&](uint32_t a, uint32_t b) { return less(names[a - 1].first, names[b - 1].first); });
}

std::vector<uint8_t> VCommandTables::Write(const uint8_t* syntax, size_t syntaxSize) const {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  Put32(out, kLayout);
  Put64(out, syntaxSize);
  Put64(out, Digest(syntax, syntaxSize));
  Put32(out, uint32_t(names.size()));
  for (const auto& [name, theme] : names) {
    Put32(out, uint32_t(theme));
    const std::u16string units = name.ToU16();
    Put32(out, uint32_t(units.size()));
    for (char16_t unit : units) {
      out.push_back(uint8_t(unit));
      out.push_back(uint8_t(unit >> 8));
    }
  }
  PutBytes(out, block);
  PutBytes(out, grammar);
  Put32(out, uint32_t(nameOrder.size()));
  for (uint32_t number : nameOrder) Put32(out, number);
  Put64(out, Digest(out.data(), out.size()));
  return out;
}

bool VCommandTables::Read(const uint8_t* file, size_t fileSize, const uint8_t* syntax, size_t syntaxSize) {
  *this = VCommandTables();
  if (fileSize < kHeaderSize + kDigestSize || std::memcmp(file, kMagic, 4) != 0) return false;
  Reader trailer(file + fileSize - kDigestSize, kDigestSize);
  uint64_t digest;
  if (!trailer.Get64(digest) || digest != Digest(file, fileSize - kDigestSize)) return false;
  Reader in(file + 4, fileSize - 4 - kDigestSize);
  uint32_t layout;
  uint64_t madeFromSize, madeFromDigest;
  if (!in.Get32(layout) || layout != kLayout || !in.Get64(madeFromSize) || madeFromSize != syntaxSize ||
      !in.Get64(madeFromDigest) || madeFromDigest != Digest(syntax, syntaxSize))
    return false;
  VCommandTables read;
  uint32_t count;
  if (!in.GetCount(8, count)) return false;
  read.names.resize(count);
  for (auto& [name, theme] : read.names) {
    uint32_t number;
    if (!in.Get32(number) || !in.GetName(name)) return false;
    theme = sLONG(number);
  }
  if (!in.GetBytes(read.block) || !in.GetBytes(read.grammar) || !in.GetCount(4, count)) return false;
  read.nameOrder.resize(count);
  for (uint32_t& number : read.nameOrder)
    if (!in.Get32(number)) return false;
  if (!in.AtEnd()) return false;
  *this = std::move(read);
  return true;
}

std::filesystem::path VCommandTables::ProgramFilePath() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : program.parent_path() / kFileName;
}
