#pragma once
// XLIFF files read by the build: the trees of the shipped files, each under the digest of the
// bytes it was read from, in one file beside the program ("xliff.tables"). A start then takes the
// tree of a file whose bytes it has, instead of parsing them; a file of other bytes (edited after
// the build, or one of the user's) is parsed as before, so what a text says never depends on the
// tables being there.
//
// The file, little-endian: "QZXLIFFT", u32 version, u32 count, then count entries sorted by
// digest (its two hashes and the source's size, u64 each, then u64 offset and u64 length of its
// tree), then the trees. A tree is an element: its name, u32 attribute count and each name and value,
// u8 has-text, its text, u32 child count and each child; a text is u32 length and UTF-16 units.
#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tagwork/VXLIFFReader.h"

namespace nexa {

// What tells files apart: two 64-bit hashes of the bytes and their size. Not a defence against
// bytes made to collide, which would only give a user's own file the shipped texts in place of
// its own.
struct VXLIFFBytesDigest {
  std::uint64_t first = 0, second = 0, size = 0;
  auto operator<=>(const VXLIFFBytesDigest&) const = default;
};
VXLIFFBytesDigest DigestXLIFFBytes(std::string_view bytes);

struct VXLIFFTableSource {
  std::string bytes;
  std::shared_ptr<const VXLIFFElement> tree;
};

// The tables' bytes for these files' trees.
std::string WriteXLIFFTables(const std::vector<VXLIFFTableSource>& files);

// The tables ReadXLIFFOnce takes trees from: those of this file from now on (its index read now,
// each tree when it is asked for). False, and none, when it cannot be read or is not tables of this version.
// Until it is called, the tables are those beside the executable, if any.
bool UseXLIFFTables(const std::string& path);

// The tree the tables hold for bytes of this digest; null when they hold none (or a damaged one).
std::shared_ptr<const VXLIFFElement> FindInXLIFFTables(const VXLIFFBytesDigest& digest);

}  // namespace nexa
