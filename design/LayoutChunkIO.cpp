#include "design/LayoutChunkIO.h"

#include <cstring>
#include <vector>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VByteSwap.h"

using namespace nexa;

// --- reading ---------------------------------------------------------------------------------------

void LayoutChunkReader::Bytes(void* buffer, sLONG count) {
  if (fError == 0) fError = IFFReadBytes(fContext, buffer, count);
}

void LayoutChunkReader::Skip(sLONG count) {
  if (fError == 0) fError = IFFSkipBytes(fContext, count);
}

void LayoutChunkReader::Byte(uBYTE& out) {
  uBYTE v = 0;
  Bytes(&v, 1);
  if (fError == 0) out = v;
}

void LayoutChunkReader::Word(sWORD& out) {
  sWORD v = 0;
  if (fError == 0) fError = IFFReadWords(fContext, &v, 2);
  if (fError == 0) out = v;
}

void LayoutChunkReader::Long(sLONG& out) {
  sLONG v = 0;
  if (fError == 0) fError = IFFReadLongs(fContext, &v, 4);
  if (fError == 0) out = v;
}

void LayoutChunkReader::Mask(uLONG8& out) {
  sLONG halves[2] = {0, 0};
  if (fError == 0) fError = IFFReadLongs(fContext, halves, 8);
  if (fError == 0) out = uLONG8(uLONG(halves[0])) | uLONG8(uLONG(halves[1])) << 32;
}

void LayoutChunkReader::Rect(LegacyRect& out) {
  sWORD v[4] = {};
  if (fError == 0) fError = IFFReadWords(fContext, v, 8);
  if (fError == 0) out = LegacyRect{v[0], v[1], v[2], v[3]};
}

void LayoutChunkReader::PString(VString& out, sLONG maxLength) {
  if (fError != 0) return;
  VString text;
  fError = IFFReadPString(fContext, text, maxLength);
  if (fError == 0) out = text;
}

void LayoutChunkReader::RawPString(uBYTE* buffer256) {
  uBYTE length = 0;
  Byte(length);
  Bytes(buffer256 + 1, length);
  buffer256[0] = fError == 0 ? length : 0;
}

void LayoutChunkReader::PaddedPString(uBYTE* buffer256) {
  if (fError == 0) fError = IFFReadPaddedPString(fContext, buffer256);
  if (fError != 0) buffer256[0] = 0;
}

void LayoutChunkReader::UniString(VString& out) {
  sLONG count = 0;
  Long(count);
  if (fError != 0) return;
  if (count == 0) {
    out.Clear();
    return;
  }
  // The count is checked against the chunk before any memory is taken for it.
  if (count < 0 || count > (BytesLeft() - 2) / 2) {
    fError = kIFFShortChunk;
    return;
  }
  std::vector<UniChar> units(size_t(count) + 1);
  fError = IFFReadWords(fContext, units.data(), (count + 1) * 2);
  if (fError == 0) out.FromBlock(units.data(), count);
}

// --- writing ---------------------------------------------------------------------------------------

void LayoutChunkWriter::Begin(sLONG tag) {
  if (fError == 0) fError = IFFPutChunkHeader(fContext, tag, kIFFSizeUnknown);
}

sLONG LayoutChunkWriter::End() {
  if (fError == 0) fError = IFFPutChunkEnd(fContext);
  return fError;
}

void LayoutChunkWriter::Bytes(const void* data, sLONG count) {
  if (fError == 0) fError = IFFWriteBytes(fContext, data, count);
}

void LayoutChunkWriter::Byte(uBYTE value) { Bytes(&value, 1); }

void LayoutChunkWriter::Word(sWORD value) {
  if (fError == 0) fError = IFFWriteWord(fContext, value);
}

void LayoutChunkWriter::Long(sLONG value) {
  if (fError == 0) fError = IFFWriteLong(fContext, value);
}

void LayoutChunkWriter::Mask(uLONG8 value) {
  Long(sLONG(uLONG(value)));
  Long(sLONG(uLONG(value >> 32)));
}

void LayoutChunkWriter::Rect(const LegacyRect& r) {
  Word(r.top);
  Word(r.left);
  Word(r.bottom);
  Word(r.right);
}

void LayoutChunkWriter::PString(const VString& text) {
  uBYTE pstring[256];
  VStringToMacString(text, pstring, sizeof pstring);
  RawPString(pstring);
}

void LayoutChunkWriter::RawPString(const uBYTE* pstring) { Bytes(pstring, sLONG(pstring[0]) + 1); }

void LayoutChunkWriter::PaddedPString(const uBYTE* pstring) {
  RawPString(pstring);
  if ((pstring[0] & 1) == 0) Byte(0);
}

void LayoutChunkWriter::UniString(const VString& text) {
  sLONG count = text.GetLength();
  Long(count);
  if (count == 0) return;
  std::vector<UniChar> units(text.GetCPointer(), text.GetCPointer() + count + 1);
  if (IsSwapped()) ByteSwapWords(units.data(), units.size());
  Bytes(units.data(), (count + 1) * 2);
}
