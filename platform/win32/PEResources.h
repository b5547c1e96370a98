#pragma once
// The resources of a Windows executable (PE32 or PE32+) read from and written back into its
// ".rsrc" section: the tree of types, names and languages, each leaf the resource's bytes. Every
// offset of the file is checked; a malformed file is refused and left as it was. Writing rebuilds
// the section; when it grows, it must be the file's last section (it then grows with the file),
// and the image size and the checksum follow.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace win32 {

// A type or a name: a number, or a text (UTF-16); texts sort before numbers, as the file keeps them.
struct PEResourceKey {
  bool isText = false;
  uint16_t id = 0;
  std::u16string text;
  static PEResourceKey Number(uint16_t id) { return PEResourceKey{false, id, {}}; }
  static PEResourceKey Text(std::u16string text) { return PEResourceKey{true, 0, std::move(text)}; }
  bool operator<(const PEResourceKey& other) const;
  bool operator==(const PEResourceKey& other) const { return isText == other.isText && id == other.id && text == other.text; }
};

struct PEResourceTable {
  using Languages = std::map<uint16_t, std::vector<uint8_t>>;
  using Names = std::map<PEResourceKey, Languages>;
  std::map<PEResourceKey, Names> types;
  // The bytes of one resource; null when absent.
  const std::vector<uint8_t>* Find(const PEResourceKey& type, const PEResourceKey& name, uint16_t language) const;
};

// The layout facts a writer needs, read with the table.
struct PEImageFacts {
  bool pe32Plus = false;
  uint32_t sectionAlignment = 0, fileAlignment = 0, sizeOfImage = 0, checksum = 0;
  uint32_t resourceSection = 0;  // its index in the section table
};

// False with the reason for a file that is not a PE image or whose resources do not read whole.
// A PE without resources reads as an empty table.
bool ReadPEResources(const std::vector<uint8_t>& file, PEResourceTable& out, std::string& problem,
                     PEImageFacts* facts = nullptr);
// The file's resources replaced by the table's; false, the bytes unchanged, when they cannot be.
bool WritePEResources(std::vector<uint8_t>& file, const PEResourceTable& table, std::string& problem);
// The checksum of the optional header, of the file as it is.
uint32_t ComputePEChecksum(const std::vector<uint8_t>& file, size_t checksumOffset);

}  // namespace win32
