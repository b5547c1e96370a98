#include "app/base/MacFontFace.h"

#include "platform/pictor/PictorTypes.h"

using namespace nexa;

namespace {

constexpr struct {
  uBYTE legacy;
  uLONG face;
} kFaces[] = {{1, KFS_BOLD},     {2, KFS_ITALIC},     {4, KFS_UNDERLINE}, {8, KFS_OUTLINE},
              {16, KFS_SHADOW},  {32, KFS_CONDENSED}, {64, KFS_EXTENDED}};

}  // namespace

uLONG MacStyleToFontFace(uBYTE style) {
  uLONG face = KFS_NORMAL;
  for (const auto& f : kFaces)
    if (style & f.legacy) face |= f.face;
  return face;
}

uBYTE FontFaceToMacStyle(uLONG face) {
  uBYTE style = 0;
  for (const auto& f : kFaces)
    if (face & f.face) style = uBYTE(style | f.legacy);
  return style;
}
