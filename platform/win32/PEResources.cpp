#include "platform/win32/PEResources.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace win32 {

namespace {

constexpr uint32_t kPEResourceDirectory = 2;  // the data directory of the resources
constexpr size_t kPESectionHeader = 40;
constexpr int kPEMaxEntries = 65536;  // of one directory

uint16_t PERead16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint32_t PERead32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
void PEWrite16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void PEWrite32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
bool PEFits(size_t size, uint64_t at, uint64_t length) { return at <= size && length <= size - at; }
uint32_t PEAlign(uint32_t value, uint32_t alignment) {
  return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

struct PEHeaders {
  size_t optional = 0;        // offset of the optional header
  size_t directories = 0;     // offset of the data directories
  uint32_t directoryCount = 0;
  size_t sections = 0;        // offset of the section table
  uint16_t sectionCount = 0;
  PEImageFacts facts;
};

bool PEReadHeaders(const std::vector<uint8_t>& file, PEHeaders& h, std::string& problem) {
  if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z') return problem = "not an executable (no MZ header)", false;
  const uint32_t pe = PERead32(file, 0x3C);
  if (!PEFits(file.size(), pe, 24) || std::memcmp(&file[pe], "PE\0\0", 4) != 0)
    return problem = "not a PE image (no PE signature)", false;
  h.sectionCount = PERead16(file, pe + 6);
  const uint16_t optionalSize = PERead16(file, pe + 20);
  h.optional = pe + 24;
  if (!PEFits(file.size(), h.optional, optionalSize) || optionalSize < 2) return problem = "truncated optional header", false;
  const uint16_t magic = PERead16(file, h.optional);
  if (magic != 0x10B && magic != 0x20B) return problem = "unknown optional header", false;
  h.facts.pe32Plus = magic == 0x20B;
  const size_t countAt = h.optional + (h.facts.pe32Plus ? 108 : 92);
  if (countAt + 4 > h.optional + optionalSize) return problem = "truncated optional header", false;
  h.facts.sectionAlignment = PERead32(file, h.optional + 32);
  h.facts.fileAlignment = PERead32(file, h.optional + 36);
  h.facts.sizeOfImage = PERead32(file, h.optional + 56);
  h.facts.checksum = PERead32(file, h.optional + 64);
  h.directoryCount = PERead32(file, countAt);
  h.directories = countAt + 4;
  if (h.directoryCount > 16 || h.directories + 8ull * h.directoryCount > h.optional + optionalSize)
    return problem = "bad data directories", false;
  h.sections = h.optional + optionalSize;
  if (!PEFits(file.size(), h.sections, uint64_t(kPESectionHeader) * h.sectionCount)) return problem = "truncated section table", false;
  if (h.facts.fileAlignment == 0 || h.facts.sectionAlignment == 0) return problem = "bad alignments", false;
  return true;
}

struct PESection {
  uint32_t virtualSize, virtualAddress, rawSize, rawPointer;
};

PESection PESectionAt(const std::vector<uint8_t>& file, const PEHeaders& h, uint32_t index) {
  const size_t at = h.sections + kPESectionHeader * index;
  return PESection{PERead32(file, at + 8), PERead32(file, at + 12), PERead32(file, at + 16), PERead32(file, at + 20)};
}

// Reading the tree: every offset within the section's bytes, three levels, no entry twice.
class PETreeReader {
 public:
  PETreeReader(const std::vector<uint8_t>& file, const PEHeaders& h, const PESection& section, uint32_t rootRVA)
      : fFile(file), fHeaders(h), fSection(section), fRoot(rootRVA - section.virtualAddress) {}

  bool Read(PEResourceTable& out, std::string& problem) {
    return Directory(fRoot, 0, out, nullptr, nullptr, problem);
  }

 private:
  size_t Limit() const { return std::min<size_t>(fSection.rawSize, fSection.virtualSize ? fSection.virtualSize : fSection.rawSize); }
  bool Inside(uint64_t offset, uint64_t length) const {
    return PEFits(Limit(), offset, length) && PEFits(fFile.size(), uint64_t(fSection.rawPointer) + offset, length);
  }
  uint8_t At(uint64_t offset) const { return fFile[size_t(fSection.rawPointer + offset)]; }
  uint16_t At16(uint64_t offset) const { return PERead16(fFile, size_t(fSection.rawPointer + offset)); }
  uint32_t At32(uint64_t offset) const { return PERead32(fFile, size_t(fSection.rawPointer + offset)); }

  bool Key(uint32_t field, PEResourceKey& out, std::string& problem) {
    if (!(field & 0x80000000u)) {
      if (field > 0xFFFF) return problem = "resource id out of range", false;
      out = PEResourceKey::Number(uint16_t(field));
      return true;
    }
    const uint32_t at = field & 0x7FFFFFFFu;
    if (!Inside(at, 2)) return problem = "resource name outside the section", false;
    const uint16_t length = At16(at);
    if (!Inside(uint64_t(at) + 2, uint64_t(length) * 2)) return problem = "resource name outside the section", false;
    // Entries may share one name, and a writer does share them between types: the copies are
    // bounded at a few times the file, not at its size.
    fNameBytes += uint64_t(length) * 2;
    if (fNameBytes > 4 * uint64_t(fFile.size())) return problem = "resource names too large for the file", false;
    std::u16string text;
    for (uint16_t i = 0; i < length; ++i) text.push_back(char16_t(At16(uint64_t(at) + 2 + 2u * i)));
    out = PEResourceKey::Text(std::move(text));
    return true;
  }

  bool Directory(uint32_t offset, int level, PEResourceTable& out, const PEResourceKey* type, const PEResourceKey* name,
                 std::string& problem) {
    if (!Inside(offset, 16)) return problem = "resource directory outside the section", false;
    if (!fSeen.insert(offset).second) return problem = "resource directory met twice", false;
    const uint32_t count = uint32_t(At16(uint64_t(offset) + 12)) + At16(uint64_t(offset) + 14);
    if (count > uint32_t(kPEMaxEntries) || !Inside(uint64_t(offset) + 16, uint64_t(count) * 8))
      return problem = "resource directory entries outside the section", false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t entry = uint64_t(offset) + 16 + 8ull * i;
      PEResourceKey key;
      if (!Key(At32(entry), key, problem)) return false;
      const uint32_t target = At32(entry + 4);
      const bool subdirectory = target & 0x80000000u;
      if (level < 2) {
        if (!subdirectory) return problem = "resource leaf above the language level", false;
        if (level == 0 && !Directory(target & 0x7FFFFFFFu, 1, out, &key, nullptr, problem)) return false;
        if (level == 1 && !Directory(target & 0x7FFFFFFFu, 2, out, type, &key, problem)) return false;
        continue;
      }
      if (subdirectory || key.isText) return problem = "resource language level malformed", false;
      if (!Inside(target, 16)) return problem = "resource data entry outside the section", false;
      const uint32_t rva = At32(target), size = At32(uint64_t(target) + 4);
      // Many leaves may point at one data entry: a file can ask for many times its own size.
      fDataBytes += size;
      if (fDataBytes > fFile.size()) return problem = "resource data larger than the file", false;
      std::vector<uint8_t> bytes;
      if (!Data(rva, size, bytes)) return problem = "resource data outside the file", false;
      out.types[*type][*name][key.id] = std::move(bytes);
    }
    return true;
  }

  // Data may lie in any section.
  bool Data(uint32_t rva, uint32_t size, std::vector<uint8_t>& out) const {
    for (uint32_t s = 0; s < fHeaders.sectionCount; ++s) {
      const PESection section = PESectionAt(fFile, fHeaders, s);
      if (rva < section.virtualAddress) continue;
      const uint64_t offset = uint64_t(rva) - section.virtualAddress;
      if (!PEFits(section.rawSize, offset, size)) continue;
      if (!PEFits(fFile.size(), uint64_t(section.rawPointer) + offset, size)) return false;
      out.assign(fFile.begin() + long(section.rawPointer + offset), fFile.begin() + long(section.rawPointer + offset + size));
      return true;
    }
    return false;
  }

  const std::vector<uint8_t>& fFile;
  const PEHeaders& fHeaders;
  PESection fSection;
  uint32_t fRoot;
  std::set<uint32_t> fSeen;
  uint64_t fDataBytes = 0, fNameBytes = 0;  // copied so far
};

// The section's bytes for a table whose section starts at the given address.
std::vector<uint8_t> PEBuildSection(const PEResourceTable& table, uint32_t sectionRVA) {
  // Directories first, then the names, then the data entries, then the data.
  size_t directories = 16 + 8 * table.types.size();
  size_t leaves = 0;
  for (const auto& [type, names] : table.types) {
    directories += 16 + 8 * names.size();
    for (const auto& [name, languages] : names) {
      directories += 16 + 8 * languages.size();
      leaves += languages.size();
    }
  }
  std::vector<uint8_t> out(directories, 0);
  std::map<std::u16string, uint32_t> names;
  auto nameOffset = [&](const PEResourceKey& key) -> uint32_t {
    auto it = names.find(key.text);
    if (it != names.end()) return it->second;
    const uint32_t at = uint32_t(out.size());
    out.resize(out.size() + 2 + 2 * key.text.size());
    PEWrite16(out, at, uint16_t(key.text.size()));
    for (size_t i = 0; i < key.text.size(); ++i) PEWrite16(out, at + 2 + 2 * i, uint16_t(key.text[i]));
    names[key.text] = at;
    return at;
  };
  for (const auto& [type, byName] : table.types) {
    if (type.isText) nameOffset(type);
    for (const auto& [name, languages] : byName)
      if (name.isText) nameOffset(name);
  }
  out.resize(PEAlign(uint32_t(out.size()), 8), 0);
  const size_t entries = out.size();
  out.resize(entries + 16 * leaves, 0);
  size_t nextDirectory = 0, nextEntry = entries;
  auto directory = [&](size_t named, size_t numbered) {
    const size_t at = nextDirectory;
    PEWrite16(out, at + 12, uint16_t(named));
    PEWrite16(out, at + 14, uint16_t(numbered));
    nextDirectory += 16 + 8 * (named + numbered);
    return at;
  };
  auto keyField = [&](const PEResourceKey& key) { return key.isText ? (0x80000000u | nameOffset(key)) : key.id; };
  auto countNamed = [](const auto& map) {
    size_t n = 0;
    for (const auto& [key, value] : map) n += key.isText;
    return n;
  };
  const size_t root = directory(countNamed(table.types), table.types.size() - countNamed(table.types));
  size_t typeIndex = 0;
  for (const auto& [type, byName] : table.types) {
    const size_t typeDirectory = directory(countNamed(byName), byName.size() - countNamed(byName));
    PEWrite32(out, root + 16 + 8 * typeIndex, keyField(type));
    PEWrite32(out, root + 16 + 8 * typeIndex + 4, 0x80000000u | uint32_t(typeDirectory));
    ++typeIndex;
    size_t nameIndex = 0;
    for (const auto& [name, languages] : byName) {
      const size_t nameDirectory = directory(0, languages.size());
      PEWrite32(out, typeDirectory + 16 + 8 * nameIndex, keyField(name));
      PEWrite32(out, typeDirectory + 16 + 8 * nameIndex + 4, 0x80000000u | uint32_t(nameDirectory));
      ++nameIndex;
      size_t languageIndex = 0;
      for (const auto& [language, bytes] : languages) {
        PEWrite32(out, nameDirectory + 16 + 8 * languageIndex, language);
        PEWrite32(out, nameDirectory + 16 + 8 * languageIndex + 4, uint32_t(nextEntry));
        ++languageIndex;
        out.resize(PEAlign(uint32_t(out.size()), 8), 0);
        PEWrite32(out, nextEntry, sectionRVA + uint32_t(out.size()));
        PEWrite32(out, nextEntry + 4, uint32_t(bytes.size()));
        nextEntry += 16;
        out.insert(out.end(), bytes.begin(), bytes.end());
      }
    }
  }
  return out;
}

}  // namespace

bool PEResourceKey::operator<(const PEResourceKey& other) const {
  if (isText != other.isText) return isText;
  return isText ? text < other.text : id < other.id;
}

const std::vector<uint8_t>* PEResourceTable::Find(const PEResourceKey& type, const PEResourceKey& name,
                                                  uint16_t language) const {
  auto t = types.find(type);
  if (t == types.end()) return nullptr;
  auto n = t->second.find(name);
  if (n == t->second.end()) return nullptr;
  auto l = n->second.find(language);
  return l == n->second.end() ? nullptr : &l->second;
}

uint32_t ComputePEChecksum(const std::vector<uint8_t>& file, size_t checksumOffset) {
  uint64_t sum = 0;
  for (size_t i = 0; i + 1 < file.size() + 1; i += 2) {
    if (i == checksumOffset || i == checksumOffset + 2) continue;
    const uint32_t word = i + 1 < file.size() ? PERead16(file, i) : file[i];
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return uint32_t(sum) + uint32_t(file.size());
}

bool ReadPEResources(const std::vector<uint8_t>& file, PEResourceTable& out, std::string& problem, PEImageFacts* facts) {
  out = PEResourceTable();
  PEHeaders h;
  if (!PEReadHeaders(file, h, problem)) return false;
  if (h.directoryCount <= kPEResourceDirectory) {
    if (facts) *facts = h.facts;
    return true;
  }
  const uint32_t rva = PERead32(file, h.directories + 8 * kPEResourceDirectory);
  const uint32_t size = PERead32(file, h.directories + 8 * kPEResourceDirectory + 4);
  if (rva == 0 && size == 0) {
    if (facts) *facts = h.facts;
    return true;
  }
  for (uint32_t s = 0; s < h.sectionCount; ++s) {
    const PESection section = PESectionAt(file, h, s);
    const uint32_t extent = std::max(section.virtualSize, section.rawSize);
    if (rva < section.virtualAddress || rva - section.virtualAddress >= extent) continue;
    h.facts.resourceSection = s;
    PETreeReader reader(file, h, section, rva);
    if (!reader.Read(out, problem)) return false;
    if (facts) *facts = h.facts;
    return true;
  }
  problem = "the resources are in no section";
  return false;
}

bool WritePEResources(std::vector<uint8_t>& file, const PEResourceTable& table, std::string& problem) {
  PEResourceTable present;
  PEImageFacts facts;
  if (!ReadPEResources(file, present, problem, &facts)) return false;
  PEHeaders h;
  PEReadHeaders(file, h, problem);
  if (h.directoryCount <= kPEResourceDirectory || PERead32(file, h.directories + 8 * kPEResourceDirectory) == 0)
    return problem = "the image has no resource section to write into", false;
  const uint32_t index = facts.resourceSection;
  const PESection section = PESectionAt(file, h, index);
  if (!PEFits(file.size(), section.rawPointer, section.rawSize) || section.rawPointer < h.sections)
    return problem = "the resource section lies outside the file", false;
  // The headers written below would land in the new resources (and other sections' headers be
  // overwritten by them).
  if (section.rawPointer < h.sections + kPESectionHeader * h.sectionCount)
    return problem = "the section table reaches into the resource section", false;
  if (PERead32(file, h.directories + 8 * kPEResourceDirectory) != section.virtualAddress)
    return problem = "the resources do not start their section", false;
  bool last = true;
  for (uint32_t s = 0; s < h.sectionCount; ++s) {
    const PESection other = PESectionAt(file, h, s);
    if (s != index && (other.virtualAddress > section.virtualAddress || other.rawPointer > section.rawPointer)) last = false;
  }
  // Reading refused alignments of 0.
  const auto powerOfTwo = [](uint32_t value) { return (value & (value - 1)) == 0; };
  // Loaders take powers of two up to 64 KB; a wilder one would size the section in gigabytes.
  const uint32_t alignment = facts.fileAlignment;
  if (alignment > 0x10000 || !powerOfTwo(alignment))
    return problem = "the image's file alignment is not a power of two up to 64 KB", false;
  // The image's size is rounded to the section alignment: one that is no power of two, or below
  // the file alignment, is no image a loader maps, and the size written would be wrong.
  const uint32_t sectionAlignment = facts.sectionAlignment;
  if (!powerOfTwo(sectionAlignment) || sectionAlignment < alignment)
    return problem = "the image's section alignment is not a power of two of at least its file alignment", false;
  std::vector<uint8_t> bytes = PEBuildSection(table, section.virtualAddress);
  const uint32_t rawSize = PEAlign(uint32_t(bytes.size()), facts.fileAlignment);
  const bool fits = rawSize <= section.rawSize;
  // Whatever follows the section (a signature, appended data) would be lost or misplaced.
  if (!fits && (!last || file.size() > size_t(section.rawPointer) + section.rawSize))
    return problem = "the resources grew and their section is not the file's last", false;
  std::vector<uint8_t> result(file.begin(), file.begin() + section.rawPointer);
  result.insert(result.end(), bytes.begin(), bytes.end());
  result.resize(size_t(section.rawPointer) + (fits ? section.rawSize : rawSize), 0);
  if (fits) result.insert(result.end(), file.begin() + long(section.rawPointer + section.rawSize), file.end());
  const size_t header = h.sections + kPESectionHeader * index;
  PEWrite32(result, header + 8, uint32_t(bytes.size()));
  PEWrite32(result, header + 16, fits ? section.rawSize : rawSize);
  PEWrite32(result, h.directories + 8 * kPEResourceDirectory + 4, uint32_t(bytes.size()));
  uint32_t image = 0;
  for (uint32_t s = 0; s < h.sectionCount; ++s) {
    const PESection other = PESectionAt(result, h, s);
    image = std::max(image, PEAlign(other.virtualAddress + std::max(other.virtualSize, other.rawSize), facts.sectionAlignment));
  }
  PEWrite32(result, h.optional + 56, image);
  PEWrite32(result, h.optional + 64, 0);
  PEWrite32(result, h.optional + 64, ComputePEChecksum(result, h.optional + 64));
  file = std::move(result);
  return true;
}

}  // namespace win32
