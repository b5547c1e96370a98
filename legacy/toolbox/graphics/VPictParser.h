#pragma once
// Reading QuickDraw pictures (PICT) from a legacy stream: the picture header and a walk over the
// opcodes. The bytes come from outside (clipboard, stored pictures, plug-ins), so every length
// read is checked against what the stream holds before it is used: a picture that lies about
// its sizes ends the walk, it never reads past the bytes.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VEmfData;
class VPictData;
class VStream;

// The common base of the format parsers; the parser does not own its stream. The flag tells
// that the picture behind the stream starts with a file header of 512 bytes.
class VPictureParser : public VObject {
 public:
  VPictureParser(VStream* stream, bool flag) : fStream(stream), fFlag(flag) {}
  ~VPictureParser() override = default;

  // 0 when the stream starts with a picture of the parser's format.
  virtual sWORD ReadHeader() = 0;
  virtual sLONG GetStatus() const { return 0; }
  // The file's picture as a new value (the caller owns it); no parser converts, all give null.
  virtual VPictData* ReadAsPict() { return nullptr; }
  virtual VEmfData* ReadAsMetafile() { return nullptr; }
  // Opens the stream for reading: -2, the format is not read here.
  virtual sWORD Open() { return kNotSupported; }
  virtual void Close();

  static constexpr sWORD kNotSupported = -2;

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

  // Opens the stream (202 when the parser is open already) and answers the stream's code.
  sWORD Open() override;
  // Closes the stream it opened.
  void Close() override;
  bool IsOpen() const { return fState >= 0; }
  // For version 2 pictures opened with Open: the position of the next occurrence of the opcode
  // from where the last search ended (from the first opcode, 10 or 522 with the file header,
  // when the stream stands at 0), the stream left after its data; -1 at the end opcode, when
  // closed, or where the walk cannot go on (an opcode of unknown length, data past the end).
  sLONG FindOpcode(sWORD opcode);
  // Whether one of the first count opcodes occurs anywhere in the picture.
  bool ContainsAnyOpcode(const sWORD* opcodes, sLONG count);

 private:
  sLONG FirstOpcodeOffset() const { return fFlag ? 522 : 10; }
  // The walk of both searches, from the stream's position to one of the opcodes.
  sLONG WalkToAnyOf(const sWORD* opcodes, sLONG count);

  // -1 closed; open, the stream's size when it was opened.
  sLONG fState = -1;
  sWORD fVersion = 0;
  sLONG fFirstOpcode = -1;
  sWORD fFrame[4] = {0, 0, 0, 0};
};

using VImageParser = VPictureParser;

// The formats read elsewhere (through the picture codecs): their parsers do not open.
class VUnreadImageParser : public VPictureParser {
 public:
  using VPictureParser::VPictureParser;
  sWORD ReadHeader() override { return VPictParser::kPictHeaderMissing; }
};
class VEmfParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VWmfParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VDxfParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VEpsfParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VBmpParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VGifParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VPcxParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VJpegParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VTiffParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
};
class VPixelParser : public VUnreadImageParser {
 public:
  using VUnreadImageParser::VUnreadImageParser;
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
