#include "legacy/compat/xMacPictParser.h"

#include "legacy/toolbox/graphics/VPictParser.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/pictor/VPictureData.h"
#include "platform/pictor/VPictureData_MacPicture.h"

using nexa::sLONG;
using nexa::sLONG8;
using nexa::uBYTE;
using nexa::uWORD;
using nexa::VError;
using nexa::VStream;

namespace {

constexpr uWORD kMacPictEndOpcode = 0x00FF;
constexpr sLONG8 kMacPictUnsized = -1;

// Big-endian reads that answer false on any failure, the stream's sticky error included.
bool MacPictWord(VStream& stream, sLONG& out) {
  uBYTE bytes[2];
  if (stream.GetData(bytes, 2) != nexa::VE_OK) return false;
  out = sLONG(uWORD(bytes[0] << 8 | bytes[1]));
  return true;
}

bool MacPictSignedWord(VStream& stream, sLONG& out) {
  if (!MacPictWord(stream, out)) return false;
  out = sLONG(nexa::sWORD(uWORD(out)));
  return true;
}

bool MacPictLong(VStream& stream, sLONG8& out) {
  uBYTE bytes[4];
  if (stream.GetData(bytes, 4) != nexa::VE_OK) return false;
  out = sLONG8(nexa::uLONG(bytes[0]) << 24 | nexa::uLONG(bytes[1]) << 16 | nexa::uLONG(bytes[2]) << 8 | bytes[3]);
  return true;
}

bool MacPictByte(VStream& stream, sLONG& out) {
  uBYTE byte = 0;
  if (stream.GetData(&byte, 1) != nexa::VE_OK) return false;
  out = byte;
  return true;
}

bool MacPictSkip(VStream& stream, sLONG8 count) { return count >= 0 && stream.Skip(count) == nexa::VE_OK; }

// Row bytes (high bit cleared) and the bounds' height.
bool MacPictRowsAndBounds(VStream& stream, sLONG& rowBytes, sLONG& rows) {
  sLONG top = 0, left = 0, bottom = 0, right = 0;
  if (!MacPictWord(stream, rowBytes) || !MacPictSignedWord(stream, top) || !MacPictSignedWord(stream, left) ||
      !MacPictSignedWord(stream, bottom) || !MacPictSignedWord(stream, right))
    return false;
  rowBytes &= 0x7FFF;
  rows = bottom - top;
  return true;
}

// The rows of a bit image: below 8 row bytes they are stored unpacked (their size is answered,
// or skipped here when skipUnpacked), else each behind its byte count (one byte up to 250 row
// bytes, 16 bits above), skipped here.
sLONG8 MacPictPixelRows(VStream& stream, sLONG rowBytes, sLONG rows, bool skipUnpacked) {
  if (rows < 0) return kMacPictUnsized;
  if (rowBytes < 8) {
    const sLONG8 size = sLONG8(rowBytes) * rows;
    if (!skipUnpacked) return size;
    return MacPictSkip(stream, size) ? 0 : kMacPictUnsized;
  }
  for (sLONG row = 0; row < rows; ++row) {
    sLONG count = 0;
    if (!(rowBytes > 250 ? MacPictWord(stream, count) : MacPictByte(stream, count)) || !MacPictSkip(stream, count))
      return kMacPictUnsized;
  }
  return 0;
}

sLONG8 MacPictPadToEven(VStream& stream) { return stream.GetPos() & 1; }

// BkPixPat, PnPixPat, FillPixPat.
sLONG8 MacPictPixPatSize(VStream& stream) {
  sLONG type = 0;
  if (!MacPictWord(stream, type)) return kMacPictUnsized;
  if (type == 2) return 14;  // the one-bit pattern and a dither colour
  sLONG8 baseAddress = 0;
  sLONG rowBytes = 0, rows = 0, tableSize = 0;
  if (!MacPictSkip(stream, 8) || !MacPictLong(stream, baseAddress) || !MacPictRowsAndBounds(stream, rowBytes, rows) ||
      !MacPictSkip(stream, 36) || !MacPictSkip(stream, 6) || !MacPictSignedWord(stream, tableSize) || tableSize < -1 ||
      !MacPictSkip(stream, sLONG8(tableSize + 1) * 8))
    return kMacPictUnsized;
  return MacPictPixelRows(stream, rowBytes, rows, false);
}

// PackBitsRect.
sLONG8 MacPictPackBitsRectSize(VStream& stream) {
  sLONG rowBytes = 0, rows = 0, pixelSize = 0, tableSize = 0;
  if (!MacPictRowsAndBounds(stream, rowBytes, rows) || !MacPictSkip(stream, 18) || !MacPictWord(stream, pixelSize) ||
      !MacPictSkip(stream, 22) || !MacPictSignedWord(stream, tableSize) || tableSize < -1 ||
      !MacPictSkip(stream, sLONG8(tableSize + 1) * 8 + 18))
    return kMacPictUnsized;
  if (MacPictPixelRows(stream, rowBytes, rows, true) < 0) return kMacPictUnsized;
  return MacPictPadToEven(stream);
}

// DirectBitsRect: pack type 1 (unpacked) or 4 (rows with counts); other packings are not sized.
sLONG8 MacPictDirectBitsRectSize(VStream& stream) {
  sLONG rowBytes = 0, rows = 0, packType = 0;
  if (!MacPictSkip(stream, 4) || !MacPictRowsAndBounds(stream, rowBytes, rows) || !MacPictSkip(stream, 2) ||
      !MacPictWord(stream, packType) || !MacPictSkip(stream, 50))
    return kMacPictUnsized;
  if (packType == 1) {
    if (rows < 0 || !MacPictSkip(stream, sLONG8(rowBytes) * rows)) return kMacPictUnsized;
  } else if (packType == 4) {
    if (MacPictPixelRows(stream, rowBytes, rows, true) < 0) return kMacPictUnsized;
  } else {
    return kMacPictUnsized;
  }
  return MacPictPadToEven(stream);
}

// A counted text after a fixed part; the pad byte keeps the next opcode on an even offset.
sLONG8 MacPictTextSize(VStream& stream, sLONG fixed) {
  sLONG count = 0;
  if (!MacPictSkip(stream, fixed) || !MacPictByte(stream, count)) return kMacPictUnsized;
  return count + ((fixed + 1 + count) & 1);
}

sLONG8 MacPictSharedSize(VStream& stream, uWORD op) {
  if (op == 0x0090 || op == 0x0091 || op == 0x0099 || op == 0x009B || op == kMacPictEndOpcode) return kMacPictUnsized;
  if (op == 0x0B00) return 0;
  if (op == 0x0001 || (op >= 0x0070 && op <= 0x0077) || (op >= 0x0080 && op <= 0x0087)) {
    sLONG size = 0;
    return MacPictWord(stream, size) && size >= 2 ? sLONG8(size - 2) : kMacPictUnsized;
  }
  if ((op >= 0x0024 && op <= 0x0027) || (op >= 0x002D && op <= 0x002F) || (op >= 0x0092 && op <= 0x0097) ||
      (op >= 0x009C && op <= 0x009F) || (op >= 0x00A2 && op <= 0x00AF)) {
    sLONG length = 0;
    return MacPictWord(stream, length) ? sLONG8(length) : kMacPictUnsized;
  }
  if (op == 0x00A1) {
    sLONG length = 0;
    return MacPictSkip(stream, 2) && MacPictWord(stream, length) ? sLONG8(length) : kMacPictUnsized;
  }
  if ((op >= 0x00D0 && op <= 0x00FE) || op >= 0x8100) {
    sLONG8 length = 0;
    return MacPictLong(stream, length) ? length : kMacPictUnsized;
  }
  switch (op) {
    case 0x0028:
    case 0x002C: return MacPictTextSize(stream, 4);
    case 0x0029:
    case 0x002A: return MacPictTextSize(stream, 1);
    case 0x002B: return MacPictTextSize(stream, 2);
    case 0x0012:
    case 0x0013:
    case 0x0014: return MacPictPixPatSize(stream);
    case 0x0098: return MacPictPackBitsRectSize(stream);
    case 0x009A: return MacPictDirectBitsRectSize(stream);
    default: break;
  }
  return oldbox::GetPictOpcodeFixedLength(op);
}

}  // namespace

xMacPictParser::xMacPictParser(VStream* stream, bool hasFileHeader) : fStream(stream), fHasFileHeader(hasFileHeader) {}

xMacPictParser::~xMacPictParser() = default;

VError xMacPictParser::Open() {
  if (fState >= 0) return nexa::VE_STREAM_ALREADY_OPENED;
  if (!fStream) return nexa::VE_STREAM_NOT_OPENED;
  if (const VError error = fStream->OpenReading(); error != nexa::VE_OK) return error;
  fState = fStream->GetSize();
  fStream->SetBigEndian();
  return nexa::VE_OK;
}

void xMacPictParser::Close() {
  if (fState < 0) return;
  fStream->CloseReading();
  fState = -1;
}

sLONG8 xMacPictParser::GetOpcodeDataSize(VStream& stream, uWORD opcode) {
  if (opcode == 0x0011 || opcode == 0x02FF || opcode == 0x1100) return 0;
  return MacPictSharedSize(stream, opcode);
}

sLONG8 GetPictOpcodeDataSize(VStream& stream, uWORD opcode) {
  if (opcode == 0x0011 || opcode == 0x02FF) return 2;
  return MacPictSharedSize(stream, opcode);
}

sLONG8 xMacPictParser::Walk(const uWORD* opcodes, sLONG count) {
  for (;;) {
    // Version 2 opcodes stand on even offsets: data of an odd length is followed by a pad byte.
    const sLONG8 at = fStream->GetPos() + (fStream->GetPos() & 1);
    sLONG op = 0;
    if (fStream->SetPos(at) != nexa::VE_OK || !MacPictWord(*fStream, op)) return -1;
    for (sLONG i = 0; i < count; ++i)
      if (opcodes[i] == uWORD(op)) return at;
    if (op == kMacPictEndOpcode) return -1;
    const sLONG8 size = GetOpcodeDataSize(*fStream, uWORD(op));
    if (size < 0 || !MacPictSkip(*fStream, size)) return -1;
  }
}

sLONG8 xMacPictParser::FindOpcode(uWORD opcode) {
  if (fState < 0) return -1;
  if (fStream->GetPos() == 0 && fStream->SetPos(GetFirstOpcodePosition()) != nexa::VE_OK) return -1;
  return Walk(&opcode, 1);
}

bool xMacPictParser::ContainsOpcode(const uWORD* opcodes, sLONG count) {
  if (fState < 0 || !opcodes || count <= 0) return false;
  fState = fStream->GetSize();
  fStream->SetBigEndian();
  if (fStream->SetPos(GetFirstOpcodePosition()) != nexa::VE_OK) return false;
  return Walk(opcodes, count) >= 0;
}

void xMacPictParser::ForEachOpcode(const uWORD* opcodes, sLONG count, const std::function<void(sLONG8)>& each) {
  if (fState < 0 || !opcodes || count <= 0) return;
  fState = fStream->GetSize();
  fStream->SetBigEndian();
  if (fStream->SetPos(GetFirstOpcodePosition()) != nexa::VE_OK) return;
  for (;;) {
    const sLONG8 at = Walk(opcodes, count);
    if (at < 0) return;
    each(at);
    sLONG op = 0;
    if (fStream->SetPos(at) != nexa::VE_OK || !MacPictWord(*fStream, op)) return;
    const sLONG8 size = GetOpcodeDataSize(*fStream, uWORD(op));
    if (size < 0 || !MacPictSkip(*fStream, size)) return;
  }
}

bool PictureHasQuickTimeData(const nexa::VPictureData* picture) {
  nexa::StErrorContextInstaller silent(false, true);
  // Only QuickDraw pictures hold QuickDraw opcodes; memory bitmaps have no bytes to walk.
  if (!picture || picture->GetKind() != nexa::VPictureData::kMacPicture) return false;
  const nexa::VPictureDataProvider* provider = picture->GetDataProvider();
  if (!provider || provider->GetDataSize() == 0) return false;
  const sLONG start = nexa::VPictureData_MacPicture::FindPictStart(provider->GetDataPtr(), provider->GetDataSize());
  nexa::VConstPtrStream stream(provider->GetDataPtr(), provider->GetDataSize());
  xMacPictParser parser(&stream, start == 512);
  if (parser.Open() != nexa::VE_OK) return false;
  static constexpr uWORD kQuickTimeOpcodes[] = {0x8200, 0x8201};
  const bool found = parser.ContainsOpcode(kQuickTimeOpcodes, 2);
  parser.Close();
  return found;
}
