#pragma once
// Reading QuickDraw pictures (PICT) from a legacy stream: the picture header and a walk over the
// opcodes. The bytes come from outside (clipboard, stored pictures, plug-ins), so every length
// read is checked against what the stream holds before it is used: a picture that lies about
// its sizes ends the walk, it never reads past the bytes.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VStream;

// The common base of the format parsers; the parser does not own its stream.
class VPictureParser : public VObject {
 public:
  VPictureParser(VStream* stream, bool flag) : fStream(stream), fFlag(flag) {}
  ~VPictureParser() override = default;

  // 0 when the stream starts with a picture of the parser's format.
  virtual sWORD ReadHeader() = 0;
  virtual void Close();

  VStream* GetStream() const { return fStream; }
  bool GetFlag() const { return fFlag; }

 protected:
  VStream* fStream;
  bool fFlag;
};

class VPictParser : public VPictureParser {
 public:
  static constexpr sWORD kPictHeaderMissing = -1;

  VPictParser(VStream* stream, bool flag) : VPictureParser(stream, flag) {}

  // The size word, the frame and the version (1: one-byte opcodes; 2: word opcodes on even
  // offsets, and the extended header that follows the version); leaves the stream on the first
  // drawing opcode.
  sWORD ReadHeader() override;
  // The position in the stream of the next occurrence of the opcode, the stream left after its
  // data; -1 at the picture's end, on an opcode whose length is unknown, or on data that does not
  // fit. From a position before the first opcode the walk starts at the first one.
  sLONG FindNextOpcode(sWORD opcode);

  sWORD GetVersion() const { return fVersion; }
  // The picture's frame: top, left, bottom, right.
  const sWORD* GetFrame() const { return fFrame; }

 private:
  sWORD fVersion = 0;
  sLONG fFirstOpcode = -1;
  sWORD fFrame[4] = {0, 0, 0, 0};
};

// The bytes of data after the opcode, read from the stream standing right after it (and left
// there); -1 for an opcode of unknown length or data that does not fit in the stream. Version 1
// pictures give their one-byte opcodes; the padding of version 2 to an even offset is the
// caller's.
sLONG GetPictOpcodeDataLength(VStream* stream, sWORD opcode, sWORD version = 2);

// The data length of an opcode whose data has a fixed length in version 2 pictures (the
// reserved ranges included), -1 for one whose length is read from its data or is unknown.
sLONG GetPictOpcodeFixedLength(uWORD opcode);

}  // namespace oldbox
