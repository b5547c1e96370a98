#include "design/VFormProperties.h"

#include <cstring>

#include "design/LayoutChunkIO.h"

using namespace nexa;

namespace {

sLONG GetBE32(const uBYTE* p) { return sLONG(uLONG(p[0]) << 24 | uLONG(p[1]) << 16 | uLONG(p[2]) << 8 | p[3]); }
sWORD GetBE16(const uBYTE* p) { return sWORD(uWORD(p[0] << 8 | p[1])); }
void PutBE32(uBYTE* p, sLONG v) {
  for (int i = 0; i < 4; ++i) p[i] = uBYTE(uLONG(v) >> (24 - 8 * i));
}
void PutBE16(uBYTE* p, sWORD v) {
  p[0] = uBYTE(uWORD(v) >> 8);
  p[1] = uBYTE(v);
}

}  // namespace

void VFormProperties::WriteLevels(LayoutChunkWriter& chunk) const {
  chunk.Word(10);
  chunk.Byte(currentLevel);
  for (int i = 0; i < 10; ++i) {
    chunk.Byte(levelActive[i]);
    chunk.Byte(levelVisible[i]);
    chunk.PString(levelNames[i]);
  }
}

void VFormProperties::ReadLevels(LayoutChunkReader& chunk) {
  sWORD count = 0;
  chunk.Word(count);
  chunk.Byte(currentLevel);
  if (currentLevel > 9) currentLevel = 0;
  for (int i = 0; i < 10 && chunk.More(); ++i) {
    chunk.Byte(levelActive[i]);
    chunk.Byte(levelVisible[i]);
    chunk.PString(levelNames[i], 255);
  }
}

void VFormProperties::WriteRfor(LayoutChunkWriter& chunk) const {
  // A form with a menu bar writes version 2, which adds it at the end; others stay as before.
  chunk.Word(menuBar != 0 ? 2 : 1);
  chunk.Word(formType);
  chunk.Byte(listOption);
  chunk.Byte(0);
  for (sLONG v : {designGroup, useGroup, helpReference, boundA, boundB}) chunk.Long(v);
  for (sWORD w : geometry) chunk.Word(w);
  chunk.Bytes(descriptorFlags, 8);
  if (menuBar != 0) chunk.Long(menuBar);
}

void VFormProperties::ReadRfor(LayoutChunkReader& chunk) {
  sWORD version = 0;
  uBYTE spare = 0;
  chunk.Word(version);
  chunk.Word(formType);
  chunk.Byte(listOption);
  chunk.Byte(spare);
  for (sLONG* v : {&designGroup, &useGroup, &helpReference, &boundA, &boundB}) chunk.Long(*v);
  for (sWORD& w : geometry) chunk.Word(w);
  chunk.Bytes(descriptorFlags, 8);
  menuBar = 0;
  if (version >= 2 && chunk.More()) chunk.Long(menuBar);
}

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

void VFormProperties::ApplyDescriptor(const uBYTE* d) {
  menuBar = GetBE32(d + 40);
  designGroup = GetBE32(d + 52);
  useGroup = GetBE32(d + 56);
  helpReference = GetBE32(d + 64);
  formType = GetBE16(d + 88);
  listOption = d[90];
  std::memcpy(printRecord, d + 92, sizeof printRecord);
  std::memcpy(descriptorFlags, d + 212, sizeof descriptorFlags);
  boundA = GetBE32(d + 228);
  boundB = GetBE32(d + 232);
  for (int i = 0; i < 22; ++i) geometry[i] = GetBE16(d + 236 + 2 * i);
}

void VFormProperties::BuildDescriptor(uBYTE* d) const {
  PutBE32(d + 40, menuBar);
  PutBE32(d + 52, designGroup);
  PutBE32(d + 56, useGroup);
  PutBE32(d + 64, helpReference);
  PutBE16(d + 88, formType);
  d[90] = listOption;
  std::memcpy(d + 92, printRecord, sizeof printRecord);
  std::memcpy(d + 212, descriptorFlags, sizeof descriptorFlags);
  PutBE32(d + 228, boundA);
  PutBE32(d + 232, boundB);
  for (int i = 0; i < 22; ++i) PutBE16(d + 236 + 2 * i, geometry[i]);
}
