#include "legacy/toolbox/core/VPictureKinds.h"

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

VValue* NewPictureData(sLONG) { return nullptr; }

VPictureParser* NewPictureParser(sLONG, VStream*, bool) { return nullptr; }

}  // namespace oldbox
