#include "legacy/toolbox/graphics/VPictParser.h"

#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

constexpr uWORD kPictEndOpcode = 0x00FF;
constexpr sLONG8 kPictUnknownLength = -1;

// Big-endian fields of an opcode's data, read at offsets from where the data starts; the stream
// is put back there afterwards. Every read is checked against the stream's size.
class PictOpcodeDataPeek {
 public:
  explicit PictOpcodeDataPeek(VStream* stream)
      : fStream(stream), fStart(stream->GetPos()), fSize(stream->GetSize()) {}
  ~PictOpcodeDataPeek() {
    if (fStart >= 0) fStream->SetPos(fStart);
  }
  PictOpcodeDataPeek(const PictOpcodeDataPeek&) = delete;
  PictOpcodeDataPeek& operator=(const PictOpcodeDataPeek&) = delete;

  sLONG8 Left() const { return fStart < 0 ? -1 : sLONG8(fSize) - fStart; }

  bool Bytes(sLONG8 offset, int count, uLONG& out) {
    if (fStart < 0 || offset < 0 || offset + count > Left()) return false;
    uBYTE bytes[4];
    if (fStream->SetPos(sLONG(fStart + offset)) != kStreamOK) return false;
    sLONG read = count;
    if (fStream->GetData(bytes, &read) != kStreamOK || read != count) return false;
    out = 0;
    for (int i = 0; i < count; ++i) out = (out << 8) | bytes[i];
    return true;
  }
  bool Byte(sLONG8 offset, uLONG& out) { return Bytes(offset, 1, out); }
  bool Word(sLONG8 offset, uLONG& out) { return Bytes(offset, 2, out); }
  bool Long(sLONG8 offset, uLONG& out) { return Bytes(offset, 4, out); }
  bool SignedWord(sLONG8 offset, sLONG& out) {
    uLONG word = 0;
    if (!Word(offset, word)) return false;
    out = sLONG(sWORD(uWORD(word)));
    return true;
  }

 private:
  VStream* fStream;
  sLONG fStart;
  sLONG fSize;
};

// A region or a polygon: its size word counts itself and the bounding box.
sLONG8 PictShapeLength(PictOpcodeDataPeek& peek, sLONG8 offset) {
  uLONG size = 0;
  if (!peek.Word(offset, size) || size < 10) return kPictUnknownLength;
  return size;
}

// The rows of a bit or pixel image: unpacked, or each row behind its byte count (one byte for
// rows up to 250 bytes, two above).
sLONG8 PictPixelDataLength(PictOpcodeDataPeek& peek, sLONG8 offset, sLONG rowBytes, sLONG height, bool packed) {
  if (height < 0) return kPictUnknownLength;
  if (!packed || rowBytes < 8) return sLONG8(rowBytes) * height;
  const int counter = rowBytes > 250 ? 2 : 1;
  sLONG8 length = 0;
  for (sLONG row = 0; row < height; ++row) {
    uLONG count = 0;
    if (!peek.Bytes(offset + length, counter, count)) return kPictUnknownLength;
    length += counter + sLONG8(count);
    if (length > peek.Left()) return kPictUnknownLength;
  }
  return length;
}

// A colour table: seed, flags, the highest index, then eight bytes an entry.
sLONG8 PictColorTableLength(PictOpcodeDataPeek& peek, sLONG8 offset) {
  sLONG highest = 0;
  if (!peek.SignedWord(offset + 6, highest) || highest < -1) return kPictUnknownLength;
  return 8 + sLONG8(highest + 1) * 8;
}

// A pixel map as pictures keep it (no base address): row bytes with its flag bits, the bounds.
constexpr sLONG8 kPictPixMapLength = 46;

sLONG PictImageHeight(PictOpcodeDataPeek& peek, sLONG8 boundsOffset, bool& ok) {
  sLONG top = 0, bottom = 0;
  ok = peek.SignedWord(boundsOffset, top) && peek.SignedWord(boundsOffset + 4, bottom);
  return bottom - top;
}

// BitsRect, BitsRgn, PackBitsRect, PackBitsRgn: a bit map or a pixel map with its colour table,
// the source and destination rectangles and the mode, the mask region, the rows.
sLONG8 PictBitsLength(PictOpcodeDataPeek& peek, bool packed, bool withRegion) {
  uLONG rowWord = 0;
  if (!peek.Word(0, rowWord)) return kPictUnknownLength;
  const bool pixMap = (rowWord & 0x8000) != 0;
  const sLONG rowBytes = sLONG(rowWord & (pixMap ? 0x3FFF : 0x7FFF));
  bool ok = false;
  const sLONG height = PictImageHeight(peek, 2, ok);
  if (!ok) return kPictUnknownLength;
  sLONG8 offset = pixMap ? kPictPixMapLength : 10;
  if (pixMap) {
    const sLONG8 table = PictColorTableLength(peek, offset);
    if (table < 0) return kPictUnknownLength;
    offset += table;
  }
  offset += 18;
  if (withRegion) {
    const sLONG8 region = PictShapeLength(peek, offset);
    if (region < 0) return kPictUnknownLength;
    offset += region;
  }
  const sLONG8 rows = PictPixelDataLength(peek, offset, rowBytes, height, packed);
  return rows < 0 ? kPictUnknownLength : offset + rows;
}

// DirectBitsRect, DirectBitsRgn: a placeholder base address, the pixel map, the rectangles and
// the mode, the mask region, the rows as the packing type stores them.
sLONG8 PictDirectBitsLength(PictOpcodeDataPeek& peek, bool withRegion) {
  uLONG rowWord = 0, packType = 0;
  sLONG left = 0, right = 0;
  bool ok = false;
  const sLONG height = PictImageHeight(peek, 6, ok);
  if (!ok || !peek.Word(4, rowWord) || !peek.Word(16, packType) || !peek.SignedWord(8, left) ||
      !peek.SignedWord(12, right))
    return kPictUnknownLength;
  const sLONG rowBytes = sLONG(rowWord & 0x3FFF);
  sLONG8 offset = 4 + kPictPixMapLength + 18;
  if (withRegion) {
    const sLONG8 region = PictShapeLength(peek, offset);
    if (region < 0) return kPictUnknownLength;
    offset += region;
  }
  sLONG8 rows;
  if (packType == 2) {  // 32-bit pixels without their pad byte
    if (right < left || height < 0) return kPictUnknownLength;
    rows = sLONG8(right - left) * 3 * height;
  } else {
    rows = PictPixelDataLength(peek, offset, rowBytes, height, packType != 1);
  }
  return rows < 0 ? kPictUnknownLength : offset + rows;
}

// BkPixPat, PnPixPat, FillPixPat: the type, the one-bit pattern, then a pixel pattern (pixel map,
// colour table, rows) or a dither colour.
sLONG8 PictPixPatLength(PictOpcodeDataPeek& peek) {
  uLONG type = 0;
  if (!peek.Word(0, type)) return kPictUnknownLength;
  if (type == 2) return 10 + 6;
  if (type != 1) return 10;
  uLONG rowWord = 0;
  bool ok = false;
  const sLONG height = PictImageHeight(peek, 12, ok);
  if (!ok || !peek.Word(10, rowWord)) return kPictUnknownLength;
  sLONG8 offset = 10 + kPictPixMapLength;
  const sLONG8 table = PictColorTableLength(peek, offset);
  if (table < 0) return kPictUnknownLength;
  offset += table;
  const sLONG8 rows = PictPixelDataLength(peek, offset, sLONG(rowWord & 0x3FFF), height, true);
  return rows < 0 ? kPictUnknownLength : offset + rows;
}

// A counted text behind a fixed part.
sLONG8 PictTextLength(PictOpcodeDataPeek& peek, sLONG8 fixed) {
  uLONG count = 0;
  return peek.Byte(fixed, count) ? fixed + 1 + count : kPictUnknownLength;
}

// Data behind its own length word or long.
sLONG8 PictCountedLength(PictOpcodeDataPeek& peek, sLONG8 at, bool longCount) {
  uLONG count = 0;
  if (!(longCount ? peek.Long(at, count) : peek.Word(at, count))) return kPictUnknownLength;
  return at + (longCount ? 4 : 2) + sLONG8(count);
}

sLONG8 PictFixedLength(uWORD op) {
  static constexpr sLONG8 kLow[0x24] = {0, -1, 8, 2, 1, 2, 4, 4, 2, 8, 8, 4, 4, 2, 4, 4, 8, -1,
                                        -1, -1, -1, 2, 2, 0, 0, 0, 6, 6, 0, 6, 0, 6, 8, 4, 6, 2};
  if (op < 0x24) return kLow[op];
  if (op >= 0x30 && op <= 0x37) return 8;
  if (op >= 0x38 && op <= 0x3F) return 0;
  if (op >= 0x40 && op <= 0x47) return 8;
  if (op >= 0x48 && op <= 0x4F) return 0;
  if (op >= 0x50 && op <= 0x57) return 8;
  if (op >= 0x58 && op <= 0x5F) return 0;
  if (op >= 0x60 && op <= 0x67) return 12;
  if (op >= 0x68 && op <= 0x6F) return 4;
  if (op >= 0x78 && op <= 0x7F) return 0;
  if (op >= 0x88 && op <= 0x8F) return 0;
  if (op == 0xA0) return 2;
  if (op >= 0xB0 && op <= 0xCF) return 0;
  if (op == kPictEndOpcode) return 0;
  if (op >= 0x0100 && op <= 0x7FFF) return sLONG8(op >> 8) * 2;
  if (op >= 0x8000 && op <= 0x80FF) return 0;
  return -1;
}

sLONG8 PictDataLength(PictOpcodeDataPeek& peek, uWORD op, sWORD version) {
  if (op == 0x0011) return version == 1 ? 1 : 2;
  if (op == 0x0001 || (op >= 0x80 && op <= 0x87) || (op >= 0x70 && op <= 0x77)) return PictShapeLength(peek, 0);
  if (op >= 0x12 && op <= 0x14) return PictPixPatLength(peek);
  if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) ||
      (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF))
    return PictCountedLength(peek, 0, false);
  switch (op) {
    case 0x28: return PictTextLength(peek, 4);
    case 0x29:
    case 0x2A: return PictTextLength(peek, 1);
    case 0x2B: return PictTextLength(peek, 2);
    case 0x90: return PictBitsLength(peek, false, false);
    case 0x91: return PictBitsLength(peek, false, true);
    case 0x98: return PictBitsLength(peek, true, false);
    case 0x99: return PictBitsLength(peek, true, true);
    case 0x9A: return PictDirectBitsLength(peek, false);
    case 0x9B: return PictDirectBitsLength(peek, true);
    case 0xA1: return PictCountedLength(peek, 2, false);
    default: break;
  }
  if ((op >= 0xD0 && op <= 0xFE) || op >= 0x8100) return PictCountedLength(peek, 0, true);
  return PictFixedLength(op);
}

}  // namespace

void VPictureParser::Close() {}

sLONG GetPictOpcodeFixedLength(uWORD opcode) {
  if (opcode == 0x0011) return -1;
  return sLONG(PictFixedLength(opcode));
}

sLONG GetPictOpcodeDataLength(VStream* stream, sWORD opcode, sWORD version) {
  if (!stream) return -1;
  PictOpcodeDataPeek peek(stream);
  const sLONG8 length = PictDataLength(peek, uWORD(opcode), version);
  return length < 0 || length > peek.Left() ? -1 : sLONG(length);
}

sWORD VPictParser::ReadHeader() {
  fVersion = 0;
  fFirstOpcode = -1;
  if (!fStream) return kPictHeaderMissing;
  const sLONG origin = fStream->GetPos();
  uBYTE head[14];
  sLONG count = sizeof head;
  if (origin < 0 || fStream->GetData(head, &count) > kStreamEndOfData || count < 12) {
    fStream->SetPos(origin < 0 ? 0 : origin);
    return kPictHeaderMissing;
  }
  for (int i = 0; i < 4; ++i) fFrame[i] = sWORD(uWORD(head[2 + 2 * i] << 8 | head[3 + 2 * i]));
  if (head[10] == 0x11 && head[11] == 0x01) {
    fVersion = 1;
    fFirstOpcode = origin + 12;
  } else if (count == 14 && head[10] == 0x00 && head[11] == 0x11 && head[12] == 0x02 && head[13] == 0xFF) {
    fVersion = 2;
    fFirstOpcode = origin + 14;
  }
  fStream->SetPos(fFirstOpcode < 0 ? origin : fFirstOpcode);
  return fVersion ? sWORD(0) : kPictHeaderMissing;
}

sWORD VPictParser::Open() {
  if (fState >= 0) return kStreamAlreadyOpen;
  if (!fStream) return kStreamNotOpen;
  const sWORD code = fStream->OpenReading();
  if (code != kStreamOK) return code;
  fState = fStream->GetSize();
  fStream->SetPlatforms(kPlatformMacPPC, -3);
  return code;
}

void VPictParser::Close() {
  if (fState < 0) return;
  fStream->CloseReading();
  fState = -1;
}

sLONG VPictParser::WalkToAnyOf(const sWORD* opcodes, sLONG count) {
  for (;;) {
    sLONG position = fStream->GetPos();
    // Opcodes start on even offsets (the file header is even too).
    if (position < 0 || ((position & 1) && fStream->SetPos(++position) != kStreamOK)) return -1;
    uBYTE bytes[2] = {0, 0};
    sLONG read = 2;
    if (fStream->GetData(bytes, &read) != kStreamOK || read != 2) return -1;
    const uWORD op = uWORD(bytes[0] << 8 | bytes[1]);
    if (op == kPictEndOpcode) return -1;
    const sLONG length = GetPictOpcodeDataLength(fStream, sWORD(op), 2);
    // Every opcode has a length here, so one without is cut short: not found either, since a
    // caller would read its data past the picture's end.
    if (length < 0 || fStream->SetPos(position + 2 + length) != kStreamOK) return -1;
    for (sLONG i = 0; i < count; ++i)
      if (uWORD(opcodes[i]) == op) return position;
  }
}

sLONG VPictParser::FindOpcode(sWORD opcode) {
  if (fState < 0) return -1;
  if (fStream->GetPos() == 0 && fStream->SetPos(FirstOpcodeOffset()) != kStreamOK) return -1;
  return WalkToAnyOf(&opcode, 1);
}

bool VPictParser::ContainsAnyOpcode(const sWORD* opcodes, sLONG count) {
  if (!opcodes || count <= 0 || fState < 0) return false;
  fStream->SetPlatforms(kPlatformMacPPC, -3);
  if (fStream->SetPos(FirstOpcodeOffset()) != kStreamOK) return false;
  return WalkToAnyOf(opcodes, count) >= 0;
}

sLONG VPictParser::FindNextOpcode(sWORD opcode) {
  if (fFirstOpcode < 0) return -1;
  sLONG position = fStream->GetPos();
  if (position < fFirstOpcode) position = fFirstOpcode;
  const sLONG origin = fFirstOpcode - (fVersion == 1 ? 12 : 14);
  const sLONG width = fVersion == 1 ? 1 : 2;
  for (;;) {
    if (fVersion == 2 && ((position - origin) & 1)) ++position;
    if (fStream->SetPos(position) != kStreamOK) return -1;
    uBYTE bytes[2] = {0, 0};
    sLONG count = width;
    if (fStream->GetData(bytes, &count) != kStreamOK || count != width) return -1;
    const uWORD op = width == 1 ? bytes[0] : uWORD(bytes[0] << 8 | bytes[1]);
    const sLONG length = GetPictOpcodeDataLength(fStream, sWORD(op), fVersion);
    if (length < 0) return -1;
    if (op == kPictEndOpcode && uWORD(opcode) != kPictEndOpcode) return -1;
    const sLONG found = position;
    position += width + length;
    fStream->SetPos(position);
    if (op == uWORD(opcode)) return found;
  }
}

}  // namespace oldbox
