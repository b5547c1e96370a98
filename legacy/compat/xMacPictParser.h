#pragma once
// A walk over the opcodes of a QuickDraw picture (version 2: 16-bit opcodes on even offsets,
// big-endian data) held in a toolbox stream, to find an opcode without drawing the picture.
// The bytes come from outside: every read is checked, and an opcode whose size cannot be told
// (bit images clipped by a region, unknown values) ends the walk as "not found".
#include <functional>

#include "platform/fundus/Kernel.h"

namespace nexa {
class VPictureData;
class VStream;
}  // namespace nexa

class xMacPictParser {
 public:
  // hasFileHeader: the picture is preceded by the 512 bytes of a PICT file's header.
  xMacPictParser(nexa::VStream* stream, bool hasFileHeader);
  virtual ~xMacPictParser();
  xMacPictParser(const xMacPictParser&) = delete;
  xMacPictParser& operator=(const xMacPictParser&) = delete;

  // VE_STREAM_ALREADY_OPENED when already open; the stream's error when it cannot be read.
  nexa::VError Open();
  void Close();
  bool IsOpen() const { return fState >= 0; }

  // The bytes of the opcode's data left after what this function read, the stream standing
  // after the opcode word on entry; -1 when the opcode is not sized here or a read fails.
  static nexa::sLONG8 GetOpcodeDataSize(nexa::VStream& stream, nexa::uWORD opcode);

  // Where the opcode's word first stands (from the current position, or from the first opcode
  // when the stream stands at 0), or -1.
  nexa::sLONG8 FindOpcode(nexa::uWORD opcode);
  // Whether one of the opcodes occurs before the picture's end, walking from the first opcode.
  bool ContainsOpcode(const nexa::uWORD* opcodes, nexa::sLONG count);
  // Each place an opcode of the list stands (its word's position), walking from the first opcode
  // to the picture's end or to an opcode whose size cannot be told. The opcode's data may be
  // changed in place meanwhile, but not its size.
  void ForEachOpcode(const nexa::uWORD* opcodes, nexa::sLONG count, const std::function<void(nexa::sLONG8)>& each);

  // Where the first opcode stands: after the size word and the frame, and the file header.
  nexa::sLONG8 GetFirstOpcodePosition() const { return fHasFileHeader ? 522 : 10; }

 private:
  nexa::sLONG8 Walk(const nexa::uWORD* opcodes, nexa::sLONG count);

  nexa::sLONG8 fState = -1;  // the stream's size while open
  nexa::VStream* fStream;
  bool fHasFileHeader;
};

// The same sizing for the extraction of a compressed picture file's data: the version opcode
// 0x0011 and the version word 0x02FF that follows it count as two bytes of data each.
nexa::sLONG8 GetPictOpcodeDataSize(nexa::VStream& stream, nexa::uWORD opcode);

// Whether the picture holds QuickTime-compressed image data (opcodes 0x8200 or 0x8201).
// Errors of the walk are not reported.
bool PictureHasQuickTimeData(const nexa::VPictureData* picture);
