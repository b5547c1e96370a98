#include "legacy/toolbox/core/VPictureKinds.h"

#include <new>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/NEXA_VPictureData.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/core/VMemBlock.h"

namespace oldbox {

namespace {

struct PictureKindRow {
  sLONG kind;
  uLONG read;
  uLONG written;
};

constexpr PictureKindRow kPictureKinds[] = {
    {1, MakeFourCharCode('P', 'I', 'C', 'T'), MakeFourCharCode('P', 'I', 'C', 'T')},
    {2, MakeFourCharCode('E', 'M', 'F', ' '), 0},
    {3, MakeFourCharCode('W', 'M', 'F', ' '), 0},
    {4, MakeFourCharCode('D', 'X', 'F', ' '), 0},
    {5, MakeFourCharCode('E', 'P', 'S', 'F'), 0},
    {100, MakeFourCharCode('B', 'M', 'P', ' '), MakeFourCharCode('B', 'M', 'P', 'f')},
    {101, MakeFourCharCode('G', 'I', 'F', ' '), MakeFourCharCode('G', 'I', 'F', 'f')},
    {102, MakeFourCharCode('P', 'C', 'X', ' '), 0},
    {103, MakeFourCharCode('J', 'P', 'E', 'G'), MakeFourCharCode('J', 'P', 'E', 'G')},
    {104, MakeFourCharCode('T', 'I', 'F', 'F'), MakeFourCharCode('T', 'I', 'F', 'F')},
    {105, MakeFourCharCode('Q', 'T', 'I', 'M'), 0},
    {106, 0, 0},
    {107, 0, MakeFourCharCode('P', 'N', 'G', 'f')},
    {108, 0, MakeFourCharCode('8', 'B', 'P', 'S')},
    {109, 0, 0},
};

}  // namespace

sLONG GetPictureKind(uLONG formatCode) {
  if (formatCode == 0) return 0;
  for (const PictureKindRow& row : kPictureKinds)
    if (row.read == formatCode) return row.kind;
  return 0;
}

uLONG GetPictureFileType(sLONG kind) {
  for (const PictureKindRow& row : kPictureKinds)
    if (row.kind == kind) return row.written;
  return 0;
}

VValue* NewPictureData(sLONG kind) {
  switch (kind) {
    case 1: return new (std::nothrow) VPictData;
    case 2: return new (std::nothrow) VEmfData;
    case 3: return new (std::nothrow) VWmfData;
    case 109: return new (std::nothrow) NEXA_VPictureData;
    default: return nullptr;
  }
}

VPictureParser* NewPictureParser(sLONG kind, VStream* stream, bool flag) {
  switch (kind) {
    case 1:
    case 105: return new (std::nothrow) VPictParser(stream, flag);
    case 2: return new (std::nothrow) VEmfParser(stream, flag);
    case 3: return new (std::nothrow) VWmfParser(stream, flag);
    case 4: return new (std::nothrow) VDxfParser(stream, flag);
    case 5: return new (std::nothrow) VEpsfParser(stream, flag);
    case 100: return new (std::nothrow) VBmpParser(stream, flag);
    case 101: return new (std::nothrow) VGifParser(stream, flag);
    case 102: return new (std::nothrow) VPcxParser(stream, flag);
    case 103: return new (std::nothrow) VJpegParser(stream, flag);
    case 104: return new (std::nothrow) VTiffParser(stream, flag);
    case 106: return new (std::nothrow) VPixelParser(stream, flag);
    default: return nullptr;
  }
}

bool LimitDirectBitsValue(VHandle picture) {
  if (!picture) return false;
  VMemoryMgr* memory = VMemoryMgr::Get();
  StHandleLocker locker(picture);
  auto* bytes = reinterpret_cast<uBYTE*>(memory->LockHandle(picture));
  const sLONG size = memory->GetHandleSize(picture);
  bool changed = false;
  VPtrStream stream(bytes, bytes ? size : 0);
  stream.OpenReading();
  VPictParser parser(&stream, false);
  if (bytes && parser.ReadHeader() == 0) {
    // Direct pixel maps with components wider than 8 bits: the component size is the word 38
    // bytes after the opcode (the opcode, the base address, 32 bytes into the pixel map).
    for (sWORD opcode : {sWORD(0x009A), sWORD(0x009B)}) {
      stream.SetPos(0);
      for (sLONG at = parser.FindNextOpcode(opcode); at >= 0; at = parser.FindNextOpcode(opcode)) {
        if (at <= 0 || sLONG8(at) + 38 + 1 >= size) continue;
        uBYTE* component = bytes + at + 38;
        if ((component[0] << 8 | component[1]) > 8) {
          component[0] = 0;
          component[1] = 8;
          changed = true;
        }
      }
    }
  }
  parser.Close();
  stream.CloseReading();
  return changed;
}

}  // namespace oldbox
