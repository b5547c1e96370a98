#pragma once
// The memo file beside a dBASE table, which holds the texts of its memo columns by block number:
// ".dbt" of dBASE III (512-byte blocks, a text ended by 1A) and dBASE IV (a block opened by
// FF FF 08 00 and the length, little-endian), ".fpt" of FoxPro (the block size in its header, a
// block opened by its type and the length, big-endian).
#include <cstdint>
#include <string>

class DBFMemoFile {
 public:
  // The memo file of the table at tablePath, its extension in either case; false when there is none
  // or it cannot be read.
  bool Open(const std::string& tablePath);
  bool IsOpen() const { return fOpen; }
  // The bytes of the memo starting at the block; empty for block 0 or a block past the end.
  std::string Read(uint32_t block) const;
  // The block number a record holds for a memo: decimal digits, or four bytes little-endian in a
  // column of width 4; 0 for none.
  static uint32_t BlockOf(const char* field, size_t width);

 private:
  enum class Layout { kDBase, kFox };
  std::string fBytes;
  Layout fLayout = Layout::kDBase;
  uint32_t fBlockSize = 512;
  bool fOpen = false;
};
