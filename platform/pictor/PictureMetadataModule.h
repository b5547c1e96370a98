#pragma once
// Between the picture metadata calls (VPictureMetadata) and libexiv2, which is in a module of its
// own (libqzpicturemetadata.so, metadata/) opened at the first picture whose metadata is read or
// written: a run that never asks for metadata starts without libexiv2. Plain items on both sides.
#include <cstddef>
#include <string>
#include <vector>

// An item read: its group ("IPTC", "TIFF", "EXIF", "GPS"), its key, and its text (rationals as
// decimals); an item given several times comes several times.
struct PictureMetadataItem {
  std::string group;
  std::string key;
  std::string value;
};

// An item to write: its values replace those of its key (IPTC takes them all, and none removes
// the item; the others take the first, and none leaves the item as it is).
struct PictureMetadataEdit {
  std::string group;
  std::string key;
  std::vector<std::string> values;
};

enum PictureMetadataWrite { kMetadataWritten = 0, kMetadataRefused = 1, kMetadataCannotWrite = 2 };

struct PictureMetadataEntries {
  // False when the bytes are of no kind the library reads or hold no item of the four groups.
  bool (*read)(const unsigned char* data, size_t size, std::vector<PictureMetadataItem>& out);
  // The items written into the encoded bytes, which stay as they were unless kMetadataWritten.
  int (*write)(std::vector<unsigned char>& encoded, const std::vector<PictureMetadataEdit>& edits);
};

using PictureMetadataModuleEntry = const PictureMetadataEntries* (*)();
