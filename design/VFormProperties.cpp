#include "design/VFormProperties.h"

#include <cstring>

#include "design/LayoutChunkIO.h"

using namespace nexa;


void VFormProperties::WriteFlags(LayoutChunkWriter& chunk) const {
  chunk.Byte(noSort);
  chunk.Long(sLONG(uLONG(eventMask)));
  for (sWORD w : sizeLimits) chunk.Word(w);
  chunk.Word(formHorizontalSize);
  chunk.Word(formVerticalSize);
  chunk.Byte(option[4] == 0 ? 0 : option[1] ? 2 : 1);
  chunk.Byte(option[2]);
  chunk.Byte(option[3]);
  chunk.PString(sizeStringName);
  chunk.PString(secondText);
  chunk.Long(styleIndex);
  chunk.Word(inheritedTable);
  chunk.PString(inheritedName);
  chunk.Long(8);
  chunk.Mask(eventMask);
  chunk.Byte(option[9]);
  chunk.Byte(option[5] ? 1 : 0);
  chunk.Byte(0);
  chunk.Byte(option[7] ? 1 : 0);
  chunk.Byte(option[8] ? 1 : 0);
  chunk.Long(modificationCount);
}

void VFormProperties::ReadFlags(LayoutChunkReader& chunk, sWORD version, bool runtimeDefaults) {
  chunk.Byte(noSort);
  sLONG low = 0;
  chunk.Long(low);
  if (chunk.Error() != 0) return;
  if (version < 2) low &= sLONG(uLONG(kDefaultFormEventMask));
  eventMask = (eventMask & 0xFFFFFFFF00000000ull) | uLONG(low);
  const sWORD limit = runtimeDefaults ? -5 : 0;
  sizeLimits[0] = sizeLimits[2] = limit;
  sizeLimits[1] = sizeLimits[3] = 0x7FFF;
  formHorizontalSize = formVerticalSize = limit;
  static const uBYTE kDefaultOptions[10] = {0, 1, 1, 1, 1, 0, 0, 0, 0, 0};
  if (runtimeDefaults)
    std::memset(option, 0, sizeof option);
  else
    std::memcpy(option, kDefaultOptions, sizeof option);
  sizeStringName.Clear();
  secondText.Clear();
  styleIndex = 0;
  inheritedTable = 0;
  inheritedName.Clear();
  option[9] = 0;
  modificationCount = 0;
  if (!chunk.More()) return;
  for (sWORD& w : sizeLimits) chunk.Word(w);
  chunk.Word(formHorizontalSize);
  chunk.Word(formVerticalSize);
  uBYTE sizeCode = 0;
  chunk.Byte(sizeCode);
  if (sizeCode == 0) {
    option[2] = option[3] = 1;
    option[4] = option[1] = 0;
  } else {
    option[4] = 1;
    option[1] = sizeCode == 2 ? 1 : 0;
  }
  chunk.Byte(option[2]);
  chunk.Byte(option[3]);
  chunk.PString(sizeStringName, 255);
  if (chunk.More()) chunk.PString(secondText, 255);
  if (chunk.More()) {
    sLONG style = 0;
    chunk.Long(style);
    styleIndex = sWORD(style);
  }
  if (chunk.More()) {
    chunk.Word(inheritedTable);
    chunk.PString(inheritedName, 31);
  }
  if (chunk.More()) {
    sLONG count = 0;
    chunk.Long(count);
    if (count < 0 || count > chunk.BytesLeft()) {
      chunk.Fail(kIFFShortChunk);
      return;
    }
    uBYTE bytes[8] = {};
    chunk.Bytes(bytes, count < 8 ? count : 8);
    chunk.Skip(count - 8);
    if (chunk.Error() == 0 && count >= 8) {
      sLONG halves[2];
      std::memcpy(halves, bytes, 8);
      if (chunk.IsSwapped()) {
        halves[0] = sLONG(__builtin_bswap32(uLONG(halves[0])));
        halves[1] = sLONG(__builtin_bswap32(uLONG(halves[1])));
      }
      eventMask = uLONG8(uLONG(halves[0])) | uLONG8(uLONG(halves[1])) << 32;
    }
  }
  if (!chunk.More()) return;
  chunk.Byte(option[9]);
  if (!chunk.More()) {
    if (chunk.Error() == 0 && inheritedTable == 0) inheritedName.Clear();
    return;
  }
  chunk.Byte(option[5]);
  if (chunk.More()) {
    uBYTE unused = 0;
    chunk.Byte(unused);
    option[6] = 0;
  }
  if (chunk.More()) chunk.Byte(option[7]);
  if (chunk.More()) chunk.Byte(option[8]);
  if (chunk.More()) chunk.Long(modificationCount);
}


void VFormProperties::WriteFormInfo(LayoutChunkWriter& chunk) const {
  chunk.Word(1);
  chunk.Long(look);
  chunk.Long(endUserEditId);
  chunk.Byte(rightToLeft);
  chunk.Byte(published);
}

void VFormProperties::ReadFormInfo(LayoutChunkReader& chunk) {
  ResetFormInfo();
  sWORD version = 0;
  chunk.Word(version);
  // A later version may add to the end; one this reader does not know leaves the defaults.
  if (chunk.Error() != 0 || version < 1) return;
  sLONG readLook = 0, readId = 0;
  uBYTE readRightToLeft = 0, readPublished = 0;
  chunk.Long(readLook);
  chunk.Long(readId);
  chunk.Byte(readRightToLeft);
  chunk.Byte(readPublished);
  if (chunk.Error() != 0) return;
  // A look the dialog cannot show is a new form's.
  look = readLook == 0 || readLook == -1 || (readLook >= 5 && readLook <= 7) ? readLook : 0;
  endUserEditId = readId;
  rightToLeft = readRightToLeft != 0;
  published = readPublished != 0;
}
